// The fit cost function `funk`: the evaluator of one form over one code.
//
// The forms themselves are in core/cost_form.h. Funk holds what does not depend
// on the weights (the counted pairs in enumeration order with their flip masks
// and target distances), so a call with the report switch off is one pass of
// single-precision sums over the counted pairs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "core/bitcode.h"
#include "core/cost_form.h"
#include "core/genetic_code.h"
#include "core/matrix.h"

namespace cost {

// One counted pair, in enumeration order (i1 outermost ... k2 innermost).
struct CountedPair {
  std::uint16_t mask;    // flip mask of the pair
  std::uint16_t first;   // codon index of the first codon (i1 + 4 j1 + 16 k1)
  std::uint16_t second;  // codon index of the second codon
  float target;          // distance the weighted flip sum is fitted to (0 for two stop codons)
  bool sense;            // two sense codons: the form's offset applies
};

// The cost function of one form over one genetic code, flip table and matrix.
// Construction selects the counted pairs once; every call then only sums.
// The constructor throws std::invalid_argument when the flip table's width is
// not the form's weight count, when an amino-acid number is neither 1..20 nor
// -1, or when the form counts pairs with a stop codon that the table skipped.
class Funk {
 public:
  Funk(const CostForm& form, const bits::FlipTable& xorcodemat, const gc::AminoNumbers& ugcnummat,
       const mat::DistanceMatrix& scoremat, float maxscore, ReportUnits report_units = {});

  // funk(weights, ..., outputyesno): the cost; with outputyesno == 1 also the
  // variance figure and the report of the form; console output of the form at
  // every call (summary line, running cost and pauses). Reports go to the
  // result and all-scores units given at construction, which the caller has
  // opened.
  float operator()(std::span<const float> weights, std::int32_t outputyesno) const;

  // The cost alone: no console output, no report (the searches' path). The
  // pairs are summed in enumeration order, single precision, one rounding per
  // addition: reordering changes the last bits of the cost.
  float cost(std::span<const float> weights) const;

  // The same cost, calling after_first_base with the running cost once the
  // pairs of each first base (T, C, A, G) of the first codon are summed.
  float cost_with_progress(std::span<const float> weights,
                           const std::function<void(float running)>& after_first_base) const;

  // Pairs counted per call (576 for the neighbour set, 3721 for the sense set
  // with the standard code, ...).
  int pair_count() const { return static_cast<int>(pairs_.size()); }
  const std::vector<CountedPair>& pairs() const { return pairs_; }
  const CostForm& form() const { return form_; }
  const ReportUnits& report_units() const { return units_; }

 private:
  friend float cost_with_last_signed(const Funk&, std::span<const float>, std::array<float, 64>&);
  using FlipSums = std::array<float, 1 << bits::kMaxBits>;

  // sums[m]: the weighted flip sum of mask m, the weights added in bit order
  // 1..n starting from 0, exactly as the per-pair loop rounds it.
  void fill_sums(std::span<const float> weights, FlipSums& sums) const;
  float sum_range(const FlipSums& sums, std::size_t begin, std::size_t end, float diff) const;
  // One counted pair's signed difference, score - distance plus the form's
  // offset on a sense pair, as the cost loop makes it (the report and the
  // per-codon figures; the hot loop keeps its own copy of the arrays).
  float signed_difference(const FlipSums& sums, const CountedPair& p) const {
    float e = sums[p.mask] - p.target;
    if (p.sense && form_.offset != 0.0f) e = e + form_.offset;
    return e;
  }
  void write_report(std::span<const float> weights) const;

  CostForm form_;
  ReportUnits units_;
  std::vector<CountedPair> pairs_;
  // The hot loop's copy of pairs_: masks and targets side by side.
  std::vector<std::uint16_t> masks_;
  std::vector<float> targets_;
  std::vector<float> offsets_;  // the form's offset for sense pairs, 0 otherwise (offset forms only)
  std::array<std::size_t, 4> first_base_end_{};  // pairs_ index where each first base i1 ends
};

// Literal transcription of the cost algorithm (4096 pairs, flip strings built
// from the codon bits, pair tests in the loop), kept as the reference that the
// fast path must match bit for bit. No report, no console output.
float funk_reference(const CostForm& form, std::span<const float> weights, const bits::CodonBits& fmat,
                     bits::FlipSense sense, const gc::AminoNumbers& ugcnummat,
                     const mat::DistanceMatrix& scoremat, float maxscore);

// The cost of one call, and for every codon the signed difference (score -
// distance, plus the form's offset) of the last counted pair in enumeration
// order whose first codon it is; 0 for a codon that is the first codon of no
// counted pair (the stop codons in the sense pair forms). This is the
// step-memory probe's per-codon figure.
float cost_with_last_signed(const Funk& funk, std::span<const float> weights,
                            std::array<float, 64>& last_signed);

// The per-codon table of a report: the 44-character header record, then for
// each first base a block of four rows (third base T, C, A, G), the columns
// being the second base, each block followed by an empty record. `value` is
// the descriptor of a figure, "F8.4" in the cost reports and "F6.2" in the
// step-memory probe's blocks.
void write_codon_table(int unit, const std::array<float, 64>& figures, std::string_view value);

}  // namespace cost
