// End-to-end tests of the divergence scorers driftscore and driftscore2, and
// table tests of the few exact rules their results hang on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/genetic_code.h"
#include "core/record.h"
#include "families/divergence.h"
#include "algo/random.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const std::string kPrompt = " What file holds the Genetic Code you wish to use?\n";
constexpr int kBlockLines = 191;  // label and 190 pair records

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string first_lines(const std::string& text, int n) {
  std::size_t pos = 0;
  for (int i = 0; i < n; ++i) pos = text.find('\n', pos) + 1;
  return text.substr(0, pos);
}

// The example working directory plus the distance matrix that matprep makes
// from its similarity matrix.
void prepare_workdir(const fs::path& dir) {
  copy_example_workdir(dir);
  fs::copy_file(test_data("drift/plomadnewdist2.dat"), dir / "plomadnewdist2.dat",
                fs::copy_options::overwrite_existing);
}

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string list_in_eof(const std::string& file) {
  return "list in: end of file\napparent state: unit 13 named " + file +
         "\nlast format: list io\nlately reading sequential formatted external IO\n";
}

struct Program {
  const char* name;
  const char* result;
  const char* golden;
};
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const Program kDriftscore{"driftscore", "seqscoresvdiverged.out", "driftscore/seqscoresvdiverged.out"};
const Program kDriftscore2{"driftscore2", "seqscoresvdiverged2.out", "driftscore2/seqscoresvdiverged2.out"};

std::string golden_text(const std::string& relative) {
  return read_file(source_dir() / "tests" / "golden" / relative);
}

// ------------------------------------------------------------ whole runs --

class DriftRun : public ::testing::TestWithParam<Program> {};

TEST_P(DriftRun, ExampleDirectoryMatchesPinnedFiles) {
  const Program& prog = GetParam();
  TempDir dir;
  prepare_workdir(dir.path());
  const RunResult r = run_program(prog.name, dir.path(), "ugc.dat\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Same seed, same draws: both programs show the same progress.
  expect_golden(r.out, "driftscore/console.txt");
  expect_golden(read_file(dir / prog.result), prog.golden);
}

TEST_P(DriftRun, ProgressAndBlocksHaveTheirShape) {
  const Program& prog = GetParam();
  TempDir dir;
  prepare_workdir(dir.path());
  const RunResult r = run_program(prog.name, dir.path(), "ugc.dat\n");
  ASSERT_EQ(r.status, 0);

  // The prompt, "1", 910 groups (n, i, pos), "3".
  const std::vector<std::string> out = lines_of(r.out);
  ASSERT_EQ(out.size(), 2u + 3u * 910u + 1u);
  EXPECT_EQ(out[0] + "\n", kPrompt);
  EXPECT_EQ(out[1], " 1");
  EXPECT_EQ(out.back(), " 3");
  std::size_t line = 2;
  for (int n = 1; n <= 20; ++n) {
    for (int i = n; i <= 55; ++i, line += 3) {  // copy 1 gets 55 swaps, copy 20 gets 36
      ASSERT_EQ(out[line], " n " + std::to_string(n)) << "line " << line;
      ASSERT_EQ(out[line + 1], " i " + std::to_string(i)) << "line " << line;
      int p1 = 0, p2 = 0;
      char rest = 0;
      ASSERT_EQ(std::sscanf(out[line + 2].c_str(), " pos %d %d%c", &p1, &p2, &rest), 2) << out[line + 2];
      EXPECT_TRUE(p1 >= 1 && p1 <= 61 && p2 >= 1 && p2 <= 61) << out[line + 2];
    }
  }

  // Six blocks of a label and 190 records, pair 1 2 first and 19 20 last.
  const std::vector<std::string> res = lines_of(read_file(dir / prog.result));
  ASSERT_EQ(res.size(), 6u * kBlockLines);
  const std::string fourth = std::string(prog.name) == "driftscore" ? " plomadnewdist" : " skivet";
  const std::vector<std::string> labels = {" plomad74100corrected", " plomadinterrowdist", " plomadnormnegdist",
                                           fourth, " plomadnewdist2", " plomadnormrecipdist"};
  for (std::size_t b = 0; b < 6; ++b) {
    const std::size_t at = b * kBlockLines;
    EXPECT_EQ(res[at], labels[b]);
    EXPECT_EQ(res[at + 1].substr(0, 6), " 1  2 ");
    EXPECT_EQ(res[at + 2].substr(0, 6), " 1  3 ");
    EXPECT_EQ(res[at + 190].substr(0, 6), "19 20 ");
    for (std::size_t k = 1; k < kBlockLines; ++k) EXPECT_EQ(res[at + k].size(), 18u) << res[at + k];
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, DriftRun, ::testing::Values(kDriftscore, kDriftscore2),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Driftscore2, DiffersFromDriftscoreOnlyInTheFourthBlock) {
  const std::vector<std::string> one = lines_of(golden_text(kDriftscore.golden));
  const std::vector<std::string> two = lines_of(golden_text(kDriftscore2.golden));
  ASSERT_EQ(one.size(), two.size());
  for (std::size_t k = 0; k < one.size(); ++k) {
    if (k / kBlockLines == 3) continue;
    EXPECT_EQ(one[k], two[k]) << "line " << k + 1;
  }
  EXPECT_NE(one[3 * kBlockLines + 1], two[3 * kBlockLines + 1]);
}

// ---------------------------------------------- the computed fourth matrix --
// A similarity matrix with 5 on the diagonal and one value s everywhere else.
// Block 1 scores it as loaded: 5 per place where two copies agree, s per place
// where they differ, which tells the number d of differing places. Block 4 must
// then hold d times the transformed s, the agreeing places adding 0.
struct Transform {
  float s;
  float distance;  // what s becomes off the diagonal
};

void PrintTo(const Transform& t, std::ostream* os) { *os << t.s << " becomes " << t.distance; }

class SkivetRun : public ::testing::TestWithParam<Transform> {};

TEST_P(SkivetRun, FourthBlockScoresTheTransformedMatrix) {
  const Transform t = GetParam();
  TempDir dir;
  prepare_workdir(dir.path());
  fs::remove(dir / "plomadnewdist.dat");  // driftscore2 never reads it
  const std::string off = std::to_string(static_cast<int>(t.s));
  std::string similarity;
  for (int y = 1; y <= 20; ++y) {
    for (int x = 1; x <= 20; ++x) {
      similarity += ' ';
      similarity += x == y ? std::string("5") : off;
    }
    similarity += '\n';
  }
  write_file(dir / "plomad74100corrected.dat", similarity);

  const RunResult r = run_program("driftscore2", dir.path(), "ugc.dat\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "plomadnewdist.dat"));
  const std::vector<std::string> res = lines_of(read_file(dir / "seqscoresvdiverged2.out"));
  ASSERT_EQ(res.size(), 6u * kBlockLines);
  ASSERT_EQ(res[3 * kBlockLines], " skivet");
  std::set<int> differing;
  for (int k = 1; k < kBlockLines; ++k) {
    int a = 0, c = 0;
    double block1 = 0;
    ASSERT_EQ(std::sscanf(res[k].c_str(), "%d %d %lf", &a, &c, &block1), 3);
    const double d = (block1 - 5.0 * 61) / (t.s - 5.0);
    ASSERT_EQ(d, static_cast<int>(d)) << res[k];
    float expected = 0.0f;
    for (int p = 0; p < static_cast<int>(d); ++p) expected += t.distance;
    char text[64];
    std::snprintf(text, sizeof text, "%2d %2d %12.4f", a, c, static_cast<double>(expected));
    EXPECT_EQ(res[3 * kBlockLines + k], text);
    differing.insert(static_cast<int>(d));
  }
  EXPECT_GT(differing.size(), 10u);  // the pairs differ in many different numbers of places
}

INSTANTIATE_TEST_SUITE_P(Values, SkivetRun,
                         ::testing::Values(Transform{0.0f, 1.0f}, Transform{10.0f, 0.1f}, Transform{-10.0f, 10.0f}),
                         [](const auto& info) {
                           const int s = static_cast<int>(info.param.s);
                           return s < 0 ? "similarity_minus" + std::to_string(-s) : "similarity_" + std::to_string(s);
                         });

TEST(Skivet, PowerIsTakenInDoubleAndTheDiagonalCleared) {
  struct Case {
    float s;
    float expected;
  };
  // -9.3 shows the double precision: a single-precision quotient and power
  // would give 8.5113802.
  const Case cases[] = {{0.0f, 1.0f}, {10.0f, 0.1f}, {-10.0f, 10.0f}, {-9.3f, 0x1.105d3cp+3f},
                        {20.0f, 0.01f}};
  for (const Case& c : cases) {
    mat::DistanceMatrix m;
    m.fill(c.s);
    divergence::skivet(m);
    for (int y = 1; y <= 20; ++y)
      for (int x = 1; x <= 20; ++x)
        ASSERT_EQ(m[mat::element_index(x, y)], x == y ? 0.0f : c.expected) << c.s << " at " << x << "," << y;
  }
}

// ----------------------------------------------------------- exact rules --

TEST(Place, ProductIsExactAndTruncated) {
  struct Case {
    float r;
    int places;
    std::int32_t place;
  };
  // 0x1.4fbcdap-4 times 61 is 4.99999995 exactly; in single precision the
  // product would round to 5.0 and give place 6. The largest deviate reaches
  // the last place of every list length, the smallest the first.
  const Case cases[] = {{0x1p-31f, 61, 1},          {0.0163934f, 61, 1},       {0x1.4fbcdap-4f, 61, 5},
                        {0.5f, 61, 31},             {0x1.fffffep-1f, 61, 61},  {0x1.fffffep-1f, 60, 60},
                        {0x1.fffffep-1f, 63, 63},   {0x1.fffffep-1f, 64, 64},  {0x1.fffffep-1f, 1, 1},
                        {0.5f, 60, 31},             {0.5f, 63, 32},            {0x1p-31f, 64, 1}};
  for (const Case& c : cases) EXPECT_EQ(divergence::place(c.r, c.places), c.place) << c.r << " on " << c.places;
}

TEST(SenseList, StandardCodeInCodonOrderWithoutStops) {
  // The standard code with the first base outermost: TTT TTC TTA TTG TCT ...
  const std::string code = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";
  const std::string one = "ARNDCQEGHILKMFPSTWYV*";
  const char* three[] = {"ala", "arg", "asn", "asp", "cys", "gln", "glu", "gly", "his", "ile", "leu",
                         "lys", "met", "phe", "pro", "ser", "thr", "trp", "tyr", "val", "ter"};
  gc::CodonTable ugcmat;
  int n = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) ugcmat[gc::codon_index(i, j, k)] = three[one.find(code[n++])];
  gc::AminoNumbers ugcnummat{};
  gc::convmat2num(ugcmat, ugcnummat);

  ASSERT_EQ(divergence::sense_count(ugcmat), 61);
  const divergence::SenseList list = divergence::sense_list(ugcmat, ugcnummat);
  const std::vector<std::int32_t> start(list.begin(), list.begin() + 12);
  EXPECT_EQ(start, (std::vector<std::int32_t>{14, 14, 11, 11, 16, 16, 16, 16, 19, 19, 5, 5}));  // TAA TAG TGA skipped
  EXPECT_EQ(list[12], 18);  // TGG
  EXPECT_EQ(list[60], 8);   // GGG
}

// ------------------------------------------------------ other genetic codes --

// A code with n sense codons is diverged and scored on n list places. The
// test replays the run from its own reading of the code: the places drawn
// from ran1 (seed -5) as trunc(n r) + 1, the swaps, and the first block's
// scores summed over the n places in single precision.
struct OtherCode {
  Program program;
  const char* code;
  int sense;
  // The standard code's letters (TTT TTC TTA ... GGG, first base outermost)
  // with this code's differences.
  const char* letters;
};

void PrintTo(const OtherCode& c, std::ostream* os) { *os << c.program.name << " on " << c.code; }

std::vector<std::int32_t> sense_numbers(const std::string& letters) {
  const std::string one = "ARNDCQEGHILKMFPSTWYV";
  std::vector<std::int32_t> list;
  for (char ch : letters)
    if (ch != '*') list.push_back(static_cast<std::int32_t>(one.find(ch)) + 1);
  return list;
}

std::vector<float> matrix_values(const fs::path& file) {
  std::vector<float> v;
  std::istringstream in(read_file(file));
  for (std::string word; in >> word && v.size() < 400;) v.push_back(std::strtof(word.c_str(), nullptr));
  return v;
}

class DriftOtherCode : public ::testing::TestWithParam<OtherCode> {};

TEST_P(DriftOtherCode, DivergesAndScoresOnePlacePerSenseCodon) {
  const OtherCode& c = GetParam();
  TempDir dir;
  prepare_workdir(dir.path());
  fs::copy_file(test_data(std::string("codes/") + c.code), dir / c.code);
  const RunResult r = run_program(c.program.name, dir.path(), std::string(c.code) + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  std::vector<std::int32_t> start = sense_numbers(c.letters);
  ASSERT_EQ(start.size(), static_cast<std::size_t>(c.sense));

  // Console: the same 910 swaps, places over the n sense codons.
  std::string expected_out = kPrompt + " 1\n";
  std::vector<std::vector<std::int32_t>> copies(20, start);
  algo::Ran1 ran1;
  std::int32_t idum = -5;
  std::int32_t largest = 0;
  for (int n = 1; n <= 20; ++n) {
    for (int i = n; i <= 55; ++i) {
      const auto p1 = static_cast<std::int32_t>(static_cast<double>(c.sense) * ran1(idum)) + 1;
      const auto p2 = static_cast<std::int32_t>(static_cast<double>(c.sense) * ran1(idum)) + 1;
      largest = std::max({largest, p1, p2});
      expected_out += " n " + std::to_string(n) + "\n i " + std::to_string(i) + "\n pos " + std::to_string(p1) +
                      " " + std::to_string(p2) + "\n";
      std::swap(copies[n - 1][p1 - 1], copies[n - 1][p2 - 1]);
    }
  }
  expected_out += " 3\n";
  EXPECT_EQ(r.out, expected_out);
  EXPECT_EQ(largest, c.sense) << "the draws reach the last place of the list, and no further";

  // The first block: every pair of copies summed over the n places.
  const std::vector<float> m = matrix_values(dir / "plomad74100corrected.dat");
  ASSERT_EQ(m.size(), 400u);
  std::string expected_block = " plomad74100corrected\n";
  for (int a = 1; a < 20; ++a) {
    for (int b = a + 1; b <= 20; ++b) {
      float score = 0.0f;
      for (int p = 0; p < c.sense; ++p) score += m[static_cast<std::size_t>((copies[b - 1][p] - 1) * 20 + copies[a - 1][p] - 1)];
      const std::vector<rec::Item> items{rec::Item(a), rec::Item(" "), rec::Item(b), rec::Item(" "), rec::Item(score)};
      expected_block += rec::formatted_text("(I2,A1,I2,A1,F12.4)", items);
    }
  }
  const std::string result = read_file(dir / c.program.result);
  EXPECT_EQ(first_lines(result, kBlockLines), expected_block);
  EXPECT_EQ(lines_of(result).size(), 6u * kBlockLines);
}

// Standard code: FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG.
// Table 2: TGA trp, ATA met, AGA and AGG stops. Table 6: TAA and TAG gln.
INSTANTIATE_TEST_SUITE_P(
    Codes, DriftOtherCode,
    ::testing::Values(
        OtherCode{kDriftscore, "ncbi02.dat", 60, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSS**VVVVAAAADDEEGGGG"},
        OtherCode{kDriftscore, "ncbi06.dat", 63, "FFLLSSSSYYQQCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
        OtherCode{kDriftscore2, "ncbi02.dat", 60, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSS**VVVVAAAADDEEGGGG"},
        OtherCode{kDriftscore2, "ncbi06.dat", 63, "FFLLSSSSYYQQCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"}),
    [](const auto& info) {
      std::string code = info.param.code;
      return std::string(info.param.program.name) + "_" + code.substr(0, 6);
    });

// -------------------------------------------------------------- failures --

TEST(DriftRejects, CodeOfStopsAloneBeforeAnyResult) {
  for (const Program& prog : {kDriftscore, kDriftscore2}) {
    TempDir dir;
    prepare_workdir(dir.path());
    std::string stops = " *\n ter\n";
    for (const char* a : {"T", "C", "A", "G"})
      for (const char* b : {"T", "C", "A", "G"})
        for (const char* c : {"T", "C", "A", "G"}) stops += std::string(" ") + a + b + c + "\n";
    write_file(dir / "stops.dat", stops + " end\n");
    write_file(dir / prog.result, "earlier run\n");
    const std::set<std::string> before = files_in(dir.path());

    const RunResult r = run_program(prog.name, dir.path(), "stops.dat\n");
    EXPECT_EQ(r.status, 2) << prog.name;
    EXPECT_EQ(r.out, kPrompt) << prog.name;
    EXPECT_EQ(r.err, "genetic code table \"stops.dat\": no sense codons to diverge\n") << prog.name;
    EXPECT_EQ(read_file(dir / prog.result), "earlier run\n") << prog.name;
    EXPECT_EQ(files_in(dir.path()), before) << prog.name;
  }
}

// A matrix file missing or short half-way: the blocks before it stay, the
// result file is cut after them, the diagnostic names the matrix file.
struct BrokenMatrix {
  Program program;
  const char* file;
  bool remove;  // otherwise cut to 399 values
  int blocks_before;
};

void PrintTo(const BrokenMatrix& b, std::ostream* os) {
  *os << b.program.name << " with " << b.file << (b.remove ? " missing" : " short");
}

class DriftBrokenMatrix : public ::testing::TestWithParam<BrokenMatrix> {};

TEST_P(DriftBrokenMatrix, EndsWithDiagnosticAndKeepsEarlierBlocks) {
  const BrokenMatrix& c = GetParam();
  TempDir dir;
  prepare_workdir(dir.path());
  if (c.remove) {
    fs::remove(dir / c.file);
  } else {
    std::string short_matrix;
    for (int k = 0; k < 399; ++k) short_matrix += k % 20 == 19 ? "1.5\n" : "1.5 ";
    write_file(dir / c.file, short_matrix);
  }
  const std::string full = golden_text(c.program.golden);
  write_file(dir / c.program.result, full + "stale line of an earlier run\n");

  const RunResult r = run_program(c.program.name, dir.path(), "ugc.dat\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, list_in_eof(c.file));
  EXPECT_EQ(r.out, golden_text("driftscore/console.txt"));
  // With no block written the file was never written to, so nothing is cut.
  const std::string kept = c.blocks_before == 0 ? full + "stale line of an earlier run\n"
                                                : first_lines(full, c.blocks_before * kBlockLines);
  EXPECT_EQ(read_file(dir / c.program.result), kept);
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, DriftBrokenMatrix,
    ::testing::Values(BrokenMatrix{kDriftscore, "plomadnewdist.dat", true, 3},
                      BrokenMatrix{kDriftscore, "plomadinterrowdist.dat", false, 1},
                      BrokenMatrix{kDriftscore2, "plomadnewdist2.dat", true, 4},
                      BrokenMatrix{kDriftscore2, "plomadnormrecipdist.dat", false, 5},
                      BrokenMatrix{kDriftscore2, "plomad74100corrected.dat", true, 0}),
    [](const auto& info) {
      std::string file = info.param.file;
      return std::string(info.param.program.name) + "_" + file.substr(0, file.find('.'));
    });

}  // namespace
