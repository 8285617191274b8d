#include "algo/finite.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/record.h"

namespace algo {

namespace {
constexpr const char* kNotFinite = ", not a finite number";
}  // namespace

std::string value_text(float v) {
  const std::string text = rec::real_text(v);
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? text : text.substr(first);
}

void end_not_finite(std::string_view subject, std::string_view detail) {
  std::string line(subject);
  line.append(": ").append(detail);
  // A formatted record on the error stream: console output written so far
  // goes out first. The record layer closes and cuts every file at exit.
  rec::writef(rec::kErrUnit, "(A)", line);
  std::exit(kNotFiniteStatus);
}

void require_finite(std::string_view subject, std::span<const float> weights, float cost) {
  for (std::size_t i = 0; i < weights.size(); ++i)
    if (!std::isfinite(weights[i]))
      end_not_finite(subject, "weight " + std::to_string(i + 1) + " is " + value_text(weights[i]) + kNotFinite);
  if (!std::isfinite(cost)) end_not_finite(subject, "the cost is " + value_text(cost) + kNotFinite);
}

void require_finite(std::string_view prefix, const Simplex& s) {
  for (int i = 0; i < s.mp(); ++i)
    require_finite(std::string(prefix) + "vertex " + std::to_string(i + 1) + " of the final simplex", s.vertex(i),
                   s.y[i]);
}

}  // namespace algo
