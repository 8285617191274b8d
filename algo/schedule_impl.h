// Template body of anneal_schedule (included by algo/schedule.h).
#pragma once

#include <cassert>
#include <cmath>
#include <optional>

namespace algo {
namespace detail {

// The re-injection of the best point: nothing when a vertex already equals pb
// in every coordinate (exact equality), otherwise vertex 3 takes pb and keeps
// its cost.
inline void reinject_best(Simplex& s, std::span<const float> pb) {
  const int ndim = s.ndim;
  for (int i = 0; i < s.mp(); ++i) {
    int count = 0;
    for (int j = 0; j < ndim; ++j)
      if (s.p[i][j] == pb[j]) ++count;
    if (count == ndim) return;
  }
  for (int j = 0; j < ndim; ++j) s.p[2][j] = pb[j];
}

}  // namespace detail

template <class Cost, class Gen>
std::optional<float> anneal_schedule(Simplex& s, std::span<float> pb, float& yb, const ScheduleParams& params, Cost&& funk,
                     algo::Ambsa& ambsa, Gen& gen, const StepReport& report) {
  assert(s.ndim >= 2);  // vertex 3 exists
  const auto best = pb.first(static_cast<std::size_t>(s.ndim));
  float t = params.t;
  float temptr = t;
  while (temptr >= 1.0e-6f) {
    // An infinite temperature would never cool: the pass stops before it.
    if (!std::isfinite(temptr)) return temptr;
    if (params.reinject && t > 3.0f * temptr) {
      t = temptr;
      detail::reinject_best(s, best);
    }
    std::int32_t iter = params.m;
    amebsa(s, {.pb = best, .yb = yb}, {.temptr = temptr, .ftol = params.ftol, .iter = iter}, funk, ambsa, gen);
    if (report) report(temptr, best, yb);
    temptr = (1.0f - params.eta) * temptr;
  }
  return std::nullopt;
}

}  // namespace algo
