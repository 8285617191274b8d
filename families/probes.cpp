/*
 * Runs the three weight probes: start_up fills a Workspace from the probe's cost model row, six
 * typed weights are read, and a cost::Funk built over the workspace's tables either scores those
 * weights once or drives paused_search. paused_search wraps the Funk in a cost callable chosen by
 * Evaluation and hands it, with two hooks, to algo::coord_search. The Workspace must outlive the
 * Funk, which keeps references into its tables. A cost that is not finite ends the run through
 * families/not_finite.
 */
#include "families/probes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/cost.h"
#include "core/record.h"
#include "algo/coordsearch.h"
#include "families/not_finite.h"
#include "families/workspace.h"

namespace probes {

void paused_search(const cost::Funk& funk, std::span<float> weights, Evaluation evaluation) {
  // The pair count is read once and captured by value, so every line of the search repeats the
  // same figure.
  const std::int32_t count = funk.pair_count();
  const int n = funk.form().nweights;

  // One std::function holds either lambda; both capture funk by reference and are valid only
  // during this call.
  std::function<float(std::span<const float>)> cost;
  if (evaluation == Evaluation::Summary) {
    cost = [&funk](std::span<const float> w) { return funk(w, 0); };
  } else {
    cost = [&funk](std::span<const float> w) {
      // The running-cost callback pauses once for each running figure, so a RunningCost search
      // pauses several times within one evaluation before the after_eval pause.
      return funk.cost_with_progress(w, [](float running) {
        rec::write(rec::kOutUnit, running);
        rec::pause();
      });
    };
  }

  algo::CoordSearchHooks hooks;
  hooks.after_eval = [count](std::span<const float> w, float diff) {
    rec::write(rec::kOutUnit, count, w, diff);
    rec::pause();
  };
  hooks.after_pass = [count](std::span<const float> w, float diff, float direction) {
    rec::write(rec::kOutUnit, w, diff, direction, count);
  };

  // n comes from the form, not from weights.size(); check() requires six weights, which matches
  // the six typed ones.
  const algo::CoordSearchConfig config{.nweights = n, .step = 0.1f, .reverse_on_equal = true, .stop_at = 5.0f};
  algo::CoordSearchMemory memory;
  const algo::CoordSearchResult result = algo::coord_search(config, weights, memory, cost, hooks);
  // The check comes before the final record, so a search with no finite cost ends with the error
  // line and writes no best-cost record.
  families::require_finite_cost("the search", result);
  // Only the first n entries of memory.bestweights are written.
  rec::write(rec::kOutUnit, std::span<const float>(memory.bestweights.data(), static_cast<std::size_t>(n)),
             result.bestdiff);
}

// The probes' cost model rows: weighprobe2 and weighprobe3 compute their own
// cost (the neighbour pairs, no report, no console output).
const WeightProbe weighprobe{.model = models::model_of("weighprobe"), .then = WeightProbe::Then::SearchWithSummary};
const WeightProbe weighprobe2{.model = models::model_of("weighprobe2"), .then = WeightProbe::Then::CostOnce};
const WeightProbe weighprobe3{.model = models::model_of("weighprobe3"),
                              .then = WeightProbe::Then::SearchWithRunningCost};

// A row passes only if it fits run's fixed shape of six weights and two-bit codes; a form of 9
// weights returns "... its form has 9".
std::string WeightProbe::check() const {
  if (model.form.nweights != 6)
    return "a weight probe reads six weights for its two-bit codes, its form has " +
           std::to_string(model.form.nweights);
  if (!model.coding || model.coding->width != 2) return "a weight probe has two-bit codes of its own";
  if (model.matrix_file.empty()) return "a weight probe names its matrix file";
  return "";
}

std::vector<dialogue::Prompt> WeightProbe::dialogue() const {
  // The code prompt comes first because start_up reads the genetic code before the weights are
  // asked.
  return {gc::kCodePrompt, dialogue::with_reads(kWeightsPrompt, 6)};
}

void run(const WeightProbe& probe, const dialogue::Answers& answers) {
  families::Workspace ws;
  families::start_up(ws, probe.model, answers);
  std::array<float, 6> weights{};
  dialogue::ask(kWeightsPrompt, answers, weights);
  const cost::Funk funk(probe.model.form, ws.xorcodemat, ws.ugcnummat, ws.scoremat, ws.maxscore);
  switch (probe.then) {
    case WeightProbe::Then::CostOnce: {
      // The line and pause come before the finite check, so a cost that is not finite is still
      // shown before the run ends with status 3.
      const float diff = funk.cost(weights);
      rec::write(rec::kOutUnit, static_cast<std::int32_t>(funk.pair_count()), weights, diff);
      rec::pause();
      families::require_finite("the typed weights", weights, diff);
      break;
    }
    case WeightProbe::Then::SearchWithSummary:
      paused_search(funk, weights, Evaluation::Summary);
      break;
    case WeightProbe::Then::SearchWithRunningCost:
      paused_search(funk, weights, Evaluation::RunningCost);
      break;
  }
}

}  // namespace probes
