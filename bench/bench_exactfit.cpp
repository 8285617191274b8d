// The proven optimum of a sense pair form (3721 pairs, the standard code)
// against one short annealing fit of the same form, in one run: the ratio of
// the two times is what the README reports.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <span>

#include "core/bitcode.h"
#include "core/cost.h"
#include "exact/lad.h"
#include "algo/amebsa.h"
#include "algo/random.h"
#include "tests/support/plain_tables.h"

namespace {

const std::filesystem::path kSource = std::filesystem::path(__FILE__).parent_path().parent_path();

struct SenseForm {
  gc::AminoNumbers code = testsupport::read_plain_code(kSource / "examples/workdir/ugc.dat");
  mat::DistanceMatrix matrix = testsupport::read_plain_matrix(kSource / "examples/workdir/plomadnewdist.dat");
  bits::Coding coding = bits::codings::shared_ca();

  cost::Funk funk() const {
    const bits::CodonBits fmat = bits::build_codon_bits(coding);
    return cost::Funk(cost::forms::sense,
                      bits::build_flip_table(fmat, coding.sense, coding.skip_stop_pairs, code), code, matrix, 0.0f);
  }
};

const SenseForm& sense_form() {
  static const SenseForm s;
  return s;
}

// Flip table, cost function, compression, floating and exact simplex, proof.
void BM_ExactOptimum(benchmark::State& state) {
  double optimum = 0.0;
  for (auto _ : state) {
    const cost::Funk funk = sense_form().funk();
    const exact::Optimum o = exact::solve(exact::compress(funk), 6);
    optimum = o.cost.get_d();
    benchmark::DoNotOptimize(optimum);
  }
  state.counters["optimum"] = optimum;
}

// The annealing fit of the interactive programs with the demo's short
// parameters: start (1, ..., 1), simplex of shifted copies, ftol 0.001,
// t 100, m 500, eta 0.3, down to a temperature of 1e-6.
void BM_ShortAnnealingFit(benchmark::State& state) {
  const cost::Funk funk = sense_form().funk();
  const auto cost = [&funk](std::span<const float> w) { return funk.cost(w); };
  double best = 0.0;
  for (auto _ : state) {
    algo::Simplex s;
    s.ndim = 6;
    for (int i = 0; i < s.mp(); ++i) {
      s.p[static_cast<std::size_t>(i)].fill(1.0f);
      if (i > 0) s.p[static_cast<std::size_t>(i)][static_cast<std::size_t>(i - 1)] += 1.0f;
      s.y[static_cast<std::size_t>(i)] = funk.cost(s.vertex(i));
    }
    algo::Generator gen(algo::Generator::Kind::Ran1);
    algo::Ambsa ambsa{.negtemp = 0.0f, .seed = -5};
    std::array<float, algo::kMaxDim> pb{};
    float yb = 1.0e30f;
    for (float t = 100.0f; t >= 1.0e-6f; t = (1.0f - 0.3f) * t) {
      std::int32_t iter = 500;
      algo::amebsa(s, std::span<float>(pb.data(), 6), yb, 0.001f, cost, iter, t, ambsa, gen);
    }
    best = yb;
    benchmark::DoNotOptimize(best);
  }
  state.counters["annealed"] = best;
}

BENCHMARK(BM_ExactOptimum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortAnnealingFit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
