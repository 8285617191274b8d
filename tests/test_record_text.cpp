// Layout of records: the text of a real, free-form records with their
// 80-column wrap, and formatted records (F, I, A, repeat counts, sub-lists and
// reversion). Pure text builders; no unit is touched.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/record.h"
#include "core/record_text.h"

namespace {

using rec::Item;

std::string ff(std::initializer_list<Item> items) {
  return rec::freeform_text(std::span<const Item>(items.begin(), items.size()));
}
std::string fmt(std::string_view format, std::initializer_list<Item> items) {
  return rec::formatted_text(format, std::span<const Item>(items.begin(), items.size()));
}

struct RealCase {
  float v;
  const char* text;
};

TEST(RealText, NineSignificantDigitsOfTheExactValue) {
  const RealCase cases[] = {
      {0.5f, "  0.5"},
      {-2.25f, " -2.25"},
      {1.0f, "  1."},
      {100.0f, "  100."},
      {0.1f, "  0.100000001"},
      {2.0f / 3.0f, "  0.666666687"},
      {123456789.0f, "  123456792."},
      {0.0001f, "  9.99999975E-005"},
      {1.0e10f, "  1.E+010"},
      {1.5e-7f, "  1.50000005E-007"},
      {0.0f, "  0."},
      {-0.0f, "  0."},
      {-0.001f, " -0.00100000005"},
      {12345.678f, "  12345.6777"},
      // Exponent notation below 1e-4 and from 1e9 on; plain in between.
      {0.00015f, "  0.000150000007"},
      {999999936.0f, "  999999936."},
      {1.0e9f, "  1.E+009"},
      {std::ldexp(1.0f, -20), "  9.53674316E-007"},
      {std::numeric_limits<float>::max(), "  3.40282347E+038"},
      {std::numeric_limits<float>::denorm_min(), "  1.40129846E-045"},
      {std::nextafter(1.0f, 0.0f), "  0.99999994"},
      // Exactly halfway at the ninth digit: away from zero (the C library's
      // "%.9g" gives 100000.312 and 0.110351562).
      {100000.3125f, "  100000.313"},
      {-100000.3125f, " -100000.313"},
      {0.1103515625f, "  0.110351563"},
      {1234567.125f, "  1234567.13"},
      // Not finite.
      {std::numeric_limits<float>::infinity(), "  Infinity"},
      {-std::numeric_limits<float>::infinity(), " -Infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "  NaN"},
  };
  for (const RealCase& c : cases) EXPECT_EQ(rec::real_text(c.v), c.text) << "value " << c.v;
}

TEST(RealText, AtMostSeventeenCharacters) {
  std::uint32_t bits = 0x00000001u;
  for (int k = 0; k < 200000; ++k, bits += 0x9e37u * 1021u) {
    const float v = std::bit_cast<float>(bits);
    if (!std::isfinite(v)) continue;
    ASSERT_LE(rec::real_text(v).size(), 17u) << rec::real_text(v);
  }
}

struct FieldCase {
  float v;
  const char* format;
  const char* field;
};

TEST(FormattedWrite, FFields) {
  const FieldCase cases[] = {
      {0.12345f, "(F8.5)", " 0.12345"},
      {-0.12345f, "(F8.5)", "-0.12345"},
      {1.5f, "(F8.5)", " 1.50000"},
      {123.0f, "(F8.5)", "********"},
      {0.5f, "(F6.4)", "0.5000"},
      {-0.5f, "(F6.4)", "-.5000"},
      {123.456f, "(F6.2)", "123.46"},
      {1234.5f, "(F6.2)", "******"},
      {0.0f, "(F6.2)", "  0.00"},
      {-0.0f, "(F6.2)", "  0.00"},
      {3.7f, "(F6.0)", "    4."},
      {21.5f, "(F12.4)", "     21.5000"},
      {-0.00001f, "(F8.4)", "  0.0000"},
      {-0.4f, "(F6.0)", "    0."},
      {123.4568f, "(F12.4)", "    123.4568"},
      // Halfway at the last digit rounds away from zero (the C library gives 0.12 and 2.).
      {0.125f, "(F5.2)", " 0.13"},
      {-0.125f, "(F5.2)", "-0.13"},
      {2.5f, "(F3.0)", " 3."},
      {0.5f, "(F2.0)", "1."},
      {-0.5f, "(F3.0)", "-1."},
      // The leading zero goes only when exactly one column is missing.
      {0.5f, "(F3.2)", ".50"},
      {0.5f, "(F2.2)", "**"},
      {-0.25f, "(F4.2)", "-.25"},
      {9.5f, "(F2.0)", "**"},
      {9.5f, "(F3.0)", "10."},
      {999.996f, "(F6.2)", "******"},
      {99.996f, "(F6.2)", "100.00"},
      // Digits beyond a double's 17 come from the exact value.
      {std::numeric_limits<float>::max(), "(F42.1)", " 340282346638528859811704183484516925440.0"},
      {std::numeric_limits<float>::infinity(), "(F6.2)", "   Inf"},
      {-std::numeric_limits<float>::infinity(), "(F3.2)", "***"},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(fmt(c.format, {c.v}), std::string(c.field) + "\n") << c.v << " in " << c.format;
  }
}

TEST(FormattedWrite, IAndAFields) {
  struct Case {
    std::string format;
    std::vector<Item> items;
    const char* record;
  };
  const std::string one = "x";
  const std::string longer = "xyz";
  const std::string blanks = "ab ";
  const std::vector<Case> cases = {
      {"(I2)", {Item(1)}, " 1"},
      {"(I2)", {Item(-5)}, "-5"},
      {"(I2)", {Item(100)}, "**"},
      {"(I2)", {Item(-10)}, "**"},
      {"(I3)", {Item(0)}, "  0"},
      {"(I11)", {Item(std::numeric_limits<std::int32_t>::min())}, "-2147483648"},
      {"(A3)", {Item(one)}, "  x"},
      {"(A1)", {Item(longer)}, "x"},
      {"(A)", {Item(blanks)}, "ab "},
      {"(1A)", {Item(blanks)}, "ab "},
      {"(1A4)", {Item(blanks)}, " ab "},
      {"(A2)", {Item(blanks)}, "ab"},
      // Items their descriptor cannot show: asterisks.
      {"(I3)", {Item(1.5f)}, "***"},
      {"(A)", {Item(3)}, "*"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rec::formatted_text(c.format, c.items), std::string(c.record) + "\n") << c.format;
  }
}

TEST(FormattedWrite, RecordsOfTheSuite) {
  EXPECT_EQ(fmt("(I2,A1,I2,A1,F12.4)", {1, " ", 2, " ", 123.4568f}), " 1  2     123.4568\n");
  // Four values of a 64-value format: the record ends with the items.
  EXPECT_EQ(fmt("(64(F6.2,1A))", {1.0f, " ", -2.5f, " ", 0.0f, " ", 1000.0f, " "}),
            "  1.00  -2.50   0.00 ****** \n");
  EXPECT_EQ(fmt("(1A,1A4,4(F8.4,A3),A3)", {"T", " |  ", 1.0f, "   ", 2.0f, "   ", 3.0f, "   ", 4.0f, "   ", "G"}),
            "T |    1.0000     2.0000     3.0000     4.0000     G\n");
  EXPECT_EQ(fmt("(6(F8.5,A1),A6,F10.4)",
                {0.5f, " ", 0.25f, " ", -1.0f, " ", 0.0f, " ", 2.0f, " ", 3.0f, " ", "diff: ", 21.5f}),
            " 0.50000  0.25000 -1.00000  0.00000  2.00000  3.00000 diff:    21.5000\n");
}

TEST(FormattedWrite, UnrollingAndReversion) {
  struct Case {
    const char* format;
    std::vector<Item> items;
    const char* text;
  };
  const std::vector<Case> cases = {
      // Descriptors after the last used one have no effect.
      {"(F5.1,A3)", {Item(1.0f)}, "  1.0\n"},
      {"(I2,A3)", {}, "\n"},
      {"(2(A1,2(I1)))", {"a", 1, 2, "b", 3, 4}, "a12b34\n"},
      // Reversion to the last outermost sub-list, with its repeat count.
      {"(A2,2(I2),A1)", {"ab", 1, 2, "x", 3, 4, "y", 5}, "ab 1 2x\n 3 4y\n 5\n"},
      {"(I1,2(A1,2(I1)))", {1, "a", 2, 3, "b", 4, 5, "c", 6}, "1a23b45\nc6\n"},
      // No sub-list: from the beginning.
      {"(I3)", {1, 2, 3}, "  1\n  2\n  3\n"},
      {"(2I2)", {1, 2, 3}, " 1 2\n 3\n"},
      // Items ending exactly at the closing parenthesis: one record.
      {"(I1,I1)", {1, 2}, "12\n"},
      {"( 2 ( F4.1 , A1 ) )", {1.0f, ",", 2.0f, ";"}, " 1.0, 2.0;\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(rec::formatted_text(c.format, c.items), c.text) << c.format;
}

TEST(FormattedWrite, UnreadableFormatTexts) {
  for (const char* f : {"", "I2", "(I2", "(Q2)", "(F6)", "(0I2)", "(I2))", "(I0)"}) {
    EXPECT_THROW(rec::text::parse_format(f), std::invalid_argument) << f;
  }
  const Item one[] = {Item(1)};
  EXPECT_THROW(rec::formatted_text("()", one), std::invalid_argument);
}

TEST(FreeFormWrite, ItemsAndBlanks) {
  struct Case {
    std::vector<Item> items;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{"Starting point bit ", 3}, " Starting point bit  3\n"},
      {{"pb: ", 0.5f, 0.25f}, " pb:   0.5  0.25\n"},
      {{}, "\n"},
      {{1.0f, 0.0f}, "  1.  0.\n"},
      {{-5, 0, 12}, " -5 0 12\n"},
      {{"ala", "arg", 6.5f, "matrix 1"}, " alaarg  6.5matrix 1\n"},
      {{2.5f, "x", "y"}, "  2.5xy\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(rec::freeform_text(c.items), c.text);
}

TEST(FreeFormWrite, WrapsAtEightyColumns) {
  const float r = 0.123456789f;  // 13 characters
  const std::string r13 = "  0.123456791";
  ASSERT_EQ(rec::real_text(r), r13);
  // "y:" ends at 3, five reals reach 68, a sixth would reach 81.
  EXPECT_EQ(ff({"y:", r, r, r, r, r, r, r}), " y:" + r13 + r13 + r13 + r13 + r13 + "\n" + r13 + r13 + "\n");
  // Reaching exactly 80 wraps too.
  const std::string label66(66, 'L');
  EXPECT_EQ(ff({label66, r}), " " + label66 + "\n" + r13 + "\n");
  EXPECT_EQ(ff({std::string(65, 'L'), r}), " " + std::string(65, 'L') + r13 + "\n");
  // An integer fits by its digits alone, so a record may reach 80 characters.
  const std::string label77(77, 'L');
  EXPECT_EQ(ff({label77, 5, 6}), " " + label77 + " 5\n 6\n");
  // A character item opening a record gets the leading blank.
  EXPECT_EQ(ff({r, r, r, r, r, r, "ab"}), r13 + r13 + r13 + r13 + r13 + r13 + "\n ab\n");
  // A character item too long for any record ends the (empty) record first.
  const std::string label80(80, 'L');
  EXPECT_EQ(ff({label80}), "\n " + label80 + "\n");
}

TEST(FreeFormWrite, FourHundredRealsAreNeverSplit) {
  std::vector<Item> items;
  std::vector<float> values;
  for (int k = 0; k < 400; ++k) values.push_back(static_cast<float>(k % 37) * -0.731f + 1.0e-3f * static_cast<float>(k));
  for (float v : values) items.emplace_back(v);
  const std::string text = rec::freeform_text(items);
  std::string joined;
  std::size_t start = 0;
  int records = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = text.substr(start, end - start);
    EXPECT_LE(line.size(), 79u);
    EXPECT_EQ(line[0], ' ');
    joined += line;
    start = end + 1;
    ++records;
  }
  std::string expected;
  for (float v : values) expected += rec::real_text(v);
  EXPECT_EQ(joined, expected);  // every value whole, in order
  EXPECT_GT(records, 60);
}

}  // namespace

TEST(CharacterValue, TrailingBlanksGoLeadingAndInnerBlanksStay) {
  struct Case {
    std::string_view held, value;
  };
  const Case cases[] = {
      {"ugc.dat       ", "ugc.dat"}, {"  my code.dat  ", "  my code.dat"}, {"              ", ""},
      {"", ""},                      {"tab\t ", "tab\t"},                  {"x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(rec::without_trailing_blanks(c.held), c.value) << '"' << c.held << '"';
}
