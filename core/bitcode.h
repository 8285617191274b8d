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

// A program's coding: the code of every base (T, C, A, G) at every codon
// position. Only '1' counts as a set bit; any other character is a clear bit.
struct Coding {
  int width = 2;  // 2 or 3
  std::array<std::array<std::array<char, kMaxWidth>, 4>, 3> codes{};  // [position 0..2][base 0..3]
  FlipSense sense = FlipSense::Xor;
  bool skip_stop_pairs = false;  // pairs with a stop codon get no entry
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

CodonBits build_codon_bits(const Coding& coding);
// Skipped entries (pairs with a stop codon where the coding skips them) are 0.
FlipTable build_flip_table(const CodonBits& fmat, FlipSense sense, bool skip_stop_pairs,
                           const gc::AminoNumbers& ugcnummat);

// Text of the flip string of one pair (3 * width characters of '0' and '1').
std::array<char, kMaxBits> flip_string(const CodonBits& fmat, FlipSense sense, int first_codon,
                                       int second_codon);

// The codings of the suite, one per program that has a fixed one (the list
// programs take theirs from the bit-code list entry).
namespace codings {
Coding counting_order(bool skip_stop_pairs);  // 00 01 10 11 everywhere, XOR
Coding nine_bit_xor(bool skip_stop_pairs);    // 001 010 100 111 everywhere, XOR

Coding annealfit6s();  // 00 01 11 10; 01 00 00 10; 01 00 00 10, XOR, skipped
Coding annealfit6a();  // 00 10 11 01; 00 01 11 11; 00 01 10 11, XOR, built
Coding annealfit6b();  // counting order, built
Coding annealfit6c();  // counting order, built
Coding annealfit6d();  // counting order, built
Coding annealtune();   // counting order, skipped
Coding annealfit6x();  // 00 11 01 10, complement, skipped
Coding annealfit9x();  // 001 010 100 111, complement, skipped
Coding annealfit9();   // 001 010 100 111, XOR, skipped
Coding weighprobe();   // counting order, built (weighprobe, weighprobe2, weighprobe3)
// The step searches build each flip string in their cost loop; their tables
// hold every pair (stepweigh9s counts pairs with stop codons).
Coding stepweigh6();   // counting order, built (stepweigh6, stepweigh6p, stepweigh6v)
Coding stepweigh9();   // 001 010 100 111, XOR, built (stepweigh9, stepweigh9s)
}  // namespace codings

}  // namespace bits
