// codelister end to end: the table "bitcodelist.prn" made into the bit-code
// list "bclist5.dat" (8152 entries, twelve records each, nucleotide-major).
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_program.h"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

constexpr int kEntries = 8152;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> example_table() {
  return lines_of(read_file(testsupport::example_workdir() / "bitcodelist.prn"));
}

std::string joined(const std::vector<std::string>& lines, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) s += lines[i] + "\n";
  return s;
}

}  // namespace

// Every table line is echoed, and its twelve pieces are written in the order
// T1 T2 T3 C1 C2 C3 A1 A2 A3 G1 G2 G3, taken from pieces 1 5 9 2 6 10 3 7 11 4 8 12.
TEST(Codelister, WritesTheTableNucleotideMajor) {
  TempDir dir;
  std::vector<std::string> table = example_table();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kEntries));
  table[0] = "abcdefghijklmnopqrstuvwx and more";  // characters past the 24th are ignored
  table[1] = "0001  10";                           // short: the missing pieces are blanks
  table.push_back("zzzzzzzzzzzzzzzzzzzzzzzz");      // line 8153 is never read
  write_file(dir / "bitcodelist.prn", joined(table, table.size()));
  // A longer list from an earlier run is cut after the new one.
  write_file(dir / "bclist5.dat", std::string(120000 * 4, 'x'));

  const auto r = run_program("codelister", dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  std::string echo = " abcdefghijklmnopqrstuvwx\n 0001  10                \n";
  for (int i = 2; i < kEntries; ++i) echo += " " + table[i] + "\n";
  EXPECT_EQ(r.out, echo);

  const std::vector<std::string> list = lines_of(read_file(dir / "bclist5.dat"));
  ASSERT_EQ(list.size(), static_cast<std::size_t>(12 * kEntries));
  const std::vector<std::string> first_two(list.begin(), list.begin() + 24);
  EXPECT_EQ(first_two, (std::vector<std::string>{
                           " ab", " ij", " qr", " cd", " kl", " st", " ef", " mn", " uv", " gh", " op", " wx",
                           " 00", "   ", "   ", " 01", "   ", "   ", "   ", "   ", "   ", " 10", "   ", "   "}));
  // The third line of the example table, 00011011 00011011 00100111.
  const std::vector<std::string> third(list.begin() + 24, list.begin() + 36);
  EXPECT_EQ(third, (std::vector<std::string>{" 00", " 00", " 00", " 01", " 01", " 10", " 10", " 10", " 01",
                                             " 11", " 11", " 11"}));
  // The last entry comes from line 8152, not from the line after it.
  const std::string& last = table[kEntries - 1];
  EXPECT_EQ(list[12 * kEntries - 12], " " + last.substr(0, 2));
  EXPECT_EQ(list[12 * kEntries - 1], " " + last.substr(22, 2));
  EXPECT_EQ(read_file(dir / "bclist5.dat").find('z'), std::string::npos);
}

// A table that ends early fails at the read that finds its end; nothing has
// been written to the list file by then.
TEST(Codelister, ShortTableLeavesTheListFileAsFound) {
  const std::string diagnostic =
      "fmt: end of file\n"
      "apparent state: unit 14 named bitcodelist.prn\n"
      "last format: (24A)\n"
      "lately reading sequential formatted external IO\n";
  const std::vector<std::string> table = example_table();
  struct Case {
    const char* name;
    int table_lines;  // -1: no table file
    bool list_exists;
  };
  for (const Case c : {Case{"one line short, list present", kEntries - 1, true},
                       Case{"one line short, no list", kEntries - 1, false},
                       Case{"empty table", 0, true}, Case{"no table file", -1, false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.table_lines >= 0)
      write_file(dir / "bitcodelist.prn", joined(table, static_cast<std::size_t>(c.table_lines)));
    if (c.list_exists) write_file(dir / "bclist5.dat", " 01\n 10\n");

    const auto r = run_program("codelister", dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, diagnostic);
    std::string echo;
    for (int i = 0; i < c.table_lines; ++i) echo += " " + table[i] + "\n";
    EXPECT_EQ(r.out, echo);
    ASSERT_TRUE(fs::exists(dir / "bclist5.dat"));
    EXPECT_EQ(read_file(dir / "bclist5.dat"), c.list_exists ? " 01\n 10\n" : "");
    EXPECT_TRUE(fs::exists(dir / "bitcodelist.prn"));
  }
}

namespace {

struct ScriptResult {
  int status = -1;
  std::string out, err;
};

// Runs the list padding script in the directory (as installed, "bclist-pad").
ScriptResult pad_list(const fs::path& dir, const std::string& args) {
  const fs::path script = testsupport::source_dir() / "scripts" / "padlist.sh";
  const std::string command = "cd '" + dir.string() + "' && '" + script.string() + "' " + args +
                              " >pad.stdout 2>pad.stderr";
  const int raw = std::system(command.c_str());
  ScriptResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = read_file(dir / "pad.stdout");
  r.err = read_file(dir / "pad.stderr");
  fs::remove(dir / "pad.stdout");
  fs::remove(dir / "pad.stderr");
  return r;
}

std::string placeholder_lines(int entries) {
  std::string s;
  for (int i = 0; i < 12 * entries; ++i) s += " **\n";
  return s;
}

}  // namespace

// codelister's list made up to each reader's count with placeholder entries
// and named as the reader expects.
TEST(ListPadding, MakesTheListerOutputIntoEachReadersList) {
  TempDir dir;
  std::vector<std::string> table = example_table();
  write_file(dir / "bitcodelist.prn", joined(table, table.size()));
  ASSERT_EQ(run_program("codelister", dir.path()).status, 0);
  const std::string listed = read_file(dir / "bclist5.dat");

  struct Case {
    const char* reader;
    const char* file;
    int count;
  };
  for (const Case c : {Case{"codescore", "bclist.dat", 65536}, Case{"codeanneal", "bclist4.dat", 40000}}) {
    SCOPED_TRACE(c.reader);
    const ScriptResult r = pad_list(dir.path(), c.reader);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, std::string("bclist-pad: ") + c.file + ": 8152 entries from bclist5.dat, " +
                         std::to_string(c.count - kEntries) + " placeholder entries\n");
    EXPECT_EQ(read_file(dir / c.file), listed + placeholder_lines(c.count - kEntries));
  }
}

TEST(ListPadding, RejectsWhatIsNoList) {
  struct Case {
    const char* name;
    std::string input;  // content of bclist5.dat
    const char* args;
    const char* err;
  };
  const std::string one_entry = " 00\n 01\n 10\n 11\n 00\n 01\n 10\n 11\n 00\n 01\n 10\n 11\n";
  const Case cases[] = {
      {"no reader named", one_entry, "", "usage: bclist-pad codescore|codeanneal [INPUT]\n"},
      {"unknown reader", one_entry, "annealfit6a", "usage: bclist-pad codescore|codeanneal [INPUT]\n"},
      {"missing input", one_entry, "codescore nosuchlist.dat", "bclist-pad: no such file: nosuchlist.dat\n"},
      {"partial entry", one_entry + " 00\n", "codeanneal",
       "bclist-pad: bclist5.dat holds 13 lines, not whole entries of twelve\n"},
      {"too many entries", placeholder_lines(40001), "codeanneal",
       "bclist-pad: bclist5.dat holds 40001 entries, more than the 40000 that codeanneal reads\n"},
      {"input is the output", one_entry, "codescore bclist.dat", "bclist-pad: bclist.dat is the output file itself\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "bclist5.dat", c.input);
    write_file(dir / "bclist.dat", c.input);
    const ScriptResult r = pad_list(dir.path(), c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(dir / "bclist4.dat"));
    EXPECT_EQ(read_file(dir / "bclist.dat"), c.input);
  }
}

// A list without a line end after its last record, and a short list: the
// padding counts whole lines and starts on a line of its own.
TEST(ListPadding, PadsShortListsWithoutFinalLineEnd) {
  TempDir dir;
  write_file(dir / "mine.dat", " 00\n 01\n 10\n 11\n 00\n 01\n 10\n 11\n 00\n 01\n 10\n 11");
  const ScriptResult r = pad_list(dir.path(), "codeanneal mine.dat");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "bclist-pad: bclist4.dat: 1 entries from mine.dat, 39999 placeholder entries\n");
  EXPECT_EQ(read_file(dir / "bclist4.dat"),
            " 00\n 01\n 10\n 11\n 00\n 01\n 10\n 11\n 00\n 01\n 10\n 11\n" + placeholder_lines(39999));
}
