// Uniform deviates strictly between 0 and 1 (ran1, ran2) and keystroke seeding.
//
// Both generators are multiplicative congruential generators evaluated with
// Schrage's factorisation (every intermediate fits in 32-bit signed
// arithmetic) whose output passes through a 32-slot shuffle table. The seed
// `idum` belongs to the caller and is rewritten by every draw; a value of zero
// or less restarts the generator. The same seed history gives the same
// deviates on every run: there is no hidden global state, each generator
// object is one generator's private state for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/dialogue.h"

namespace algo {

// The one shared annealing state of a program run: minus the current
// temperature, and the seed passed as idum to every draw. Both start at 0, so
// the first draw of a run starts the generator.
struct Ambsa {
  float negtemp = 0.0f;
  std::int32_t seed = 0;
};

// The 32-slot shuffle table both generators draw through: each draw puts
// the new value into the slot that iy picks and the slot's old value gives
// the next iy.
struct ShuffleTable {
  std::array<std::int32_t, 32> iv{};
  std::int32_t iy = 0;
};

// Minimal-standard generator (16807, 2^31 - 1) with a shuffle table.
// Deviates lie in [2^-31, 0.99999988]. Restarts when idum <= 0 or while its
// table has never been filled; a restart seeds from max(-idum, 1).
class Ran1 {
 public:
  float operator()(std::int32_t& idum);
  // n draws whose deviates are discarded: the same state afterwards as n calls.
  void discard(std::int32_t& idum, std::uint64_t n);

 private:
  ShuffleTable table_;
};

// L'Ecuyer's combination of two congruential generators with a shuffle
// table. Deviates lie in (0, 0.99999988]. Any idum <= 0 restarts it from 1.
class Ran2 {
 public:
  float operator()(std::int32_t& idum);
  void discard(std::int32_t& idum, std::uint64_t n);

 private:
  ShuffleTable table_;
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
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
  Ran1 ran1_;
  Ran2 ran2_;
};

// Draws c1*c7*c3*c4 for the character codes (unsigned bytes) of characters 1,
// 7, 3 and 4 of the text taken as 8 characters: a shorter text counts as
// padded with blanks, characters past the eighth play no part.
std::uint64_t keyseed_draws(std::string_view text8);

// The keystroke prompt: a free-form read of a character item of length 8 (a
// null answer leaves it blank).
inline constexpr dialogue::Prompt kKeysPrompt{
    .option = "keys",
    .kind = dialogue::Kind::Text,
    .reads = 1,
    .width = 8,
    .shown = "Enter sequence of random keystrokes (at least 8 chars)",
    .meaning = "keystrokes that seed the generator (see Keystrokes below)",
    .member = "keyseed: the seeding text",
};

// Told, before each slice of the seeding draws, how many draws are done.
using SeedProgress = std::function<void(std::uint64_t done)>;

// Makes the keyseed_draws(text8) draws with ambsa.seed as idum. It writes
// nothing: the draws go in slices (the state runs on unchanged from one to
// the next), and `progress` hears of each, so that the caller can show a
// long seeding's progress. The prompt and the closing record belong to the
// caller (families::keyseed).
void draw_keyseed(Generator& gen, Ambsa& ambsa, std::string_view text8, const SeedProgress& progress = {});

}  // namespace algo
