// Annealing downhill simplex: amebsa runs one temperature step, amotsa makes
// and judges one trial point.
//
// The cost function is handed in as a callable `float(std::span<const float>)`
// taking the point (ndim coordinates) and returning its single-precision cost;
// whatever data it needs (flip table, matrix, report flag, ...) it carries
// itself. The simplex never looks inside it and evaluates it with whatever
// report setting the callable holds.
//
// The generator is any callable `float(std::int32_t& idum)` drawing a deviate
// in (0, 1) (algo::Generator in the programs); every draw passes ambsa.seed.
//
// Nothing is allocated: the trial point and the column sums are fixed arrays.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "algo/random.h"

namespace algo {

inline constexpr int kMaxDim = 9;

// Simplex of ndim + 1 vertices; vertex i (0-based here) is p[i], its cost y[i]
// as last evaluated, without noise. The caller fills y before the first call.
struct Simplex {
  int ndim = 6;
  std::array<std::array<float, kMaxDim>, kMaxDim + 1> p{};
  std::array<float, kMaxDim + 1> y{};
  int mp() const { return ndim + 1; }
  std::span<float> vertex(int i) { return std::span<float>(p[i].data(), ndim); }
  std::span<const float> vertex(int i) const { return std::span<const float>(p[i].data(), ndim); }
  // The vertex costs y[0 .. mp - 1].
  std::span<const float> costs() const { return std::span<const float>(y.data(), static_cast<std::size_t>(mp())); }

  // Every vertex a copy of `start` (ndim weights; it may be vertex 0 itself),
  // then vertex i + 1 with weight i raised by `offset`.
  void shifted_copies(std::span<const float> start, float offset) {
    std::array<float, kMaxDim> first{};
    for (int j = 0; j < ndim; ++j) first[j] = start[j];
    for (int i = 0; i < mp(); ++i)
      for (int j = 0; j < ndim; ++j) p[i][j] = first[j];
    for (int i = 1; i < mp(); ++i) p[i][i - 1] += offset;
  }
};

// One call at temperature step.temptr >= 0, until the budget `iter` is spent
// (iter < 0 at a ranking) or the noisy values of the highest and lowest
// vertices agree to the fractional tolerance ftol:
// - sets ambsa.negtemp to -temptr;
// - ranks the vertices by y plus thermal noise (ndim + 1 draws, vertex 0
//   first); reflects, expands, contracts or shrinks as the ranking says,
//   each trial point costing one draw after its evaluation;
// - every trial point whose cost is at most yb becomes pb (ties replace it);
//   shrunk vertices are never compared with yb;
// - iter falls by 2 per step with two trial points, by 1 per step with only
//   the reflection, and by ndim more per shrink; it is left as the call ends.
// On return vertex 0 holds the vertex ranked lowest at the last ranking.
// pb must hold at least ndim values; 1 <= s.ndim <= kMaxDim.
// The best point ever tried and its cost, kept by the caller across calls.
struct BestPoint {
  std::span<float> pb;
  float& yb;
};
// One call's temperature, tolerance and budget (left as the call ends).
struct AmebsaStep {
  float temptr;
  float ftol;
  std::int32_t& iter;
};
template <class Cost, class Gen = algo::Generator>
void amebsa(Simplex& s, BestPoint best, AmebsaStep step, Cost&& funk, algo::Ambsa& ambsa, Gen& gen);

}  // namespace algo

#include "algo/amebsa_impl.h"
