// matprep end to end: the example similarity matrix (symmetric), a fixture
// with asymmetric pairs, and inputs it must refuse. The expected distance
// files and console records were computed independently of the suite.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/record.h"
#include "support/run_program.h"

namespace {

using testsupport::expect_golden;
using testsupport::read_file;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;

// The names matprep reads its similarity matrix from and writes its distances to, in whatever
// working directory it is run in; each test puts its input under kInput and reads the result back
// from kOutput.
constexpr char kInput[] = "plomad74100corrected.dat";
constexpr char kOutput[] = "plomadnewdist2.dat";

// Joins n copies of value, with a line feed after every twentieth and a blank after the others, so
// 400 copies give the 20 by 20 layout. For n = 399 the text ends in a blank after the 399th copy,
// so text appended to it stays a separate item.
std::string repeated(const std::string& value, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += value + (k % 20 == 19 ? "\n" : " ");
  return s;
}

TEST(Matprep, ExampleMatrixIsSymmetric) {
  TempDir dir;
  testsupport::copy_example_workdir(dir.path());
  // The 1000 old values are far more than the 400 that are rewritten, so any tail left behind
  // would make the golden comparison fail.
  write_file(dir / kOutput, repeated("99.", 1000));  // longer than the new content: cut at close
  const RunResult r = testsupport::run_program("matprep", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  expect_golden(read_file(dir / kOutput), "matprep/example/plomadnewdist2.dat");
  // matprep must leave its input byte for byte as the example directory holds it.
  EXPECT_EQ(read_file(dir / kInput), read_file(testsupport::example_workdir() / kInput));
}

TEST(Matprep, AsymmetricPairsReportedFromBothSides) {
  TempDir dir;
  write_file(dir / kInput, read_file(testsupport::test_data("matrices/asymmetric.dat")));
  const RunResult r = testsupport::run_program("matprep", dir.path());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Each asymmetric pair is reported on the console, and the exact wording and order are pinned by
  // the golden file.
  expect_golden(r.out, "matprep/asymmetric/console.txt");
  expect_golden(read_file(dir / kOutput), "matprep/asymmetric/plomadnewdist2.dat");
}

// Reads the written file back with the library's own loader and compares it exactly with the
// library's conversion of the same input. Exact float equality holds because both sides go through
// the same single-precision code.
TEST(Matprep, OutputReadsBackToTheComputedDistances) {
  TempDir dir;
  write_file(dir / kInput, read_file(testsupport::test_data("matrices/asymmetric.dat")));
  ASSERT_EQ(testsupport::run_program("matprep", dir.path()).status, 0);
  mat::DistanceMatrix similarity{};
  mat::DistanceMatrix written{};
  mat::load_matrix(similarity, (dir / kInput).string(), 30);
  mat::load_matrix(written, (dir / kOutput).string(), 30);
  const mat::DistanceMatrix computed = mat::similarity_to_distance(similarity);
  EXPECT_EQ(written, computed);
  // 0 -> 4.5, 4.5 -> 0, -3 -> 7.5 at the fixture's (1,1), (2,2) and (4,4).
  EXPECT_EQ(written[mat::element_index(1, 1)], 4.5f);
  EXPECT_EQ(written[mat::element_index(2, 2)], 0.0f);
  EXPECT_EQ(written[mat::element_index(4, 4)], 7.5f);
}

TEST(Matprep, RefusedInputsLeaveTheEarlierResult) {
  // The runtime's trailer naming unit 12 and the input file. The end-of-file and bad-number cases
  // end with it; the two undefined-value cases use matprep's own one-line message instead.
  const std::string on12 = "apparent state: unit 12 named plomad74100corrected.dat\nlast format: list io\n"
                           "lately reading sequential formatted external IO\n";
  struct Case {
    const char* what;
    std::string input;  // no input file when empty
    std::string err;
  };
  // The slash case ends list input after 399 values, so the 20 values after it are never read. In
  // the null case the empty field between the two commas leaves one value undefined: 1 + 398 given
  // values make 399.
  const std::vector<Case> cases = {
      {"short", repeated("0.5", 399), "list in: end of file\n" + on12},
      {"missing", "", "list in: end of file\n" + on12},
      {"not a number", repeated("0.5", 10) + "abc\n", "invalid number: incomprehensible list input\n" + on12},
      {"slash", repeated("0.5", 399) + "/\n" + repeated("0.5", 20),
       "matrix file \"plomad74100corrected.dat\" defines only 399 of its 400 values\n"},
      {"null", "0.5,," + repeated("0.5", 398), "matrix file \"plomad74100corrected.dat\" defines only 399 of its 400 values\n"},
  };
  for (const Case& c : cases) {
    // Each refusal runs twice: over an earlier result, which must survive untouched, and with
    // none, where reading the output back must give empty text.
    for (const bool earlier : {true, false}) {
      TempDir dir;
      // An empty input string writes no file at all, which is how the missing case is made.
      if (!c.input.empty()) write_file(dir / kInput, c.input);
      if (earlier) write_file(dir / kOutput, "earlier result\n");
      const RunResult r = testsupport::run_program("matprep", dir.path());
      EXPECT_EQ(r.out, "") << c.what;
      EXPECT_EQ(r.err, c.err) << c.what;
      EXPECT_EQ(r.status, 2) << c.what;
      EXPECT_EQ(read_file(dir / kOutput), earlier ? "earlier result\n" : "") << c.what;
    }
  }
}

}  // namespace
