// Divergence scorers: twenty copies of the genetic code's n sense codons
// (61 for the standard code), each scrambled by its own number of random
// swaps, and every pair of copies scored under six distance matrices, one
// block of 190 records per matrix.
//
// The two programs differ only in their result file and in how the fourth
// matrix is made; each is one Preset row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/genetic_code.h"
#include "core/matrix.h"
#include "algo/random.h"
#include "core/units.h"

namespace divergence {

inline constexpr int kCopies = 20;
inline constexpr int kSwapsEnd = 55;  // copy n gets the swaps i = n .. 55
inline constexpr std::int32_t kSeed = -5;
inline constexpr int kResultUnit = units::kParameters;
inline constexpr int kMatrixUnit = units::kMatrix;

// Amino-acid numbers of the sense codons, in codon order TTT, TTC, TTA, ...
// (first base outermost), stops skipped: one list place per sense codon, so
// every score sums as many terms as the code has sense codons.
using SenseList = std::vector<std::int32_t>;
using Copies = std::array<SenseList, kCopies>;

// One scored matrix: the file it comes from and the label written before its
// block. A similarity matrix is turned into distances by skivet() after loading.
struct MatrixBlock {
  std::string_view file;
  std::string_view label;
  bool from_similarity = false;
};

struct Preset {
  std::string_view result_file;  // on unit 15
  MatrixBlock block4;            // the other five blocks are the same for every preset

  // Empty when the row can run; otherwise what is wrong with it.
  std::string check() const;
  // The prompts in the order the program asks them.
  std::vector<dialogue::Prompt> dialogue() const { return {gc::kCodePrompt}; }
};

// The two scorers (defined in divergence.cpp).
extern const Preset kDriftscore;
extern const Preset kDriftscore2;

// The six blocks in the order scored.
std::array<MatrixBlock, 6> blocks(const Preset& preset);

// Number of codons whose name is not "ter".
int sense_count(const gc::CodonTable& ugcmat);

// The sense codons' amino-acid numbers in codon order.
SenseList sense_list(const gc::CodonTable& ugcmat, const gc::AminoNumbers& ugcnummat);

// List place 1..n for a deviate r in (0, 1) on a list of n places (1..64):
// trunc(n r) + 1. The product is taken exactly (in double): in single
// precision it can round up to the next whole number and shift the place.
std::int32_t place(float r, int n);

// Scrambles copy n (1..20) by the swaps i = n .. 55, each of two draws from
// ran1, writing the progress records " n", " i", " pos" of every swap on the
// console. The copies use one stream, each where the previous one left it.
// Places are drawn over the length of the copies (all of one length).
void diverge(Copies& numsequence, algo::Ran1& ran1, std::int32_t& idum);

// Similarity to distance in place: off the diagonal, element s becomes
// 10^(s / -10) taken in double (the quotient first, then the power) and
// rounded to single; the diagonal becomes 0 whatever it held.
void skivet(mat::DistanceMatrix& m);

// Sum over the places of element (x, y), x from copy a and y from copy c,
// rounded to single after each addition, in place order (lists of one length).
float pair_score(const SenseList& a, const SenseList& c, const mat::DistanceMatrix& scoremat);

// The score of the copies a and c (1..20, a < c).
struct PairScore {
  std::int32_t a = 0;
  std::int32_t c = 0;
  float score = 0.0f;
};

// The label record and the 190 records "(I2,A1,I2,A1,F12.4)" of one matrix,
// on `unit`; returns the first of those scores that is not finite, if any.
std::optional<PairScore> score_block(int unit, std::string_view label, const Copies& numsequence,
                                     const mat::DistanceMatrix& scoremat);

// The whole run after rec::init(): reads the code (rejecting one without
// sense codons before any result file is touched), builds and scrambles the
// copies from `seed` (-5 unless given: a replicate passes -N for its number
// N), opens the result file and scores the six blocks. Files are closed by
// rec::stop().
void run(const Preset& preset, std::int32_t seed = kSeed, const dialogue::Answers& answers = {});

}  // namespace divergence
