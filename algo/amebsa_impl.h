// Template bodies of amebsa and amotsa (included by algo/amebsa.h).
//
// Every named quantity is single precision and rounded when stored; each
// operation below is one single-precision operation, in the written order.
// Only the logarithm runs in double, on the single-precision deviate.
#pragma once

#include <cassert>
#include <cmath>
#include <utility>

namespace algo {
namespace detail {

// ln(u) in double on the single-precision deviate, rounded to single.
inline float log_deviate(float u) { return static_cast<float>(std::log(static_cast<double>(u))); }

// Scratch of one amebsa call: the column sums and the trial point.
struct AmebsaWork {
  std::array<float, kMaxDim> psum{};
  std::array<float, kMaxDim> ptry{};
};

// Trial point for coefficient fac on vertex ihi: fac * p_hi + (1 - fac) * c,
// c the centroid of the other vertices. Evaluates it, keeps it as pb when its
// cost is at most yb, draws one deviate, and takes it into the simplex when its
// noisy value yflu lies strictly below yhi. Returns yflu.
template <class Cost, class Gen>
float amotsa(Simplex& s, AmebsaWork& w, std::span<float> pb, float& yb, Cost& funk, int ihi, float& yhi,
             float fac, algo::Ambsa& ambsa, Gen& gen) {
  const int ndim = s.ndim;
  const float fac1 = (1.0f - fac) / static_cast<float>(ndim);
  const float fac2 = fac1 - fac;
  auto& phi = s.p[ihi];
  for (int j = 0; j < ndim; ++j) w.ptry[j] = w.psum[j] * fac1 - phi[j] * fac2;
  const std::span<const float> ptry(w.ptry.data(), static_cast<std::size_t>(ndim));
  const float ytry = funk(ptry);
  if (ytry <= yb) {
    for (int j = 0; j < ndim; ++j) pb[j] = w.ptry[j];
    yb = ytry;
  }
  const float yflu = ytry - ambsa.negtemp * log_deviate(gen(ambsa.seed));
  if (yflu < yhi) {
    s.y[ihi] = ytry;
    yhi = yflu;
    for (int j = 0; j < ndim; ++j) {
      w.psum[j] = w.psum[j] - phi[j] + w.ptry[j];
      phi[j] = w.ptry[j];
    }
  }
  return yflu;
}

}  // namespace detail

template <class Cost, class Gen>
void amebsa(Simplex& s, BestPoint best, AmebsaStep step, Cost&& funk, algo::Ambsa& ambsa, Gen& gen) {
  const std::span<float> pb = best.pb;
  float& yb = best.yb;
  const float ftol = step.ftol;
  const float temptr = step.temptr;
  std::int32_t& iter = step.iter;
  const int ndim = s.ndim;
  const int mpts = ndim + 1;
  assert(ndim >= 1 && ndim <= kMaxDim && pb.size() >= static_cast<std::size_t>(ndim));

  detail::AmebsaWork w;
  ambsa.negtemp = -temptr;
  // The noisy value of vertex i: y plus a positive amount with mean T.
  auto noisy = [&](int i) { return s.y[i] + ambsa.negtemp * detail::log_deviate(gen(ambsa.seed)); };

  bool sums_stale = true;
  for (;;) {
    if (sums_stale) {
      for (int j = 0; j < ndim; ++j) {
        float sum = 0.0f;
        for (int i = 0; i < mpts; ++i) sum = sum + s.p[i][j];
        w.psum[j] = sum;
      }
      sums_stale = false;
    }

    // Ranking. Vertex 0 stays lowest against an equal vertex 1; from vertex 2
    // on, a vertex equal to ylo becomes the lowest and one equal to yhi does
    // not become the highest.
    int ilo = 0, ihi = 1;
    float ylo = noisy(0);
    float ynhi = ylo;
    float yhi = noisy(1);
    if (ylo > yhi) {
      ihi = 0;
      ilo = 1;
      ynhi = yhi;
      yhi = ylo;
      ylo = ynhi;
    }
    for (int i = 2; i < mpts; ++i) {
      const float yt = noisy(i);
      if (yt <= ylo) {
        ilo = i;
        ylo = yt;
      }
      if (yt > yhi) {
        ynhi = yhi;
        ihi = i;
        yhi = yt;
      } else if (yt > ynhi) {
        ynhi = yt;
      }
    }

    // No guard term: with yhi and ylo both 0 rtol is not a number and the
    // test fails, leaving the budget to end the call.
    const float rtol = 2.0f * std::fabs(yhi - ylo) / (std::fabs(yhi) + std::fabs(ylo));
    if (rtol < ftol || iter < 0) {
      std::swap(s.y[0], s.y[ilo]);
      for (int j = 0; j < ndim; ++j) std::swap(s.p[0][j], s.p[ilo][j]);
      return;
    }

    iter -= 2;
    float ytry = detail::amotsa(s, w, pb, yb, funk, ihi, yhi, -1.0f, ambsa, gen);
    if (ytry <= ylo) {
      detail::amotsa(s, w, pb, yb, funk, ihi, yhi, 2.0f, ambsa, gen);
    } else if (ytry >= ynhi) {
      const float ysave = yhi;  // as the reflection may have left it
      ytry = detail::amotsa(s, w, pb, yb, funk, ihi, yhi, 0.5f, ambsa, gen);
      if (ytry >= ysave) {
        for (int i = 0; i < mpts; ++i) {
          if (i == ilo) continue;
          for (int j = 0; j < ndim; ++j) s.p[i][j] = 0.5f * (s.p[i][j] + s.p[ilo][j]);
          s.y[i] = funk(std::span<const float>(s.p[i].data(), static_cast<std::size_t>(ndim)));
        }
        iter -= ndim;
        sums_stale = true;
      }
    } else {
      ++iter;
    }
  }
}

}  // namespace algo
