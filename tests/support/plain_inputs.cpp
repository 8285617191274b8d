/*
 * Reads the two input files by hand so that tests can recompute costs independently of the
 * library. The matrix becomes a flat list of floats. Each codon line of the table takes the number
 * of the amino-acid name read after the most recent " *" marker line.
 */
#include "support/plain_inputs.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "support/fixtures.h"
#include "support/run_program.h"

namespace testsupport {

Inputs read_inputs(const std::filesystem::path& matrix_file, const std::filesystem::path& code_file) {
  Inputs in;
  std::istringstream m(read_file(matrix_file));
  // Stops at 400 numbers or at the end of the text, whichever comes first.
  for (std::string t; in.matrix.size() < 400 && m >> t;)
    in.matrix.push_back(static_cast<float>(std::strtod(t.c_str(), nullptr)));
  const std::vector<std::string> names = {"ala", "arg", "asn", "asp", "cys", "gln", "glu",
                                          "gly", "his", "ile", "leu", "lys", "met", "phe",
                                          "pro", "ser", "thr", "trp", "tyr", "val"};
  const std::string bases = "TCAG";
  std::string name;
  bool after_marker = false;
  for (const auto& line : split_lines(read_file(code_file))) {
    // Short lines are padded to four characters so the fixed-position comparisons and indexing
    // stay within bounds.
    const std::string l = (line + "    ").substr(0, 4);
    if (l == " end") break;
    if (l == " *  ") {
      after_marker = true;
      continue;
    }
    if (after_marker) {
      name = l.substr(1, 3);
      after_marker = false;
      continue;
    }
    // Letters 1 to 3 give i + 4j + 16k. For example, " TCA" is 0 + 4·1 + 16·2 = 36.
    const int c = static_cast<int>(bases.find(l[1]) + 4 * bases.find(l[2]) + 16 * bases.find(l[3]));
    int number = -1;
    // A name outside the list, such as "ter", leaves -1. A later listing of the same codon
    // overwrites an earlier one.
    for (std::size_t a = 0; a < names.size(); ++a)
      if (names[a] == name) number = static_cast<int>(a) + 1;
    in.amino[c] = number;
  }
  return in;
}

}  // namespace testsupport
