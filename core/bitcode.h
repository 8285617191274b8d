// Nucleotide bit codes, codon bit strings and the flip table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/genetic_code.h"

namespace bits {

inline constexpr int kMaxWidth = 3;            // characters per nucleotide code
inline constexpr int kMaxBits = 3 * kMaxWidth;  // 9

enum class FlipSense : std::uint8_t { Xor, Complement };

// A coding: the code of every base (T, C, A, G) at every codon
// position. Only '1' counts as a set bit; any other character is a clear bit.
struct Coding {
  int width = 2;  // 2 or 3
  std::array<std::array<std::array<char, kMaxWidth>, 4>, 3> codes{};  // [position 0..2][base 0..3]
  FlipSense sense = FlipSense::Xor;
  bool skip_stop_pairs = false;  // pairs with a stop codon get no entry

  bool operator==(const Coding&) const = default;
};

// Builds a coding from the four codes (T, C, A, G) for each position, e.g.
// make_coding({"00","10","11","01"}, {"00","01","11","11"}, {"00","01","10","11"}, ...).
Coding make_coding(const std::array<std::string_view, 4>& pos1, const std::array<std::string_view, 4>& pos2,
                   const std::array<std::string_view, 4>& pos3, FlipSense sense, bool skip_stop_pairs);
// Same codes at every position.
Coding make_uniform_coding(const std::array<std::string_view, 4>& codes, FlipSense sense,
                           bool skip_stop_pairs);

// Each codon's bit string: 3 * width characters.
struct CodonBits {
  int width = 2;
  std::array<std::array<char, kMaxBits>, 64> bits{};
};

// Flip table: for each ordered codon pair, bit (n - 1) of the mask is set when
// character n of the pair's flip string is "1". Pair (i1,j1,k1)->(i2,j2,k2) is
// at i1 + 4 j1 + 16 k1 + 64 i2 + 256 j2 + 1024 k2.
struct FlipTable {
  int nbits = 6;
  std::array<std::uint16_t, 4096> mask{};
  bool stop_pairs_skipped = false;  // pairs with a stop codon were passed over (their masks are 0)
};

inline constexpr int pair_index(int i1, int j1, int k1, int i2, int j2, int k2) {
  return i1 + 4 * j1 + 16 * k1 + 64 * i2 + 256 * j2 + 1024 * k2;
}

// One ordered codon pair: the bases (0..3 for T, C, A, G) of the first codon
// at positions 1, 2, 3 and those of the second.
struct CodonPair {
  int i1, j1, k1, i2, j2, k2;
  constexpr int first() const { return gc::codon_index(i1, j1, k1); }
  constexpr int second() const { return gc::codon_index(i2, j2, k2); }
  constexpr int index() const { return pair_index(i1, j1, k1, i2, j2, k2); }
};

// Visits all 4096 ordered codon pairs in enumeration order: i1 outermost,
// then j1, k1, i2, j2, and k2 innermost. Sums made in the visits are rounded
// in this order.
template <class Visit>
constexpr void for_each_codon_pair(Visit&& visit) {
  for (int i1 = 0; i1 < 4; ++i1)
    for (int j1 = 0; j1 < 4; ++j1)
      for (int k1 = 0; k1 < 4; ++k1)
        for (int i2 = 0; i2 < 4; ++i2)
          for (int j2 = 0; j2 < 4; ++j2)
            for (int k2 = 0; k2 < 4; ++k2) visit(CodonPair{i1, j1, k1, i2, j2, k2});
}

CodonBits build_codon_bits(const Coding& coding);
// Skipped entries (pairs with a stop codon where the coding skips them) are 0.
FlipTable build_flip_table(const CodonBits& fmat, FlipSense sense, bool skip_stop_pairs,
                           const gc::AminoNumbers& ugcnummat);

// Text of the flip string of one pair (3 * width characters of '0' and '1').
std::array<char, kMaxBits> flip_string(const CodonBits& fmat, FlipSense sense, int first_codon,
                                       int second_codon);

// The fixed codings of the suite (the list programs take theirs from the
// bit-code list entry). skip_stop_pairs: pairs with a stop codon get no entry.
namespace codings {
Coding counting_order(bool skip_stop_pairs);  // 00 01 10 11 everywhere, XOR
Coding nine_bit_xor(bool skip_stop_pairs);    // 001 010 100 111 everywhere, XOR
Coding nine_bit_complement();  // 001 010 100 111 everywhere, complement, skipped
Coding complement_flip();      // 00 11 01 10 everywhere, complement, skipped
// C and A share 00 at positions 2 and 3: 00 01 11 10; 01 00 00 10; 01 00 00 10, XOR, skipped
Coding shared_ca();
// A and G share 11 at position 2: 00 10 11 01; 00 01 11 11; 00 01 10 11, XOR, built
Coding shared_ag();
}  // namespace codings

}  // namespace bits
