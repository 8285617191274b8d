// Units, connections and transfers of the record layer.
//
// Output is buffered per connection. A connection's buffer holds whole records
// only up to `committed`; the interrupt handler writes exactly that much, cuts
// the file there and closes it, using nothing but system calls on the static
// connection table. Every other change of a connection's file offset, buffer
// or mode runs with the handled signals blocked, so the handler never sees a
// half-made change.
#include "core/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/record_text.h"

namespace rec {

namespace {

// Units run from 0 to 99. Each unit may hold its own connection, so the connection table has as
// many slots.
constexpr int kUnits = 100;
constexpr int kMaxConn = kUnits;
// Each connection gets a 64 KiB buffer in the static g_buf, so the signal handler reaches every
// buffer without the heap.
constexpr std::size_t kBufSize = std::size_t{1} << 16;

// The mode says what the buffer's bytes are: output still to be written, or input already read
// ahead.
enum Mode : int { kIdle = 0, kReading = 1, kWriting = 2 };

// One open file or console stream. Every unit opened on the same file shares it, counted by refs.
struct Conn {
  // Read by the signal handler.
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t mode = kIdle;   // kWriting: the last operation was a write
  // The signal handler writes only this prefix. It grows only after a whole record has been copied
  // in.
  volatile sig_atomic_t committed = 0;  // bytes of whole records at the front of the buffer
  int fd = -1;
  bool seekable = false;  // a regular file: positioned reads and writes, cut at close
  bool console = false;   // console input, output or error stream: never closed nor cut
  bool immediate = false; // every record goes out at once (the error stream)
  // Offset in the file of buffer byte 0. Seekable files are read and written at base plus a buffer
  // offset, so the descriptor's own position is never used for them.
  off_t base = 0;         // file offset of the first byte of the buffer
  // Normal context only.
  std::size_t len = 0;   // bytes in the buffer: output not yet written, or input read ahead
  std::size_t rpos = 0;  // read cursor
  bool eof = false;      // a read has met the end of the file
  bool writable = true;
  // Set when open fell back to read-only. The first write on this connection fails with it.
  int write_errno = 0;   // why the file could be opened for reading only
  // Device and inode identify the file, so a later open of the same file under any path shares
  // this connection.
  dev_t dev = 0;
  ino_t ino = 0;
  // Number of units attached. The descriptor is closed when this drops to zero.
  int refs = 0;
};

alignas(64) char g_buf[kMaxConn][kBufSize];
Conn g_conn[kMaxConn];

// Fixed slots for the three console streams, filled by setup().
constexpr int kErrConn = 0;
constexpr int kInConn = 1;
constexpr int kOutConn = 2;

struct Unit {
  int conn = -1;
  std::string name;
};
Unit g_unit[kUnits];

// The latest transfer, for the fatal record diagnostic.
bool g_transferred = false;
// Kept only for the diagnostic: the direction and the format text of the latest transfer.
bool g_reading = false;
std::string g_format;

// Reused by every write to hold the whole record text before emit.
std::string g_record;  // text of the records of the current write

// The slot number comes from pointer arithmetic, so c must be an element of g_conn.
int index_of(const Conn& c) { return static_cast<int>(&c - g_conn); }
char* buffer_of(const Conn& c) { return g_buf[index_of(c)]; }

// Scope guard that blocks SIGINT and SIGTERM and restores the caller's previous mask on exit, so
// nested guards also restore correctly.
class BlockSignals {
 public:
  BlockSignals() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    sigprocmask(SIG_BLOCK, &s, &old_);
  }
  ~BlockSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  BlockSignals(const BlockSignals&) = delete;
  BlockSignals& operator=(const BlockSignals&) = delete;

 private:
  sigset_t old_;
};

// Async-signal-safe: writes all n bytes (at `offset` when positioned); 0 or an errno.
int write_all(int fd, const char* p, std::size_t n, off_t offset, bool positioned) {
  while (n > 0) {
    // pwrite leaves the descriptor's position alone. Console streams are not seekable and use
    // plain write at their current position.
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

// For each active connection last written, writes its committed records. Seekable files are then
// cut right after those records, and every non-console descriptor is closed. Finally the handler
// reports the signal and exits with status 1.
extern "C" void on_signal(int sig) {
  for (Conn& c : g_conn) {
    if (c.active == 0) continue;
    const bool writing = c.mode == kWriting;
    const auto n = static_cast<std::size_t>(c.committed);
    if (writing && n > 0) write_all(c.fd, buffer_of(c), n, c.base, c.seekable);
    // Console streams get their records but are neither cut nor closed.
    if (c.console) continue;
    if (writing && c.seekable) {
      const int r = ::ftruncate(c.fd, c.base + static_cast<off_t>(n));
      (void)r;
    }
    ::close(c.fd);
  }
  static const char kInterrupt[] = "Interrupt\n";
  static const char kKilled[] = "Killed\n";
  if (sig == SIGINT) {
    write_all(2, kInterrupt, sizeof kInterrupt - 1, 0, false);
  } else {
    write_all(2, kKilled, sizeof kKilled - 1, 0, false);
  }
  // _exit skips atexit handlers and stdio flushing, neither of which a signal handler may run.
  _exit(1);
}

void close_all();
// Registered with atexit, so a normal exit flushes and closes every unit.
void at_exit() { close_all(); }

void setup() {
  // Runs once. Every public entry point calls it before touching the tables.
  static bool done = false;
  if (done) return;
  done = true;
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

// ------------------------------------------------------------- diagnostic --
bool g_failing = false;

// Unbuffered and straight to descriptor 2, bypassing the error connection's buffer.
void write_err(std::string_view s) { write_all(2, s.data(), s.size(), 0, false); }

// Writes what a connection holds, ignoring failures (on the way out after a failure).
void flush_quietly(Conn& c) {
  if (c.active == 0 || c.mode != kWriting || c.len == 0) return;
  // Write errors are ignored because this only runs on the way out after a diagnostic.
  write_all(c.fd, g_buf[&c - g_conn], c.len, c.base, c.seekable);
  if (c.seekable) c.base += static_cast<off_t>(c.len);
  c.len = 0;
  c.committed = 0;
}

void flush(Conn& c);

// Console output is flushed first, so the diagnostic follows it. The operation, reason, unit name,
// last format and direction then go to the error stream, all units are closed, and the process
// exits with status 2.
[[noreturn]] void fatal(int unit, std::string_view op, std::string_view reason, std::string_view name = {}) {
  // A failure while already failing, for example inside close_all, exits at once instead of
  // recursing.
  if (g_failing) _exit(2);
  g_failing = true;
  flush_quietly(g_conn[kOutConn]);
  std::string m;
  m.append(op).append(": ").append(reason).append("\n");
  m.append("apparent state: unit ").append(std::to_string(unit)).append(" ");
  // A connected unit's own recorded name replaces the name passed in.
  if (unit >= 0 && unit < kUnits && g_unit[unit].conn >= 0 && !g_unit[unit].name.empty()) name = g_unit[unit].name;
  if (name.empty()) {
    m.append("(unnamed)\n");
  } else {
    m.append("named ").append(name).append("\n");
  }
  if (g_transferred) m.append("last format: ").append(g_format).append("\n");
  m.append("lately ").append(g_reading ? "reading" : "writing").append(" sequential formatted external IO\n");
  write_err(m);
  close_all();
  _exit(2);
}

// Returns the first unit attached to c. With a shared connection this may be a different unit from
// the caller's.
int unit_of(const Conn& c) {
  for (int u = 0; u < kUnits; ++u) {
    if (g_unit[u].conn == index_of(c)) return u;
  }
  return -1;
}

Conn& conn_of(int unit, std::string_view op) {
  setup();
  if (unit < 0 || unit >= kUnits) fatal(unit, op, "illegal unit number");
  if (g_unit[unit].conn < 0) fatal(unit, op, "unit not connected");
  return g_conn[g_unit[unit].conn];
}

// ---------------------------------------------------------------- output --
void flush(Conn& c) {
  // A reading connection holds read-ahead input, not output, so there is nothing to write.
  if (c.mode != kWriting || c.len == 0) return;
  BlockSignals block;
  const int err = write_all(c.fd, buffer_of(c), c.len, c.base, c.seekable);
  if (err != 0) {
    // The buffer is dropped before fatal, so close_all finds nothing left to write and cannot fail
    // on it again.
    c.len = 0;
    c.committed = 0;
    fatal(unit_of(c), "write", std::strerror(err));
  }
  // Only seekable files advance base. Console streams are written at their own position.
  if (c.seekable) c.base += static_cast<off_t>(c.len);
  c.len = 0;
  c.committed = 0;
}

void flush_console_output() {
  // Console output goes before the error stream, so messages keep their order relative to it.
  flush(g_conn[kOutConn]);
  flush(g_conn[kErrConn]);
}

// Cuts a file that was last written at its current position.
void finish_writing(Conn& c) {
  // Console streams are never cut. A file not last written keeps its length.
  if (c.mode != kWriting || c.console) return;
  flush(c);
  BlockSignals block;
  if (c.seekable) {
    // Truncating at base drops whatever followed the last written record, so a rewritten
    // sequential file ends there.
    const int r = ::ftruncate(c.fd, c.base);
    (void)r;
  }
  c.mode = kIdle;
}

void prepare_write(Conn& c) {
  if (c.mode == kWriting) return;
  BlockSignals block;
  // Going from reading to writing, the write starts where reading stopped, at base plus the read
  // cursor. Read-ahead bytes are discarded.
  if (c.mode == kReading && c.seekable) c.base += static_cast<off_t>(c.rpos);
  c.len = 0;
  c.rpos = 0;
  c.committed = 0;
  c.mode = kWriting;
}

void put(Conn& c, std::string_view s) {
  prepare_write(c);
  // A record that would overflow the buffer first sends out what is already there.
  if (c.len + s.size() > kBufSize) flush(c);
  // A record larger than the whole buffer is written directly, without staging.
  if (s.size() > kBufSize) {
    BlockSignals block;
    const int err = write_all(c.fd, s.data(), s.size(), c.base, c.seekable);
    if (err != 0) fatal(unit_of(c), "write", std::strerror(err));
    if (c.seekable) c.base += static_cast<off_t>(s.size());
    return;
  }
  std::memcpy(buffer_of(c) + c.len, s.data(), s.size());
  c.len += s.size();
  // The copied bytes must be in place before committed grows, because the handler trusts committed
  // to know how much is complete.
  std::atomic_signal_fence(std::memory_order_release);
  c.committed = static_cast<sig_atomic_t>(c.len);
}

void transfer(std::string_view format, bool reading) {
  // Recorded for fatal, which prints the last format and direction.
  g_transferred = true;
  g_reading = reading;
  g_format.assign(format);
}

void emit(int unit, Conn& c, std::string_view text) {
  // A file opened read-only fails here on its first write, with the errno of the refused
  // read-write open.
  if (!c.writable) fatal(unit, "write", std::strerror(c.write_errno));
  // For the error stream, pending console output goes out first, so both appear in program order.
  if (c.immediate) flush(g_conn[kOutConn]);
  put(c, text);
  if (c.immediate) flush(c);
}

// ----------------------------------------------------------------- input --
class Input {
 public:
  // Works on the connection's own buffer, so read-ahead survives between reads on the same unit.
  Input(int unit, Conn& c) : unit_(unit), c_(c), buf_(buffer_of(c)) {}

  // The next character with "\r\n" seen as '\n'; -1 at the end of the input.
  int peek() {
    if (fill(1) == 0) return -1;
    const char ch = buf_[c_.rpos];
    // CR counts as a newline only when LF follows it. A lone CR is returned as itself.
    if (ch == '\r' && fill(2) >= 2 && buf_[c_.rpos + 1] == '\n') return '\n';
    return static_cast<unsigned char>(ch);
  }
  // Consumes the character that peek() returned.
  void advance() {
    // Consumes both bytes of a CRLF pair, matching what peek reported.
    if (buf_[c_.rpos] == '\r' && c_.len - c_.rpos >= 2 && buf_[c_.rpos + 1] == '\n') ++c_.rpos;
    ++c_.rpos;
  }
  // The next raw byte, or -1.
  int get_raw() {
    if (fill(1) == 0) return -1;
    return static_cast<unsigned char>(buf_[c_.rpos++]);
  }
  // Skips the rest of the current line and its line end; sets the end flag
  // when the input ends first.
  void skip_line() {
    int ch;
    while ((ch = peek()) != -1 && ch != '\n') advance();
    if (ch == '\n') {
      advance();
    } else {
      // Input that ends without a line end sets eof, so the next read start fails.
      c_.eof = true;
    }
  }
  [[noreturn]] void fail(std::string_view op, std::string_view reason) { fatal(unit_, op, reason); }
  [[noreturn]] void fail_eof(std::string_view op) {
    c_.eof = true;
    fatal(unit_, op, "end of file");
  }

 private:
  // Makes at least k bytes available when the input holds them; returns how many are.
  std::size_t fill(std::size_t k) {
    // Loops until k bytes are buffered or the input is exhausted.
    while (c_.len - c_.rpos < k) {
      // Unread bytes move to the front to make room. For seekable files base follows them, so base
      // still maps to buffer byte 0.
      if (c_.rpos > 0) {
        const std::size_t rest = c_.len - c_.rpos;
        std::memmove(buf_, buf_ + c_.rpos, rest);
        if (c_.seekable) c_.base += static_cast<off_t>(c_.rpos);
        c_.len = rest;
        c_.rpos = 0;
      }
      // Seekable files are read at base + len, so the new chunk comes from right after the
      // buffered bytes.
      const ssize_t r = c_.seekable ? ::pread(c_.fd, buf_ + c_.len, kBufSize - c_.len, c_.base + static_cast<off_t>(c_.len))
                                    : ::read(c_.fd, buf_ + c_.len, kBufSize - c_.len);
      if (r < 0) {
        if (errno == EINTR) continue;
        fatal(unit_, "read", std::strerror(errno));
      }
      // Zero bytes means the input has ended. The caller then sees fewer than k bytes available.
      if (r == 0) break;
      c_.len += static_cast<std::size_t>(r);
    }
    return c_.len - c_.rpos;
  }

  int unit_;
  Conn& c_;
  char* buf_;
};

Conn& begin_read(int unit, std::string_view format) {
  // List reads and formatted reads report different operation names in the diagnostic.
  Conn& c = conn_of(unit, format == "list io" ? "list in" : "fmt");
  transfer(format, true);
  if (c.console || unit == kInUnit) flush_console_output();  // prompts show before the program waits
  if (c.mode == kWriting) {
    // A sequential file ends after its last written record.
    finish_writing(c);
  }
  // Entering read mode empties the buffer but keeps base. After writing, reading therefore starts
  // after the last written record; after a rewind, it starts at the top.
  if (c.mode != kReading) {
    BlockSignals block;
    c.len = 0;
    c.rpos = 0;
    c.committed = 0;
    c.mode = kReading;
  }
  return c;
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

enum class NumError { None, Number, Exponent, Integer, Range };

// The parts of a numeric value: sign, mantissa digits around an optional point
// and a decimal exponent.
struct Numeral {
  bool negative = false;
  std::string_view int_digits;
  std::string_view frac_digits;
  long exponent = 0;
};

// Splits a token into sign, integer digits, fraction digits and exponent. For example, "-1.5E+3"
// gives negative, "1", "5" and 3. A sign directly after the mantissa also starts an exponent, so
// "1.5-3" means 1.5e-3. With integer set, a decimal point is an error.
NumError parse_numeral(std::string_view t, bool integer, Numeral& out) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) out.negative = t[i++] == '-';
  const std::size_t int_begin = i;
  while (i < n && is_digit(t[i])) ++i;
  out.int_digits = t.substr(int_begin, i - int_begin);
  if (i < n && t[i] == '.') {
    if (integer) return NumError::Integer;
    const std::size_t frac_begin = ++i;
    while (i < n && is_digit(t[i])) ++i;
    out.frac_digits = t.substr(frac_begin, i - frac_begin);
  }
  // At least one mantissa digit is required, so ".", "+" and "" all give Number.
  if (out.int_digits.empty() && out.frac_digits.empty()) return NumError::Number;
  if (i == n) return NumError::None;
  const char c = t[i];
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    ++i;
  } else if (c != '+' && c != '-') {
    return NumError::Number;
  }
  bool eneg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
  if (i == n) return NumError::Exponent;
  long e = 0;
  for (; i < n; ++i) {
    if (!is_digit(t[i])) return NumError::Exponent;
    // Digits past about a billion are still checked but no longer added, so e cannot overflow
    // long.
    if (e < 1000000000L) e = e * 10 + (t[i] - '0');
  }
  out.exponent = eneg ? -e : e;
  return NumError::None;
}

// Decimal -> double (correctly rounded) -> float.
NumError parse_real(std::string_view t, float& v) {
  Numeral num;
  if (const NumError e = parse_numeral(t, false, num); e != NumError::None) return e;
  std::string s;
  s.reserve(t.size() + 16);
  // Rebuilt as "digits.digitsE<exp>" because from_chars takes no leading '+', no 'D' exponent and
  // no bare point.
  s.append(num.int_digits.empty() ? std::string_view("0") : num.int_digits);
  if (!num.frac_digits.empty()) s.append(".").append(num.frac_digits);
  s.append("e").append(std::to_string(num.exponent));
  double d = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    // Past the range of a double: the decimal exponent of the leading digit decides.
    const std::string digits = std::string(num.int_digits) + std::string(num.frac_digits);
    const std::size_t lead = digits.find_first_not_of('0');
    // This is the decimal exponent of the first nonzero digit. For 0.00123e-400, lead is 3 and the
    // magnitude is -400 + 1 - 1 - 3 = -403, so the value becomes 0.
    const long magnitude = num.exponent + static_cast<long>(num.int_digits.size()) - 1 - static_cast<long>(lead);
    d = magnitude > 0 ? HUGE_VAL : 0.0;
  } else if (r.ec != std::errc()) {
    return NumError::Number;
  }
  v = static_cast<float>(num.negative ? -d : d);
  return NumError::None;
}

// An integer may carry an exponent; the value is truncated toward zero.
NumError parse_int(std::string_view t, std::int32_t& v) {
  Numeral num;
  if (const NumError e = parse_numeral(t, true, num); e != NumError::None) return e;
  std::string_view digits = num.int_digits;
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  std::uint64_t mag = 0;
  if (!digits.empty()) {
    // keep is how many places the value has after the exponent. "12345E-2" keeps 3 digits and
    // gives 123. "7E2" keeps 3 places with zeros appended and gives 700.
    const long keep = static_cast<long>(digits.size()) + num.exponent;
    // More than ten places cannot fit in 32 bits, and this cap also keeps mag within 64 bits.
    if (keep > 10) return NumError::Range;
    for (long k = 0; k < keep; ++k) {
      mag = mag * 10 + (k < static_cast<long>(digits.size()) ? static_cast<std::uint64_t>(digits[static_cast<std::size_t>(k)] - '0') : 0);
    }
  }
  // The negative bound is one larger, so -2147483648 is accepted.
  if (mag > (num.negative ? 2147483648ull : 2147483647ull)) return NumError::Range;
  v = num.negative ? static_cast<std::int32_t>(0 - mag) : static_cast<std::int32_t>(mag);
  return NumError::None;
}

// -1, the end of input, also ends a value.
bool is_separator(int ch) { return ch == -1 || ch == ' ' || ch == '\t' || ch == '\n' || ch == ',' || ch == '/'; }

class ListReader {
 public:
  ListReader(int unit, Conn& c) : in_(unit, c) {}

  int read(std::span<const Target> targets) {
    int count = 0;
    for (const Target& t : targets) {
      // A repeat count r*v serves the next r targets from one value before another is read.
      if (repeat_left_ == 0) {
        if (!next_value(t)) break;  // a slash ends the read
      }
      --repeat_left_;
      // A null leaves its target unchanged and is not counted.
      if (!null_ && assign(t)) ++count;
    }
    // Character targets are padded to their length even when a slash ended the read before
    // reaching them.
    for (const Target& t : targets) {
      if (t.kind == Target::Kind::Chars) t.c.s->resize(t.c.len, ' ');
    }
    // Whatever follows the last value on its line is discarded, so the next read starts on a new
    // line.
    in_.skip_line();
    return count;
  }

 private:
  void skip_blanks() {
    int ch;
    while ((ch = in_.peek()) == ' ' || ch == '\t' || ch == '\n') in_.advance();
  }

  // Reads the next value or null (with its repeat count); false at a slash.
  bool next_value(const Target& t) {
    skip_blanks();
    // One comma after a value is its separator. A second comma in a row is a null value.
    if (after_value_ && in_.peek() == ',') {
      in_.advance();
      skip_blanks();
    }
    after_value_ = false;
    const int ch = in_.peek();
    if (ch == -1) in_.fail_eof("list in");
    if (ch == '/') {
      in_.advance();
      return false;
    }
    repeat_left_ = 1;
    value_.clear();
    quoted_ = false;
    if (ch == ',') {
      in_.advance();
      null_ = true;
      return true;
    }
    const bool chars = t.kind == Target::Kind::Chars;
    std::string raw;
    // A quote opens a string only for a character target, and only at the start of the value or
    // after a count such as "3*".
    for (int c = in_.peek(); !is_separator(c); c = in_.peek()) {
      if ((c == '\'' || c == '"') && chars && quote_may_start(raw)) {
        in_.advance();
        read_quoted(static_cast<char>(c));
        quoted_ = true;
        break;
      }
      raw += static_cast<char>(c);
      in_.advance();
    }
    after_value_ = true;
    std::string_view v = raw;
    const std::size_t star = raw.find('*');
    if (star != std::string::npos) {
      const std::string_view prefix = v.substr(0, star);
      bool digits = !prefix.empty();
      for (char p : prefix) digits = digits && is_digit(p);
      // For a character target, a star not preceded by digits is plain text. For a number target
      // it is a repetition with a bad count.
      if (digits || !chars) {
        long r = 0;
        for (char p : prefix) {
          if (digits && r < 1000000000L) r = r * 10 + (p - '0');
        }
        // Counts must lie between 1 and 2147483647. "0*5" and "*5" fail for number targets.
        if (!digits || r <= 0 || r > 2147483647L) in_.fail("bad repetition count", "incomprehensible list input");
        repeat_left_ = static_cast<int>(r);
        v = v.substr(star + 1);
      }
    }
    if (!quoted_) value_.assign(v);
    // An empty unquoted value, such as a bare "3*", is a null. A quoted empty string is a real
    // value.
    null_ = !quoted_ && value_.empty();
    return true;
  }

  static bool quote_may_start(std::string_view raw) {
    if (raw.empty()) return true;
    if (raw.size() < 2 || raw.back() != '*') return false;
    for (std::size_t i = 0; i + 1 < raw.size(); ++i) {
      if (!is_digit(raw[i])) return false;
    }
    return true;
  }

  // A quoted string: a doubled quote stands for one; line ends are dropped.
  void read_quoted(char q) {
    for (;;) {
      const int c = in_.peek();
      if (c == -1) in_.fail_eof("list in");
      in_.advance();
      // A doubled quote inside the string stands for one quote, as in 'it''s'.
      if (c == q) {
        if (in_.peek() != q) return;
        in_.advance();
        value_ += q;
      } else if (c != '\n') {
        value_ += static_cast<char>(c);
      }
    }
  }

  bool assign(const Target& t) {
    NumError e = NumError::None;
    switch (t.kind) {
      case Target::Kind::Real: {
        float v = 0.0f;
        e = quoted_ ? NumError::Number : parse_real(value_, v);
        if (e == NumError::None) *t.r = v;
        break;
      }
      case Target::Kind::Int: {
        std::int32_t v = 0;
        e = quoted_ ? NumError::Number : parse_int(value_, v);
        if (e == NumError::None) *t.i = v;
        break;
      }
      case Target::Kind::Chars:
        // The text is cut or blank-padded to exactly len, so "abcdef" into length 4 gives "abcd".
        t.c.s->assign(value_, 0, std::min(value_.size(), t.c.len));
        t.c.s->resize(t.c.len, ' ');
        break;
    }
    switch (e) {
      case NumError::None:
        return true;
      case NumError::Number:
        // fail does not return, so no case falls through to the next.
        in_.fail("invalid number", "incomprehensible list input");
      case NumError::Exponent:
        in_.fail("exponent field", "incomprehensible list input");
      case NumError::Integer:
        in_.fail("invalid integer", "read unexpected character");
      case NumError::Range:
        in_.fail("invalid integer", "integer out of range");
    }
    return false;
  }

  Input in_;
  int repeat_left_ = 0;
  bool null_ = false;
  bool quoted_ = false;
  bool after_value_ = false;
  std::string value_;
};

// ----------------------------------------------------------------- files --
std::string_view trim_name(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

void close_unit(int unit) {
  Unit& u = g_unit[unit];
  // Closing an unconnected unit does nothing.
  if (u.conn < 0) return;
  Conn& c = g_conn[u.conn];
  // Console streams are flushed but stay connected.
  if (c.console) {
    flush(c);
    return;
  }
  // A file last written is cut after its final record before the unit lets go.
  finish_writing(c);
  BlockSignals block;
  u.conn = -1;
  u.name.clear();
  // Other units still share the connection, so the descriptor stays open.
  if (--c.refs > 0) return;
  c.active = 0;
  ::close(c.fd);
  // Resetting the slot frees it for open_unit, which looks for a slot that is inactive and has no
  // refs.
  c = Conn{};
}

void close_all() {
  // Buffers are first written with errors ignored, so the flushes in close_unit find nothing left
  // that could fail again.
  if (g_failing) {
    // The diagnostic is out: release what is left without failing again.
    for (Conn& c : g_conn) flush_quietly(c);
  }
  for (int u = 0; u < kUnits; ++u) close_unit(u);
  flush_console_output();
}

void open_unit(int unit, std::string_view name_in, bool at_end) {
  setup();
  const std::string_view name = trim_name(name_in);
  if (unit < 0 || unit >= kUnits) fatal(unit, "open", "illegal unit number", name);
  if (name.empty()) fatal(unit, "open", "null file name");
  const std::string path(name);
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists) {
    // A file already connected, matched by device and inode, is shared instead of being opened a
    // second time.
    for (int k = 0; k < kMaxConn; ++k) {
      Conn& c = g_conn[k];
      if (c.active == 0 || c.console || c.dev != st.st_dev || c.ino != st.st_ino) continue;
      if (g_unit[unit].conn == k) return;  // already open on this file: nothing changes
      close_unit(unit);
      ++c.refs;
      g_unit[unit].conn = k;
      g_unit[unit].name = path;
      return;
    }
  }
  close_unit(unit);
  // Opened read-write and created when missing. Whether the unit reads or writes is decided by its
  // first transfer.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  int write_errno = 0;
  if (fd < 0) {
    const int err = errno;
    // An existing file that refuses writing is opened read-only. The refusal's errno is kept for
    // the first write attempt.
    if (exists && (err == EACCES || err == EROFS || err == ETXTBSY)) {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      write_errno = err;
    }
    if (fd < 0) fatal(unit, "open", std::strerror(err), name);
  }
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    fatal(unit, "open", std::strerror(err), name);
  }
  int k = 0;
  while (k < kMaxConn && (g_conn[k].active != 0 || g_conn[k].refs != 0)) ++k;
  if (k == kMaxConn) {
    ::close(fd);
    fatal(unit, "open", "too many open files", name);
  }
  BlockSignals block;
  Conn& c = g_conn[k];
  c = Conn{};
  c.fd = fd;
  c.seekable = S_ISREG(st.st_mode);
  c.writable = write_errno == 0;
  c.write_errno = write_errno;
  c.dev = st.st_dev;
  c.ino = st.st_ino;
  // Append mode starts at the file's size. A non-seekable file has no position to start from.
  c.base = at_end && c.seekable ? st.st_size : 0;
  c.refs = 1;
  c.active = 1;
  g_unit[unit].conn = k;
  g_unit[unit].name = path;
}

}  // namespace

// ------------------------------------------------------------ public API --
void write_items(int unit, std::span<const Item> items) {
  Conn& c = conn_of(unit, "write");
  transfer("list io", false);
  // The whole record text is built first, so emit hands it to the buffer in one piece.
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
    // A format text the formatter cannot parse becomes the runtime diagnostic.
    fatal(unit, "fmt", "bad format text");
  }
  emit(unit, c, g_record);
}

int read_targets(int unit, std::span<const Target> targets) {
  Conn& c = begin_read(unit, "list io");
  // A read after one that met the end of the file fails at once.
  if (c.eof) fatal(unit, "read start", "end of file");
  ListReader reader(unit, c);
  return reader.read(targets);
}

void readf_chars(int unit, std::string_view format, std::string& item, std::size_t n) {
  Conn& c = begin_read(unit, format);
  if (c.eof) fatal(unit, "read start", "end of file");
  Input in(unit, c);
  // Only the end of input fails here. An empty line is still a record and yields n blanks.
  if (in.peek() == -1) in.fail_eof("fmt");
  item.clear();
  for (int ch = in.peek(); ch != -1 && ch != '\n'; ch = in.peek()) {
    // Only the first n characters are kept, but the rest of the line is still consumed.
    if (item.size() < n) item += static_cast<char>(ch);
    in.advance();
  }
  // Short lines are blank-padded to n, like a fixed-width character field.
  item.resize(n, ' ');
  in.skip_line();
}

void open(int unit, std::string_view name) { open_unit(unit, name, false); }
void open_append(int unit, std::string_view name) { open_unit(unit, name, true); }

void rewind(int unit) {
  setup();
  // Rewinding an unknown or unconnected unit is ignored.
  if (unit < 0 || unit >= kUnits || g_unit[unit].conn < 0) return;
  Conn& c = g_conn[g_unit[unit].conn];
  if (c.console) return;
  finish_writing(c);
  BlockSignals block;
  // Back to offset 0 with an empty buffer and eof cleared, so the next read fetches from the top
  // of the file.
  c.base = 0;
  c.len = 0;
  c.rpos = 0;
  c.committed = 0;
  c.eof = false;
  c.mode = kIdle;
}

void close(int unit) {
  setup();
  if (unit < 0 || unit >= kUnits) return;
  close_unit(unit);
}

// While the handler runs, both signals stay blocked, so a second interrupt cannot re-enter it.
void init() {
  setup();
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void pause() {
  setup();
  flush_console_output();
  write_err("PAUSE  statement executed\n");
  // When standard input is not a terminal, the answer is read from the controlling terminal
  // instead, leaving the piped input unread.
  const bool tty = isatty(0) != 0;
  int fd = -1;
  if (!tty) {
    fd = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      write_err("s_paus: can't open con!\n");
      close_all();
      std::exit(1);
    }
  }
  write_err("To resume execution, type go.  Other input will terminate the job.\n");
  char got[3] = {0, 0, 0};
  int n = 0;
  if (tty) {
    Conn& c = g_conn[kInConn];
    Input in(kInUnit, c);
    // At most three bytes are read. Only "go" followed by a newline resumes; anything else stops
    // the run.
    for (; n < 3; ++n) {
      const int ch = in.get_raw();
      if (ch == -1) break;
      got[n] = static_cast<char>(ch);
    }
  } else {
    while (n < 3) {
      const ssize_t r = ::read(fd, got + n, 1);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      ++n;
    }
    ::close(fd);
  }
  if (n == 3 && got[0] == 'g' && got[1] == 'o' && got[2] == '\n') {
    write_err("Execution resumes after PAUSE.\n");
    return;
  }
  write_err("STOP\n");
  // stop closes all units and exits with status 0.
  stop();
}

void stop() {
  setup();
  close_all();
  std::exit(0);
}

void reject(std::string_view message) {
  setup();
  // Works like fatal, but writes only the caller's message, with no unit state, before exiting
  // with status 2.
  if (g_failing) _exit(2);
  g_failing = true;
  flush_quietly(g_conn[kOutConn]);
  std::string m(message);
  m += '\n';
  write_err(m);
  close_all();
  _exit(2);
}

}  // namespace rec
