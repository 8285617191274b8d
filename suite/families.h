// The rows of the program table, one function per family. Each is defined
// beside its family's presets, in the family's own library, so that a
// program links its family and nothing else: its main names its family's
// rows, and a change to one family's preset rebuilds only that family and
// the programs that run it. The whole table (suite/table.h) joins them.
#pragma once

#include <vector>

#include "suite/catalog.h"

namespace suite {

std::vector<Program> annealing_fits();      // suite/annealing_rows.cpp: annealfit6a ... annealfit9x, annealtune
std::vector<Program> list_fits();           // suite/list_rows.cpp: codescore, codeanneal
std::vector<Program> step_searches();       // suite/step_rows.cpp: the weight probes and step searches
std::vector<Program> divergence_scorers();  // suite/divergence_rows.cpp: driftscore, driftscore2
std::vector<Program> input_tools();         // suite/input_rows.cpp: matprep, codelister

}  // namespace suite
