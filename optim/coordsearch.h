// The fixed-step coordinate search: moves one weight at a time by a fixed
// step, reverses the step when the cost stops falling, passes to the next
// weight after the second reversal, and stops when the running mean of the
// cost history no longer improves or the cost falls to the stop value.
// The list scorer, the line search, the probes and the step searches are this
// one routine configured.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace opt {

struct CoordSearchConfig {
  int nweights = 6;
  float step = 0.1f;              // start value of direction
  bool reverse_on_equal = false;  // true: diff >= lastdiff reverses; false: diff > lastdiff
  float stop_at = 5.0f;           // cycles run while lastdiff > stop_at
};

// What may outlive one search (the list scorer keeps both between entries).
struct CoordSearchMemory {
  std::array<float, 9> bestweights{};
  std::array<float, 10> olddiffs{};
};

struct CoordSearchHooks {
  // After each evaluation (before the reversal test): weights as evaluated, diff.
  std::function<void(std::span<const float> weights, float diff)> after_eval;
  // After each pass through the inner loop: weights after the step, diff, direction.
  std::function<void(std::span<const float> weights, float diff, float direction)> after_pass;
  // True for a weight whose cycles are passed over entirely (no evaluation,
  // no history, no change of the cycle counter).
  std::function<bool(int pos)> skip_weight;  // pos is 1-based
};

struct CoordSearchResult {
  float bestdiff = 100000.0f;
  bool improved = false;  // some evaluation cost less than 100000.0
};

// Runs the search from `weights` (moved in place). `cost` is float(std::span<const float>).
// On return memory.bestweights holds the weights recorded at the last improvement.
CoordSearchResult coord_search(const CoordSearchConfig& config, std::span<float> weights,
                               CoordSearchMemory& memory,
                               const std::function<float(std::span<const float>)>& cost,
                               const CoordSearchHooks& hooks = {});

// The line search of the batch annealer: the search above with step 0.1,
// reversal on equal costs, fresh memory, weights handed in; writes the
// console record of the six best weights and the best cost; returns the best
// cost and leaves the best weights in `weights` (the weights handed in when no
// evaluation cost less than 100000.0).
float linsearch(std::span<float> weights, const std::function<float(std::span<const float>)>& cost);

}  // namespace opt
