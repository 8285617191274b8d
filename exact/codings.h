// The coding space of the forms that code each base in two bits, and its
// exact symmetries.
//
// A coding gives every base (T, C, A, G) at every codon position a 2-bit
// code. The cost of a fit depends on the coding only through the flip masks
// of the counted pairs, bit 2p + q of a mask being whether character q of the
// two codons' codes at position p differ (or agree, for the complement
// sense). Two operations on one position p leave the optimum unchanged:
//
//   - XOR of that position's four codes with one 2-bit mask m: the masks are
//     unchanged, since (a ^ m) ^ (b ^ m) = a ^ b (and likewise for agreement);
//   - swapping the two characters of every code of that position: the masks
//     have bits 2p and 2p + 1 swapped, so weights w reach a cost with one
//     coding exactly when the weights with w[2p] and w[2p + 1] swapped reach
//     it with the other.
//
// These 8 operations per position, 512 on the three positions, split the
// coding space into classes whose members share one optimum; a member's
// optimal weights are its class representative's with the swaps applied.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gmpxx.h>

namespace exact {

// A coding as 24 bits in the order of its text (position-major; T, C, A, G at
// each position; the first character of a code is the higher bit): bit 23 is
// the first character of T's code at position 1.
using Code24 = std::uint32_t;

enum class CodingSpace {
  Permutations,  // every position's four codes distinct: (4!)^3 = 13,824 codings
  Full,          // every 24-bit coding: 2^24
};

std::string code24_text(Code24 coding);

struct CodingClass {
  Code24 representative = 0;  // the least member
  std::uint32_t size = 0;     // members in the space
};

// The classes of a space, in ascending order of their representatives.
std::vector<CodingClass> coding_classes(CodingSpace space);

// Where a coding lies: its class's representative, and for each position
// whether the coding has that position's code characters swapped relative to
// the representative (after an XOR, which does not matter for the weights).
struct ClassPlace {
  Code24 representative = 0;
  std::array<bool, 3> swapped{};
};
ClassPlace class_place(Code24 coding);

// Every member of the class of `representative`, ascending.
std::vector<Code24> class_members(Code24 representative);

// A member's optimal weights from its representative's: weights 2p + 1 and
// 2p + 2 (1-based) exchanged at every swapped position p.
std::vector<mpq_class> member_weights(std::vector<mpq_class> weights, const std::array<bool, 3>& swapped);

}  // namespace exact
