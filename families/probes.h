// The weight probes (weighprobe, weighprobe2, weighprobe3): their presets,
// the paused coordinate search, and the typed-weights prompt they share with
// the step searches (families/stepsearch.h).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cost_form.h"
#include "core/dialogue.h"
#include "core/genetic_code.h"
#include "core/matrix.h"
#include "models/cost_models.h"

namespace probes {

// The typed weights: for i = 1 .. n the prompt record ("Weight ", i, "?"),
// then a free-form read of one real into weight i. `reads` is the number of
// weights of the program (see dialogue::with_reads).
inline constexpr dialogue::Prompt kWeightsPrompt{
    .option = "weights", .kind = dialogue::Kind::Reals, .shown = "Weight ", .after = "?", .counter = 'i',
    .meaning = "the starting weights, one per bit", .member = "the typed weights (the search's start)"};

// How the paused search evaluates the cost.
enum class Evaluation {
  Summary,      // weighprobe: funk's own summary line at every call
  RunningCost,  // weighprobe3: the running cost and a pause after each first base
};

// The coordinate search of weighprobe and weighprobe3 from the typed weights:
// step 0.1, a cost equal to the previous one reverses. After every evaluation
// the line (pair count, weights, diff) and a pause; after every pass the line
// (weights, diff, direction, pair count); at the end the line of the best
// weights and the best cost. Any answer but go at a pause ends the run.
void paused_search(const cost::Funk& funk, std::span<float> weights, Evaluation evaluation);

// One weight probe (weighprobe, weighprobe2, weighprobe3): start_up with the
// matrix and coding of its cost model row (the codes 00 01 10 11), six typed
// weights, the cost function of the model's form, then what `then` says.
struct WeightProbe {
  enum class Then {
    CostOnce,                 // the line (pair count, weights, diff) of the typed weights, then a pause
    SearchWithSummary,        // paused_search, Evaluation::Summary
    SearchWithRunningCost,    // paused_search, Evaluation::RunningCost
  };
  models::CostModel model;
  Then then;

  // Empty when the row can run; otherwise what is wrong with it.
  std::string check() const;
  // The prompts in the order the program asks them.
  std::vector<dialogue::Prompt> dialogue() const;
};

// The three probes (defined in probes.cpp).
extern const WeightProbe weighprobe;
extern const WeightProbe weighprobe2;
extern const WeightProbe weighprobe3;

// The whole run of a weight probe after rec::init.
void run(const WeightProbe& probe, const dialogue::Answers& answers = {});

}  // namespace probes
