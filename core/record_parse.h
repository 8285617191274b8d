// The free-form reader: values, nulls, slashes, repeat counts, quoted strings
// and numbers, read from any source of characters. It touches no unit and
// ends no program: a failure comes back as a reason, which the record layer
// turns into the fatal record diagnostic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/record.h"

namespace rec {

// The longest record the readers take: a line longer than this (an endless
// input such as /dev/zero) fails instead of growing without bound.
inline constexpr std::size_t kMaxRecordLength = std::size_t{1} << 20;

enum class ReadFailure : std::uint8_t {
  None,
  EndOfFile,       // the input ends while a value is expected
  InvalidNumber,   // not a number where a real or integer is expected
  ExponentField,   // an exponent letter or sign without digits after it
  InvalidInteger,  // a decimal point in an integer
  IntegerRange,    // an integer outside 32 bits
  RealRange,       // a real beyond single precision
  BadRepeat,       // a malformed repeat count
  RecordTooLong,   // a line longer than kMaxRecordLength
};

// The first line of the fatal record diagnostic for a failure: operation text
// and reason text. End of file and an overlong record name the reading
// operation (`read_op`: "list in" or "fmt").
struct FailureText {
  std::string_view op;
  std::string_view reason;
};
FailureText failure_text(ReadFailure f, std::string_view read_op);

// A source of characters: peek() shows the next one (-1 at the end of the
// input) and advance() consumes it.
class CharSource {
 public:
  virtual int peek() = 0;
  virtual void advance() = 0;

 protected:
  ~CharSource() = default;
};

struct ListResult {
  int count = 0;  // targets that received a value
  ReadFailure failure = ReadFailure::None;
  bool ended = false;  // the input ended in the discarded rest of the last line
};

// One free-form read of the targets in order: a null value or a '/' leaves a
// target unchanged; after the last target the rest of the line is discarded.
// Targets filled before a failure keep their new values.
ListResult read_list(CharSource& in, std::span<const Target> targets);

// The same read from a text; `consumed` tells how many characters it took
// (the discarded rest of the line and its line end included).
struct TextListResult : ListResult {
  std::size_t consumed = 0;
};
TextListResult read_list(std::string_view text, std::span<const Target> targets);

// A value text read as a real or an integer, as the free-form reader reads one.
ReadFailure parse_real(std::string_view t, float& v);
ReadFailure parse_int(std::string_view t, std::int32_t& v);

}  // namespace rec
