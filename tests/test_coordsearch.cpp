// The fixed-step coordinate search: the order of its steps, the reversal
// tests, the counter and the mean test, the memory kept between searches,
// the hooks, and the passing over of weights that cannot change the cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/bitcode.h"
#include "core/cost.h"
#include "algo/coordsearch.h"

namespace {

using Point = std::vector<float>;

const algo::CoordSearchConfig kStrict{.nweights = 6, .step = 0.1f, .reverse_on_equal = false, .stop_at = 5.0f};
const algo::CoordSearchConfig kNonStrict{.nweights = 6, .step = 0.1f, .reverse_on_equal = true, .stop_at = 5.0f};

struct SearchRun {
  algo::CoordSearchResult result;
  std::vector<Point> evaluated;  // weights at each evaluation
  std::vector<std::tuple<Point, float, float>> passes;  // after_pass arguments
  Point weights;                 // where the search left them
  algo::CoordSearchMemory memory;
};

// Runs the search with a cost given as a function of the evaluation number
// (1-based) and of the weights.
SearchRun run(const algo::CoordSearchConfig& config, Point start, const std::function<float(int, const Point&)>& cost,
        algo::CoordSearchMemory memory = {}, std::function<bool(int)> skip = {}) {
  SearchRun r;
  r.memory = memory;
  r.weights = start;
  algo::CoordSearchHooks hooks;
  hooks.after_eval = [&r](std::span<const float> w, float) { r.evaluated.emplace_back(w.begin(), w.end()); };
  hooks.after_pass = [&r](std::span<const float> w, float diff, float direction) {
    r.passes.emplace_back(Point(w.begin(), w.end()), diff, direction);
  };
  hooks.skip_weight = std::move(skip);
  int k = 0;
  auto f = [&](std::span<const float> w) {
    ++k;
    EXPECT_LT(k, 100000) << "the search does not end";
    if (k >= 100000) throw std::runtime_error("runaway search");
    return cost(k, Point(w.begin(), w.end()));
  };
  r.result = algo::coord_search(config, r.weights, r.memory, f, hooks);
  EXPECT_EQ(static_cast<int>(r.evaluated.size()), k) << "after_eval follows every evaluation";
  return r;
}

auto constant(float c) {
  return [c](int, const Point&) { return c; };
}
// The first costs from a list, then costs rising by 1 per evaluation (every
// later evaluation reverses, so every later cycle makes two evaluations).
auto scripted(std::vector<float> first) {
  return [first](int k, const Point&) {
    return k <= static_cast<int>(first.size()) ? first[k - 1] : 1000.0f + static_cast<float>(k);
  };
}

Point w1(float x) { return {x, 0, 0, 0, 0, 0}; }
std::vector<float> first_coordinate(const std::vector<Point>& pts, std::size_t n) {
  std::vector<float> v;
  for (std::size_t i = 0; i < n && i < pts.size(); ++i) v.push_back(pts[i][0]);
  return v;
}

// --------------------------------------------------- counting by hand --

// Constant cost 4: the first evaluation improves on 100000 and records the
// weights after its step; two reversals take weight 1 back and forth; the
// cycle ends with lastdiff <= 5.0, which ends the search.
TEST(CoordSearch, ZeroStartImprovesAtOnceAndStopsAtFive) {
  const SearchRun r = run(kNonStrict, Point(6, 0.0f), constant(4.0f));
  EXPECT_EQ(r.evaluated, (std::vector<Point>{w1(0), w1(0.1f), w1(0)}));
  EXPECT_EQ(r.passes, (std::vector<std::tuple<Point, float, float>>{
                          {w1(0.1f), 4.0f, 0.1f}, {w1(0), 4.0f, -0.1f}, {w1(0.1f), 4.0f, 0.1f}}));
  EXPECT_EQ(r.result.bestdiff, 4.0f);
  EXPECT_TRUE(r.result.improved);
  EXPECT_EQ(Point(r.memory.bestweights.begin(), r.memory.bestweights.begin() + 6), w1(0.1f));
  EXPECT_EQ(r.weights, w1(0.1f));
}

struct CountCase {
  const char* name;
  algo::CoordSearchConfig config;
  std::function<float(int, const Point&)> cost;
  float slot10;  // what the memory holds in history slot 10
  int evaluations;
  float bestdiff;
  Point bestweights;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class Counting : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counting, EvaluationsAndBest) {
  const CountCase& c = GetParam();
  algo::CoordSearchMemory memory;
  memory.olddiffs[9] = c.slot10;
  const SearchRun r = run(c.config, Point(6, 0.0f), c.cost, memory);
  EXPECT_EQ(static_cast<int>(r.evaluated.size()), c.evaluations);
  EXPECT_EQ(r.result.bestdiff, c.bestdiff);
  EXPECT_EQ(Point(r.memory.bestweights.begin(), r.memory.bestweights.begin() + 6), c.bestweights);
  EXPECT_EQ(r.memory.olddiffs[9], c.slot10) << "slot 10 is never written";
}

// Constant costs: cycle 1 makes three evaluations, every later cycle two; the
// first mean test comes after cycle 9 (the improvement in cycle 1 set the
// counter to 1). The mean is the ten slots over ten, slot 10 counting with
// what it holds: 9 x 10.5 / 10 = 9.45 passes against 10.0 (over nine it would
// not), and the next test (9.45 again) ends the search.
INSTANTIATE_TEST_SUITE_P(
    Cases, Counting,
    ::testing::Values(
        // A cost of exactly 5.0 ends the search after its first cycle.
        CountCase{"cost_of_five_stops", kNonStrict, constant(5.0f), 0.0f, 3, 5.0f, w1(0.1f)},
        CountCase{"first_mean_test_ends", kNonStrict, constant(20.0f), 0.0f, 19, 20.0f, w1(0.1f)},
        CountCase{"mean_over_ten_passes_first_test", kNonStrict, constant(10.5f), 0.0f, 37, 10.5f, w1(0.1f)},
        CountCase{"slot_ten_from_memory_enters_the_mean", kNonStrict, constant(10.5f), 10.0f, 19, 10.5f,
                  w1(0.1f)},
        // An improvement in cycle 2 sets the counter back: the first test
        // comes at the end of the eighth cycle after it (3 + 3 + 8 x 2).
        CountCase{"improvement_sets_the_counter_back", kStrict, scripted({50, 60, 61, 30, 70, 71}), 0.0f, 22,
                  30.0f, {0.1f, 0.1f, 0, 0, 0, 0}},
        // A cost equal to bestdiff is no improvement: the strict search steps
        // on to 0.2 at the second 8 but keeps the weights recorded at the first.
        CountCase{"equal_cost_is_no_improvement", kStrict, scripted({8, 8}), 0.0f, 20, 8.0f, w1(0.1f)}),
    [](const auto& info) { return std::string(info.param.name); });

// The reversal test: a cost equal to the previous one reverses only in the
// non-strict configuration.
TEST(CoordSearch, EqualCostReversesOnlyWhenConfigured) {
  const SearchRun strict = run(kStrict, Point(6, 0.0f), scripted({8, 8}));
  EXPECT_EQ(first_coordinate(strict.evaluated, 5), (std::vector<float>{0, 0.1f, 0.2f, 0.1f, 0.2f}));
  const SearchRun loose = run(kNonStrict, Point(6, 0.0f), scripted({8, 8}));
  EXPECT_EQ(first_coordinate(loose.evaluated, 4), (std::vector<float>{0, 0.1f, 0, 0.1f}));
  // Cycle 2 moves weight 2; its first cost rises, so it steps down at once.
  EXPECT_EQ(loose.evaluated[3], (Point{0.1f, 0, 0, 0, 0, 0}));
  EXPECT_EQ(loose.evaluated[4], (Point{0.1f, -0.1f, 0, 0, 0, 0}));
}

// No evaluation below 100000.0: the first evaluation already reverses; the
// memory's best weights stay as they were, the best cost is 100000.0.
TEST(CoordSearch, NothingBelowTheSentinelKeepsTheRememberedWeights) {
  algo::CoordSearchMemory memory;
  memory.bestweights = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const SearchRun r = run(kNonStrict, Point(6, 0.0f), constant(200000.0f), memory);
  EXPECT_EQ(first_coordinate(r.evaluated, 3), (std::vector<float>{0, -0.1f, 0}));
  EXPECT_EQ(r.evaluated.size(), 18u);
  EXPECT_EQ(r.result.bestdiff, 100000.0f);
  EXPECT_FALSE(r.result.improved);
  EXPECT_EQ(r.memory.bestweights, (std::array<float, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// The list scorer keeps its memory from one entry to the next: an entry that
// never gets below 100000.0 reports the best weights of the entry before.
TEST(CoordSearch, MemoryCarriesOverToTheNextSearch) {
  const SearchRun first = run(kNonStrict, Point(6, 0.0f), [](int, const Point& w) {
    return 7.0f + std::fabs(w[0] - 0.3f) + std::fabs(w[1] + 0.2f);
  });
  ASSERT_TRUE(first.result.improved);
  const auto remembered = first.memory.bestweights;
  const auto olddiffs = first.memory.olddiffs;
  EXPECT_NE(remembered, (std::array<float, 9>{}));

  // Rising costs above the sentinel: every evaluation reverses, none improves.
  const SearchRun second =
      run(kStrict, Point(6, 0.0f), [](int k, const Point&) { return 200000.0f + k; }, first.memory);
  EXPECT_FALSE(second.result.improved);
  EXPECT_EQ(second.result.bestdiff, 100000.0f);
  EXPECT_EQ(second.memory.bestweights, remembered);
  EXPECT_NE(second.memory.olddiffs, olddiffs);  // the history is written over, not cleared
}

// ------------------------------------ against an independent computation --

struct VeeCase {
  int nweights;
  float step;
  bool reverse_on_equal;
  float base;
  Point start;  // empty: zeros
  float bestdiff;
  Point bestweights;
  Point final_weights;
  int evaluations;
};

// base + sum a_k |w_k - c_k| in single precision, weight by weight.
float vee_cost(std::span<const float> w, float base) {
  static const float c[9] = {0.25f, -0.45f, 0.3f, 0.0f, 0.12f, -0.33f, 0.7f, -0.2f, 0.05f};
  static const float a[9] = {1.0f, 2.0f, 0.5f, 1.0f, 3.0f, 1.0f, 0.25f, 2.0f, 1.5f};
  float s = base;
  for (std::size_t k = 0; k < w.size(); ++k) s = s + a[k] * std::fabs(w[k] - c[k]);
  return s;
}

void PrintTo(const VeeCase& c, std::ostream* os) {
  *os << c.nweights << " weights, step " << c.step << (c.reverse_on_equal ? ", reversal on equal" : "")
      << ", base " << c.base;
}

class AgainstIndependent : public ::testing::TestWithParam<VeeCase> {};

// Runs computed once by an independent single-precision implementation: the
// stop at 5.0, the mean tests, both reversal tests, a step of 0.01 with the
// rounding of its sums, and nine weights.
TEST_P(AgainstIndependent, SameBestCostWeightsAndCount) {
  const VeeCase& c = GetParam();
  const algo::CoordSearchConfig config{.nweights = c.nweights, .step = c.step,
                                      .reverse_on_equal = c.reverse_on_equal, .stop_at = 5.0f};
  Point start = c.start.empty() ? Point(static_cast<std::size_t>(c.nweights), 0.0f) : c.start;
  const float base = c.base;
  const SearchRun r = run(config, start, [base](int, const Point& w) { return vee_cost(w, base); });
  EXPECT_EQ(r.result.bestdiff, c.bestdiff);
  EXPECT_EQ(Point(r.memory.bestweights.begin(), r.memory.bestweights.begin() + c.nweights), c.bestweights);
  EXPECT_EQ(r.weights, c.final_weights);
  EXPECT_EQ(static_cast<int>(r.evaluated.size()), c.evaluations);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AgainstIndependent,
    ::testing::Values(
        VeeCase{6, 0.1f, true, 4.0f, {}, 0x1.3f5c2ap+2f,
                {0x1.333334p-2f, -0x1.000000p-1f, 0.0f, 0.0f, 0.0f, 0.0f},
                {0x1.333334p-2f, -0x1.99999ap-2f, 0.0f, 0.0f, 0.0f, 0.0f}, 11},
        VeeCase{6, 0.1f, false, 4.0f, {}, 0x1.35c290p+2f,
                {0x1.99999cp-3f, -0x1.000000p-1f, 0x1.99999ap-2f, 0.0f, 0.0f, 0.0f},
                {0x1.99999cp-3f, -0x1.000000p-1f, 0x1.333334p-2f, 0.0f, 0.0f, 0.0f}, 24},
        VeeCase{6, 0.1f, true, 6.5f, {}, 0x1.b8f5c4p+2f,
                {0x1.333334p-2f, -0x1.99999ap-2f, 0.0f, 0.0f, 0x1.99999ap-4f, -0x1.99999ap-2f},
                {0x1.333334p-2f, -0x1.99999ap-2f, 0.0f, 0.0f, 0x1.99999ap-4f, -0x1.333334p-2f}, 85},
        VeeCase{6, 0.1f, false, 6.5f, {}, 0x1.af5c2ap+2f,
                {0x1.99999cp-3f, -0x1.000000p-1f, 0x1.333334p-2f, 0.0f, 0x1.99999ap-4f, -0x1.99999ap-2f},
                {0x1.99999cp-3f, -0x1.000000p-1f, 0x1.333334p-2f, 0.0f, 0x1.99999ap-4f, -0x1.333334p-2f}, 120},
        VeeCase{6, 0.01f, true, 6.0f, {0.5f, -0.5f, 0.25f, 0.1f, 0.0f, 0.0f}, 0x1.800000p+2f,
                {0x1.000010p-2f, -0x1.ccccd0p-2f, 0x1.333330p-2f, 0x1.000000p-26f, 0x1.eb851ap-4f, -0x1.5c28f2p-2f},
                {0x1.000010p-2f, -0x1.ccccd0p-2f, 0x1.333330p-2f, 0x1.000000p-26f, 0x1.eb851ap-4f, -0x1.51eb82p-2f},
                182},
        VeeCase{9, 0.1f, false, 6.0f, {}, 0x1.9428f6p+2f,
                {0x1.99999cp-3f, -0x1.000000p-1f, 0x1.333334p-2f, 0.0f, 0x1.99999ap-4f, -0x1.333334p-2f,
                 0x1.666668p-1f, -0x1.333334p-2f, 0.0f},
                {0x1.99999cp-3f, -0x1.000000p-1f, 0x1.333334p-2f, 0.0f, 0x1.99999ap-4f, -0x1.333334p-2f,
                 0x1.666668p-1f, -0x1.99999cp-3f, 0.0f},
                137}));

// ------------------------------------------ weights that cannot matter --

// Weights 2 to 6 cannot change the cost: their cycles are passed over, so
// they keep their start values and the counter runs on weight 1's cycles only
// (the same 19 evaluations as a search whose every cycle counts).
TEST(CoordSearch, PassesOverWeightsThatCannotChangeTheCost) {
  const Point start{0, 1, 2, 3, 4, 5};
  const SearchRun r = run(kStrict, start, scripted({}), {}, [](int pos) { return pos != 1; });
  EXPECT_EQ(r.evaluated.size(), 19u);
  for (const Point& w : r.evaluated) EXPECT_EQ(Point(w.begin() + 1, w.end()), (Point{1, 2, 3, 4, 5}));
  EXPECT_EQ(first_coordinate(r.evaluated, 5), (std::vector<float>{0, 0.1f, 0, 0.1f, 0}));
  EXPECT_EQ(r.result.bestdiff, 1001.0f);
  EXPECT_EQ(Point(r.memory.bestweights.begin(), r.memory.bestweights.begin() + 6), (Point{0.1f, 1, 2, 3, 4, 5}));
}

// A cost that no weight can change would never reverse under the strict test:
// the search is then one evaluation at the start weights.
TEST(CoordSearch, NoWeightMattersOneEvaluationAtTheStart) {
  const Point start{0.5f, 1, 2, 3, 4, 5};
  struct Case {
    float cost;
    float bestdiff;
    bool improved;
    Point bestweights;
  };
  for (const Case& c : {Case{7.0f, 7.0f, true, start}, Case{200000.0f, 100000.0f, false, Point{9, 9, 9, 9, 9, 9}}}) {
    algo::CoordSearchMemory memory;
    memory.bestweights.fill(9.0f);
    const SearchRun r = run(kStrict, start, constant(c.cost), memory, [](int) { return true; });
    EXPECT_EQ(r.evaluated, std::vector<Point>{start});
    EXPECT_TRUE(r.passes.empty());
    EXPECT_EQ(r.weights, start);
    EXPECT_EQ(r.result.bestdiff, c.bestdiff);
    EXPECT_EQ(r.result.improved, c.improved);
    EXPECT_EQ(Point(r.memory.bestweights.begin(), r.memory.bestweights.begin() + 6), c.bestweights);
    EXPECT_EQ(r.memory.olddiffs, (std::array<float, 10>{}));
  }
}

// On the fit cost itself: a coding whose first bit is 0 for every base gives
// weights 1, 3 and 5 no pair to act on. The strict search passes over them
// (they keep their start values) and ends; the best cost is the lowest cost
// it evaluated.
TEST(CoordSearch, FitCostWithInertWeights) {
  gc::AminoNumbers code;
  for (int c = 0; c < 64; ++c) code[c] = c % 20 + 1;
  mat::DistanceMatrix m;
  for (int x = 1; x <= 20; ++x)
    for (int y = 1; y <= 20; ++y) m[mat::element_index(x, y)] = 0.5f * static_cast<float>(std::abs(x - y));
  const bits::Coding coding = bits::make_uniform_coding({"00", "01", "00", "01"}, bits::FlipSense::Xor, false);
  const bits::FlipTable table =
      bits::build_flip_table(bits::build_codon_bits(coding), coding.sense, coding.skip_stop_pairs, code);
  const cost::Funk funk(cost::forms::sense_unreported, table, code, m, 0.0f);
  auto inert = [&funk](int pos) {
    for (const cost::CountedPair& pair : funk.pairs())
      if (pair.mask & (1u << (pos - 1))) return false;
    return true;
  };
  ASSERT_TRUE(inert(1) && inert(3) && inert(5));
  ASSERT_FALSE(inert(2) || inert(4) || inert(6));

  const SearchRun r = run(kStrict, Point{0.5f, 0, 0.5f, 0, 0.5f, 0},
                          [&funk](int, const Point& w) { return funk.cost(w); }, {}, inert);
  ASSERT_FALSE(r.evaluated.empty());
  float lowest = 100000.0f;
  for (const Point& w : r.evaluated) {
    EXPECT_EQ(w[0], 0.5f);
    EXPECT_EQ(w[2], 0.5f);
    EXPECT_EQ(w[4], 0.5f);
    lowest = std::min(lowest, funk.cost(w));
  }
  EXPECT_EQ(r.result.bestdiff, lowest);
  EXPECT_LT(r.result.bestdiff, funk.cost(Point{0.5f, 0, 0.5f, 0, 0.5f, 0}));
}

}  // namespace
