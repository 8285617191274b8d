/*
 * Runs the fixed-step coordinate search and its wrappers. Every evaluation passes through
 * `evaluate`, which records the last cost and whether any cost was finite before calling
 * after_eval. `record_best` copies the stepped weights into memory.bestweights whenever a cost
 * beats bestdiff. linsearch runs coord_search with a fixed configuration, then copies those
 * recorded weights back to the caller.
 */
#include "algo/coordsearch.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "algo/finite.h"

namespace algo {

CoordSearchResult coord_search(const CoordSearchConfig& config, std::span<float> weights,
                               CoordSearchMemory& memory,
                               const std::function<float(std::span<const float>)>& cost,
                               const CoordSearchHooks& hooks) {
  const int n = config.nweights;
  assert(n >= 1 && n <= static_cast<int>(memory.bestweights.size()));
  assert(weights.size() >= static_cast<std::size_t>(n));
  // The cost and the hooks see wc, a view of the caller's own weights, so each step is visible to
  // them in place.
  const std::span<float> w = weights.first(static_cast<std::size_t>(n));
  const std::span<const float> wc(w);

  CoordSearchResult result;
  float& bestdiff = result.bestdiff;
  auto record_best = [&](float diff) {
    bestdiff = diff;
    result.improved = true;
    std::copy(w.begin(), w.end(), memory.bestweights.begin());
  };

  auto evaluate = [&] {
    const float diff = cost(wc);
    result.last_cost = diff;
    result.met_finite = result.met_finite || std::isfinite(diff);
    if (hooks.after_eval) hooks.after_eval(wc, diff);
    return diff;
  };

  std::array<bool, 9> skip{};
  bool all_skipped = true;
  for (int k = 1; k <= n; ++k) {
    skip[k - 1] = hooks.skip_weight && hooks.skip_weight(k);
    all_skipped = all_skipped && skip[k - 1];
  }
  if (all_skipped) {
    // No weight can move the cost: cycling would never meet a reversal.
    const float diff = evaluate();
    if (diff < bestdiff) record_best(diff);
    return result;
  }

  int pos = 0;
  float direction = config.step;
  float lastdiff = 100000.0f;
  int iter = 1;
  float oldaverage = 10.0f;
  while (lastdiff > config.stop_at) {
    int dircount = 0;
    // pos cycles through 1..n and starts from 0, so the first cycle moves weight 1; with n = 3 the
    // cycles move weights 1, 2, 3, 1, and so on.
    pos = pos == n ? 1 : pos + 1;
    // A skipped weight leaves iter and the history untouched, and because not every weight is
    // skipped, the loop reaches one that is not.
    if (skip[pos - 1]) continue;
    // dircount counts reversals, so the same weight keeps stepping until the cost has turned the
    // step twice.
    while (dircount <= 1) {
      const float diff = evaluate();
      if (!std::isfinite(diff) || (config.reverse_on_equal ? diff >= lastdiff : diff > lastdiff)) {
        direction = -direction;
        ++dircount;
      }
      assert(iter >= 1 && iter <= 9);  // the counter returns to 1 as it reaches 10
      memory.olddiffs[iter - 1] = diff;
      w[pos - 1] = w[pos - 1] + direction;
      lastdiff = diff;
      if (diff < bestdiff) {
        record_best(diff);
        iter = 1;
      }
      if (hooks.after_pass) hooks.after_pass(wc, diff, direction);
    }
    ++iter;
    if (iter == 10) {
      iter = 1;
      // Summed from 0.0 in slot order; the divisor is ten although slot 10 is
      // never written by a cycle.
      float sum = 0.0f;
      for (float d : memory.olddiffs) sum = sum + d;
      const float average = sum / 10.0f;
      // The negated test also ends the search when the mean is NaN, and the first mean must fall
      // below 10.0 for the search to go on.
      if (!(average < oldaverage)) break;
      oldaverage = average;
    }
  }
  return result;
}

std::optional<std::string> no_finite_cost(const CoordSearchResult& result) {
  if (result.met_finite) return std::nullopt;
  return "no cost it evaluated is finite (the last: " + value_text(result.last_cost) + ")";
}

float linsearch(std::span<float> weights, const std::function<float(std::span<const float>)>& cost) {
  constexpr CoordSearchConfig config{.nweights = 6, .step = 0.1f, .reverse_on_equal = true, .stop_at = 5.0f};
  assert(weights.size() >= 6);
  CoordSearchMemory memory;
  // bestweights starts as the start weights because record_best writes it only on an improvement.
  std::copy_n(weights.begin(), 6, memory.bestweights.begin());
  const CoordSearchResult r = coord_search(config, weights, memory, cost);
  const std::span<const float> best(memory.bestweights.data(), 6);
  std::copy(best.begin(), best.end(), weights.begin());
  return r.bestdiff;
}

}  // namespace algo
