// Byte input: reading a connection through its buffer, and the free-form
// and formatted reads of the public interface.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/record.h"
#include "core/record_conn.h"
#include "core/record_parse.h"

namespace rec::detail {

int Input::peek() {
  if (fill(1) == 0) return -1;
  const char ch = buf_[c_.rpos];
  // fill(2) lets a '\r' at the buffer's end be checked against the byte after it. A lone '\r' at
  // the end of input is returned as itself.
  if (ch == '\r' && fill(2) >= 2 && buf_[c_.rpos + 1] == '\n') return '\n';
  return static_cast<unsigned char>(ch);
}

void Input::advance() {
  // This relies on peek having run first. When peek reported '\n' for a "\r\n", both bytes are
  // already in the buffer.
  if (buf_[c_.rpos] == '\r' && c_.len - c_.rpos >= 2 && buf_[c_.rpos + 1] == '\n') ++c_.rpos;
  ++c_.rpos;
}

int Input::get_raw() {
  if (fill(1) == 0) return -1;
  return static_cast<unsigned char>(buf_[c_.rpos++]);
}

std::size_t Input::fill(std::size_t k) {
  // For example, with len 65536, rpos 65535 and k 2, the last byte moves to the front. base grows
  // by 65535, and pread continues at base+1. Fewer than k bytes are returned only at the end of
  // input.
  while (c_.len - c_.rpos < k) {
    if (c_.rpos > 0) {
      const std::size_t rest = c_.len - c_.rpos;
      std::memmove(buf_, buf_ + c_.rpos, rest);
      // base follows the file offset of buf_[0], so pread reads at base+len. A pipe relies on
      // read's own position.
      if (c_.seekable) c_.base += static_cast<off_t>(c_.rpos);
      c_.len = rest;
      c_.rpos = 0;
    }
    const ssize_t r = c_.seekable ? ::pread(c_.fd, buf_ + c_.len, kBufSize - c_.len, c_.base + static_cast<off_t>(c_.len))
                                  : ::read(c_.fd, buf_ + c_.len, kBufSize - c_.len);
    if (r < 0) {
      if (errno == EINTR) continue;
      fatal(unit_, "read", std::strerror(errno));
    }
    if (r == 0) break;
    c_.len += static_cast<std::size_t>(r);
  }
  return c_.len - c_.rpos;
}

Conn& begin_read(int unit, std::string_view format) {
  Conn& c = conn_of(unit, format == "list io" ? "list in" : "fmt");
  transfer(format, true);
  if (c.console || unit == kInUnit) flush_console_output();  // prompts show before the program waits
  if (c.mode == kWriting) {
    // A sequential file ends after its last written record.
    finish_writing(c);
  }
  // Switching from another mode drops any buffered bytes and committed data; the read starts from
  // base.
  if (c.mode != kReading) {
    HoldSignals block;
    c.len = 0;
    c.rpos = 0;
    c.committed = 0;
    c.mode = kReading;
  }
  return c;
}

}  // namespace rec::detail

namespace rec {

using namespace detail;

int read_targets(int unit, std::span<const Target> targets, std::string_view at_end) {
  Conn& c = begin_read(unit, "list io");
  if (c.eof) {
    if (!at_end.empty()) reject(at_end);
    fatal(unit, "read start", "end of file");
  }
  Input in(unit, c);
  const ListResult r = read_list(in, targets);
  if (r.failure != ReadFailure::None) {
    if (r.failure == ReadFailure::EndOfFile) {
      c.eof = true;
      // At end of input, at_end rejects only when no item was assigned.
      if (!at_end.empty() && r.count == 0) reject(at_end);
    }
    fail_read(unit, r.failure, "list in");
  }
  // The last line had no line end, so the next read fails at its start.
  if (r.ended) c.eof = true;
  return r.count;
}

int read_given(std::string_view text, std::span<const Target> targets) {
  begin_read(kInUnit, "list io");
  // The line end makes the text a whole line. The read still starts on the input unit, so prompts
  // are flushed first.
  const TextListResult r = read_list(std::string(text) + "\n", targets);
  if (r.failure != ReadFailure::None) fail_read(kInUnit, r.failure, "list in");
  return r.count;
}

// For example, with n 3, the line "ab" gives "ab " and "abcdef" gives "abc". The whole line is
// consumed, and the record limit counts every byte of it.
void readf_chars(int unit, std::string_view format, std::string& item, std::size_t n) {
  Conn& c = begin_read(unit, format);
  if (c.eof) fatal(unit, "read start", "end of file");
  Input in(unit, c);
  if (in.peek() == -1) {
    c.eof = true;
    fail_read(unit, ReadFailure::EndOfFile, "fmt");
  }
  item.clear();
  std::size_t length = 0;
  int ch;
  for (ch = in.peek(); ch != -1 && ch != '\n'; ch = in.peek()) {
    if (++length > kMaxRecordLength) fail_read(unit, ReadFailure::RecordTooLong, "fmt");
    if (item.size() < n) item += static_cast<char>(ch);
    in.advance();
  }
  item.resize(n, ' ');
  if (ch == '\n') {
    in.advance();
  } else {
    // A last line without a line end still yields its item, but the next read fails at its start.
    c.eof = true;
  }
}

}  // namespace rec
