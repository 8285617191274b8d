/*
 * Turns per-base nucleotide codes into codings, expands a coding into the bit string of each of
 * the 64 codons, and compares those strings pairwise into a 4096-entry table of bit masks. Data
 * flows from `make_coding` (or a fixed coding) through `build_codon_bits` to `build_flip_table`,
 * which calls `flip_string` for every ordered codon pair. Only the character '1' counts as a set
 * bit, so blanks, '0' and NUL characters are all clear.
 */
#include "core/bitcode.h"

#include <algorithm>
#include <cassert>

namespace bits {

namespace {

using Codes = std::array<std::string_view, 4>;

// A code is stored like a character variable of the code width: cut when
// longer, blank-padded when shorter (a blank is a clear bit).
std::array<char, kMaxWidth> code_chars(std::string_view code, int width) {
  // Characters past the width stay NUL, which reads as a clear bit.
  std::array<char, kMaxWidth> c{};
  for (int n = 0; n < width; ++n) c[n] = n < static_cast<int>(code.size()) ? code[n] : ' ';
  return c;
}

// A code of three or more characters makes the width 3, and longer codes are cut to three. For
// example, {"00","01","10","111"} gives width 3.
int width_of(const Codes& codes) {
  int w = 0;
  for (std::string_view c : codes) w = std::max(w, static_cast<int>(c.size()));
  return w <= 2 ? 2 : 3;
}

bool is_set(char c) { return c == '1'; }

// Under Xor the result is '1' when the two bits differ; under Complement it is '1' when they
// agree. For example, '1' against '0' under Complement gives '0'.
char flip_char(char x, char y, FlipSense sense) {
  const bool differ = is_set(x) != is_set(y);
  return (sense == FlipSense::Xor) == differ ? '1' : '0';
}

}  // namespace

Coding make_coding(const Codes& pos1, const Codes& pos2, const Codes& pos3, FlipSense sense,
                   bool skip_stop_pairs) {
  Coding c;
  // All three positions share the widest width, so a two-character code in a three-wide coding
  // gets a blank, clear third bit.
  c.width = std::max({width_of(pos1), width_of(pos2), width_of(pos3)});
  const Codes* positions[3] = {&pos1, &pos2, &pos3};
  for (int p = 0; p < 3; ++p)
    for (int b = 0; b < 4; ++b) c.codes[p][b] = code_chars((*positions[p])[b], c.width);
  c.sense = sense;
  c.skip_stop_pairs = skip_stop_pairs;
  return c;
}

Coding make_uniform_coding(const Codes& codes, FlipSense sense, bool skip_stop_pairs) {
  return make_coding(codes, codes, codes, sense, skip_stop_pairs);
}

CodonBits build_codon_bits(const Coding& coding) {
  assert(coding.width == 2 || coding.width == 3);
  CodonBits fmat;
  fmat.width = coding.width;
  const int b = coding.width;
  // Position p's code fills characters p*b through p*b+b-1. With width 2, characters 0–1 come from
  // base i's code at position 1, 2–3 from base j at position 2, and 4–5 from base k at position 3.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        auto& s = fmat.bits[gc::codon_index(i, j, k)];
        // Filling with '0' first keeps characters 6–8 clear when the width is 2.
        s.fill('0');
        const int base[3] = {i, j, k};
        for (int p = 0; p < 3; ++p)
          for (int n = 0; n < b; ++n) s[p * b + n] = coding.codes[p][base[p]][n];
      }
  return fmat;
}

std::array<char, kMaxBits> flip_string(const CodonBits& fmat, FlipSense sense, int first_codon,
                                       int second_codon) {
  std::array<char, kMaxBits> f{};
  const int nbits = 3 * fmat.width;
  // Only 3*width characters are compared; the rest stay NUL.
  for (int n = 0; n < nbits; ++n)
    f[n] = flip_char(fmat.bits[first_codon][n], fmat.bits[second_codon][n], sense);
  return f;
}

FlipTable build_flip_table(const CodonBits& fmat, FlipSense sense, bool skip_stop_pairs,
                           const gc::AminoNumbers& ugcnummat) {
  FlipTable t;
  t.nbits = 3 * fmat.width;
  t.stop_pairs_skipped = skip_stop_pairs;
  for (int first = 0; first < 64; ++first)
    for (int second = 0; second < 64; ++second) {
      const int idx = first + 64 * second;
      // A -1 in `ugcnummat` marks a stop codon here. Its pairs get mask 0, the same mask as two
      // codons whose bits match under Xor, so a zero mask alone does not show that a pair was
      // skipped.
      if (skip_stop_pairs && (ugcnummat[first] == -1 || ugcnummat[second] == -1)) {
        t.mask[idx] = 0;
        continue;
      }
      const auto f = flip_string(fmat, sense, first, second);
      std::uint16_t m = 0;
      // Character n sets bit n. For example, the flip string "100100" gives mask 0b001001, which
      // is 9.
      for (int n = 0; n < t.nbits; ++n)
        if (f[n] == '1') m = static_cast<std::uint16_t>(m | (1u << n));
      t.mask[idx] = m;
    }
  return t;
}

namespace codings {

namespace {
constexpr Codes kCounting = {"00", "01", "10", "11"};
constexpr Codes kNineBit = {"001", "010", "100", "111"};
}  // namespace

Coding counting_order(bool skip_stop_pairs) {
  return make_uniform_coding(kCounting, FlipSense::Xor, skip_stop_pairs);
}
Coding nine_bit_xor(bool skip_stop_pairs) {
  return make_uniform_coding(kNineBit, FlipSense::Xor, skip_stop_pairs);
}

// Both complement codings always skip stop pairs.
Coding nine_bit_complement() { return make_uniform_coding(kNineBit, FlipSense::Complement, true); }
Coding complement_flip() {
  return make_uniform_coding({"00", "11", "01", "10"}, FlipSense::Complement, true);
}
Coding shared_ca() {
  return make_coding({"00", "01", "11", "10"}, {"01", "00", "00", "10"}, {"01", "00", "00", "10"},
                     FlipSense::Xor, true);
}
Coding shared_ag() {
  return make_coding({"00", "10", "11", "01"}, {"00", "01", "11", "11"}, {"00", "01", "10", "11"},
                     FlipSense::Xor, false);
}

}  // namespace codings

}  // namespace bits
