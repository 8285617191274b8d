// The batch bit-code annealer: for every coding of a bit-code list, a line
// search from zero weights, then repeated annealing schedules from a small
// simplex around its result, until the best point of the annealing costs
// within a tolerance of the line search's cost (or a pass bound is reached).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "families/listfit.h"
#include "algo/schedule.h"
#include "core/dialogue.h"

namespace codeanneal {

struct BatchAnneal {
  listfit::ListFit list = listfit::kCodeanneal;
  std::string_view seed_text = "kelvo3ma";  // counted like typed keystrokes
  algo::ScheduleParams schedule{.ftol = 1.0e-6f, .t = 250.0f, .m = 750, .eta = 0.8f, .reinject = true};
  float simplex_offset = 0.1f;  // vertex i + 1 is the line-search point with weight i raised by this
  float tolerance = 0.01f;      // passes repeat while yb > line-search cost + tolerance
  int max_passes = 100;         // after this many passes the entry goes on as if the last had succeeded

  // Empty when the row can run; otherwise what is wrong with it.
  std::string check() const;
  // The prompts the program shows (it answers them itself).
  std::vector<dialogue::Prompt> dialogue() const;
};

// Schedule passes over one entry's simplex: each pass writes the record "y:"
// with the vertex costs and the prompts for the temperature, m and eta (the
// values are the program's), then runs the schedule. Passes share the
// simplex, pb and yb; another follows while yb > linecost + tolerance, up to
// max_passes. Returns the number of passes run.
int anneal_passes(algo::Simplex& s, std::span<float> pb, float& yb, float linecost, const BatchAnneal& program,
                  const std::function<float(std::span<const float>)>& cost, algo::Ambsa& ambsa,
                  algo::Generator& gen);

// Runs the whole program from start-up to the last entry's reports; returns
// normally at the end (the caller stops).
void run(const BatchAnneal& program = {});

}  // namespace codeanneal
