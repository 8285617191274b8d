// The cost path against the literal per-pair loop and against a bare loop
// that only sums the absolute differences of precomputed pair scores (the
// floor that the fixed summation order allows), for the base form (576 pairs)
// and a sense pair form (3721 pairs) with the standard code.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "core/bitcode.h"
#include "core/cost.h"
#include "tests/support/plain_tables.h"

namespace {

// The source root is two directory levels above this file's path as recorded in `__FILE__`, so the
// example tables are found from the source tree rather than from the working directory.
const std::filesystem::path kSource = std::filesystem::path(__FILE__).parent_path().parent_path();

gc::AminoNumbers standard_code() { return testsupport::read_plain_code(kSource / "examples/workdir/ugc.dat"); }

mat::DistanceMatrix example_matrix() {
  return testsupport::read_plain_matrix(kSource / "examples/workdir/plomadnewdist.dat");
}

// Holds everything one form's benchmarks need. The constructor body relies on `code` and `matrix`
// already being filled by their default initializers, and it builds `fmat` before `table` because
// the flip table is derived from the codon bits.
struct Setup {
  cost::CostForm form;
  bits::Coding coding;
  gc::AminoNumbers code = standard_code();
  mat::DistanceMatrix matrix = example_matrix();
  float maxscore;
  bits::CodonBits fmat;
  bits::FlipTable table;
  std::vector<std::array<float, 6>> weights;

  Setup(const cost::CostForm& f, const bits::Coding& c) : form(f), coding(c) {
    // `maxscore` is the largest matrix entry. It starts at 0, so an all-negative matrix leaves it
    // at 0.
    maxscore = 0.0f;
    for (float v : matrix)
      if (v > maxscore) maxscore = v;
    fmat = bits::build_codon_bits(coding);
    table = bits::build_flip_table(fmat, coding.sense, coding.skip_stop_pairs, code);
    // Sixteen fixed weight vectors are cycled through so that successive iterations never repeat
    // the same input. For example, n = 1 and k = 2 give (7 + 6) % 11 = 2, so the weight is 0.37 *
    // 2 + 0.05 * 2 = 0.84.
    for (int n = 0; n < 16; ++n) {
      std::array<float, 6> w;
      for (int k = 0; k < 6; ++k) w[k] = 0.37f * static_cast<float>((n * 7 + k * 3) % 11) + 0.05f * static_cast<float>(k);
      weights.push_back(w);
    }
  }
};

const Setup& base_setup() {
  // The function-local static is built on the first call and shared by the three base benchmarks.
  // That first call happens before the timed loop, so file reading and table building are not
  // measured. The base form keeps stop pairs and the sense form skips them.
  static const Setup s(cost::forms::neighbour, bits::codings::counting_order(false));
  return s;
}
const Setup& sense_setup() {
  static const Setup s(cost::forms::sense, bits::codings::counting_order(true));
  return s;
}

// Each iteration recomputes the cost from the codon bits and the sense, with no flip table.
void reference(benchmark::State& state, const Setup& s) {
  std::size_t n = 0;
  for (auto _ : state) {
    const auto& w = s.weights[n++ % s.weights.size()];
    benchmark::DoNotOptimize(cost::funk_reference(s.form, w, s.fmat, s.coding.sense, s.code, s.matrix, s.maxscore));
  }
}

void production(benchmark::State& state, const Setup& s) {
  // The `Funk` is built once, outside the timed loop, so only `cost()` is measured. The `pairs`
  // counter reports how many pairs it keeps.
  const cost::Funk funk(s.form, s.table, s.code, s.matrix, s.maxscore);
  std::size_t n = 0;
  for (auto _ : state) {
    const auto& w = s.weights[n++ % s.weights.size()];
    benchmark::DoNotOptimize(funk.cost(w));
  }
  state.counters["pairs"] = funk.pair_count();
}

// The pair scores are computed outside the timed loop: only the ordered sum
// of single-precision absolute differences remains.
void bare_loop(benchmark::State& state, const Setup& s) {
  const cost::Funk funk(s.form, s.table, s.code, s.matrix, s.maxscore);
  std::vector<std::vector<float>> scores;
  std::vector<float> targets;
  for (const auto& p : funk.pairs()) targets.push_back(p.target);
  // A pair's score adds `w[b]` for each set bit b among the low six mask bits, in bit order. For
  // example, mask 0b000101 scores `w[0] + w[2]`.
  for (const auto& w : s.weights) {
    std::vector<float> sc;
    for (const auto& p : funk.pairs()) {
      float score = 0.0f;
      for (int b = 0; b < 6; ++b)
        if (p.mask & (1u << b)) score = score + w[b];
      sc.push_back(score);
    }
    scores.push_back(std::move(sc));
  }
  std::size_t n = 0;
  for (auto _ : state) {
    // This uses the same 16-vector cycle as the other two benchmarks, so all three see the same
    // weights.
    const float* score = scores[n++ % scores.size()].data();
    const float* target = targets.data();
    float diff = 0.0f;
    // The sum is taken in single precision and in pair order, matching the order the cost path
    // must keep.
    for (std::size_t p = 0; p < targets.size(); ++p) diff += std::fabs(score[p] - target[p]);
    benchmark::DoNotOptimize(diff);
  }
}

// Each wrapper binds one shared setup to one of the three measured paths.
void BM_Base_Reference(benchmark::State& st) { reference(st, base_setup()); }
void BM_Base_Production(benchmark::State& st) { production(st, base_setup()); }
void BM_Base_BareLoop(benchmark::State& st) { bare_loop(st, base_setup()); }
void BM_Sense_Reference(benchmark::State& st) { reference(st, sense_setup()); }
void BM_Sense_Production(benchmark::State& st) { production(st, sense_setup()); }
void BM_Sense_BareLoop(benchmark::State& st) { bare_loop(st, sense_setup()); }

// The registration order is the order the results appear in the report.
BENCHMARK(BM_Base_Reference);
BENCHMARK(BM_Base_Production);
BENCHMARK(BM_Base_BareLoop);
BENCHMARK(BM_Sense_Reference);
BENCHMARK(BM_Sense_Production);
BENCHMARK(BM_Sense_BareLoop);

}  // namespace

BENCHMARK_MAIN();
