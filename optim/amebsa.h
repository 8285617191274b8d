// Annealing downhill simplex: amebsa runs one temperature step, amotsa makes
// and judges one trial point.
//
// The cost function is handed in as a callable `float(std::span<const float>)`
// taking the point (ndim coordinates) and returning its single-precision cost;
// whatever data it needs (flip table, matrix, report flag, ...) it carries
// itself. The simplex never looks inside it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "optim/random.h"

namespace opt {

inline constexpr int kMaxDim = 9;

// Simplex of ndim + 1 vertices; vertex i (0-based here) is p[i], its cost y[i].
struct Simplex {
  int ndim = 6;
  std::array<std::array<float, kMaxDim>, kMaxDim + 1> p{};
  std::array<float, kMaxDim + 1> y{};
  int mp() const { return ndim + 1; }
  std::span<float> vertex(int i) { return std::span<float>(p[i].data(), ndim); }
  std::span<const float> vertex(int i) const { return std::span<const float>(p[i].data(), ndim); }
};

// One call at temperature temptr (see the implementation for the steps):
// modifies s, pb, yb, iter and ambsa.negtemp; draws from gen with ambsa.seed.
// On return vertex 0 holds the vertex ranked lowest at the last ranking.
template <class Cost>
void amebsa(Simplex& s, std::span<float> pb, float& yb, float ftol, Cost&& funk, std::int32_t& iter,
            float temptr, rng::Ambsa& ambsa, rng::Generator& gen);

}  // namespace opt

#include "optim/amebsa_impl.h"
