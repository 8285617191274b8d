// The proven optimum against its references, in one run:
//   - GLPK's floating solve of a compressed problem (proves nothing) against
//     the proven optimum of the same rows, solved cold;
//   - the example list's codings under codescore's form, each solved cold,
//     against the same codings in list order through one warm-starting
//     solver, as `exactfit --list` runs them (flip table, cost function,
//     compression, solve, single-precision weights);
//   - the list's distinct problems alone, cold and warm (no problem repeats);
//   - the proven optimum of a sense pair form against one short annealing fit.
// The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <span>
#include <string>

#include "core/bitcode.h"
#include "core/cost.h"
#include "exact/exactfit.h"
#include "exact/forms.h"
#include "exact/lad.h"
#include "algo/amebsa.h"
#include "algo/random.h"
#include "tests/support/plain_tables.h"

namespace {

const std::filesystem::path kSource = SUITE_SOURCE_DIR;
const std::filesystem::path kWorkdir = kSource / "examples/workdir";

struct SenseForm {
  gc::AminoNumbers code = testsupport::read_plain_code(kWorkdir / "ugc.dat");
  mat::DistanceMatrix matrix = testsupport::read_plain_matrix(kWorkdir / "plomadnewdist.dat");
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

const std::vector<exact::Row>& sense_rows() {
  static const std::vector<exact::Row> rows = exact::compress(sense_form().funk());
  return rows;
}

// codescore's form on the example inputs, and the example list's codings.
struct ListForm {
  const exact::FormRow& row = *exact::find_form("codescore");
  exact::Inputs in = [this] {
    // exactfit's own reading, by name in the example directory
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(kWorkdir);
    exact::Inputs in = exact::load_inputs(row, "ugc.dat", "plomadnewdist.dat");
    std::filesystem::current_path(here);
    return in;
  }();
  std::vector<bits::Coding> codings = [this] {
    std::vector<bits::Coding> out;
    std::ifstream file(kWorkdir / "bitcodelist.prn");
    for (std::string line; std::getline(file, line);)
      if (const auto c = exact::list_coding(row, line.substr(0, 24))) out.push_back(*c);
    return out;
  }();
};

const ListForm& list_form() {
  static const ListForm l;
  return l;
}

// The first coding of every distinct problem of the list (216 of the 8152),
// in list order: what the warm start alone gains, with nothing answered
// from memory.
const std::vector<bits::Coding>& distinct_codings() {
  static const std::vector<bits::Coding> out = [] {
    const ListForm& l = list_form();
    std::vector<bits::Coding> codings;
    std::set<std::string> seen;
    for (const bits::Coding& c : l.codings) {
      const bits::FlipTable table =
          bits::build_flip_table(bits::build_codon_bits(c), c.sense, c.skip_stop_pairs, l.in.numbers);
      std::string key;
      for (const exact::Row& r : exact::compress(cost::Funk(l.row.form, table, l.in.numbers, l.in.matrix, 0.0f)))
        key += std::to_string(r.mask) + " " + r.d.get_str() + " " + std::to_string(r.count) + ";";
      if (seen.insert(key).second) codings.push_back(c);
    }
    return codings;
  }();
  return out;
}

// The reference: GLPK's floating dual simplex on the compressed rows.
void BM_FloatOnly(benchmark::State& state) {
  double optimum = 0.0;
  for (auto _ : state) benchmark::DoNotOptimize(optimum = exact::float_optimum(sense_rows(), 6));
  state.counters["optimum"] = optimum;
  state.counters["rows"] = static_cast<double>(sense_rows().size());
}

// The same rows, solved and proven cold.
void BM_ProvenCold(benchmark::State& state) {
  double optimum = 0.0;
  for (auto _ : state) {
    const exact::Optimum o = exact::solve(sense_rows(), 6);
    benchmark::DoNotOptimize(optimum = o.cost.get_d());
  }
  state.counters["optimum"] = optimum;
}

// Flip table, cost function, compression, solve and proof.
void BM_ProvenWithPairs(benchmark::State& state) {
  double optimum = 0.0;
  for (auto _ : state) {
    const exact::Optimum o = exact::solve(exact::compress(sense_form().funk()), 6);
    benchmark::DoNotOptimize(optimum = o.cost.get_d());
  }
  state.counters["optimum"] = optimum;
}

// Every 16th coding of the list, each fitted cold (time per coding).
void BM_ListCodingCold(benchmark::State& state) {
  const ListForm& l = list_form();
  std::size_t k = 0;
  for (auto _ : state) {
    const exact::Fit f = exact::fit(l.row, l.in, l.codings[k]);
    benchmark::DoNotOptimize(f.optimum.cost.get_mpq_t());
    k = (k + 16) % l.codings.size();
  }
}

// Every coding of the list in order through one solver (time per coding).
void BM_ListCodingWarm(benchmark::State& state) {
  const ListForm& l = list_form();
  std::size_t k = 0, warm = 0, redone = 0, exact_ran = 0, n = 0;
  exact::Solver solver;
  for (auto _ : state) {
    const exact::Fit f = exact::fit(l.row, l.in, l.codings[k], solver);
    benchmark::DoNotOptimize(f.optimum.cost.get_mpq_t());
    const exact::SolveSteps& s = solver.last_steps();
    warm += s.warm, redone += s.redone_cold, exact_ran += s.exact_ran, ++n;
    k = (k + 1) % l.codings.size();
  }
  state.counters["warm"] = static_cast<double>(warm) / static_cast<double>(n);
  state.counters["redone_cold"] = static_cast<double>(redone) / static_cast<double>(n);
  state.counters["exact_ran"] = static_cast<double>(exact_ran) / static_cast<double>(n);
}

// The distinct problems, cold and then warm through one solver per pass (time
// per coding).
void BM_DistinctCold(benchmark::State& state) {
  const ListForm& l = list_form();
  const std::vector<bits::Coding>& codings = distinct_codings();
  for (auto _ : state)
    for (const bits::Coding& c : codings) benchmark::DoNotOptimize(exact::fit(l.row, l.in, c).optimum.cost.get_mpq_t());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(codings.size()));
}

void BM_DistinctWarm(benchmark::State& state) {
  const ListForm& l = list_form();
  const std::vector<bits::Coding>& codings = distinct_codings();
  std::size_t warm = 0, redone = 0, n = 0;
  for (auto _ : state) {
    exact::Solver solver;
    for (const bits::Coding& c : codings) {
      benchmark::DoNotOptimize(exact::fit(l.row, l.in, c, solver).optimum.cost.get_mpq_t());
      warm += solver.last_steps().warm, redone += solver.last_steps().redone_cold, ++n;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(codings.size()));
  state.counters["warm"] = static_cast<double>(warm) / static_cast<double>(n);
  state.counters["redone_cold"] = static_cast<double>(redone) / static_cast<double>(n);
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
      algo::amebsa(s, {.pb = std::span<float>(pb.data(), 6), .yb = yb}, {.temptr = t, .ftol = 0.001f, .iter = iter}, cost,
                   ambsa, gen);
    }
    best = yb;
    benchmark::DoNotOptimize(best);
  }
  state.counters["annealed"] = best;
}

BENCHMARK(BM_FloatOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProvenCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProvenWithPairs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListCodingCold)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
// The whole list once: 8152 iterations.
BENCHMARK(BM_ListCodingWarm)->Unit(benchmark::kMicrosecond)->Iterations(8152);
BENCHMARK(BM_DistinctCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DistinctWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortAnnealingFit)->Unit(benchmark::kMillisecond);

// The console table, and the CPU time per iteration of every run kept for
// the ratios.
class Recorder : public benchmark::ConsoleReporter {
 public:
  Recorder() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0) cpu_[r.benchmark_name()] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
  double cpu(const std::string& name) const {
    const auto it = cpu_.find(name);
    return it == cpu_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> cpu_;
};

void ratio(const Recorder& r, const std::string& what, const std::string& a, const std::string& b) {
  const double x = r.cpu(a), y = r.cpu(b);
  if (x > 0.0 && y > 0.0) std::cout << what << ": " << x / y << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  ratio(recorder, "proven cold / float only (same rows)", "BM_ProvenCold", "BM_FloatOnly");
  ratio(recorder, "list: warm / cold per coding", "BM_ListCodingWarm/iterations:8152", "BM_ListCodingCold/min_time:2.000");
  ratio(recorder, "distinct problems: warm / cold", "BM_DistinctWarm", "BM_DistinctCold");
  ratio(recorder, "proven with pairs / short annealing fit", "BM_ProvenWithPairs", "BM_ShortAnnealingFit");
  return 0;
}
