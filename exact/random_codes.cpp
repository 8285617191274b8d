/*
 * Draws random genetic codes by permuting a code's amino acids among its synonymous blocks, and
 * writes them out. draw_permutation collects the amino acids the code has through present,
 * shuffles them with a SplitMix64 seeded from the seed and the code index, and returns the
 * Permutation. permuted_code applies it to the code; permutation_text and code_table_text write
 * the permutation and a code as text.
 */
#include "exact/random_codes.h"

#include <utility>
#include <vector>

namespace exact {

std::uint64_t SplitMix64::next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t SplitMix64::below(std::uint64_t bound) {
  // 2^64 mod bound, computed in 64 bits: (2^64 - bound) mod bound.
  const std::uint64_t excess = (0 - bound) % bound;
  for (;;) {
    const std::uint64_t u = next();
    // For bound 6, excess is 2^64 mod 6 = 4, and draws of 2^64 - 4 or more are drawn again. For a
    // power of two excess is 0, and 0 - excess would reject every draw, so the first draw is
    // taken.
    if (excess == 0 || u < 0 - excess) return u % bound;
  }
}

namespace {

std::array<bool, 21> present(const gc::AminoNumbers& code) {
  std::array<bool, 21> has{};
  // Stops and any number outside 1..20 are skipped; slot 0 stays false.
  for (const std::int32_t a : code)
    if (a >= 1 && a <= 20) has[static_cast<std::size_t>(a)] = true;
  return has;
}

}  // namespace

int amino_acid_count(const gc::AminoNumbers& code) {
  int n = 0;
  for (const bool h : present(code)) n += h;
  return n;
}

Permutation identity_permutation() {
  Permutation p{};
  for (int a = 1; a <= 20; ++a) p[static_cast<std::size_t>(a - 1)] = a;
  return p;
}

Permutation draw_permutation(const gc::AminoNumbers& code, std::uint64_t seed, std::uint64_t k) {
  const std::array<bool, 21> has = present(code);
  std::vector<int> amino;
  for (int a = 1; a <= 20; ++a)
    if (has[static_cast<std::size_t>(a)]) amino.push_back(a);
  std::vector<int> shuffled = amino;
  // The seed and k both fit in 32 bits, so each (seed, k) pair starts its own state.
  SplitMix64 gen((seed << 32) + k);
  // i runs from n - 1 down to 1; a list of fewer than two amino acids stays as it is.
  for (std::size_t i = shuffled.size(); i-- > 1;) std::swap(shuffled[i], shuffled[gen.below(i + 1)]);
  Permutation p = identity_permutation();
  for (std::size_t i = 0; i < amino.size(); ++i) p[static_cast<std::size_t>(amino[i] - 1)] = shuffled[i];
  return p;
}

std::string permutation_text(const Permutation& taken) {
  std::string s;
  for (const int a : taken) s.push_back(kAminoLetters[static_cast<std::size_t>(a - 1)]);
  return s;
}

gc::AminoNumbers permuted_code(const gc::AminoNumbers& code, const Permutation& taken) {
  std::array<int, 21> taker{};  // the amino acid that takes each block
  // Inverts taken: if A takes R's block (taken[0] = 2), then taker[2] = 1 and every codon of R
  // becomes A.
  for (int a = 1; a <= 20; ++a) taker[static_cast<std::size_t>(taken[static_cast<std::size_t>(a - 1)])] = a;
  gc::AminoNumbers out = code;
  for (std::int32_t& a : out)
    if (a >= 1 && a <= 20) a = taker[static_cast<std::size_t>(a)];
  return out;
}

std::string code_table_text(const gc::AminoNumbers& code) {
  // Codons in text order, first base slowest.
  std::vector<int> order;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) order.push_back(gc::codon_index(i, j, k));
  const auto codon_text = [](int c) {
    return std::string{gc::kBaseLetters[c % 4], gc::kBaseLetters[(c / 4) % 4], gc::kBaseLetters[c / 16]};
  };
  std::string t;
  // The last pass gathers every codon numbered outside 1..20 into the block named ter.
  for (int a = 1; a <= 21; ++a) {  // 21: the stops
    std::string block;
    for (const int c : order) {
      const std::int32_t n = code[static_cast<std::size_t>(c)];
      if (a <= 20 ? n == a : (n < 1 || n > 20)) block.append(" ").append(codon_text(c)).append("\n");
    }
    // An amino acid with no codons writes no block at all.
    if (block.empty()) continue;
    t.append(" *\n ").append(a <= 20 ? gc::kAminoNames[static_cast<std::size_t>(a - 1)] : "ter").append("\n");
    t += block;
  }
  return t + " end\n";
}

}  // namespace exact
