// Hostile inputs and faults of the surroundings, run through the real
// programs: out-of-range numbers, malformed repeat counts, endless inputs,
// pipes, closed standard streams, unwritable result files, signals that end a
// run (hang-up, quit), broken console pipes and the file-size limit, and the
// pause answer read as a line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

constexpr std::size_t kLimit = std::size_t{1} << 20;  // the longest record the readers take

std::string diagnostic(const std::string& first, const std::string& state, const std::string& format,
                       const std::string& direction = "reading") {
  std::string s = first + "\napparent state: " + state + "\n";
  if (!format.empty()) s += "last format: " + format + "\n";
  return s + "lately " + direction + " sequential formatted external IO\n";
}

const std::string kConsole = "unit 5 (unnamed)";
const std::string kKeys = " Enter sequence of random keystrokes (at least 8 chars)\n";
const std::string kSeeded = " Random number generator initialised\n";
const std::vector<std::string> kStart6 = {"1", "2", "0.5", "1.5", "3", "2.5"};

const std::string kStartPrompts =
    " Starting point bit  1\n Starting point bit  2\n Starting point bit  3\n Starting point bit  4\n"
    " Starting point bit  5\n Starting point bit  6\n";

std::string weight_prompts(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += " Weight  " + std::to_string(k) + "?\n";
  return s;
}

// The example inputs and the distance matrix matprep makes.
void prepare(const fs::path& dir) { prepare_workdir(dir, "anneal/plomadnewdist2.dat"); }

// The 400 values of a matrix file, the first replaced by `first`.
void matrix_with_first(const fs::path& file, const std::string& first) {
  std::string text = first + "\n";
  for (int k = 1; k < 400; ++k) text += "1.5\n";
  write_file(file, text);
}

// Every file of a directory and its content.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && !e.is_symlink()) files[e.path().filename().string()] = read_file(e.path());
  }
  return files;
}

// ------------------------------------------------------------ the faults --
struct FaultCase {
  std::string name;
  std::string program;
  std::function<void(const fs::path&)> setup;  // changes to the prepared working directory
  std::string input;
  std::string out;
  std::string err;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class Fault : public ::testing::TestWithParam<FaultCase> {};

// Status 2, the console output and the diagnostic, every file that was there
// before the run unchanged (inputs and earlier result files alike: the runs
// end before anything is written).
TEST_P(Fault, EndsWithTheRecordDiagnostic) {
  const FaultCase& c = GetParam();
  TempDir dir;
  prepare(dir.path());
  write_file(dir / "nfsearch4.out", "an earlier run's record\n");
  write_file(dir / "sa6fpnewdist.out", "an earlier run's record\n");
  if (c.setup) c.setup(dir.path());
  const auto before = snapshot(dir.path());
  RunOptions o;
  o.stdin_text = c.input;
  o.timeout_seconds = 60;
  const RunResult r = run_program(c.program, dir.path(), o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  const auto after = snapshot(dir.path());
  for (const auto& [name, content] : before) {
    ASSERT_TRUE(after.contains(name)) << name;
    EXPECT_EQ(after.at(name), content) << name;
  }
}

std::function<void(const fs::path&)> matrix(const std::string& file, const std::string& first) {
  return [=](const fs::path& dir) { matrix_with_first(dir / file, first); };
}
std::function<void(const fs::path&)> symlink_to(const std::string& file, const std::string& target) {
  return [=](const fs::path& dir) {
    fs::remove(dir / file);
    fs::create_symlink(target, dir / file);
  };
}

const std::string kMatrix13 = "unit 13 named plomadnewdist.dat";
const std::string kTooLong = "record longer than 1048576 characters";

INSTANTIATE_TEST_SUITE_P(
    Inputs, Fault,
    ::testing::Values(
        // Reals beyond single precision, typed and in matrix files.
        FaultCase{"answer_1e39", "stepweigh6", nullptr, lines({"ugc.dat", "1e39"}), kGcPrompt + weight_prompts(1),
                  diagnostic("invalid number: real out of range", kConsole, "list io")},
        FaultCase{"answer_minus_1e39", "annealfit6a", nullptr, lines({"!!!!!!!!", "ugc.dat", "-1e39"}),
                  kKeys + kSeeded + kGcPrompt + " Enter ftol\n",
                  diagnostic("invalid number: real out of range", kConsole, "list io")},
        FaultCase{"answer_1e400", "weighprobe2", nullptr, lines({"ugc.dat", "1", "1e400"}),
                  kGcPrompt + weight_prompts(2), diagnostic("invalid number: real out of range", kConsole, "list io")},
        FaultCase{"matrix_1e39", "stepweigh6", matrix("plomadnewdist.dat", "1e39"), "", "",
                  diagnostic("invalid number: real out of range", kMatrix13, "list io")},
        FaultCase{"matrix_minus_1e400", "stepweigh6", matrix("plomadnewdist.dat", "-1e400"), "", "",
                  diagnostic("invalid number: real out of range", kMatrix13, "list io")},
        // A repeat count that would overflow, typed and in a matrix file.
        FaultCase{"answer_dashes_repeat", "annealfit6a", nullptr,
                  lines({"!!!!!!!!", "ugc.dat", "--------------------*1"}), kKeys + kSeeded + kGcPrompt + " Enter ftol\n",
                  diagnostic("bad repetition count: incomprehensible list input", kConsole, "list io")},
        FaultCase{"matrix_dashes_repeat", "stepweigh6", matrix("plomadnewdist.dat", "--------------------*1"), "", "",
                  diagnostic("bad repetition count: incomprehensible list input", kMatrix13, "list io")},
        // Text after an exponent that has digits; a point in an integer after an exponent.
        FaultCase{"answer_text_after_exponent", "stepweigh6", nullptr, lines({"ugc.dat", "1e5x"}),
                  kGcPrompt + weight_prompts(1), diagnostic("invalid number: incomprehensible list input", kConsole, "list io")},
        FaultCase{"answer_point_after_exponent_digits", "stepweigh6", nullptr, lines({"ugc.dat", "1.5-3.0"}),
                  kGcPrompt + weight_prompts(1), diagnostic("invalid number: incomprehensible list input", kConsole, "list io")},
        FaultCase{"integer_with_point_after_exponent", "annealfit6a", nullptr,
                  lines({"!!!!!!!!", "ugc.dat", "0.01", "1", "2", "0.5", "1.5", "3", "2.5", "1", "1e2.5"}),
                  kKeys + kSeeded + kGcPrompt + " Enter ftol\n Enter initial starting point\n" + kStartPrompts +
                      " y:  2435.20581  2309.20581  2330.40601  2315.2063  2347.20605  2525.60474\n  2552.00342\n"
                      " Enter initial temperature\n Enter m\n",
                  diagnostic("invalid integer: read unexpected character", kConsole, "list io")},
        FaultCase{"answer_empty_exponent", "stepweigh6", nullptr, lines({"ugc.dat", "2e+"}),
                  kGcPrompt + weight_prompts(1), diagnostic("exponent field: incomprehensible list input", kConsole, "list io")},
        // Endless inputs: a matrix and a genetic code table that are /dev/zero.
        FaultCase{"matrix_is_dev_zero", "stepweigh6", symlink_to("plomadnewdist.dat", "/dev/zero"), "", "",
                  diagnostic("list in: " + kTooLong, kMatrix13, "list io")},
        FaultCase{"table_is_dev_zero", "stepweigh6", symlink_to("zero.dat", "/dev/zero"), lines({"zero.dat"}), kGcPrompt,
                  diagnostic("fmt: " + kTooLong, "unit 11 named zero.dat", "(4A)")},
        FaultCase{"answer_longer_than_a_record", "stepweigh6", nullptr, "ugc.dat\n" + std::string(kLimit + 1, '7') + "\n",
                  kGcPrompt + weight_prompts(1), diagnostic("list in: " + kTooLong, kConsole, "list io")}),
    [](const auto& info) { return info.param.name; });

// ------------------------------------------------------------- signals --
const std::string kPauseAsk =
    "PAUSE  statement executed\nTo resume execution, type go.  Other input will terminate the job.\n";

std::string gos(int n) { return repeat("go\n", n); }

// stepweigh6v from weights 8 on distances -0.5: nearly every iteration lowers
// the cost and writes a 23-line report block, and the console shows each one.
void prepare_improving_run(const fs::path& dir) {
  prepare(dir);
  write_file(dir / "plomadnewdist.dat", repeat("-0.5\n", 400));
  write_file(dir / "nfsearchv2.out", std::string(400000, 'x') + "\n");
}
const std::string kFirstImprovement = "  8.10000038  8.  8.  8.  8.  8.  91199.7266\n";

// Whole records of stepweigh6v's report blocks: every line has the length
// that its place in a block gives it (as in a block of a complete file),
// the text ends with a line end and nothing of the earlier content is left.
void expect_block_records(const std::string& text, bool whole_blocks) {
  const std::vector<std::string> model = split_lines(read_file(source_dir() / "tests/golden/stepweigh6v/flat_matrix/nfsearchv2.out"));
  ASSERT_GE(model.size(), 23u);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('x'), std::string::npos);
  const std::vector<std::string> got = split_lines(text);
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].size(), model[k % 23].size()) << "line " << k << ": " << got[k];
  }
  if (whole_blocks) {
    EXPECT_EQ(got.size() % 23, 0u);
  }
}

struct EndingSignal {
  int number;
  std::string message;
};
const EndingSignal kEndingSignals[] = {{SIGHUP, "Hangup\n"}, {SIGQUIT, "Quit\n"}};

// Hang-up and quit end a run as an interrupt does: status 1, their line on the
// error stream, the result file holding whole report blocks only.
TEST(EndingSignals, DuringALongRun) {
  for (const EndingSignal& sig : kEndingSignals) {
    TempDir dir;
    prepare_improving_run(dir.path());
    RunOptions o;
    o.stdin_text = answers(std::vector<std::string>(6, "8"));
    o.signal_when = kFirstImprovement;
    o.signal_number = sig.number;
    o.timeout_seconds = 60;
    const RunResult r = run_program("stepweigh6v", dir.path(), o);
    EXPECT_EQ(r.status, 1) << sig.message;
    EXPECT_EQ(r.err, sig.message);
    expect_block_records(read_file(dir / "nfsearchv2.out"), true);
  }
}

// annealfit6b pauses five times in every evaluation: 35 pauses for the
// starting simplex, then 40 more up to a pause in the first vertex's report.
// There the result file holds that report, as when the answer there is "no";
// the earlier, longer content is cut away.
constexpr int kReportPause = 7 * 5 + 7 * 5 + 4 + 1;
RunOptions up_to_report_pause() {
  RunOptions o;
  o.pty = true;
  o.timeout_seconds = 120;
  std::vector<std::string> a = {"!!!!!!!!", "ugc.dat", "0.01"};
  a.insert(a.end(), kStart6.begin(), kStart6.end());
  o.stdin_text = lines(a) + gos(7 * 5) + lines({"0", "10", "0.5"}) + gos(7 * 5 + 4);
  return o;
}

TEST(EndingSignals, AtAPause) {
  for (const EndingSignal& sig : kEndingSignals) {
    TempDir dir;
    prepare(dir.path());
    write_file(dir / "sa6fpnewdist.out", std::string(300000, 'x') + "\n");
    RunOptions o = up_to_report_pause();
    o.merge_err = true;
    o.signal_when = "To resume execution, type go.";
    o.signal_occurrence = kReportPause;
    o.signal_number = sig.number;
    const RunResult r = run_program("annealfit6b", dir.path(), o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1) << sig.message;
    EXPECT_TRUE(r.out.ends_with(kPauseAsk + sig.message)) << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 300));
    expect_golden(read_file(dir / "sa6fpnewdist.out"), "annealfit6b/stop_in_report/sa6fpnewdist.out");
  }
}

// A broken console pipe and an exceeded file-size limit are write failures:
// the diagnostic, status 2, result files cut at whole records.
void expect_write_failure(const RunResult& r, const std::string& reason, const std::string& state) {
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 2);
  const std::string head = "write: " + reason + "\napparent state: " + state + "\n";
  const std::size_t at = r.err.find(head);
  ASSERT_NE(at, std::string::npos) << r.err.substr(r.err.size() - std::min<std::size_t>(r.err.size(), 400));
  EXPECT_TRUE(r.err.ends_with(" sequential formatted external IO\n"));
  EXPECT_EQ(r.err.find("apparent state", at + head.size()), std::string::npos);  // one diagnostic, the last lines
}

// The text is a prefix of `whole` that ends with a record.
void expect_record_prefix(const std::string& text, const std::string& whole) {
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_TRUE(whole.starts_with(text)) << text.size() << " bytes";
  EXPECT_LT(text.size(), whole.size());
}

TEST(WriteFailures, BrokenConsolePipeDuringALongRun) {
  TempDir dir;
  prepare_improving_run(dir.path());
  RunOptions o;
  o.stdin_text = answers(std::vector<std::string>(6, "8"));
  o.close_out_when = kFirstImprovement;
  o.timeout_seconds = 60;
  const RunResult r = run_program("stepweigh6v", dir.path(), o);
  expect_write_failure(r, "Broken pipe", "unit 6 (unnamed)");
  expect_block_records(read_file(dir / "nfsearchv2.out"), false);
}

TEST(WriteFailures, FileSizeLimitDuringALongRun) {
  TempDir dir;
  prepare(dir.path());
  write_file(dir / "sa6fpnewdist.out", std::string(400000, 'x') + "\n");
  RunOptions o;
  std::vector<std::string> a = {"!!!!!!!!", "ugc.dat", "1e-5"};
  a.insert(a.end(), kStart6.begin(), kStart6.end());
  o.stdin_text = lines(a) + lines({"1", "1000", "0.5"});
  o.file_size_limit = 100000;
  o.timeout_seconds = 120;
  const RunResult r = run_program("annealfit6a", dir.path(), o);
  expect_write_failure(r, "File too large", "unit 12 named sa6fpnewdist.out");
  expect_record_prefix(read_file(dir / "sa6fpnewdist.out"),
                       read_file(source_dir() / "tests/golden/annealfit6a/reinject/sa6fpnewdist.out"));
}

// The console pipe breaks at the pause in the first report (the console
// shows the third evaluation at the starting point there), and the file-size limit falls
// between two pauses: the result file is a whole-record prefix of the
// complete run's file.
TEST(WriteFailures, AroundAPause) {
  RunOptions full = up_to_report_pause();
  full.stdin_text += gos(2000);
  std::string whole;
  {
    TempDir dir;
    prepare(dir.path());
    const RunResult r = run_program("annealfit6b", dir.path(), full);
    ASSERT_EQ(r.status, 0) << r.err.substr(r.err.size() - std::min<std::size_t>(r.err.size(), 400));
    whole = read_file(dir / "sa6fpnewdist.out");
  }
  {
    TempDir dir;
    prepare(dir.path());
    write_file(dir / "sa6fpnewdist.out", std::string(400000, 'x') + "\n");
    RunOptions o = full;
    o.close_out_when = " 576  1.  2.  0.5  1.5  3.  2.5  1911.20276\n";
    o.close_out_occurrence = 3;
    const RunResult r = run_program("annealfit6b", dir.path(), o);
    expect_write_failure(r, "Broken pipe", "unit 6 (unnamed)");
    const std::string text = read_file(dir / "sa6fpnewdist.out");
    expect_record_prefix(text, whole);
    EXPECT_TRUE(text.starts_with(read_file(source_dir() / "tests/golden/annealfit6b/stop_in_report/sa6fpnewdist.out")));
  }
  {
    TempDir dir;
    prepare(dir.path());
    write_file(dir / "sa6fpnewdist.out", std::string(400000, 'x') + "\n");
    RunOptions o = full;
    o.file_size_limit = 100000;
    const RunResult r = run_program("annealfit6b", dir.path(), o);
    expect_write_failure(r, "File too large", "unit 12 named sa6fpnewdist.out");
    expect_record_prefix(read_file(dir / "sa6fpnewdist.out"), whole);
  }
}

// ---------------------------------------------------------- the pause --
// The answer is one line: "go" and its line end resumes; any other line, or
// the end of the terminal's input (Ctrl-D), stops the run at once.
TEST(PauseAnswer, IsOneLine) {
  struct Case {
    std::string typed;
    bool resumes;
  };
  const std::vector<Case> cases = {
      {"go\n", true},  {"x\n", false},  {"stop\n", false}, {"\n", false},
      {"go \n", false}, {"gogo\n", false}, {"\x04", false},
  };
  for (const Case& c : cases) {
    // Console input at the terminal, and console input redirected with the
    // answer typed at the terminal.
    for (const bool redirected : {false, true}) {
      TempDir dir;
      write_file(dir / "f.out", "earlier\nearlier\n");
      write_file(dir / "script", "open 12 f.out\nwrite 12 s\"x\"\nwrite 6 s\"before\"\npause\nwrite 6 s\"after\"");
      RunOptions o;
      o.timeout_seconds = 20;
      if (redirected) {
        o.stdin_text = "7\n";
        o.tty_text = c.typed;
      } else {
        o.pty = true;
        o.stdin_text = c.typed;
      }
      const RunResult r = run_program("recorddriver", dir.path(), o);
      const std::string label = "typed \"" + c.typed + "\"" + (redirected ? ", console input redirected" : "");
      EXPECT_FALSE(r.timed_out) << label;
      EXPECT_EQ(r.status, 0) << label;
      EXPECT_EQ(r.out, c.resumes ? " before\n after\n" : " before\n") << label;
      EXPECT_EQ(r.err, kPauseAsk + (c.resumes ? "Execution resumes after PAUSE.\n" : "STOP\n")) << label;
      EXPECT_EQ(read_file(dir / "f.out"), " x\n") << label;
    }
  }
}

// What the terminal still holds for the shell after a pause answered `typed`
// at the controlling terminal (console input is /dev/null), with the run's
// status and error stream.
struct TerminalRun {
  int status = -1;
  std::string err;
  std::string left;
};

TerminalRun pause_at_terminal(const fs::path& dir, const std::string& typed) {
  write_file(dir / "script", "pause\n");
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  termios tio{};
  tcgetattr(slave, &tio);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  tcsetattr(slave, TCSANOW, &tio);
  const std::string exe = std::string(SUITE_BIN_DIR) + "/recorddriver";
  const std::string err_file = (dir / "err.txt").string();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    const int null_fd = ::open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    const int err_fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err_fd, 2);
    ::close(master);
    ::close(slave);
    if (chdir(dir.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  TerminalRun run;
  if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) throw std::runtime_error("write");
  int wstatus = 0;
  for (int k = 0; k < 200 && waitpid(pid, &wstatus, WNOHANG) == 0; ++k) usleep(100000);
  if (waitpid(pid, &wstatus, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &wstatus, 0);
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  char buf[256];
  for (ssize_t n; (n = read(slave, buf, sizeof buf)) > 0;) run.left.append(buf, static_cast<std::size_t>(n));
  ::close(slave);
  ::close(master);
  run.err = read_file(err_file);
  return run;
}

// The whole answer line is consumed: nothing of it is left for the shell to
// run as a command.
TEST(PauseAnswer, LeavesNothingInTheTerminal) {
  for (const std::string typed : {"stop\n", "x\n", "a much longer answer than three characters\n"}) {
    TempDir dir;
    const TerminalRun r = pause_at_terminal(dir.path(), typed);
    EXPECT_EQ(r.status, 0) << typed;
    EXPECT_EQ(r.err, kPauseAsk + "STOP\n") << typed;
    EXPECT_EQ(r.left, "") << typed;
  }
}

// ----------------------------------------------------- the surroundings --
struct ShellRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` in `dir` through bash with the given redirections (words
// OUT, ERR and IN stand for files outside the working directory: console
// output, error stream, and console input holding `input`).
ShellRun run_shell(const fs::path& dir, const std::string& program, const std::string& redirections,
                   const std::string& input, const std::string& prefix = "") {
  TempDir io;
  write_file(io / "in.txt", input);
  std::string r = redirections;
  for (const auto& [word, file] : {std::pair<std::string, std::string>{"OUT", "out.txt"}, {"ERR", "err.txt"}, {"IN", "in.txt"}}) {
    for (std::size_t at; (at = r.find(word)) != std::string::npos;) r.replace(at, word.size(), (io / file).string());
  }
  const std::string command = "cd '" + dir.string() + "' && " + prefix + std::string(SUITE_BIN_DIR) + "/" + program + " " + r;
  const int w = std::system(("/bin/bash -c \"" + command + "\"").c_str());
  ShellRun run;
  run.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  run.out = read_file(io / "out.txt");
  run.err = read_file(io / "err.txt");
  return run;
}

// A closed standard descriptor gets /dev/null: no file opened later takes its
// place, so no console record goes into a file and no answer comes from one.
TEST(Surroundings, ClosedStandardDescriptors) {
  struct Case {
    std::string redirections;
    std::string out;
    std::string err;
  };
  const std::string answers_text = "ugc.dat\nabc\n";
  const std::vector<Case> cases = {
      {"<&- >OUT 2>ERR", kGcPrompt, diagnostic("list in: end of file", kConsole, "list io")},
      {"<IN >&- 2>ERR", "", diagnostic("invalid number: incomprehensible list input", kConsole, "list io")},
      {"<IN >OUT 2>&-", kGcPrompt + weight_prompts(1), ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    prepare(dir.path());
    write_file(dir / "nfsearch4.out", "an earlier run's record\n");
    const auto before = snapshot(dir.path());
    const ShellRun r = run_shell(dir.path(), "stepweigh6", c.redirections, answers_text);
    EXPECT_EQ(r.status, 2) << c.redirections;
    EXPECT_EQ(r.out, c.out) << c.redirections;
    EXPECT_EQ(r.err, c.err) << c.redirections;
    EXPECT_EQ(snapshot(dir.path()), before) << c.redirections;
  }
}

// An existing result file that cannot be written is reported when it is
// opened, before any work. As root the program runs as "nobody".
TEST(Surroundings, UnwritableResultFileAtOpening) {
  struct Case {
    std::string program;
    std::string file;
    int unit;
    std::string input;
  };
  const std::vector<Case> cases = {
      {"stepweigh6v", "nfsearchv2.out", 12, answers(std::vector<std::string>(6, "0"))},
      {"annealfit6a", "sa6fpnewdist.out", 12, "!!!!!!!!\nugc.dat\n"},
      {"matprep", "plomadnewdist2.dat", 11, ""},
  };
  const bool root = geteuid() == 0;
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  for (const Case& c : cases) {
    TempDir dir;
    prepare(dir.path());
    if (root && std::system(("cd '" + dir.path().string() + "' && " + as_nobody + "/bin/sh -c 'test -x " +
                             std::string(SUITE_BIN_DIR) + "/" + c.program + " && test -r ugc.dat'")
                                .c_str()) != 0) {
      GTEST_SKIP() << "the build or the working directory is out of reach of an unprivileged user";
    }
    write_file(dir / c.file, "an earlier run's record\n");
    fs::permissions(dir / c.file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto before = snapshot(dir.path());
    const ShellRun r =
        run_shell(dir.path(), c.program, "<IN >OUT 2>ERR", c.input, root ? as_nobody : "");
    EXPECT_EQ(r.status, 2) << c.program;
    EXPECT_EQ(r.out, "") << c.program;
    EXPECT_EQ(r.err, diagnostic("open: Permission denied", "unit " + std::to_string(c.unit) + " named " + c.file, "", "writing"))
        << c.program;
    EXPECT_EQ(snapshot(dir.path()), before) << c.program;
  }
}

// Writes `text` into the pipe `fifo` once a reader has opened it, then
// closes it (the writer goes); gives up after 20 seconds.
std::thread feed_pipe(const fs::path& fifo, std::string text) {
  return std::thread([fifo, text = std::move(text)] {
    int fd = -1;
    for (int k = 0; k < 2000 && fd < 0; ++k) {
      fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) usleep(10000);
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t w = write(fd, text.data() + done, text.size() - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::close(fd);
  });
}

// A pipe is read to its end: once its writer has gone, a short input ends
// with the end-of-file diagnostic instead of waiting for ever, and a whole
// input gives the run of a plain file.
TEST(Surroundings, InputFromAPipe) {
  {
    TempDir dir;
    prepare(dir.path());
    fs::remove(dir / "plomadnewdist.dat");
    ASSERT_EQ(mkfifo((dir / "plomadnewdist.dat").c_str(), 0644), 0);
    std::thread writer = feed_pipe(dir / "plomadnewdist.dat", repeat("1.5\n", 399));
    RunOptions o;
    o.timeout_seconds = 20;
    const RunResult r = run_program("stepweigh6", dir.path(), o);
    writer.join();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, diagnostic("list in: end of file", kMatrix13, "list io"));
  }
  RunResult plain;
  std::string plain_matrix;
  {
    TempDir dir;
    prepare(dir.path());
    plain = run_program("matprep", dir.path());
    plain_matrix = read_file(dir / "plomadnewdist2.dat");
  }
  TempDir dir;
  prepare(dir.path());
  const std::string text = read_file(dir / "plomad74100corrected.dat");
  fs::remove(dir / "plomad74100corrected.dat");
  ASSERT_EQ(mkfifo((dir / "plomad74100corrected.dat").c_str(), 0644), 0);
  std::thread writer = feed_pipe(dir / "plomad74100corrected.dat", text);
  RunOptions o;
  o.timeout_seconds = 20;
  const RunResult r = run_program("matprep", dir.path(), o);
  writer.join();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.err, plain.err);
  EXPECT_EQ(read_file(dir / "plomadnewdist2.dat"), plain_matrix);
}

}  // namespace
