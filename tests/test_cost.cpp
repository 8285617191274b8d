// The cost path of funk in every form: counted pairs, targets, the fast sums
// against the literal per-pair loop, the running cost and the signed figures.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitcode.h"
#include "core/cost.h"
#include "models/cost_models.h"
#include "suite/table.h"
#include "support/codons.h"
#include "support/plain_tables.h"
#include "support/run_program.h"

namespace {

using testsupport::codon;
using testsupport::test_data;

// A plain reading of a table file (support/plain_tables.h); every codon must be listed.
gc::AminoNumbers read_code(const std::string& path) {
  // Each codon numbered 0 is flagged without stopping, and the table is still returned, so a test
  // that uses it goes on to report its own failures as well.
  const gc::AminoNumbers code = testsupport::read_plain_code(path);
  for (int c = 0; c < 64; ++c) EXPECT_NE(code[c], 0) << path << " codon " << c;
  return code;
}

mat::DistanceMatrix read_matrix(const std::string& path) { return testsupport::read_plain_matrix(path); }

// The search starts at 0, so the result is never negative. A matrix whose entries are all below
// zero gives 0.0f, and a NaN entry is never picked because every comparison with it is false.
float maximum(const mat::DistanceMatrix& m) {
  float best = 0.0f;
  for (float v : m)
    if (v > best) best = v;
  return best;
}

// The table is read once, on the first call, and every test shares that one copy. The matrix below
// works the same way.
const gc::AminoNumbers& standard_code() {
  static const gc::AminoNumbers code = read_code(test_data("codes/ugc.dat").string());
  return code;
}
const mat::DistanceMatrix& example_matrix() {
  static const mat::DistanceMatrix m =
      read_matrix((testsupport::example_workdir() / "plomadnewdist.dat").string());
  return m;
}

// The flip table takes its sense and its stop-pair skipping from the coding itself, so one coding
// value fixes the whole table.
bits::FlipTable table_of(const bits::Coding& coding, const gc::AminoNumbers& code) {
  return bits::build_flip_table(bits::build_codon_bits(coding), coding.sense, coding.skip_stop_pairs, code);
}

// Comparing bit patterns is stricter than comparing floats: 0.0f and -0.0f differ here, and any
// rounding difference in the last place fails.
std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// Every fitting program of the program table: its form with the coding it
// builds (a list program with a coding its list could hold).
struct FittingProgram {
  std::string_view name;
  cost::CostForm form;
  bits::Coding coding;
};
// Programs without a cost model are skipped. A program with its own coding replaces the whole
// default, including the skip flag, so the list program's skip flag only matters when shared_ag is
// kept.
std::vector<FittingProgram> fitting_programs() {
  std::vector<FittingProgram> out;
  for (const suite::Program& p : suite::programs()) {
    if (!p.cost) continue;
    bits::Coding coding = bits::codings::shared_ag();
    coding.skip_stop_pairs = p.cost->list_skips_stop_pairs;
    if (p.cost->coding) coding = *p.cost->coding;
    out.push_back({p.name, p.cost->form, coding});
  }
  return out;
}

// ------------------------------------------------------------------ pairs --

struct PairCounts {
  int total = 0, sense = 0, one_stop = 0, two_stop = 0;
};
// Code -1 marks a stop codon, so stops is 0, 1 or 2. The nested conditional yields the counter to
// bump as an lvalue.
PairCounts count_pairs(const cost::Funk& funk, const gc::AminoNumbers& code) {
  PairCounts n;
  for (const auto& p : funk.pairs()) {
    const int stops = (code[p.first] == -1) + (code[p.second] == -1);
    ++n.total;
    (stops == 0 ? n.sense : stops == 1 ? n.one_stop : n.two_stop)++;
  }
  return n;
}

TEST(CountedPairs, StandardCodeCountsPerPairSet) {
  const auto& code = standard_code();
  const auto& m = example_matrix();
  struct Case {
    cost::CostForm form;
    bits::Coding coding;
    int total, sense, one_stop, two_stop;
  };
  // Neighbour sets count ordered pairs of codons one base apart: 64 codons with 9 neighbours each
  // gives 576, split as 526 + 46 + 4. Sense sets are 61 × 61 = 3721. All pairs are 64 × 64 = 4096,
  // which is 3721 + 2 × 3 × 61 = 366 with one stop, plus 3 × 3 = 9 with two.
  const Case cases[] = {
      {cost::forms::neighbour, bits::codings::counting_order(false), 576, 526, 46, 4},
      {cost::forms::pattern, bits::codings::counting_order(false), 576, 526, 46, 4},
      {cost::forms::neighbour_sense, bits::codings::counting_order(false), 526, 526, 0, 0},
      {cost::forms::sense, bits::codings::shared_ca(), 3721, 3721, 0, 0},
      {cost::forms::sense9_offset, bits::codings::nine_bit_complement(), 3721, 3721, 0, 0},
      {cost::forms::all_pairs9_unreported, bits::codings::nine_bit_xor(false), 4096, 3721, 366, 9},
  };
  for (const Case& c : cases) {
    // maxscore is the matrix maximum, which is the target for pairs with one stop codon.
    const cost::Funk funk(c.form, table_of(c.coding, code), code, m, maximum(m));
    const PairCounts n = count_pairs(funk, code);
    EXPECT_EQ(funk.pair_count(), c.total);
    EXPECT_EQ(n.total, c.total);
    EXPECT_EQ(n.sense, c.sense);
    EXPECT_EQ(n.one_stop, c.one_stop);
    EXPECT_EQ(n.two_stop, c.two_stop);
  }
}

TEST(CountedPairs, EnumerationOrderAndTargets) {
  const auto& code = standard_code();
  const auto& m = example_matrix();
  const float maxscore = maximum(m);
  const cost::Funk funk(cost::forms::neighbour, table_of(bits::codings::counting_order(false), code), code, m, maxscore);
  // i1 outermost, then j1, k1, i2, j2, k2 innermost.
  int last_key = -1;
  std::vector<std::pair<int, int>> two_stop;
  for (const auto& p : funk.pairs()) {
    const int c1 = p.first, c2 = p.second;
    // The key is a mixed-radix number: four base digits of c1, most significant first, then the
    // same for c2. For example, c1 = 1 gives a leading digit of 1. A strictly rising key proves
    // both the loop order and that no pair repeats.
    const int key = ((((c1 % 4) * 4 + (c1 / 4) % 4) * 4 + c1 / 16) * 64) + (c2 % 4) * 16 + ((c2 / 4) % 4) * 4 + c2 / 16;
    EXPECT_GT(key, last_key);
    last_key = key;
    const int a1 = code[c1], a2 = code[c2];
    if (a1 != -1 && a2 != -1) {
      // Each target follows the pair's kind: the matrix element for two sense codons, 0 for two
      // stops, and maxscore for exactly one stop.
      EXPECT_EQ(p.target, m[mat::element_index(a1, a2)]);
      EXPECT_TRUE(p.sense);
    } else if (a1 == -1 && a2 == -1) {
      EXPECT_EQ(p.target, 0.0f);
      two_stop.emplace_back(c1, c2);
    } else {
      EXPECT_EQ(p.target, maxscore);
    }
  }
  // TAG and TGA differ at two positions: only pairs with TAA.
  const std::vector<std::pair<int, int>> expected = {
      {codon("TAA"), codon("TAG")}, {codon("TAA"), codon("TGA")}, {codon("TAG"), codon("TAA")}, {codon("TGA"), codon("TAA")}};
  // The list is in enumeration order, so the order of the two-stop pairs is checked as well as
  // their membership.
  EXPECT_EQ(two_stop, expected);
  // A synonymous pair is fitted to the diagonal element.
  for (const auto& p : funk.pairs())
    if (p.first == codon("TTT") && p.second == codon("TTC")) {
      // TTT and TTC both carry amino-acid number 14, so the target is a diagonal element of the
      // matrix.
      EXPECT_EQ(p.target, m[mat::element_index(14, 14)]);
    }
}

TEST(CountedPairs, PatternSetWithSharedCodes) {
  const auto& code = standard_code();
  const auto& m = example_matrix();
  // The lambda scans the pairs linearly, and it is only used for membership checks.
  auto has = [](const cost::Funk& f, const char* a, const char* b) {
    for (const auto& p : f.pairs())
      if (p.first == codon(a) && p.second == codon(b)) return true;
    return false;
  };
  // Distinct codes at every position: the pattern set is the neighbour set.
  const cost::Funk distinct(cost::forms::pattern, table_of(bits::codings::counting_order(false), code), code, m, 0.0f);
  const cost::Funk neighbour(cost::forms::neighbour, table_of(bits::codings::counting_order(false), code), code, m, 0.0f);
  ASSERT_EQ(distinct.pair_count(), neighbour.pair_count());
  // The pairs are compared index by index, so the two sets must match in order and not only as
  // sets.
  for (int n = 0; n < distinct.pair_count(); ++n) {
    EXPECT_EQ(distinct.pairs()[n].first, neighbour.pairs()[n].first);
    EXPECT_EQ(distinct.pairs()[n].second, neighbour.pairs()[n].second);
  }
  // A and G share 11 at position 2 in annealfit6a's coding.
  const cost::Funk shared(cost::forms::pattern, table_of(bits::codings::shared_ag(), code), code, m, 0.0f);
  EXPECT_FALSE(has(shared, "TAT", "TGT"));
  EXPECT_TRUE(has(shared, "TAT", "CGT"));
  EXPECT_TRUE(has(shared, "TAT", "TTT"));
  // The neighbour set keeps a pair whose flip string is all zeros; it counts with score 0.
  const cost::Funk base(cost::forms::neighbour, table_of(bits::codings::shared_ag(), code), code, m, 0.0f);
  for (const auto& p : base.pairs())
    if (p.first == codon("TAT") && p.second == codon("TGT")) {
      EXPECT_EQ(p.mask, 0);
    }
  EXPECT_TRUE(has(base, "TAT", "TGT"));
  EXPECT_FALSE(has(base, "TAT", "CGT"));
}

// ------------------------------------------------------------------- cost --

// The cost as each program's rules state it, written out here per pair with
// the flip string built in the loop, independent of the presets.
struct Rule {
  // The predicate receives both codons, the flip string and whether each codon is sense. The fixed
  // one-stop target replaces maxscore when one_stop_fixed is set. The offset is added only to the
  // error of a sense pair.
  std::function<bool(int c1, int c2, const std::array<char, 9>& f, bool s1, bool s2)> counted;
  bool one_stop_fixed;  // else maxscore
  float one_stop;
  float offset;
};
// The function counts the bases that differ. Codons 0 and 1 differ only in c % 4, which gives
// true; codons 0 and 5 differ in two bases, which gives false.
bool differ_at_one(int c1, int c2) {
  return (c1 % 4 != c2 % 4) + ((c1 / 4) % 4 != (c2 / 4) % 4) + (c1 / 16 != c2 / 16) == 1;
}
// The function walks the pairs in for_each_codon_pair order and adds every float step by step, so
// the sum rounds the same way as the fast cost and the results can be compared bit for bit.
float rule_cost(const Rule& r, std::span<const float> w, const bits::Coding& coding, const gc::AminoNumbers& code,
                const mat::DistanceMatrix& m, float maxscore) {
  const auto fmat = bits::build_codon_bits(coding);
  // Two-bit bases give 6 flip bits and three-bit bases give 9. Entries past nbits stay zero
  // characters.
  const int nbits = 3 * coding.width;
  float diff = 0.0f;
  bits::for_each_codon_pair([&](const bits::CodonPair& pair) {
    const int c1 = pair.first(), c2 = pair.second();
    std::array<char, 9> f{};
    for (int n = 0; n < nbits; ++n) {
      const bool x = fmat.bits[c1][n] == '1', y = fmat.bits[c2][n] == '1';
      // With Xor sense a bit is '1' where the two codons' bits differ; with any other sense it is
      // '1' where they agree.
      f[n] = (coding.sense == bits::FlipSense::Xor) == (x != y) ? '1' : '0';
    }
    const int a1 = code[c1], a2 = code[c2];
    if (!r.counted(c1, c2, f, a1 != -1, a2 != -1)) return;
    float score = 0.0f;
    for (int n = 0; n < nbits; ++n)
      if (f[n] == '1') score = score + w[n];
    float e;
    // A pair of two stop codons is fitted to 0, so its error is just the score.
    if (a1 != -1 && a2 != -1)
      e = score - m[mat::element_index(a1, a2)] + r.offset;
    else if (a1 == -1 && a2 == -1)
      e = score;
    else
      e = score - (r.one_stop_fixed ? r.one_stop : maxscore);
    diff = diff + std::fabs(e);
  });
  return diff;
}

std::map<std::string, Rule> rules() {
  const auto neighbour = [](int c1, int c2, const std::array<char, 9>&, bool, bool) { return differ_at_one(c1, c2); };
  const auto pattern = [](int, int, const std::array<char, 9>& f, bool, bool) {
    auto one = [&](int a, int b) { return f[a] == '1' || f[b] == '1'; };
    auto zeros = [&](std::initializer_list<int> at) {
      for (int n : at)
        if (f[n] != '0') return false;
      return true;
    };
    // Bits 0–1, 2–3 and 4–5 belong to the first, second and third base. For example, "100000"
    // counts and "100100" does not.
    return (one(0, 1) && zeros({2, 3, 4, 5})) || (one(2, 3) && zeros({0, 1, 4, 5})) || (one(4, 5) && zeros({0, 1, 2, 3}));
  };
  const auto neighbour_sense = [](int c1, int c2, const std::array<char, 9>&, bool s1, bool s2) {
    return differ_at_one(c1, c2) && s1 && s2;
  };
  const auto sense = [](int, int, const std::array<char, 9>&, bool s1, bool s2) { return s1 && s2; };
  const auto all = [](int, int, const std::array<char, 9>&, bool, bool) { return true; };
  // The map is keyed by program name. r.at throws for any fitting program that has no rule, which
  // fails the test. annealfit9x adds 5.5 to each sense error, and stepweigh9s counts every pair
  // with a fixed one-stop target of 11.
  return {
      {"annealfit6c", {neighbour, false, 0, 0}},  {"weighprobe", {neighbour, false, 0, 0}},
      {"weighprobe2", {neighbour, false, 0, 0}},  {"weighprobe3", {neighbour, false, 0, 0}},
      {"annealfit6b", {neighbour, false, 0, 0}},  {"codeanneal", {neighbour, false, 0, 0}},
      {"annealfit6a", {pattern, false, 0, 0}},    {"annealfit6d", {neighbour_sense, false, 0, 0}},
      {"annealfit6s", {sense, false, 0, 0}},      {"annealtune", {sense, false, 0, 0}},
      {"annealfit6x", {sense, false, 0, 0}},      {"codescore", {sense, false, 0, 0}},
      {"annealfit9", {sense, false, 0, 0}},       {"annealfit9x", {sense, false, 0, 5.5f}},
      {"stepweigh6", {sense, false, 0, 0}},       {"stepweigh6p", {neighbour_sense, false, 0, 0}},
      {"stepweigh9", {sense, false, 0, 0}},       {"stepweigh9s", {all, true, 11.0f, 0}},
      {"stepweigh6v", {sense, false, 0, 0}},
  };
}

// The programs that fit weights are the annealing fits, the list fits and the
// probes and step searches; each has its cost model, and the others have none,
// so iterating the table misses no form.
TEST(Cost, EveryFittingProgramHasItsCostModel) {
  // Whether a program fits weights is decided by its family alone. List fits never carry a coding
  // of their own; every other fitting program does.
  for (const suite::Program& p : suite::programs()) {
    const bool fits = p.family == suite::Family::AnnealingFit || p.family == suite::Family::ListFit ||
                      p.family == suite::Family::StepSearch;
    EXPECT_EQ(p.cost.has_value(), fits) << p.name;
    if (!p.cost) continue;
    EXPECT_EQ(p.cost->coding.has_value(), p.family != suite::Family::ListFit) << p.name;
    if (p.cost->form.report == cost::Report::Never) {
      EXPECT_EQ(p.cost->report, suite::ReportTo::Nothing) << p.name;
    }
    if (p.cost->report == suite::ReportTo::Files) {
      EXPECT_FALSE(p.cost->result_file.empty()) << p.name;
      EXPECT_FALSE(p.cost->allscores_file.empty()) << p.name;
    }
  }
}

// The cost models hold one row for each program that fits weights, in the
// order of the program table, and each program's row carries that model (its
// preset takes every cost fact from it).
TEST(Cost, TheCostModelsAreTheFittingProgramsOfTheTable) {
  // The models must list the fitting programs in table order and equal each program's own cost
  // facts. A name outside the table, such as driftscore, finds nothing.
  std::vector<std::string_view> fitting;
  for (const suite::Program& p : suite::programs())
    if (p.cost) {
      fitting.push_back(p.name);
      const models::CostModel* model = models::find(p.name);
      ASSERT_NE(model, nullptr) << p.name;
      EXPECT_TRUE(*model == *p.cost) << p.name;
    }
  std::vector<std::string_view> rows;
  for (const models::ModelRow& row : models::cost_models()) rows.push_back(row.program);
  EXPECT_EQ(rows, fitting);
  EXPECT_EQ(models::find("driftscore"), nullptr);
}

TEST(Cost, EveryProgramsFormComputesItsCost) {
  const auto& m = example_matrix();
  const float maxscore = maximum(m);
  const auto r = rules();
  // Every set has nine weights, and each form reads only the first nweights of them. The negative
  // entries make some scores fall below their targets.
  const std::vector<std::vector<float>> weight_sets = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1.5f, 0.25f, 2.0f, 0.75f, 1.125f, 3.0f, 0.5f, 1.0f, 2.5f},
      {4.1f, -0.3f, 2.7f, 0.9f, 3.3f, 1.7f, 0.1f, 2.2f, -1.4f},
  };
  for (const char* file : {"codes/ugc.dat", "codes/ncbi02.dat", "codes/ncbi06.dat"}) {
    const auto code = read_code(test_data(file).string());
    for (const auto& d : fitting_programs()) {
      const cost::Funk funk(d.form, table_of(d.coding, code), code, m, maxscore);
      for (const auto& w : weight_sets) {
        const std::span<const float> ws(w.data(), d.form.nweights);
        // Each form is checked on three codes and three weight sets against its per-pair rule,
        // with exact bit equality.
        EXPECT_EQ(bits_of(funk.cost(ws)), bits_of(rule_cost(r.at(std::string(d.name)), ws, d.coding, code, m, maxscore)))
            << d.name << " " << file;
      }
    }
  }
}

TEST(Cost, AllWeightsZero) {
  const auto& code = standard_code();
  const auto& m = example_matrix();
  const float maxscore = maximum(m);
  const std::array<float, 9> zero{};
  // Sum, in pair order, of |distance| over the sense neighbour pairs, |maxscore| for one stop codon.
  float expected = 0.0f;
  // With zero weights every score is 0, so each sense error is the distance and each one-stop
  // error is maxscore. Two-stop pairs add |0|, so they are left out.
  bits::for_each_codon_pair([&](const bits::CodonPair& pair) {
    const int c1 = pair.first(), c2 = pair.second();
    if (!differ_at_one(c1, c2)) return;
    const int a1 = code[c1], a2 = code[c2];
    if (a1 != -1 && a2 != -1) expected += std::fabs(m[mat::element_index(a1, a2)]);
    else if ((a1 == -1) != (a2 == -1)) expected += std::fabs(maxscore);
  });
  // The flip table plays no part: any coding gives the same cost.
  for (const auto& coding : {bits::codings::counting_order(false), bits::codings::shared_ag(), bits::codings::complement_flip()}) {
    // The table is built without skipping stop pairs so that the one-stop terms are present for
    // every coding.
    const auto table = bits::build_flip_table(bits::build_codon_bits(coding), coding.sense, false, code);
    EXPECT_EQ(cost::Funk(cost::forms::neighbour, table, code, m, maxscore).cost(zero), expected);
  }

  // annealfit6d counts no pair with a stop codon: maxscore has no effect.
  const auto t = table_of(bits::codings::counting_order(false), code);
  // Two different maxscores give equal costs only if no pair with a stop codon is counted.
  EXPECT_EQ(cost::Funk(cost::forms::neighbour_sense, t, code, m, maxscore).cost(zero),
            cost::Funk(cost::forms::neighbour_sense, t, code, m, 1000.0f).cost(zero));

  // With the offset, a pair at distance 5.5 adds nothing.
  mat::DistanceMatrix flat;
  // With every distance 5.5, each sense error is 0 − 5.5 + 5.5 = 0. With 7, each of the 3721 pairs
  // adds |−1.5|, giving 5581.5, which is exact in float.
  flat.fill(5.5f);
  EXPECT_EQ(cost::Funk(cost::forms::sense9_offset, table_of(bits::codings::nine_bit_complement(), code), code, flat, 0.0f).cost(zero),
            0.0f);
  flat.fill(7.0f);
  EXPECT_EQ(cost::Funk(cost::forms::sense9_offset, table_of(bits::codings::nine_bit_complement(), code), code, flat, 0.0f).cost(zero),
            3721 * 1.5f);
}

TEST(Cost, MatchesTheLiteralLoopBitForBitOnRandomWeights) {
  // The fixed seed makes every trial repeatable. The weights mix +0.0, −0.0, values in [0,1) and
  // values in [−4,12), so sign and zero handling must also agree bit for bit.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> wide(-4.0f, 12.0f), narrow(0.0f, 1.0f);
  std::uniform_int_distribution<int> pick(0, 9);
  const mat::DistanceMatrix matrices[] = {
      example_matrix(), read_matrix((testsupport::example_workdir() / "plomadnormnegdist.dat").string())};
  for (const char* file : {"codes/ugc.dat", "codes/ncbi02.dat", "codes/ncbi06.dat"}) {
    const auto code = read_code(test_data(file).string());
    for (const auto& m : matrices) {
      const float maxscore = maximum(m);
      for (const auto& d : fitting_programs()) {
        const auto fmat = bits::build_codon_bits(d.coding);
        const cost::Funk funk(d.form, bits::build_flip_table(fmat, d.coding.sense, d.coding.skip_stop_pairs, code),
                              code, m, maxscore);
        for (int trial = 0; trial < 60; ++trial) {
          std::array<float, 9> w{};
          for (float& x : w) {
            const int kind = pick(rng);
            x = kind == 0 ? 0.0f : kind == 1 ? -0.0f : kind < 5 ? narrow(rng) : wide(rng);
          }
          const std::span<const float> ws(w.data(), d.form.nweights);
          // The literal per-pair loop sets the expected value. The plain cost, the cost with
          // progress, its last running figure and the signed-figures cost must all equal it
          // exactly.
          const float expected = cost::funk_reference(d.form, ws, fmat, d.coding.sense, code, m, maxscore);
          ASSERT_EQ(bits_of(funk.cost(ws)), bits_of(expected)) << d.name << " " << file << " trial " << trial;
          float last_running = -1.0f;
          ASSERT_EQ(bits_of(funk.cost_with_progress(ws, [&](float r) { last_running = r; })), bits_of(expected));
          ASSERT_EQ(bits_of(last_running), bits_of(expected));
          // The array is left unfilled because only the returned cost is checked here.
          std::array<float, 64> signed_figures;
          ASSERT_EQ(bits_of(cost::cost_with_last_signed(funk, ws, signed_figures)), bits_of(expected));
        }
      }
    }
  }
}

TEST(Cost, RunningCostAfterEachFirstBase) {
  const auto& code = standard_code();
  const auto& m = example_matrix();
  // The paused form calls the progress callback with the running sum after each first base's
  // pairs; this test replays those sums.
  const cost::Funk funk(cost::forms::neighbour_paused, table_of(bits::codings::counting_order(false), code), code, m, maximum(m));
  const std::array<float, 6> w = {0.5f, 1.25f, 2.0f, 0.75f, 1.5f, 0.25f};
  // Independent running sums, split where the first codon's first base changes.
  std::vector<float> expected;
  float diff = 0.0f;
  int base = 0;
  const auto fmat = bits::build_codon_bits(bits::codings::counting_order(false));
  for (const auto& p : funk.pairs()) {
    // A push happens each time the first codon's low base digit moves on. A digit with no pairs
    // would push the same sum twice, and the final push after the loop gives 4 values in all.
    while (p.first % 4 != base) {
      expected.push_back(diff);
      ++base;
    }
    const auto f = bits::flip_string(fmat, bits::FlipSense::Xor, p.first, p.second);
    float score = 0.0f;
    for (int n = 0; n < 6; ++n)
      if (f[n] == '1') score = score + w[n];
    // The sum uses the same order and float steps as the cost, so the vectors compare exactly.
    diff = diff + std::fabs(score - p.target);
  }
  expected.push_back(diff);
  ASSERT_EQ(expected.size(), 4u);
  std::vector<float> running;
  const float total = funk.cost_with_progress(w, [&](float r) { running.push_back(r); });
  EXPECT_EQ(running, expected);
  EXPECT_EQ(total, running.back());
  // This checks that the second group adds a nonzero error, so the two figures are not the same
  // sum repeated.
  EXPECT_LT(running[0], running[1]);
}

TEST(Cost, LastSignedFigureIsThePairWithTheLastSenseCodon) {
  const auto& code = standard_code();
  const auto& m = example_matrix();
  const auto coding = bits::codings::counting_order(false);
  const auto fmat = bits::build_codon_bits(coding);
  const cost::Funk funk(cost::forms::sense_unreported, table_of(coding, code), code, m, 0.0f);
  const std::array<float, 6> w = {0.3f, 1.1f, 2.6f, 0.8f, 1.9f, 0.4f};
  std::array<float, 64> figures;
  // Filling with 99 exposes any entry the call leaves unwritten.
  figures.fill(99.0f);
  const float c = cost::cost_with_last_signed(funk, w, figures);
  EXPECT_EQ(c, funk.cost(w));
  const int ggg = codon("GGG");
  for (int c1 = 0; c1 < 64; ++c1) {
    if (code[c1] == -1) {
      EXPECT_EQ(figures[c1], 0.0f);
      continue;
    }
    // The expected figure is the signed error of the pair (c1, GGG), without the absolute value.
    // Stop codons are expected to get 0.
    const auto f = bits::flip_string(fmat, bits::FlipSense::Xor, c1, ggg);
    float score = 0.0f;
    for (int n = 0; n < 6; ++n)
      if (f[n] == '1') score = score + w[n];
    EXPECT_EQ(figures[c1], score - m[mat::element_index(code[c1], code[ggg])]) << c1;
  }
}

TEST(Funk, RejectsArgumentsItCannotUse) {
  const auto& code = standard_code();
  const auto& m = example_matrix();
  // Six-weight form on a nine-bit table.
  EXPECT_THROW(cost::Funk(cost::forms::neighbour, table_of(bits::codings::nine_bit_complement(), code), code, m, 0.0f),
               std::invalid_argument);
  // An amino-acid number the matrix has no row for.
  auto bad = code;
  // The code table is changed but the flip table is built from the valid code, so only the
  // amino-acid number check can reject the call. Both 21 and 0 must be refused.
  bad[codon("ATG")] = 21;
  EXPECT_THROW(cost::Funk(cost::forms::sense, table_of(bits::codings::shared_ca(), code), bad, m, 0.0f),
               std::invalid_argument);
  bad[codon("ATG")] = 0;
  EXPECT_THROW(cost::Funk(cost::forms::sense, table_of(bits::codings::shared_ca(), code), bad, m, 0.0f),
               std::invalid_argument);
  // A form that fits pairs with a stop codon on a table that skipped them.
  EXPECT_THROW(cost::Funk(cost::forms::all_pairs9_unreported, table_of(bits::codings::nine_bit_xor(true), code), code, m, 0.0f),
               std::invalid_argument);
  // sense9 fits only sense pairs, so a table that skipped stop pairs is acceptable to it.
  EXPECT_NO_THROW(cost::Funk(cost::forms::sense9, table_of(bits::codings::nine_bit_xor(true), code), code, m, 0.0f));
}

}  // namespace
