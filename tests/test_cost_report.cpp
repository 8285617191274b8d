// funk as the programs call it, through the test driver: the fit report on
// the result and all-scores files, the report switch, the closing report,
// the summary line and the running cost with its pauses.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace {

using testsupport::expect_golden;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;

const std::string kPrompt = " What file holds the Genetic Code you wish to use?\n";
const std::string kBaseWeights = "0.5\n1.25\n2\n0.75\n1.5\n0.25\n";
const std::string kBaseCost = "  1759.80115";  // the base form's cost at kBaseWeights

std::string pause_text(bool resumed) {
  return std::string("PAUSE  statement executed\n") +
         "To resume execution, type go.  Other input will terminate the job.\n" +
         (resumed ? "Execution resumes after PAUSE.\n" : "STOP\n");
}

struct DriverRun {
  testsupport::RunResult r;
  std::string result, allscores;
};

// The driver in a copy of the example working directory: the program's
// form with the standard code, then the scripted calls.
DriverRun report_run(const std::string& program, const std::string& calls, bool pty = false,
               const std::string& earlier_result = "") {
  TempDir dir;
  testsupport::copy_example_workdir(dir.path());
  if (!earlier_result.empty()) testsupport::write_file(dir / "result.out", earlier_result);
  testsupport::RunOptions o;
  o.stdin_text = "report\n" + program + "\nugc.dat\n" + calls;
  o.pty = pty;
  DriverRun run{run_program("costdriver", dir.path(), o), "", ""};
  run.result = read_file(dir / "result.out");
  run.allscores = read_file(dir / "allscores.out");
  return run;
}

TEST(FitReport, ExactRecordsForEachForm) {
  struct Case {
    const char* program;
    const char* weights;
  };
  const Case cases[] = {
      {"annealfit6c", "0.5\n1.25\n2\n0.75\n1.5\n0.25\n"},        // base form
      {"annealfit6s", "0.3\n1.7\n0.9\n2.2\n0.6\n1.1\n"},         // sense pair set, divisor 61
      {"annealfit9x", "0.4\n1.3\n2.2\n0.7\n1.9\n0.1\n3.1\n0.6\n1.7\n"},  // nine weights, offset 5.5
      {"codeanneal", "0.5\n1.25\n2\n0.75\n1.5\n0.25\n"},         // count 4096, result file only
  };
  for (const Case& c : cases) {
    const DriverRun run = report_run(c.program, std::string("1\n") + c.weights + "-9\n");
    EXPECT_EQ(run.r.status, 0) << c.program << run.r.err;
    EXPECT_EQ(run.r.err, "");
    const std::string dir = std::string("cost/") + c.program + "/";
    expect_golden(run.r.out, dir + "console.txt");
    expect_golden(run.result, dir + "result.out");
    expect_golden(run.allscores, dir + "allscores.out");
  }
}

TEST(FitReport, OnlySwitchOneReportsAndReportsFollowOneAnother) {
  const DriverRun run = report_run("annealfit6c", "0\n" + kBaseWeights + "2\n" + kBaseWeights + "-1\n" + kBaseWeights +
                                                "1\n" + kBaseWeights + "1\n" + kBaseWeights + "-9\n");
  ASSERT_EQ(run.r.status, 0) << run.r.err;
  std::string costs;
  for (int n = 0; n < 5; ++n) costs += " cost:" + kBaseCost + "\n";
  EXPECT_EQ(run.r.out, kPrompt + costs);
  const std::string block = read_file(testsupport::source_dir() / "tests/golden/cost/annealfit6c/result.out");
  const std::string scores = read_file(testsupport::source_dir() / "tests/golden/cost/annealfit6c/allscores.out");
  EXPECT_EQ(run.result, block + block);
  EXPECT_EQ(run.allscores, scores + scores);
}

TEST(FitReport, ClosingReportCutsTheResultFileAtOnce) {
  // The driver is killed while it waits for its next answer, after the
  // report: only a file closed by the report itself is cut and complete.
  TempDir dir;
  testsupport::copy_example_workdir(dir.path());
  testsupport::write_file(dir / "result.out", std::string(5000, 'x') + "\n");
  testsupport::RunOptions o;
  o.stdin_text = "report\ncodeanneal\nugc.dat\n1\n" + kBaseWeights;
  o.pty = true;
  o.signal_when = "cost:";
  o.signal_number = SIGKILL;
  const auto r = run_program("costdriver", dir.path(), o);
  EXPECT_EQ(r.status, 128 + SIGKILL);
  EXPECT_EQ(read_file(dir / "result.out"),
            read_file(testsupport::source_dir() / "tests/golden/cost/codeanneal/result.out"));
  EXPECT_EQ(read_file(dir / "allscores.out"), "");
}

TEST(FitReport, FormThatNeverReports) {
  const std::string calls = "1\n0.3\n1.7\n0.9\n2.2\n0.6\n1.1\n-9\n";
  const DriverRun run = report_run("codescore", calls);
  ASSERT_EQ(run.r.status, 0) << run.r.err;
  // The sense pair cost, as the tuner's reporting sense form gives it for the
  // same coding (the counting order, stop pairs skipped), which does write.
  const DriverRun reported = report_run("annealtune", calls);
  ASSERT_EQ(reported.r.status, 0) << reported.r.err;
  EXPECT_NE(reported.result, "");
  EXPECT_EQ(run.r.out, reported.r.out);
  EXPECT_EQ(run.result, "");
  EXPECT_EQ(run.allscores, "");
}

TEST(ConsoleOutput, SummaryLineAtEveryCall) {
  const DriverRun run = report_run("weighprobe", "0\n" + kBaseWeights + "1\n" + kBaseWeights + "-9\n");
  ASSERT_EQ(run.r.status, 0) << run.r.err;
  const std::string summary = " 576  0.5  1.25  2.  0.75  1.5  0.25" + kBaseCost + "\n";
  const std::string cost = " cost:" + kBaseCost + "\n";
  EXPECT_EQ(run.r.out, kPrompt + summary + cost + summary + cost);
  // The same report as the base form.
  EXPECT_EQ(run.result, read_file(testsupport::source_dir() / "tests/golden/cost/annealfit6c/result.out"));
}

// Running costs of the base form at kBaseWeights after the first bases T, C, A, G
// (checked against an independent computation).
const std::string kRunning[4] = {"  609.000244", "  1028.80029", "  1371.90002", kBaseCost};

TEST(ConsoleOutput, RunningCostAndFivePauses) {
  const DriverRun run = report_run("annealfit6b", "0\n" + kBaseWeights + "go\ngo\ngo\ngo\ngo\n-9\n", true);
  ASSERT_EQ(run.r.status, 0) << run.r.err;
  std::string expected = kPrompt;
  for (const auto& v : kRunning) expected += v + "\n";
  expected += " 576  0.5  1.25  2.  0.75  1.5  0.25" + kBaseCost + "\n";
  expected += " cost:" + kBaseCost + "\n";
  EXPECT_EQ(run.r.out, expected);
  std::string pauses;
  for (int n = 0; n < 5; ++n) pauses += pause_text(true);
  EXPECT_EQ(run.r.err, pauses);
}

TEST(ConsoleOutput, AnyOtherAnswerEndsTheRunInsideTheCost) {
  const DriverRun run = report_run("annealfit6b", "0\n" + kBaseWeights + "go\ngo\nstop\n-9\n", true);
  EXPECT_EQ(run.r.status, 0);
  EXPECT_EQ(run.r.out, kPrompt + kRunning[0] + "\n" + kRunning[1] + "\n" + kRunning[2] + "\n");
  EXPECT_EQ(run.r.err, pause_text(true) + pause_text(true) + pause_text(false));
}

TEST(CodonTable, ChartLayoutWithEitherFigureField) {
  // Figures 0.125 * codon index - 3: the columns are the second base, the
  // rows the third, the blocks the first; halves round away from zero.
  TempDir dir;
  const auto r = run_program("costdriver", dir.path(), "figures\n");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_golden(r.out, "cost/codon-table.txt");
}

}  // namespace
