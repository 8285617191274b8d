#include "families/not_finite.h"

#include <cstdlib>

#include "algo/finite.h"
#include "core/record.h"

namespace families {

void end_not_finite(std::string_view subject, std::string_view detail) {
  std::string line(subject);
  line.append(": ").append(detail);
  // A formatted record on the error stream: console output written so far
  // goes out first. The record layer closes and cuts every file at exit.
  rec::writef(rec::kErrUnit, "(A)", line);
  std::exit(kNotFiniteStatus);
}

void require_finite(std::string_view subject, std::span<const float> weights, float cost) {
  if (const std::optional<std::string> detail = algo::not_finite(weights, cost)) end_not_finite(subject, *detail);
}

void require_finite(std::string_view prefix, const algo::Simplex& s) {
  if (const std::optional<algo::NotFinite> bad = algo::not_finite(s))
    end_not_finite(std::string(prefix) + bad->subject, bad->detail);
}

void require_finite_cost(std::string_view subject, const algo::CoordSearchResult& result) {
  if (const std::optional<std::string> detail = algo::no_finite_cost(result)) end_not_finite(subject, *detail);
}

void require_cooled(std::optional<float> stopped_at) {
  if (stopped_at) end_not_finite("the annealing temperature", algo::temperature_not_finite(*stopped_at));
}

}  // namespace families
