// Results that are not finite numbers. A search treats a cost that is not
// finite as no improvement. The algorithms only find what is not finite and
// say so as text; the families, which own the console, write the line and
// end the run (families/not_finite.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "algo/amebsa.h"

namespace algo {

// "NaN", "Infinity" or "-Infinity" (the free-form texts); a finite value in
// free-form text.
std::string value_text(float v);

// What is not finite about a reported result, or nothing when every weight
// and the cost are finite: "weight 2 is NaN, not a finite number" or
// "the cost is Infinity, not a finite number" (the first weight that is not
// finite, else the cost).
std::optional<std::string> not_finite(std::span<const float> weights, float cost);

// The first vertex of a final simplex, in vertex order, whose weights or cost
// are not finite: its subject "vertex 3 of the final simplex" and the detail
// as above.
struct NotFinite {
  std::string subject;
  std::string detail;
};
std::optional<NotFinite> not_finite(const Simplex& s);

// The detail of a temperature that is not finite:
// "it is Infinity, not a finite number".
std::string temperature_not_finite(float temptr);

}  // namespace algo
