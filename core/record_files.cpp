// Files and the program lifecycle: opening, rewinding and closing units;
// start, pause, stop, the suite's rejection and the fatal record diagnostic.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/record.h"
#include "core/record_conn.h"
#include "core/record_parse.h"

namespace rec::detail {

namespace {

// Set by fatal and reject before their diagnostic goes out. A second call to either while it is
// set exits with status 2 at once, so a failure inside the flushing and closing that follow cannot
// recurse.
bool g_failing = false;

// Append starts a regular file's buffer at its current size. Result never falls back to reading
// only, and it fails on a file already held read-only.
enum class OpenMode { Plain, Append, Result };

void open_unit(int number, std::string_view name_in, OpenMode mode) {
  setup();
  const std::string_view name = without_trailing_blanks(name_in);
  if (number < 0 || number >= kUnits) fatal(number, "open", "illegal unit number", name);
  if (name.empty()) fatal(number, "open", "null file name");
  const bool result = mode == OpenMode::Result;
  const std::string path(name);
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists) {
    // A file already on an active non-console connection is shared, matched by device and inode.
    // The unit joins that connection and adds a reference instead of opening a second descriptor,
    // so both units use one buffer and offset.
    for (int k = 0; k < kMaxConn; ++k) {
      Conn& c = conn(k);
      if (c.active == 0 || c.console || c.dev != st.st_dev || c.ino != st.st_ino) continue;
      if (result && !c.writable) fatal(number, "open", std::strerror(c.write_errno), name);
      if (unit(number).conn == k) return;  // already open on this file: nothing changes
      close_unit(number);
      ++c.refs;
      unit(number).conn = k;
      unit(number).name = path;
      return;
    }
  }
  close_unit(number);
  int fd = -1;
  int write_errno = 0;
  if (exists && S_ISFIFO(st.st_mode) && !result) {
    // Opened for reading only, a pipe ends when its writer has gone; opened
    // for reading and writing it would never end.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Marks the pipe read-only, so a later result open of the same pipe fails with this errno's
    // text.
    write_errno = EBADF;
    if (fd < 0) fatal(number, "open", std::strerror(errno), name);
  } else {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int err = errno;
      // Only an existing file not opened for a result falls back to reading only, and only on
      // these three errors. write_errno keeps the reason.
      if (exists && !result && (err == EACCES || err == EROFS || err == ETXTBSY)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        write_errno = err;
      }
      if (fd < 0) fatal(number, "open", std::strerror(err), name);
    }
  }
  // The descriptor's own stat is used so that dev and ino describe the file actually opened,
  // including one just created.
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    fatal(number, "open", std::strerror(err), name);
  }
  int k = 0;
  while (k < kMaxConn && (conn(k).active != 0 || conn(k).refs != 0)) ++k;
  if (k == kMaxConn) {
    ::close(fd);
    fatal(number, "open", "too many open files", name);
  }
  // The fields the signal handler reads are set with signals blocked, and active is set last, so
  // the handler never sees a half-filled slot.
  HoldSignals block;
  Conn& c = conn(k);
  c = Conn{};
  c.fd = fd;
  c.seekable = S_ISREG(st.st_mode);
  c.writable = write_errno == 0;
  c.write_errno = write_errno;
  c.dev = st.st_dev;
  c.ino = st.st_ino;
  // For example, appending to a 1200-byte regular file gives base 1200, so the first record is
  // written at offset 1200. A pipe keeps 0.
  c.base = mode == OpenMode::Append && c.seekable ? st.st_size : 0;
  c.refs = 1;
  c.active = 1;
  unit(number).conn = k;
  unit(number).name = path;
}

// The answer at a pause, read as a line: true for "go" and its line end. The
// whole line is consumed, so nothing of it is left for whoever reads next.
template <class NextByte>
bool answer_is_go(NextByte next_byte) {
  std::string head;
  int ch;
  while ((ch = next_byte()) != -1 && ch != '\n') {
    // At most three bytes are kept. "go" matches, while "gone" keeps "gon" and does not. A line
    // that ends at end of input is never go.
    if (head.size() < 3) head += static_cast<char>(ch);
  }
  return ch == '\n' && head == "go";
}

}  // namespace

void fatal(int number, std::string_view op, std::string_view reason, std::string_view name) {
  if (g_failing) _exit(2);
  g_failing = true;
  // Buffered console output goes out before the diagnostic, so the diagnostic follows what the
  // program already printed.
  flush_quietly(conn(kOutConn));
  std::string m;
  m.append(op).append(": ").append(reason).append("\n");
  m.append("apparent state: unit ").append(std::to_string(number)).append(" ");
  // The name the unit was opened with replaces the one passed in. For example, unit 7 open on
  // data.txt gives "apparent state: unit 7 named data.txt".
  if (number >= 0 && number < kUnits && unit(number).conn >= 0 && !unit(number).name.empty()) name = unit(number).name;
  if (name.empty()) {
    m.append("(unnamed)\n");
  } else {
    m.append("named ").append(name).append("\n");
  }
  const LastTransfer& last = last_transfer();
  if (last.any) m.append("last format: ").append(last.format).append("\n");
  // With no transfer yet, reading is false, so this says writing.
  m.append("lately ").append(last.reading ? "reading" : "writing").append(" sequential formatted external IO\n");
  write_err(m);
  close_all();
  _exit(2);
}

void fail_read(int number, ReadFailure f, std::string_view read_op) {
  const FailureText t = failure_text(f, read_op);
  fatal(number, t.op, t.reason);
}

void close_unit(int number) {
  Unit& u = unit(number);
  if (u.conn < 0) return;
  Conn& c = conn(u.conn);
  // Console connections are only flushed; the unit keeps them.
  if (c.console) {
    flush(c);
    return;
  }
  finish_writing(c);
  HoldSignals block;
  u.conn = -1;
  u.name.clear();
  // A connection shared with other units stays open until its last reference goes.
  if (--c.refs > 0) return;
  c.active = 0;
  ::close(c.fd);
  c = Conn{};
}

void close_all() {
  if (g_failing) {
    // The diagnostic is out: release what is left without failing again.
    for (int k = 0; k < kMaxConn; ++k) flush_quietly(conn(k));
  }
  for (int u = 0; u < kUnits; ++u) close_unit(u);
  flush_console_output();
}

}  // namespace rec::detail

namespace rec {

using namespace detail;

void open(int unit, std::string_view name) { open_unit(unit, name, OpenMode::Plain); }
void open_append(int unit, std::string_view name) { open_unit(unit, name, OpenMode::Append); }
void open_result(int unit, std::string_view name) { open_unit(unit, name, OpenMode::Result); }

void rewind(int number) {
  setup();
  // Out-of-range or unopened units and console connections are ignored. Otherwise the written file
  // is cut, the buffer is dropped and base goes to 0, so the next transfer starts at offset 0.
  if (number < 0 || number >= kUnits || unit(number).conn < 0) return;
  Conn& c = conn(unit(number).conn);
  if (c.console) return;
  finish_writing(c);
  HoldSignals block;
  c.base = 0;
  c.len = 0;
  c.rpos = 0;
  c.committed = 0;
  c.eof = false;
  c.mode = kIdle;
}

void close(int number) {
  setup();
  if (number < 0 || number >= kUnits) return;
  close_unit(number);
}

void init() {
  setup();
  install_signal_handlers();
}

void pause() {
  setup();
  flush_console_output();
  write_err("PAUSE  statement executed\n");
  const bool tty = isatty(0) != 0;
  const bool answered = pauses_answered_go();
  int fd = -1;
  // With standard input not a terminal, the answer is read from the controlling terminal. If that
  // cannot be opened, the run ends with status 1.
  if (!tty && !answered) {
    fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      write_err("s_paus: can't open con!\n");
      close_all();
      std::exit(1);
    }
  }
  write_err("To resume execution, type go.  Other input will terminate the job.\n");
  bool go = false;
  if (answered) {
    go = true;
  } else if (tty) {
    Input in(kInUnit, conn(kInConn));
    go = answer_is_go([&in] { return in.get_raw(); });
  } else {
    // One byte per read, so nothing after the answer line is taken from the terminal. EINTR is
    // retried, and an error or end reads as -1, which is not go.
    go = answer_is_go([fd] {
      for (;;) {
        char ch = 0;
        const ssize_t r = ::read(fd, &ch, 1);
        if (r < 0 && errno == EINTR) continue;
        return r == 1 ? static_cast<int>(static_cast<unsigned char>(ch)) : -1;
      }
    });
    ::close(fd);
  }
  if (go) {
    write_err("Execution resumes after PAUSE.\n");
    return;
  }
  write_err("STOP\n");
  // Any answer but go ends the run as a normal stop with status 0.
  stop();
}

void stop() {
  setup();
  // close_all flushes and cuts the files before the exit.
  close_all();
  std::exit(0);
}

void reject(std::string_view message) {
  setup();
  // Like fatal, but the message stands alone without the unit state, and the exit status is 2.
  if (g_failing) _exit(2);
  g_failing = true;
  flush_quietly(conn(kOutConn));
  std::string m(message);
  m += '\n';
  write_err(m);
  close_all();
  _exit(2);
}

}  // namespace rec
