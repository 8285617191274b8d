// Runs a built program (or test driver) in a working directory with scripted
// console answers and captures console output, error stream and exit status.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct RunOptions {
  std::vector<std::string> args;  // the command-line arguments after the program's name
  std::string stdin_text;      // the scripted console answers
  bool pty = false;            // console input from a pseudo-terminal that is the child's controlling terminal
  std::string signal_when;     // when this text has appeared on console output, send `signal_number`
  int signal_number = 0;
  int signal_occurrence = 1;   // ... once the text has appeared this many times
  std::string close_out_when;  // when this text has appeared on console output, the test closes its end of the
                               // console output pipe (a broken console pipe for the program's next write)
  int close_out_occurrence = 1;  // ... once the text has appeared this many times
  long file_size_limit = 0;    // when positive: the program's file-size limit in bytes (as `ulimit -f`)
  int timeout_seconds = 600;   // the child is killed (SIGKILL) after this long
  bool merge_err = false;      // error stream into console output (`out`), to check their order
  std::string tty_text;        // when set: console input is stdin_text through a pipe, and a pseudo-terminal
                               // that is only the controlling terminal receives tty_text (answers typed at
                               // the terminal while the console input is redirected)
};

struct RunResult {
  std::string out;        // console output (unit 6)
  std::string err;        // error stream (unit 0)
  int status = -1;        // exit status, or 128 + signal number when killed by a signal
  bool timed_out = false;
};

// `program` is the name of an executable in the build's bin directory.
RunResult run_program(const std::string& program, const std::filesystem::path& dir, const RunOptions& options);
inline RunResult run_program(const std::string& program, const std::filesystem::path& dir,
                             const std::string& stdin_text = "") {
  RunOptions o;
  o.stdin_text = stdin_text;
  return run_program(program, dir, o);
}

// Runs `body` as a program run in a child process working in `dir`: console
// input from `stdin_text`, rec::init before the body and rec::stop after it.
// Console output is collected from a file; the error stream from a file, or,
// with `err_on_terminal`, from a pseudo-terminal (what the run wrote there).
RunResult run_in_child(const std::filesystem::path& dir, const std::string& stdin_text,
                       const std::function<void()>& body, bool err_on_terminal = false);

// A fresh directory under the system's temporary folder, removed when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::filesystem::path source_dir();          // the project's source tree
std::filesystem::path example_workdir();     // examples/workdir
std::filesystem::path test_data(const std::string& relative);  // tests/data/<relative>
void copy_example_workdir(const std::filesystem::path& dir);   // every example input into dir

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& content);

// Compares `actual` with the golden file tests/golden/<relative>. With the
// environment variable SUITE_UPDATE_GOLDEN=1 the golden file is (re)written
// instead; review such files by hand before committing them.
void expect_golden(const std::string& actual, const std::string& relative);

}  // namespace testsupport
