// exactfit: the proven optimum of the cost forms, through its library and end
// to end (the real binary in a temporary directory).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/bitcode.h"
#include "core/cost.h"
#include "core/genetic_code.h"
#include "core/matrix.h"
#include "core/record.h"
#include "exact/exactfit.h"
#include "exact/forms.h"
#include "exact/lad.h"
#include "algo/amebsa.h"
#include "algo/random.h"
#include "support/fixtures.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// ------------------------------------------------------------- fixtures --

// A code of 20 sense codons, one per amino acid (alphabetical numbering), spread
// over all bases at all three positions; the other 44 codons are stops.
constexpr std::array<int, 20> kOneCodonEach = {0,  3,  6,  9,  12, 15, 18, 21, 24, 27,
                                               30, 33, 36, 39, 42, 45, 48, 51, 54, 57};
// Weights whose every sum is exact in single precision.
constexpr std::array<float, 6> kFitWeights = {0.5f, 1.25f, 2.0f, 0.75f, 1.5f, 3.0f};

std::string codon_text(int c) { return {gc::kBaseLetters[c % 4], gc::kBaseLetters[(c / 4) % 4], gc::kBaseLetters[c / 16]}; }

std::string one_codon_each_table() {
  std::string t;
  for (std::size_t a = 0; a < kOneCodonEach.size(); ++a) {
    t.append(" *\n ").append(gc::kAminoNames[a]).append("\n ");
    t.append(codon_text(kOneCodonEach[a])).append("\n");
  }
  t += " *\n ter\n";
  for (int c = 0; c < 64; ++c)
    if (std::find(kOneCodonEach.begin(), kOneCodonEach.end(), c) == kOneCodonEach.end())
      t.append(" ").append(codon_text(c)).append("\n");
  return t + " end\n";
}

// The weighted flip sum of two codons under the codes 00 01 10 11 (XOR),
// weights added in bit order: bit 2p + q is character q of position p's code.
float flip_sum(int c1, int c2, const std::array<float, 6>& w) {
  const int b1[3] = {c1 % 4, (c1 / 4) % 4, c1 / 16}, b2[3] = {c2 % 4, (c2 / 4) % 4, c2 / 16};
  float s = 0.0f;
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 2; ++q)
      if (((b1[p] >> (1 - q)) & 1) != ((b2[p] >> (1 - q)) & 1)) s = s + w[static_cast<std::size_t>(2 * p + q)];
  return s;
}

std::string real_text(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return {buf, r.ptr};
}

// Distances that the weights reproduce for every pair of the code, with
// `misfit` added to element (ala, arg).
std::string fitted_matrix(float misfit) {
  std::array<float, 400> m{};
  for (int a1 = 1; a1 <= 20; ++a1)
    for (int a2 = 1; a2 <= 20; ++a2)
      m[static_cast<std::size_t>(mat::element_index(a1, a2))] =
          flip_sum(kOneCodonEach[static_cast<std::size_t>(a1 - 1)], kOneCodonEach[static_cast<std::size_t>(a2 - 1)],
                   kFitWeights);
  m[static_cast<std::size_t>(mat::element_index(1, 2))] += misfit;
  std::string text;
  for (std::size_t i = 0; i < m.size(); ++i) text.append(" ").append(real_text(m[i])).append(i % 10 == 9 ? "\n" : "");
  return text;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    f.push_back(line.substr(start, tab - start));
  f.push_back(line.substr(start));
  return f;
}

RunResult exactfit(const fs::path& dir, std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  return run_program("exactfit", dir, o);
}

const std::string kStepweigh6Header = "form\tcode\tmatrix\tcoding\tpairs\toptimum\tcost_f32\tw1\tw2\tw3\tw4\tw5\tw6\n";

// ------------------------------------------------- optimum known by hand --

TEST(ExactFitProgram, WeightsThatFitEveryPairGiveOptimumZero) {
  TempDir dir;
  write_file(dir / "one20.dat", one_codon_each_table());
  write_file(dir / "fitted.dat", fitted_matrix(0.0f));
  const RunResult r = exactfit(dir.path(), {"--form", "stepweigh6", "--code", "one20.dat", "--matrix=fitted.dat"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kStepweigh6Header +
                       "stepweigh6\tone20.dat\tfitted.dat\t000110110001101100011011\t400\t0.000000\t0\t0.5\t1.25\t2\t0."
                       "75\t1.5\t3\n");
}

// One ordered pair 1.0 away from the fitted distances: moving any weight
// misfits more pairs than it mends, so the fitted weights are the only
// optimum and it costs exactly 1.
TEST(ExactFitProgram, OneMisfitPairGivesUniqueOptimumOne) {
  TempDir dir;
  write_file(dir / "one20.dat", one_codon_each_table());
  write_file(dir / "misfit.dat", fitted_matrix(1.0f));
  const RunResult r = exactfit(dir.path(), {"--form=stepweigh6", "--code=one20.dat", "--matrix", "misfit.dat"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kStepweigh6Header +
                       "stepweigh6\tone20.dat\tmisfit.dat\t000110110001101100011011\t400\t1.000000\t1\t0.5\t1.25\t2\t0."
                       "75\t1.5\t3\n");
}

struct HandCase {
  std::string name;
  int nweights;
  std::vector<exact::Row> rows;
  mpq_class cost;
  std::vector<mpq_class> weights;
};
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

class HandChecked : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandChecked, UniqueOptimumAndItsWeights) {
  const HandCase& c = GetParam();
  const exact::Optimum o = exact::solve(c.rows, c.nweights);
  EXPECT_EQ(o.cost, c.cost);
  EXPECT_EQ(o.weights, c.weights);
  EXPECT_EQ(exact::exact_cost(c.rows, o.weights), o.cost);
}

INSTANTIATE_TEST_SUITE_P(
    Lad, HandChecked,
    ::testing::Values(
        // |w - 1| + |w - 2| + |w - 4|: the median.
        HandCase{"Median", 1, {{1, 1, 1}, {1, 2, 1}, {1, 4, 1}}, 3, {2}},
        // The third row counts three pairs: the weighted median moves to 4.
        HandCase{"WeightedMedian", 1, {{1, 1, 1}, {1, 2, 1}, {1, 4, 3}}, 5, {4}},
        // w1 = 1 and w2 = 2 fit the single-bit rows; w1 + w2 = 3 lies between
        // the two two-bit targets 3 and 5, which cost 2 together whatever the sum.
        HandCase{"TwoWeights", 2, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {3, 5, 1}}, 2, {1, 2}},
        // A weight that no row flips is reported 0.
        HandCase{"InertWeight", 2, {{1, mpq_class(3, 2), 2}}, 0, {mpq_class(3, 2), 0}},
        // A row that flips no bit costs |d| per pair whatever the weights.
        HandCase{"RowWithoutFlips", 1, {{0, mpq_class(-5, 2), 2}, {1, 1, 1}}, 5, {1}},
        // Targets that are single-precision values with many bits (0.1f, 0.3f).
        HandCase{"FloatTargets", 1,
                 {{1, mpq_class(0.1f), 1}, {1, mpq_class(0.3f), 1}, {1, mpq_class(0.2f), 1}},
                 mpq_class(0.3f) - mpq_class(0.1f), {mpq_class(0.2f)}}),
    [](const auto& info) { return info.param.name; });

TEST(ExactFitText, OptimumDecimals) {
  const struct {
    mpq_class q;
    int decimals;
    std::string text;
  } cases[] = {
      {0, 6, "0.000000"},
      {mpq_class(1, 3), 6, "0.333333"},
      {mpq_class(2, 3), 6, "0.666667"},
      {mpq_class(1, 2000000), 6, "0.000001"},  // half up
      {mpq_class(5534, 5), 6, "1106.800000"},
      {mpq_class(5, 2), 0, "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(exact::decimal_text(c.q, c.decimals), c.text) << c.q;
}

// ----------------------------------------------------- every cost form --

// The annealing fit of a form, silent: a simplex of shifted copies of the
// start point, then amebsa from temperature t down by the fraction eta per
// step to 1e-6, as the programs' schedule runs it.
struct Annealed {
  std::array<float, algo::kMaxDim> pb{};
  float yb = 1.0e30f;
};

Annealed anneal(const cost::Funk& funk, int ndim) {
  algo::Simplex s;
  s.ndim = ndim;
  for (int i = 0; i < s.mp(); ++i) {
    for (int j = 0; j < ndim; ++j) s.p[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 1.0f;
    if (i > 0) s.p[static_cast<std::size_t>(i)][static_cast<std::size_t>(i - 1)] += 1.0f;
    s.y[static_cast<std::size_t>(i)] = funk.cost(s.vertex(i));
  }
  algo::Generator gen(algo::Generator::Kind::Ran1);
  algo::Ambsa ambsa{.negtemp = 0.0f, .seed = -7};
  Annealed a;
  const auto cost = [&funk](std::span<const float> w) { return funk.cost(w); };
  for (float t = 100.0f; t >= 1.0e-6f; t = (1.0f - 0.3f) * t) {
    std::int32_t iter = 500;
    algo::amebsa(s, {.pb = std::span<float>(a.pb.data(), static_cast<std::size_t>(ndim)), .yb = a.yb},
                 {.temptr = t, .ftol = 0.001f, .iter = iter}, cost, ambsa, gen);
  }
  return a;
}

// Runs the test body in a copy of the example working directory (the library
// reads its files by name from the current directory).
class InExampleDir : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare_workdir(dir_.path(), "anneal/plomadnewdist2.dat");
    old_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(old_); }
  TempDir dir_;
  fs::path old_;
};

using EveryForm = InExampleDir;

TEST_F(EveryForm, OptimumIsReachedProvenAndNotAboveAnnealing) {
  const std::string coding24 = "000111100001101100011011";
  for (const exact::FormRow& row : exact::form_rows()) {
    SCOPED_TRACE(std::string(row.program));
    const exact::Inputs in = exact::load_inputs(row, "ugc.dat", row.matrix_file);
    const bits::Coding coding = row.takes_list_coding() ? *exact::list_coding(row, coding24) : *row.coding;
    const exact::Fit f = exact::fit(row, in, coding);

    const bits::CodonBits fmat = bits::build_codon_bits(coding);
    const cost::Funk funk(row.form, bits::build_flip_table(fmat, coding.sense, coding.skip_stop_pairs, in.numbers),
                          in.numbers, in.matrix, in.maxscore);
    const std::vector<exact::Row> rows = exact::compress(funk);
    EXPECT_EQ(f.pairs, funk.pair_count());

    // The rational weights reach the optimum exactly; the printed ones cost
    // no less (exact arithmetic on the printed decimals).
    EXPECT_EQ(exact::exact_cost(rows, f.optimum.weights), f.optimum.cost);
    const std::vector<std::string> tsv = fields(exact::tsv_line(row, in, f));
    ASSERT_EQ(tsv.size(), 7u + static_cast<std::size_t>(row.form.nweights));
    std::vector<mpq_class> printed;
    for (std::size_t k = 7; k < tsv.size(); ++k) printed.emplace_back(std::stod(tsv[k]));
    EXPECT_GE(exact::exact_cost(rows, printed), f.optimum.cost);
    EXPECT_EQ(tsv[5], exact::decimal_text(f.optimum.cost, 6));
    // Moving any one weight either way costs more or the same (exact arithmetic).
    for (std::size_t b = 0; b < f.optimum.weights.size(); ++b)
      for (const mpq_class& step : {mpq_class(1, 1000), mpq_class(-1, 1000)}) {
        std::vector<mpq_class> moved = f.optimum.weights;
        moved[b] += step;
        EXPECT_GE(exact::exact_cost(rows, moved), f.optimum.cost) << "weight " << b + 1;
      }

    // No annealing fit does better, beyond single-precision rounding; the
    // compressed rows give the annealed point the cost the production path gave it.
    const Annealed a = anneal(funk, row.form.nweights);
    const double optimum = f.optimum.cost.get_d();
    EXPECT_LE(optimum, a.yb * (1.0 + 1.0e-5));
    const std::vector<mpq_class> pb(a.pb.begin(), a.pb.begin() + row.form.nweights);
    EXPECT_NEAR(exact::exact_cost(rows, pb).get_d(), a.yb, 1.0e-5 * a.yb);
    EXPECT_NEAR(f.cost_f32, optimum, 1.0e-5 * std::max(optimum, 1.0));
  }
}

// ------------------------------------------------------------ end to end --

TEST(ExactFitProgram, GapOfAnAnnealfit6aRun) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const RunResult fit = run_program("annealfit6a", dir.path(),
                                    lines({"!!!!!!!!", "ugc.dat", "0.001", "1", "1", "1", "1", "1", "1", "100", "500",
                                           "0.3"}));
  ASSERT_EQ(fit.status, 0);
  write_file(dir / "transcript.txt", fit.out);

  const RunResult single = exactfit(dir.path(), {"--form", "annealfit6a"});
  ASSERT_EQ(single.status, 0);
  const std::string optimum = fields(split_lines(single.out).at(1)).at(5);

  const RunResult reports = exactfit(dir.path(), {"--form", "annealfit6a", "--gap", "sa6fpnewdist.out"});
  const RunResult simplex = exactfit(dir.path(), {"--form", "annealfit6a", "--gap", "transcript.txt"});
  ASSERT_EQ(reports.status, 0) << reports.err;
  ASSERT_EQ(simplex.status, 0) << simplex.err;
  const std::vector<std::string> r = split_lines(reports.out), s = split_lines(simplex.out);
  ASSERT_EQ(r.size(), 8u);  // header and the seven vertices
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(r[0], "point\tkind\tcost\toptimum\tgap");
  EXPECT_EQ(s[0], r[0]);

  // The fresh costs of the final simplex on the console, in vertex order.
  std::vector<float> console_costs;
  for (const std::string& l : split_lines(fit.out))
    if (const auto at = l.find("diff:"); at != std::string::npos) console_costs.push_back(std::stof(l.substr(at + 5)));
  ASSERT_EQ(console_costs.size(), 7u);

  for (std::size_t i = 1; i < r.size(); ++i) {
    const std::vector<std::string> fr = fields(r[i]), fs_ = fields(s[i]);
    ASSERT_EQ(fr.size(), 5u);
    EXPECT_EQ(fr[0], std::to_string(i));
    EXPECT_EQ(fr[1], "report");
    EXPECT_EQ(fs_[1], "simplex");
    EXPECT_EQ(fr[3], optimum);
    // A report's cost is the vertex's cost: the same as the final simplex record's.
    EXPECT_FLOAT_EQ(std::stof(fr[2]), console_costs[i - 1]);
    EXPECT_FLOAT_EQ(std::stof(fs_[2]), console_costs[i - 1]);
    const double gap = (std::stod(fr[2]) - std::stod(optimum)) / std::stod(optimum);
    EXPECT_NEAR(std::stod(fr[4]), gap, 1.0e-6);
    EXPECT_GE(std::stod(fr[4]), -1.0e-5);
  }
}

TEST(ExactFitProgram, GapOfAStepSearchTranscript) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const RunResult search = run_program("stepweigh6", dir.path(), answers({"1", "1", "1", "1", "1", "1"}));
  ASSERT_EQ(search.status, 0);
  write_file(dir / "search.txt", search.out);
  const std::vector<float> closing = numbers(search.out.substr(search.out.rfind("?\n") + 2));
  ASSERT_EQ(closing.size(), 7u);

  const RunResult gap = exactfit(dir.path(), {"--form", "stepweigh6", "--gap", "search.txt"});
  ASSERT_EQ(gap.status, 0) << gap.err;
  const std::vector<std::string> l = split_lines(gap.out);
  ASSERT_EQ(l.size(), 2u);
  const std::vector<std::string> f = fields(l[1]);
  EXPECT_EQ(f[1], "search");
  EXPECT_EQ(std::stof(f[2]), closing[6]);
  EXPECT_GE(std::stod(f[4]), 0.0);
}

// The step-memory search's points are the weights and cost records of its
// report blocks; its console transcript has no closing record, and a file
// without points is refused rather than answered by a header alone.
TEST(ExactFitProgram, GapOfAStepMemorySearch) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const std::string blocks = read_file(source_dir() / "tests/golden/stepweigh6v/zero_matrix/nfsearchv2.out");
  write_file(dir / "nfsearchv2.out", blocks);
  fs::copy_file(source_dir() / "tests/golden/stepweigh6v/zero_matrix/console.txt", dir / "console.txt");
  std::vector<float> block_costs;
  const std::vector<std::string> block_lines = split_lines(blocks);
  for (std::size_t i = 2; i < block_lines.size(); ++i)
    if (block_lines[i] == "           T          C          A          G")
      block_costs.push_back(numbers(block_lines[i - 2]).back());
  ASSERT_GT(block_costs.size(), 1u);

  const RunResult gap = exactfit(dir.path(), {"--form", "stepweigh6v", "--gap", "nfsearchv2.out"});
  ASSERT_EQ(gap.status, 0) << gap.err;
  const std::vector<std::string> l = split_lines(gap.out);
  ASSERT_EQ(l.size(), block_costs.size() + 1);
  for (std::size_t i = 1; i < l.size(); ++i) {
    const std::vector<std::string> f = fields(l[i]);
    EXPECT_EQ(f[1], "report");
    EXPECT_EQ(std::stof(f[2]), block_costs[i - 1]);
  }

  const RunResult console = exactfit(dir.path(), {"--form", "stepweigh6v", "--gap", "console.txt"});
  EXPECT_EQ(console.status, 2);
  EXPECT_EQ(console.out, "");
  EXPECT_EQ(console.err, "exactfit: --gap: \"console.txt\" holds no point of a 6-weight fit or search\n");
}

TEST(ExactFitProgram, ReportIsTheFormsOwnReportOfTheSinglePrecisionWeights) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const RunResult r = exactfit(dir.path(), {"--form", "annealfit6a", "--report"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> tsv = fields(split_lines(r.out).at(1));
  std::array<float, 6> w{};
  for (std::size_t k = 0; k < 6; ++k) w[k] = static_cast<float>(std::stod(tsv.at(7 + k)));

  // The same report written by the cost function itself, as annealfit6a
  // writes one (result and all-scores records in one file).
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  mat::DistanceMatrix m;
  mat::load_matrix(m, "plomadnewdist2.dat", 13);
  gc::CodonTable names;
  gc::AminoNumbers numbers{};
  gc::read_named_genetic_code(names, numbers, "ugc.dat");
  const bits::Coding coding = bits::codings::shared_ag();
  const cost::Funk funk(cost::forms::pattern,
                        bits::build_flip_table(bits::build_codon_bits(coding), coding.sense, coding.skip_stop_pairs,
                                               numbers),
                        numbers, m, mat::matrix_max(m));
  rec::open(12, "expected.out");
  rec::open(14, "expected.out");
  const float c = funk(w, 1);
  rec::close(14);
  rec::close(12);
  fs::current_path(old);

  EXPECT_EQ(real_text(c), tsv.at(6));
  const std::string written = read_file(dir / "sa6fpnewdist.out");
  EXPECT_EQ(written, read_file(dir / "expected.out"));
  // Record 1 (wrapped at 80 columns): the six weights, the cost, the variance figure.
  const std::string record1 = written.substr(0, written.find("          T          C"));
  const std::vector<float> values = testsupport::numbers(record1);
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 6), std::vector<float>(w.begin(), w.end()));
  EXPECT_EQ(values[6], c);
}

TEST(ExactFitProgram, ListRanksEveryCodingAsItsSingleFit) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const std::vector<std::string> labels = {"001011010001111100011011", "000111100001101100011011",
                                           "110001100011011000011011"};
  write_list(dir / "three.dat", {entry_lines(labels[0]), kPlaceholder, entry_lines(labels[1]), entry_lines(labels[2])},
             5);
  const RunResult list = exactfit(dir.path(), {"--list", "three.dat"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> expected;
  for (const std::string& label : labels) {
    const RunResult one = exactfit(dir.path(), {"--form", "codescore", "--coding", label});
    ASSERT_EQ(one.status, 0) << one.err;
    expected.push_back(split_lines(one.out).at(1));
  }
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::stod(fields(a)[5]) < std::stod(fields(b)[5]);
  });
  const std::vector<std::string> got = split_lines(list.out);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0] + "\n", kStepweigh6Header);
  EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), expected);
}

struct Rejection {
  std::string name;
  std::vector<std::string> args;
  std::string err;
};
void PrintTo(const Rejection& c, std::ostream* os) { *os << c.name; }

class Rejected : public ::testing::TestWithParam<Rejection> {};

// One line on the error stream, status 2, nothing on the console and no file
// written.
TEST_P(Rejected, OneLineStatusTwo) {
  const Rejection& c = GetParam();
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  std::string undefined;
  for (int i = 0; i < 399; ++i) undefined += " 1.0\n";
  write_file(dir / "undefined.dat", undefined + " /\n");
  const auto before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
  const RunResult r = exactfit(dir.path(), c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err + "\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), before);
}

INSTANTIATE_TEST_SUITE_P(
    ExactFit, Rejected,
    ::testing::Values(
        Rejection{"UnknownForm", {"--form", "annealfit7"}, "exactfit: --form: no program \"annealfit7\" has a cost form"},
        Rejection{"MatrixWithUndefinedValue",
                  {"--form", "annealfit6s", "--matrix", "undefined.dat"},
                  "matrix file \"undefined.dat\" defines only 399 of its 400 values"},
        Rejection{"CodingOf23Bits",
                  {"--form", "codescore", "--coding", "00011011000110110001101"},
                  "exactfit: --coding: \"00011011000110110001101\" is not 24 bits of 0 and 1"},
        Rejection{"CodingOf25Bits",
                  {"--form", "codescore", "--coding", "0001101100011011000110110"},
                  "exactfit: --coding: \"0001101100011011000110110\" is not 24 bits of 0 and 1"},
        Rejection{"CodingNotBits",
                  {"--form", "codeanneal", "--coding=00011011000110110001101x"},
                  "exactfit: --coding: \"00011011000110110001101x\" is not 24 bits of 0 and 1"},
        Rejection{"CodingMissing", {"--form", "codescore"},
                  "exactfit: --coding is missing (codescore fits the coding of a list entry)"},
        Rejection{"CodingOfAFixedCodingForm",
                  {"--form", "annealfit6a", "--coding", "000110110001101100011011"},
                  "exactfit: --coding: annealfit6a has its own coding"},
        Rejection{"ReportOfAFormWithout", {"--form", "stepweigh6", "--report"},
                  "exactfit: --report: stepweigh6 writes no fit report"},
        Rejection{"NoSuchFile", {"--form", "annealfit6a", "--gap", "none.out"}, "exactfit: no file \"none.out\""},
        Rejection{"GapFileWithoutPoints", {"--form", "annealfit9", "--gap", "ugc.dat"},
                  "exactfit: --gap: \"ugc.dat\" holds no point of a 9-weight fit or search"},
        Rejection{"UnknownOption", {"--form", "annealfit6a", "--tolerance", "1"},
                  "exactfit: unknown option \"--tolerance\"; see exactfit --help"},
        Rejection{"MissingValue", {"--form"}, "exactfit: --form needs a value; see exactfit --help"},
        Rejection{"NoForm", {"--code", "ugc.dat"},
                  "exactfit: --form is missing (the program whose cost form to fit); see exactfit --help"}),
    [](const auto& info) { return info.param.name; });

// The code table decides the counted pairs: 60 sense codons give 3600 sense pairs.
TEST(ExactFitProgram, CodeTableGivesThePairs) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  fs::copy_file(test_data("codes/ncbi02.dat"), dir / "ncbi02.dat");
  const RunResult standard = exactfit(dir.path(), {"--form", "annealfit6s"});
  const RunResult mito = exactfit(dir.path(), {"--form", "annealfit6s", "--code", "ncbi02.dat"});
  ASSERT_EQ(mito.status, 0) << mito.err;
  const std::vector<std::string> s = fields(split_lines(standard.out).at(1)), m = fields(split_lines(mito.out).at(1));
  EXPECT_EQ(s[1], "ugc.dat");
  EXPECT_EQ(s[4], "3721");
  EXPECT_EQ(m[1], "ncbi02.dat");
  EXPECT_EQ(m[4], "3600");
}

TEST(ExactFitProgram, HelpVersionAndDirectory) {
  TempDir dir;
  const RunResult version = exactfit(dir.path(), {"--version"});
  EXPECT_EQ(version.out, "exactfit (genetic code bit-fit suite) " SUITE_VERSION "\n");
  EXPECT_EQ(version.status, 0);
  const RunResult help = exactfit(dir.path(), {"--form", "x", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: exactfit --form PROGRAM", 0), 0u);

  fs::create_directory(dir / "work");
  write_file(dir / "work" / "one20.dat", one_codon_each_table());
  write_file(dir / "work" / "fitted.dat", fitted_matrix(0.0f));
  const RunResult in_dir =
      exactfit(dir.path(), {"-C", "work", "--form", "stepweigh6", "--code", "one20.dat", "--matrix", "fitted.dat"});
  EXPECT_EQ(in_dir.status, 0) << in_dir.err;
  EXPECT_EQ(fields(split_lines(in_dir.out).at(1)).at(5), "0.000000");
}

}  // namespace
