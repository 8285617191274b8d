// A plain reading of a distance matrix file and a genetic code table file for
// tests that compute costs independently of the library: each matrix number
// read in double precision, then rounded to single; every codon line of the
// table takes the amino acid of its block.
#pragma once

#include <filesystem>
#include <vector>

namespace testsupport {

struct Inputs {
  std::vector<float> matrix;  // element (x, y) at (y - 1) * 20 + (x - 1)
  int amino[64];              // codon i + 4j + 16k: 1..20, or -1 for a stop
  float d(int a1, int a2) const { return matrix[static_cast<std::size_t>((a2 - 1) * 20 + (a1 - 1))]; }
};

Inputs read_inputs(const std::filesystem::path& matrix_file, const std::filesystem::path& code_file);

}  // namespace testsupport
