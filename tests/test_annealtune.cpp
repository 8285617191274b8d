// Tests of the annealing parameter tuner. Its grid loop runs on reduced grids
// through the very body the program calls (in a child process, as a program
// run); the real program is interrupted after its first run.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/record.h"
#include "families/annealfit.h"
#include "support/fixtures.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

const std::vector<std::string> kResultFiles = {"sasearch6fs.out", "sasearchallscores6fs2.out",
                                               "findbestsaparams2.out"};

// Runs the tuner's body over `grid` as a program run in `dir`.
RunResult run_grid(const annealing::TuneGrid& grid, const fs::path& dir, const std::string& input) {
  return run_in_child(dir, input, [&grid] { annealing::annealtune(grid); });
}

// Expected outputs computed independently of the programs from the rules of
// the records, ran2, the cost form, the simplex and the schedule.
struct GridCase {
  std::string name;  // tests/golden/annealtune/<name>/
  annealing::TuneGrid grid;
  bool whole_console;
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class TuneGridLoop : public ::testing::TestWithParam<GridCase> {};

TEST_P(TuneGridLoop, RecordsOfEveryRunInGridOrder) {
  const GridCase& c = GetParam();
  TempDir dir;
  copy_example_workdir(dir.path());
  const RunResult r = run_grid(c.grid, dir.path(), "!!!!!!!!\n");
  const std::string base = "annealtune/" + c.name + "/";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  if (c.whole_console) {
    expect_golden(r.out, base + "console.txt");
  } else {
    expect_golden(report_summary(r.out), base + "console.txt.summary");
  }
  expect_golden(read_file(dir / "findbestsaparams2.out"), base + "findbestsaparams2.out");
  expect_golden(report_summary(read_file(dir / "sasearch6fs.out")), base + "sasearch6fs.out.summary");
  expect_golden(report_summary(read_file(dir / "sasearchallscores6fs2.out")), base + "sasearchallscores6fs2.out.summary");
}

INSTANTIATE_TEST_SUITE_P(
    Reduced, TuneGridLoop,
    ::testing::Values(
        // Two temperatures by two budgets, one step each: the loop order, pb
        // carried from run to run, one continuous generator sequence.
        GridCase{"eta_one", {.a_first = 10, .a_last = 11, .b_first = 4, .b_last = 5, .c_first = 1, .c_last = 1},
                 true},
        // The cooling loop's step of 20: eta 1, then 1/21 with its 426 steps.
        GridCase{"cooling", {.a_first = 10, .a_last = 10, .b_first = 4, .b_last = 4, .c_first = 1, .c_last = 21},
                 false}),
    [](const auto& info) { return info.param.name; });

// Every run starts from the same simplex around (10, 10, 10, 9, 10, 10), and
// the values that stand for the answers follow their prompts.
TEST(TuneGridLoop, EveryRunShowsItsParametersAndTheSameStart) {
  TempDir dir;
  copy_example_workdir(dir.path());
  const RunResult r = run_grid({.a_first = 10, .a_last = 11, .b_first = 4, .b_last = 5, .c_first = 1, .c_last = 1},
                             dir.path(), "!!!!!!!!\n");
  ASSERT_EQ(r.status, 0);
  const std::string start =
      " Enter ftol\n  0.00999999978\n Enter initial starting point\n Starting point bit  1\n"
      " Starting point bit  2\n Starting point bit  3\n Starting point bit  4\n Starting point bit  5\n"
      " Starting point bit  6\n y:  90744.25  92600.2188  92600.2188  92600.2188  92604.2188  92600.2188\n"
      "  92604.2188\n Enter initial temperature\n";
  std::size_t n = 0;
  for (auto at = r.out.find(start); at != std::string::npos; at = r.out.find(start, at + 1)) ++n;
  EXPECT_EQ(n, 4u);
  for (const char* p : {" Enter initial temperature\n  1024.\n Enter m\n 16\n Enter eta\n  1.\n",
                        " Enter initial temperature\n  1024.\n Enter m\n 32\n Enter eta\n  1.\n",
                        " Enter initial temperature\n  2048.\n Enter m\n 16\n Enter eta\n  1.\n",
                        " Enter initial temperature\n  2048.\n Enter m\n 32\n Enter eta\n  1.\n"}) {
    EXPECT_NE(r.out.find(p), std::string::npos) << p;
  }
  EXPECT_TRUE(r.out.starts_with(" Enter sequence of random keystrokes (at least 8 chars)\n"
                                " Random number generator initialised\n"
                                " What file holds the Genetic Code you wish to use?\n Enter ftol\n"));
}

// The real program, interrupted once its first run has ended: its first
// parameter record, and every file closed and cut where the run was.
TEST(AnnealTune, InterruptAfterTheFirstRun) {
  TempDir first;
  copy_example_workdir(first.path());
  ASSERT_EQ(run_grid({.a_first = 10, .a_last = 10, .b_first = 4, .b_last = 4, .c_first = 1, .c_last = 1},
                     first.path(), "!!!!!!!!\n")
                .status,
            0);

  TempDir dir;
  copy_example_workdir(dir.path());
  // Earlier content longer than a few runs write: it must not survive the cut.
  for (const auto& f : kResultFiles) {
    std::string junk;
    while (junk.size() < (f == "sasearchallscores6fs2.out" ? 4000000u : 400000u)) junk += "earlier run\n";
    write_file(dir / f, junk);
  }
  RunOptions o;
  o.stdin_text = "!!!!!!!!\n";
  o.signal_when = "******final output********";
  o.signal_number = SIGINT;
  o.timeout_seconds = 300;
  const RunResult r = run_program("annealtune", dir.path(), o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Interrupt\n");

  const std::string params = read_file(dir / "findbestsaparams2.out");
  EXPECT_TRUE(params.starts_with("0.010000   1024.0     16.0 1.000000  9.43518 10.47222  6.77777  8.17593 "
                                 "10.47222 11.08333   85963.6172\n"))
      << params.substr(0, 200);
  for (const auto& f : kResultFiles) {
    SCOPED_TRACE(f);
    const std::string text = read_file(dir / f);
    EXPECT_EQ(text.find("earlier run"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\n"));
    // The interrupted run wrote at least the first run's records, unchanged.
    const std::string one = read_file(first / f);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(text.starts_with(one));
  }
  // The parameter records are whole records of 102 characters.
  EXPECT_EQ(params.size() % 103, 0u);
}

// Missing inputs end the run with the record diagnostic before any result.
struct TuneFailure {
  std::string name;
  std::string missing;
  std::string input;
  std::string err;
};

void PrintTo(const TuneFailure& c, std::ostream* os) { *os << c.name; }

class TuneFailures : public ::testing::TestWithParam<TuneFailure> {};

TEST_P(TuneFailures, EndWithTheRecordDiagnostic) {
  const TuneFailure& c = GetParam();
  TempDir dir;
  copy_example_workdir(dir.path());
  if (!c.missing.empty()) fs::remove(dir / c.missing);
  const RunResult r = run_program("annealtune", dir.path(), c.input);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, c.err);
  for (const auto& f : kResultFiles) EXPECT_EQ(read_file(dir / f), "") << f;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TuneFailures,
    ::testing::Values(
        TuneFailure{"NoMatrix", "plomadnewdist.dat", "!!!!!!!!\n",
                    "list in: end of file\napparent state: unit 13 named plomadnewdist.dat\nlast format: list io\n"
                    "lately reading sequential formatted external IO\n"},
        TuneFailure{"NoGeneticCode", "ugc.dat", "!!!!!!!!\n",
                    "fmt: end of file\napparent state: unit 11 named ugc.dat\nlast format: (4A)\n"
                    "lately reading sequential formatted external IO\n"},
        TuneFailure{"NoKeystrokes", "", "",
                    "list in: end of file\napparent state: unit 5 (unnamed)\nlast format: list io\n"
                    "lately reading sequential formatted external IO\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
