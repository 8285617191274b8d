/*
 * Runs the typed-start step searches and the step-memory probe stepweigh6v. For a StepSearch row,
 * run fills a Workspace, reads the weights, and the local search hands a cost::Funk to
 * algo::coord_search with an optional per-pass hook. stepweigh6v runs its own loop,
 * step_memory_search, which moves one weight at a time and writes a report block to the result
 * unit at each new lowest cost. Both paths end the run through families/not_finite when a cost is
 * not finite.
 */
#include "families/stepsearch.h"

#include <array>
#include <cassert>
#include <functional>

#include "core/cost.h"
#include "core/record.h"
#include "core/units.h"
#include "families/not_finite.h"
#include "families/probes.h"
#include "families/workspace.h"

namespace stepsearch {

// stepweigh6p differs from stepweigh6 by a ten times smaller step and the per-pass line; the
// nine-weight rows do not reverse on an equal cost, and stepweigh9s differs from stepweigh9 only
// in its cost model row.
const StepSearch stepweigh6{.model = models::model_of("stepweigh6"),
                            .search = {.nweights = 6, .step = 0.1f, .reverse_on_equal = true, .stop_at = 5.0f},
                            .pass_line_and_pause = false};
const StepSearch stepweigh6p{.model = models::model_of("stepweigh6p"),
                             .search = {.nweights = 6, .step = 0.01f, .reverse_on_equal = true, .stop_at = 5.0f},
                             .pass_line_and_pause = true};
const StepSearch stepweigh9{.model = models::model_of("stepweigh9"),
                            .search = {.nweights = 9, .step = 0.1f, .reverse_on_equal = false, .stop_at = 5.0f},
                            .pass_line_and_pause = false};
const StepSearch stepweigh9s{.model = models::model_of("stepweigh9s"),
                             .search = {.nweights = 9, .step = 0.1f, .reverse_on_equal = false, .stop_at = 5.0f},
                             .pass_line_and_pause = false};
const StepMemory kStepweigh6v{.model = models::model_of("stepweigh6v"), .result_file = "nfsearchv2.out"};

namespace {

// The search from the typed weights, then the record of the best weights and
// the best cost.
void search(const StepSearch& program, const cost::Funk& funk, std::span<float> weights) {
  const int n = program.search.nweights;
  // check() enforces the same agreement between the search width and the form for every row.
  assert(funk.form().nweights == n && weights.size() >= static_cast<std::size_t>(n));

  algo::CoordSearchHooks hooks;
  // Without the flag the hooks stay empty, so only the final record is written.
  if (program.pass_line_and_pause) {
    hooks.after_pass = [](std::span<const float> w, float diff, float direction) {
      rec::write(rec::kOutUnit, w, diff, direction);
      rec::pause();
    };
  }
  algo::CoordSearchMemory memory;
  const algo::CoordSearchResult result = algo::coord_search(
      program.search, weights, memory, [&funk](std::span<const float> w) { return funk.cost(w); }, hooks);
  // The check precedes the final record, so no best-cost line follows a search without a finite
  // cost.
  families::require_finite_cost("the search", result);
  rec::write(rec::kOutUnit, std::span<const float>(memory.bestweights.data(), static_cast<std::size_t>(n)),
             result.bestdiff);
}

}  // namespace

std::vector<dialogue::Prompt> StepSearch::dialogue() const {
  // The weights prompt reads search.nweights values, 6 or 9 for the shown rows.
  return {gc::kCodePrompt, dialogue::with_reads(probes::kWeightsPrompt, search.nweights)};
}

void run(const StepSearch& program, const dialogue::Answers& answers) {
  rec::open(units::kResult, "nfsearch4.out");  // kept open for the run, never written
  families::Workspace ws;
  families::start_up(ws, program.model, answers);
  // Nine slots cover the widest row; for a six-weight search the span takes the first six and the
  // last three stay zero and unused.
  std::array<float, 9> store{};
  const std::span<float> weights = std::span(store).first(program.search.nweights);
  dialogue::ask(probes::kWeightsPrompt, answers, weights);
  const cost::Funk funk(program.model.form, ws.xorcodemat, ws.ugcnummat, ws.scoremat, ws.maxscore);
  search(program, funk, weights);
}

namespace {

constexpr int kResultUnit = units::kResult;

// One report block: the weights and the cost, an empty record, the per-codon
// table of signed figures.
void write_block(std::span<const float> weights, float diff, const std::array<float, 64>& figures) {
  const rec::HoldSignals hold;  // a signal ends the run between two blocks, never inside one
  // The Fortran-style format writes six weights of width 6 with three decimals, then the cost in
  // width 10 with four.
  rec::writef(kResultUnit, "(6F6.3,F10.4)", weights, diff);
  rec::write(kResultUnit);
  cost::write_codon_table(kResultUnit, figures, "F6.2");
}

}  // namespace

void step_memory_search(const cost::Funk& funk, std::span<float> weights) {
  assert(weights.size() == 6);
  std::array<float, 6> steps;
  steps.fill(0.1f);
  std::array<float, 64> figures{};
  std::size_t pos = 0;  // 1-based weight moved in the current iteration; 0 before the first
  // Starting both at 100000 means the first move is kept and the first cost writes a block unless
  // that cost is 100000 or more.
  float lastdiff = 100000.0f;
  float bestdiff = 100000.0f;

  // The loop ends only after an iteration whose cost is 1.0 or below; a cost of 0.9 still writes
  // its records first.
  while (lastdiff > 1.0f) {
    // pos cycles 1 to 6 round-robin: from 0 it becomes 1, and from 6 it becomes 6 % 6 + 1 = 1.
    pos = pos % 6 + 1;
    float& w = weights[pos - 1];
    float& step = steps[pos - 1];
    w = w + step;
    const float diff = cost::cost_with_last_signed(funk, weights, figures);
    // A cost that is not finite is never an improvement, and the search
    // could then never fall to its end: the run ends.
    families::require_finite("the search", weights, diff);
    // A cost not lower than the last, an equal one included, undoes the move and flips that
    // weight's own step, so its next visit tries the other direction with the same size.
    if (diff >= lastdiff) {
      w = w - step;
      step = -step;
      rec::write(rec::kOutUnit, weights, steps, diff);
    }
    // lastdiff takes the cost of this iteration even when the move was undone, so the next
    // weight's move is compared with it.
    lastdiff = diff;
    if (diff < bestdiff) {
      bestdiff = diff;
      // figures was filled by cost_with_last_signed for these same weights, so the block's table
      // matches its cost.
      write_block(weights, diff, figures);
      rec::write(rec::kOutUnit, weights, diff);
    }
    rec::write(rec::kOutUnit, weights, diff);
    rec::write(rec::kOutUnit, steps);
  }
}

std::string StepSearch::check() const {
  // For example a three-bit coding needs a form of 9 weights and a search of 9; a two-bit coding
  // needs 6 of each.
  const cost::CostForm& form = model.form;
  if (!model.coding || (model.coding->width != 2 && model.coding->width != 3))
    return "a step search's codes are two or three bits wide";
  if (form.nweights != model.coding->width * 3)
    return "the form has " + std::to_string(form.nweights) + " weights but the coding has " +
           std::to_string(model.coding->width * 3) + " bits";
  if (search.nweights != form.nweights)
    return "the search moves " + std::to_string(search.nweights) + " weights, the form has " +
           std::to_string(form.nweights);
  // Written as a negation so that a NaN step is refused too.
  if (!(search.step > 0.0f)) return "the search step is not positive";
  return "";
}

// kNumberedWeightsPrompt carries its own reads = 6, so it needs no with_reads.
std::vector<dialogue::Prompt> stepweigh6v_dialogue() { return {gc::kCodePrompt, kNumberedWeightsPrompt}; }

void stepweigh6v(const dialogue::Answers& answers) {
  const StepMemory& program = kStepweigh6v;
  // The result unit is opened before start_up, so it is open when write_block writes the first
  // block.
  rec::open_result(units::kResult, program.result_file);
  families::Workspace ws;
  families::start_up(ws, program.model, answers);
  std::array<float, 6> weights{};
  dialogue::ask(kNumberedWeightsPrompt, answers, weights);
  const cost::Funk funk(program.model.form, ws.xorcodemat, ws.ugcnummat, ws.scoremat, ws.maxscore);
  step_memory_search(funk, weights);
}

}  // namespace stepsearch
