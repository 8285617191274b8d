// The record layer end to end, through the record driver: the fatal record
// diagnostic, files (open, append, rewind, close and cut, shared
// connections), console order, pause at a terminal, interrupts and rejection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

using testsupport::read_file;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;

// Writes the script into the run's directory as "script", then runs recorddriver there. The
// timeout is forced to 60 seconds, so any timeout the caller set in `options` is replaced; the
// other options pass through unchanged.
RunResult drive(const TempDir& dir, const std::string& script, RunOptions options = {}) {
  write_file(dir / "script", script);
  options.timeout_seconds = 60;
  return testsupport::run_program("recorddriver", dir.path(), options);
}

// Shorthand for the common case where the only option is the text fed to the driver's standard
// input, which is the console input that unit 5 reads.
RunResult drive(const TempDir& dir, const std::string& script, const std::string& console_input) {
  RunOptions o;
  o.stdin_text = console_input;
  return drive(dir, script, o);
}

// Builds the file content that "records U n" is expected to leave: one line per number, each with
// a leading blank. For example, n = 2 gives " record 1\n record 2\n".
std::string numbered_records(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) s += " record " + std::to_string(k) + "\n";
  return s;
}

// The two closing lines of the fatal diagnostic after a list-directed sequential read. Cases that
// end on such a read append these lines to their expected error output.
const char kListRead[] = "last format: list io\nlately reading sequential formatted external IO\n";

// One fatal run: the script, the console input, and the exact standard error expected from the
// driver.
struct FatalCase {
  std::string script;
  std::string console_input;
  std::string err;
};

TEST(FatalDiagnostic, ConsoleAnswers) {
  // The shared tail of every case below, since each one fails on unit 5, which has no file name.
  const std::string on5 = "apparent state: unit 5 (unnamed)\n" + std::string(kListRead);
  const std::vector<FatalCase> cases = {
      {"read 5 r", "", "list in: end of file\n" + on5},
      {"read 5 r r", "1.5\n", "list in: end of file\n" + on5},
      {"read 5 c8", "'open quote\n", "list in: end of file\n" + on5},
      {"read 5 i", "1.5\n", "invalid integer: read unexpected character\n" + on5},
      {"read 5 i", "3.\n", "invalid integer: read unexpected character\n" + on5},
      {"read 5 r", "abc\n", "invalid number: incomprehensible list input\n" + on5},
      {"read 5 r", "1.5x\n", "invalid number: incomprehensible list input\n" + on5},
      {"read 5 i", "'7'\n", "invalid number: incomprehensible list input\n" + on5},
      {"read 5 r", "1e\n", "exponent field: incomprehensible list input\n" + on5},
      {"read 5 r", "1.5-\n", "exponent field: incomprehensible list input\n" + on5},
      {"read 5 r", "2e+x\n", "exponent field: incomprehensible list input\n" + on5},
      {"read 5 r", "x*3\n", "bad repetition count: incomprehensible list input\n" + on5},
      {"read 5 r", "0*3\n", "bad repetition count: incomprehensible list input\n" + on5},
      {"read 5 i", "2147483648\n", "invalid integer: integer out of range\n" + on5},
      {"read 5 i", "3e10\n", "invalid integer: integer out of range\n" + on5},
  };
  // Each case gets a fresh directory. The checks require the message on standard error only, with
  // nothing on standard output and exit status 2. A failing case prints its script and input.
  for (const FatalCase& c : cases) {
    TempDir dir;
    const RunResult r = drive(dir, c.script, c.console_input);
    EXPECT_EQ(r.err, c.err) << c.script << " with " << c.console_input;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);
  }
}

// Fatal errors on file units. The "apparent state" line names the failing unit and its file, and
// the "last format" line reflects the latest transfer on any unit.
TEST(FatalDiagnostic, FilesAndFormats) {
  const std::vector<FatalCase> cases = {
      // No transfer yet: no "last format" line.
      {"open 12", "", "open: null file name\napparent state: unit 12 (unnamed)\nlately writing sequential formatted external IO\n"},
      {"open 12 nodir/x.dat", "",
       "open: No such file or directory\napparent state: unit 12 named nodir/x.dat\n"
       "lately writing sequential formatted external IO\n"},
      {"open 12 .", "", "open: Is a directory\napparent state: unit 12 named .\nlately writing sequential formatted external IO\n"},
      // The latest transfer is shown, whatever its unit.
      {"write 6 s\"hi\"\nopen 12", "",
       "open: null file name\napparent state: unit 12 (unnamed)\nlast format: list io\n"
       "lately writing sequential formatted external IO\n"},
      {"open 11 empty.dat\nreadf 11 (4A) 4", "",
       "fmt: end of file\napparent state: unit 11 named empty.dat\nlast format: (4A)\n"
       "lately reading sequential formatted external IO\n"},
      {"open 13 missing.dat\nread 13 r", "", "list in: end of file\napparent state: unit 13 named missing.dat\n" + std::string(kListRead)},
      // A read that met the end of the file (last line without a line end) leaves the end flag.
      {"open 13 short.dat\nread 13 i\nread 13 i", "", "read start: end of file\napparent state: unit 13 named short.dat\n" + std::string(kListRead)},
      {"open 11 short.dat\nreadf 11 (4A) 4\nreadf 11 (4A) 4", "",
       "read start: end of file\napparent state: unit 11 named short.dat\nlast format: (4A)\n"
       "lately reading sequential formatted external IO\n"},
      // After a write, a sequential file ends with the record written.
      {"open 13 data.dat\nwrite 13 i=1\nread 13 i", "", "list in: end of file\napparent state: unit 13 named data.dat\n" + std::string(kListRead)},
  };
  // The fixture files are rebuilt for every case. empty.dat is empty, short.dat holds "5" with no
  // line end, and data.dat holds three lines. A case that writes into one of them therefore never
  // affects the next case.
  for (const FatalCase& c : cases) {
    TempDir dir;
    write_file(dir / "empty.dat", "");
    write_file(dir / "short.dat", "5");
    write_file(dir / "data.dat", "7\n8\n9\n");
    const RunResult r = drive(dir, c.script, c.console_input);
    EXPECT_EQ(r.err, c.err) << c.script;
    EXPECT_EQ(r.status, 2) << c.script;
  }
}

// res.out starts with content longer than anything written here. After the fatal read, the
// expected file holds only " first\n", so the file is cut after its last record even when the run
// dies.
TEST(FatalDiagnostic, EarlierOutputKeptAndFilesCut) {
  TempDir dir;
  write_file(dir / "res.out", "an earlier run's much longer content\nline 2\nline 3\n");
  RunOptions o;
  o.merge_err = true;
  o.stdin_text = "4\n";
  // The console supplies one value. The first read succeeds, and the driver reports " count 1\n i
  // 4\n". The second read meets end of file and triggers the diagnostic.
  const RunResult r = drive(dir, "open 12 res.out\nwrite 12 s\"first\"\nwrite 6 s\"prompt\"\nread 5 i\nread 5 i", o);
  EXPECT_EQ(r.out, " prompt\n count 1\n i 4\nlist in: end of file\napparent state: unit 5 (unnamed)\n" + std::string(kListRead));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(read_file(dir / "res.out"), " first\n");
}

// Standard output and standard error are merged into one stream. Records on unit 6 and unit 0 must
// appear in the order the script wrote them, so each record reaches its stream before the next
// statement runs. The reject text appears without the leading blank that list output adds.
TEST(ConsoleOrder, OutputAndErrorStreamInProgramOrder) {
  TempDir dir;
  RunOptions o;
  o.merge_err = true;
  o.stdin_text = "5\n";
  const RunResult r =
      drive(dir, "write 6 s\"one\"\nwrite 0 s\"two\"\nwrite 6 s\"three\"\nread 5 i\nwrite 0 s\"four\"\nreject five", o);
  EXPECT_EQ(r.out, " one\n two\n three\n count 1\n i 5\n four\nfive\n");
  EXPECT_EQ(r.status, 2);
}

// Every case starts from four old lines. The expected content shows the file cut after the last
// record written, whether the run ends by close, stop, end or simply the end of the script.
TEST(Files, CutAtCloseAndAtTheEndOfTheRun) {
  const std::string old = "old 1\nold 2\nold 3\nold 4\n";
  struct Case {
    std::string script;
    std::string file;  // content of f.out afterwards
  };
  // Each case pairs a script with the exact bytes f.out must hold afterwards. The driver must also
  // exit with status 0.
  const std::vector<Case> cases = {
      {"open 12 f.out\nwrite 12 s\"new\"\nclose 12", " new\n"},
      {"open 12 f.out\nwrite 12 s\"new\"\nstop", " new\n"},
      {"open 12 f.out\nwrite 12 s\"new\"\nend", " new\n"},
      {"open 12 f.out\nwrite 12 s\"new\"", " new\n"},
      // Opened and not written, or only read: nothing changes.
      {"open 12 f.out\nclose 12", old},
      {"open 12 f.out\nread 12 c3\nend", old},
      // Written after a read: the record goes where the read left off.
      {"open 12 f.out\nread 12 c3\nwrite 12 s\"new\"", "old 1\n new\n"},
      // Opening the unit again on the same file changes nothing.
      {"open 12 f.out\nwrite 12 s\"one\"\nopen 12 f.out\nwrite 12 s\"two\"", " one\n two\n"},
      // Rewind cuts a written file, then reads from the start.
      {"open 12 f.out\nwrite 12 s\"abc\"\nrewind 12\nread 12 c3", " abc\n"},
      {"open 12 f.out\nrecords 12 3\nrewind 12\nwrite 12 s\"x\"", " x\n"},
      // Appending: after the file's last character.
      {"append 12 f.out\nwrite 12 s\"added\"", old + " added\n"},
      {"append 12 f.out\nclose 12\nappend 12 f.out\nwrite 12 i=1\nclose 12\nappend 12 f.out\nwrite 12 i=2", old + " 1\n 2\n"},
      // Records beyond the output buffer.
      {"open 12 f.out\nrecords 12 20000", numbered_records(20000)},
  };
  // A nonzero status prints the script and the driver's error output, so a failing case can be
  // identified.
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "f.out", old);
    const RunResult r = drive(dir, c.script, "");
    EXPECT_EQ(r.status, 0) << c.script << "\n" << r.err;
    EXPECT_EQ(read_file(dir / "f.out"), c.file) << c.script;
  }
}

// Reopening unit 12 on b.out cuts a.out after " one\n". Reading back after the rewind shows that
// the unit now reads b.out, whose only record is "two".
TEST(Files, OpeningAUnitOnAnotherFileClosesTheFirst) {
  TempDir dir;
  write_file(dir / "a.out", "a long earlier content\n");
  const RunResult r = drive(dir, "open 12 a.out\nwrite 12 s\"one\"\nopen 12 b.out\nwrite 12 s\"two\"\nrewind 12\nread 12 c3", "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, " count 1\n c [two]\n");
  EXPECT_EQ(read_file(dir / "a.out"), " one\n");
  EXPECT_EQ(read_file(dir / "b.out"), " two\n");
}

// "r.out" and "./r.out" name the same file, so both units write through one position. Records land
// in program order. Closing unit 12 leaves unit 14 writing, and the file is cut after the last
// record, dropping the earlier blank lines.
TEST(Files, TwoUnitsOnOneFileShareOneConnection) {
  TempDir dir;
  write_file(dir / "r.out", "earlier content that is longer than the new one\n\n\n\n\n\n\n");
  const RunResult r = drive(dir,
                            "open 12 r.out\nopen 14 ./r.out\nwrite 12 s\"a1\"\nwritef 14 (A2,I3) s\"b1\" i=7\n"
                            "write 12 s\"a2\"\nclose 12\nwrite 14 s\"b2\"\nrecords 14 2\nclose 14",
                            "");
  EXPECT_EQ(r.status, 0) << r.err;
  // With (A2,I3), "b1" fills two characters and 7 is right-aligned in three, giving "b1  7" with
  // no leading blank. List output, by contrast, starts each record with a blank.
  EXPECT_EQ(read_file(dir / "r.out"), " a1\nb1  7\n a2\n b2\n record 1\n record 2\n");
}

// The file is made readable by its owner only. If the process can still write it, the test is
// skipped, because the write failure below could not happen.
TEST(Files, ReadOnlyInput) {
  TempDir dir;
  write_file(dir / "ro.dat", "7\n");
  std::filesystem::permissions(dir / "ro.dat", std::filesystem::perms::owner_read);
  if (::access((dir / "ro.dat").c_str(), W_OK) == 0) GTEST_SKIP() << "running with permission to write anything";
  RunResult r = drive(dir, "open 13 ro.dat\nread 13 i\nclose 13", "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, " count 1\n i 7\n");
  // Opening for reading succeeds; only the write fails. It reports the system's "Permission
  // denied" text, exits with status 2 and leaves the file's content unchanged.
  r = drive(dir, "open 13 ro.dat\nwrite 13 i=1", "");
  EXPECT_EQ(r.err, "write: Permission denied\napparent state: unit 13 named ro.dat\nlast format: list io\n"
                   "lately writing sequential formatted external IO\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(read_file(dir / "ro.dat"), "7\n");
}

// Reject prints its text alone on standard error and exits with status 2. Output already written
// stays shown, and open files are still cut after their last record.
TEST(Reject, MessageThenFilesCutAndStatusTwo) {
  TempDir dir;
  write_file(dir / "f.out", "earlier\nearlier\n");
  const RunResult r = drive(dir, "open 12 f.out\nwrite 12 s\"x\"\nwrite 6 s\"shown\"\nreject the input is faulty", "");
  EXPECT_EQ(r.out, " shown\n");
  EXPECT_EQ(r.err, "the input is faulty\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(read_file(dir / "f.out"), " x\n");
}

// ------------------------------------------------------------------ pause --
const char kPause[] = "PAUSE  statement executed\nTo resume execution, type go.  Other input will terminate the job.\n";

// With a pseudo-terminal, only the exact answer "go" resumes; any other answer, including "GO",
// stops. The exit status is 0 either way, and f.out is cut to " x\n" in both cases.
TEST(Pause, AtATerminal) {
  struct Case {
    std::string answer;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"go\n", " before\n after\n", std::string(kPause) + "Execution resumes after PAUSE.\n"},
      {"gone\n", " before\n", std::string(kPause) + "STOP\n"},
      {"no\n", " before\n", std::string(kPause) + "STOP\n"},
      {"GO\n", " before\n", std::string(kPause) + "STOP\n"},
      // Exactly three characters: "g", a line end and the next line's first.
      {"g\no\n", " before\n", std::string(kPause) + "STOP\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "f.out", "earlier\nearlier\n");
    RunOptions o;
    o.pty = true;
    o.stdin_text = c.answer;
    const RunResult r = drive(dir, "open 12 f.out\nwrite 12 s\"x\"\nwrite 6 s\"before\"\npause\nwrite 6 s\"after\"", o);
    EXPECT_EQ(r.out, c.out) << c.answer;
    EXPECT_EQ(r.err, c.err) << c.answer;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir / "f.out"), " x\n");
  }
}

// The pause takes only its answer line "go" from the terminal input. The "7" on the following line
// is left for the next read on unit 5.
TEST(Pause, LeavesTheRestOfTheConsoleInputToLaterReads) {
  TempDir dir;
  RunOptions o;
  o.pty = true;
  o.stdin_text = "3\ngo\n7\n";
  const RunResult r = drive(dir, "read 5 i\npause\nread 5 i", o);
  EXPECT_EQ(r.out, " count 1\n i 3\n count 1\n i 7\n");
  EXPECT_EQ(r.status, 0);
}

// Here standard input is plain text, and the answer comes from a separate terminal. The second
// read still gets 7 from standard input, so the pause never consumed it.
TEST(Pause, ConsoleInputRedirectedAnswerFromTheTerminal) {
  struct Case {
    std::string typed;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"go\n", " count 1\n i 3\n count 1\n i 7\n", std::string(kPause) + "Execution resumes after PAUSE.\n"},
      {"stop\n", " count 1\n i 3\n", std::string(kPause) + "STOP\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    RunOptions o;
    o.stdin_text = "3\n7\n";
    o.tty_text = c.typed;
    const RunResult r = drive(dir, "read 5 i\npause\nread 5 i", o);
    EXPECT_EQ(r.out, c.out) << c.typed;
    EXPECT_EQ(r.err, c.err) << c.typed;
    EXPECT_EQ(r.status, 0);
  }
}

// Without any terminal, the pause prints its first line, fails to open the console and exits with
// status 1. The "go" on standard input is not used as an answer, " after" is never written, and
// f.out is still cut.
TEST(Pause, NoTerminalAtAll) {
  TempDir dir;
  write_file(dir / "f.out", "earlier\nearlier\n");
  const RunResult r = drive(dir, "open 12 f.out\nwrite 12 s\"x\"\npause\nwrite 6 s\"after\"", "go\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "PAUSE  statement executed\ns_paus: can't open con!\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(dir / "f.out"), " x\n");
}

// ---------------------------------------------------------------- signals --
TEST(Signals, InterruptAndTerminationLeaveWholeRecords) {
  struct Case {
    int signal_number;
    int records;  // within and beyond the output buffer
    const char* message;
  };
  // The signal numbers are paired with the text the driver prints for each: SIGINT gives
  // "Interrupt" and SIGTERM gives "Killed".
  const Case cases[] = {{SIGINT, 1000, "Interrupt\n"}, {SIGTERM, 1000, "Killed\n"}, {SIGINT, 30000, "Interrupt\n"}};
  for (const Case& c : cases) {
    TempDir dir;
    // f.out starts with 40000 records, more than any case writes, so a missing cut would leave old
    // records behind. g.out is opened but never written, so it must keep its content.
    write_file(dir / "f.out", numbered_records(40000));
    write_file(dir / "g.out", "never written\n");
    RunOptions o;
    o.pty = true;
    // Sends the chosen signal once the output shows "waiting". According to the expected output,
    // that text comes from the block step, after the records and the "last" record are written.
    o.signal_when = "waiting";
    o.signal_number = c.signal_number;
    const RunResult r = drive(dir,
                              "open 12 f.out\nopen 14 g.out\nwrite 6 s\"start\"\nrecords 12 " + std::to_string(c.records) +
                                  "\nwritef 12 (A4) s\"last\"\nblock",
                              o);
    EXPECT_EQ(r.out, " start\n waiting\n");
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.status, 1);
    // The file must hold exactly the records written plus "last\n". Whole records survive the
    // signal, with no partial record and no leftover old content.
    EXPECT_EQ(read_file(dir / "f.out"), numbered_records(c.records) + "last\n");
    EXPECT_EQ(read_file(dir / "g.out"), "never written\n");
  }
}

}  // namespace
