// End-to-end tests of the three weight probes (weighprobe, weighprobe2,
// weighprobe3): the real programs run in a scratch working directory, their
// pauses answered through a pseudo-terminal; console output, error stream
// and exit status are compared with expected text. Costs are checked against
// a plain computation from the matrix and genetic code files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/plain_inputs.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const std::string kWeightPrompts =
    " Weight  1?\n Weight  2?\n Weight  3?\n Weight  4?\n Weight  5?\n Weight  6?\n";

// The example inputs and the distance matrix that matprep makes from
// "plomad74100corrected.dat" (a copy of its output).
void prepare(const fs::path& dir) { prepare_workdir(dir, "probes/plomadnewdist2.dat"); }

// A matrix of 400 equal distances.
void write_flat_matrix(const fs::path& file, const std::string& value) {
  std::string s;
  for (int i = 0; i < 400; ++i) s += value + (i % 20 == 19 ? "\n" : " ");
  write_file(file, s);
}

const std::vector<std::string> kZero = {"0", "0", "0", "0", "0", "0"};

// ------------------------------------------------ independent cost model --
// (the matrix and the genetic code as support/plain_inputs.h reads them)
float maximum(const std::vector<float>& m) {
  float mx = 0.0f;
  for (float v : m)
    if (v > mx) mx = v;
  return mx;
}

// The cost over the neighbour pairs with the codes 00 01 10 11, in the order
// first codon (first base outermost) then second codon; with `first_bases`
// the sum stops after the pairs whose first codon begins with one of the
// first `first_bases` bases (T, C, A, G).
float neighbour_cost(const Inputs& in, const float (&w)[6], int first_bases = 4) {
  const float maxscore = maximum(in.matrix);
  float diff = 0.0f;
  for (int i1 = 0; i1 < first_bases; ++i1)
    for (int j1 = 0; j1 < 4; ++j1)
      for (int k1 = 0; k1 < 4; ++k1)
        for (int i2 = 0; i2 < 4; ++i2)
          for (int j2 = 0; j2 < 4; ++j2)
            for (int k2 = 0; k2 < 4; ++k2) {
              if ((i1 != i2) + (j1 != j2) + (k1 != k2) != 1) continue;
              const int b1[3] = {i1, j1, k1}, b2[3] = {i2, j2, k2};
              float score = 0.0f;
              for (int n = 0; n < 6; ++n) {
                const int bit = 1 - n % 2;  // the high bit of a base's code first
                if (((b1[n / 2] >> bit) & 1) != ((b2[n / 2] >> bit) & 1)) score = score + w[n];
              }
              const int a1 = in.amino[i1 + 4 * j1 + 16 * k1], a2 = in.amino[i2 + 4 * j2 + 16 * k2];
              float e;
              if (a1 > 0 && a2 > 0)
                e = score - in.matrix[(a2 - 1) * 20 + (a1 - 1)];
              else if (a1 < 0 && a2 < 0)
                e = score;
              else
                e = score - maxscore;
              diff = diff + (e < 0 ? -e : e);
            }
  return diff;
}

// -------------------------------------------------------------- weighprobe2 --

// All weights 0: every pair of sense codons adds the absolute distance of its
// two amino acids, a pair of two stop codons adds 0 and a pair with one stop
// codon adds the matrix maximum; 576 pairs are counted.
TEST(WeighProbe2, ZeroWeightsGiveTheSumOfTheNeighbourDistances) {
  TempDir dir;
  prepare(dir.path());
  const RunResult r = run_pty("weighprobe2", dir.path(), answers(kZero) + "go\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kPauseGo);
  ASSERT_TRUE(r.out.starts_with(kGcPrompt + kWeightPrompts)) << r.out;
  const std::vector<std::string> lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 8u);
  const std::vector<float> v = numbers(lines[7]);
  ASSERT_EQ(v.size(), 8u) << lines[7];
  EXPECT_EQ(lines[7].substr(0, 5), " 576 ");
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(v[i], 0.0f);
  const Inputs in = read_inputs(dir / "plomadnewdist2.dat", dir / "ugc.dat");
  const float expected = neighbour_cost(in, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(v[7], expected);
  EXPECT_EQ(lines[7], " 576  0.  0.  0.  0.  0.  0.  2384.40479");
}

// Typed weights, each answer's surplus ignored; the cost is that of the
// weights as typed.
TEST(WeighProbe2, TypedWeightsAndTheirCost) {
  TempDir dir;
  prepare(dir.path());
  const RunResult r =
      run_pty("weighprobe2", dir.path(), answers({"1.5 7", "0.25,3", "2", "-1", "3.5", "0.1"}) + "go\n");
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 8u);
  const Inputs in = read_inputs(dir / "plomadnewdist2.dat", dir / "ugc.dat");
  const std::vector<float> v = numbers(lines[7]);
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[7], neighbour_cost(in, {1.5f, 0.25f, 2.0f, -1.0f, 3.5f, 0.1f}));
  EXPECT_TRUE(lines[7].starts_with(" 576  1.5  0.25  2. -1.  3.5  0.100000001  ")) << lines[7];
}

// The final pause: go and any other answer both end with status 0; with no
// terminal to answer from, the pause cannot read and the run ends with 1.
struct PauseCase {
  std::string name;
  std::string answer;
  bool pty;
  std::string err;
  int status;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class WeighProbe2Pause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(WeighProbe2Pause, EndsAfterThePause) {
  const PauseCase& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  RunOptions o;
  o.pty = c.pty;
  o.stdin_text = answers(kZero) + c.answer;
  o.timeout_seconds = 60;
  const RunResult r = run_program("weighprobe2", dir.path(), o);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.out, kGcPrompt + kWeightPrompts + " 576  0.  0.  0.  0.  0.  0.  2384.40479\n");
}

INSTANTIATE_TEST_SUITE_P(Answers, WeighProbe2Pause,
                         ::testing::Values(PauseCase{"go", "go\n", true, kPauseGo, 0},
                                           PauseCase{"other_answer", "gone\n", true, kPauseStop, 0},
                                           PauseCase{"no_terminal", "go\n", false,
                                                     "PAUSE  statement executed\ns_paus: can't open con!\n",
                                                     1}),
                         [](const auto& info) { return info.param.name; });

// --------------------------------------------------------------- weighprobe --

// go at every pause: the search runs to its end. Each evaluation shows the
// cost function's summary line, then the line of the search, then pauses;
// each pass ends with the weights after the step, the cost, the direction and
// the pair count; the last line holds the best weights and the best cost.
TEST(WeighProbe, GoAtEveryPauseRunsTheSearchToItsEnd) {
  TempDir dir;
  prepare(dir.path());
  const RunResult r =
      run_pty("weighprobe", dir.path(), answers({"3", "2.3", "3.8", "3.6", "2", "0.3"}) + repeat("go\n", 45));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, repeat(kPauseGo, 45));
  expect_golden(r.out, "weighprobe/go/console.txt");
}

// Any answer but go at the first pause ends the run after the first
// evaluation, without the result line.
TEST(WeighProbe, OtherAnswerAtTheFirstPauseEndsTheRun) {
  TempDir dir;
  prepare(dir.path());
  const RunResult r = run_pty("weighprobe", dir.path(), answers(kZero) + "stop\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kPauseStop);
  EXPECT_EQ(r.out, kGcPrompt + kWeightPrompts +
                       " 576  0.  0.  0.  0.  0.  0.  2384.40479\n"
                       " 576  0.  0.  0.  0.  0.  0.  2384.40479\n");
}

// ------------------------------------------------- both searching probes --

// A matrix of equal distances 0.05 makes the cost the same with a weight at 0
// and at 0.1 (each counted pair then costs 0.05 either way): the equal cost
// of the second evaluation reverses the direction, taking weight 1 back to 0,
// and the third evaluation, equal again, reverses it a second time, which
// ends the first cycle; the second cycle moves weight 2 down.
struct SearchProbe {
  std::string program;
  int pauses_per_evaluation;
};

void PrintTo(const SearchProbe& c, std::ostream* os) { *os << c.program; }

class EqualCost : public ::testing::TestWithParam<SearchProbe> {};

TEST_P(EqualCost, ReversesTheDirection) {
  const SearchProbe& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  write_flat_matrix(dir / "plomadnewdist2.dat", "0.05");
  const RunResult r =
      run_pty(c.program, dir.path(), answers(kZero) + repeat("go\n", 4 * c.pauses_per_evaluation) + "stop\n");
  EXPECT_EQ(r.status, 0);
  // The equal cost, computed from the matrix: 572 pairs of 0.05, 4 pairs of two stops at 0.
  const Inputs in = read_inputs(dir / "plomadnewdist2.dat", dir / "ugc.dat");
  const float c0 = neighbour_cost(in, {0, 0, 0, 0, 0, 0});
  EXPECT_EQ(c0, neighbour_cost(in, {0.1f, 0, 0, 0, 0, 0}));
  ASSERT_EQ(c0, 28.5998497f);

  std::vector<std::string> passes;
  for (const auto& l : split_lines(r.out))
    if (l.ends_with(" 576") && !l.starts_with(" 576")) passes.push_back(l);
  ASSERT_GE(passes.size(), 4u) << r.out;
  EXPECT_EQ(passes[0], "  0.100000001  0.  0.  0.  0.  0.  28.5998497  0.100000001 576");
  EXPECT_EQ(passes[1], "  0.  0.  0.  0.  0.  0.  28.5998497 -0.100000001 576");
  EXPECT_EQ(passes[2], "  0.100000001  0.  0.  0.  0.  0.  28.5998497  0.100000001 576");
  EXPECT_EQ(passes[3], "  0.100000001 -0.100000001  0.  0.  0.  0.  28.5998497 -0.100000001 576");
}

INSTANTIATE_TEST_SUITE_P(Probes, EqualCost,
                         ::testing::Values(SearchProbe{"weighprobe", 1}, SearchProbe{"weighprobe3", 5}),
                         [](const auto& info) { return info.param.program; });

// -------------------------------------------------------------- weighprobe3 --

// go at every pause over the flat matrix (25 evaluations, five pauses each).
// In every evaluation the fourth running cost is the cost on the line that
// follows it.
TEST(WeighProbe3, GoAtEveryPauseRunsTheSearchToItsEnd) {
  TempDir dir;
  prepare(dir.path());
  write_flat_matrix(dir / "plomadnewdist2.dat", "0.05");
  const RunResult r = run_pty("weighprobe3", dir.path(), answers(kZero) + repeat("go\n", 125));
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, repeat(kPauseGo, 125));
  expect_golden(r.out, "weighprobe3/go_flat/console.txt");

  const std::vector<std::string> lines = split_lines(r.out);
  int evaluations = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i + 1].starts_with(" 576 ")) continue;
    ++evaluations;
    ASSERT_GE(i, 4u);
    const std::vector<float> running = numbers(lines[i]);
    const std::vector<float> line = numbers(lines[i + 1]);
    ASSERT_EQ(running.size(), 1u) << lines[i];
    ASSERT_EQ(line.size(), 8u);
    EXPECT_EQ(running[0], line[7]) << lines[i + 1];
  }
  EXPECT_EQ(evaluations, 25);
}

// Stopped at the second pause of the first evaluation: the two running costs
// shown are those of the pairs whose first codon begins with T, then with T
// or C.
TEST(WeighProbe3, StopInsideTheFirstEvaluation) {
  TempDir dir;
  prepare(dir.path());
  const RunResult r =
      run_pty("weighprobe3", dir.path(), answers({"1", "2", "0.5", "1.5", "3", "2.5"}) + "go\nno\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, kPauseGo + kPauseStop);
  const std::vector<std::string> lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 9u) << r.out;
  const Inputs in = read_inputs(dir / "plomadnewdist2.dat", dir / "ugc.dat");
  const float w[6] = {1, 2, 0.5f, 1.5f, 3, 2.5f};
  EXPECT_EQ(numbers(lines[7]), std::vector<float>{neighbour_cost(in, w, 1)});
  EXPECT_EQ(numbers(lines[8]), std::vector<float>{neighbour_cost(in, w, 2)});
  EXPECT_EQ(r.out.substr(0, kGcPrompt.size() + kWeightPrompts.size()), kGcPrompt + kWeightPrompts);
}

// ----------------------------------------------------------------- failures --

class ProbeFailure : public ::testing::TestWithParam<RecordFailure> {};

TEST_P(ProbeFailure, EndsWithTheRecordDiagnostic) {
  const RecordFailure& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  expect_record_failure(c, dir.path());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ProbeFailure,
    ::testing::Values(RecordFailure{"weight_not_a_number", "weighprobe2", "ugc.dat\n1\nx1\n", "",
                                  kGcPrompt + " Weight  1?\n Weight  2?\n",
                                  "invalid number: incomprehensible list input\n"
                                  "apparent state: unit 5 (unnamed)\n"
                                  "last format: list io\n"
                                  "lately reading sequential formatted external IO\n"},
                      RecordFailure{"end_of_input_at_a_weight", "weighprobe", "ugc.dat\n1\n2\n3\n", "",
                                  kGcPrompt + " Weight  1?\n Weight  2?\n Weight  3?\n Weight  4?\n",
                                  "list in: end of file\n"
                                  "apparent state: unit 5 (unnamed)\n"
                                  "last format: list io\n"
                                  "lately reading sequential formatted external IO\n"},
                      RecordFailure{"missing_genetic_code_file", "weighprobe3", "nosuch.dat\n", "nosuch.dat",
                                  kGcPrompt,
                                  "fmt: end of file\n"
                                  "apparent state: unit 11 named nosuch.dat\n"
                                  "last format: (4A)\n"
                                  "lately reading sequential formatted external IO\n"},
                      RecordFailure{"missing_matrix", "weighprobe3", answers(kZero), "plomadnewdist2.dat", "",
                                  "list in: end of file\n"
                                  "apparent state: unit 13 named plomadnewdist2.dat\n"
                                  "last format: list io\n"
                                  "lately reading sequential formatted external IO\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
