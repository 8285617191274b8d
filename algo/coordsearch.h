// The fixed-step coordinate search: moves one weight at a time by a fixed
// step, reverses the step when the cost stops falling, passes to the next
// weight after the second reversal, and stops when the running mean of the
// cost history no longer improves or the cost falls to the stop value.
// The list scorer, the line search, the probes and the step searches are this
// one routine configured.
//
// One pass of the inner loop, in this order: evaluate (diff); reversal test
// against lastdiff (a cost that is not finite always reverses: it is never an
// improvement, and without it the step would never turn); store diff in
// history slot iter; step the moved weight; lastdiff <- diff; a diff below
// bestdiff records the weights AFTER the step as bestweights and sets iter
// back to 1. After each cycle iter rises by one; when it reaches 10 it
// returns to 1 and the mean of the ten slots (slot 10 is never written, so it
// keeps what the memory held) is tested against the previous mean, which
// starts at 10.0: a mean that is not lower ends the search.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace algo {

struct CoordSearchConfig {
  int nweights = 6;               // 1..9
  float step = 0.1f;              // start value of direction
  bool reverse_on_equal = false;  // true: diff >= lastdiff reverses; false: diff > lastdiff
  float stop_at = 5.0f;           // cycles run while lastdiff > stop_at
};

// What may outlive one search (the list scorer keeps both between entries).
// Fresh memory is all zeros.
struct CoordSearchMemory {
  std::array<float, 9> bestweights{};
  std::array<float, 10> olddiffs{};  // slot k (1-based) at index k - 1
};

struct CoordSearchHooks {
  // After each evaluation (before the reversal test): weights as evaluated, diff.
  std::function<void(std::span<const float> weights, float diff)> after_eval;
  // After each pass through the inner loop: weights after the step, diff, direction.
  std::function<void(std::span<const float> weights, float diff, float direction)> after_pass;
  // True for a weight that cannot change the cost; asked once per weight at
  // the start. Its cycles are passed over entirely (no evaluation, no history,
  // no change of the cycle counter), so it keeps its start value. When every
  // weight is skipped the search is one evaluation at the start weights, which
  // (if below 100000.0) becomes bestdiff with the start weights as bestweights.
  std::function<bool(int pos)> skip_weight;  // pos is 1-based
};

struct CoordSearchResult {
  float bestdiff = 100000.0f;
  bool improved = false;     // some evaluation cost less than 100000.0
  bool met_finite = false;   // some evaluation gave a finite cost
  float last_cost = 0.0f;    // the cost of the last evaluation
};

// What the search says when no evaluation gave a finite cost (it then has
// no result to report): "no cost it evaluated is finite (the last: NaN)";
// nothing when some evaluation did.
std::optional<std::string> no_finite_cost(const CoordSearchResult& result);

// Runs the search from `weights` (moved in place; at least config.nweights
// values). `cost` is float(std::span<const float>) over config.nweights values.
// On return memory.bestweights holds the weights recorded at the last
// improvement (unchanged when there was none).
CoordSearchResult coord_search(const CoordSearchConfig& config, std::span<float> weights,
                               CoordSearchMemory& memory,
                               const std::function<float(std::span<const float>)>& cost,
                               const CoordSearchHooks& hooks = {});

// The line search of the batch annealer: the search above with six weights,
// step 0.1, reversal on equal costs, fresh memory, weights handed in; returns
// the best cost and leaves the best weights in `weights` (the caller writes
// its record). When no evaluation costs less than 100000.0, the best weights
// are the weights handed in.
float linsearch(std::span<float> weights, const std::function<float(std::span<const float>)>& cost);

}  // namespace algo
