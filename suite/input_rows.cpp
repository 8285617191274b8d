// The rows of the input tools (matprep, codelister).
#include <vector>

#include "families/inputtools.h"
#include "suite/families.h"

namespace suite {

// Both input tools have an empty dialogue and ignore the replicate and the answers, so their run
// lambdas drop both arguments. With no extra and no pauses, only the common options apply, as the
// -C examples show.
std::vector<Program> input_tools() {
  return {
      {.name = "matprep",
       .summary = "turns the similarity matrix into the distance matrix (4.5 minus similarity), reporting asymmetric pairs",
       .family = Family::InputTool,
       .dialogue = {},
       .reads = {"plomad74100corrected.dat"},
       .writes = {"plomadnewdist2.dat"},
       .example = "-C run1",
       .run = [](const Replicate&, const dialogue::Answers&) { inputtools::matprep(); }},
      {.name = "codelister",
       .summary = "turns the table of 8152 codings into a bit-code list",
       .family = Family::InputTool,
       .dialogue = {},
       .reads = {"bitcodelist.prn"},
       .writes = {"bclist5.dat"},
       .example = "-C run1",
       .run = [](const Replicate&, const dialogue::Answers&) { inputtools::codelister(); }},
  };
}

}  // namespace suite
