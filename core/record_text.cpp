/*
 * Builds record text in memory. A float's exact decimal expansion, rounded half away from zero,
 * feeds both the free-form real text and the Fw.d field, while integers are written from their
 * magnitude's digits. Free-form output packs items into records of 80 columns. Formatted output
 * parses a format text once into a tree of F, I, A and group nodes and caches it. An emitter then
 * walks that tree, taking one item per data descriptor and starting a new record at the reversion
 * point whenever items remain after a pass.
 */
#include "core/record_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <utility>

namespace rec::text {

namespace {

// ------------------------------------------------ exact decimal expansion --
// The exact decimal value of a float's magnitude: 0.d[0]d[1]...d[n-1] x
// 10^point, no leading or trailing zero digits; n == 0 for zero. A float is
// m x 2^e with m < 2^24, so its expansion is finite: at most 39 digits for
// the largest value and 105 significant digits for the smallest.
struct Decimal {
  // Digits are stored before trailing zeros are trimmed, so the array must also hold the zero
  // padding of the last nine-digit limb (at most 12 limbs, 108 digits).
  std::array<char, 128> d{};
  int n = 0;
  int point = 0;
};

// Each limb holds nine decimal digits. Since 2^29 x 10^9 plus a carry fits in 64 bits, mul takes
// factors up to 2^29, and 5^12 is below that.
constexpr std::uint32_t kLimbBase = 1000000000u;

Decimal exact_decimal(float v) {
  Decimal r;
  // Both callers test for NaN and infinity first, so a biased exponent of 255 never arrives here.
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const std::uint32_t frac = bits & 0x7fffffu;
  const int biased = static_cast<int>((bits >> 23) & 0xffu);
  // A biased exponent of zero is a subnormal, with no implicit bit and the fixed exponent -149.
  // Otherwise the implicit bit is added and e is biased - 150, so 1.0f (biased 127) is 0x800000 x
  // 2^-23.
  std::uint32_t m = biased == 0 ? frac : (frac | 0x800000u);
  int e = biased == 0 ? -149 : biased - 150;
  // Zero of either sign returns with n == 0.
  if (m == 0) return r;
  // Dropping trailing zero bits shortens the multiplications: 0.5f becomes m = 1, e = -1, and 1.0f
  // becomes m = 1, e = 0.
  while ((m & 1u) == 0) {
    m >>= 1;
    ++e;
  }
  // m x 2^e as an integer in base 10^9 (little-endian limbs): for e < 0 the
  // value is m x 5^-e / 10^-e, so the digits are those of m x 5^-e.
  std::array<std::uint32_t, 16> limb{};
  // Sixteen limbs allow 144 digits, more than the 105 that the smallest subnormal needs.
  int nl = 1;
  limb[0] = m;
  // Multiplies the little-endian limb number in place by f, appending new limbs for what the final
  // carry leaves.
  auto mul = [&](std::uint32_t f) {
    std::uint64_t carry = 0;
    for (int i = 0; i < nl; ++i) {
      const std::uint64_t t = std::uint64_t{limb[i]} * f + carry;
      limb[i] = static_cast<std::uint32_t>(t % kLimbBase);
      carry = t / kLimbBase;
    }
    while (carry != 0) {
      limb[nl++] = static_cast<std::uint32_t>(carry % kLimbBase);
      carry /= kLimbBase;
    }
  };
  int exp10 = 0;
  // For e >= 0 the integer is multiplied by 2 in steps of 2^29. For e < 0 it is multiplied by 5 in
  // steps of 5^12, with the point moved e places, so 0.5f becomes the integer 5 with exp10 = -1.
  if (e >= 0) {
    int k = e;
    for (; k >= 29; k -= 29) mul(1u << 29);
    if (k > 0) mul(1u << k);
  } else {
    static constexpr std::array<std::uint32_t, 13> kPow5 = {
        1u, 5u, 25u, 125u, 625u, 3125u, 15625u, 78125u, 390625u, 1953125u, 9765625u, 48828125u, 244140625u};
    int k = -e;
    exp10 = e;
    for (; k >= 12; k -= 12) mul(kPow5[12]);
    if (k > 0) mul(kPow5[static_cast<std::size_t>(k)]);
  }
  // Digits, most significant limb first.
  char top[10];
  int tn = 0;
  // The top limb's digits come out least significant first into top, then are copied back
  // reversed, so no leading zero is stored.
  for (std::uint32_t t = limb[static_cast<std::size_t>(nl - 1)]; t != 0; t /= 10) top[tn++] = static_cast<char>('0' + t % 10);
  while (tn > 0) r.d[static_cast<std::size_t>(r.n++)] = top[--tn];
  for (int i = nl - 2; i >= 0; --i) {
    std::uint32_t t = limb[static_cast<std::size_t>(i)];
    // Lower limbs always give exactly nine digits, written right to left so their inner and
    // leading zeros are kept.
    for (int j = 8; j >= 0; --j) {
      r.d[static_cast<std::size_t>(r.n + j)] = static_cast<char>('0' + t % 10);
      t /= 10;
    }
    r.n += 9;
  }
  // For 0.5f there is one digit, 5, so point = 1 + (-1) = 0, that is 0.5 x 10^0.
  r.point = r.n + exp10;
  while (r.n > 0 && r.d[static_cast<std::size_t>(r.n - 1)] == '0') --r.n;
  return r;
}

// Keeps the first `keep` digits, rounding half away from zero. The expansion
// is exact, so the digit after the last kept one decides alone.
void round_digits(Decimal& x, int keep) {
  if (keep >= x.n) return;
  // A negative keep puts the first digit more than a place beyond the last place kept. The value
  // is then below half of that place and rounds to zero.
  if (keep < 0) {
    x.n = 0;
    return;
  }
  const bool up = x.d[static_cast<std::size_t>(keep)] >= '5';
  x.n = keep;
  if (up) {
    // Rounding up carries through trailing 9s. For F5.2, the digits 996 with point 0 kept to two
    // become the single digit 1 with point 1, that is 1.00.
    int i = keep - 1;
    while (i >= 0 && x.d[static_cast<std::size_t>(i)] == '9') --i;
    if (i < 0) {
      x.d[0] = '1';
      x.n = 1;
      x.point += 1;
    } else {
      ++x.d[static_cast<std::size_t>(i)];
      x.n = i + 1;
    }
  }
  while (x.n > 0 && x.d[static_cast<std::size_t>(x.n - 1)] == '0') --x.n;
}

// Writes the free-form text of a real into buf (at least 24 chars); returns its length.
int real_chars(char* buf, float v) {
  int len = 0;
  buf[len++] = ' ';
  // The sign column holds '-' only when v < 0, so -0.0f prints like 0.
  buf[len++] = v < 0.0f ? '-' : ' ';
  if (std::isnan(v)) {
    buf[1] = ' ';
    std::memcpy(buf + len, "NaN", 3);
    return len + 3;
  }
  if (std::isinf(v)) {
    std::memcpy(buf + len, "Infinity", 8);
    return len + 8;
  }
  // Zero prints as the blank, the sign column and "0.".
  if (v == 0.0f) {
    buf[len++] = '0';
    buf[len++] = '.';
    return len;
  }
  Decimal x = exact_decimal(v);
  // After rounding to nine significant digits, the decimal exponent picks the form. It is fixed
  // for 1e-4 <= |v| < 1e9, otherwise d.ddddE followed by a sign and three exponent digits.
  round_digits(x, 9);
  const int exponent = x.point - 1;
  const char* d = x.d.data();
  if (exponent >= -4 && exponent < 9) {
    if (exponent >= 0) {
      // Positions past the rounded digits are zeros, so 100 (digit 1, point 3) prints as "100.".
      for (int i = 0; i <= exponent; ++i) buf[len++] = i < x.n ? d[i] : '0';
      buf[len++] = '.';
      for (int i = exponent + 1; i < x.n; ++i) buf[len++] = d[i];
    } else {
      // For 0.001 (exponent -3), two zeros follow "0." before the digit 1.
      buf[len++] = '0';
      buf[len++] = '.';
      for (int i = 0; i < -exponent - 1; ++i) buf[len++] = '0';
      for (int i = 0; i < x.n; ++i) buf[len++] = d[i];
    }
  } else {
    // 1e10 prints as "1.E+010". The exponent always takes three digits, with leading zeros.
    buf[len++] = d[0];
    buf[len++] = '.';
    for (int i = 1; i < x.n; ++i) buf[len++] = d[i];
    buf[len++] = 'E';
    buf[len++] = exponent < 0 ? '-' : '+';
    const int a = exponent < 0 ? -exponent : exponent;
    buf[len++] = static_cast<char>('0' + a / 100);
    buf[len++] = static_cast<char>('0' + a / 10 % 10);
    buf[len++] = static_cast<char>('0' + a % 10);
  }
  return len;
}

// Decimal digits of a magnitude into buf (right to left); returns the count.
int magnitude_digits(char* buf, std::uint32_t a) {
  // The do-while still writes the digit 0 for zero.
  char tmp[10];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + a % 10);
    a /= 10;
  } while (a != 0);
  for (int i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
  return n;
}

std::uint32_t magnitude(std::int32_t v) {
  // Negating in unsigned arithmetic gives INT32_MIN its magnitude 2147483648, which no int32 can
  // hold.
  return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

}  // namespace

void append_real(std::string& out, float v) {
  // The longest real text, in exponent form, is 17 characters.
  char buf[32];
  out.append(buf, static_cast<std::size_t>(real_chars(buf, v)));
}

void append_f(std::string& out, float v, int w, int d) {
  // NaN and the infinities are right-justified words, or w asterisks when the word is wider than
  // the field.
  if (!std::isfinite(v)) {
    const char* t = std::isnan(v) ? "NaN" : (v < 0.0f ? "-Inf" : "Inf");
    const int n = static_cast<int>(std::strlen(t));
    if (n > w) {
      out.append(static_cast<std::size_t>(w), '*');
    } else {
      out.append(static_cast<std::size_t>(w - n), ' ');
      out.append(t);
    }
    return;
  }
  Decimal x = exact_decimal(v);
  // Keeping point + d digits rounds at the d-th decimal place. For 0.05f (exact digits
  // 500000007..., point -1) with d = 3, two digits are kept: 50, trimmed to 5.
  round_digits(x, x.point + d);
  // Step 1: the digits, at least one before the point, exactly d after it.
  // A float has at most 39 digits before the point.
  std::string long_digits;
  char small[128];
  // The size covers the integer part (at least one column), the point and d decimals. The parser
  // allows d up to 1000000, so large fields move to a heap string.
  const std::size_t size = static_cast<std::size_t>(std::max(x.point, 1) + 1 + d);
  char* digits = small;
  if (size > sizeof small) {
    long_digits.resize(size);
    digits = long_digits.data();
  }
  std::size_t len = 0;
  // A value below 1, or one rounded to zero, gets a single leading 0.
  if (x.n == 0 || x.point <= 0) {
    digits[len++] = '0';
  } else {
    for (int i = 0; i < x.point; ++i) digits[len++] = i < x.n ? x.d[static_cast<std::size_t>(i)] : '0';
  }
  digits[len++] = '.';
  // Decimal positions before the first digit (p < 0) and past the last are zeros. For 0.05f with d
  // = 3, p runs -1, 0, 1 and the text is 0.050.
  for (int j = 0; j < d; ++j) {
    const int p = x.point + j;
    digits[len++] = (x.n > 0 && p >= 0 && p < x.n) ? x.d[static_cast<std::size_t>(p)] : '0';
  }
  // Step 2: a value that rounds to all zeros has no sign.
  const bool negative = v < 0.0f && x.n > 0;
  std::size_t n = len + (negative ? 1 : 0);
  std::size_t skip = 0;
  const auto width = static_cast<std::size_t>(w);
  // A field one column too wide whose leading digit is the optional 0 drops that 0, so 0.5 in F3.2
  // is ".50" and -0.5 in F4.2 is "-.50". Any other overflow fills the field with asterisks.
  if (n > width) {
    if (digits[0] == '0' && n == width + 1) {
      skip = 1;
      n = width;
    } else {
      out.append(width, '*');
      return;
    }
  }
  out.append(width - n, ' ');
  if (negative) out += '-';
  out.append(digits + skip, len - skip);
}

void append_i(std::string& out, std::int32_t v, int w) {
  char buf[12];
  const int n = magnitude_digits(buf, magnitude(v));
  const int len = n + (v < 0 ? 1 : 0);
  // A field that is too wide becomes w asterisks: -42 in I2 needs three columns.
  if (len > w) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (v < 0) out += '-';
  out.append(buf, static_cast<std::size_t>(n));
}

void append_freeform(std::string& out, std::span<const Item> items) {
  constexpr std::size_t kWidth = 80;
  std::size_t pos = 0;
  char buf[32];
  for (const Item& item : items) {
    std::string_view text;
    std::size_t fit = 0;
    switch (item.kind) {
      case Item::Kind::Chars:
        text = item.chars;
        fit = text.size();
        break;
      // An integer's text is a blank, an optional '-' and its digits, but only the digits count
      // toward the line-width test.
      case Item::Kind::Int: {
        int len = 0;
        buf[len++] = ' ';
        if (item.i < 0) buf[len++] = '-';
        const int n = magnitude_digits(buf + len, magnitude(item.i));
        fit = static_cast<std::size_t>(n);
        text = std::string_view(buf, static_cast<std::size_t>(len + n));
        break;
      }
      case Item::Kind::Real:
        text = std::string_view(buf, static_cast<std::size_t>(real_chars(buf, item.r)));
        fit = text.size();
        break;
    }
    // An item starts a new record when it would reach column 80. At pos 75, an integer with five
    // digits breaks the line; one with four digits does not.
    if (pos + fit >= kWidth) {
      out += '\n';
      pos = 0;
    }
    // A character item at the start of a record gets a leading blank; integers and reals already
    // begin with one.
    if (item.kind == Item::Kind::Chars && pos == 0) {
      out += ' ';
      pos = 1;
    }
    out.append(text);
    pos += text.size();
  }
  // The last record is ended too, so an empty item list still yields one '\n'.
  out += '\n';
}

// ------------------------------------------------------------ format text --
namespace {

// A recursive-descent reader of '(' list ')' with blanks allowed between tokens. Any error throws
// std::invalid_argument naming the whole text.
class FormatParser {
 public:
  explicit FormatParser(std::string_view t) : t_(t) {}

  Format parse() {
    Format f;
    skip();
    expect('(');
    f.nodes = list();
    expect(')');
    skip();
    // Only blanks may follow the closing parenthesis.
    if (i_ != t_.size()) fail();
    // The reversion point is the index of the last top-level group, or 0 when there is none. In
    // (2I5, 3(F8.3)) it is 1.
    for (std::size_t k = 0; k < f.nodes.size(); ++k) {
      if (f.nodes[k].kind == FormatNode::Kind::Group) f.reversion = k;
    }
    f.has_data = has_data(f.nodes);
    return f;
  }

 private:
  // A group holds data only through its children, so (()) has none while (A) has some.
  static bool has_data(const std::vector<FormatNode>& nodes) {
    for (const FormatNode& n : nodes) {
      if (n.kind != FormatNode::Kind::Group || has_data(n.children)) return true;
    }
    return false;
  }
  [[noreturn]] void fail() const { throw std::invalid_argument("bad format text: " + std::string(t_)); }
  void skip() {
    while (i_ < t_.size() && t_[i_] == ' ') ++i_;
  }
  char peek() {
    skip();
    return i_ < t_.size() ? t_[i_] : '\0';
  }
  void expect(char c) {
    if (peek() != c) fail();
    ++i_;
  }
  bool digit() { return peek() >= '0' && peek() <= '9'; }
  // Reads consecutive digits, skipping blanks only before the first. It fails above 1000000, so
  // the result fits an int.
  int number() {
    if (!digit()) fail();
    long v = 0;
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') {
      v = v * 10 + (t_[i_++] - '0');
      if (v > 1000000) fail();
    }
    return static_cast<int>(v);
  }
  std::vector<FormatNode> list() {
    std::vector<FormatNode> nodes;
    // An empty list, as in (), is allowed.
    if (peek() == ')') return nodes;
    for (;;) {
      nodes.push_back(element());
      if (peek() != ',') break;
      ++i_;
    }
    return nodes;
  }
  FormatNode element() {
    FormatNode n;
    // An optional repeat count comes first and must be positive.
    if (digit()) {
      n.repeat = number();
      if (n.repeat <= 0) fail();
    }
    const char c = peek();
    ++i_;
    switch (c) {
      case '(':
        n.kind = FormatNode::Kind::Group;
        n.children = list();
        expect(')');
        break;
      // F needs both w and d. w must be positive, while d may be zero.
      case 'F':
      case 'f':
        n.kind = FormatNode::Kind::F;
        n.w = number();
        expect('.');
        n.d = number();
        if (n.w <= 0) fail();
        break;
      case 'I':
      case 'i':
        n.kind = FormatNode::Kind::I;
        n.w = number();
        if (n.w <= 0) fail();
        break;
      // A bare A leaves w at 0, meaning the item's full length.
      case 'A':
      case 'a':
        n.kind = FormatNode::Kind::A;
        if (digit()) {
          n.w = number();
          if (n.w <= 0) fail();
        }
        break;
      default:
        fail();
    }
    return n;
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

// idx_ persists across run calls, so append_formatted can resume with the reversion nodes where
// the previous pass stopped.
class Emitter {
 public:
  Emitter(std::string& out, std::span<const Item> items) : out_(out), items_(items) {}
  std::size_t used() const { return idx_; }

  // Unrolls the nodes from `from` on; false when the items ran out at a data descriptor.
  bool run(const std::vector<FormatNode>& nodes, std::size_t from) {
    for (std::size_t k = from; k < nodes.size(); ++k) {
      const FormatNode& n = nodes[k];
      // Each repeat of a group runs all of its children again from the start.
      for (int r = 0; r < n.repeat; ++r) {
        if (n.kind == FormatNode::Kind::Group) {
          if (!run(n.children, 0)) return false;
        } else {
          // Running out of items at a data descriptor ends the output there; fields already
          // written stay in out.
          if (idx_ == items_.size()) return false;
          field(n, items_[idx_++]);
        }
      }
    }
    return true;
  }

 private:
  // An item its descriptor cannot show is written as a field of asterisks.
  void field(const FormatNode& n, const Item& item) {
    using K = FormatNode::Kind;
    if (n.kind == K::F && item.kind == Item::Kind::Real) {
      append_f(out_, item.r, n.w, n.d);
    } else if (n.kind == K::I && item.kind == Item::Kind::Int) {
      append_i(out_, item.i, n.w);
    } else if (n.kind == K::A && item.kind == Item::Kind::Chars) {
      const std::string_view s = item.chars;
      if (n.w == 0) {
        out_.append(s);
      } else if (static_cast<std::size_t>(n.w) > s.size()) {
        out_.append(static_cast<std::size_t>(n.w) - s.size(), ' ');
        out_.append(s);
      } else {
        out_.append(s.substr(0, static_cast<std::size_t>(n.w)));
      }
    } else {
      // A descriptor whose kind differs from the item's gives w asterisks, or one asterisk for a
      // bare A.
      out_.append(static_cast<std::size_t>(n.w > 0 ? n.w : 1), '*');
    }
  }

  std::string& out_;
  std::span<const Item> items_;
  std::size_t idx_ = 0;
};

}  // namespace

Format parse_format(std::string_view text) { return FormatParser(text).parse(); }

const Format& cached_format(std::string_view text) {
  // A program uses a handful of format texts; the last one used is checked first.
  static std::deque<std::pair<std::string, Format>> cache;
  // A deque keeps earlier entries in place when one is appended, so last and every returned
  // reference stay valid for the whole program.
  static const std::pair<std::string, Format>* last = nullptr;
  if (last != nullptr && last->first == text) return last->second;
  for (const auto& entry : cache) {
    if (entry.first == text) {
      last = &entry;
      return entry.second;
    }
  }
  // parse_format throws before emplace_back for a text it cannot read, so nothing is cached for
  // it.
  cache.emplace_back(std::string(text), parse_format(text));
  last = &cache.back();
  return last->second;
}

void append_formatted(std::string& out, const Format& format, std::span<const Item> items) {
  Emitter em(out, items);
  // The first pass starts at the first node; later passes start at the reversion node.
  std::size_t from = 0;
  for (;;) {
    const std::size_t before = em.used();
    if (!em.run(format.nodes, from)) break;
    if (em.used() == items.size()) break;
    // A pass that uses no item while items remain would repeat forever, so it throws instead.
    if (em.used() == before) throw std::invalid_argument("format text without data descriptors for the items");
    // Items remain, so the record is ended and the next one starts at the reversion node. For (I3)
    // with three integers this gives three records.
    out += '\n';
    from = format.reversion;
  }
  out += '\n';
}

}  // namespace rec::text

namespace rec {

std::string real_text(float v) {
  std::string s;
  text::append_real(s, v);
  return s;
}

std::string freeform_text(std::span<const Item> items) {
  std::string s;
  text::append_freeform(s, items);
  return s;
}

std::string formatted_text(std::string_view format, std::span<const Item> items) {
  std::string s;
  // The format text is parsed once and then taken from cached_format on later calls.
  text::append_formatted(s, text::cached_format(format), items);
  return s;
}

}  // namespace rec
