// Loading distance matrices and their maximum. Refused matrix files end the
// program and are tested through matprep and the record driver.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "support/run_program.h"

namespace {

using testsupport::TempDir;
using testsupport::write_file;

constexpr int kUnit = 13;

std::string value_text(int k) { return std::to_string(k % 23 - 11) + "." + std::to_string(k % 7) + "5"; }

mat::DistanceMatrix load(const TempDir& dir, const std::string& content) {
  write_file(dir / "m.dat", content);
  mat::DistanceMatrix m{};
  mat::load_matrix(m, (dir / "m.dat").string(), kUnit);
  return m;
}

TEST(LoadMatrix, AnyLayoutGivesTheSameMatrix) {
  TempDir dir;
  std::string twenty_per_line, one_per_line, mixed;
  for (int k = 0; k < 400; ++k) {
    twenty_per_line += value_text(k) + (k % 20 == 19 ? "\n" : " ");
    one_per_line += value_text(k) + "\n";
    mixed += value_text(k) + (k % 3 == 0 ? ",\t" : (k % 7 == 0 ? "\r\n" : "  "));
  }
  const mat::DistanceMatrix a = load(dir, twenty_per_line);
  EXPECT_EQ(load(dir, one_per_line), a);
  EXPECT_EQ(load(dir, mixed), a);
  // More than 400 numbers: the first 400.
  EXPECT_EQ(load(dir, twenty_per_line + "1 2 3\n"), a);
  EXPECT_EQ(load(dir, one_per_line.substr(0, one_per_line.size() - 1) + " 7 8 9\nnot read\n"), a);
  for (int k = 0; k < 400; ++k) EXPECT_EQ(a[static_cast<std::size_t>(k)], std::stof(value_text(k))) << k;
}

TEST(LoadMatrix, FirstIndexVariesFastest) {
  TempDir dir;
  std::string content;
  for (int k = 0; k < 400; ++k) content += std::to_string(k) + " ";
  const mat::DistanceMatrix m = load(dir, content + "\n");
  // The second number is element (2, 1): the distance for a first codon of
  // arginine (2) and a second codon of alanine (1).
  EXPECT_EQ(m[mat::element_index(2, 1)], 1.0f);
  EXPECT_EQ(m[mat::element_index(1, 2)], 20.0f);
  EXPECT_EQ(m[mat::element_index(20, 20)], 399.0f);
}

TEST(LoadMatrix, FileIsClosedAfterLoading) {
  TempDir dir;
  std::string content;
  for (int k = 0; k < 400; ++k) content += "1 ";
  const mat::DistanceMatrix first = load(dir, content + "\n");
  // Loading again on the same unit starts from the top of the (new) file.
  std::string other;
  for (int k = 0; k < 400; ++k) other += "2 ";
  const mat::DistanceMatrix second = load(dir, other + "\n");
  EXPECT_EQ(first[0], 1.0f);
  EXPECT_EQ(second[0], 2.0f);
  EXPECT_EQ(testsupport::read_file(dir / "m.dat"), other + "\n");
}

TEST(MatrixMax, LargestElementOrZero) {
  mat::DistanceMatrix m{};
  m.fill(-1.5f);
  EXPECT_EQ(mat::matrix_max(m), 0.0f);
  m.fill(0.0f);
  EXPECT_EQ(mat::matrix_max(m), 0.0f);
  m[mat::element_index(7, 3)] = 2.5f;
  m[mat::element_index(20, 20)] = 2.25f;
  EXPECT_EQ(mat::matrix_max(m), 2.5f);
  m[0] = std::numeric_limits<float>::max();
  EXPECT_EQ(mat::matrix_max(m), std::numeric_limits<float>::max());
}

TEST(SimilarityToDistance, ShiftThenSubtractInSinglePrecision) {
  mat::DistanceMatrix s{};
  s[0] = 0.0f;
  s[1] = 4.5f;
  s[2] = -3.0f;
  s[3] = 0.1f;
  const mat::DistanceMatrix d = mat::similarity_to_distance(s);
  EXPECT_EQ(d[0], 4.5f);
  EXPECT_EQ(d[1], 0.0f);
  EXPECT_EQ(d[2], 7.5f);
  // The shifted similarity is kept, rounded to single precision.
  EXPECT_EQ(s[3], 0.1f + 7.5f);
  EXPECT_EQ(d[3], 12.0f - (0.1f + 7.5f));
}

TEST(LoadMatrix, UndefinedValuesAreRefused) {
  TempDir dir;
  std::string content;
  for (int k = 0; k < 150; ++k) content += "1 ";
  write_file(dir / "m.dat", content + "/\n");
  write_file(dir / "script", "load 13 m.dat\nwrite 6 s\"not reached\"");
  const testsupport::RunResult r = testsupport::run_program("recorddriver", dir.path());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "matrix file \"m.dat\" defines only 150 of its 400 values\n");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
