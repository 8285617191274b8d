// The typed-start step searches (stepweigh6, stepweigh6p, stepweigh9,
// stepweigh9s), each one row of StepSearch, and the step-memory probe
// stepweigh6v.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/coordsearch.h"
#include "core/cost_form.h"
#include "core/dialogue.h"
#include "models/cost_models.h"

namespace stepsearch {

// One step search: its cost model row (the coding, 00 01 10 11 or
// 001 010 100 111, the cost it computes, the matrix it reads) and the
// configuration of the coordinate search.
struct StepSearch {
  models::CostModel model;
  algo::CoordSearchConfig search;
  bool pass_line_and_pause;  // a line (weights, diff, direction) and a pause after every pass

  // Empty when the row can run; otherwise what is wrong with it.
  std::string check() const;
  // The prompts in the order the program asks them.
  std::vector<dialogue::Prompt> dialogue() const;
};

// The four step searches (defined in stepsearch.cpp).
extern const StepSearch stepweigh6;
extern const StepSearch stepweigh6p;
extern const StepSearch stepweigh9;
extern const StepSearch stepweigh9s;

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

// stepweigh6v's cost model row and the file of its report blocks.
struct StepMemory {
  models::CostModel model;
  std::string_view result_file;  // one report block per new lowest cost
};
extern const StepMemory kStepweigh6v;

// stepweigh6v's six typed weights: the prompt record is ("Weight #", i, "?").
inline constexpr dialogue::Prompt kNumberedWeightsPrompt{
    .option = "weights", .kind = dialogue::Kind::Reals, .reads = 6, .shown = "Weight #", .after = "?",
    .counter = 'i', .meaning = "the starting weights, one per bit", .member = "the typed weights (the search's start)"};
std::vector<dialogue::Prompt> stepweigh6v_dialogue();

}  // namespace stepsearch
