// codescore end to end: a 65536-entry bit-code list, every coding fitted by
// the fixed-step coordinate search, one result record per scored entry.
//
// The expected records of the scored entries were computed independently of
// the program (a separate model of the cost and the search in single
// precision) and are written out here literally.
#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using testsupport::entry_lines;
using testsupport::kPlaceholder;
using testsupport::read_file;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::test_data;
using testsupport::write_file;

namespace {

constexpr int kEntries = 65536;
const std::string& kPrompt = testsupport::kGcPrompt;

// The list: the given entries, then placeholder entries up to `count`.
void write_list(const fs::path& file, const std::vector<std::vector<std::string>>& entries,
                int count = kEntries) {
  testsupport::write_list(file, entries, count);
}

// A working directory with the standard genetic code and the distance matrix.
void prepare(const fs::path& dir, const fs::path& matrix = testsupport::example_workdir() / "plomadnewdist.dat") {
  testsupport::put_code_and_matrix(dir, matrix, "plomadnewdist.dat");
}

RunResult run_codescore(const fs::path& dir) {
  RunOptions o;
  o.timeout_seconds = 300;  // a search that never ends shows as a failure, not a hang
  return testsupport::run_program("codescore", dir, o);
}

// Console records of one scored entry: the three position records, the
// label, the genetic code prompt; the result record follows the search.
std::string heading(int number, const std::string& label24) {
  std::string s = testsupport::position_records(number, label24);
  s += " ";
  s.append(label24, 0, 16);
  s += "\n";
  return s + kPrompt;
}

// Three lines of the example table "bitcodelist.prn" (1, 2 and 4001).
const std::string kLine1 = "000110110001101100011011";
const std::string kLine2 = "000110110001101100011110";  // same 16-character label as kLine1
const std::string kLine4001 = "010010111110000110110001";

const std::string kLine1Console =
    " 0001101100011011  1.70000041  1.20000005  2.29999995  2.29999995  1.30000019\n"
    "  0.800000012  6316.40283\n";
const std::string kLine2Console =
    " 0001101100011011  1.70000041  1.20000005  2.29999995  2.29999995  1.30000019\n"
    "  0.800000012  6316.40234\n";
const std::string kLine1Record = "0001101100011011  1.70000  1.20000  2.30000  2.30000  1.30000  0.80000    6316.4028\n";
const std::string kLine2Record = "0001101100011011  1.70000  1.20000  2.30000  2.30000  1.30000  0.80000    6316.4023\n";

}  // namespace

// Placeholders are passed over silently while the entry numbers count them;
// entries that share a label share its (empty) label file; every file that
// receives no records is left as it was.
TEST(Codescore, ScoresTheEntriesOfTheList) {
  TempDir dir;
  prepare(dir.path());
  write_list(dir / "bclist.dat",
             {kPlaceholder, entry_lines(kLine1), kPlaceholder, entry_lines(kLine2), entry_lines(kLine4001)});
  write_file(dir / "0001101100011011", "kept\n");
  write_file(dir / "SCFsearchallscores6fs.out", "kept too\n");
  write_file(dir / "SCFallbcscores.out", std::string(1000, '#') + "\n");  // cut after the new records

  const RunResult r = run_codescore(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, heading(2, kLine1) + kLine1Console + heading(4, kLine2) + kLine2Console + heading(5, kLine4001) +
                       " 0100101111100001  1.60000038  1.4000001  2.20000005  1.90000021  1.20000005\n"
                       "  1.  6318.82861\n");
  EXPECT_EQ(read_file(dir / "SCFallbcscores.out"),
            kLine1Record + kLine2Record +
                "0100101111100001  1.60000  1.40000  2.20000  1.90000  1.20000  1.00000    6318.8286\n");
  EXPECT_EQ(read_file(dir / "0001101100011011"), "kept\n");
  EXPECT_TRUE(fs::exists(dir / "0100101111100001"));
  EXPECT_EQ(read_file(dir / "0100101111100001"), "");
  EXPECT_EQ(read_file(dir / "SCFsearchallscores6fs.out"), "kept too\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 7);  // list, matrix, genetic code, two result files, two label files
}

// bestweights outlive each entry's search: an entry whose costs never get
// below 100000.0 reports the best weights of the entry before it. The matrix
// is the example one times ten, so that every cost of the second entry (only
// weight 6 moves anything: a full search, 564 evaluations) and the single
// cost of the third (no weight moves anything) stay above 100000.0.
TEST(Codescore, CarriesBestWeightsOverAnEntryWithoutImprovement) {
  TempDir dir;
  prepare(dir.path(), test_data("batch/plomadnewdist-x10.dat"));
  const std::string only_w6 = "000000000000000000000001";
  const std::string none = "111111111111111111111111";
  write_list(dir / "bclist.dat", {entry_lines(kLine1), entry_lines(only_w6), entry_lines(none)});

  const RunResult r = run_codescore(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string weights = "  17.0000286  13.0000114  23.10005  23.5000534  10.9000053\n  9.5";
  EXPECT_EQ(r.out, heading(1, kLine1) + " 0001101100011011" + weights + "  63071.0625\n" + heading(2, only_w6) +
                       " 0000000000000000" + weights + "  100000.\n" + heading(3, none) + " 1111111111111111" +
                       weights + "  100000.\n");
  EXPECT_EQ(read_file(dir / "SCFallbcscores.out"),
            "0001101100011011 17.00003 13.00001 23.10005 23.50005 10.90001  9.50000   63071.0625\n"
            "0000000000000000 17.00003 13.00001 23.10005 23.50005 10.90001  9.50000  100000.0000\n"
            "1111111111111111 17.00003 13.00001 23.10005 23.50005 10.90001  9.50000  100000.0000\n");
}

// A weight whose bit no counted pair flips cannot change the cost; with the
// strict reversal test its cycle would never end. Such weights are passed
// over and keep their start value 0; with no weight left the search is one
// evaluation at the start weights.
TEST(Codescore, PassesOverWeightsThatCannotChangeTheCost) {
  TempDir dir;
  prepare(dir.path());
  // Position 1 codes 00 01 00 01: every code has 0 in the first bit (weight
  // 1); position 3 codes 11 10 11 10: every code has 1 in the first bit
  // (weight 5). The second entry's codes are 10 everywhere: no weight counts.
  const std::string two_inert = "000100010001101111101110";
  const std::string all_inert = "101010101010101010101010";
  write_list(dir / "bclist.dat", {entry_lines(two_inert), entry_lines(all_inert)});

  const RunResult r = run_codescore(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, heading(1, two_inert) +
                       " 0001000100011011  0.  1.80000043  2.79999948  2.59999967  0.  1.60000026\n"
                       "  7157.63574\n" +
                       heading(2, all_inert) + " 1010101010101010  0.  0.  0.  0.  0.  0.  19259.293\n");
  // 19259.2930 is the cost at zero weights: the sum of |distance| over the
  // 3721 pairs of sense codons.
  EXPECT_EQ(read_file(dir / "SCFallbcscores.out"),
            "0001000100011011  0.00000  1.80000  2.80000  2.60000  0.00000  1.60000    7157.6357\n"
            "1010101010101010  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000   19259.2930\n");
}

// Whether a weight counts is decided by the pairs the cost counts, not by the
// codes alone: with a genetic code in which every codon beginning with G is a
// stop, the codes 00 00 00 11 at position 1 flip no bit between sense codons.
TEST(Codescore, PassesOverWeightsThatOnlyStopCodonsWouldMove) {
  TempDir dir;
  prepare(dir.path());
  std::string stops = " *\n ter\n";
  for (char b : std::string("TCAG"))
    for (char c : std::string("TCAG")) stops += std::string(" G") + b + c + "\n";
  write_file(dir / "ugc.dat", stops + read_file(test_data("codes/ugc.dat")));
  const std::string coding = "000000110001101100011011";
  write_list(dir / "bclist.dat", {entry_lines(coding)});

  const RunResult r = run_codescore(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, heading(1, coding) +
                       " 0000001100011011  0.  0.  2.69999981  2.49999976  1.70000029  1.80000031\n"
                       "  3911.99292\n");
  EXPECT_EQ(read_file(dir / "SCFallbcscores.out"),
            "0000001100011011  0.00000  0.00000  2.70000  2.50000  1.70000  1.80000    3911.9929\n");
}

// Each code is the first value of its own line, read free-form: quoted or
// bare, ended by a blank, comma or slash, the rest of the line ignored, empty
// lines skipped, cut or padded to two characters; a null value leaves the
// code blank.
TEST(Codescore, ReadsEachCodeFromItsOwnLine) {
  TempDir dir;
  prepare(dir.path());
  const std::vector<std::string> lines = {
      "'01'",   "10 and the rest", "\n  11,xx",  // T at positions 1, 2, 3 (an empty line first)
      "0110",   "1",               "\"00\"",     // C
      "\t10",   "11/",             "01 ",        // A
      "00\r",   "11",              ",",          // G
  };
  write_list(dir / "bclist.dat", {lines});

  const RunResult r = run_codescore(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string expected = " 1 01011000\n 1 101 1111\n 1 110001  \n 01011000101 1111\n" + kPrompt;
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
  EXPECT_TRUE(fs::exists(dir / "01011000101 1111"));
  EXPECT_EQ(read_file(dir / "SCFallbcscores.out").substr(0, 17), "01011000101 1111 ");
}

TEST(Codescore, ListOfPlaceholdersScoresNothing) {
  TempDir dir;
  prepare(dir.path());
  write_list(dir / "bclist.dat", {});
  write_file(dir / "SCFallbcscores.out", "from an earlier run\n");

  const RunResult r = run_codescore(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir / "SCFallbcscores.out"), "from an earlier run\n");
  EXPECT_TRUE(fs::exists(dir / "SCFsearchallscores6fs.out"));
}

// Inputs that end early: the fatal record diagnostic, status 2, and no entry
// scored when the list or the matrix is at fault.
TEST(Codescore, FailsOnMissingOrShortInputs) {
  const std::string short_list_diag =
      "list in: end of file\n"
      "apparent state: unit 12 named bclist.dat\n"
      "last format: list io\n"
      "lately reading sequential formatted external IO\n";
  struct Case {
    const char* name;
    int list_codes;  // codes in the list; -1: no list file
    bool matrix;
    bool ugc;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"list one code short", 12 * kEntries - 1, true, true, "", short_list_diag},
      {"no list", -1, true, true, "", short_list_diag},
      {"no matrix", 12 * kEntries, false, true, "",
       "list in: end of file\n"
       "apparent state: unit 13 named plomadnewdist.dat\n"
       "last format: list io\n"
       "lately reading sequential formatted external IO\n"},
      {"no genetic code", 12 * kEntries, true, false, heading(1, kLine1),
       "fmt: end of file\n"
       "apparent state: unit 11 named ugc.dat\n"
       "last format: (4A)\n"
       "lately reading sequential formatted external IO\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    prepare(dir.path());
    if (!c.matrix) fs::remove(dir / "plomadnewdist.dat");
    if (!c.ugc) fs::remove(dir / "ugc.dat");
    if (c.list_codes >= 0) {
      // The first entry is a real one, so a list that reached the scoring would show it.
      std::string text;
      for (const auto& line : entry_lines(kLine1)) text += line + "\n";
      for (int i = 12; i < c.list_codes; ++i) text += " **\n";
      write_file(dir / "bclist.dat", text);
    }

    const RunResult r = run_codescore(dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(fs::exists(dir / "bclist.dat"));
    // The result files are opened after the list and the matrix are read.
    EXPECT_EQ(fs::exists(dir / "SCFallbcscores.out"), c.matrix && c.list_codes == 12 * kEntries);
    if (fs::exists(dir / "SCFallbcscores.out")) {
      EXPECT_EQ(read_file(dir / "SCFallbcscores.out"), "");
    }
  }
}

// The table made into a list by codelister and padded by bclist-pad is the
// list codescore reads. Table lines beginning with "**" become placeholders.
TEST(Codescore, ReadsTheListThatCodelisterWritesAfterPadding) {
  TempDir dir;
  prepare(dir.path());
  std::string table = kLine1 + "\n" + kLine2 + "\n";
  for (int i = 2; i < 8152; ++i) table += "************************\n";
  write_file(dir / "bitcodelist.prn", table);
  ASSERT_EQ(testsupport::run_program("codelister", dir.path()).status, 0);
  const fs::path script = testsupport::source_dir() / "scripts" / "padlist.sh";
  const std::string command = "cd '" + dir.path().string() + "' && '" + script.string() + "' codescore >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  const RunResult r = run_codescore(dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, heading(1, kLine1) + kLine1Console + heading(2, kLine2) + kLine2Console);
  EXPECT_EQ(read_file(dir / "SCFallbcscores.out"), kLine1Record + kLine2Record);
}
