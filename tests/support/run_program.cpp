/*
 * Runs test programs in child processes and reports what they wrote and how they ended, with
 * helpers for temporary directories, files and golden comparisons. run_program forks; the child
 * rewires descriptors 0 to 2 to pipes or a pseudo-terminal, enters `dir` and execs. The parent
 * then polls its nonblocking ends in one loop until console output and the error stream both reach
 * end of file. On the way it feeds stdin_text and tty_text as they are accepted, sends a signal or
 * closes output when chosen text has appeared often enough, and kills the child at the deadline.
 * run_in_child instead forks and runs a body between rec::init and rec::stop, with file-backed
 * streams.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "core/record.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Adds O_NONBLOCK and keeps the other status flags, so that no read or write in the poll loop can
// stall the other streams.
void set_nonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  // Each search resumes after the end of the previous match, so matches never overlap: "aa" occurs
  // twice in "aaaa", not three times.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

RunResult run_program(const std::string& program, const fs::path& dir, const RunOptions& options) {
  const std::string exe = std::string(SUITE_BIN_DIR) + "/" + program;
  if (!fs::exists(exe)) throw std::runtime_error("no such program: " + exe);

  // in_pipe stays {-1, -1} unless a console-input pipe is created below.
  int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1};
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  int master = -1, slave = -1;
  // With tty_text set, both a pseudo-terminal and an input pipe are made.
  const bool tty_beside = !options.tty_text.empty();
  if (options.pty || tty_beside) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    termios tio{};
    tcgetattr(slave, &tio);
    // With echo off, what is typed at the terminal does not come back through the master.
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    tcsetattr(slave, TCSANOW, &tio);
  }
  // A pipe carries console input in every mode except the plain pty mode.
  if (!options.pty || tty_beside) {
    if (pipe(in_pipe) != 0) throw std::runtime_error("pipe");
  }

  // A program may end before it has read all its scripted answers: the write
  // to its console input then fails with EPIPE instead of killing the test.
  signal(SIGPIPE, SIG_IGN);
  // The argument vector is built before the fork: the child only execs.
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const std::string& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    setsid();  // no controlling terminal unless the pty becomes one
    if (tty_beside) {
      ioctl(slave, TIOCSCTTY, 0);  // the slave stays open, so the terminal keeps what is typed at it
      close(master);
      // Console input is the pipe here; the pseudo-terminal is reachable only as the controlling
      // terminal.
      dup2(in_pipe[0], 0);
      close(in_pipe[0]);
      close(in_pipe[1]);
    } else if (options.pty) {
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      close(master);
      close(slave);
    } else {
      dup2(in_pipe[0], 0);
      close(in_pipe[0]);
      close(in_pipe[1]);
    }
    dup2(out_pipe[1], 1);
    // With merge_err both streams share one pipe, so `out` keeps the order in which they were
    // written.
    dup2(options.merge_err ? out_pipe[1] : err_pipe[1], 2);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    // A failed chdir gives status 126 and a failed exec 127.
    if (chdir(dir.c_str()) != 0) _exit(126);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);  // an ignored disposition would survive the exec
    if (options.file_size_limit > 0) {
      // The soft and hard limits are set alike, so the program cannot raise its own limit.
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(exe.c_str(), argv.data());
    _exit(127);
  }

  // The parent drops its write ends, so a read returns 0 only once the child side has closed them.
  close(out_pipe[1]);
  close(err_pipe[1]);
  int in_fd;
  int tty_fd = -1;
  if (tty_beside) {
    // The parent's copy of the slave is closed; the child keeps its own open.
    close(slave);
    tty_fd = master;
    set_nonblock(tty_fd);
    close(in_pipe[0]);
    in_fd = in_pipe[1];
  } else if (options.pty) {
    close(slave);
    in_fd = master;
  } else {
    close(in_pipe[0]);
    in_fd = in_pipe[1];
  }
  set_nonblock(out_pipe[0]);
  set_nonblock(err_pipe[0]);
  set_nonblock(in_fd);

  RunResult result;
  std::size_t written = 0;
  bool in_open = true;
  std::size_t tty_written = 0;
  bool tty_open = tty_fd >= 0;
  // With no signal configured, `signalled` starts true, so the check after each round never fires.
  bool signalled = options.signal_when.empty() || options.signal_number == 0;
  // An empty script closes the input pipe at once, so the program sees end of input on its first
  // read.
  if ((!options.pty || tty_beside) && options.stdin_text.empty()) {
    close(in_fd);
    in_open = false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool out_open = true, err_open = true;
  bool out_closed_early = false;
  char buf[65536];
  while (out_open || err_open) {
    pollfd fds[4];
    int n = 0;
    int io = -1, ie = -1, ii = -1, it = -1;
    // Each index records its descriptor's slot in fds, or -1 when that descriptor is not polled
    // this round.
    if (out_open) { fds[n] = {out_pipe[0], POLLIN, 0}; io = n++; }
    if (err_open) { fds[n] = {err_pipe[0], POLLIN, 0}; ie = n++; }
    if (in_open) {
      short ev = POLLIN;  // pty master: drain whatever the terminal sends back
      // POLLOUT is asked only while text remains; otherwise a writable descriptor would wake poll
      // on every round.
      if (written < options.stdin_text.size()) ev |= POLLOUT;
      fds[n] = {in_fd, ev, 0};
      ii = n++;
    }
    if (tty_open) {
      short ev = POLLIN;
      if (tty_written < options.tty_text.size()) ev |= POLLOUT;
      fds[n] = {tty_fd, ev, 0};
      it = n++;
    }
    // The 100 ms timeout lets the deadline be checked even when nothing happens; only revents are
    // used.
    poll(fds, n, 100);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    // A closed pipe may report only POLLHUP; the read that then returns 0 marks the stream as
    // ended.
    if (io >= 0 && (fds[io].revents & (POLLIN | POLLHUP))) {
      ssize_t r = read(out_pipe[0], buf, sizeof buf);
      if (r > 0) result.out.append(buf, static_cast<std::size_t>(r));
      else if (r == 0) out_open = false;
    }
    if (ie >= 0 && (fds[ie].revents & (POLLIN | POLLHUP))) {
      ssize_t r = read(err_pipe[0], buf, sizeof buf);
      if (r > 0) result.err.append(buf, static_cast<std::size_t>(r));
      else if (r == 0) err_open = false;
    }
    if (ii >= 0) {
      if (fds[ii].revents & POLLIN) {
        ssize_t r = read(in_fd, buf, sizeof buf);  // terminal output (echo is off): discarded
        (void)r;
      }
      // Writes may be partial: if 10 of 25 bytes are accepted, the remaining 15 are offered on a
      // later round.
      if ((fds[ii].revents & POLLOUT) && written < options.stdin_text.size()) {
        ssize_t w = write(in_fd, options.stdin_text.data() + written, options.stdin_text.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        else if (w < 0 && errno == EPIPE) fds[ii].revents |= POLLERR;  // the program stopped reading
      }
      if (fds[ii].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        close(in_fd);
        in_open = false;
      } else if ((!options.pty || tty_beside) && written >= options.stdin_text.size()) {
        close(in_fd);  // end of console input after the scripted answers
        in_open = false;
      }
    }
    if (it >= 0) {
      if (fds[it].revents & POLLIN) {
        ssize_t r = read(tty_fd, buf, sizeof buf);  // terminal output: discarded
        (void)r;
      }
      if ((fds[it].revents & POLLOUT) && tty_written < options.tty_text.size()) {
        ssize_t w = write(tty_fd, options.tty_text.data() + tty_written, options.tty_text.size() - tty_written);
        if (w > 0) tty_written += static_cast<std::size_t>(w);
        else if (w < 0 && errno == EPIPE) fds[it].revents |= POLLERR;
      }
      if (fds[it].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        close(tty_fd);
        tty_open = false;
      }
    }
    // Matches are counted over all output so far, so signal_occurrence 2 waits for the second
    // appearance.
    if (!signalled && occurrences(result.out, options.signal_when) >= options.signal_occurrence) {
      kill(pid, options.signal_number);
      signalled = true;
    }
    if (out_open && !options.close_out_when.empty() &&
        occurrences(result.out, options.close_out_when) >= options.close_out_occurrence) {
      // The program's next write then fails with EPIPE or, with SIGPIPE back at its default, ends
      // it.
      close(out_pipe[0]);
      out_open = false;
      out_closed_early = true;
    }
  }
  int wstatus = 0;
  // Reaps the child, including one killed at the deadline.
  waitpid(pid, &wstatus, 0);
  if (in_open) close(in_fd);
  if (tty_open) close(tty_fd);
  // An early-closed output pipe was already closed in the loop.
  if (!out_closed_early) close(out_pipe[0]);
  close(err_pipe[0]);
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
  return result;
}

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Names combine the process id with a random number; create_directory returns false for an
    // existing directory, so up to 100 names are tried.
    fs::path p = fs::temp_directory_path() / ("suite-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

fs::path source_dir() { return fs::path(SUITE_SOURCE_DIR); }
fs::path example_workdir() { return source_dir() / "examples" / "workdir"; }
fs::path test_data(const std::string& relative) { return source_dir() / "tests" / "data" / relative; }

void copy_example_workdir(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(example_workdir())) {
    fs::copy_file(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
    // Owner read and write are added, because a copied file keeps its source's permissions.
    fs::permissions(dir / e.path().filename(), fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add);
  }
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

void expect_golden(const std::string& actual, const std::string& relative) {
  const fs::path p = source_dir() / "tests" / "golden" / relative;
  const char* update = std::getenv("SUITE_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites the golden file.
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(p.parent_path());
    write_file(p, actual);
    return;
  }
  // ASSERT_TRUE returns from this helper only; the calling test goes on.
  ASSERT_TRUE(fs::exists(p)) << "missing golden file " << p;
  const std::string expected = read_file(p);
  EXPECT_EQ(actual, expected) << "differs from golden file " << p;
}

RunResult run_in_child(const fs::path& dir, const std::string& stdin_text, const std::function<void()>& body,
                       bool err_on_terminal) {
  // The temporary directory holds the in, out and err files and is removed when this function
  // returns.
  TempDir io;
  write_file(io / "in", stdin_text);
  int master = -1, slave = -1;
  // On openpty or fork failure the result is a default RunResult with status -1.
  if (err_on_terminal && openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  std::fflush(stdout);  // nothing of the test's own output may reach the child's streams
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    setsid();
    const int in = ::open((io / "in").c_str(), O_RDONLY);
    const int out = ::open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // With err_on_terminal, descriptor 2 is the slave, so the body's error stream is a terminal.
    const int err = err_on_terminal ? slave : ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (master >= 0) close(master);
    rec::init();
    body();
    rec::stop();
  }
  RunResult r;
  if (err_on_terminal) {
    close(slave);
    char buf[4096];
    for (;;) {
      const ssize_t n = read(master, buf, sizeof buf);  // EIO once the child has ended
      // Reads until end of file or an error, then stops collecting.
      if (n <= 0) break;
      r.err.append(buf, static_cast<std::size_t>(n));
    }
    close(master);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(io / "out");
  // With err_on_terminal, err already holds what the pseudo-terminal delivered.
  if (!err_on_terminal) r.err = read_file(io / "err");
  return r;
}

}  // namespace testsupport
