// Inside the record layer: the connection table shared by its parts
// (connections and signals, byte input, files and the program lifecycle).
// Nothing outside core/record_*.cpp includes this header.
//
// Output is buffered per connection. A connection's buffer holds whole records
// only up to `committed`; the signal handler writes exactly that much, cuts
// the file there and closes it, using nothing but system calls on the static
// connection table. Every other change of a connection's file offset, buffer
// or mode runs with the handled signals blocked, so the handler never sees a
// half-made change.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "core/record_parse.h"

namespace rec::detail {

inline constexpr int kUnits = 100;
inline constexpr int kMaxConn = kUnits;
inline constexpr std::size_t kBufSize = std::size_t{1} << 16;

enum Mode : int { kIdle = 0, kReading = 1, kWriting = 2 };

struct Conn {
  // Read by the signal handler.
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t mode = kIdle;   // kWriting: the last operation was a write
  volatile sig_atomic_t committed = 0;  // bytes of whole records at the front of the buffer
  int fd = -1;
  bool seekable = false;  // a regular file: positioned reads and writes, cut at close
  bool console = false;   // console input, output or error stream: never closed nor cut
  bool immediate = false; // every record goes out at once (the error stream)
  off_t base = 0;         // file offset of the first byte of the buffer
  // Normal context only.
  std::size_t len = 0;   // bytes in the buffer: output not yet written, or input read ahead
  std::size_t rpos = 0;  // read cursor
  bool eof = false;      // a read has met the end of the file
  bool writable = true;
  int write_errno = 0;   // why the file could be opened for reading only
  dev_t dev = 0;
  ino_t ino = 0;
  int refs = 0;
};

inline constexpr int kErrConn = 0;
inline constexpr int kInConn = 1;
inline constexpr int kOutConn = 2;

struct Unit {
  int conn = -1;
  std::string name;
};

// The connection table and the unit table (one program run owns them).
Conn& conn(int index);
Unit& unit(int number);
char* buffer_of(const Conn& c);
int unit_of(const Conn& c);

// Sets up the console connections and the standard descriptors (once).
void setup();
// Installs the handlers of the signals that end a run.
void install_signal_handlers();

// Async-signal-safe: writes all n bytes (at `offset` when positioned); 0 or an errno.
int write_all(int fd, const char* p, std::size_t n, off_t offset, bool positioned);
void write_err(std::string_view s);
// write_all of whole records through a connection (see record_conn.cpp); 0 or an errno.
int write_records(Conn& c, const char* p, std::size_t n);

// The connection of a unit, or the fatal diagnostic for `op`.
Conn& conn_of(int unit, std::string_view op);

// Output.
void flush(Conn& c);
void flush_quietly(Conn& c);  // on the way out after a failure: failures ignored
void flush_console_output();
void finish_writing(Conn& c);  // cuts a file that was last written at its current position
void emit(int unit, Conn& c, std::string_view text);
// The latest transfer, for the fatal record diagnostic.
struct LastTransfer {
  bool any = false;
  bool reading = false;
  std::string format;
};
void transfer(std::string_view format, bool reading);
const LastTransfer& last_transfer();

// The program lifecycle.
[[noreturn]] void fatal(int unit, std::string_view op, std::string_view reason, std::string_view name = {});
[[noreturn]] void fail_read(int unit, ReadFailure f, std::string_view read_op);
void close_unit(int unit);
void close_all();

// Byte input from a connection: "\r\n" is seen as '\n'.
class Input final : public CharSource {
 public:
  Input(int unit, Conn& c) : unit_(unit), c_(c), buf_(buffer_of(c)) {}

  int peek() override;
  void advance() override;
  // The next raw byte, or -1.
  int get_raw();

 private:
  // Makes at least k bytes available when the input holds them; returns how many are.
  std::size_t fill(std::size_t k);

  int unit_;
  Conn& c_;
  char* buf_;
};

// Prepares a connection for a read (prompts shown first, a written file cut).
Conn& begin_read(int unit, std::string_view format);

// Whether pauses are answered go (set from the command line).
bool pauses_answered_go();

}  // namespace rec::detail
