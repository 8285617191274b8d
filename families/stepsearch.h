// The typed-start step searches (stepweigh6, stepweigh6p, stepweigh9,
// stepweigh9s), each one row of StepSearch, and the step-memory probe
// stepweigh6v.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/bitcode.h"
#include "algo/coordsearch.h"
#include "core/cost_form.h"
#include "core/dialogue.h"

namespace stepsearch {

// One step search: its coding, the cost it computes, the matrix it reads and
// the configuration of the coordinate search.
struct StepSearch {
  const char* matrix_file;
  int code_width;       // 2: T C A G = 00 01 10 11; 3: 001 010 100 111
  cost::CostForm form;  // pair set and stop rule of the cost
  algo::CoordSearchConfig search;
  bool pass_line_and_pause;  // a line (weights, diff, direction) and a pause after every pass

  // Empty when the row can run; otherwise what is wrong with it.
  std::string check() const;
  // The prompts in the order the program asks them.
  std::vector<dialogue::Prompt> dialogue() const;
};

inline constexpr StepSearch stepweigh6{
    .matrix_file = "plomadnewdist.dat",
    .code_width = 2,
    .form = cost::forms::sense_unreported,
    .search = {.nweights = 6, .step = 0.1f, .reverse_on_equal = true, .stop_at = 5.0f},
    .pass_line_and_pause = false,
};
inline constexpr StepSearch stepweigh6p{
    .matrix_file = "plomadnewdist2.dat",
    .code_width = 2,
    .form = cost::forms::neighbour_sense_unreported,
    .search = {.nweights = 6, .step = 0.01f, .reverse_on_equal = true, .stop_at = 5.0f},
    .pass_line_and_pause = true,
};
inline constexpr StepSearch stepweigh9{
    .matrix_file = "plomadnewdist.dat",
    .code_width = 3,
    .form = cost::forms::sense9_unreported,
    .search = {.nweights = 9, .step = 0.1f, .reverse_on_equal = false, .stop_at = 5.0f},
    .pass_line_and_pause = false,
};
inline constexpr StepSearch stepweigh9s{
    .matrix_file = "plomadnewdist.dat",
    .code_width = 3,
    .form = cost::forms::all_pairs9_unreported,
    .search = {.nweights = 9, .step = 0.1f, .reverse_on_equal = false, .stop_at = 5.0f},
    .pass_line_and_pause = false,
};

// The coding of a step search; every pair gets a flip string (stepweigh9s
// counts the pairs with stop codons).
bits::Coding coding_of(const StepSearch& program);

// The whole run of a step search after rec::init: opens "nfsearch4.out" on
// unit 12 (kept open, never written), reads the matrix and the genetic code,
// asks for the typed weights (program.search.nweights of them), runs the
// search from them and writes the record of the best weights and the best
// cost.
void run(const StepSearch& program, const dialogue::Answers& answers = {});

// stepweigh6v: moves one weight per iteration by its own remembered step,
// takes the move back and reverses that step when the cost did not fall, and
// writes a report block to unit 12 at every new lowest cost; runs until the
// cost falls to 1.0 or below. An interrupt between two records of a block is
// held until the block is complete.
void step_memory_search(const cost::Funk& funk, std::span<float> weights);

// The step-memory probe stepweigh6v: result file "nfsearchv2.out", start-up
// with "plomadnewdist.dat" and the codes 00 01 10 11, six typed weights, then
// step_memory_search.
void stepweigh6v(const dialogue::Answers& answers = {});

// stepweigh6v's files and cost.
struct StepMemory {
  const char* matrix_file;
  const char* result_file;  // one report block per new lowest cost
  cost::CostForm form;
};
inline constexpr StepMemory kStepweigh6v{
    .matrix_file = "plomadnewdist.dat", .result_file = "nfsearchv2.out", .form = cost::forms::sense_unreported};

// stepweigh6v's six typed weights: the prompt record is ("Weight #", i, "?").
inline constexpr dialogue::Prompt kNumberedWeightsPrompt{
    .option = "weights", .kind = dialogue::Kind::Reals, .reads = 6, .shown = "Weight #", .after = "?",
    .counter = 'i', .meaning = "the starting weights, one per bit", .member = "the typed weights (the search's start)"};
std::vector<dialogue::Prompt> stepweigh6v_dialogue();

}  // namespace stepsearch
