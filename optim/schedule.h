// The temperature schedule of the annealing fits: one amebsa call per step,
// the temperature falling by the fraction eta per step until below 1.0e-6.
#pragma once

#include <cstdint>
#include <span>

#include "optim/amebsa.h"

namespace opt {

struct ScheduleParams {
  float ftol = 0.0f;
  float t = 0.0f;        // initial temperature
  std::int32_t m = 0;    // budget per amebsa call
  float eta = 0.0f;      // cooling fraction per step
  bool reinject = true;  // re-inject the best point into vertex 3 when the temperature fell below t/3
};

// temptr <- t; while temptr >= 1.0e-6: re-injection check, iter <- m, amebsa,
// the records "T: " temptr and "pb: " pb " yb: " yb on unit 6,
// temptr <- (1 - eta) * temptr.
template <class Cost>
void anneal_schedule(Simplex& s, std::span<float> pb, float& yb, const ScheduleParams& params, Cost&& funk,
                     rng::Ambsa& ambsa, rng::Generator& gen);

}  // namespace opt

#include "optim/schedule_impl.h"
