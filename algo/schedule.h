// The temperature schedule of the annealing fits: one amebsa call per step,
// the temperature falling by the fraction eta per step until below 1.0e-6.
#pragma once

#include <cstdint>
#include <span>

#include "algo/amebsa.h"

namespace algo {

struct ScheduleParams {
  float ftol = 0.0f;
  float t = 0.0f;        // initial temperature
  std::int32_t m = 0;    // budget per amebsa call
  float eta = 0.0f;      // cooling fraction per step
  bool reinject = true;  // re-inject the best point into vertex 3 when the temperature fell below t/3
};

// One pass of the schedule over the caller's simplex, best point and cost:
//   temptr <- t; while temptr >= 1.0e-6:
//     re-injection check (when reinject): if t > 3 temptr, then t <- temptr
//       and, unless some vertex equals pb in all ndim coordinates, vertex 3
//       (index 2) takes pb while its cost y keeps its old value;
//     iter <- m; amebsa at temptr;
//     the records "T: " temptr and "pb: " pb " yb: " yb on unit 6;
//     temptr <- (1 - eta) * temptr.
// t is a local copy of params.t: it only remembers the temperature of the
// last re-injection. A non-positive eta never lowers the temperature, so the
// pass then runs until the program is ended from outside. A temperature that
// is not finite (typed so, or grown so by a negative eta) ends the run with
// algo::end_not_finite. Gen as for amebsa.
template <class Cost, class Gen = algo::Generator>
void anneal_schedule(Simplex& s, std::span<float> pb, float& yb, const ScheduleParams& params, Cost&& funk,
                     algo::Ambsa& ambsa, Gen& gen);

}  // namespace algo

#include "algo/schedule_impl.h"
