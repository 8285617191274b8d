// The forms of the fit cost function `funk`, as data: what callers need to
// name a form or pick the units of its report, without the evaluator
// (core/cost.h).
//
// A form is one row of data (CostForm): the weights, the counted pairs, the
// stop codons, the offset, the report and the console output; `forms` holds
// the forms that the programs use.
#pragma once

#include <cstdint>

#include "core/units.h"

namespace cost {

class Funk;  // the evaluator of a form over one code, flip table and matrix (core/cost.h)

enum class PairSet : std::uint8_t {
  Neighbour,       // codons differing at exactly one base position (576 pairs)
  Pattern,         // exactly one two-bit group of the flip string holds a "1"
  NeighbourSense,  // neighbour pairs of two sense codons
  Sense,           // every pair of two sense codons, identical pairs included
  All,             // all 4096 ordered pairs
};

enum class Report : std::uint8_t {
  Both,                 // result file and all-scores file
  ResultOnlyThenClose,  // records 1 to 4 to the result file, then its unit closed
  Never,                // the program never asks for one; a switch of 1 writes nothing
};

enum class Console : std::uint8_t {
  None,
  Summary,           // pair count, weights, cost on unit 6 at the end of every call
  RunningAndPauses,  // running cost + pause after each first base, then summary + pause
};

struct CostForm {
  int nweights = 6;
  PairSet pairs = PairSet::Neighbour;
  // Pairs with exactly one stop codon (only where such pairs are counted):
  // fitted to maxscore, or to a fixed value.
  bool one_stop_fixed = false;
  float one_stop_value = 0.0f;
  float offset = 0.0f;  // added to every sense-pair difference
  int percodon_divisor = 64;
  int variance_count = 3721;
  Report report = Report::Both;
  Console console = Console::None;

  bool operator==(const CostForm&) const = default;
};

// The forms of the suite, named by the pairs they count; the ones that never
// write a report end in _unreported (the per-codon divisor only shapes the report).
namespace forms {
// Neighbour pairs, one stop codon fitted to maxscore, both report files.
inline constexpr CostForm neighbour{};
// The same, with the summary line on the console at every call.
inline constexpr CostForm neighbour_summary{.console = Console::Summary};
// The same, with the running cost and a pause after every first base.
inline constexpr CostForm neighbour_paused{.console = Console::RunningAndPauses};
// The same, the variance over all 4096 entries and the result records only.
inline constexpr CostForm neighbour_result_only{.variance_count = 4096, .report = Report::ResultOnlyThenClose};
inline constexpr CostForm pattern{.pairs = PairSet::Pattern};
inline constexpr CostForm neighbour_sense{.pairs = PairSet::NeighbourSense};
inline constexpr CostForm sense{.pairs = PairSet::Sense, .percodon_divisor = 61};
inline constexpr CostForm sense_unreported{.pairs = PairSet::Sense, .percodon_divisor = 61, .report = Report::Never};
inline constexpr CostForm sense9{.nweights = 9, .pairs = PairSet::Sense, .percodon_divisor = 61};
inline constexpr CostForm sense9_offset{.nweights = 9, .pairs = PairSet::Sense, .offset = 5.5f, .percodon_divisor = 61};
inline constexpr CostForm neighbour_sense_unreported{.pairs = PairSet::NeighbourSense, .report = Report::Never};
inline constexpr CostForm sense9_unreported{.nweights = 9, .pairs = PairSet::Sense, .report = Report::Never};
// Every ordered pair, two stop codons fitted to 0 and one stop codon to 11.0.
inline constexpr CostForm all_pairs9_unreported{.nweights = 9, .pairs = PairSet::All, .one_stop_fixed = true,
                                                .one_stop_value = 11.0f, .report = Report::Never};
}  // namespace forms

// The units the fit report writes to; the caller opens them.
struct ReportUnits {
  int result = units::kResult;
  int allscores = units::kAllScores;
};

}  // namespace cost
