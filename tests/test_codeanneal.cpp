// codeanneal end to end: a 40000-entry bit-code list, every coding fitted by
// the line search and repeated annealing schedules, one result record per
// fitted entry, seven fit reports in the entry's label file.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "families/codeanneal.h"
#include "support/fixtures.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using testsupport::entry_lines;
using testsupport::expect_golden;
using testsupport::kPlaceholder;
using testsupport::read_file;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::test_data;
using testsupport::write_file;

namespace {

constexpr int kEntries = 40000;
const std::string kSeeded = " Random number generator initialised\n";

void write_list(const fs::path& file, const std::vector<std::vector<std::string>>& entries) {
  testsupport::write_list(file, entries, kEntries);
}

// The standard genetic code and a distance matrix under the name the program reads.
void prepare(const fs::path& dir, const fs::path& matrix = testsupport::example_workdir() / "plomadnewdist.dat") {
  testsupport::put_code_and_matrix(dir, matrix, "plomadnewdist2.dat");
}

RunResult run_codeanneal(const fs::path& dir) {
  RunOptions o;
  o.timeout_seconds = 600;
  return testsupport::run_program("codeanneal", dir, o);
}

// The records of a fitted entry up to the genetic code prompt.
std::string entry_heading(int number, const std::string& label24) {
  std::string s = testsupport::position_records(number, label24);
  s += " ";
  s += label24;
  s += "\n";
  return s + testsupport::kGcPrompt;
}

// ... and up to the line search's record.
std::string heading(int number, const std::string& label24) {
  return entry_heading(number, label24) + " Enter initial starting point\n Starting point bit  4\n";
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The numbers among the whitespace-separated tokens of `text`, words skipped.
std::vector<float> numbers(const std::string& text) {
  std::vector<float> v;
  std::istringstream in(text);
  for (std::string t; in >> t;) {
    char* end = nullptr;
    const float x = std::strtof(t.c_str(), &end);
    if (end != t.c_str() && *end == '\0') v.push_back(x);
  }
  return v;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One fitted entry's part of the console output, from its first position
// record to the end of its final simplex.
struct EntryOutput {
  std::string line_search;  // the line search's record (six weights, cost)
  std::vector<std::string> passes;  // each pass, from "y:" to its last "pb: ... yb:" record
  std::vector<std::string> vertices;  // the final simplex: six weights and the cost of each vertex
};

EntryOutput split_entry(const std::string& out, int number, const std::string& label24) {
  EntryOutput e;
  const std::string head = heading(number, label24);
  const std::size_t start = out.find(head);
  if (start == std::string::npos) {
    ADD_FAILURE() << "no entry " << number;
    return e;
  }
  const std::size_t ls = start + head.size();
  const std::size_t first_pass = out.find(" y:", ls);
  const std::size_t final_at = out.find(" ******final output********", ls);
  e.line_search = out.substr(ls, first_pass - ls);
  for (std::size_t p = first_pass; p < final_at;) {
    std::size_t next = out.find("\n y:", p + 1);
    next = next == std::string::npos || next > final_at ? final_at : next + 1;
    e.passes.push_back(out.substr(p, next - p));
    p = next;
  }
  // "p:", then each vertex record followed by an empty record.
  const std::vector<std::string> fin = lines_of(out.substr(out.find("\n p:\n", final_at) + 5));
  for (int i = 0; i < 7 && 2 * i < static_cast<int>(fin.size()); ++i) e.vertices.push_back(fin[2 * i]);
  return e;
}

// pb and yb as the last schedule step of a pass shows them (seven numbers).
std::vector<float> last_pb_yb(const std::string& pass) {
  return numbers(pass.substr(pass.rfind(" pb: ")));
}

// The result record's six weights and cost.
std::vector<float> record_numbers(const std::string& record) { return numbers(record.substr(24)); }

void expect_record_holds(const std::string& record, const std::vector<float>& pb_yb) {
  const std::vector<float> r = record_numbers(record);
  ASSERT_EQ(r.size(), 7u) << record;
  ASSERT_EQ(pb_yb.size(), 7u);
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(r[j], pb_yb[j], 0.0000055) << "weight " << j + 1;
  EXPECT_NEAR(r[6], pb_yb[6], 0.00005 + pb_yb[6] * 1e-7f) << "yb";
}

const std::string kLine1 = "000110110001101100011011";     // line 1 of the example table
const std::string kLine4001 = "010010111110000110110001";  // line 4001

}  // namespace

// Placeholders give nothing; each fitted entry gives its records, one result
// record with pb and yb, and the seven reports of its final simplex in its
// label file, in vertex order. The all-scores file is never written.
TEST(Codeanneal, FitsTheEntriesOfTheList) {
  TempDir dir;
  prepare(dir.path());
  write_list(dir / "bclist4.dat", {kPlaceholder, entry_lines(kLine1), kPlaceholder, entry_lines(kLine4001)});
  write_file(dir / "sasearchallscores6fs.out", "kept\n");
  write_file(dir / "allbcscores.out", std::string(5000, '#') + "\n");
  write_file(dir / kLine1, std::string(20000, '#') + "\n");  // overwritten by the first report

  const RunResult r = run_codeanneal(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.out.substr(0, kSeeded.size()), kSeeded);
  expect_golden(r.out, "codeanneal/two_entries.out");

  // The line search and the costs of the starting simplex (vertex i + 1 is
  // the line-search point with weight i raised by 0.1), computed independently.
  const EntryOutput first = split_entry(r.out, 2, kLine1);
  EXPECT_EQ(first.line_search,
            "  2.99999952  2.29999995  3.99999857  3.69999862  2.00000024  0.400000006\n"
            "  1173.19995\n");
  ASSERT_EQ(first.passes.size(), 1u);
  const std::string pass_start =
      " y:  1173.59924  1175.19958  1173.99915  1173.9989  1173.59912  1175.1991\n"
      "  1173.99915\n"
      " Enter initial temperature\n Enter m\n Enter eta\n T:   250.\n";
  EXPECT_EQ(first.passes[0].substr(0, pass_start.size()), pass_start);
  EXPECT_EQ(count(first.passes[0], " T: "), 13u);
  const EntryOutput second = split_entry(r.out, 4, kLine4001);
  EXPECT_EQ(second.line_search,
            "  2.99999952  2.59999967  4.49999809  2.99999928  2.00000024  0.300000012\n"
            "  1194.80054\n");
  const std::string y_start = " y:  1196.80078  1198.40015  1198.80078  1197.60022  1197.20068  1198.40051\n";
  EXPECT_EQ(second.passes[0].substr(0, y_start.size()), y_start);
  // Passes repeat, each from the temperature 250 with the simplex, pb and yb
  // where the last one left them, until yb is within 0.01 of the line
  // search's cost: this entry takes three.
  ASSERT_EQ(second.passes.size(), 3u);
  const float target = 1194.80054f + 0.01f;
  for (std::size_t k = 0; k < second.passes.size(); ++k) {
    SCOPED_TRACE("pass " + std::to_string(k + 1));
    EXPECT_EQ(count(second.passes[k], " T: "), 13u);
    EXPECT_NE(second.passes[k].find(" Enter initial temperature\n Enter m\n Enter eta\n T:   250.\n"),
              std::string::npos);
    const float yb = last_pb_yb(second.passes[k])[6];
    if (k + 1 < second.passes.size()) {
      EXPECT_GT(yb, target);
    } else {
      EXPECT_LE(yb, target);
    }
  }

  // One 91-character record per fitted entry: the label, pb and yb of the
  // annealing's best trial point.
  const std::string records = read_file(dir / "allbcscores.out");
  expect_golden(records, "codeanneal/two_entries.allbcscores.out");
  const std::vector<std::string> rec = lines_of(records);
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].size(), 91u);
  EXPECT_EQ(rec[0].substr(0, 25), kLine1 + " ");
  EXPECT_EQ(rec[1].substr(0, 25), kLine4001 + " ");
  expect_record_holds(rec[0], last_pb_yb(first.passes.back()));
  expect_record_holds(rec[1], last_pb_yb(second.passes.back()));

  // Seven reports of 24 lines, report i for vertex i of the final simplex.
  const std::string reports = read_file(dir / kLine1);
  expect_golden(reports, "codeanneal/" + kLine1);
  const std::vector<std::string> lines = lines_of(reports);
  ASSERT_EQ(lines.size(), 7u * 24u);
  ASSERT_EQ(first.vertices.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i + 1));
    const std::vector<float> vertex = numbers(first.vertices[i]);  // six weights and the cost
    const std::vector<float> head = numbers(lines[24 * i] + " " + lines[24 * i + 1]);  // weights, cost, variance
    ASSERT_EQ(vertex.size(), 7u);
    ASSERT_EQ(head.size(), 8u);
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(head[j], vertex[j], 0.0000055);
    EXPECT_NEAR(head[6], vertex[6], 0.00005);
    EXPECT_EQ(lines[24 * i + 3], "           T          C          A          G");
  }
  EXPECT_EQ(lines_of(read_file(dir / kLine4001)).size(), 7u * 24u);

  EXPECT_EQ(read_file(dir / "sasearchallscores6fs.out"), "kept\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 7);  // list, matrix, genetic code, two result files, two label files
}

// pb is zeros until the first trial point of the run and is not reset between
// entries: an entry whose every cost lies above 100000.0 (the matrix is the
// example one times fifty, and the codes 00 everywhere make the cost
// independent of the weights) reports the pb it inherits with yb 100000.0.
// Its line search finds no improvement and hands back the zero weights. The
// simplex of such an entry runs off to infinity (no weight changes the cost),
// so after its records the run ends with status 3 and says so.
TEST(Codeanneal, ReportsTheInheritedBestPointWhenNoTrialPointCounts) {
  const std::string zeros(24, '0');
  const std::string zero_search = "  0.  0.  0.  0.  0.  0.  100000.\n";
  {
    SCOPED_TRACE("first entry of the run");
    TempDir dir;
    prepare(dir.path(), test_data("batch/plomadnewdist-x50.dat"));
    write_list(dir / "bclist4.dat", {entry_lines(zeros)});
    const RunResult r = run_codeanneal(dir.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "bit-code list entry 1 \"" + zeros +
                         "\", vertex 1 of the final simplex: weight 1 is NaN, not a finite number\n");
    const EntryOutput e = split_entry(r.out, 1, zeros);
    EXPECT_EQ(e.line_search, zero_search);
    ASSERT_EQ(e.passes.size(), 1u);
    EXPECT_EQ(last_pb_yb(e.passes[0]), (std::vector<float>{0, 0, 0, 0, 0, 0, 100000.0f}));
    EXPECT_EQ(read_file(dir / "allbcscores.out"),
              zeros + "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  100000.0000\n");
  }
  {
    SCOPED_TRACE("after a fitted entry");
    TempDir dir;
    prepare(dir.path(), test_data("batch/plomadnewdist-x50.dat"));
    write_list(dir / "bclist4.dat", {entry_lines(kLine1), entry_lines(zeros)});
    const RunResult r = run_codeanneal(dir.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "bit-code list entry 2 \"" + zeros +
                         "\", vertex 1 of the final simplex: weight 1 is NaN, not a finite number\n");
    const EntryOutput first = split_entry(r.out, 1, kLine1);
    const EntryOutput second = split_entry(r.out, 2, zeros);
    EXPECT_EQ(second.line_search, zero_search);
    ASSERT_FALSE(first.passes.empty());
    ASSERT_EQ(second.passes.size(), 1u);
    std::vector<float> inherited = last_pb_yb(first.passes.back());
    EXPECT_LT(inherited[6], 100000.0f);
    inherited[6] = 100000.0f;
    EXPECT_EQ(last_pb_yb(second.passes[0]), inherited);
    const std::vector<std::string> rec = lines_of(read_file(dir / "allbcscores.out"));
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[1].substr(24, 54), rec[0].substr(24, 54));  // the same six weight fields
    EXPECT_EQ(rec[1].substr(78), "  100000.0000");
  }
}

TEST(Codeanneal, FailsOnMissingOrShortInputs) {
  struct Case {
    const char* name;
    bool full_list;
    bool matrix;
    bool ugc;
    std::string out;
    std::string err;
    bool result_files;  // opened before the failure
  };
  const Case cases[] = {
      {"list one code short", false, true, true, "",
       "list in: end of file\n"
       "apparent state: unit 12 named bclist4.dat\n"
       "last format: list io\n"
       "lately reading sequential formatted external IO\n",
       false},
      {"no matrix", true, false, true, kSeeded,
       "list in: end of file\n"
       "apparent state: unit 13 named plomadnewdist2.dat\n"
       "last format: list io\n"
       "lately reading sequential formatted external IO\n",
       false},
      {"no genetic code", true, true, false, kSeeded + entry_heading(1, kLine1),
       "fmt: end of file\n"
       "apparent state: unit 11 named ugc.dat\n"
       "last format: (4A)\n"
       "lately reading sequential formatted external IO\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    prepare(dir.path());
    if (!c.matrix) fs::remove(dir / "plomadnewdist2.dat");
    if (!c.ugc) fs::remove(dir / "ugc.dat");
    write_list(dir / "bclist4.dat", {entry_lines(kLine1)});
    if (!c.full_list) {
      std::string text = read_file(dir / "bclist4.dat");
      text.resize(text.size() - 4);  // the last code
      write_file(dir / "bclist4.dat", text);
    }
    const RunResult r = run_codeanneal(dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fs::exists(dir / "allbcscores.out"), c.result_files);
    EXPECT_EQ(fs::exists(dir / "sasearchallscores6fs.out"), c.result_files);
  }
}

namespace {

// The passes run in a child process, which owns the console records they
// write (sent to /dev/null) and reports on the error stream.
void silence_console() {
  const int devnull = ::open("/dev/null", O_WRONLY);
  ::dup2(devnull, 1);
}

// Every point costs more than 100000.0, so no trial point ever becomes the
// best one and yb stays 100000.0, never within reach of the line search.
[[noreturn]] void passes_without_reach() {
  silence_console();
  algo::Simplex s;
  s.ndim = 6;
  s.y.fill(200000.0f);
  std::array<float, 6> pb{};
  float yb = 100000.0f;
  algo::Ambsa ambsa;
  algo::Generator gen(algo::Generator::Kind::Ran1);
  const std::function<float(std::span<const float>)> flat = [](std::span<const float>) { return 200000.0f; };
  const int passes = codeanneal::anneal_passes(s, pb, yb, 50.0f, codeanneal::BatchAnneal{}, flat, ambsa, gen);
  std::fprintf(stderr, "passes %d yb %g\n", passes, static_cast<double>(yb));
  std::exit(0);
}

// A bowl with its lowest cost 1.0 at (1, 1, 1, 1, 1, 1), the simplex near 0.
[[noreturn]] void passes_with_reach() {
  silence_console();
  algo::Simplex s;
  s.ndim = 6;
  for (int i = 1; i < 7; ++i) s.p[i][i - 1] = 0.1f;
  std::array<float, 6> pb{};
  float yb = 100000.0f;
  algo::Ambsa ambsa;
  algo::Generator gen(algo::Generator::Kind::Ran1);
  const std::function<float(std::span<const float>)> bowl = [](std::span<const float> w) {
    float c = 1.0f;
    for (float x : w) c = c + std::fabs(x - 1.0f);
    return c;
  };
  for (int i = 0; i < 7; ++i) s.y[i] = bowl(s.vertex(i));
  const int passes = codeanneal::anneal_passes(s, pb, yb, 1.0f, codeanneal::BatchAnneal{}, bowl, ambsa, gen);
  std::fprintf(stderr, "passes %d within %d\n", passes, yb <= 1.01f ? 1 : 0);
  std::exit(0);
}

}  // namespace

// The passes of one entry stop at the bound of 100 when yb never comes within
// reach of the line search's cost.
TEST(CodeannealPasses, StopAtTheBound) {
  EXPECT_EXIT(passes_without_reach(), ::testing::ExitedWithCode(0), "passes 100 yb 100000\n");
}

// A pass that brings yb within reach ends the entry's passes (here the
// second: the first pass leaves yb above 1.01).
TEST(CodeannealPasses, EndWhenTheBestPointIsWithinReach) {
  EXPECT_EXIT(passes_with_reach(), ::testing::ExitedWithCode(0), "passes 2 within 1\n");
}
