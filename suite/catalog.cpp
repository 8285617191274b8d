/*
 * Holds the shared pieces of the program table: the text of a real for the settings, the heading
 * of each family, the options of a program's dialogue, the names of the suite in table order and
 * the lookup of a row by name.
 */
#include "suite/catalog.h"

#include <array>
#include <charconv>
#include <string>

namespace suite {

// to_chars without a format gives the shortest text that reads back as v. When that text has no
// point, no exponent and no "n" (of inf or nan), ".0" is added, so 250 becomes "250.0" while
// "1e-06" and "0.8" stay as they are.
std::string decimal(float v) {
  std::array<char, 32> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  std::string s(buf.data(), r.ptr);
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

std::string_view family_name(Family f) {
  switch (f) {
    case Family::AnnealingFit: return "Annealing fits";
    case Family::ListFit: return "List fits";
    case Family::StepSearch: return "Weight probes and step searches";
    case Family::Divergence: return "Divergence scorers";
    case Family::InputTool: return "Input tools";
  }
  return "";
}

// Keeps dialogue order and points into the row's own vector, so the pointers are valid only while
// the Program lives.
std::vector<const Prompt*> Program::options() const {
  std::vector<const Prompt*> out;
  for (const Prompt& p : dialogue) {
    if (p.kind != AnswerKind::None) out.push_back(&p);
  }
  return out;
}

std::span<const std::string_view> program_names() {
  static constexpr std::array<std::string_view, 23> kNames = {
      "matprep",     "annealfit6a", "annealfit6s", "annealfit6b", "annealfit6c", "annealfit6d",
      "annealfit6x", "annealfit9",  "annealfit9x", "annealtune",  "codescore",   "codeanneal",
      "codelister",  "weighprobe",  "weighprobe2", "weighprobe3", "stepweigh6",  "stepweigh6p",
      "stepweigh9",  "stepweigh9s", "stepweigh6v", "driftscore",  "driftscore2"};
  return kNames;
}

// A linear search in which the first row with the name wins.
const Program* find(const std::vector<Program>& rows, std::string_view name) {
  for (const Program& p : rows) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace suite
