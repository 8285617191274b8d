// Results that are not finite numbers. A search treats a cost that is not
// finite as no improvement; a run whose reported weights or cost are not
// finite (a matrix whose cost sum overflows, a fit whose points run off to
// infinity) ends with one line on the error stream and status 3, after the
// records it wrote, every file closed and cut at its last record.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "algo/amebsa.h"

namespace algo {

inline constexpr int kNotFiniteStatus = 3;

// "NaN", "Infinity" or "-Infinity" (the free-form texts); a finite value in
// free-form text.
std::string value_text(float v);

// Writes "<subject>: <detail>" as one line on the error stream and ends the
// run with status 3; files are closed and cut as at the end of a run.
[[noreturn]] void end_not_finite(std::string_view subject, std::string_view detail);

// Ends the run (as above) when a weight or the cost of a reported result is
// not finite: "<subject>: weight 2 is NaN, not a finite number" or
// "<subject>: the cost is Infinity, not a finite number".
void require_finite(std::string_view subject, std::span<const float> weights, float cost);

// The same for every vertex of a final simplex, in vertex order: the subject
// is "<prefix>vertex 3 of the final simplex".
void require_finite(std::string_view prefix, const Simplex& s);

}  // namespace algo
