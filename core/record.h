// Record layer: every console dialogue and every text file of the suite goes
// through these routines, so that each record is laid out to the character.
//
// Units: 0 is the error stream, 5 console input, 6 console output; 1..99 may be
// connected to named files with open(). Two units opened on the same file name
// share one connection (one position, one buffer), so a result file and an
// all-scores file that are one file never overwrite each other's records.
//
// Any failing record operation ends the program with the fatal record
// diagnostic on the error stream, closes (and cuts) every file and exits with
// status 2. Programs never see an error code.
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rec {

inline constexpr int kErrUnit = 0;
inline constexpr int kInUnit = 5;
inline constexpr int kOutUnit = 6;

// ---------------------------------------------------------------- items --
// One output item. A character item's declared length is the length of its
// text (trailing blanks included). Reals are single precision only.
struct Item {
  enum class Kind : std::uint8_t { Chars, Int, Real };
  Kind kind;
  std::string_view chars{};
  std::int32_t i = 0;
  float r = 0.0f;

  Item(std::string_view s) : kind(Kind::Chars), chars(s) {}
  Item(const char* s) : kind(Kind::Chars), chars(s) {}
  Item(const std::string& s) : kind(Kind::Chars), chars(s) {}
  Item(std::int32_t v) : kind(Kind::Int), i(v) {}
  Item(float v) : kind(Kind::Real), r(v) {}
  Item(double) = delete;  // every real of the suite is single precision
};

// Flattens a mixed argument list (scalars, strings, spans and std::arrays of
// floats or ints) into items in storage order.
class ItemList {
 public:
  void clear() { items_.clear(); }
  const std::vector<Item>& items() const { return items_; }

  void add(std::string_view s) { items_.emplace_back(s); }
  void add(const char* s) { items_.emplace_back(s); }
  void add(const std::string& s) { items_.emplace_back(std::string_view(s)); }
  void add(std::int32_t v) { items_.emplace_back(v); }
  void add(float v) { items_.emplace_back(v); }
  void add(double) = delete;
  void add(std::span<const float> v) {
    for (float x : v) items_.emplace_back(x);
  }
  void add(std::span<const std::int32_t> v) {
    for (std::int32_t x : v) items_.emplace_back(x);
  }
  template <std::size_t N>
  void add(const std::array<float, N>& v) { add(std::span<const float>(v)); }
  template <std::size_t N>
  void add(const std::array<std::int32_t, N>& v) { add(std::span<const std::int32_t>(v)); }

 private:
  std::vector<Item> items_;
};

// --------------------------------------------------------------- writing --
// Free-form write: one or more free-form records (80-column wrap, every record
// begins with a blank). No items writes an empty record.
void write_items(int unit, std::span<const Item> items);
// Formatted write with a format text such as "(6(F8.5,A1),A6,F10.4)".
void writef_items(int unit, std::string_view format, std::span<const Item> items);

// The item lists are kept between calls, so a write allocates nothing once
// its list has grown to size.
template <class... A>
void write(int unit, const A&... a) {
  static ItemList list;
  list.clear();
  (list.add(a), ...);
  write_items(unit, list.items());
}
template <class... A>
void writef(int unit, std::string_view format, const A&... a) {
  static ItemList list;
  list.clear();
  (list.add(a), ...);
  writef_items(unit, format, list.items());
}

// Pure text builders (no unit, no side effects), for tests and for callers
// that need the text of a record without writing it.
std::string real_text(float v);  // the free-form text of a real, leading blank and sign position included
std::string freeform_text(std::span<const Item> items);           // records joined with '\n', final '\n' included
std::string formatted_text(std::string_view format, std::span<const Item> items);  // same
// A character variable's value without its trailing blanks (file names,
// labels and answers are held blank-padded to their declared length).
inline std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// --------------------------------------------------------------- reading --
// Input targets of a free-form read.
struct Chars {  // character item of a declared length; receives the value blank-padded or cut
  std::string* s;
  std::size_t len;
};
inline Chars chars(std::string& s, std::size_t len) { return Chars{&s, len}; }

struct Target {
  enum class Kind : std::uint8_t { Real, Int, Chars };
  Kind kind;
  float* r = nullptr;
  std::int32_t* i = nullptr;
  Chars c{nullptr, 0};
  Target(float& v) : kind(Kind::Real), r(&v) {}
  Target(std::int32_t& v) : kind(Kind::Int), i(&v) {}
  Target(Chars v) : kind(Kind::Chars), c(v) {}
};

// Free-form read of the targets in order (a span of floats counts as its
// elements). A null value or a '/' leaves a target unchanged. Returns how many
// targets received a value. Discards the rest of the last line read. When
// the input ends before the first value and `at_end` is not empty, the run
// is rejected with `at_end` (see reject) in place of the end-of-file
// diagnostic.
int read_targets(int unit, std::span<const Target> targets, std::string_view at_end = {});
// A read of console input whose line is `text`, given in place of a typed
// line (an answer given by option): the same free-form reading as a typed
// line, so the same text gives the same value; the console is not read.
int read_given(std::string_view text, std::span<const Target> targets);

template <class... A>
int read(int unit, A&&... a) {
  std::vector<Target> t;
  auto add = [&t](auto&& x) {
    using X = std::remove_cvref_t<decltype(x)>;
    if constexpr (std::is_same_v<X, std::span<float>>) {
      for (float& v : x) t.emplace_back(v);
    } else {
      t.emplace_back(x);
    }
  };
  (add(std::forward<A>(a)), ...);
  return read_targets(unit, t);
}

// Formatted read with a format text "(nA)": the first n characters of the next
// line, blank-padded; the rest of the line is skipped.
void readf_chars(int unit, std::string_view format, std::string& item, std::size_t n);

// ----------------------------------------------------------------- files --
// Open for reading and writing, created empty if missing, nothing erased.
// Trailing blanks of the name are removed.
void open(int unit, std::string_view name);
// Open positioned after the file's last character, so that records written
// then follow what the file holds (reports added to a file a report closed).
void open_append(int unit, std::string_view name);
// Open a file that the run writes: as open(), but an existing file that
// cannot be written is reported at once (the fatal record diagnostic,
// operation "open"), before any work is done.
void open_result(int unit, std::string_view name);
void rewind(int unit);  // cuts first when the last operation was a write
void close(int unit);   // cuts at the current position when the last operation was a write

// ------------------------------------------------------------ the program --
// Call first in main. Opens /dev/null on any closed standard descriptor 0, 1
// or 2. Interrupt (SIGINT: "Interrupt"), termination (SIGTERM: "Killed"),
// hang-up (SIGHUP: "Hangup") and quit (SIGQUIT: "Quit") close and cut every
// file and end the run with status 1. A broken console pipe and an exceeded
// file-size limit are write failures (the fatal record diagnostic).
void init();
// Holds the program until the researcher types go (messages on the error
// stream; the answer comes from the terminal, or the console device when
// console input is redirected). The answer is one line: "go" resumes, any
// other line or the end of the input stops the run (status 0).
void pause();
// Ends the run normally: every open file closed and cut, status 0, no message.
[[noreturn]] void stop();
// The suite's own rejection of a faulty input: writes the message as one line
// on the error stream, closes every file as at the end of a run and exits
// with status 2.
[[noreturn]] void reject(std::string_view message);

// Holds the signals that end a run (interrupt, termination, hang-up, quit)
// while it lives: one that comes meanwhile takes effect when it ends. A
// program holds them while it writes records that only make sense together,
// so that a run ends between two such groups. The record layer holds them
// around every change of a connection.
class HoldSignals {
 public:
  HoldSignals();
  ~HoldSignals();
  HoldSignals(const HoldSignals&) = delete;
  HoldSignals& operator=(const HoldSignals&) = delete;

 private:
  sigset_t old_;
};

// ------------------------------------------- answers from the command line --
// (Answers to prompts are given by name: core/dialogue.h.)
// Every pause is answered go as if typed: its three messages are written and
// no terminal is needed.
void set_auto_go(bool on);
// Whether `text` is one value that a free-form read takes whole: not empty,
// no blank, tab, comma, slash, quote, asterisk (repeat count) or line end;
// for a real or an integer, also a valid number of that kind.
bool is_word_answer(std::string_view text);
bool is_real_answer(std::string_view text);
bool is_int_answer(std::string_view text);
// Writes the records a unit's file holds in its buffer now, so that a reader
// of the file (tail -f) sees every whole record written so far.
void flush_records(int unit);

}  // namespace rec
