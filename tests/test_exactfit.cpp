// exactfit: the proven optimum of the cost forms, through its library and end
// to end (the real binary in a temporary directory).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/bitcode.h"
#include "core/cost.h"
#include "core/genetic_code.h"
#include "core/matrix.h"
#include "core/record.h"
#include "exact/exactfit.h"
#include "exact/forms.h"
#include "exact/codings.h"
#include "exact/lad.h"
#include "exact/options.h"
#include "exact/random_codes.h"
#include "algo/amebsa.h"
#include "algo/random.h"
#include "support/fixtures.h"
#include "support/run_program.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// ------------------------------------------------------------- fixtures --

// A code of 20 sense codons, one per amino acid (alphabetical numbering), spread
// over all bases at all three positions; the other 44 codons are stops.
constexpr std::array<int, 20> kOneCodonEach = {0,  3,  6,  9,  12, 15, 18, 21, 24, 27,
                                               30, 33, 36, 39, 42, 45, 48, 51, 54, 57};
// Weights whose every sum is exact in single precision.
constexpr std::array<float, 6> kFitWeights = {0.5f, 1.25f, 2.0f, 0.75f, 1.5f, 3.0f};

std::string codon_text(int c) { return {gc::kBaseLetters[c % 4], gc::kBaseLetters[(c / 4) % 4], gc::kBaseLetters[c / 16]}; }

std::string one_codon_each_table() {
  std::string t;
  for (std::size_t a = 0; a < kOneCodonEach.size(); ++a) {
    t.append(" *\n ").append(gc::kAminoNames[a]).append("\n ");
    t.append(codon_text(kOneCodonEach[a])).append("\n");
  }
  t += " *\n ter\n";
  for (int c = 0; c < 64; ++c)
    if (std::find(kOneCodonEach.begin(), kOneCodonEach.end(), c) == kOneCodonEach.end())
      t.append(" ").append(codon_text(c)).append("\n");
  return t + " end\n";
}

// The weighted flip sum of two codons under the codes 00 01 10 11 (XOR),
// weights added in bit order: bit 2p + q is character q of position p's code.
float flip_sum(int c1, int c2, const std::array<float, 6>& w) {
  const int b1[3] = {c1 % 4, (c1 / 4) % 4, c1 / 16}, b2[3] = {c2 % 4, (c2 / 4) % 4, c2 / 16};
  float s = 0.0f;
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 2; ++q)
      if (((b1[p] >> (1 - q)) & 1) != ((b2[p] >> (1 - q)) & 1)) s = s + w[static_cast<std::size_t>(2 * p + q)];
  return s;
}

std::string real_text(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return {buf, r.ptr};
}

// Distances that the weights reproduce for every pair of the code, with
// `misfit` added to element (ala, arg).
std::string fitted_matrix(float misfit) {
  std::array<float, 400> m{};
  for (int a1 = 1; a1 <= 20; ++a1)
    for (int a2 = 1; a2 <= 20; ++a2)
      m[static_cast<std::size_t>(mat::element_index(a1, a2))] =
          flip_sum(kOneCodonEach[static_cast<std::size_t>(a1 - 1)], kOneCodonEach[static_cast<std::size_t>(a2 - 1)],
                   kFitWeights);
  m[static_cast<std::size_t>(mat::element_index(1, 2))] += misfit;
  std::string text;
  for (std::size_t i = 0; i < m.size(); ++i) text.append(" ").append(real_text(m[i])).append(i % 10 == 9 ? "\n" : "");
  return text;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    f.push_back(line.substr(start, tab - start));
  f.push_back(line.substr(start));
  return f;
}

RunResult exactfit(const fs::path& dir, std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  return run_program("exactfit", dir, o);
}

const std::string kStepweigh6Header = "form\tcode\tmatrix\tcoding\tpairs\toptimum\tcost_f32\tw1\tw2\tw3\tw4\tw5\tw6\n";

// ------------------------------------------------- optimum known by hand --

TEST(ExactFitProgram, WeightsThatFitEveryPairGiveOptimumZero) {
  TempDir dir;
  write_file(dir / "one20.dat", one_codon_each_table());
  write_file(dir / "fitted.dat", fitted_matrix(0.0f));
  const RunResult r = exactfit(dir.path(), {"--form", "stepweigh6", "--code", "one20.dat", "--matrix=fitted.dat"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kStepweigh6Header +
                       "stepweigh6\tone20.dat\tfitted.dat\t000110110001101100011011\t400\t0.000000\t0\t0.5\t1.25\t2\t0."
                       "75\t1.5\t3\n");
}

// One ordered pair 1.0 away from the fitted distances: moving any weight
// misfits more pairs than it mends, so the fitted weights are the only
// optimum and it costs exactly 1.
TEST(ExactFitProgram, OneMisfitPairGivesUniqueOptimumOne) {
  TempDir dir;
  write_file(dir / "one20.dat", one_codon_each_table());
  write_file(dir / "misfit.dat", fitted_matrix(1.0f));
  const RunResult r = exactfit(dir.path(), {"--form=stepweigh6", "--code=one20.dat", "--matrix", "misfit.dat"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kStepweigh6Header +
                       "stepweigh6\tone20.dat\tmisfit.dat\t000110110001101100011011\t400\t1.000000\t1\t0.5\t1.25\t2\t0."
                       "75\t1.5\t3\n");
}

struct HandCase {
  std::string name;
  int nweights;
  std::vector<exact::Row> rows;
  mpq_class cost;
  std::vector<mpq_class> weights;
};
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

class HandChecked : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandChecked, UniqueOptimumAndItsWeights) {
  const HandCase& c = GetParam();
  const exact::Optimum o = exact::solve(c.rows, c.nweights);
  EXPECT_EQ(o.cost, c.cost);
  EXPECT_EQ(o.weights, c.weights);
  EXPECT_EQ(exact::exact_cost(c.rows, o.weights), o.cost);
}

INSTANTIATE_TEST_SUITE_P(
    Lad, HandChecked,
    ::testing::Values(
        // |w - 1| + |w - 2| + |w - 4|: the median.
        HandCase{"Median", 1, {{1, 1, 1}, {1, 2, 1}, {1, 4, 1}}, 3, {2}},
        // The third row counts three pairs: the weighted median moves to 4.
        HandCase{"WeightedMedian", 1, {{1, 1, 1}, {1, 2, 1}, {1, 4, 3}}, 5, {4}},
        // w1 = 1 and w2 = 2 fit the single-bit rows; w1 + w2 = 3 lies between
        // the two two-bit targets 3 and 5, which cost 2 together whatever the sum.
        HandCase{"TwoWeights", 2, {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {3, 5, 1}}, 2, {1, 2}},
        // A weight that no row flips is reported 0.
        HandCase{"InertWeight", 2, {{1, mpq_class(3, 2), 2}}, 0, {mpq_class(3, 2), 0}},
        // A row that flips no bit costs |d| per pair whatever the weights.
        HandCase{"RowWithoutFlips", 1, {{0, mpq_class(-5, 2), 2}, {1, 1, 1}}, 5, {1}},
        // Targets that are single-precision values with many bits (0.1f, 0.3f).
        HandCase{"FloatTargets", 1,
                 {{1, mpq_class(0.1f), 1}, {1, mpq_class(0.3f), 1}, {1, mpq_class(0.2f), 1}},
                 mpq_class(0.3f) - mpq_class(0.1f), {mpq_class(0.2f)}}),
    [](const auto& info) { return info.param.name; });

// ------------------------------------------------------------- the solver --

// A small problem with a known optimum: its rows and the minimum over every
// vertex (every set of nweights rows with a regular matrix, fitted exactly).
struct SmallProblem {
  int nweights = 0;
  std::vector<exact::Row> rows;
};

// Solves m w = b exactly; nothing when m is singular.
std::optional<std::vector<mpq_class>> solve_exactly(std::vector<std::vector<mpq_class>> m, std::vector<mpq_class> b) {
  const std::size_t k = b.size();
  for (std::size_t col = 0; col < k; ++col) {
    std::size_t pivot = col;
    while (pivot < k && m[pivot][col] == 0) ++pivot;
    if (pivot == k) return std::nullopt;
    std::swap(m[pivot], m[col]);
    std::swap(b[pivot], b[col]);
    for (std::size_t r = 0; r < k; ++r) {
      if (r == col || m[r][col] == 0) continue;
      const mpq_class f = m[r][col] / m[col][col];
      for (std::size_t c = col; c < k; ++c) m[r][c] -= f * m[col][c];
      b[r] -= f * b[col];
    }
  }
  for (std::size_t r = 0; r < k; ++r) b[r] /= m[r][r];
  return b;
}

// The least cost over every vertex: with masks of full rank the minimum of
// the convex piecewise-linear cost is reached at one.
mpq_class least_vertex_cost(const SmallProblem& p) {
  const std::size_t n = static_cast<std::size_t>(p.nweights);
  std::optional<mpq_class> best;
  std::vector<std::size_t> pick(n);
  const auto visit = [&](auto&& self, std::size_t depth, std::size_t from) -> void {
    if (depth == n) {
      std::vector<std::vector<mpq_class>> m(n, std::vector<mpq_class>(n));
      std::vector<mpq_class> b(n);
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) m[i][j] = (p.rows[pick[i]].mask >> j) & 1u;
        b[i] = p.rows[pick[i]].d;
      }
      if (const auto w = solve_exactly(m, b)) {
        const mpq_class c = exact::exact_cost(p.rows, *w);
        if (!best || c < *best) best = c;
      }
      return;
    }
    for (std::size_t r = from; r < p.rows.size(); ++r) {
      pick[depth] = r;
      self(self, depth + 1, r + 1);
    }
  };
  visit(visit, 0, 0);
  return *best;
}

bool full_rank(const SmallProblem& p) {
  std::vector<unsigned> basis;  // Gaussian elimination over the rationals on 0/1 rows
  std::vector<std::vector<mpq_class>> m;
  for (const exact::Row& r : p.rows) {
    std::vector<mpq_class> v(static_cast<std::size_t>(p.nweights));
    for (std::size_t j = 0; j < v.size(); ++j) v[j] = (r.mask >> j) & 1u;
    m.push_back(v);
  }
  std::size_t rank = 0;
  for (std::size_t col = 0; col < static_cast<std::size_t>(p.nweights) && rank < m.size(); ++col) {
    std::size_t pivot = rank;
    while (pivot < m.size() && m[pivot][col] == 0) ++pivot;
    if (pivot == m.size()) continue;
    std::swap(m[pivot], m[rank]);
    for (std::size_t r = 0; r < m.size(); ++r)
      if (r != rank && m[r][col] != 0) {
        const mpq_class f = m[r][col] / m[rank][col];
        for (std::size_t c = 0; c < m[r].size(); ++c) m[r][c] -= f * m[rank][c];
      }
    ++rank;
  }
  return rank == static_cast<std::size_t>(p.nweights);
}

// Random problems of full rank: few weights, few rows, small dyadic targets
// (many ties, so many degenerate optima); `wide` makes targets of 50 bits and
// counts of 40.
std::vector<SmallProblem> random_problems(unsigned seed, int count, bool wide) {
  std::mt19937_64 gen(seed);
  std::vector<SmallProblem> out;
  while (static_cast<int>(out.size()) < count) {
    SmallProblem p;
    p.nweights = 1 + static_cast<int>(gen() % 3);
    const int nrows = p.nweights + static_cast<int>(gen() % 5);
    for (int r = 0; r < nrows; ++r) {
      exact::Row row;
      row.mask = static_cast<std::uint16_t>(gen() % (1u << p.nweights));
      row.d = mpq_class(static_cast<long>(gen() % 17) - 4, 4);
      row.count = 1 + static_cast<long>(gen() % 3);
      if (wide) {
        row.d *= mpz_class(1) << 48;
        row.d += static_cast<long>(gen() % 1000);
        row.count <<= 40;
      }
      row.d.canonicalize();
      p.rows.push_back(row);
    }
    if (full_rank(p)) out.push_back(p);
  }
  return out;
}

struct RandomCase {
  std::string name;
  unsigned seed;
  bool wide;
};
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class RandomProblems : public ::testing::TestWithParam<RandomCase> {};

// Cold, warm (one solver through the whole sequence), forced to the exact
// simplex (a floating simplex allowed no pivot leaves a basis the check
// rejects) and with the check on GMP integers: every optimum is the least
// vertex cost, its weights cost exactly that, and the warm solver's and the
// GMP check's results are the cold ones bit for bit.
TEST_P(RandomProblems, OptimumIsTheLeastVertexCost) {
  const std::vector<SmallProblem> problems = random_problems(GetParam().seed, 300, GetParam().wide);
  exact::Solver warm;
  exact::Solver forced(exact::SolverLimits{.float_iterations = 0});
  exact::Solver wide(exact::SolverLimits{.wide_integers = true});
  bool warm_kept = false, exact_ran = false;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const SmallProblem& p = problems[i];
    SCOPED_TRACE("problem " + std::to_string(i));
    const mpq_class least = least_vertex_cost(p);
    const exact::Optimum cold = exact::solve(p.rows, p.nweights);
    EXPECT_EQ(cold.cost, least);
    EXPECT_EQ(exact::exact_cost(p.rows, cold.weights), cold.cost);

    const exact::Optimum w = warm.solve(p.rows, p.nweights);
    EXPECT_EQ(w.cost, cold.cost);
    EXPECT_EQ(w.weights, cold.weights);
    warm_kept = warm_kept || (warm.last_steps().warm && !warm.last_steps().redone_cold);

    const exact::Optimum f = forced.solve(p.rows, p.nweights);
    EXPECT_EQ(f.cost, least);
    EXPECT_EQ(exact::exact_cost(p.rows, f.weights), f.cost);
    exact_ran = exact_ran || forced.last_steps().exact_ran;

    const exact::Optimum g = wide.solve(p.rows, p.nweights);
    EXPECT_TRUE(wide.last_steps().wide_integers || wide.last_steps().remembered);
    EXPECT_EQ(g.cost, w.cost);
    EXPECT_EQ(g.weights, w.weights);
  }
  EXPECT_TRUE(warm_kept) << "no warm optimum was ever kept: the warm path went untested";
  EXPECT_TRUE(exact_ran);
}

INSTANTIATE_TEST_SUITE_P(Lad, RandomProblems,
                         ::testing::Values(RandomCase{"SmallTargets", 1, false}, RandomCase{"OtherSeed", 2, false},
                                           RandomCase{"WideTargetsAndCounts", 3, true}),
                         [](const auto& info) { return info.param.name; });

TEST(ExactSolver, ProblemSolvedBeforeIsAnsweredAgain) {
  const std::vector<exact::Row> a = {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {3, 5, 1}};
  const std::vector<exact::Row> b = {{1, 2, 1}, {2, 2, 1}, {3, 3, 2}};
  exact::Solver solver;
  const exact::Optimum first = solver.solve(a, 2);
  EXPECT_FALSE(solver.last_steps().remembered);
  solver.solve(b, 2);
  const exact::Optimum again = solver.solve(a, 2);
  EXPECT_TRUE(solver.last_steps().remembered);
  EXPECT_EQ(again.cost, first.cost);
  EXPECT_EQ(again.weights, first.weights);
  // The same masks and targets with other counts are another problem.
  std::vector<exact::Row> heavier = a;
  heavier[3].count = 5;
  const exact::Optimum other = solver.solve(heavier, 2);
  EXPECT_FALSE(solver.last_steps().remembered);
  EXPECT_EQ(other.cost, exact::solve(heavier, 2).cost);
}

TEST(ExactFitText, OptimumDecimals) {
  const struct {
    mpq_class q;
    int decimals;
    std::string text;
  } cases[] = {
      {0, 6, "0.000000"},
      {mpq_class(1, 3), 6, "0.333333"},
      {mpq_class(2, 3), 6, "0.666667"},
      {mpq_class(1, 2000000), 6, "0.000001"},  // half up
      {mpq_class(5534, 5), 6, "1106.800000"},
      {mpq_class(5, 2), 0, "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(exact::decimal_text(c.q, c.decimals), c.text) << c.q;
}

// ----------------------------------------------------- every cost form --

// The annealing fit of a form, silent: a simplex of shifted copies of the
// start point, then amebsa from temperature t down by the fraction eta per
// step to 1e-6, as the programs' schedule runs it.
struct Annealed {
  std::array<float, algo::kMaxDim> pb{};
  float yb = 1.0e30f;
};

Annealed anneal(const cost::Funk& funk, int ndim) {
  algo::Simplex s;
  s.ndim = ndim;
  for (int i = 0; i < s.mp(); ++i) {
    for (int j = 0; j < ndim; ++j) s.p[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 1.0f;
    if (i > 0) s.p[static_cast<std::size_t>(i)][static_cast<std::size_t>(i - 1)] += 1.0f;
    s.y[static_cast<std::size_t>(i)] = funk.cost(s.vertex(i));
  }
  algo::Generator gen(algo::Generator::Kind::Ran1);
  algo::Ambsa ambsa{.negtemp = 0.0f, .seed = -7};
  Annealed a;
  const auto cost = [&funk](std::span<const float> w) { return funk.cost(w); };
  for (float t = 100.0f; t >= 1.0e-6f; t = (1.0f - 0.3f) * t) {
    std::int32_t iter = 500;
    algo::amebsa(s, {.pb = std::span<float>(a.pb.data(), static_cast<std::size_t>(ndim)), .yb = a.yb},
                 {.temptr = t, .ftol = 0.001f, .iter = iter}, cost, ambsa, gen);
  }
  return a;
}

// Runs the test body in a copy of the example working directory (the library
// reads its files by name from the current directory).
class InExampleDir : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare_workdir(dir_.path(), "anneal/plomadnewdist2.dat");
    old_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(old_); }
  TempDir dir_;
  fs::path old_;
};

using EveryForm = InExampleDir;

TEST_F(EveryForm, OptimumIsReachedProvenAndNotAboveAnnealing) {
  const std::string coding24 = "000111100001101100011011";
  for (const exact::FormRow& row : exact::form_rows()) {
    SCOPED_TRACE(std::string(row.program));
    const exact::Inputs in = exact::load_inputs(row, "ugc.dat", row.matrix_file);
    const bits::Coding coding = row.takes_list_coding() ? *exact::list_coding(row, coding24) : *row.coding;
    const exact::Fit f = exact::fit(row, in, coding);

    const bits::CodonBits fmat = bits::build_codon_bits(coding);
    const cost::Funk funk(row.form, bits::build_flip_table(fmat, coding.sense, coding.skip_stop_pairs, in.numbers),
                          in.numbers, in.matrix, in.maxscore);
    const std::vector<exact::Row> rows = exact::compress(funk);
    EXPECT_EQ(f.pairs, funk.pair_count());

    // The rational weights reach the optimum exactly; the printed ones cost
    // no less (exact arithmetic on the printed decimals).
    EXPECT_EQ(exact::exact_cost(rows, f.optimum.weights), f.optimum.cost);
    const std::vector<std::string> tsv = fields(exact::tsv_line(row, in, f));
    ASSERT_EQ(tsv.size(), 7u + static_cast<std::size_t>(row.form.nweights));
    std::vector<mpq_class> printed;
    for (std::size_t k = 7; k < tsv.size(); ++k) printed.emplace_back(std::stod(tsv[k]));
    EXPECT_GE(exact::exact_cost(rows, printed), f.optimum.cost);
    EXPECT_EQ(tsv[5], exact::decimal_text(f.optimum.cost, 6));
    // Moving any one weight either way costs more or the same (exact arithmetic).
    for (std::size_t b = 0; b < f.optimum.weights.size(); ++b)
      for (const mpq_class& step : {mpq_class(1, 1000), mpq_class(-1, 1000)}) {
        std::vector<mpq_class> moved = f.optimum.weights;
        moved[b] += step;
        EXPECT_GE(exact::exact_cost(rows, moved), f.optimum.cost) << "weight " << b + 1;
      }

    // No annealing fit does better, beyond single-precision rounding; the
    // compressed rows give the annealed point the cost the production path gave it.
    const Annealed a = anneal(funk, row.form.nweights);
    const double optimum = f.optimum.cost.get_d();
    EXPECT_LE(optimum, a.yb * (1.0 + 1.0e-5));
    const std::vector<mpq_class> pb(a.pb.begin(), a.pb.begin() + row.form.nweights);
    EXPECT_NEAR(exact::exact_cost(rows, pb).get_d(), a.yb, 1.0e-5 * a.yb);
    EXPECT_NEAR(f.cost_f32, optimum, 1.0e-5 * std::max(optimum, 1.0));
  }
}

// The problems of the example data in a sequence that keeps some flip masks
// from one problem to the next and changes others: forms of 6 and 9 weights,
// codings, matrices and genetic codes.
std::vector<std::pair<std::string, std::vector<exact::Row>>> example_problems() {
  std::vector<std::pair<std::string, std::vector<exact::Row>>> out;
  fs::copy_file(source_dir() / "tests/data/codes/ncbi02.dat", "ncbi02.dat");
  for (const std::string_view program : {"codescore", "annealfit9", "annealfit6s", "annealfit9x"}) {
    const exact::FormRow& row = *exact::find_form(program);
    const std::vector<std::string> codings =
        row.takes_list_coding()
            ? std::vector<std::string>{"000111100001101100011011", "001011010001111100011011", "110001100011011000011011"}
            : std::vector<std::string>{""};
    for (const std::string& coding24 : codings)
      for (const std::string& matrix : {std::string(row.matrix_file), std::string("plomadinterrowdist.dat")})
        for (const std::string_view code : {"ugc.dat", "ncbi02.dat"}) {
          const exact::Inputs in = exact::load_inputs(row, code, matrix);
          const bits::Coding coding = row.takes_list_coding() ? *exact::list_coding(row, coding24) : *row.coding;
          const cost::Funk funk(row.form,
                                bits::build_flip_table(bits::build_codon_bits(coding), coding.sense,
                                                       coding.skip_stop_pairs, in.numbers),
                                in.numbers, in.matrix, in.maxscore);
          out.emplace_back(std::string(program) + " " + coding24 + " " + matrix + " " + std::string(code), exact::compress(funk));
        }
  }
  return out;
}

int weights_of(const std::string& name) { return name.starts_with("annealfit9") ? 9 : 6; }

using ExampleProblems = InExampleDir;

TEST_F(ExampleProblems, WarmSolverGivesTheColdOptimaBitForBit) {
  exact::Solver warm;
  bool warm_kept = false;
  for (const auto& [name, rows] : example_problems()) {
    SCOPED_TRACE(name);
    const exact::Optimum cold = exact::solve(rows, weights_of(name));
    const exact::Optimum w = warm.solve(rows, weights_of(name));
    EXPECT_EQ(w.cost, cold.cost);
    EXPECT_EQ(w.weights, cold.weights);
    EXPECT_FALSE(warm.last_steps().exact_ran);
    warm_kept = warm_kept || (warm.last_steps().warm && !warm.last_steps().redone_cold);
  }
  EXPECT_TRUE(warm_kept) << "no warm optimum was ever kept: the warm path went untested";
}

// A floating simplex allowed no pivot leaves the cold start, which the check
// rejects: the exact simplex runs, and its optimum is proven (the cost is the
// one optimum; the weights reach it exactly). One problem of 6 weights and
// one of 9 (the exact simplex from the cold start takes its time).
TEST_F(ExampleProblems, RejectedFloatingBasisFallsBackToTheExactSimplex) {
  exact::Solver forced(exact::SolverLimits{.float_iterations = 0});
  const auto problems = example_problems();
  for (const std::size_t i : {std::size_t{0}, problems.size() - 1}) {
    const auto& [name, rows] = problems[i];
    SCOPED_TRACE(name);
    const exact::Optimum cold = exact::solve(rows, weights_of(name));
    const exact::Optimum f = forced.solve(rows, weights_of(name));
    const exact::SolveSteps& steps = forced.last_steps();
    EXPECT_EQ(steps.float_iterations, 0);
    EXPECT_TRUE(steps.float_rejected);
    EXPECT_TRUE(steps.exact_ran);
    EXPECT_EQ(f.cost, cold.cost);
    EXPECT_EQ(exact::exact_cost(rows, f.weights), f.cost);
  }
}

// ------------------------------------------------ the coding space --

TEST(CodingClasses, CountsAndSizesOfBothSpaces) {
  const struct {
    exact::CodingSpace space;
    std::size_t classes;
    std::uint64_t codings;
  } cases[] = {
      {exact::CodingSpace::Permutations, 27, 13824},      // 3 orbits of 8 per position
      {exact::CodingSpace::Full, 36 * 36 * 36, 1u << 24},  // 36 orbits of 256 tuples per position
  };
  for (const auto& c : cases) {
    const std::vector<exact::CodingClass> classes = exact::coding_classes(c.space);
    EXPECT_EQ(classes.size(), c.classes);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < classes.size(); ++i) {
      total += classes[i].size;
      if (i > 0) {
        EXPECT_LT(classes[i - 1].representative, classes[i].representative);
      }
      if (c.space == exact::CodingSpace::Permutations) {
        EXPECT_EQ(classes[i].size, 512u);
      }
    }
    EXPECT_EQ(total, c.codings);
  }
  // Every member of a class lies in it, and the representative is its least member.
  for (const exact::CodingClass& c : exact::coding_classes(exact::CodingSpace::Full)) {
    if (c.representative % 97 != 0) continue;  // a spread sample of the 46,656 classes
    const std::vector<exact::Code24> members = exact::class_members(c.representative);
    EXPECT_EQ(members.size(), c.size);
    EXPECT_EQ(members.front(), c.representative);
    for (const exact::Code24 m : members) EXPECT_EQ(exact::class_place(m).representative, c.representative);
  }
}

using CodingSymmetries = InExampleDir;

// Random codings of both spaces, for every form of two bits per base (both
// flip senses, stop pairs counted and skipped), fitted directly: the
// optimum is the class representative's, and the representative's weights
// relabelled reach it exactly.
TEST_F(CodingSymmetries, RandomCodingsFitAsTheirClass) {
  std::mt19937 rng(20261213);
  std::vector<exact::Code24> codings;
  for (int k = 0; k < 4; ++k) codings.push_back(static_cast<exact::Code24>(rng() & 0xFFFFFFu));
  for (int k = 0; k < 4; ++k) {  // four distinct codes at every position
    exact::Code24 c = 0;
    for (int p = 0; p < 3; ++p) {
      std::array<int, 4> codes = {0, 1, 2, 3};
      std::shuffle(codes.begin(), codes.end(), rng);
      for (const int code : codes) c = (c << 2) | static_cast<exact::Code24>(code);
    }
    codings.push_back(c);
  }
  int forms = 0;
  for (const exact::FormRow& row : exact::form_rows()) {
    if (!exact::has_two_bit_coding(row)) continue;
    ++forms;
    SCOPED_TRACE(std::string(row.program));
    const exact::Inputs in = exact::load_inputs(row, "ugc.dat", row.matrix_file);
    for (const exact::Code24 coding : codings) {
      SCOPED_TRACE(exact::code24_text(coding));
      const exact::ClassPlace place = exact::class_place(coding);
      const bits::Coding direct = exact::coding_of(row, coding);
      EXPECT_EQ(exact::code24_of(direct), coding);
      const exact::Fit member = exact::fit(row, in, direct);
      const exact::Fit representative = exact::fit(row, in, exact::coding_of(row, place.representative));
      EXPECT_EQ(member.optimum.cost, representative.optimum.cost);
      const cost::Funk funk(row.form,
                            bits::build_flip_table(bits::build_codon_bits(direct), direct.sense,
                                                   direct.skip_stop_pairs, in.numbers),
                            in.numbers, in.matrix, in.maxscore);
      EXPECT_EQ(exact::exact_cost(exact::compress(funk),
                                  exact::member_weights(representative.optimum.weights, place.swapped)),
                member.optimum.cost);
    }
  }
  EXPECT_GE(forms, 4);
}

TEST(ExactFitProgram, AllCodingsGivesEveryClassAsItsSingleFit) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const RunResult classes = exactfit(dir.path(), {"--form", "codescore", "--all-codings"});
  ASSERT_EQ(classes.status, 0) << classes.err;
  EXPECT_EQ(classes.err, "");
  const std::vector<std::string> l = split_lines(classes.out);
  ASSERT_EQ(l.size(), 28u);
  EXPECT_EQ(l[0], "form\tcode\tmatrix\tcoding\tclass_size\tpairs\toptimum\tw1\tw2\tw3\tw4\tw5\tw6");
  std::set<std::string> optima;
  for (std::size_t i = 1; i < l.size(); ++i) {
    const std::vector<std::string> f = fields(l[i]);
    ASSERT_EQ(f.size(), 13u);
    EXPECT_EQ(f[4], "512");
    optima.insert(f[6]);
    if (i > 1) {  // ranked by optimum, then by coding
      const std::vector<std::string> before = fields(l[i - 1]);
      EXPECT_TRUE(std::stod(before[6]) < std::stod(f[6]) || (before[6] == f[6] && before[3] < f[3]));
    }
    // The same line as a plain fit of the representative, less cost_f32, with the class size.
    const RunResult one = exactfit(dir.path(), {"--form", "codescore", "--coding", f[3]});
    std::vector<std::string> expected = fields(split_lines(one.out).at(1));
    expected.erase(expected.begin() + 6);
    expected.insert(expected.begin() + 4, "512");
    EXPECT_EQ(f, expected);
  }
  EXPECT_EQ(optima.size(), 18u);

  // Expanded: every permutation coding once, with its class's optimum and
  // weights that a plain fit of that coding confirms.
  const RunResult expanded = exactfit(dir.path(), {"--form", "codescore", "--all-codings=permutations", "--expand"});
  ASSERT_EQ(expanded.status, 0) << expanded.err;
  const std::vector<std::string> e = split_lines(expanded.out);
  ASSERT_EQ(e.size(), 13825u);
  EXPECT_EQ(e[0], l[0]);
  std::set<std::string> codings;
  for (std::size_t i = 1; i < e.size(); ++i) codings.insert(fields(e[i])[3]);
  EXPECT_EQ(codings.size(), 13824u);
  for (const std::size_t i : {1u, 2u, 700u, 5000u, 13824u}) {
    const std::vector<std::string> f = fields(e[i]);
    const RunResult one = exactfit(dir.path(), {"--form", "codescore", "--coding", f[3]});
    const std::vector<std::string> direct = fields(split_lines(one.out).at(1));
    EXPECT_EQ(f[6], direct[5]) << f[3];
  }
}

// ------------------------------------------------------- random codes --

// Sense codons as blocks of synonymous codons, the stops apart.
std::set<std::set<int>> blocks_of(const gc::AminoNumbers& code) {
  std::map<int, std::set<int>> by_amino;
  for (int c = 0; c < 64; ++c) by_amino[code[static_cast<std::size_t>(c)] < 1 ? 0 : code[static_cast<std::size_t>(c)]].insert(c);
  std::set<std::set<int>> blocks;
  for (const auto& [amino, codons] : by_amino)
    if (amino != 0) blocks.insert(codons);
  return blocks;
}

TEST(RandomCodes, DrawIsTheDocumentedGenerator) {
  // SplitMix64's published first outputs from state 0.
  exact::SplitMix64 g(0);
  EXPECT_EQ(g.next(), 0xE220A8397B1DCDAFULL);
  EXPECT_EQ(g.next(), 0x6E789E6AA1B965F4ULL);
  // Unbiased bounded draws stay below the bound, and a bound of 1 gives 0.
  exact::SplitMix64 h(42);
  for (const std::uint64_t bound : {1ULL, 2ULL, 3ULL, 20ULL, (1ULL << 63) + 1})
    for (int k = 0; k < 50; ++k) EXPECT_LT(h.below(bound), bound);
}

// Code k depends on (S, k) only; every random code keeps the blocks and the
// stops of the code it came from, and its table reads back as itself.
TEST_F(CodingSymmetries, RandomCodesKeepBlocksAndStops) {
  fs::copy_file(test_data("codes/ncbi02.dat"), "ncbi02.dat");
  for (const std::string table : {"ugc.dat", "ncbi02.dat"}) {
    SCOPED_TRACE(table);
    gc::CodonTable names;
    gc::AminoNumbers code{};
    gc::read_named_genetic_code(names, code, table);
    EXPECT_EQ(exact::permutation_text(exact::draw_permutation(code, 7, 3)),
              exact::permutation_text(exact::draw_permutation(code, 7, 3)));
    std::set<std::string> seen;
    for (const auto& [seed, k] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {0, 1}, {0, 2}, {1, 1}, {7, 3}, {exact::kMaxSeed, exact::kMaxCodeIndex}}) {
      const exact::Permutation taken = exact::draw_permutation(code, seed, k);
      const std::string text = exact::permutation_text(taken);
      seen.insert(text);
      std::string sorted = text;
      std::sort(sorted.begin(), sorted.end());
      std::string letters(exact::kAminoLetters);
      std::sort(letters.begin(), letters.end());
      EXPECT_EQ(sorted, letters);
      const gc::AminoNumbers permuted = exact::permuted_code(code, taken);
      EXPECT_EQ(blocks_of(permuted), blocks_of(code));
      for (int c = 0; c < 64; ++c) {
        const auto at = static_cast<std::size_t>(c);
        EXPECT_EQ(permuted[at] < 1, code[at] < 1);
        if (code[at] >= 1) {
          EXPECT_EQ(code[at], taken[static_cast<std::size_t>(permuted[at] - 1)]);
        }
      }
      write_file("random.dat", exact::code_table_text(permuted));
      gc::AminoNumbers back{};
      gc::read_named_genetic_code(names, back, "random.dat");
      EXPECT_EQ(back, permuted);
    }
    EXPECT_EQ(seen.size(), 5u);
  }
  // The documented draw, pinned: seed 7, code 1 of the standard code.
  gc::CodonTable names;
  gc::AminoNumbers code{};
  gc::read_named_genetic_code(names, code, "ugc.dat");
  EXPECT_EQ(exact::permutation_text(exact::draw_permutation(code, 7, 1)), "NWKYHELIPVCFRGQTADSM");
}

TEST(ExactFitProgram, RandomCodesShardsJoinAndWrittenCodesRefit) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  fs::create_directory(dir / "codes");
  const std::string coding = "000111100001101100011011";
  const RunResult whole = exactfit(
      dir.path(), {"--form", "codescore", "--coding", coding, "--random-codes", "5", "--seed", "11", "--write-codes", "codes"});
  const RunResult shard1 = exactfit(dir.path(), {"--form", "codescore", "--coding", coding, "--random-codes", "2", "--seed", "11"});
  const RunResult shard2 = exactfit(
      dir.path(), {"--form", "codescore", "--coding", coding, "--random-codes", "3", "--seed", "11", "--first", "3"});
  for (const RunResult* r : {&whole, &shard1, &shard2}) {
    ASSERT_EQ(r->status, 0) << r->err;
    EXPECT_EQ(r->err, "");
  }
  const std::vector<std::string> w = split_lines(whole.out), a = split_lines(shard1.out), b = split_lines(shard2.out);
  ASSERT_EQ(w.size(), 8u);  // header, line 0, five codes, summary
  EXPECT_EQ(w[0], "index\tpermutation\toptimum\tcoding\tw1\tw2\tw3\tw4\tw5\tw6");
  // Line 0 is the given code, in every shard; the shards' codes are the run's.
  EXPECT_EQ(fields(w[1])[0], "0");
  EXPECT_EQ(fields(w[1])[1], "ARNDCQEGHILKMFPSTWYV");
  EXPECT_EQ(a[1], w[1]);
  EXPECT_EQ(b[1], w[1]);
  std::vector<std::string> joined = {a[2], a[3], b[2], b[3], b[4]};
  EXPECT_EQ(joined, std::vector<std::string>(w.begin() + 2, w.begin() + 7));

  // The summary counts the codes at or below the given one, ties both ways.
  // Optima have six decimals: compared exactly as millionths.
  const auto millionths = [](std::string text) { return mpz_class(text.erase(text.find('.'), 1)); };
  const auto expected_summary = [&millionths](const std::vector<std::string>& l) {
    const mpz_class given = millionths(fields(l[1])[2]);
    int below = 0, at_or_below = 0;
    for (std::size_t i = 2; i + 1 < l.size(); ++i) {
      below += millionths(fields(l[i])[2]) < given;
      at_or_below += millionths(fields(l[i])[2]) <= given;
    }
    const std::size_t n = l.size() - 3;
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, "%.6f", at_or_below / static_cast<double>(n));
    return "# n=" + std::to_string(n) + " rank_low=" + std::to_string(below + 1) +
           " rank_high=" + std::to_string(at_or_below + 1) + " at_or_below=" + std::to_string(at_or_below) +
           " fraction=" + fraction;
  };
  EXPECT_EQ(w[7], expected_summary(w));
  for (std::size_t i = 2; i < 7; ++i) {
    const std::vector<std::string> f = fields(w[i]);
    EXPECT_EQ(f[0], std::to_string(i - 1));
    EXPECT_EQ(f[3], coding);
    // The written table through a plain run gives the same optimum.
    const RunResult plain = exactfit(dir.path(), {"--form", "codescore", "--coding", coding, "--code",
                                                  "codes/random" + std::to_string(i - 1) + ".dat"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(fields(split_lines(plain.out).at(1))[5], f[2]);
  }
  // A given code that random codes beat: the worst of the five as the given code.
  std::size_t worst = 2;
  for (std::size_t i = 3; i < 7; ++i)
    if (millionths(fields(w[i])[2]) > millionths(fields(w[worst])[2])) worst = i;
  const RunResult from_worst =
      exactfit(dir.path(), {"--form", "codescore", "--coding", coding, "--code",
                            "codes/random" + std::to_string(worst - 1) + ".dat", "--random-codes", "8", "--seed", "3"});
  ASSERT_EQ(from_worst.status, 0) << from_worst.err;
  const std::vector<std::string> fw = split_lines(from_worst.out);
  ASSERT_EQ(fw.size(), 11u);
  EXPECT_EQ(fields(fw[1])[2], fields(w[worst])[2]);
  EXPECT_EQ(fw[10], expected_summary(fw));
  EXPECT_FALSE(fw[10].starts_with("# n=8 rank_low=1 ")) << fw[10];

  // The best over the coding space: the best class of a plain --all-codings run of the written code.
  const RunResult best = exactfit(dir.path(), {"--form", "codescore", "--all-codings", "--random-codes", "2", "--seed", "11"});
  ASSERT_EQ(best.status, 0) << best.err;
  const std::vector<std::string> bl = split_lines(best.out);
  ASSERT_EQ(bl.size(), 5u);
  for (std::size_t i = 2; i < 4; ++i) {
    const RunResult all = exactfit(dir.path(), {"--form", "codescore", "--all-codings", "--code",
                                                "codes/random" + std::to_string(i - 1) + ".dat"});
    const std::vector<std::string> top = fields(split_lines(all.out).at(1));
    EXPECT_EQ(fields(bl[i])[1], fields(w[i])[1]);
    EXPECT_EQ(fields(bl[i])[2], top[6]);
    EXPECT_EQ(fields(bl[i])[3], top[3]);
  }
}

// The long modes show the suite's progress line on a terminal error stream
// (and clear it), with console output the same as without a terminal.
TEST(ExactFitProgress, LongModesOnATerminal) {
  const auto print = [](const std::string& line) { rec::writef(rec::kOutUnit, "(A)", line); };
  const struct {
    std::string name;
    std::function<void(const exact::FormRow&, const exact::Inputs&)> body;
    std::string first;  // the first progress line
  } cases[] = {
      {"List",
       [](const exact::FormRow& row, const exact::Inputs& in) {
         for (const std::string& l : exact::list_lines(row, in, "three.dat")) rec::writef(rec::kOutUnit, "(A)", l);
       },
       "\rcoding 1 of 3, 0:00 elapsed"},
      {"AllCodings",
       [&print](const exact::FormRow& row, const exact::Inputs& in) {
         exact::all_codings_lines(row, in, exact::CodingSpace::Permutations, false, print);
       },
       "\rcoding class 1 of 27, 0:00 elapsed"},
      {"RandomCodes",
       [&print](const exact::FormRow& row, const exact::Inputs& in) {
         exact::RandomCodesRun run;
         run.count = 2;
         run.seed = 5;
         run.coding = exact::coding_of(row, 0x1E1B1B);
         exact::random_codes_lines(row, in, run, print);
       },
       "\rrandom code 1 of 2, 0:00 elapsed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult runs[2];
    for (const bool terminal : {false, true}) {
      TempDir dir;
      prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
      write_list(dir / "three.dat",
                 {entry_lines("001011010001111100011011"), entry_lines("000111100001101100011011"),
                  entry_lines("110001100011011000011011")},
                 3);
      runs[terminal] = run_in_child(
          dir.path(), "",
          [&c] {
            const exact::FormRow& row = *exact::find_form("codescore");
            c.body(row, exact::load_inputs(row, "ugc.dat", row.matrix_file));
          },
          terminal);
    }
    EXPECT_EQ(runs[0].status, 0);
    EXPECT_EQ(runs[1].status, 0);
    EXPECT_EQ(runs[0].err, "");
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_GT(runs[0].out.size(), 200u);
    EXPECT_TRUE(runs[1].err.starts_with(c.first)) << runs[1].err;
    EXPECT_TRUE(runs[1].err.ends_with("\r\033[K")) << runs[1].err;
  }
}

// ------------------------------------------------------------ end to end --

TEST(ExactFitProgram, GapOfAnAnnealfit6aRun) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const RunResult fit = run_program("annealfit6a", dir.path(),
                                    lines({"!!!!!!!!", "ugc.dat", "0.001", "1", "1", "1", "1", "1", "1", "100", "500",
                                           "0.3"}));
  ASSERT_EQ(fit.status, 0);
  write_file(dir / "transcript.txt", fit.out);

  const RunResult single = exactfit(dir.path(), {"--form", "annealfit6a"});
  ASSERT_EQ(single.status, 0);
  const std::string optimum = fields(split_lines(single.out).at(1)).at(5);

  const RunResult reports = exactfit(dir.path(), {"--form", "annealfit6a", "--gap", "sa6fpnewdist.out"});
  const RunResult simplex = exactfit(dir.path(), {"--form", "annealfit6a", "--gap", "transcript.txt"});
  ASSERT_EQ(reports.status, 0) << reports.err;
  ASSERT_EQ(simplex.status, 0) << simplex.err;
  const std::vector<std::string> r = split_lines(reports.out), s = split_lines(simplex.out);
  ASSERT_EQ(r.size(), 8u);  // header and the seven vertices
  ASSERT_EQ(s.size(), 8u);
  EXPECT_EQ(r[0], "point\tkind\tcost\toptimum\tgap");
  EXPECT_EQ(s[0], r[0]);

  // The fresh costs of the final simplex on the console, in vertex order.
  std::vector<float> console_costs;
  for (const std::string& l : split_lines(fit.out))
    if (const auto at = l.find("diff:"); at != std::string::npos) console_costs.push_back(std::stof(l.substr(at + 5)));
  ASSERT_EQ(console_costs.size(), 7u);

  for (std::size_t i = 1; i < r.size(); ++i) {
    const std::vector<std::string> fr = fields(r[i]), fs_ = fields(s[i]);
    ASSERT_EQ(fr.size(), 5u);
    EXPECT_EQ(fr[0], std::to_string(i));
    EXPECT_EQ(fr[1], "report");
    EXPECT_EQ(fs_[1], "simplex");
    EXPECT_EQ(fr[3], optimum);
    // A report's cost is the vertex's cost: the same as the final simplex record's.
    EXPECT_FLOAT_EQ(std::stof(fr[2]), console_costs[i - 1]);
    EXPECT_FLOAT_EQ(std::stof(fs_[2]), console_costs[i - 1]);
    const double gap = (std::stod(fr[2]) - std::stod(optimum)) / std::stod(optimum);
    EXPECT_NEAR(std::stod(fr[4]), gap, 1.0e-6);
    EXPECT_GE(std::stod(fr[4]), -1.0e-5);
  }
}

TEST(ExactFitProgram, GapOfAStepSearchTranscript) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const RunResult search = run_program("stepweigh6", dir.path(), answers({"1", "1", "1", "1", "1", "1"}));
  ASSERT_EQ(search.status, 0);
  write_file(dir / "search.txt", search.out);
  const std::vector<float> closing = numbers(search.out.substr(search.out.rfind("?\n") + 2));
  ASSERT_EQ(closing.size(), 7u);

  const RunResult gap = exactfit(dir.path(), {"--form", "stepweigh6", "--gap", "search.txt"});
  ASSERT_EQ(gap.status, 0) << gap.err;
  const std::vector<std::string> l = split_lines(gap.out);
  ASSERT_EQ(l.size(), 2u);
  const std::vector<std::string> f = fields(l[1]);
  EXPECT_EQ(f[1], "search");
  EXPECT_EQ(std::stof(f[2]), closing[6]);
  EXPECT_GE(std::stod(f[4]), 0.0);
}

// The step-memory search's points are the weights and cost records of its
// report blocks; its console transcript has no closing record, and a file
// without points is refused rather than answered by a header alone.
TEST(ExactFitProgram, GapOfAStepMemorySearch) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const std::string blocks = read_file(source_dir() / "tests/golden/stepweigh6v/zero_matrix/nfsearchv2.out");
  write_file(dir / "nfsearchv2.out", blocks);
  fs::copy_file(source_dir() / "tests/golden/stepweigh6v/zero_matrix/console.txt", dir / "console.txt");
  std::vector<float> block_costs;
  const std::vector<std::string> block_lines = split_lines(blocks);
  for (std::size_t i = 2; i < block_lines.size(); ++i)
    if (block_lines[i] == "           T          C          A          G")
      block_costs.push_back(numbers(block_lines[i - 2]).back());
  ASSERT_GT(block_costs.size(), 1u);

  const RunResult gap = exactfit(dir.path(), {"--form", "stepweigh6v", "--gap", "nfsearchv2.out"});
  ASSERT_EQ(gap.status, 0) << gap.err;
  const std::vector<std::string> l = split_lines(gap.out);
  ASSERT_EQ(l.size(), block_costs.size() + 1);
  for (std::size_t i = 1; i < l.size(); ++i) {
    const std::vector<std::string> f = fields(l[i]);
    EXPECT_EQ(f[1], "report");
    EXPECT_EQ(std::stof(f[2]), block_costs[i - 1]);
  }

  const RunResult console = exactfit(dir.path(), {"--form", "stepweigh6v", "--gap", "console.txt"});
  EXPECT_EQ(console.status, 2);
  EXPECT_EQ(console.out, "");
  EXPECT_EQ(console.err, "exactfit: --gap: \"console.txt\" holds no point of a 6-weight fit or search\n");
}

// What a result file holds decides what is a point: a record counts only when
// it is exactly what the program writes for the values it reads as, so a
// record cut in the middle of a number is none; a point whose cost is not
// finite has no gap, and a value beyond single precision is no value.
TEST(ExactFitProgram, GapReadsOnlyWholePoints) {
  const std::string whole = " 2.75436  1.74554  3.51525  3.60970  0.91614 -0.24731 diff:  1242.4906\n";
  const std::string weights = " 2.75436  1.74554  3.51525  3.60970  0.91614 -0.24731 diff: ";
  // A fit report's first record, an empty record and the header.
  const auto report = [](const std::string& cost) {
    return "   1.70000041  1.20000005  2.29999995  2.29999995  1.30000019  0.800000012  " + cost +
           "  12.5\n \n           T          C          A          G\n";
  };
  const struct {
    std::string name;
    std::string file;
    std::vector<std::string> costs;  // the points' cost and gap fields; none: refused
  } cases[] = {
      {"Whole", whole, {"1242.4906\t"}},
      {"CutInANumber", whole + weights + " 160", {"1242.4906\t"}},
      {"OnlyACutRecord", weights + " 160", {}},
      {"CutWithLineEnd", weights + " 160\n", {}},
      {"MoreDecimalsThanWritten", weights + "1242.49060\n", {}},
      {"InfiniteCost", weights + "       Inf\n" + whole, {"inf\tnone", "1242.4906\t"}},
      {"NaNCost", weights + "       NaN\n", {"nan\tnone"}},
      {"InfiniteWeight", " 2.75436      Inf  3.51525  3.60970  0.91614 -0.24731 diff:  1242.4906\n", {"1242.4906\t"}},
      {"CostBeyondSinglePrecision", weights + "     1e39\n", {}},
      {"ReportWithInfiniteCost", report("Infinity"), {"inf\tnone"}},
      {"ReportWithNaNCost", report("NaN"), {"nan\tnone"}},
      {"ReportWithCostBeyondSinglePrecision", report("1e39"), {}},
      {"ReportWithCostCutShort", report("6316.4"), {}},
  };
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "points.txt", c.file);
    const RunResult r = exactfit(dir.path(), {"--form", "annealfit6a", "--gap", "points.txt"});
    if (c.costs.empty()) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "exactfit: --gap: \"points.txt\" holds no point of a 6-weight fit or search\n");
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> l = split_lines(r.out);
    ASSERT_EQ(l.size(), c.costs.size() + 1);
    for (std::size_t i = 0; i < c.costs.size(); ++i) {
      const std::vector<std::string> f = fields(l[i + 1]);
      ASSERT_EQ(f.size(), 5u);
      const std::string cost_and_gap = f[2] + "\t" + (c.costs[i].ends_with("none") ? f[4] : "");
      EXPECT_EQ(cost_and_gap, c.costs[i]);
    }
  }
}

// A list entry is checked as --coding checks it, before anything is written;
// placeholders are the only entries passed over.
TEST(ExactFitProgram, ListRefusesAnEntryThatIsNotACoding) {
  const std::string good = "000111100001101100011011";
  const struct {
    std::string name;
    std::string code;  // the line of T at position 2 (the label's characters 9 and 10)
    std::string label;
  } cases[] = {
      {"Dot", " .", "00011110. 01101100011011"},
      {"Digit", " 2", "000111102 01101100011011"},
      {"HexPrefix", " 0x", "000111100x01101100011011"},
      {"Blank", " ' '", "00011110  01101100011011"},
      {"Nul", std::string(" \0\0", 3), "00011110\\x00\\x0001101100011011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
    std::vector<std::string> bad = entry_lines(good);
    bad[1] = c.code;
    write_list(dir / "list.dat", {entry_lines(good), kPlaceholder, bad}, 3);
    const RunResult r = exactfit(dir.path(), {"--list", "list.dat"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "exactfit: --list: \"list.dat\" entry 3: \"" + c.label + "\" is not 24 bits of 0 and 1\n");
  }
}

// Console output redirected to a file that cannot grow: the run fails with
// the record diagnostic and the file holds whole records of the full output.
TEST(ExactFitProgram, ListToAFullFileEndsAfterAWholeRecord) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  std::vector<std::vector<std::string>> entries;
  std::string label = "000111100001101100011011";
  for (int k = 0; k < 24; ++k) {
    entries.push_back(entry_lines(label));
    std::next_permutation(label.begin() + 16, label.end());
  }
  write_list(dir / "list.dat", entries, 24);
  const RunResult whole = exactfit(dir.path(), {"--list", "list.dat"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_GT(whole.out.size(), 3000u);

  for (const long limit : {1000L, 2222L}) {
    SCOPED_TRACE(limit);
    const fs::path out = dir / "ranked.tsv";
    const std::string exe = (fs::path(SUITE_BIN_DIR) / "exactfit").string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null_fd = ::open("/dev/null", O_WRONLY);
      if (fd < 0 || null_fd < 0 || dup2(fd, 1) < 0 || dup2(null_fd, 2) < 0 || chdir(dir.path().c_str()) != 0)
        _exit(126);
      const rlimit l{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      setrlimit(RLIMIT_FSIZE, &l);
      execl(exe.c_str(), exe.c_str(), "--list", "list.dat", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string text = read_file(out);
    EXPECT_LE(text.size(), static_cast<std::size_t>(limit));
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    EXPECT_EQ(whole.out.substr(0, text.size()), text);
  }
}

TEST(ExactFitProgram, ReportIsTheFormsOwnReportOfTheSinglePrecisionWeights) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const RunResult r = exactfit(dir.path(), {"--form", "annealfit6a", "--report"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> tsv = fields(split_lines(r.out).at(1));
  std::array<float, 6> w{};
  for (std::size_t k = 0; k < 6; ++k) w[k] = static_cast<float>(std::stod(tsv.at(7 + k)));

  // The same report written by the cost function itself, as annealfit6a
  // writes one (result and all-scores records in one file).
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  mat::DistanceMatrix m;
  mat::load_matrix(m, "plomadnewdist2.dat", 13);
  gc::CodonTable names;
  gc::AminoNumbers numbers{};
  gc::read_named_genetic_code(names, numbers, "ugc.dat");
  const bits::Coding coding = bits::codings::shared_ag();
  const cost::Funk funk(cost::forms::pattern,
                        bits::build_flip_table(bits::build_codon_bits(coding), coding.sense, coding.skip_stop_pairs,
                                               numbers),
                        numbers, m, mat::matrix_max(m));
  rec::open(12, "expected.out");
  rec::open(14, "expected.out");
  const float c = funk(w, 1);
  rec::close(14);
  rec::close(12);
  fs::current_path(old);

  EXPECT_EQ(real_text(c), tsv.at(6));
  const std::string written = read_file(dir / "sa6fpnewdist.out");
  EXPECT_EQ(written, read_file(dir / "expected.out"));
  // Record 1 (wrapped at 80 columns): the six weights, the cost, the variance figure.
  const std::string record1 = written.substr(0, written.find("          T          C"));
  const std::vector<float> values = testsupport::numbers(record1);
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(std::vector<float>(values.begin(), values.begin() + 6), std::vector<float>(w.begin(), w.end()));
  EXPECT_EQ(values[6], c);
}

TEST(ExactFitProgram, ListRanksEveryCodingAsItsSingleFit) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  const std::vector<std::string> labels = {"001011010001111100011011", "000111100001101100011011",
                                           "110001100011011000011011"};
  write_list(dir / "three.dat", {entry_lines(labels[0]), kPlaceholder, entry_lines(labels[1]), entry_lines(labels[2])},
             5);
  const RunResult list = exactfit(dir.path(), {"--list", "three.dat"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> expected;
  for (const std::string& label : labels) {
    const RunResult one = exactfit(dir.path(), {"--form", "codescore", "--coding", label});
    ASSERT_EQ(one.status, 0) << one.err;
    expected.push_back(split_lines(one.out).at(1));
  }
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::stod(fields(a)[5]) < std::stod(fields(b)[5]);
  });
  const std::vector<std::string> got = split_lines(list.out);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0] + "\n", kStepweigh6Header);
  EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), expected);
}

struct Rejection {
  std::string name;
  std::vector<std::string> args;
  std::string err;
};
void PrintTo(const Rejection& c, std::ostream* os) { *os << c.name; }

class Rejected : public ::testing::TestWithParam<Rejection> {};

// One line on the error stream, status 2, nothing on the console and no file
// written.
TEST_P(Rejected, OneLineStatusTwo) {
  const Rejection& c = GetParam();
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  std::string undefined;
  for (int i = 0; i < 399; ++i) undefined += " 1.0\n";
  write_file(dir / "undefined.dat", undefined + " /\n");
  fs::create_symlink("loop.dat", dir / "loop.dat");
  std::string onlyala = " *\n ala\n";
  for (int c = 0; c < 64; ++c)
    if (const std::string t = codon_text(c); t != "TAA" && t != "TAG" && t != "TGA") onlyala.append(" ").append(t).append("\n");
  write_file(dir / "onlyala.dat", onlyala + " *\n ter\n TAA\n TAG\n TGA\n end\n");
  const auto before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
  const RunResult r = exactfit(dir.path(), c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err + "\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), before);
}

INSTANTIATE_TEST_SUITE_P(
    ExactFit, Rejected,
    ::testing::Values(
        Rejection{"MatrixWithUndefinedValue",
                  {"--form", "annealfit6s", "--matrix", "undefined.dat"},
                  "matrix file \"undefined.dat\" defines only 399 of its 400 values"},
        Rejection{"NoSuchFile", {"--form", "annealfit6a", "--gap", "none.out"}, "exactfit: no file \"none.out\""},
        Rejection{"GapFileWithoutPoints", {"--form", "annealfit9", "--gap", "ugc.dat"},
                  "exactfit: --gap: \"ugc.dat\" holds no point of a 9-weight fit or search"},
        Rejection{"CodeNameTooLong", {"--form", "annealfit6a", "--code", std::string(5000, 'c')},
                  "exactfit: cannot read \"" + std::string(5000, 'c') + "\": File name too long"},
        Rejection{"MatrixALoopOfLinks", {"--form", "annealfit6a", "--matrix", "loop.dat"},
                  "exactfit: cannot read \"loop.dat\": Too many levels of symbolic links"},
        Rejection{"OneAminoAcid",
                  {"--form", "annealfit6a", "--code", "onlyala.dat", "--random-codes", "3", "--seed", "1",
                   "--write-codes", "."},
                  "exactfit: --random-codes: the code \"onlyala.dat\" has 1 amino acid, too few to permute among "
                  "its blocks"},
        Rejection{"WriteCodesToNoFolder",
                  {"--form", "annealfit6a", "--random-codes", "3", "--seed", "1", "--write-codes", "none"},
                  "exactfit: --write-codes: no folder \"none\""}),
    [](const auto& info) { return info.param.name; });

// ------------------------------------------------- wrong command lines --
// exactfit's command line is read as every program's is: one line naming
// the option (or the rule of combination) and the problem, with the pointer
// to --help, status 2, nothing on the console and the directory exactly as
// it was (the report files that --report would write hold earlier content).
struct BadLine {
  std::string name;
  std::vector<std::string> args;
  std::string problem;  // between "exactfit: " and " (see exactfit --help)"
};
void PrintTo(const BadLine& c, std::ostream* os) { *os << c.name; }

class WrongCommandLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(WrongCommandLine, StartsNothing) {
  const BadLine& c = GetParam();
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  fs::create_directory(dir / "codes");
  for (const char* report : {"sa6fpnewdist.out", "sa6fallscores.out"}) write_file(dir / report, "earlier content\n");
  std::map<std::string, std::string> before;
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) before[e.path().string()] = read_file(e.path());
  const RunResult r = exactfit(dir.path(), c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "exactfit: " + c.problem + " (see exactfit --help)\n");
  std::map<std::string, std::string> after;
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) after[e.path().string()] = read_file(e.path());
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    ExactFit, WrongCommandLine,
    ::testing::Values(
        // The reading of the command line, as for every program.
        BadLine{"GivenTwice", {"--form", "annealfit6a", "--report", "--form=annealfit6s"}, "--form: given more than once"},
        BadLine{"FlagGivenTwice", {"--form", "annealfit6a", "--report", "--report"}, "--report: given more than once"},
        BadLine{"DirectoryGivenTwice", {"-C", ".", "--dir", ".", "--form", "annealfit6a"},
                "--dir: given more than once"},
        BadLine{"HelpWithAnUnknownOption", {"--help", "--bogus"}, "--bogus: not an option of exactfit"},
        BadLine{"HelpWithABadValue", {"--form", "x", "--help"}, "--form: no program \"x\" has a cost form"},
        BadLine{"DescribeWithAnUnknownOption", {"--describe", "--tolerance", "1"},
                "--tolerance: not an option of exactfit"},
        BadLine{"UnknownOption", {"--form", "annealfit6a", "--tolerance", "1"}, "--tolerance: not an option of exactfit"},
        BadLine{"UnknownShortOption", {"-x", "--form", "annealfit6a"}, "\"-x\": unknown option"},
        BadLine{"Argument", {"--form", "annealfit6a", "ugc.dat"}, "\"ugc.dat\": unexpected argument"},
        BadLine{"MissingValue", {"--form"}, "--form: needs a value"},
        BadLine{"EmptyValue", {"--form", "annealfit6a", "--matrix="}, "--matrix: needs a value"},
        BadLine{"FlagWithValue", {"--form", "annealfit6a", "--report=yes"}, "--report: takes no value"},
        BadLine{"AllCodingsOfAnUnknownSpace", {"--form", "codescore", "--all-codings=some"},
                "--all-codings: takes permutations or full, not \"some\""},
        // Without "=", a word that is not a space is not taken: it is an argument.
        BadLine{"AllCodingsBeforeAnotherWord", {"--form", "codescore", "--all-codings", "some"},
                "\"some\": unexpected argument"},
        BadLine{"NoSuchDirectory", {"-C", "no/such/dir", "--form", "annealfit6a"},
                "-C: cannot work in \"no/such/dir\": No such file or directory"},
        BadLine{"EmptyDirectory", {"--dir=", "--form", "annealfit6a"}, "--dir: needs a directory"},
        // Each value as it is read.
        BadLine{"UnknownForm", {"--form", "annealfit7"}, "--form: no program \"annealfit7\" has a cost form"},
        BadLine{"CodingOf23Bits", {"--form", "codescore", "--coding", "00011011000110110001101"},
                "--coding: \"00011011000110110001101\" is not 24 bits of 0 and 1"},
        BadLine{"CodingOf25Bits", {"--form", "codescore", "--coding", "0001101100011011000110110"},
                "--coding: \"0001101100011011000110110\" is not 24 bits of 0 and 1"},
        BadLine{"CodingNotBits", {"--form", "codeanneal", "--coding=00011011000110110001101x"},
                "--coding: \"00011011000110110001101x\" is not 24 bits of 0 and 1"},
        BadLine{"NoRandomCodes", {"--form", "annealfit6a", "--random-codes", "0", "--seed", "1"},
                "--random-codes: \"0\" is not a whole number from 1 to 4294967295"},
        BadLine{"SeedTooLarge", {"--form", "annealfit6a", "--random-codes", "3", "--seed", "4294967296"},
                "--seed: \"4294967296\" is not a whole number from 0 to 4294967295"},
        BadLine{"SeedNegative", {"--form", "annealfit6a", "--random-codes", "3", "--seed=-1"},
                "--seed: \"-1\" is not a whole number from 0 to 4294967295"},
        BadLine{"FirstZero", {"--form", "annealfit6a", "--random-codes", "3", "--seed", "1", "--first", "0"},
                "--first: \"0\" is not a whole number from 1 to 4294967295"},
        // In reading order: the first wrong value is named.
        BadLine{"FirstWrongValueNamed", {"--seed", "x", "--form", "annealfit7"},
                "--seed: \"x\" is not a whole number from 0 to 4294967295"},
        // The options' combination, once the whole line is read.
        BadLine{"GapAndList", {"--form", "annealfit6a", "--gap", "a.out", "--list", "bclist5.dat"},
                "--gap and --list cannot be combined"},
        BadLine{"ReportOfAGap", {"--form", "annealfit6a", "--gap", "a.out", "--report"},
                "--report goes with a single fit, not --gap or --list"},
        BadLine{"CodingMissing", {"--form", "codescore"}, "--coding is missing (codescore fits the coding of a list entry)"},
        BadLine{"CodingOfAFixedCodingForm", {"--form", "annealfit6a", "--coding", "000110110001101100011011"},
                "--coding: annealfit6a has its own coding"},
        BadLine{"ReportOfAFormWithout", {"--form", "stepweigh6", "--report"}, "--report: stepweigh6 writes no fit report"},
        BadLine{"ListOfAFixedCodingForm", {"--form", "annealfit6a", "--list", "bclist5.dat"},
                "--list: annealfit6a has its own coding (use codescore or codeanneal)"},
        BadLine{"CodesPastTheLast",
                {"--form", "annealfit6a", "--random-codes", "3", "--seed", "1", "--first", "4294967294"},
                "--random-codes: codes 4294967294 to 4294967296 go past code 4294967295"},
        BadLine{"RandomCodesWithoutSeed", {"--form", "annealfit6a", "--random-codes", "3"},
                "--random-codes needs --seed"},
        BadLine{"SeedWithoutRandomCodes", {"--form", "annealfit6a", "--seed", "3"},
                "--seed, --first and --write-codes go with --random-codes"},
        BadLine{"AllCodingsOfANineBitForm", {"--form", "annealfit9", "--all-codings"},
                "--all-codings: annealfit9 codes each base in 3 bits (the coding space is of 2 bits per base)"},
        BadLine{"AllCodingsWithACoding", {"--form", "codescore", "--all-codings", "--coding", "000110110001101100011011"},
                "--all-codings goes with a single form or --random-codes, not --coding, --gap, --list or --report"},
        BadLine{"ExpandAlone", {"--form", "codescore", "--coding", "000110110001101100011011", "--expand"},
                "--expand goes with --all-codings alone"},
        BadLine{"NoForm", {"--code", "ugc.dat"}, "--form is missing (the program whose cost form to fit)"},
        // Refused before the directory is entered, whatever is in it.
        BadLine{"CombinationInAMissingDirectory", {"-C", "none", "--gap", "a.out", "--list", "b.dat"},
                "--gap and --list cannot be combined"}),
    [](const auto& info) { return info.param.name; });

// The code table decides the counted pairs: 60 sense codons give 3600 sense pairs.
TEST(ExactFitProgram, CodeTableGivesThePairs) {
  TempDir dir;
  prepare_workdir(dir.path(), "anneal/plomadnewdist2.dat");
  fs::copy_file(test_data("codes/ncbi02.dat"), dir / "ncbi02.dat");
  const RunResult standard = exactfit(dir.path(), {"--form", "annealfit6s"});
  const RunResult mito = exactfit(dir.path(), {"--form", "annealfit6s", "--code", "ncbi02.dat"});
  ASSERT_EQ(mito.status, 0) << mito.err;
  const std::vector<std::string> s = fields(split_lines(standard.out).at(1)), m = fields(split_lines(mito.out).at(1));
  EXPECT_EQ(s[1], "ugc.dat");
  EXPECT_EQ(s[4], "3721");
  EXPECT_EQ(m[1], "ncbi02.dat");
  EXPECT_EQ(m[4], "3600");
}

TEST(ExactFitProgram, HelpVersionAndDirectory) {
  TempDir dir;
  const RunResult version = exactfit(dir.path(), {"--version"});
  EXPECT_EQ(version.out, "exactfit (genetic code bit-fit suite) " SUITE_VERSION "\n");
  EXPECT_EQ(version.status, 0);
  const RunResult help = exactfit(dir.path(), {"--form", "annealfit6a", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: exactfit --form PROGRAM", 0), 0u);
  // Every option of the rows has its entry in the help and its name in the
  // description, in the rows' order.
  const RunResult described = exactfit(dir.path(), {"--describe"});
  EXPECT_EQ(described.status, 0);
  std::size_t in_help = 0, in_description = 0;
  for (const command_line::Option& o : exact::option_rows()) {
    in_help = help.out.find("\n  --" + o.name + (o.takes == command_line::Takes::Nothing ? "  " : " "), in_help);
    in_description = described.out.find("\"" + o.name + "\"", in_description);
    EXPECT_NE(in_help, std::string::npos) << o.name;
    EXPECT_NE(in_description, std::string::npos) << o.name;
  }
  // --describe is a flag like the others: combined with options it describes.
  const RunResult combined = exactfit(dir.path(), {"--form", "annealfit6a", "--describe", "-C", "."});
  EXPECT_EQ(combined.status, 0);
  EXPECT_EQ(combined.out, described.out);
  EXPECT_TRUE(fs::is_empty(dir.path()));

  fs::create_directory(dir / "work");
  write_file(dir / "work" / "one20.dat", one_codon_each_table());
  write_file(dir / "work" / "fitted.dat", fitted_matrix(0.0f));
  const RunResult in_dir =
      exactfit(dir.path(), {"-C", "work", "--form", "stepweigh6", "--code", "one20.dat", "--matrix", "fitted.dat"});
  EXPECT_EQ(in_dir.status, 0) << in_dir.err;
  EXPECT_EQ(fields(split_lines(in_dir.out).at(1)).at(5), "0.000000");
}

}  // namespace
