/*
 * Builds the whole program table once and looks names up in it. The rows of the five family
 * functions are pooled, then placed in the order of program_names. A name that no row carries, or
 * a row that no name picks, throws std::logic_error.
 */
#include "suite/table.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "suite/families.h"

namespace suite {

namespace {

std::vector<Program> make_programs() {
  std::vector<Program> rows;
  for (std::vector<Program> (*family)() : {annealing_fits, list_fits, step_searches, divergence_scorers, input_tools})
    for (Program& p : family()) rows.push_back(std::move(p));
  // In the order of the suite's names, each once.
  std::vector<Program> table;
  for (std::string_view name : program_names()) {
    const auto row = std::find_if(rows.begin(), rows.end(), [name](const Program& p) { return p.name == name; });
    if (row == rows.end()) throw std::logic_error(std::string(name) + ": no family has its row");
    table.push_back(std::move(*row));
  }
  // Each name moved one row into table, so a shorter table means rows held more entries than there
  // are names.
  if (table.size() != rows.size()) throw std::logic_error("a family has a row the suite does not name");
  return table;
}

}  // namespace

// A function-local static is built on the first call; if make_programs throws, the next call tries
// again.
const std::vector<Program>& programs() {
  static const std::vector<Program> table = make_programs();
  return table;
}

const Program* find(std::string_view name) { return find(programs(), name); }

}  // namespace suite
