#include "algo/random.h"

#include <algorithm>
#include <array>
#include <limits>

namespace algo {
namespace {

// One Schrage step x <- a*x mod m for 1 <= x < m, with q = m div a and
// r = m mod a: no intermediate leaves the 32-bit signed range.
template <std::int32_t A, std::int32_t M, std::int32_t Q, std::int32_t R>
inline std::int32_t schrage(std::int32_t x) {
  static_assert(Q == M / A && R == M % A && R < Q);
  const std::int32_t k = x / Q;
  x = A * (x - k * Q) - R * k;
  if (x < 0) x += M;
  return x;
}

// ran1
constexpr std::int32_t kIa = 16807, kIm = 2147483647, kIq = 127773, kIr = 2836;
constexpr std::int32_t kNdiv1 = 1 + (kIm - 1) / 32;  // 67108864
constexpr float kAm1 = 1.0f / 2147483648.0f;        // 2^-31: 1/2147483647 in single precision
constexpr float kRnmx = 1.0f - 1.2e-7f;             // 0.99999988 = 1 - 2^-23
static_assert(kNdiv1 == 67108864 && kRnmx == 1.0f - 0x1p-23f);

inline std::int32_t step1(std::int32_t x) { return schrage<kIa, kIm, kIq, kIr>(x); }

// The state change of one ran1 draw: the Schrage step of x, then x goes into
// the table slot that iy picks and the slot's old value becomes iy.
inline void advance1(std::int32_t& x, std::int32_t& iy, std::array<std::int32_t, 32>& iv) {
  x = step1(x);
  const std::int32_t j = iy / kNdiv1;  // 0-based slot
  iy = iv[j];
  iv[j] = x;
}

// ran2
constexpr std::int32_t kIm1 = 2147483563, kIa1 = 40014, kIq1 = 53668, kIr1 = 12211;
constexpr std::int32_t kIm2 = 2147483399, kIa2 = 40692, kIq2 = 52774, kIr2 = 3791;
constexpr std::int32_t kImm1 = kIm1 - 1;             // wrap value 2147483562
constexpr std::int32_t kNdiv2 = 1 + kImm1 / 32;      // 67108862
constexpr double kRnmx2 = 1.0 - 1.2e-7;              // 0.9999998800000043
static_assert(kNdiv2 == 67108862);

inline std::int32_t step2a(std::int32_t x) { return schrage<kIa1, kIm1, kIq1, kIr1>(x); }
inline std::int32_t step2b(std::int32_t x) { return schrage<kIa2, kIm2, kIq2, kIr2>(x); }

// The state change of one ran2 draw: both Schrage steps, then x goes into the
// table slot that iy picks and the slot's old value less x2 (wrapped into
// 1 .. kImm1) becomes iy.
inline void advance2(std::int32_t& x, std::int32_t& x2, std::int32_t& iy, std::array<std::int32_t, 32>& iv) {
  x = step2a(x);
  x2 = step2b(x2);
  const std::int32_t j = iy / kNdiv2;
  iy = iv[j] - x2;
  iv[j] = x;
  if (iy < 1) iy += kImm1;
}

// A restart: eight warm-up steps from idum, then 32 more that fill the table
// from its last slot down; the first slot gives iy.
template <class Step>
void fill(ShuffleTable& t, std::int32_t& idum, Step step) {
  for (int j = 40; j >= 1; --j) {
    idum = step(idum);
    if (j <= 32) t.iv[static_cast<std::size_t>(j - 1)] = idum;
  }
  t.iy = t.iv[0];
}

}  // namespace

// ---------------------------------------------------------------- ran1 --

namespace {

void restart1(ShuffleTable& t, std::int32_t& idum) {
  // max(-idum, 1); the most negative seed has no positive counterpart and,
  // negated in 32 bits, stays negative, so it too starts from 1.
  idum = idum == std::numeric_limits<std::int32_t>::min() ? 1 : std::max(-idum, 1);
  fill(t, idum, step1);
}

}  // namespace

float Ran1::operator()(std::int32_t& idum) {
  if (idum <= 0 || table_.iy == 0) restart1(table_, idum);
  advance1(idum, table_.iy, table_.iv);
  const float x = kAm1 * static_cast<float>(table_.iy);
  return x <= kRnmx ? x : kRnmx;
}

void Ran1::discard(std::int32_t& idum, std::uint64_t n) {
  if (n == 0) return;
  if (idum <= 0 || table_.iy == 0) restart1(table_, idum);
  // After a restart idum stays positive and the table filled, so no later
  // draw restarts: the loop is the Schrage step and the table exchange alone.
  std::int32_t x = idum;
  std::int32_t iy = table_.iy;
  for (std::uint64_t i = 0; i < n; ++i) advance1(x, iy, table_.iv);
  idum = x;
  table_.iy = iy;
}

// ---------------------------------------------------------------- ran2 --

namespace {

void restart2(ShuffleTable& t, std::int32_t& idum, std::int32_t& idum2) {
  idum = idum2 = 1;
  fill(t, idum, step2a);
}

}  // namespace

float Ran2::operator()(std::int32_t& idum) {
  if (idum <= 0) restart2(table_, idum, idum2_);
  advance2(idum, idum2_, table_.iy, table_.iv);
  // The quotient is taken in double: 1/2147483563 has no exact single value.
  const double x = static_cast<double>(table_.iy) / static_cast<double>(kIm1);
  return static_cast<float>(std::min(x, kRnmx2));
}

void Ran2::discard(std::int32_t& idum, std::uint64_t n) {
  if (n == 0) return;
  if (idum <= 0) restart2(table_, idum, idum2_);
  std::int32_t x = idum, x2 = idum2_, iy = table_.iy;
  for (std::uint64_t i = 0; i < n; ++i) advance2(x, x2, iy, table_.iv);
  idum = x;
  idum2_ = x2;
  table_.iy = iy;
}

// ------------------------------------------------------------- keyseed --

std::uint64_t keyseed_draws(std::string_view text8) {
  auto code = [text8](std::size_t n) -> std::uint64_t {  // n is 1-based
    return n <= text8.size() ? static_cast<unsigned char>(text8[n - 1]) : std::uint64_t{' '};
  };
  return code(1) * code(7) * code(3) * code(4);
}

void draw_keyseed(Generator& gen, Ambsa& ambsa, std::string_view text8, const SeedProgress& progress) {
  // Every draw moves the shuffle table, so the count cannot be shortcut.
  constexpr std::uint64_t kSlice = std::uint64_t{1} << 24;
  const std::uint64_t draws = keyseed_draws(text8);
  for (std::uint64_t done = 0; done < draws;) {
    if (progress) progress(done);
    const std::uint64_t n = std::min(kSlice, draws - done);
    gen.discard(ambsa.seed, n);
    done += n;
  }
}

}  // namespace algo
