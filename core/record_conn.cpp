// Connections and signals: the connection table, the console connections,
// the signal handler and every write through a connection's buffer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/record.h"
#include "core/record_conn.h"
#include "core/record_text.h"

namespace rec::detail {

namespace {

alignas(64) char g_buf[kMaxConn][kBufSize];
Conn g_conn[kMaxConn];
Unit g_unit[kUnits];

LastTransfer g_last;
std::string g_record;  // text of the records of the current write

// The signals that end a run as an interrupt does, with their message line.
struct EndingSignal {
  int number;
  std::string_view message;  // with its line end
};
constexpr EndingSignal kEndingSignals[] = {
    {SIGINT, "Interrupt\n"},
    {SIGTERM, "Killed\n"},
    {SIGHUP, "Hangup\n"},
    {SIGQUIT, "Quit\n"},
};

void ending_signal_set(sigset_t& s) {
  sigemptyset(&s);
  for (const EndingSignal& e : kEndingSignals) sigaddset(&s, e.number);
}

// Async-signal-safe: writes what every connection holds of whole records,
// cuts and closes the files, writes the signal's line and ends with status 1.
extern "C" void on_signal(int sig) {
  for (Conn& c : g_conn) {
    if (c.active == 0) continue;
    const bool writing = c.mode == kWriting;
    const auto n = static_cast<std::size_t>(c.committed);
    if (writing && n > 0) write_records(c, buffer_of(c), n);
    if (c.console) continue;
    if (writing && c.seekable) {
      const int r = ::ftruncate(c.fd, c.base + static_cast<off_t>(n));
      (void)r;
    }
    ::close(c.fd);
  }
  for (const EndingSignal& e : kEndingSignals) {
    if (e.number == sig) write_all(2, e.message.data(), e.message.size(), 0, false);
  }
  _exit(1);
}

void at_exit() { close_all(); }

// A closed standard descriptor would be taken by the first file opened, and
// console records would then go to (or come from) that file.
void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

void prepare_write(Conn& c) {
  if (c.mode == kWriting) return;
  HoldSignals block;
  if (c.mode == kReading && c.seekable) c.base += static_cast<off_t>(c.rpos);
  c.len = 0;
  c.rpos = 0;
  c.committed = 0;
  c.mode = kWriting;
}

// Where the next write of an unpositioned connection lands in its file:
// -1 when the descriptor is not a regular file (a pipe, a terminal).
off_t unpositioned_end(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1 && (flags & O_APPEND) != 0) return st.st_size;
  return ::lseek(fd, 0, SEEK_CUR);
}

}  // namespace

// Writes whole records. When the write fails part-way, a console stream that
// is a regular file (console output redirected to a file) is cut back to
// where the write began, so that it too ends after a whole record; a file
// connection is cut when it is closed.
int write_records(Conn& c, const char* p, std::size_t n) {
  const off_t start = c.seekable ? -1 : unpositioned_end(c.fd);
  const int err = write_all(c.fd, p, n, c.base, c.seekable);
  if (err != 0 && start >= 0 && ::ftruncate(c.fd, start) == 0) ::lseek(c.fd, start, SEEK_SET);
  return err;
}

namespace {

void put(Conn& c, std::string_view s) {
  prepare_write(c);
  if (c.len + s.size() > kBufSize) flush(c);
  if (s.size() > kBufSize) {
    HoldSignals block;
    const int err = write_records(c, s.data(), s.size());
    if (err != 0) fatal(unit_of(c), "write", std::strerror(err));
    if (c.seekable) c.base += static_cast<off_t>(s.size());
    return;
  }
  std::memcpy(buffer_of(c) + c.len, s.data(), s.size());
  c.len += s.size();
  std::atomic_signal_fence(std::memory_order_release);
  c.committed = static_cast<sig_atomic_t>(c.len);
}

}  // namespace

Conn& conn(int index) { return g_conn[index]; }
Unit& unit(int number) { return g_unit[number]; }
char* buffer_of(const Conn& c) { return g_buf[&c - g_conn]; }

int unit_of(const Conn& c) {
  const int index = static_cast<int>(&c - g_conn);
  for (int u = 0; u < kUnits; ++u) {
    if (g_unit[u].conn == index) return u;
  }
  return -1;
}

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  open_closed_standard_descriptors();
  auto console = [](int idx, int fd, int unit, Mode mode, bool immediate) {
    Conn& c = g_conn[idx];
    c.fd = fd;
    c.console = true;
    c.immediate = immediate;
    c.mode = mode;
    c.refs = 1;
    c.active = 1;
    g_unit[unit].conn = idx;
  };
  console(kErrConn, 2, kErrUnit, kWriting, true);
  console(kInConn, 0, kInUnit, kReading, false);
  // Console output to a terminal goes out record by record, so that a long
  // run shows its progress; to a pipe or file it is buffered.
  console(kOutConn, 1, kOutUnit, kWriting, isatty(1) != 0);
  std::atexit(at_exit);
}

void install_signal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  ending_signal_set(sa.sa_mask);
  for (const EndingSignal& e : kEndingSignals) sigaction(e.number, &sa, nullptr);
  // A broken console pipe and an exceeded file-size limit come back as the
  // failing write's error (EPIPE, EFBIG) and end the run with the fatal
  // record diagnostic.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace rec::detail

namespace rec {

HoldSignals::HoldSignals() {
  sigset_t s;
  detail::ending_signal_set(s);
  sigprocmask(SIG_BLOCK, &s, &old_);
}
HoldSignals::~HoldSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace rec

namespace rec::detail {

int write_all(int fd, const char* p, std::size_t n, off_t offset, bool positioned) {
  while (n > 0) {
    const ssize_t w = positioned ? ::pwrite(fd, p, n, offset) : ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    offset += w;
  }
  return 0;
}

void write_err(std::string_view s) { write_all(2, s.data(), s.size(), 0, false); }

Conn& conn_of(int unit, std::string_view op) {
  setup();
  if (unit < 0 || unit >= kUnits) fatal(unit, op, "illegal unit number");
  if (g_unit[unit].conn < 0) fatal(unit, op, "unit not connected");
  return g_conn[g_unit[unit].conn];
}

void flush_quietly(Conn& c) {
  if (c.active == 0 || c.mode != kWriting || c.len == 0) return;
  write_records(c, buffer_of(c), c.len);
  if (c.seekable) c.base += static_cast<off_t>(c.len);
  c.len = 0;
  c.committed = 0;
}

// A failed write leaves the file's end where the buffer began, after the last
// whole record written before it: close cuts the file there.
void flush(Conn& c) {
  if (c.mode != kWriting || c.len == 0) return;
  HoldSignals block;
  const int err = write_records(c, buffer_of(c), c.len);
  if (err != 0) {
    c.len = 0;
    c.committed = 0;
    fatal(unit_of(c), "write", std::strerror(err));
  }
  if (c.seekable) c.base += static_cast<off_t>(c.len);
  c.len = 0;
  c.committed = 0;
}

void flush_console_output() {
  flush(g_conn[kOutConn]);
  flush(g_conn[kErrConn]);
}

void finish_writing(Conn& c) {
  if (c.mode != kWriting || c.console) return;
  flush(c);
  HoldSignals block;
  if (c.seekable) {
    const int r = ::ftruncate(c.fd, c.base);
    (void)r;
  }
  c.mode = kIdle;
}

void transfer(std::string_view format, bool reading) {
  g_last.any = true;
  g_last.reading = reading;
  g_last.format.assign(format);
}

const LastTransfer& last_transfer() { return g_last; }

void emit(int unit, Conn& c, std::string_view text) {
  if (!c.writable) fatal(unit, "write", std::strerror(c.write_errno));
  if (c.immediate) flush(g_conn[kOutConn]);
  put(c, text);
  if (c.immediate) flush(c);
}

}  // namespace rec::detail

namespace rec {

using namespace detail;

void write_items(int unit, std::span<const Item> items) {
  Conn& c = conn_of(unit, "write");
  transfer("list io", false);
  g_record.clear();
  text::append_freeform(g_record, items);
  emit(unit, c, g_record);
}

void writef_items(int unit, std::string_view format, std::span<const Item> items) {
  Conn& c = conn_of(unit, "write");
  transfer(format, false);
  g_record.clear();
  try {
    text::append_formatted(g_record, text::cached_format(format), items);
  } catch (const std::invalid_argument&) {
    fatal(unit, "fmt", "bad format text");
  }
  emit(unit, c, g_record);
}

}  // namespace rec
