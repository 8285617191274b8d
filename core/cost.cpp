// The cost path of `funk`: pair selection at construction, single-precision
// sums per call. The report lives in cost_report.cpp.
#include "core/cost.h"

#include <cassert>
#include <cmath>
#include <stdexcept>

namespace cost {

namespace {

// Bases (first, second, third) of a codon index i + 4 j + 16 k.
struct Bases {
  int i, j, k;
};
// The codon index is c = i + 4j + 16k with each base 0..3; for example, 37 = 1 + 4·1 + 16·2 gives
// i=1, j=1, k=2.
constexpr Bases bases_of(int codon) { return {codon % 4, (codon / 4) % 4, codon / 16}; }

bool is_neighbour(int c1, int c2) {
  const Bases a = bases_of(c1), b = bases_of(c2);
  // True only when exactly one base differs: identical codons (zero differences) are not
  // neighbours, which leaves 64 × 9 = 576 ordered pairs.
  return (a.i != b.i) + (a.j != b.j) + (a.k != b.k) == 1;
}

// Exactly one of the three per-position groups of the mask holds a flipped bit.
bool is_pattern(std::uint16_t mask, int nbits) {
  // The mask bits are split into three groups of nbits/3, one group per codon position, with group
  // p at bits p·width. With nbits 6 (width 2, group 0b11), the mask 0b000100 lights only the
  // second group and counts; 0b010001 lights two groups and does not count; 0 lights none and does
  // not count.
  const int width = nbits / 3;
  const unsigned group = (1u << width) - 1;
  int groups = 0;
  for (int p = 0; p < 3; ++p) groups += ((mask >> (p * width)) & group) != 0;
  return groups == 1;
}

// These are the sets that can count a pair containing a stop codon; the constructor refuses them
// when the flip table skipped stop pairs.
bool counts_stop_pairs(PairSet set) {
  return set == PairSet::Neighbour || set == PairSet::Pattern || set == PairSet::All;
}

// sense1 and sense2 tell whether each codon's amino-acid number is not -1.
bool is_counted(PairSet set, int c1, int c2, std::uint16_t mask, int nbits, bool sense1, bool sense2) {
  switch (set) {
    case PairSet::Neighbour: return is_neighbour(c1, c2);
    case PairSet::Pattern: return is_pattern(mask, nbits);
    case PairSet::NeighbourSense: return is_neighbour(c1, c2) && sense1 && sense2;
    case PairSet::Sense: return sense1 && sense2;
    case PairSet::All: return true;
  }
  // Reached only for a PairSet value outside the five listed.
  return false;
}

// Codon indices in the enumeration order of the loops (i outermost, k innermost).
constexpr std::array<int, 64> enumeration_order() {
  // The loops nest i, j, k, so slot n of the enumeration has first base n/16, and each block of 16
  // slots shares one first base.
  std::array<int, 64> order{};
  int n = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) order[n++] = gc::codon_index(i, j, k);
  return order;
}
constexpr std::array<int, 64> kEnumerationOrder = enumeration_order();

}  // namespace

Funk::Funk(const CostForm& form, const bits::FlipTable& xorcodemat, const gc::AminoNumbers& ugcnummat,
           const mat::DistanceMatrix& scoremat, float maxscore, ReportUnits report_units)
    : form_(form), units_(report_units) {
  if (xorcodemat.nbits != form.nweights)
    throw std::invalid_argument("cost: flip table width differs from the form's weight count");
  for (std::int32_t a : ugcnummat)
    if (a != -1 && (a < 1 || a > 20)) throw std::invalid_argument("cost: amino-acid number out of range");
  if (xorcodemat.stop_pairs_skipped && counts_stop_pairs(form.pairs))
    throw std::invalid_argument("cost: the form counts pairs that the flip table skipped");

  // The target for a pair with exactly one stop codon: the form's fixed value, or else maxscore.
  const float one_stop = form.one_stop_fixed ? form.one_stop_value : maxscore;
  const auto& order = kEnumerationOrder;
  for (int i1 = 0; i1 < 4; ++i1) {
    // n1 covers the 16 enumeration slots whose first base is i1, so first_base_end_ can mark where
    // the pairs of each first base end.
    for (int n1 = 16 * i1; n1 < 16 * (i1 + 1); ++n1) {
      const int c1 = order[n1];
      for (int c2 : order) {
        const std::int32_t a1 = ugcnummat[c1], a2 = ugcnummat[c2];
        const bool s1 = a1 != -1, s2 = a2 != -1;
        // The flip table is indexed by first codon + 64 × second codon.
        const std::uint16_t mask = xorcodemat.mask[c1 + 64 * c2];
        if (!is_counted(form.pairs, c1, c2, mask, xorcodemat.nbits, s1, s2)) continue;
        float target;
        if (s1 && s2)
          target = scoremat[mat::element_index(a1, a2)];
        else if (!s1 && !s2)
          target = 0.0f;
        else
          target = one_stop;
        pairs_.push_back(CountedPair{mask, static_cast<std::uint16_t>(c1), static_cast<std::uint16_t>(c2),
                                     target, s1 && s2});
      }
    }
    first_base_end_[i1] = pairs_.size();
  }
  // Splits the pairs into parallel arrays for the hot loop. offsets_ stays empty for forms without
  // an offset, which is how sum_range chooses the loop without the addition.
  for (const CountedPair& p : pairs_) {
    masks_.push_back(p.mask);
    targets_.push_back(p.target);
    if (form_.offset != 0.0f) offsets_.push_back(p.sense ? form_.offset : 0.0f);
  }
}

// Builds every subset sum by doubling: for bit b, each m below 2^b gives sums[m | 2^b] = sums[m] +
// w_b, so every sum adds its weights in increasing bit order from 0, as the reference does. For
// weights {1, 2} this gives sums 0, 1, 2, 3. Entries at or above 2^nweights are never set.
void Funk::fill_sums(std::span<const float> weights, FlipSums& sums) const {
  assert(static_cast<int>(weights.size()) >= form_.nweights);
  sums[0] = 0.0f;
  for (int b = 0; b < form_.nweights; ++b) {
    const float w = weights[b];
    const unsigned top = 1u << b;
    for (unsigned m = 0; m < top; ++m) sums[m | top] = sums[m] + w;
  }
}

// diff is the running total coming in and the new total going out, so chained ranges round exactly
// like one full pass.
float Funk::sum_range(const FlipSums& sums, std::size_t begin, std::size_t end, float diff) const {
  const std::uint16_t* mask = masks_.data();
  const float* target = targets_.data();
  if (offsets_.empty()) {
    for (std::size_t p = begin; p < end; ++p) diff += std::fabs(sums[mask[p]] - target[p]);
  } else {
    // An offset of 0 on a stop pair can only turn -0 into +0: the absolute value is the same.
    const float* offset = offsets_.data();
    // The parentheses keep the reference's order: the difference is taken first, then the offset
    // is added.
    for (std::size_t p = begin; p < end; ++p) diff += std::fabs((sums[mask[p]] - target[p]) + offset[p]);
  }
  return diff;
}

float Funk::cost(std::span<const float> weights) const {
  FlipSums sums;
  fill_sums(weights, sums);
  return sum_range(sums, 0, masks_.size(), 0.0f);
}

// Summing range by range with diff carried over gives the same float as cost().
float Funk::cost_with_progress(std::span<const float> weights,
                               const std::function<void(float running)>& after_first_base) const {
  FlipSums sums;
  fill_sums(weights, sums);
  float diff = 0.0f;
  std::size_t begin = 0;
  for (std::size_t end : first_base_end_) {
    diff = sum_range(sums, begin, end, diff);
    after_first_base(diff);
    begin = end;
  }
  return diff;
}

// Pairs are walked in enumeration order, so each codon's slot ends up holding its last pair's
// value, and |e| is added in the same order as in cost().
float cost_with_last_signed(const Funk& funk, std::span<const float> weights,
                            std::array<float, 64>& last_signed) {
  Funk::FlipSums sums;
  funk.fill_sums(weights, sums);
  last_signed.fill(0.0f);
  float diff = 0.0f;
  for (const CountedPair& p : funk.pairs_) {
    const float e = funk.signed_difference(sums, p);
    last_signed[p.first] = e;
    diff += std::fabs(e);
  }
  return diff;
}

// Rebuilds the flip string and the pair test for every one of the 4096 pairs, in
// for_each_codon_pair's order, so its float can be compared with Funk's.
float funk_reference(const CostForm& form, std::span<const float> weights, const bits::CodonBits& fmat,
                     bits::FlipSense sense, const gc::AminoNumbers& ugcnummat,
                     const mat::DistanceMatrix& scoremat, float maxscore) {
  const int nbits = 3 * fmat.width;
  const int width = fmat.width;
  float diff = 0.0f;
  bits::for_each_codon_pair([&](const bits::CodonPair& pair) {
    const auto [i1, j1, k1, i2, j2, k2] = pair;
    const int c1 = pair.first(), c2 = pair.second();
    const std::int32_t a1 = ugcnummat[c1], a2 = ugcnummat[c2];
    const auto xorcode = bits::flip_string(fmat, sense, c1, c2);
    const bool neighbour = (i1 != i2 && j1 == j2 && k1 == k2) ||
                           (i1 == i2 && j1 != j2 && k1 == k2) ||
                           (i1 == i2 && j1 == j2 && k1 != k2);
    bool counted = false;
    switch (form.pairs) {
      case PairSet::Neighbour: counted = neighbour; break;
      case PairSet::Pattern: {
        // A group is flipped when any character is '1' and clear only when every character is '0';
        // the pair counts when exactly one group is flipped and the other two are clear.
        bool flipped[3] = {false, false, false}, clear[3] = {true, true, true};
        for (int p = 0; p < 3; ++p)
          for (int n = p * width; n < (p + 1) * width; ++n) {
            if (xorcode[n] == '1') flipped[p] = true;
            if (xorcode[n] != '0') clear[p] = false;
          }
        counted = (flipped[0] && clear[1] && clear[2]) || (flipped[1] && clear[0] && clear[2]) ||
                  (flipped[2] && clear[0] && clear[1]);
        break;
      }
      case PairSet::NeighbourSense: counted = neighbour && a1 != -1 && a2 != -1; break;
      case PairSet::Sense: counted = a1 != -1 && a2 != -1; break;
      case PairSet::All: counted = true; break;
    }
    if (!counted) return;
    float score = 0.0f;
    for (int n = 0; n < nbits; ++n)
      if (xorcode[n] == '1') score = score + weights[n];
    float e;
    if (a1 != -1 && a2 != -1) {
      e = score - scoremat[mat::element_index(a1, a2)];
      // The offset is added only when it is non-zero, matching offsets_ being filled only for
      // offset forms.
      if (form.offset != 0.0f) e = e + form.offset;
    } else if (a1 == -1 && a2 == -1) {
      e = score;
    } else {
      e = score - (form.one_stop_fixed ? form.one_stop_value : maxscore);
    }
    diff = diff + std::fabs(e);
  });
  return diff;
}

}  // namespace cost
