// Random genetic codes drawn from a given code: its 20 amino acids permuted
// among its synonymous blocks (the sets of sense codons that encode one amino
// acid), stop codons kept.
//
// Random code k of seed S (k >= 1) depends on (S, k) only. Its draws come
// from SplitMix64 started at the state S * 2^32 + k: each draw adds
// 0x9E3779B97F4A7C15 to the state (mod 2^64) and returns the state mixed by
// z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9, z = (z ^ (z >> 27)) *
// 0x94D049BB133111EB, z ^ (z >> 31). A draw below a bound b is unbiased: a
// draw u is taken when u < 2^64 - (2^64 mod b), as u mod b, and drawn again
// otherwise. The amino acids that the code has, in the suite's order (A R N D
// C Q E G H I L K M F P S T W Y V), fill a list a[0..n-1], shuffled by
// Fisher-Yates: for i from n - 1 down to 1, j = a draw below i + 1, swap a[i]
// and a[j]. The i-th amino acid of the code then takes the block of a[i].
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/genetic_code.h"

namespace exact {

inline constexpr std::uint64_t kMaxSeed = 4294967295;       // seeds 0 .. 2^32 - 1
inline constexpr std::uint64_t kMaxCodeIndex = 4294967295;  // random codes 1 .. 2^32 - 1

// The suite's amino acids as one-letter codes, in its order (numbers 1..20).
inline constexpr std::string_view kAminoLetters = "ARNDCQEGHILKMFPSTWYV";

// taken[a - 1]: the amino acid whose block amino acid a takes (numbers
// 1..20); an amino acid that the code does not have takes its own (none).
using Permutation = std::array<int, 20>;

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t state) : state_(state) {}
  std::uint64_t next();
  // Unbiased draw in 0 .. bound - 1 (bound >= 1).
  std::uint64_t below(std::uint64_t bound);

 private:
  std::uint64_t state_;
};

// How many amino acids the code has (sense codons of at least one).
int amino_acid_count(const gc::AminoNumbers& code);

Permutation identity_permutation();
// Random code k of seed S (see above).
Permutation draw_permutation(const gc::AminoNumbers& code, std::uint64_t seed, std::uint64_t k);

// 20 letters: for each amino acid in the suite's order, the letter of the
// amino acid whose block it takes ("ARNDCQEGHILKMFPSTWYV" is the code itself).
std::string permutation_text(const Permutation& taken);

// The code with the blocks permuted: a codon of amino acid taken[a - 1]'s
// block encodes a; stops stay stops.
gc::AminoNumbers permuted_code(const gc::AminoNumbers& code, const Permutation& taken);

// A genetic code table that the suite's reader reads as `code`: one block per
// amino acid in the suite's order (" *", the name, its codons in TCAG order
// with the first base slowest), the stop block (" *", " ter", its codons),
// " end".
std::string code_table_text(const gc::AminoNumbers& code);

}  // namespace exact
