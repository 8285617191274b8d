// The rows of the weight probes and step searches, made from their presets
// (families/probes.h, families/stepsearch.h).
#include <string>
#include <vector>

#include "families/probes.h"
#include "families/stepsearch.h"
#include "suite/families.h"

namespace suite {

namespace {

// The arguments of the example command lines of the weight probes and step
// searches.
constexpr std::string_view kWeightsExample6 = "--code ugc.dat --weights 1,1,1,1,1,1";
// Taken by a step search whose preset does not pause and has nine weights.
constexpr std::string_view kWeightsExample9 = "--code ugc.dat --weights 1,1,1,1,1,1,1,1,1";
// The six-weight arguments plus --go. Every weight probe uses them, as does any step search that
// pauses after each pass.
constexpr std::string_view kPausedWeightsExample6 = "--code ugc.dat --weights 1,1,1,1,1,1 --go";

// The row of a weight probe (six typed weights, pausing).
template <const probes::WeightProbe& preset>
Program weight_probe(std::string_view name, std::string_view summary) {
  // The preset is a template argument, so the run and check lambdas reach it without capturing
  // anything. Every probe row pauses, writes no file and sets no results, so .results keeps
  // Program's default.
  return {.name = name,
          .summary = summary,
          .family = Family::StepSearch,
          .dialogue = preset.dialogue(),
          .reads = {preset.model.matrix_file},
          .writes = {},
          .pauses = true,
          .example = kPausedWeightsExample6,
          .cost = preset.model,
          .run = [](const Replicate&, const dialogue::Answers& a) { probes::run(preset, a); },
          .check = [] { return preset.check(); }};
}

// The row of a fixed-step search.
template <const stepsearch::StepSearch& preset>
Program step_search(std::string_view name, std::string_view summary) {
  // The weight count picks the example line and is also the row's count of closing weights.
  const int n = preset.search.nweights;
  // A pausing preset takes the paused six-weight arguments even when n is 9. Otherwise an n of 9
  // selects the nine-weight arguments, and any other count selects the six-weight ones.
  return {.name = name,
          .summary = summary,
          .family = Family::StepSearch,
          .dialogue = preset.dialogue(),
          .reads = {preset.model.matrix_file},
          .writes = {"nfsearch4.out (opened, never written)"},
          .pauses = preset.pass_line_and_pause,
          .example = preset.pass_line_and_pause ? kPausedWeightsExample6
                     : n == 9                   ? kWeightsExample9
                                                : kWeightsExample6,
          .cost = preset.model,
          .results = {.closing_weights = preset.search.nweights},
          .run = [](const Replicate&, const dialogue::Answers& a) { stepsearch::run(preset, a); },
          .check = [] { return preset.check(); }};
}

}  // namespace

// The rows can be listed in any order, because make_programs reorders them by program_names.
std::vector<Program> step_searches() {
  // stepweigh6v is written out in full rather than through a template. It has its own dialogue
  // function, run entry and result file, and sets neither .pauses nor .check, which keep Program's
  // defaults.
  return {
      weight_probe<probes::weighprobe>(
          "weighprobe", "a coordinate search from six typed weights, pausing after every evaluation"),
      weight_probe<probes::weighprobe2>(
          "weighprobe2", "the cost of six typed weights over the neighbour pairs, then a pause"),
      weight_probe<probes::weighprobe3>(
          "weighprobe3", "the paused search of weighprobe, showing running costs"),
      step_search<stepsearch::stepweigh6>(
          "stepweigh6", "a fixed-step coordinate search from six typed weights, sense pairs, step 0.1"),
      step_search<stepsearch::stepweigh6p>(
          "stepweigh6p", "the search of stepweigh6 with step 0.01 over neighbour sense pairs, a pause after every pass"),
      step_search<stepsearch::stepweigh9>(
          "stepweigh9", "a fixed-step coordinate search from nine typed weights, codes 001 010 100 111, sense pairs"),
      step_search<stepsearch::stepweigh9s>(
          "stepweigh9s", "the nine-weight search over all 4096 pairs, stop codons fitted to 0 and 11.0"),
      {.name = "stepweigh6v",
       .summary = "a step-memory search from six typed weights, one report block per new lowest cost (runs until interrupted)",
       .family = Family::StepSearch,
       .dialogue = stepsearch::stepweigh6v_dialogue(),
       .reads = {stepsearch::kStepweigh6v.model.matrix_file},
       .writes = {stepsearch::kStepweigh6v.result_file},
       .example = kWeightsExample6,
       .cost = stepsearch::kStepweigh6v.model,
       .results = {.closing_weights = 6},
       .run = [](const Replicate&, const dialogue::Answers& a) { stepsearch::stepweigh6v(a); }},
  };
}

}  // namespace suite
