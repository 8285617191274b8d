// The temperature schedule: its steps, the re-injection of the best point,
// the records, and one whole pass checked against an independent computation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "algo/schedule.h"
#include "support/run_program.h"

namespace {

using algo::Simplex;

// Watches the schedule through the generator: at the first draw of every
// amebsa call (a budget of -1 makes each call one ranking of ndim + 1 draws)
// it notes the temperature and whether vertex 3 holds the best point, then
// puts vertex 3 back, so that every re-injection shows.
struct WatchingGen {
  Simplex* s;
  const algo::Ambsa* ambsa;
  std::span<const float> pb;
  std::array<float, algo::kMaxDim> vertex3{};
  std::vector<float> temps;
  std::vector<float> reinjected_at;
  int draws = 0;
  float operator()(std::int32_t&) {
    if (draws++ % s->mp() == 0) {
      const float temptr = -ambsa->negtemp;
      temps.push_back(temptr);
      bool holds_pb = true;
      for (int j = 0; j < s->ndim; ++j) holds_pb = holds_pb && s->p[2][j] == pb[j];
      if (holds_pb) reinjected_at.push_back(temptr);
      s->p[2] = vertex3;
    }
    return 0.5f;
  }
};

// Vertices (1,2), (3,4), (5,6), costs rising with the vertex, so that the
// ranking never moves a vertex.
Simplex start_simplex() {
  Simplex s;
  s.ndim = 2;
  for (int i = 0; i < 3; ++i) {
    s.p[i][0] = static_cast<float>(2 * i + 1);
    s.p[i][1] = static_cast<float>(2 * i + 2);
    s.y[i] = static_cast<float>(i);
  }
  return s;
}

std::vector<float> powers_of_half(int from, int to, int stride = 1) {
  std::vector<float> v;
  for (int k = from; k <= to; k += stride) v.push_back(std::ldexp(1.0f, -k));
  return v;
}

struct ScheduleCase {
  const char* name;
  float t, eta;
  bool reinject;
  std::array<float, 2> pb;
  std::vector<float> temps;         // of the amebsa calls
  std::vector<float> reinjections;  // temperatures at which vertex 3 took pb
};

void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.name; }

class Schedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(Schedule, StepsAndReinjections) {
  const ScheduleCase& c = GetParam();
  Simplex s = start_simplex();
  std::array<float, 2> pb = c.pb;
  float yb = 100000.0f;
  algo::Ambsa ambsa;
  WatchingGen gen{&s, &ambsa, pb, s.p[2], {}, {}, 0};
  int evaluations = 0;
  auto cost = [&evaluations](std::span<const float>) { return static_cast<float>(++evaluations); };
  const algo::ScheduleParams params{.ftol = 0.0f, .t = c.t, .m = -1, .eta = c.eta, .reinject = c.reinject};
  EXPECT_EQ(algo::anneal_schedule(s, pb, yb, params, cost, ambsa, gen, {}), std::nullopt);

  EXPECT_EQ(gen.temps, c.temps);
  EXPECT_EQ(gen.reinjected_at, c.reinjections);
  EXPECT_EQ(gen.draws, 3 * static_cast<int>(c.temps.size()));
  EXPECT_EQ(evaluations, 0);
  // The re-injection never touches y: vertex 3 keeps the cost it had.
  EXPECT_EQ(s.y[2], 2.0f);
  EXPECT_EQ(yb, 100000.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    ::testing::Values(
        // From 1 with eta 0.5: steps at 1, 0.5, ..., 2^-19; the check fires
        // below a third of the temperature of its last firing: 0.25, 0.0625, ...
        ScheduleCase{"halving_from_one", 1.0f, 0.5f, true, {9, 9}, powers_of_half(0, 19),
                     powers_of_half(2, 18, 2)},
        ScheduleCase{"no_reinjection", 1.0f, 0.5f, false, {9, 9}, powers_of_half(0, 19), {}},
        // The best point already is a vertex (vertex 2): nothing to inject.
        ScheduleCase{"best_point_is_a_vertex", 1.0f, 0.5f, true, {3, 4}, powers_of_half(0, 19), {}},
        // Equal in one coordinate only is not equal.
        ScheduleCase{"best_point_half_equal", 1.0f, 0.5f, true, {3, 9}, powers_of_half(0, 19),
                     powers_of_half(2, 18, 2)},
        ScheduleCase{"eta_one_single_step", 1.0f, 1.0f, true, {9, 9}, {1.0f}, {}},
        ScheduleCase{"below_bound_no_step", 0.9e-6f, 0.5f, true, {9, 9}, {}, {}},
        ScheduleCase{"zero_no_step", 0.0f, 0.5f, true, {9, 9}, {}, {}},
        ScheduleCase{"at_bound_one_step", 1.0e-6f, 0.5f, true, {9, 9}, {1.0e-6f}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each amebsa call gets the full budget m again: with a budget of 0 every call
// makes exactly one step (on a flat cost a reflection and an expansion).
TEST(Schedule, EveryCallStartsWithTheFullBudget) {
  for (const auto& [eta, steps] : {std::pair{1.0f, 1}, std::pair{0.5f, 20}}) {
    Simplex s = start_simplex();
    for (int i = 0; i < 3; ++i) s.y[i] = 1.0f;
    std::array<float, 2> pb{};
    float yb = 100000.0f;
    algo::Ambsa ambsa;
    algo::Generator gen(algo::Generator::Kind::Ran1);
    int evaluations = 0;
    auto flat = [&evaluations](std::span<const float>) {
      ++evaluations;
      return 1.0f;
    };
    const algo::ScheduleParams params{.ftol = 0.0f, .t = 1.0f, .m = 0, .eta = eta, .reinject = true};
    EXPECT_EQ(algo::anneal_schedule(s, pb, yb, params, flat, ambsa, gen, {}), std::nullopt);
    EXPECT_EQ(evaluations, 2 * steps) << eta;
  }
}

// A temperature that is not finite stops the pass before its step and comes
// back to the caller (which ends the run): typed so, it runs no step; grown
// so by a negative eta (max/4, max/2, max, then past the largest float), every
// finite step before it ran.
TEST(Schedule, ATemperatureThatIsNotFiniteStopsThePassAndIsReturned) {
  const float inf = std::numeric_limits<float>::infinity();
  const float big = std::numeric_limits<float>::max();
  for (const auto& [t, eta, steps] : {std::tuple{inf, 0.5f, 0}, std::tuple{big / 4.0f, -1.0f, 3}}) {
    Simplex s = start_simplex();
    std::array<float, 2> pb{};
    float yb = 100000.0f;
    algo::Ambsa ambsa;
    WatchingGen gen{&s, &ambsa, pb, s.p[2], {}, {}, 0};
    auto cost = [](std::span<const float>) { return 1.0f; };
    const algo::ScheduleParams params{.ftol = 0.0f, .t = t, .m = -1, .eta = eta, .reinject = false};
    EXPECT_EQ(algo::anneal_schedule(s, pb, yb, params, cost, ambsa, gen, {}), std::optional<float>(inf)) << t;
    EXPECT_EQ(gen.temps.size(), static_cast<std::size_t>(steps)) << t;
  }
}

// One pass on |w1 - 0.3| + 2|w2 + 1.7| + 0.5|w3 - 2.2| from the shifted
// copies of the origin, t = 1, eta = 0.5, m = 30, ftol = 0.001, ran1 from
// seed 0. The expected transcript was computed once by an independent
// single-precision implementation of the generator, the simplex, the schedule
// and the free-form records. Note 2^-13 and 2^-14 printed with their ninth
// digit rounded up from an exact half.
TEST(Schedule, WholePassMatchesAnIndependentComputation) {
  testsupport::TempDir dir;
  const auto r = testsupport::run_program("optdriver", dir.path(), "schedule\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, R"( y:  4.80000019  5.19999981  6.80000019  4.30000019
 T:   1.
 pb:   0.333333373 -1.55555558  1.11111116 yb:   0.866666734
 T:   0.5
 pb:   0.333333373 -1.55555558  1.11111116 yb:   0.866666734
 T:   0.25
 pb:   0.161817119 -1.75538278  1.92121482 yb:   0.38834095
 T:   0.125
 pb:   0.0738351047 -1.67184639  2.20334029 yb:   0.284142345
 T:   0.0625
 pb:   0.26640147 -1.70281935  2.1682663 yb:   0.0551040173
 T:   0.03125
 pb:   0.318232983 -1.70230627  2.21776533 yb:   0.0317280591
 T:   0.015625
 pb:   0.318232983 -1.70230627  2.21776533 yb:   0.0317280591
 T:   0.0078125
 pb:   0.296599746 -1.69988775  2.18841028 yb:   0.00941973925
 T:   0.00390625
 pb:   0.298016012 -1.70000219  2.20102978 yb:   0.00250315666
 T:   0.001953125
 pb:   0.298016012 -1.70000219  2.20102978 yb:   0.00250315666
 T:   0.0009765625
 pb:   0.299013019 -1.70002079  2.19890308 yb:   0.00157696009
 T:   0.00048828125
 pb:   0.298649698 -1.70003295  2.19971395 yb:   0.0015591681
 T:   0.000244140625
 pb:   0.298790872 -1.70001626  2.19937754 yb:   0.00155282021
 T:   0.000122070313
 pb:   0.298790872 -1.70001626  2.19937754 yb:   0.00155282021
 T:   6.10351563E-005
 pb:   0.298776299 -1.70000505  2.19938803 yb:   0.00153973699
 T:   3.05175781E-005
 pb:   0.298547 -1.70000744  2.19988799 yb:   0.00152382255
 T:   1.52587891E-005
 pb:   0.298527658 -1.70000505  2.19992399 yb:   0.00152039528
 T:   7.62939453E-006
 pb:   0.298507214 -1.70000172  2.19996214 yb:   0.00151509047
 T:   3.81469727E-006
 pb:   0.298488677 -1.70000005  2.200001 yb:   0.00151181221
 T:   1.90734863E-006
 pb:   0.298489511 -1.70000005  2.20000124 yb:   0.00151109695
 p:
  0.298488677 -1.70000005  2.200001  0.00151181221
  0.298491418 -1.69999933  2.19999218  0.00151395798
  0.298490793 -1.70000124  2.19999552  0.00151386857
  0.298492253 -1.70000052  2.19999361  0.00151193142
 seed:  393112638 negtemp:  -1.90734863E-006
)");
}

}  // namespace
