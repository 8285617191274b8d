// The annealing simplex on small costs with scripted deviates: ranking with
// noise and its tie rules, the steps and their budget, the best point, the
// stopping test; then plain minimisation with ran1.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/bitcode.h"
#include "core/cost.h"
#include "algo/amebsa.h"

namespace {

using algo::Simplex;
using Point = std::vector<float>;

// Shared record of what happened, in order: 'D' a draw, 'E' an evaluation.
struct Log {
  std::string events;
  std::vector<Point> points;  // every evaluated point
};

// Deviates from a script (then `rest`), logging each draw.
struct ScriptedGen {
  Log* log;
  std::vector<float> script;
  float rest = 0.5f;
  std::size_t next = 0;
  float operator()(std::int32_t&) {
    log->events += 'D';
    return next < script.size() ? script[next++] : rest;
  }
};

// Costs from a script (then `rest`), logging each evaluation and its point.
struct ScriptedCost {
  Log* log;
  std::vector<float> script;
  float rest = 100.0f;
  std::size_t next = 0;
  float operator()(std::span<const float> w) {
    log->events += 'E';
    log->points.emplace_back(w.begin(), w.end());
    return next < script.size() ? script[next++] : rest;
  }
};

// Vertices (0,0), (1,0), (0,1) with the given costs.
Simplex triangle(std::array<float, 3> y) {
  Simplex s;
  s.ndim = 2;
  s.p[0][0] = 0.0f, s.p[0][1] = 0.0f;
  s.p[1][0] = 1.0f, s.p[1][1] = 0.0f;
  s.p[2][0] = 0.0f, s.p[2][1] = 1.0f;
  for (int i = 0; i < 3; ++i) s.y[i] = y[i];
  return s;
}

Point vertex(const Simplex& s, int i) { return Point(s.p[i].begin(), s.p[i].begin() + s.ndim); }

// ------------------------------------------------------------- ranking --

struct RankCase {
  const char* name;
  std::array<float, 3> y;
  float temptr;
  std::vector<float> deviates;
  int lowest;  // the vertex swapped into row 0
};

void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

class Ranking : public ::testing::TestWithParam<RankCase> {};

// A negative budget on entry: one ranking (ndim + 1 draws), the lowest vertex
// swapped into row 0, no evaluation, the budget left as it was.
TEST_P(Ranking, NegativeBudgetRanksOnceAndSwapsTheLowestIntoRowZero) {
  const RankCase& c = GetParam();
  Log log;
  Simplex s = triangle(c.y);
  const Simplex before = s;
  ScriptedGen gen{&log, c.deviates};
  ScriptedCost cost{&log, {}};
  std::array<float, 2> pb{7.0f, 7.0f};
  float yb = 100000.0f;
  std::int32_t iter = -1;
  algo::Ambsa ambsa;
  algo::amebsa(s, {.pb = pb, .yb = yb}, {.temptr = c.temptr, .ftol = 0.0f, .iter = iter}, cost, ambsa, gen);

  EXPECT_EQ(log.events, "DDD");
  EXPECT_EQ(iter, -1);
  EXPECT_EQ(ambsa.negtemp, -c.temptr);
  EXPECT_EQ(vertex(s, 0), vertex(before, c.lowest));
  EXPECT_EQ(s.y[0], before.y[c.lowest]);
  EXPECT_EQ(vertex(s, c.lowest), vertex(before, 0));
  EXPECT_EQ(s.y[c.lowest], before.y[0]);
  EXPECT_EQ(pb, (std::array<float, 2>{7.0f, 7.0f}));
  EXPECT_EQ(yb, 100000.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Ties, Ranking,
    ::testing::Values(
        RankCase{"first_of_two_equal_stays_lowest", {1.0f, 1.0f, 2.0f}, 0.0f, {}, 0},
        RankCase{"third_equal_to_lowest_becomes_lowest", {1.0f, 2.0f, 1.0f}, 0.0f, {}, 2},
        RankCase{"second_lower_then_third_equal", {2.0f, 1.0f, 1.0f}, 0.0f, {}, 2},
        RankCase{"plain_order", {3.0f, 2.0f, 1.5f}, 0.0f, {}, 2},
        // Noise y - T ln(u) with the draws in vertex order: a tiny deviate
        // for vertex 0 lifts it above the others.
        RankCase{"noise_lifts_vertex_zero", {0.0f, 1.0f, 2.0f}, 1.0f, {0x1p-20f, 0.5f, 0.5f}, 1},
        RankCase{"noise_lifts_vertex_one", {0.0f, 1.0f, 0.5f}, 1.0f, {0.5f, 0x1p-20f, 0.5f}, 0},
        RankCase{"noise_with_t0_changes_nothing", {1.0f, 0.0f, 2.0f}, 0.0f, {0x1p-20f, 0.5f, 0.5f}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ one step --

struct StepCase {
  const char* name;
  std::array<float, 3> y;
  std::vector<float> costs;  // of the trial points and shrunk vertices, in order
  float yb_before;
  std::string events;
  std::int32_t iter_after;
  std::vector<Point> points;  // evaluated, in order
  std::array<Point, 3> simplex_after;
  std::array<float, 3> y_after;
  Point pb_after;
  float yb_after;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class OneStep : public ::testing::TestWithParam<StepCase> {};

// A budget of 0 on entry: exactly one step, then the ranking that returns.
// Temperature 0: the deviates are still drawn but add nothing.
TEST_P(OneStep, MakesExactlyOneStep) {
  const StepCase& c = GetParam();
  Log log;
  Simplex s = triangle(c.y);
  ScriptedGen gen{&log, {}};
  ScriptedCost cost{&log, c.costs};
  std::array<float, 2> pb{9.0f, 9.0f};
  float yb = c.yb_before;
  std::int32_t iter = 0;
  algo::Ambsa ambsa;
  algo::amebsa(s, {.pb = pb, .yb = yb}, {.temptr = 0.0f, .ftol = 1.0e-6f, .iter = iter}, cost, ambsa, gen);

  EXPECT_EQ(log.events, c.events);
  EXPECT_EQ(iter, c.iter_after);
  EXPECT_EQ(log.points, c.points);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(vertex(s, i), c.simplex_after[i]) << "vertex " << i;
    EXPECT_EQ(s.y[i], c.y_after[i]) << "vertex " << i;
  }
  EXPECT_EQ(Point(pb.begin(), pb.end()), c.pb_after);
  EXPECT_EQ(yb, c.yb_after);
}

// Triangle (0,0), (1,0), (0,1): the reflection of vertex 2 is (1,-1), the
// contraction (0.25,0.5); after an accepted reflection the expansion is
// (1.5,-2); a shrink towards vertex 0 gives (0.5,0) and (0,0.5).
INSTANTIATE_TEST_SUITE_P(
    Steps, OneStep,
    ::testing::Values(
        StepCase{"reflection_between_lowest_and_next", {0, 1, 2}, {0.5f}, 100000.0f,
                 "DDD" "ED" "DDD", -1, {{1, -1}},
                 {Point{0, 0}, Point{1, 0}, Point{1, -1}}, {0, 1, 0.5f}, {1, -1}, 0.5f},
        StepCase{"expansion_accepted", {0, 1, 2}, {-1, -2}, 100000.0f,
                 "DDD" "ED" "ED" "DDD", -2, {{1, -1}, {1.5f, -2}},
                 {Point{1.5f, -2}, Point{1, 0}, Point{0, 0}}, {-2, 1, 0}, {1.5f, -2}, -2},
        StepCase{"expansion_rejected", {0, 1, 2}, {-1, 5}, 100000.0f,
                 "DDD" "ED" "ED" "DDD", -2, {{1, -1}, {1.5f, -2}},
                 {Point{1, -1}, Point{1, 0}, Point{0, 0}}, {-1, 1, 0}, {1, -1}, -1},
        StepCase{"contraction_accepted", {0, 1, 2}, {3, 1.5f}, 100000.0f,
                 "DDD" "ED" "ED" "DDD", -2, {{1, -1}, {0.25f, 0.5f}},
                 {Point{0, 0}, Point{1, 0}, Point{0.25f, 0.5f}}, {0, 1, 1.5f}, {0.25f, 0.5f}, 1.5f},
        // A reflection whose value equals yhi is not taken in: the
        // contraction still starts from the old vertex 2.
        StepCase{"reflection_equal_to_highest_rejected", {0, 1, 2}, {2, 1.5f}, 100000.0f,
                 "DDD" "ED" "ED" "DDD", -2, {{1, -1}, {0.25f, 0.5f}},
                 {Point{0, 0}, Point{1, 0}, Point{0.25f, 0.5f}}, {0, 1, 1.5f}, {0.25f, 0.5f}, 1.5f},
        // The contraction no better than yhi: shrink towards the lowest,
        // every other vertex evaluated; shrunk vertices never reach pb.
        StepCase{"shrink", {0, 1, 2}, {3, 2.5f, 0.125f, 0.25f}, 100000.0f,
                 "DDD" "ED" "ED" "EE" "DDD", -4, {{1, -1}, {0.25f, 0.5f}, {0.5f, 0}, {0, 0.5f}},
                 {Point{0, 0}, Point{0.5f, 0}, Point{0, 0.5f}}, {0, 0.125f, 0.25f}, {0.25f, 0.5f}, 2.5f},
        // A contraction whose value equals yhi is not taken in, and shrinks.
        StepCase{"contraction_equal_to_highest_shrinks", {0, 1, 2}, {3, 2, 0.125f, 0.25f}, 100000.0f,
                 "DDD" "ED" "ED" "EE" "DDD", -4, {{1, -1}, {0.25f, 0.5f}, {0.5f, 0}, {0, 0.5f}},
                 {Point{0, 0}, Point{0.5f, 0}, Point{0, 0.5f}}, {0, 0.125f, 0.25f}, {0.25f, 0.5f}, 2},
        // Vertex 2 equal to yhi does not become the highest: vertex 1 is
        // reflected, to (-1,1).
        StepCase{"later_vertex_equal_to_highest_not_highest", {0, 2, 2}, {1}, 100000.0f,
                 "DDD" "ED" "DDD", -1, {{-1, 1}},
                 {Point{0, 0}, Point{-1, 1}, Point{0, 1}}, {0, 1, 2}, {-1, 1}, 1},
        // A trial equal to yb replaces the best point; one above it does not.
        StepCase{"trial_equal_to_yb_replaces_pb", {0, 1, 2}, {0.5f}, 0.5f,
                 "DDD" "ED" "DDD", -1, {{1, -1}},
                 {Point{0, 0}, Point{1, 0}, Point{1, -1}}, {0, 1, 0.5f}, {1, -1}, 0.5f},
        StepCase{"trial_above_yb_keeps_pb", {0, 1, 2}, {0.5f}, 0.25f,
                 "DDD" "ED" "DDD", -1, {{1, -1}},
                 {Point{0, 0}, Point{1, 0}, Point{1, -1}}, {0, 1, 0.5f}, {9, 9}, 0.25f}),
    [](const auto& info) { return std::string(info.param.name); });

// With noise the reflection is taken in on its noisy value and lowers yhi;
// the contraction is then judged against that lowered yhi, so a contraction
// below the old yhi still shrinks. y keeps the cost without noise.
TEST(Amebsa, ContractionIsJudgedAgainstYhiAsTheReflectionLeftIt) {
  Log log;
  Simplex s = triangle({0, 1, 2});
  // No noise in the rankings (ln 1 = 0); the reflection's deviate 0.125
  // lowers its value by ln 8 = 2.0794415: 3.5 -> 1.4205585, between ynhi
  // (1) and yhi (2).
  ScriptedGen gen{&log, {1, 1, 1, 0.125f, 1}, 1.0f};
  ScriptedCost cost{&log, {3.5f, 1.5f, 7, 8}};
  std::array<float, 2> pb{};
  float yb = 100000.0f;
  std::int32_t iter = 0;
  algo::Ambsa ambsa;
  algo::amebsa(s, {.pb = pb, .yb = yb}, {.temptr = 1.0f, .ftol = 1.0e-6f, .iter = iter}, cost, ambsa, gen);

  EXPECT_EQ(log.events, "DDD" "ED" "ED" "EE" "DDD");
  // The contraction starts from the accepted reflection (1,-1).
  EXPECT_EQ(log.points, (std::vector<Point>{{1, -1}, {0.75f, -0.5f}, {0.5f, 0}, {0.5f, -0.5f}}));
  EXPECT_EQ(iter, -4);
  EXPECT_EQ(s.y[1], 7.0f);
  EXPECT_EQ(s.y[2], 8.0f);
  EXPECT_EQ(Point(pb.begin(), pb.end()), (Point{0.75f, -0.5f}));
  EXPECT_EQ(yb, 1.5f);
}

// A trial is taken in on its noisy value, but y keeps its cost without
// noise: the reflection (cost 2.5, above yhi = 2) with deviate 0.125 has the
// noisy value 0.4205585, between ylo and ynhi, so the step ends there.
TEST(Amebsa, AcceptedTrialStoresItsCostWithoutNoise) {
  Log log;
  Simplex s = triangle({0, 1, 2});
  ScriptedGen gen{&log, {1, 1, 1, 0.125f}, 1.0f};
  ScriptedCost cost{&log, {2.5f}};
  std::array<float, 2> pb{};
  float yb = 100000.0f;
  std::int32_t iter = 0;
  algo::Ambsa ambsa;
  algo::amebsa(s, {.pb = pb, .yb = yb}, {.temptr = 1.0f, .ftol = 1.0e-6f, .iter = iter}, cost, ambsa, gen);
  EXPECT_EQ(log.events, "DDD" "ED" "DDD");
  EXPECT_EQ(iter, -1);
  EXPECT_EQ(vertex(s, 2), (Point{1, -1}));
  EXPECT_EQ(s.y[2], 2.5f);
  EXPECT_EQ(yb, 2.5f);
}

// ------------------------------------------------------ stopping test --

struct StopCase {
  const char* name;
  float value;  // the cost of every point, and of every vertex
  float ftol;
  std::int32_t iter_before;
  int evaluations;
  std::int32_t iter_after;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class Stopping : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stopping, BudgetOrTolerance) {
  const StopCase& c = GetParam();
  Log log;
  Simplex s = triangle({c.value, c.value, c.value});
  ScriptedGen gen{&log, {}};
  ScriptedCost cost{&log, {}, c.value};
  std::array<float, 2> pb{};
  float yb = 100000.0f;
  std::int32_t iter = c.iter_before;
  algo::Ambsa ambsa;
  algo::amebsa(s, {.pb = pb, .yb = yb}, {.temptr = 0.0f, .ftol = c.ftol, .iter = iter}, cost, ambsa, gen);
  EXPECT_EQ(static_cast<int>(log.points.size()), c.evaluations);
  EXPECT_EQ(iter, c.iter_after);
}

// Equal costs everywhere: every reflection ties with ylo, so each step is a
// reflection and an expansion (budget 2 per step).
INSTANTIATE_TEST_SUITE_P(
    Cases, Stopping,
    ::testing::Values(
        StopCase{"flat_cost_meets_tolerance_at_once", 1.0f, 1.0e-3f, 10, 0, 10},
        StopCase{"ftol_zero_only_budget_ends", 1.0f, 0.0f, 10, 12, -2},
        // yhi = ylo = 0: rtol is not a number, the test fails even for a huge ftol.
        StopCase{"zero_costs_rtol_nan", 0.0f, 1.0e30f, 10, 12, -2},
        StopCase{"budget_zero_one_step", 1.0f, 0.0f, 0, 2, -2},
        StopCase{"budget_odd", 1.0f, 0.0f, 3, 4, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- minimisation --

// At temperature 0 the routine is a plain downhill simplex: from a triangle
// far away it reaches the minimum of a smooth bowl, vertex 0 the best vertex,
// pb the best point ever tried and yb its cost.
TEST(Amebsa, AtZeroTemperatureMinimisesLikeADownhillSimplex) {
  auto bowl = [](std::span<const float> w) {
    const float a = w[0] - 1.0f, b = w[1] + 2.0f, c = w[2] - 0.5f;
    return 1.0f + a * a + 2.0f * b * b + 3.0f * c * c;
  };
  Simplex s;
  s.ndim = 3;
  const float start[4][3] = {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {5, 5, 6}};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) s.p[i][j] = start[i][j];
    s.y[i] = bowl(s.vertex(i));
  }
  std::array<float, 3> pb{};
  float yb = 100000.0f;
  std::int32_t iter = 5000;
  algo::Ambsa ambsa;
  algo::Generator gen(algo::Generator::Kind::Ran1);
  algo::amebsa(s, {.pb = pb, .yb = yb}, {.temptr = 0.0f, .ftol = 1.0e-6f, .iter = iter}, bowl, ambsa, gen);

  EXPECT_GE(iter, 0);  // the tolerance ended the call
  EXPECT_NEAR(s.p[0][0], 1.0f, 2e-3);
  EXPECT_NEAR(s.p[0][1], -2.0f, 2e-3);
  EXPECT_NEAR(s.p[0][2], 0.5f, 2e-3);
  for (int i = 1; i < 4; ++i) EXPECT_LE(s.y[0], s.y[i]);
  EXPECT_EQ(yb, bowl(pb));
  EXPECT_LE(yb, s.y[0]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.y[i], bowl(s.vertex(i))) << "y holds each vertex's cost";
}

// At a high temperature the simplex also climbs: the ranking draws keep
// coming from the shared seed, and each call sets negtemp.
TEST(Amebsa, DrawsFromTheSharedSeedAndSetsNegtemp) {
  auto cost = [](std::span<const float> w) { return std::fabs(w[0]) + std::fabs(w[1] - 1.0f); };
  Simplex s = triangle({});
  for (int i = 0; i < 3; ++i) s.y[i] = cost(s.vertex(i));
  std::array<float, 2> pb{};
  float yb = 100000.0f;
  std::int32_t iter = 40;
  algo::Ambsa ambsa;
  algo::Generator gen(algo::Generator::Kind::Ran1);
  algo::amebsa(s, {.pb = pb, .yb = yb}, {.temptr = 5.0f, .ftol = 0.0f, .iter = iter}, cost, ambsa, gen);
  EXPECT_EQ(ambsa.negtemp, -5.0f);
  EXPECT_GT(ambsa.seed, 0);
  EXPECT_LT(iter, 0);
  EXPECT_EQ(yb, cost(pb));
}

// On the fit cost itself (a synthetic code and matrix): y keeps each
// vertex's cost, pb's cost is yb, and yb is no worse than any vertex.
TEST(Amebsa, OnTheFitCost) {
  gc::AminoNumbers code;
  for (int c = 0; c < 64; ++c) code[c] = c % 20 + 1;
  mat::DistanceMatrix m;
  for (int x = 1; x <= 20; ++x)
    for (int y = 1; y <= 20; ++y) m[mat::element_index(x, y)] = 0.5f * static_cast<float>(std::abs(x - y));
  const bits::Coding coding = bits::codings::counting_order(false);
  const bits::FlipTable table =
      bits::build_flip_table(bits::build_codon_bits(coding), coding.sense, coding.skip_stop_pairs, code);
  const cost::Funk funk(cost::forms::neighbour, table, code, m, mat::matrix_max(m));
  auto cost = [&funk](std::span<const float> w) { return funk.cost(w); };

  Simplex s;
  s.ndim = 6;
  for (int i = 1; i < 7; ++i) s.p[i][i - 1] = 1.0f;
  for (int i = 0; i < 7; ++i) s.y[i] = cost(s.vertex(i));
  const float start_best = *std::min_element(s.y.begin(), s.y.begin() + 7);
  std::array<float, 6> pb{};
  float yb = 100000.0f;
  algo::Ambsa ambsa;
  algo::Generator gen(algo::Generator::Kind::Ran1);
  for (const float temptr : {10.0f, 1.0f, 0.0f}) {
    std::int32_t iter = 300;
    algo::amebsa(s, {.pb = pb, .yb = yb}, {.temptr = temptr, .ftol = 1.0e-6f, .iter = iter}, cost, ambsa, gen);
  }
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.y[i], cost(s.vertex(i))) << "vertex " << i;
  EXPECT_EQ(yb, cost(pb));
  EXPECT_LE(yb, *std::min_element(s.y.begin(), s.y.begin() + 7));
  EXPECT_LT(yb, start_best);
}

}  // namespace
