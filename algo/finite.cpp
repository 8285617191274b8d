/*
 * Turns values that are not finite into the messages the families print. value_text strips the
 * leading blanks from rec::real_text. The not_finite overloads check the weights before the cost
 * and the vertices in order, numbering both from 1.
 */
#include "algo/finite.h"

#include <cmath>
#include <string>

#include "core/record.h"

namespace algo {

namespace {
constexpr const char* kNotFinite = ", not a finite number";
}  // namespace

std::string value_text(float v) {
  const std::string text = rec::real_text(v);
  // An all-blank text is returned unchanged rather than as an empty string.
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? text : text.substr(first);
}

std::optional<std::string> not_finite(std::span<const float> weights, float cost) {
  for (std::size_t i = 0; i < weights.size(); ++i)
    if (!std::isfinite(weights[i]))
      return "weight " + std::to_string(i + 1) + " is " + value_text(weights[i]) + kNotFinite;
  if (!std::isfinite(cost)) return "the cost is " + value_text(cost) + kNotFinite;
  return std::nullopt;
}

std::optional<NotFinite> not_finite(const Simplex& s) {
  for (int i = 0; i < s.mp(); ++i)
    if (std::optional<std::string> detail = not_finite(s.vertex(i), s.y[i]))
      return NotFinite{"vertex " + std::to_string(i + 1) + " of the final simplex", std::move(*detail)};
  return std::nullopt;
}

std::string temperature_not_finite(float temptr) { return "it is " + value_text(temptr) + kNotFinite; }

}  // namespace algo
