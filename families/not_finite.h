// The end of a run whose result is not a finite number: one line
// "<subject>: <detail>" on the error stream and status 3, after the records
// the run wrote, every file closed and cut at its last record. The
// algorithms find what is not finite (algo/finite.h); the families, which
// own the console, report it here.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "algo/amebsa.h"
#include "algo/coordsearch.h"

namespace families {

inline constexpr int kNotFiniteStatus = 3;

// Writes "<subject>: <detail>" as one line on the error stream and ends the
// run with status 3; files are closed and cut as at the end of a run.
[[noreturn]] void end_not_finite(std::string_view subject, std::string_view detail);

// Ends the run (as above) when a weight or the cost of a reported result is
// not finite: "<subject>: weight 2 is NaN, not a finite number" or
// "<subject>: the cost is Infinity, not a finite number".
void require_finite(std::string_view subject, std::span<const float> weights, float cost);

// The same for every vertex of a final simplex, in vertex order: the subject
// is "<prefix>vertex 3 of the final simplex".
void require_finite(std::string_view prefix, const algo::Simplex& s);

// Ends the run when a coordinate search evaluated no finite cost.
void require_finite_cost(std::string_view subject, const algo::CoordSearchResult& result);

// Ends the run when an annealing pass stopped at a temperature that is not
// finite (what algo::anneal_schedule returned): "the annealing temperature:
// it is Infinity, not a finite number".
void require_cooled(std::optional<float> stopped_at);

}  // namespace families
