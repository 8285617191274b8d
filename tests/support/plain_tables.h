// A plain reading of a genetic code table file and a distance matrix file
// into the library's types, independent of the library's own readers: for
// tests and benchmarks that need the tables without going through the
// record layer. Header-only, so that benchmarks can use it too.
// (support/plain_inputs.h reads the same files for the program-level tests.)
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/genetic_code.h"
#include "core/matrix.h"
#include "codons.h"  // beside this header: benchmarks include it without the tests/ include path

namespace testsupport {

// The table file in the block format: every codon line takes the amino-acid
// number of its block (-1 for "ter"), the first listing wins; an unlisted
// codon stays 0.
inline gc::AminoNumbers read_plain_code(const std::filesystem::path& path) {
  const std::map<std::string, int> numbers = {
      {"ala", 1},  {"arg", 2},  {"asn", 3},  {"asp", 4},  {"cys", 5},  {"gln", 6},  {"glu", 7},
      {"gly", 8},  {"his", 9},  {"ile", 10}, {"leu", 11}, {"lys", 12}, {"met", 13}, {"phe", 14},
      {"pro", 15}, {"ser", 16}, {"thr", 17}, {"trp", 18}, {"tyr", 19}, {"val", 20}, {"ter", -1}};
  gc::AminoNumbers code;
  code.fill(0);
  std::ifstream in(path);
  std::string line, name;
  bool want_name = false;
  while (std::getline(in, line)) {
    line.resize(4, ' ');
    if (line == " end") break;
    if (line == " *  ") {
      want_name = true;
      continue;
    }
    if (want_name) {
      name = line.substr(1, 3);
      want_name = false;
      continue;
    }
    const int c = codon(line.c_str() + 1);
    if (code[c] == 0) code[c] = numbers.at(name);
  }
  return code;
}

// The first 400 numbers of the file, each read in double precision and then
// rounded to single, first index varying fastest.
inline mat::DistanceMatrix read_plain_matrix(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  mat::DistanceMatrix m{};
  const char* p = text.c_str();
  for (float& v : m) {
    char* end;
    v = static_cast<float>(std::strtod(p, &end));
    p = end;
  }
  return m;
}

}  // namespace testsupport
