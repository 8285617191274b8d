#include "core/record_parse.h"

#include <charconv>
#include <cmath>
#include <string>

namespace rec {

namespace {

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// The parts of a numeric value: sign, mantissa digits around an optional point
// and a decimal exponent.
struct Numeral {
  bool negative = false;
  std::string_view int_digits;
  std::string_view frac_digits;
  long exponent = 0;
};

// Scans a value from the left; the first character that does not fit decides
// the failure.
ReadFailure parse_numeral(std::string_view t, bool integer, Numeral& out) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) out.negative = t[i++] == '-';
  const std::size_t int_begin = i;
  while (i < n && is_digit(t[i])) ++i;
  out.int_digits = t.substr(int_begin, i - int_begin);
  if (i < n && t[i] == '.') {
    if (integer) return ReadFailure::InvalidInteger;
    const std::size_t frac_begin = ++i;
    while (i < n && is_digit(t[i])) ++i;
    out.frac_digits = t.substr(frac_begin, i - frac_begin);
  }
  if (out.int_digits.empty() && out.frac_digits.empty()) return ReadFailure::InvalidNumber;
  if (i == n) return ReadFailure::None;
  // An exponent: a letter, or a sign right after the digits.
  const char c = t[i];
  if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
    ++i;
  } else if (c != '+' && c != '-') {
    return ReadFailure::InvalidNumber;
  }
  bool eneg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
  const std::size_t exp_begin = i;
  long e = 0;
  for (; i < n && is_digit(t[i]); ++i) {
    if (e < 1000000000L) e = e * 10 + (t[i] - '0');
  }
  if (i == exp_begin) return ReadFailure::ExponentField;
  // Text after an exponent that has digits.
  if (i < n) return integer && t[i] == '.' ? ReadFailure::InvalidInteger : ReadFailure::InvalidNumber;
  out.exponent = eneg ? -e : e;
  return ReadFailure::None;
}

// The least magnitude that rounds to infinity in single precision: the
// largest float plus half its last place.
constexpr double kSingleOverflow = 0x1.ffffffp127;

}  // namespace

// Decimal -> double (correctly rounded) -> float.
ReadFailure parse_real(std::string_view t, float& v) {
  Numeral num;
  if (const ReadFailure e = parse_numeral(t, false, num); e != ReadFailure::None) return e;
  std::string s;
  s.reserve(t.size() + 16);
  s.append(num.int_digits.empty() ? std::string_view("0") : num.int_digits);
  if (!num.frac_digits.empty()) s.append(".").append(num.frac_digits);
  s.append("e").append(std::to_string(num.exponent));
  double d = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    // Past the range of a double: the decimal exponent of the leading digit
    // tells an overflow from an underflow (which reads as zero).
    const std::string digits = std::string(num.int_digits) + std::string(num.frac_digits);
    const std::size_t lead = digits.find_first_not_of('0');
    const long magnitude = num.exponent + static_cast<long>(num.int_digits.size()) - 1 - static_cast<long>(lead);
    if (magnitude > 0) return ReadFailure::RealRange;
    d = 0.0;
  } else if (r.ec != std::errc()) {
    return ReadFailure::InvalidNumber;
  }
  if (std::fabs(d) >= kSingleOverflow) return ReadFailure::RealRange;
  v = static_cast<float>(num.negative ? -d : d);
  return ReadFailure::None;
}

// An integer may carry an exponent; the value is truncated toward zero.
ReadFailure parse_int(std::string_view t, std::int32_t& v) {
  Numeral num;
  if (const ReadFailure e = parse_numeral(t, true, num); e != ReadFailure::None) return e;
  std::string_view digits = num.int_digits;
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  std::uint64_t mag = 0;
  if (!digits.empty()) {
    const long keep = static_cast<long>(digits.size()) + num.exponent;
    if (keep > 10) return ReadFailure::IntegerRange;
    for (long k = 0; k < keep; ++k) {
      mag = mag * 10 + (k < static_cast<long>(digits.size()) ? static_cast<std::uint64_t>(digits[static_cast<std::size_t>(k)] - '0') : 0);
    }
  }
  if (mag > (num.negative ? 2147483648ull : 2147483647ull)) return ReadFailure::IntegerRange;
  v = num.negative ? static_cast<std::int32_t>(0 - mag) : static_cast<std::int32_t>(mag);
  return ReadFailure::None;
}

FailureText failure_text(ReadFailure f, std::string_view read_op) {
  constexpr std::string_view kList = "incomprehensible list input";
  switch (f) {
    case ReadFailure::None:
      break;
    case ReadFailure::EndOfFile:
      return {read_op, "end of file"};
    case ReadFailure::InvalidNumber:
      return {"invalid number", kList};
    case ReadFailure::ExponentField:
      return {"exponent field", kList};
    case ReadFailure::InvalidInteger:
      return {"invalid integer", "read unexpected character"};
    case ReadFailure::IntegerRange:
      return {"invalid integer", "integer out of range"};
    case ReadFailure::RealRange:
      return {"invalid number", "real out of range"};
    case ReadFailure::BadRepeat:
      return {"bad repetition count", kList};
    case ReadFailure::RecordTooLong:
      return {read_op, "record longer than 1048576 characters"};
  }
  return {read_op, ""};
}

namespace {

bool is_separator(int ch) { return ch == -1 || ch == ' ' || ch == '\t' || ch == '\n' || ch == ',' || ch == '/'; }

// Carries a failure out of the reader to read_list.
struct Failed {
  ReadFailure why;
};

class ListReader {
 public:
  explicit ListReader(CharSource& in) : in_(in) {}

  ListResult read(std::span<const Target> targets) {
    ListResult result;
    try {
      for (const Target& t : targets) {
        if (repeat_left_ == 0) {
          if (!next_value(t)) break;  // a slash ends the read
        }
        --repeat_left_;
        if (!null_) {
          assign(t);
          ++result.count;
        }
      }
      pad_chars(targets);
      result.ended = !skip_line();
    } catch (const Failed& f) {
      pad_chars(targets);
      result.failure = f.why;
    }
    return result;
  }

 private:
  [[noreturn]] static void fail(ReadFailure f) { throw Failed{f}; }

  static void pad_chars(std::span<const Target> targets) {
    for (const Target& t : targets) {
      if (t.kind == Target::Kind::Chars) t.c.s->resize(t.c.len, ' ');
    }
  }

  int peek() { return in_.peek(); }
  // Consumes `ch`, the character peek() returned, counting the line's length.
  void advance(int ch) {
    if (ch == '\n') {
      line_length_ = 0;
    } else if (++line_length_ > kMaxRecordLength) {
      fail(ReadFailure::RecordTooLong);
    }
    in_.advance();
  }

  // Skips the rest of the current line and its line end; false when the
  // input ends first.
  bool skip_line() {
    int ch;
    while ((ch = peek()) != -1 && ch != '\n') advance(ch);
    if (ch == -1) return false;
    advance(ch);
    return true;
  }

  void skip_blanks() {
    int ch;
    while ((ch = peek()) == ' ' || ch == '\t' || ch == '\n') advance(ch);
  }

  // Reads the next value or null (with its repeat count); false at a slash.
  bool next_value(const Target& t) {
    skip_blanks();
    if (after_value_ && peek() == ',') {
      advance(',');
      skip_blanks();
    }
    after_value_ = false;
    const int ch = peek();
    if (ch == -1) fail(ReadFailure::EndOfFile);
    if (ch == '/') {
      advance(ch);
      return false;
    }
    repeat_left_ = 1;
    value_.clear();
    quoted_ = false;
    if (ch == ',') {
      advance(ch);
      null_ = true;
      return true;
    }
    const bool chars = t.kind == Target::Kind::Chars;
    std::string raw;
    for (int c = peek(); !is_separator(c); c = peek()) {
      if ((c == '\'' || c == '"') && chars && quote_may_start(raw)) {
        advance(c);
        read_quoted(static_cast<char>(c));
        quoted_ = true;
        break;
      }
      raw += static_cast<char>(c);
      advance(c);
    }
    after_value_ = true;
    std::string_view v = raw;
    const std::size_t star = raw.find('*');
    if (star != std::string::npos) {
      const std::string_view prefix = v.substr(0, star);
      bool digits = !prefix.empty();
      for (char p : prefix) digits = digits && is_digit(p);
      // For a character item a word with an asterisk is only a word.
      if (digits || !chars) {
        if (!digits) fail(ReadFailure::BadRepeat);
        long r = 0;
        for (char p : prefix) {
          r = r * 10 + (p - '0');
          if (r > 2147483647L) fail(ReadFailure::BadRepeat);
        }
        if (r == 0) fail(ReadFailure::BadRepeat);
        repeat_left_ = static_cast<int>(r);
        v = v.substr(star + 1);
      }
    }
    if (!quoted_) value_.assign(v);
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
      const int c = peek();
      if (c == -1) fail(ReadFailure::EndOfFile);
      advance(c);
      if (c == q) {
        if (peek() != q) return;
        advance(q);
        value_ += q;
      } else if (c != '\n') {
        if (value_.size() >= kMaxRecordLength) fail(ReadFailure::RecordTooLong);
        value_ += static_cast<char>(c);
      }
    }
  }

  void assign(const Target& t) {
    ReadFailure e = ReadFailure::None;
    switch (t.kind) {
      case Target::Kind::Real: {
        float v = 0.0f;
        e = quoted_ ? ReadFailure::InvalidNumber : parse_real(value_, v);
        if (e == ReadFailure::None) *t.r = v;
        break;
      }
      case Target::Kind::Int: {
        std::int32_t v = 0;
        e = quoted_ ? ReadFailure::InvalidNumber : parse_int(value_, v);
        if (e == ReadFailure::None) *t.i = v;
        break;
      }
      case Target::Kind::Chars:
        t.c.s->assign(value_, 0, std::min(value_.size(), t.c.len));
        t.c.s->resize(t.c.len, ' ');
        break;
    }
    if (e != ReadFailure::None) fail(e);
  }

  CharSource& in_;
  std::size_t line_length_ = 0;
  int repeat_left_ = 0;
  bool null_ = false;
  bool quoted_ = false;
  bool after_value_ = false;
  std::string value_;
};

// A text as a source, with "\r\n" seen as '\n' as in files.
class TextSource final : public CharSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  int peek() override {
    if (pos_ >= text_.size()) return -1;
    const char ch = text_[pos_];
    if (ch == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') return '\n';
    return static_cast<unsigned char>(ch);
  }
  void advance() override {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }
  std::size_t pos() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

ListResult read_list(CharSource& in, std::span<const Target> targets) {
  ListReader reader(in);
  return reader.read(targets);
}

TextListResult read_list(std::string_view text, std::span<const Target> targets) {
  TextSource source(text);
  TextListResult r;
  static_cast<ListResult&>(r) = read_list(source, targets);
  r.consumed = source.pos();
  return r;
}

}  // namespace rec
