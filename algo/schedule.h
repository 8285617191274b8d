// The temperature schedule of the annealing fits: one amebsa call per step,
// the temperature falling by the fraction eta per step until below 1.0e-6.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "algo/amebsa.h"
#include "core/dialogue.h"

namespace algo {

struct ScheduleParams {
  float ftol = 0.0f;
  float t = 0.0f;        // initial temperature
  std::int32_t m = 0;    // budget per amebsa call
  float eta = 0.0f;      // cooling fraction per step
  bool reinject = true;  // re-inject the best point into vertex 3 when the temperature fell below t/3
};

// The dialogue of an annealing fit's schedule: each prompt answers one member
// of ScheduleParams, or, for the starting point, the first vertex.
namespace prompts {
inline constexpr dialogue::Prompt kFtol{
    .option = "ftol", .kind = dialogue::Kind::Real, .reads = 1, .shown = "Enter ftol",
    .meaning = "tolerance: a simplex call ends when its vertex costs agree to this fraction",
    .member = "algo::ScheduleParams::ftol"};
inline constexpr dialogue::Prompt kStartHeading{
    .shown = "Enter initial starting point", .meaning = "heading of the starting point"};
// `reads` is the number of weights of the fit (see with_reads).
inline constexpr dialogue::Prompt kStart{
    .option = "start", .kind = dialogue::Kind::Reals, .shown = "Starting point bit ", .counter = 'j',
    .meaning = "the weights of the first vertex, one per bit", .member = "algo::Simplex::p[0]"};
inline constexpr dialogue::Prompt kT{
    .option = "t", .kind = dialogue::Kind::Real, .reads = 1, .shown = "Enter initial temperature",
    .meaning = "temperature of the first schedule step", .member = "algo::ScheduleParams::t"};
inline constexpr dialogue::Prompt kM{
    .option = "m", .kind = dialogue::Kind::Integer, .reads = 1, .shown = "Enter m",
    .meaning = "step budget: simplex moves allowed at each temperature", .member = "algo::ScheduleParams::m"};
inline constexpr dialogue::Prompt kEta{
    .option = "eta", .kind = dialogue::Kind::Real, .reads = 1, .shown = "Enter eta",
    .meaning = "cooling fraction: each step multiplies the temperature by 1 - eta",
    .member = "algo::ScheduleParams::eta"};
}  // namespace prompts

// What the schedule tells its caller after every step: the temperature, the
// best point and its cost. Empty: nothing.
using StepReport = std::function<void(float temptr, std::span<const float> pb, float yb)>;

// One pass of the schedule over the caller's simplex, best point and cost:
//   temptr <- t; while temptr >= 1.0e-6:
//     re-injection check (when reinject): if t > 3 temptr, then t <- temptr
//       and, unless some vertex equals pb in all ndim coordinates, vertex 3
//       (index 2) takes pb while its cost y keeps its old value;
//     iter <- m; amebsa at temptr;
//     report(temptr, pb, yb) (the programs write "T: " temptr and
//     "pb: " pb " yb: " yb on the console);
//     temptr <- (1 - eta) * temptr.
// t is a local copy of params.t: it only remembers the temperature of the
// last re-injection. A non-positive eta never lowers the temperature, so the
// pass then runs until the program is ended from outside. A temperature that
// is not finite (typed so, or grown so by a negative eta) stops the pass
// before its step, and is returned (the caller ends the run); nothing is
// returned when the pass cooled to its end. Gen as for amebsa.
template <class Cost, class Gen = algo::Generator>
[[nodiscard]] std::optional<float> anneal_schedule(Simplex& s, std::span<float> pb, float& yb,
                                                   const ScheduleParams& params, Cost&& funk, algo::Ambsa& ambsa,
                                                   Gen& gen, const StepReport& report);

}  // namespace algo

#include "algo/schedule_impl.h"
