// Uniform deviates strictly between 0 and 1 (ran1, ran2) and keystroke seeding.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace rng {

// The one shared annealing state of a program run: minus the current
// temperature, and the seed passed as idum to every draw. Both start at 0.
struct Ambsa {
  float negtemp = 0.0f;
  std::int32_t seed = 0;
};

// Minimal-standard generator with a 32-slot shuffle table; state private, zero at start.
class Ran1 {
 public:
  float operator()(std::int32_t& idum);
  // n draws whose deviates are discarded (same state afterwards as n calls).
  void discard(std::int32_t& idum, std::uint64_t n);

 private:
  std::array<std::int32_t, 32> iv_{};
  std::int32_t iy_ = 0;
};

// L'Ecuyer's two-generator combination with a 32-slot shuffle table.
class Ran2 {
 public:
  float operator()(std::int32_t& idum);
  void discard(std::int32_t& idum, std::uint64_t n);

 private:
  std::array<std::int32_t, 32> iv_{};
  std::int32_t iy_ = 0;
  std::int32_t idum2_ = 123456789;
};

// The program's generator: ran1 for every annealing program, ran2 for the tuner.
class Generator {
 public:
  enum class Kind : std::uint8_t { Ran1, Ran2 };
  explicit Generator(Kind kind) : kind_(kind) {}
  float operator()(std::int32_t& idum) { return kind_ == Kind::Ran1 ? ran1_(idum) : ran2_(idum); }
  void discard(std::int32_t& idum, std::uint64_t n) {
    if (kind_ == Kind::Ran1) ran1_.discard(idum, n); else ran2_.discard(idum, n);
  }

 private:
  Kind kind_;
  Ran1 ran1_;
  Ran2 ran2_;
};

// Draws c1*c7*c3*c4 for the character codes of characters 1, 7, 3, 4 of an
// 8-character text (unsigned bytes).
std::uint64_t keyseed_draws(std::string_view text8);

// Prompt "Enter sequence of random keystrokes (at least 8 chars)", one
// free-form read of 8 characters, the draws with ambsa.seed as idum, then the
// record "Random number generator initialised".
void keyseed(Generator& gen, Ambsa& ambsa);
// The same counting rule on a fixed text: no prompt, no read; the same closing record.
void keyseed_text(Generator& gen, Ambsa& ambsa, std::string_view text8);

}  // namespace rng
