// Free-form and formatted input read from files: separators, slashes, nulls,
// repeat counts, quoted strings, exponents, line ends and what a read leaves
// for the next one. Failures end the program and are tested through the
// record driver (test_record_io).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/record.h"
#include "support/read_targets.h"
#include "support/run_program.h"

namespace {

using testsupport::TempDir;

constexpr int kUnit = 20;

// One free-form read from unit kUnit of the targets named by `kinds` ("r",
// "i", "cN"; see testsupport::ReadTargets): the count, then each target's value.
std::vector<std::string> read_once(const std::vector<std::string>& kinds) {
  testsupport::ReadTargets read(kinds);
  const int n = rec::read_targets(kUnit, read.targets());
  return read.values(n);
}

class FileInput : public ::testing::Test {
 protected:
  void input(const std::string& text) {
    testsupport::write_file(dir_ / "in.dat", text);
    rec::open(kUnit, (dir_ / "in.dat").string());
  }
  void TearDown() override { rec::close(kUnit); }

  TempDir dir_;
};

struct ReadCase {
  std::string input;
  std::vector<std::vector<std::string>> reads;     // kinds of each read in turn
  std::vector<std::vector<std::string>> expected;  // count and values of each read
};

TEST_F(FileInput, FreeFormReads) {
  const std::vector<ReadCase> cases = {
      // The rest of the line after the last item is discarded.
      {"2.5,7\n3\n", {{"r"}, {"i"}}, {{"1", "2.5"}, {"1", "3"}}},
      {"1 2 3 4\n5\n", {{"r", "r"}, {"r"}}, {{"2", "1.", "2."}, {"1", "5."}}},
      // A slash ends the read; the targets keep their values.
      {"/\n4\n", {{"r"}, {"r"}}, {{"0", "9."}, {"1", "4."}}},
      {"1 / 5\n6\n", {{"r", "r", "r"}, {"r"}}, {{"1", "1.", "9.", "9."}, {"1", "6."}}},
      {"ab/cd\n", {{"c2", "c2"}}, {{"1", "[ab]", "[  ]"}}},
      // Null values keep the values; a single comma after a value only separates.
      {"1,,3\n", {{"r", "r", "r"}}, {{"2", "1.", "9.", "3."}}},
      {",2\n", {{"i", "i"}}, {{"1", "9", "2"}}},
      {"1 ,\n,3\n", {{"r", "r", "r"}}, {{"2", "1.", "9.", "3."}}},
      {"1,\n2\n", {{"r", "r"}}, {{"2", "1.", "2."}}},
      // Repeat counts: r*v and r* (nulls); a repeat may outlast the line's use.
      {"3*0.5\n", {{"r", "r", "r"}}, {{"3", "0.5", "0.5", "0.5"}}},
      {"3* 4\n", {{"r", "r", "r", "r"}}, {{"1", "9.", "9.", "9.", "4."}}},
      {"2*5\n7\n", {{"i", "i", "i"}}, {{"3", "5", "5", "7"}}},
      {"3*1\n8\n", {{"i", "i"}, {"i"}}, {{"2", "1", "1"}, {"1", "8"}}},
      {"2*'ab' x\n", {{"c3", "c3", "c3"}}, {{"3", "[ab ]", "[ab ]", "[x  ]"}}},
      // Values on later lines.
      {"1\n\n  2\n", {{"r", "r"}}, {{"2", "1.", "2."}}},
      {"\t1\t2\n", {{"i", "i"}}, {{"2", "1", "2"}}},
      // Exponents: E, e, D, d, and a sign right after the digits.
      {"1.5-3\n", {{"r"}}, {{"1", "0.00150000001"}}},
      {"1.5D2 1.5d-2 -.5 5. +3 2e+1\n", {{"r", "r", "r", "r", "r", "r"}},
       {{"6", "150.", "0.0149999997", "-0.5", "5.", "3.", "20."}}},
      // Integers with exponents, truncated toward zero.
      {"1e2 15e-1 -19e-1 7d0 2E+1 3-1\n", {{"i", "i", "i", "i", "i", "i"}},
       {{"6", "100", "1", "-1", "7", "20", "0"}}},
      {"-2147483648 2147483647 +0\n", {{"i", "i", "i"}}, {{"3", "-2147483648", "2147483647", "0"}}},
      // Decimal -> double -> single: the decimal lies just above halfway between
      // 1 and the next float, but its double is exactly halfway.
      {"1.0000000596046447753906251\n", {{"r"}}, {{"1", "1."}}},
      {"0.1\n", {{"r"}}, {{"1", "0.100000001"}}},
      // Character items: one word unquoted, quoted strings with blanks,
      // doubled quotes and line ends dropped.
      {"two words\n", {{"c8"}}, {{"1", "[two     ]"}}},
      {"'two words'\n", {{"c10"}}, {{"1", "[two words ]"}}},
      {"'two words'\n", {{"c8"}}, {{"1", "[two word]"}}},
      {"'it''s'\n", {{"c6"}}, {{"1", "[it's  ]"}}},
      {"\"x y\" \"a\"\"b\"\n", {{"c4", "c4"}}, {{"2", "[x y ]", "[a\"b ]"}}},
      {"'a\nb' c\n", {{"c3", "c1"}}, {{"2", "[ab ]", "[c]"}}},
      {"ab,cd\n", {{"c2", "c2"}}, {{"2", "[ab]", "[cd]"}}},
      {"ugc.dat\n", {{"c14"}}, {{"1", "[ugc.dat       ]"}}},
      // Carriage return before a line feed is not part of the record.
      {"1.5\r\n2\r\nabc\r\n", {{"r"}, {"i"}, {"c4"}}, {{"1", "1.5"}, {"1", "2"}, {"1", "[abc ]"}}},
      {"'a\r\nb'\r\n", {{"c2"}}, {{"1", "[ab]"}}},
      // A last line without a line end.
      {"4 5", {{"i", "i"}}, {{"2", "4", "5"}}},
  };
  for (const ReadCase& c : cases) {
    input(c.input);
    for (std::size_t k = 0; k < c.reads.size(); ++k) {
      EXPECT_EQ(read_once(c.reads[k]), c.expected[k]) << "input \"" << c.input << "\", read " << k;
    }
    rec::close(kUnit);
  }
}

TEST_F(FileInput, FourHundredRealsReadBackExactly) {
  std::vector<float> values(400);
  for (int k = 0; k < 400; ++k) values[static_cast<std::size_t>(k)] = 4.5f - 0.1f * static_cast<float>(k % 91) + 1.0e-7f * static_cast<float>(k);
  rec::open(kUnit, (dir_ / "m.dat").string());
  rec::write(kUnit, std::span<const float>(values));
  rec::rewind(kUnit);
  std::vector<float> back(400, 0.0f);
  EXPECT_EQ(rec::read(kUnit, std::span<float>(back)), 400);
  EXPECT_EQ(back, values);
}

TEST_F(FileInput, FormattedReads) {
  input("ALA \nab\nabcdefg\r\nx\r\n\n");
  const char* expected[] = {"[ALA ]", "[ab  ]", "[abcd]", "[x   ]", "[    ]"};
  for (const char* e : expected) {
    std::string s;
    rec::readf_chars(kUnit, "(4A)", s, 4);
    EXPECT_EQ("[" + s + "]", e);
  }
}

TEST_F(FileInput, FreeFormAfterFormatted) {
  input("header line\n 12 13\n");
  std::string s;
  rec::readf_chars(kUnit, "(24A)", s, 24);
  EXPECT_EQ(s, "header line             ");
  EXPECT_EQ(read_once({"i", "i"}), (std::vector<std::string>{"2", "12", "13"}));
}

}  // namespace
