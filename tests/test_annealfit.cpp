// End-to-end tests of the eight interactive annealing fits: the real programs
// run in a scratch working directory with scripted answers; console output,
// error stream, exit status and result files are compared with expected text.
#include <signal.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// The example inputs, plus the distance matrix that matprep makes from
// "plomad74100corrected.dat" (a copy of its output).
void prepare(const fs::path& dir) { prepare_workdir(dir, "anneal/plomadnewdist2.dat"); }

// The whole dialogue: keystrokes, genetic code file, ftol, the starting
// weights, t, m and eta.
std::string dialogue(const std::string& ftol, const std::vector<std::string>& start, const std::string& t,
                     const std::string& m, const std::string& eta, const std::string& keys = "!!!!!!!!",
                     const std::string& code = "ugc.dat") {
  std::vector<std::string> a = {keys, code, ftol};
  a.insert(a.end(), start.begin(), start.end());
  a.insert(a.end(), {t, m, eta});
  return lines(a);
}

const std::vector<std::string> kStart6 = {"1", "2", "0.5", "1.5", "3", "2.5"};
const std::vector<std::string> kStart9 = {"0.5", "1", "2", "3", "4", "5", "6", "7", "8"};

std::size_t count_prefix(const std::string& text, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& l : split_lines(text)) n += l.rfind(prefix, 0) == 0;
  return n;
}

// The final vertex records (those holding "diff: ").
std::vector<std::string> vertex_records(const std::string& console) {
  std::vector<std::string> out;
  for (const auto& l : split_lines(console))
    if (l.find("diff: ") != std::string::npos) out.push_back(l);
  return out;
}

// The values of the final "y: " record (which may wrap).
std::vector<float> final_costs(const std::string& console) {
  const auto start = console.find("******final output********\n");
  const auto from = console.find(" y: ", start);
  const auto to = console.find("\n\n", from);
  std::istringstream in(console.substr(from + 4, to - from - 4));
  std::vector<float> y;
  for (float v; in >> v;) y.push_back(v);
  return y;
}

// ------------------------------------------------------------ whole runs --
// Expected outputs computed independently of the programs from the rules of
// the records, the generator, the cost forms, the simplex and the schedule.

struct GoldenRun {
  std::string program;
  std::string name;  // tests/golden/<program>/<name>/
  std::string answers;
  std::vector<std::string> whole_files;
  std::vector<std::string> summarised_files;
  std::string code_fixture = "";  // tests/data/<fixture>, copied into the working directory
};

void PrintTo(const GoldenRun& c, std::ostream* os) { *os << c.program << "/" << c.name; }

class AnnealFitGolden : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(AnnealFitGolden, ConsoleErrorsAndResultFiles) {
  const GoldenRun& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  if (!c.code_fixture.empty()) {
    fs::copy_file(test_data(c.code_fixture), dir / fs::path(c.code_fixture).filename());
  }
  const RunResult r = run_program(c.program, dir.path(), c.answers);
  const std::string base = c.program + "/" + c.name + "/";
  EXPECT_EQ(r.status, 0);
  expect_golden(r.out, base + "console.txt");
  expect_golden(r.err, base + "err.txt");
  for (const auto& f : c.whole_files) {
    ASSERT_TRUE(fs::exists(dir / f)) << f;
    expect_golden(read_file(dir / f), base + f);
  }
  for (const auto& f : c.summarised_files) {
    ASSERT_TRUE(fs::exists(dir / f)) << f;
    expect_golden(report_summary(read_file(dir / f)), base + f + ".summary");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, AnnealFitGolden,
    ::testing::Values(
        // eta 0.5 from t = 1: twenty steps, re-injection checks at 0.25, 0.0625, ...
        GoldenRun{"annealfit6a", "reinject", dialogue("1e-5", kStart6, "1", "1000", "0.5"),
                  {"sa6fpnewdist.out"}, {}},
        // No schedule step: the final output and the reports show the starting simplex.
        GoldenRun{"annealfit6a", "no_steps", dialogue("0.01", kStart6, "0", "10", "0.5"), {}, {"sa6fpnewdist.out"}},
        GoldenRun{"annealfit6c", "one_step", dialogue("0.01", kStart6, "1", "30", "1"), {}, {"sa6fpnewdist.out"}},
        GoldenRun{"annealfit6s", "short", dialogue("0.001", kStart6, "1", "20", "0.9"), {}, {"sa6fpnewdist.out"}},
        // Another genetic code: 60 sense codons, so 3600 sense pairs.
        GoldenRun{"annealfit6s", "mitochondrial_code",
                  dialogue("0.001", kStart6, "1", "20", "0.9", "!!!!!!!!", "ncbi02.dat"), {}, {"sa6fpnewdist.out"},
                  "codes/ncbi02.dat"},
        // A quoted keystroke answer with blanks: characters 1, 7, 3, 4 are "!", " ", "!", "!".
        GoldenRun{"annealfit6d", "short", dialogue("0.001", kStart6, "1", "20", "0.9", "'! !!!! !'"), {},
                  {"sa6fpnewdist.out"}},
        GoldenRun{"annealfit6x", "short", dialogue("0.001", {"0.5", "1", "2", "3", "4", "5"}, "1", "20", "0.9"),
                  {"saplomadflippedbits.out"}, {"saallscorespflippedbits.out"}},
        GoldenRun{"annealfit9x", "short", dialogue("0.001", kStart9, "1", "20", "0.9"), {"saplomadflippedbits.out"},
                  {"saallscorespflippedbits.out"}},
        GoldenRun{"annealfit9", "short", dialogue("0.001", kStart9, "1", "20", "0.9"), {"sapnormnegdist.out"},
                  {"saallscorespnormnegdist.out"}}),
    [](const auto& info) { return info.param.program + "_" + info.param.name; });

// The re-injection overwrote vertex 3 with the best point and kept y(3): the
// final record of vertex 3 carries a fresh cost that differs from the printed
// y(3), while the other six agree with theirs.
TEST(AnnealFit6a, ReinjectedVertexKeepsItsOldCost) {
  TempDir dir;
  prepare(dir.path());
  const RunResult r = run_program("annealfit6a", dir.path(), dialogue("1e-5", kStart6, "1", "1000", "0.5"));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(count_prefix(r.out, " T: "), 20u);
  const auto y = final_costs(r.out);
  const auto v = vertex_records(r.out);
  ASSERT_EQ(y.size(), 7u);
  ASSERT_EQ(v.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    const float fresh = std::strtof(v[i].c_str() + v[i].find("diff: ") + 6, nullptr);
    if (i == 2) {
      EXPECT_GT(std::abs(fresh - y[i]), 0.01f) << v[i];
    } else {
      EXPECT_NEAR(fresh, y[i], 0.0001f) << v[i];
    }
  }
}

// ------------------------------------------------------ starting simplex --
// With an initial temperature below 1.0e-6 no step runs, so the final records
// show the simplex as built from the typed starting point.

struct SimplexCase {
  std::string program;
  std::vector<std::string> start;
  std::vector<std::string> vertices;  // the weight fields of each final vertex record
};

void PrintTo(const SimplexCase& c, std::ostream* os) { *os << c.program; }

class StartingSimplex : public ::testing::TestWithParam<SimplexCase> {};

TEST_P(StartingSimplex, FinalRecordsShowTheBuiltSimplex) {
  const SimplexCase& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  const RunResult r = run_program(c.program, dir.path(), dialogue("0.01", c.start, "0", "10", "0.5"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count_prefix(r.out, " T: "), 0u);
  const auto v = vertex_records(r.out);
  ASSERT_EQ(v.size(), c.vertices.size());
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].substr(0, c.vertices[i].size()), c.vertices[i]);
  // The costs printed before the search are the fresh costs of the same vertices.
  const auto y = final_costs(r.out);
  ASSERT_EQ(y.size(), v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    EXPECT_NEAR(std::strtof(v[i].c_str() + v[i].find("diff: ") + 6, nullptr), y[i], 0.0001f);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, StartingSimplex,
    ::testing::Values(
        // Shifted copies; a weight too wide for F8.5 shows eight asterisks.
        SimplexCase{"annealfit6c",
                    {"1", "2", "0.5", "1.5", "3", "99.5"},
                    {" 1.00000  2.00000  0.50000  1.50000  3.00000 99.50000 diff: ",
                     " 2.00000  2.00000  0.50000  1.50000  3.00000 99.50000 diff: ",
                     " 1.00000  3.00000  0.50000  1.50000  3.00000 99.50000 diff: ",
                     " 1.00000  2.00000  1.50000  1.50000  3.00000 99.50000 diff: ",
                     " 1.00000  2.00000  0.50000  2.50000  3.00000 99.50000 diff: ",
                     " 1.00000  2.00000  0.50000  1.50000  4.00000 99.50000 diff: ",
                     " 1.00000  2.00000  0.50000  1.50000  3.00000 ******** diff: "}},
        // Axis points: the first weight on axes 2..6, the last vertex zero.
        SimplexCase{"annealfit6x",
                    {"0.5", "1", "2", "3", "4", "5"},
                    {" 0.50000  1.00000  2.00000  3.00000  4.00000  5.00000 diff: ",
                     " 0.00000  0.50000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.50000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.50000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.50000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.50000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: "}},
        // A first weight of 0 makes vertices 2..10 the zero vector.
        SimplexCase{"annealfit9x",
                    {"0", "1", "2", "3", "4", "5", "6", "7", "8"},
                    {" 0.00000  1.00000  2.00000  3.00000  4.00000  5.00000  6.00000  7.00000  8.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: "}},
        // Starting weights 2..9 enter vertex 1 only.
        SimplexCase{"annealfit9",
                    {"-2.25", "7", "7", "7", "7", "7", "7", "7", "7"},
                    {"-2.25000  7.00000  7.00000  7.00000  7.00000  7.00000  7.00000  7.00000  7.00000 diff: ",
                     " 0.00000 -2.25000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000 -2.25000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000 -2.25000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000 -2.25000  0.00000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000 -2.25000  0.00000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 -2.25000  0.00000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 -2.25000  0.00000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 -2.25000 diff: ",
                     " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff: "}}),
    [](const auto& info) { return info.param.program; });

// With the codes 001 010 100 111 the weights enter the cost: the ten vertices
// of a simplex around distinct points cost different amounts.
TEST(AnnealFit9, WeightsEnterTheCost) {
  TempDir dir;
  prepare(dir.path());
  const RunResult r = run_program("annealfit9", dir.path(), dialogue("0.01", kStart9, "0", "10", "0.5"));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto y = final_costs(r.out);
  ASSERT_EQ(y.size(), 10u);
  for (std::size_t i = 1; i < y.size(); ++i) EXPECT_NE(y[i], y[0]) << i;
}

// ------------------------------------------------------------- schedule --

struct ScheduleCase {
  std::string name;
  std::string t, m, eta;
  std::size_t steps;
  std::string shown;  // a console record the run writes, if any
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, StepsRunWhileTheTemperatureIsAtLeastTheBound) {
  const ScheduleCase& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  const RunResult r = run_program("annealfit6c", dir.path(), dialogue("0.01", kStart6, c.t, c.m, c.eta));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count_prefix(r.out, " T: "), c.steps);
  if (!c.shown.empty()) {
    EXPECT_NE(r.out.find("\n" + c.shown + "\n"), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, Schedule,
                         ::testing::Values(
                             ScheduleCase{"Zero", "0", "5", "0.5", 0, ""},
                             ScheduleCase{"BelowBound", "9.9e-7", "5", "0.5", 0, ""},
                             ScheduleCase{"AtBound", "1e-6", "5", "1", 1, " T:   9.99999997E-007"},
                             ScheduleCase{"EtaOne", "1000", "5", "1", 1, " T:   1000."},
                             ScheduleCase{"HalvingFromOne", "1", "5", "0.5", 20, " T:   1."},
                             ScheduleCase{"NegativeTemperature", "-3", "5", "0.5", 0, ""},
                             // A negative budget ranks once per step and tries no point:
                             // the best point stays zero.
                             ScheduleCase{"NegativeBudget", "1", "-1", "1", 1,
                                          " pb:   0.  0.  0.  0.  0.  0. yb:   100000."},
                             // ... and the re-injection at 0.25 puts it into the simplex.
                             ScheduleCase{"NegativeBudgetReinjected", "1", "-1", "0.5", 20,
                                          " 0.00000  0.00000  0.00000  0.00000  0.00000  0.00000 diff:  "
                                          "2384.4048"}),
                         [](const auto& info) { return info.param.name; });

// ------------------------------------------------------------- failures --

struct FailureCase {
  std::string name;
  std::string answers;
  bool without_matrix;
  std::string console_tail;  // the last console record before the failure
  std::string err;
  std::string code_fixture = "";  // tests/data/<fixture>, copied in as "table.dat"
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failure : public ::testing::TestWithParam<FailureCase> {};

std::string diagnostic(const std::string& first, const std::string& unit, const std::string& format) {
  return first + "\napparent state: " + unit + "\nlast format: " + format +
         "\nlately reading sequential formatted external IO\n";
}

TEST_P(Failure, EndsWithTheRecordDiagnostic) {
  const FailureCase& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  if (c.without_matrix) fs::remove(dir / "plomadnewdist2.dat");
  if (!c.code_fixture.empty()) fs::copy_file(test_data(c.code_fixture), dir / "table.dat");
  write_file(dir / "sa6fpnewdist.out", "earlier results\n");
  const RunResult r = run_program("annealfit6a", dir.path(), c.answers);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, c.err);
  if (c.console_tail.empty()) {
    EXPECT_EQ(r.out, "");
  } else {
    EXPECT_TRUE(r.out.ends_with(c.console_tail + "\n")) << r.out;
  }
  // The result file is written only by the final report.
  EXPECT_EQ(read_file(dir / "sa6fpnewdist.out"), "earlier results\n");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Failure,
    ::testing::Values(
        FailureCase{"NoMatrix", dialogue("0.01", kStart6, "1", "5", "1"), true, "",
                    diagnostic("list in: end of file", "unit 13 named plomadnewdist2.dat", "list io")},
        FailureCase{"NoKeystrokes", "", false, " Enter sequence of random keystrokes (at least 8 chars)",
                    diagnostic("list in: end of file", "unit 5 (unnamed)", "list io")},
        FailureCase{"NoGeneticCodeFile", lines({"!!!!!!!!", "nosuch.dat"}), false,
                    " What file holds the Genetic Code you wish to use?",
                    diagnostic("fmt: end of file", "unit 11 named nosuch.dat", "(4A)")},
        // The file name is a 14-character answer: a longer name is cut.
        FailureCase{"LongCodeFileName", lines({"!!!!!!!!", "geneticcode.dat.txt"}), false,
                    " What file holds the Genetic Code you wish to use?",
                    diagnostic("fmt: end of file", "unit 11 named geneticcode.da", "(4A)")},
        // A table without a codon is refused before anything is computed.
        FailureCase{"CodonMissing", lines({"!!!!!!!!", "table.dat"}), false,
                    " What file holds the Genetic Code you wish to use?",
                    "genetic code table \"table.dat\": codon TTA is missing\n", "gc/missing-codon.dat"},
        FailureCase{"FtolNotANumber", lines({"!!!!!!!!", "ugc.dat", "abc"}), false, " Enter ftol",
                    diagnostic("invalid number: incomprehensible list input", "unit 5 (unnamed)", "list io")},
        FailureCase{"BudgetWithDecimalPoint", dialogue("0.01", kStart6, "1", "2.5", "1"), false, " Enter m",
                    diagnostic("invalid integer: read unexpected character", "unit 5 (unnamed)", "list io")},
        FailureCase{"EndOfInputAtTemperature", lines({"!!!!!!!!", "ugc.dat", "0.01", "1", "2", "3", "4", "5", "6"}),
                    false, " Enter initial temperature",
                    diagnostic("list in: end of file", "unit 5 (unnamed)", "list io")}),
    [](const auto& info) { return info.param.name; });

// A non-positive eta never lowers the temperature: the run goes on until it
// is interrupted, and the interrupt closes every file.
TEST(AnnealFit6c, InterruptEndsAnEndlessSchedule) {
  TempDir dir;
  prepare(dir.path());
  RunOptions o;
  o.stdin_text = dialogue("0.01", kStart6, "1", "5", "0");
  o.signal_when = " T: ";
  o.signal_number = SIGINT;
  o.timeout_seconds = 60;
  const RunResult r = run_program("annealfit6c", dir.path(), o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Interrupt\n");
  EXPECT_TRUE(r.out.starts_with(" Enter sequence of random keystrokes (at least 8 chars)\n"));
  EXPECT_EQ(r.out.find("******final output********"), std::string::npos);
  ASSERT_TRUE(fs::exists(dir / "sa6fpnewdist.out"));
  EXPECT_EQ(read_file(dir / "sa6fpnewdist.out"), "");
}

// -------------------------------------------------- pauses (annealfit6b) --
// Every cost evaluation pauses five times; the answers come from the terminal.

std::string gos(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "go\n";
  return s;
}

// The answers up to the starting weights, after which the seven starting
// costs are evaluated.
std::string head6b() {
  std::vector<std::string> a = {"!!!!!!!!", "ugc.dat", "0.01"};
  a.insert(a.end(), kStart6.begin(), kStart6.end());
  return lines(a);
}

TEST(AnnealFit6b, FiveGoAnswersPerEvaluation) {
  TempDir dir;
  prepare(dir.path());
  RunOptions o;
  o.pty = true;
  o.timeout_seconds = 120;
  // 7 starting costs before t, m and eta are asked; then 4 evaluations of
  // one schedule step, 7 final costs and 7 reports.
  o.stdin_text = head6b() + gos(7 * 5) + lines({"1", "2", "1"}) + gos(18 * 5);
  const RunResult r = run_program("annealfit6b", dir.path(), o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  expect_golden(r.out, "annealfit6b/one_step/console.txt");
  expect_golden(r.err, "annealfit6b/one_step/err.txt");
  expect_golden(report_summary(read_file(dir / "sa6fpnewdist.out")), "annealfit6b/one_step/sa6fpnewdist.out.summary");
}

// Any answer but go stops the run in the middle of an evaluation, status 0,
// with every file closed: here after the first vertex's report, so the result
// file holds exactly that report and nothing of its earlier content.
TEST(AnnealFit6b, OtherAnswerStopsWithFilesClosed) {
  TempDir dir;
  prepare(dir.path());
  write_file(dir / "sa6fpnewdist.out", std::string(300000, 'x') + "\n");
  RunOptions o;
  o.pty = true;
  o.timeout_seconds = 120;
  o.stdin_text = head6b() + gos(7 * 5) + lines({"0", "10", "0.5"}) + gos(7 * 5 + 4) + "no\n";
  const RunResult r = run_program("annealfit6b", dir.path(), o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.ends_with("PAUSE  statement executed\n"
                              "To resume execution, type go.  Other input will terminate the job.\nSTOP\n"));
  expect_golden(r.out, "annealfit6b/stop_in_report/console.txt");
  expect_golden(r.err, "annealfit6b/stop_in_report/err.txt");
  expect_golden(read_file(dir / "sa6fpnewdist.out"), "annealfit6b/stop_in_report/sa6fpnewdist.out");
}

}  // namespace
