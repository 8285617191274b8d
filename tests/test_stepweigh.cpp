// End-to-end tests of the typed-start step searches (stepweigh6, stepweigh6p,
// stepweigh9, stepweigh9s) and the step-memory probe stepweigh6v: the real
// programs run in a scratch working directory with scripted answers (pauses
// through a pseudo-terminal); console output, error stream, exit status and
// result files are compared with expected text, and costs and report figures
// with a plain computation from the matrix and genetic code files.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/bitcode.h"
#include "support/fixtures.h"
#include "support/plain_inputs.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

std::string prompts(int n, const std::string& label = "Weight ") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += " " + label + " " + std::to_string(i) + "?\n";
  return s;
}

void prepare(const fs::path& dir) { prepare_workdir(dir, "probes/plomadnewdist2.dat"); }

std::vector<std::string> zeros(int n) { return std::vector<std::string>(static_cast<std::size_t>(n), "0"); }

// A matrix file whose element (x, y) is the text make(x, y).
template <class F>
void write_matrix(const fs::path& file, F make) {
  std::string s;
  for (int y = 1; y <= 20; ++y) {
    for (int x = 1; x <= 20; ++x) s += make(x, y) + (x == 20 ? "\n" : " ");
  }
  write_file(file, s);
}

// Small distances of 0 down to -0.039: from weights 0, a step of 0.1 either
// way makes every pair whose bit flips cost more (and the stop pairs of
// stepweigh9s, fitted to 11.0, cannot make up for it), so the first
// evaluation is the best one.
std::string tiny_negative(int x, int y) {
  char t[16];
  std::snprintf(t, sizeof t, "%.3f", -0.001 * ((7 * x + 13 * y) % 40));
  return t;
}

// ------------------------------------------------ independent cost model --
// (the matrix and the genetic code as support/plain_inputs.h reads them)
enum class Pairs { Sense, NeighbourSense, All };

const std::vector<std::string> kTwoBit = {"00", "01", "10", "11"};
const std::vector<std::string> kThreeBit = {"001", "010", "100", "111"};

// The cost of the weights over the pair set, pairs in enumeration order
// (first codon, first base outermost, then second codon): the weights of the
// bits in which the two codons' codes differ, minus the distance of the two
// amino acids (0 for two stop codons, 11.0 for one).
float plain_cost(const Inputs& in, const std::vector<float>& w, const std::vector<std::string>& code,
                 Pairs pairs) {
  float diff = 0.0f;
  bits::for_each_codon_pair([&](const bits::CodonPair& pair) {
    const auto [i1, j1, k1, i2, j2, k2] = pair;
    const int a1 = in.amino[i1 + 4 * j1 + 16 * k1], a2 = in.amino[i2 + 4 * j2 + 16 * k2];
    const bool sense = a1 > 0 && a2 > 0;
    const bool neighbour = (i1 != i2) + (j1 != j2) + (k1 != k2) == 1;
    if (pairs == Pairs::Sense && !sense) return;
    if (pairs == Pairs::NeighbourSense && !(sense && neighbour)) return;
    const std::string bits1 = code[i1] + code[j1] + code[k1],
                      bits2 = code[i2] + code[j2] + code[k2];
    float score = 0.0f;
    for (std::size_t n = 0; n < bits1.size(); ++n)
      if (bits1[n] != bits2[n]) score = score + w[n];
    float e;
    if (sense)
      e = score - in.d(a1, a2);
    else if (a1 < 0 && a2 < 0)
      e = score;
    else
      e = score - 11.0f;
    diff = diff + (e < 0 ? -e : e);
  });
  return diff;
}

float zero_weight_cost(const Inputs& in, Pairs pairs) {
  return plain_cost(in, std::vector<float>(9, 0.0f), kTwoBit, pairs);
}

// ------------------------------------------------- the three silent searches --

struct SilentSearch {
  std::string program;
  int n;
  Pairs pairs;
};

void PrintTo(const SilentSearch& c, std::ostream* os) { *os << c.program; }

class ZeroWeights : public ::testing::TestWithParam<SilentSearch> {};

// Over the small negative distances the first evaluation, from weights 0, is
// the best: the result shows its cost (a plain sum over the program's pair
// set) and the weights after the step that followed it, weight 1 at 0.1.
TEST_P(ZeroWeights, FirstCostIsTheSumOverThePairSet) {
  const SilentSearch& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  write_matrix(dir / "plomadnewdist.dat", tiny_negative);
  const RunResult r = run_program(c.program, dir.path(), answers(zeros(c.n)));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(r.out.starts_with(kGcPrompt + prompts(c.n))) << r.out;
  const std::vector<float> v = numbers(r.out.substr(kGcPrompt.size() + prompts(c.n).size()));
  ASSERT_EQ(v.size(), static_cast<std::size_t>(c.n + 1)) << r.out;
  EXPECT_EQ(v[0], 0.1f);
  for (int i = 1; i < c.n; ++i) EXPECT_EQ(v[static_cast<std::size_t>(i)], 0.0f);
  const Inputs in = read_inputs(dir / "plomadnewdist.dat", dir / "ugc.dat");
  EXPECT_EQ(v.back(), zero_weight_cost(in, c.pairs));
}

INSTANTIATE_TEST_SUITE_P(Searches, ZeroWeights,
                         ::testing::Values(SilentSearch{"stepweigh6", 6, Pairs::Sense},
                                           SilentSearch{"stepweigh9", 9, Pairs::Sense},
                                           SilentSearch{"stepweigh9s", 9, Pairs::All}),
                         [](const auto& info) { return info.param.program; });

// Typed at the lowest point of its whole search from weights 0 (the point
// whose cost the search from 0 reports), the search finds nothing lower: the
// result is the cost of the typed weights over the example data and the
// weights after the first step, weight 1 raised by 0.1.
struct BestPoint {
  std::string program;
  std::vector<std::string> weights;
  std::vector<std::string> code;
  Pairs pairs;
};

void PrintTo(const BestPoint& c, std::ostream* os) { *os << c.program; }

class FromTheBestPoint : public ::testing::TestWithParam<BestPoint> {};

TEST_P(FromTheBestPoint, ReportsTheCostOfTheTypedWeights) {
  const BestPoint& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  const RunResult r = run_program(c.program, dir.path(), answers(c.weights));
  EXPECT_EQ(r.status, 0);
  const std::string head = kGcPrompt + prompts(static_cast<int>(c.weights.size()));
  ASSERT_TRUE(r.out.starts_with(head)) << r.out;
  std::vector<float> typed;
  for (const auto& t : c.weights) typed.push_back(static_cast<float>(std::strtod(t.c_str(), nullptr)));
  const Inputs in = read_inputs(dir / "plomadnewdist.dat", dir / "ugc.dat");
  std::vector<float> expected = typed;
  expected[0] = expected[0] + 0.1f;
  expected.push_back(plain_cost(in, typed, c.code, c.pairs));
  EXPECT_EQ(numbers(r.out.substr(head.size())), expected) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Searches, FromTheBestPoint,
    ::testing::Values(BestPoint{"stepweigh6",
                                {"1.60000038", "1.20000005", "2.29999995", "2.29999995", "1.30000019",
                                 "0.800000012"},
                                kTwoBit,
                                Pairs::Sense},
                      BestPoint{"stepweigh9",
                                {"1.10000026", "1.10000002", "0.799999952", "1.70000017", "1.70000017",
                                 "1.60000014", "0.599999964", "0.599999964", "0.49999997"},
                                kThreeBit,
                                Pairs::Sense},
                      BestPoint{"stepweigh9s",
                                {"1.00000024", "1.20000005", "1.", "1.80000019", "1.70000017", "1.60000014",
                                 "0.599999964", "0.49999997", "0.49999997"},
                                kThreeBit,
                                Pairs::All}),
    [](const auto& info) { return info.param.program; });

// The whole search from weights 0 on the example data (439, 957 and 905
// evaluations): prompts, then the best weights and the best cost.
class FromZero : public ::testing::TestWithParam<SilentSearch> {};

TEST_P(FromZero, WholeSearchOnTheExampleData) {
  const SilentSearch& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  const RunResult r = run_program(c.program, dir.path(), answers(zeros(c.n)));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  expect_golden(r.out, c.program + "/from_zero/console.txt");
  EXPECT_EQ(read_file(dir / "nfsearch4.out"), "");
}

INSTANTIATE_TEST_SUITE_P(Searches, FromZero,
                         ::testing::Values(SilentSearch{"stepweigh6", 6, Pairs::Sense},
                                           SilentSearch{"stepweigh9", 9, Pairs::Sense},
                                           SilentSearch{"stepweigh9s", 9, Pairs::All}),
                         [](const auto& info) { return info.param.program; });

// ---------------------------------------------------------------- stepweigh6p --

// The first pause follows the first evaluation and its step: the line before
// it shows weight 1 raised by 0.01, the other weights as typed, the cost of
// the typed weights over the neighbour pairs of two sense codons (from
// weights 0: the sum of their 526 distances) and the direction 0.01.
TEST(StepWeigh6p, FirstLineAndStop) {
  TempDir dir;
  prepare(dir.path());
  const RunResult r = run_pty("stepweigh6p", dir.path(), answers(zeros(6)) + "stop\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kPauseStop);
  const Inputs in = read_inputs(dir / "plomadnewdist2.dat", dir / "ugc.dat");
  const float c0 = zero_weight_cost(in, Pairs::NeighbourSense);
  const std::vector<float> expected = {0.01f, 0, 0, 0, 0, 0, c0, 0.01f};
  const std::string head = kGcPrompt + prompts(6);
  ASSERT_TRUE(r.out.starts_with(head)) << r.out;
  EXPECT_EQ(numbers(r.out.substr(head.size())), expected);
  EXPECT_EQ(r.out.substr(head.size()), "  0.00999999978  0.  0.  0.  0.  0.  1924.3999  0.00999999978\n");
}

// go continues: eleven passes answered go, the twelfth pause answered
// otherwise, from typed weights.
TEST(StepWeigh6p, GoContinuesFromTypedWeights) {
  TempDir dir;
  prepare(dir.path());
  const RunResult r =
      run_pty("stepweigh6p", dir.path(),
              answers({"1", "0.5", "2", "1.5", "0.25", "0.75"}) + repeat("go\n", 11) + "no\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, repeat(kPauseGo, 11) + kPauseStop);
  expect_golden(r.out, "stepweigh6p/twelve_passes/console.txt");
}

// ------------------------------------------------------------ nfsearch4.out --

struct UnitTwelve {
  std::string program;
  int n;
  bool pty;
};

void PrintTo(const UnitTwelve& c, std::ostream* os) { *os << c.program; }

class Nfsearch4 : public ::testing::TestWithParam<UnitTwelve> {};

// "nfsearch4.out" is opened first and never written: an earlier file keeps
// its content, a missing one is created empty.
TEST_P(Nfsearch4, OpenedAndNeverWritten) {
  const UnitTwelve& c = GetParam();
  for (const bool earlier : {true, false}) {
    TempDir dir;
    prepare(dir.path());
    write_matrix(dir / "plomadnewdist.dat", tiny_negative);
    const std::string content = "earlier content\nof nfsearch4.out\n";
    if (earlier) write_file(dir / "nfsearch4.out", content);
    RunOptions o;
    o.pty = c.pty;
    o.stdin_text = answers(zeros(c.n)) + (c.pty ? "stop\n" : "");
    o.timeout_seconds = 60;
    const RunResult r = run_program(c.program, dir.path(), o);
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(fs::exists(dir / "nfsearch4.out"));
    EXPECT_EQ(read_file(dir / "nfsearch4.out"), earlier ? content : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Searches, Nfsearch4,
                         ::testing::Values(UnitTwelve{"stepweigh6", 6, false},
                                           UnitTwelve{"stepweigh6p", 6, true},
                                           UnitTwelve{"stepweigh9", 9, false},
                                           UnitTwelve{"stepweigh9s", 9, false}),
                         [](const auto& info) { return info.param.program; });

// ----------------------------------------------------------------- failures --

class StepFailure : public ::testing::TestWithParam<RecordFailure> {};

TEST_P(StepFailure, EndsWithTheRecordDiagnostic) {
  const RecordFailure& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  expect_record_failure(c, dir.path());
  // The result file is opened before anything else.
  const std::string result = c.program == "stepweigh6v" ? "nfsearchv2.out" : "nfsearch4.out";
  ASSERT_TRUE(fs::exists(dir / result));
  EXPECT_EQ(read_file(dir / result), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, StepFailure,
                         ::testing::Values(RecordFailure{"weight_not_a_number", "stepweigh9",
                                                       "ugc.dat\n1\n2\n3\nabc\n", "", kGcPrompt + prompts(4),
                                                       "invalid number: incomprehensible list input\n"
                                                       "apparent state: unit 5 (unnamed)\n"
                                                       "last format: list io\n"
                                                       "lately reading sequential formatted external IO\n"},
                                           RecordFailure{"end_of_input_at_a_weight", "stepweigh6v",
                                                       "ugc.dat\n1\n", "", kGcPrompt + prompts(2, "Weight #"),
                                                       "list in: end of file\n"
                                                       "apparent state: unit 5 (unnamed)\n"
                                                       "last format: list io\n"
                                                       "lately reading sequential formatted external IO\n"},
                                           RecordFailure{"missing_matrix", "stepweigh6", answers(zeros(6)),
                                                       "plomadnewdist.dat", "",
                                                       "list in: end of file\n"
                                                       "apparent state: unit 13 named plomadnewdist.dat\n"
                                                       "last format: list io\n"
                                                       "lately reading sequential formatted external IO\n"},
                                           RecordFailure{"missing_genetic_code_file", "stepweigh9s",
                                                       "nosuch.dat\n", "nosuch.dat", kGcPrompt,
                                                       "fmt: end of file\n"
                                                       "apparent state: unit 11 named nosuch.dat\n"
                                                       "last format: (4A)\n"
                                                       "lately reading sequential formatted external IO\n"}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- stepweigh6v --

// Over a matrix of zeros the cost falls to 1.0 or below and the run ends
// without a message: the first iteration moves weight 1 by 0.1 and writes a
// block and no take-back record; every later improvement adds a block.
TEST(StepWeigh6v, RunsUntilTheCostFallsToOne) {
  TempDir dir;
  prepare(dir.path());
  write_matrix(dir / "plomadnewdist.dat", [](int, int) { return std::string("0"); });
  const RunResult r = run_program("stepweigh6v", dir.path(), answers(std::vector<std::string>(6, "0.1")));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string head = kGcPrompt + prompts(6, "Weight #");
  ASSERT_TRUE(r.out.starts_with(head)) << r.out;
  const std::string first_iteration =
      "  0.200000003  0.100000001  0.100000001  0.100000001  0.100000001  0.100000001\n";
  EXPECT_TRUE(r.out.substr(head.size()).starts_with(first_iteration)) << r.out;
  expect_golden(r.out, "stepweigh6v/zero_matrix/console.txt");
  expect_golden(read_file(dir / "nfsearchv2.out"), "stepweigh6v/zero_matrix/nfsearchv2.out");
}

// Equal distances 0.05 make a weight at 0 and at 0.1 cost the same: after the
// first iteration (weight 1 from -0.1 to 0, a block), the second moves weight
// 2 to 0.1 at an equal cost, takes the move back and reverses its step; so do
// the following ones. No cost ever falls below the first: one block.
TEST(StepWeigh6v, EqualCostTakesTheMoveBack) {
  TempDir dir;
  prepare(dir.path());
  write_matrix(dir / "plomadnewdist.dat", [](int, int) { return std::string("0.05"); });
  write_file(dir / "nfsearchv2.out", std::string(5000, 'x') + "\n");
  RunOptions o;
  o.stdin_text = answers({"-0.1", "0", "0", "0", "0", "0"});
  o.signal_when = "371.638794";
  o.signal_number = SIGINT;
  o.timeout_seconds = 60;
  const RunResult r = run_program("stepweigh6v", dir.path(), o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Interrupt\n");
  const std::string head = kGcPrompt + prompts(6, "Weight #");
  ASSERT_TRUE(r.out.starts_with(head));
  const std::string zeros6 = "  0.  0.  0.  0.  0.  0.";
  EXPECT_TRUE(
      r.out.substr(head.size())
          .starts_with(zeros6 + "  186.056747\n" +  // record 2: improvement
                       zeros6 + "  186.056747\n" +  // record 3
                       "  0.100000001  0.100000001  0.100000001  0.100000001  0.100000001  0.100000001\n" +
                       // second iteration: taken back, step 2 reversed
                       zeros6 +
                       "  0.100000001 -0.100000001  0.100000001  0.100000001\n"
                       "  0.100000001  0.100000001  186.056747\n" +
                       zeros6 + "  186.056747\n" +
                       "  0.100000001 -0.100000001  0.100000001  0.100000001  0.100000001  0.100000001\n"))
      << r.out.substr(0, 2000);
  expect_golden(read_file(dir / "nfsearchv2.out"), "stepweigh6v/flat_matrix/nfsearchv2.out");
}

std::string f62(double v) {
  char t[32];
  std::snprintf(t, sizeof t, "%6.2f", v);
  std::string s = t;
  if (s == " -0.00") s = "  0.00";  // a negative value that rounds to zero has no sign
  return s;
}

// Interrupted after some improvements: "Interrupt", status 1, and the result
// file (which held a longer text before) holds whole report blocks only, each
// with falling costs and, for every sense codon, the figure score - distance
// of its pair with GGG under the block's weights; 0.00 for the stop codons.
struct InterruptCase {
  std::string name;
  std::string distance;  // every element of the matrix; empty: the example matrix
  std::string weight;    // all six typed weights
  std::string signal_when;
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class StepWeigh6vInterrupt : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(StepWeigh6vInterrupt, LeavesWholeBlocks) {
  const InterruptCase& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  if (!c.distance.empty()) write_matrix(dir / "plomadnewdist.dat", [&c](int, int) { return c.distance; });
  write_file(dir / "nfsearchv2.out", std::string(400000, 'x') + "\n");
  RunOptions o;
  o.stdin_text = answers(std::vector<std::string>(6, c.weight));
  o.signal_when = c.signal_when;
  o.signal_number = SIGINT;
  o.timeout_seconds = 60;
  const RunResult r = run_program("stepweigh6v", dir.path(), o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Interrupt\n");

  const Inputs in = read_inputs(dir / "plomadnewdist.dat", dir / "ugc.dat");
  const std::vector<std::string> lines = split_lines(read_file(dir / "nfsearchv2.out"));
  ASSERT_EQ(lines.size() % 23, 0u);
  ASSERT_GE(lines.size() / 23, 3u);
  const std::string letters = "TCAG";
  float last_cost = 100000.0f;
  for (std::size_t b = 0; b < lines.size(); b += 23) {
    const std::string& top = lines[b];
    ASSERT_EQ(top.size(), 46u) << top;
    // Fixed columns: six F6.3 fields and an F10.4 field, which may touch.
    std::vector<float> v;
    for (std::size_t k = 0; k < 7; ++k) v.push_back(numbers(top.substr(6 * k, k < 6 ? 6 : 10)).at(0));
    EXPECT_LT(v[6], last_cost);
    last_cost = v[6];
    EXPECT_EQ(lines[b + 1], "");
    EXPECT_EQ(lines[b + 2], "           T          C          A          G");
    for (int x = 0; x < 4; ++x) {
      for (int z = 0; z < 4; ++z) {
        std::string row = z == 0 ? std::string(1, letters[x]) + " |  " : "  |  ";
        for (int y = 0; y < 4; ++y) {
          const int a = in.amino[x + 4 * y + 16 * z];
          if (a < 0) {
            row += "  0.00   ";
            continue;
          }
          // Bits of the codon against GGG (111111): each 0 bit is flipped.
          const int b3[3] = {x, y, z};
          double score = 0.0;
          for (int n = 0; n < 6; ++n)
            if (((b3[n / 2] >> (1 - n % 2)) & 1) == 0) score += v[static_cast<std::size_t>(n)];
          row += f62(score - static_cast<double>(in.d(a, in.amino[63]))) + "   ";
        }
        row += "  " + std::string(1, letters[z]);
        EXPECT_EQ(lines[b + 3 + 5 * x + z], row) << "block " << b / 23;
      }
      EXPECT_EQ(lines[b + 7 + 5 * x], "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StepWeigh6vInterrupt,
    ::testing::Values(
        // The example data from weights 0, interrupted once the console shows
        // the third iteration's improvement (weight 3 at 0.1).
        InterruptCase{"example_data", "", "0",
                      "  0.100000001  0.100000001  0.100000001  0.  0.  0.  18710.4824\n"},
        // Distances -0.5 from weights 8: nearly every one of the first 700
        // iterations lowers the cost and writes a block, so the interrupt
        // (sent once the console shows the first iteration) falls among
        // block writes.
        InterruptCase{"improving_run", "-0.5", "8", "  8.10000038  8.  8.  8.  8.  8.  91199.7266\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
