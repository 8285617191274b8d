// The free-form reader on strings: every form of value, null, slash, repeat
// count and quoted string, what a read consumes, and every failure reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/record_parse.h"
#include "support/read_targets.h"

namespace {

using rec::ReadFailure;

struct Outcome {
  std::vector<std::string> values;  // the count, then every target's value
  ReadFailure failure = ReadFailure::None;
  std::size_t consumed = 0;
  bool ended = false;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "{";
  for (const auto& v : o.values) os << v << " ";
  return os << "failure " << static_cast<int>(o.failure) << ", consumed " << o.consumed << ", ended " << o.ended
            << "}";
}

// One read of the targets named by `kinds` ("r", "i", "cN") from `text`
// (see testsupport::ReadTargets).
Outcome read_text(const std::string& text, const std::vector<std::string>& kinds) {
  testsupport::ReadTargets read(kinds);
  const rec::TextListResult res = rec::read_list(text, read.targets());
  return {.values = read.values(res.count), .failure = res.failure, .consumed = res.consumed, .ended = res.ended};
}

struct ParseCase {
  std::string text;
  std::vector<std::string> kinds;
  Outcome expected;
};

TEST(FreeFormText, Values) {
  const std::vector<ParseCase> cases = {
      // The rest of the line is consumed with the read; the next line is not.
      {"2.5,7\n3\n", {"r"}, {{"1", "2.5"}, ReadFailure::None, 6}},
      {"1 2 3\n", {"i", "i"}, {{"2", "1", "2"}, ReadFailure::None, 6}},
      // A last line without a line end: the input has ended.
      {"4 5", {"i", "i"}, {{"2", "4", "5"}, ReadFailure::None, 3, true}},
      // Values on later lines, blank lines and tabs between.
      {"\n\n\t1\n  2 x\ny\n", {"r", "r"}, {{"2", "1.", "2."}, ReadFailure::None, 11}},
      // A slash ends the read: later targets keep their values.
      {"/\n4\n", {"r"}, {{"0", "9."}, ReadFailure::None, 2}},
      {"1 / 5\n", {"r", "r", "r"}, {{"1", "1.", "9.", "9."}, ReadFailure::None, 6}},
      {"1,2/\n", {"i", "i", "i"}, {{"2", "1", "2", "9"}, ReadFailure::None, 5}},
      // Null values: a comma where a value is expected; one comma after a value only separates.
      {"1,,3\n", {"r", "r", "r"}, {{"2", "1.", "9.", "3."}, ReadFailure::None, 5}},
      {",2\n", {"i", "i"}, {{"1", "9", "2"}, ReadFailure::None, 3}},
      {",,,\n", {"i", "i", "i"}, {{"0", "9", "9", "9"}, ReadFailure::None, 4}},
      {"1 ,\n,3\n", {"r", "r", "r"}, {{"2", "1.", "9.", "3."}, ReadFailure::None, 7}},
      // Repeat counts: r*v, r* (nulls), a count that outlasts the targets.
      {"3*0.5\n", {"r", "r", "r"}, {{"3", "0.5", "0.5", "0.5"}, ReadFailure::None, 6}},
      {"2* 4\n", {"r", "r", "r"}, {{"1", "9.", "9.", "4."}, ReadFailure::None, 5}},
      {"5*1 2\n", {"i", "i"}, {{"2", "1", "1"}, ReadFailure::None, 6}},
      {"007*2\n", {"i"}, {{"1", "2"}, ReadFailure::None, 6}},
      {"2147483647*3\n", {"i"}, {{"1", "3"}, ReadFailure::None, 13}},
      {"2*'a b'\n", {"c3", "c3"}, {{"2", "[a b]", "[a b]"}, ReadFailure::None, 8}},
      // A word with an asterisk is only a word for a character item.
      {"x*3\n", {"c4"}, {{"1", "[x*3 ]"}, ReadFailure::None, 4}},
      // Exponents: letters E, e, D, d; a sign right after the digits.
      {"1.5-3\n", {"r"}, {{"1", "0.00150000001"}, ReadFailure::None, 6}},
      {"1.5D2 1.5d-2 -.5 5. +3 2e+1\n", {"r", "r", "r", "r", "r", "r"},
       {{"6", "150.", "0.0149999997", "-0.5", "5.", "3.", "20."}, ReadFailure::None, 28}},
      // Integers with exponents, truncated toward zero.
      {"1e2 15e-1 -19e-1 7d0 2E+1 3-1\n", {"i", "i", "i", "i", "i", "i"},
       {{"6", "100", "1", "-1", "7", "20", "0"}, ReadFailure::None, 30}},
      {"-2147483648 2147483647\n", {"i", "i"}, {{"2", "-2147483648", "2147483647"}, ReadFailure::None, 23}},
      // The edges of single precision: the largest float, a value that rounds
      // down to it, and an underflow that reads as zero.
      {"3.40282347e38\n", {"r"}, {{"1", "3.40282347E+038"}, ReadFailure::None, 14}},
      {"3.4028235e38\n", {"r"}, {{"1", "3.40282347E+038"}, ReadFailure::None, 13}},
      {"-1e-400 1e-50\n", {"r", "r"}, {{"2", "0.", "0."}, ReadFailure::None, 14}},
      // Character items: one word unquoted, quoted strings over lines,
      // doubled quotes; values cut or padded to their length.
      {"two words\n", {"c8"}, {{"1", "[two     ]"}, ReadFailure::None, 10}},
      {"'two words'\n", {"c8"}, {{"1", "[two word]"}, ReadFailure::None, 12}},
      {"'it''s' \"a\"\"b\"\n", {"c5", "c3"}, {{"2", "[it's ]", "[a\"b]"}, ReadFailure::None, 15}},
      {"'a\nb\r\nc' d\n", {"c4", "c1"}, {{"2", "[abc ]", "[d]"}, ReadFailure::None, 11}},
      {"ab,cd/ef\n", {"c2", "c2", "c2"}, {{"2", "[ab]", "[cd]", "[  ]"}, ReadFailure::None, 9}},
      // A carriage return before a line feed belongs to the line end.
      {"1.5\r\n2\r\n", {"r"}, {{"1", "1.5"}, ReadFailure::None, 5}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(read_text(c.text, c.kinds), c.expected) << "text \"" << c.text << "\"";
  }
}

TEST(FreeFormText, Failures) {
  struct Case {
    std::string text;
    std::vector<std::string> kinds;
    ReadFailure failure;
  };
  const std::vector<Case> cases = {
      {"", {"r"}, ReadFailure::EndOfFile},
      {"  \n\n", {"i"}, ReadFailure::EndOfFile},
      {"1.5\n", {"r", "r"}, ReadFailure::EndOfFile},
      {"'open quote\n", {"c8"}, ReadFailure::EndOfFile},
      {"abc\n", {"r"}, ReadFailure::InvalidNumber},
      {"1.5x\n", {"r"}, ReadFailure::InvalidNumber},
      {"'7'\n", {"i"}, ReadFailure::InvalidNumber},
      {"+\n", {"r"}, ReadFailure::InvalidNumber},
      {".\n", {"r"}, ReadFailure::InvalidNumber},
      // Text after an exponent that has digits.
      {"1e5x\n", {"r"}, ReadFailure::InvalidNumber},
      {"1.5-3.0\n", {"r"}, ReadFailure::InvalidNumber},
      {"1e2.5\n", {"r"}, ReadFailure::InvalidNumber},
      {"2e3e4\n", {"i"}, ReadFailure::InvalidNumber},
      // An exponent letter or sign with no digits after it.
      {"1e\n", {"r"}, ReadFailure::ExponentField},
      {"1.5-\n", {"r"}, ReadFailure::ExponentField},
      {"2e+x\n", {"r"}, ReadFailure::ExponentField},
      {"3d-\n", {"i"}, ReadFailure::ExponentField},
      // A point in an integer, also after an exponent.
      {"1.5\n", {"i"}, ReadFailure::InvalidInteger},
      {"3.\n", {"i"}, ReadFailure::InvalidInteger},
      {"1e2.5\n", {"i"}, ReadFailure::InvalidInteger},
      {"2147483648\n", {"i"}, ReadFailure::IntegerRange},
      {"-2147483649\n", {"i"}, ReadFailure::IntegerRange},
      {"3e10\n", {"i"}, ReadFailure::IntegerRange},
      // Reals beyond single precision.
      {"1e39\n", {"r"}, ReadFailure::RealRange},
      {"-1e39\n", {"r"}, ReadFailure::RealRange},
      {"1e400\n", {"r"}, ReadFailure::RealRange},
      {"3.4028236e38\n", {"r"}, ReadFailure::RealRange},
      {"0.000001e99999999999\n", {"r"}, ReadFailure::RealRange},
      // Malformed repeat counts, overlong ones included.
      {"x*3\n", {"r"}, ReadFailure::BadRepeat},
      {"0*3\n", {"r"}, ReadFailure::BadRepeat},
      {"*3\n", {"i"}, ReadFailure::BadRepeat},
      {"--------------------*1\n", {"r"}, ReadFailure::BadRepeat},
      {"--------------------*1\n", {"i"}, ReadFailure::BadRepeat},
      {"2147483648*1\n", {"i"}, ReadFailure::BadRepeat},
      {"99999999999999999999999*1\n", {"r"}, ReadFailure::BadRepeat},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_text(c.text, c.kinds).failure, c.failure) << "text \"" << c.text << "\"";
  }
}

// A line may be as long as the bound, not longer, wherever the read is on it:
// in blanks before a value, in a value, in the discarded rest, in a string.
TEST(FreeFormText, RecordLengthBound) {
  const std::size_t n = rec::kMaxRecordLength;
  // Texts built piece by piece: k characters `ch` between the given parts.
  auto text = [](std::initializer_list<std::pair<std::size_t, char>> runs) {
    std::string s;
    for (const auto& [k, ch] : runs) s.append(k, ch);
    return s;
  };
  struct Case {
    std::string text;
    std::vector<std::string> kinds;
    ReadFailure failure;
  };
  const std::vector<Case> cases = {
      {text({{n - 1, ' '}, {1, '7'}, {1, '\n'}}), {"i"}, ReadFailure::None},
      {text({{n, ' '}, {1, '7'}, {1, '\n'}}), {"i"}, ReadFailure::RecordTooLong},
      {text({{n + 1, '\0'}}), {"r"}, ReadFailure::RecordTooLong},
      {text({{1, '7'}, {n, '\0'}, {1, '\n'}}), {"r"}, ReadFailure::RecordTooLong},
      {text({{1, '7'}, {1, ' '}, {n - 2, 'x'}, {1, '\n'}}), {"r"}, ReadFailure::None},
      {text({{1, '7'}, {1, ' '}, {n - 1, 'x'}, {1, '\n'}}), {"r"}, ReadFailure::RecordTooLong},
      // A string over lines, no line too long, the string itself too long.
      {text({{1, '\''}, {n / 2 + 1, 'x'}, {1, '\n'}, {n / 2, 'x'}, {1, '\''}, {1, '\n'}}), {"c4"},
       ReadFailure::RecordTooLong},
      {text({{1, '\''}, {n / 2, 'x'}, {1, '\n'}, {n / 2, 'x'}, {1, '\''}, {1, '\n'}}), {"c4"}, ReadFailure::None},
      // Line ends start a new count.
      {text({{n - 1, ' '}, {1, '\n'}, {n - 1, ' '}, {1, '\n'}, {1, '5'}, {1, '\n'}}), {"i"}, ReadFailure::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_text(c.text, c.kinds).failure, c.failure) << "text of " << c.text.size() << " characters";
  }
}

TEST(FreeFormText, FailureTexts) {
  struct Case {
    ReadFailure failure;
    std::string line;
  };
  const std::vector<Case> cases = {
      {ReadFailure::EndOfFile, "list in: end of file"},
      {ReadFailure::InvalidNumber, "invalid number: incomprehensible list input"},
      {ReadFailure::ExponentField, "exponent field: incomprehensible list input"},
      {ReadFailure::InvalidInteger, "invalid integer: read unexpected character"},
      {ReadFailure::IntegerRange, "invalid integer: integer out of range"},
      {ReadFailure::RealRange, "invalid number: real out of range"},
      {ReadFailure::BadRepeat, "bad repetition count: incomprehensible list input"},
      {ReadFailure::RecordTooLong, "list in: record longer than 1048576 characters"},
  };
  for (const Case& c : cases) {
    const rec::FailureText t = rec::failure_text(c.failure, "list in");
    EXPECT_EQ(std::string(t.op) + ": " + std::string(t.reason), c.line);
  }
}

}  // namespace
