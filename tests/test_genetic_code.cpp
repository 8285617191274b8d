// Reading and numbering the genetic code table, through the test driver:
// the prompt, the typed or fixed file name, the scanning procedure and the
// rejection of tables that leave a codon without a defined number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/run_program.h"

namespace {

using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;
using testsupport::test_data;

const std::string kPrompt = " What file holds the Genetic Code you wish to use?\n";
const char kBases[] = "TCAG";

// The standard code in storage order (first base fastest), as the chart reads.
std::map<std::string, std::string> standard_names() {
  const std::map<std::string, std::string> by_codon = {
      {"TTT", "phe"}, {"TTC", "phe"}, {"TTA", "leu"}, {"TTG", "leu"}, {"CTT", "leu"}, {"CTC", "leu"},
      {"CTA", "leu"}, {"CTG", "leu"}, {"ATT", "ile"}, {"ATC", "ile"}, {"ATA", "ile"}, {"ATG", "met"},
      {"GTT", "val"}, {"GTC", "val"}, {"GTA", "val"}, {"GTG", "val"}, {"TCT", "ser"}, {"TCC", "ser"},
      {"TCA", "ser"}, {"TCG", "ser"}, {"CCT", "pro"}, {"CCC", "pro"}, {"CCA", "pro"}, {"CCG", "pro"},
      {"ACT", "thr"}, {"ACC", "thr"}, {"ACA", "thr"}, {"ACG", "thr"}, {"GCT", "ala"}, {"GCC", "ala"},
      {"GCA", "ala"}, {"GCG", "ala"}, {"TAT", "tyr"}, {"TAC", "tyr"}, {"TAA", "ter"}, {"TAG", "ter"},
      {"CAT", "his"}, {"CAC", "his"}, {"CAA", "gln"}, {"CAG", "gln"}, {"AAT", "asn"}, {"AAC", "asn"},
      {"AAA", "lys"}, {"AAG", "lys"}, {"GAT", "asp"}, {"GAC", "asp"}, {"GAA", "glu"}, {"GAG", "glu"},
      {"TGT", "cys"}, {"TGC", "cys"}, {"TGA", "ter"}, {"TGG", "trp"}, {"CGT", "arg"}, {"CGC", "arg"},
      {"CGA", "arg"}, {"CGG", "arg"}, {"AGT", "ser"}, {"AGC", "ser"}, {"AGA", "arg"}, {"AGG", "arg"},
      {"GGT", "gly"}, {"GGC", "gly"}, {"GGA", "gly"}, {"GGG", "gly"}};
  return by_codon;
}

int number_of(const std::string& name) {
  static const std::map<std::string, int> numbers = {
      {"ala", 1},  {"arg", 2},  {"asn", 3},  {"asp", 4},  {"cys", 5},  {"gln", 6},  {"glu", 7},
      {"gly", 8},  {"his", 9},  {"ile", 10}, {"leu", 11}, {"lys", 12}, {"met", 13}, {"phe", 14},
      {"pro", 15}, {"ser", 16}, {"thr", 17}, {"trp", 18}, {"tyr", 19}, {"val", 20}, {"ter", -1}};
  const auto it = numbers.find(name);
  return it == numbers.end() ? 0 : it->second;
}

// The driver's listing: one record per codon in storage order.
std::string listing(std::map<std::string, std::string> names) {
  std::string out;
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const std::string codon = {kBases[i], kBases[j], kBases[k]};
        const std::string& name = names.at(codon);
        out += " " + codon + " " + name + " " + std::to_string(number_of(name)) + "\n";
      }
  return out;
}

// Copies a table into a fresh directory under `name` and runs the driver.
testsupport::RunResult read_table(const TempDir& dir, const std::string& fixture, const std::string& mode = "table",
                                  const std::string& name = "code.dat") {
  std::filesystem::copy_file(test_data(fixture), dir / name);
  return run_program("costdriver", dir.path(), mode + "\n" + name + "\n");
}

TEST(GeneticCode, StandardCodeNumbers) {
  TempDir dir;
  const auto r = read_table(dir, "codes/ugc.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kPrompt + listing(standard_names()));
  // The numbers that matter most, spelled out.
  for (const char* line : {" TTT phe 14\n", " TTC phe 14\n", " TTA leu 11\n", " CTG leu 11\n", " ATG met 13\n",
                           " TGG trp 18\n", " TAA ter -1\n", " TAG ter -1\n", " TGA ter -1\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST(GeneticCode, TablesThatReadAsTheStandardCode) {
  struct Case {
    const char* fixture;
    const char* why;
  };
  const Case cases[] = {
      {"codes/ugc-reversed.dat", "block order is free"},
      {"gc/marker-forms.dat",
       "markers of two and four characters and with text after them, any first character on name and codon lines, "
       "\"end\" without the blank and lower-case codons never match, nothing after \" end\" is read"},
      {"gc/crlf.dat", "carriage returns before the line feeds"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto r = read_table(dir, c.fixture);
    EXPECT_EQ(r.status, 0) << c.fixture << r.err;
    EXPECT_EQ(r.out, kPrompt + listing(standard_names())) << c.why;
  }
}

TEST(GeneticCode, FirstListingFromTheTopWins) {
  // TTA also stands in the phe block above its leu block; TGG also in the ter
  // block below its trp block.
  TempDir dir;
  const auto r = read_table(dir, "gc/duplicate.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  auto names = standard_names();
  names["TTA"] = "phe";
  EXPECT_EQ(r.out, kPrompt + listing(names));
}

TEST(GeneticCode, OtherCodesOfTheDataSet) {
  // Vertebrate mitochondrial code: AGA and AGG stop, TGA trp, ATA met.
  TempDir dir;
  const auto r = read_table(dir, "codes/ncbi02.dat");
  ASSERT_EQ(r.status, 0) << r.err;
  auto names = standard_names();
  names["AGA"] = names["AGG"] = "ter";
  names["TGA"] = "trp";
  names["ATA"] = "met";
  EXPECT_EQ(r.out, kPrompt + listing(names));
  // Ciliate nuclear code: TAA and TAG code for gln.
  TempDir dir6;
  const auto r6 = read_table(dir6, "codes/ncbi06.dat");
  ASSERT_EQ(r6.status, 0) << r6.err;
  names = standard_names();
  names["TAA"] = names["TAG"] = "gln";
  EXPECT_EQ(r6.out, kPrompt + listing(names));
}

TEST(GeneticCode, SecondReadingStartsAgainAtTheTopOfTheOpenFile) {
  TempDir dir;
  std::filesystem::copy_file(test_data("codes/ugc.dat"), dir / "code.dat");
  const auto r = run_program("costdriver", dir.path(), "twice\ncode.dat\ncode.dat\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kPrompt + listing(standard_names()) + kPrompt + listing(standard_names()));
}

TEST(GeneticCode, FixedNameReadsNothingFromTheConsole) {
  TempDir dir;
  std::filesystem::copy_file(test_data("codes/ugc.dat"), dir / "ugc.dat");
  const auto r = run_program("costdriver", dir.path(), "fixed\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kPrompt + listing(standard_names()));
}

TEST(GeneticCode, TheNameIsAFourteenCharacterField) {
  // The answer is cut to 14 characters; a quoted answer may hold blanks.
  TempDir dir;
  std::filesystem::copy_file(test_data("codes/ugc.dat"), dir / "standardcode.d");
  auto r = run_program("costdriver", dir.path(), "table\nstandardcode.dat\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kPrompt + listing(standard_names()));
  std::filesystem::copy_file(test_data("codes/ugc.dat"), dir / "my code.dat");
  r = run_program("costdriver", dir.path(), "table\n'my code.dat'\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kPrompt + listing(standard_names()));
}

TEST(GeneticCode, LiteralReadingOfFaultyTables) {
  // readinugc and convmat2num alone: a missing codon stops every later scan at
  // the end marker, so the codons after it get no name; a name that is none of
  // the 21 gets no number (the driver starts every number at 0).
  TempDir dir;
  auto r = read_table(dir, "gc/missing-codon.dat", "raw");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" TTC phe 14\n"), std::string::npos);
  EXPECT_NE(r.out.find(" TTA     0\n"), std::string::npos);
  EXPECT_NE(r.out.find(" TTG     0\n"), std::string::npos);
  EXPECT_NE(r.out.find(" GGG     0\n"), std::string::npos);

  TempDir dir2;
  r = read_table(dir2, "gc/unknown-name.dat", "raw");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" ATG Met 0\n"), std::string::npos);
}

TEST(GeneticCode, TablesWithoutADefinedNumberForEveryCodonAreRejected) {
  struct Case {
    const char* fixture;
    const char* message;
  };
  const Case cases[] = {
      {"gc/missing-codon.dat", "genetic code table \"code.dat\": codon TTA is missing\n"},
      {"gc/unknown-name.dat", "genetic code table \"code.dat\": codon ATG has the name \"Met\", which is no amino-acid name\n"},
      {"gc/before-first-block.dat", "genetic code table \"code.dat\": codon ATG stands before the first block marker\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto r = read_table(dir, c.fixture);
    EXPECT_EQ(r.status, 2) << c.fixture;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, kPrompt);
  }
}

TEST(GeneticCode, RejectionComesBeforeAnyResultIsWritten) {
  TempDir dir;
  testsupport::copy_example_workdir(dir.path());
  std::filesystem::copy_file(test_data("gc/missing-codon.dat"), dir / "code.dat");
  testsupport::write_file(dir / "result.out", "an earlier result\n");
  const auto r = run_program("costdriver", dir.path(), "report\nannealfit6c\ncode.dat\n1\n1\n1\n1\n1\n1\n1\n-9\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "genetic code table \"code.dat\": codon TTA is missing\n");
  EXPECT_EQ(read_file(dir / "result.out"), "an earlier result\n");
  EXPECT_EQ(read_file(dir / "allscores.out"), "");
}

TEST(GeneticCode, ReadsPastTheEndFailWithTheRecordDiagnostic) {
  // nullptr: no such file, created empty by the opening.
  for (const char* fixture : {"gc/no-end.dat", "gc/ends-after-marker.dat", static_cast<const char*>(nullptr)}) {
    TempDir dir;
    const auto r = fixture ? read_table(dir, fixture)
                           : run_program("costdriver", dir.path(), "table\ncode.dat\n");
    EXPECT_EQ(r.status, 2) << (fixture ? fixture : "missing file");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n', r.err.find('\n') + 1) + 1),
              "fmt: end of file\napparent state: unit 11 named code.dat\n");
    EXPECT_EQ(r.out, kPrompt);
    EXPECT_TRUE(std::filesystem::exists(dir / "code.dat"));
  }
}

TEST(GeneticCode, BlankNameFailsAtOpening) {
  for (const char* answer : {"''\n", ",\n"}) {
    TempDir dir;
    const auto r = run_program("costdriver", dir.path(), std::string("table\n") + answer);
    EXPECT_EQ(r.status, 2) << answer;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "open: null file name\n") << answer;
  }
}

}  // namespace
