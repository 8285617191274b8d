/*
 * Runs the annealing fits and the annealing tuner. annealfit opens the result file, reads the
 * matrix and opens the all-scores file, then seeds the generator from the keystroke answers, reads
 * the code and builds the cost function. It asks the tolerance and start point, builds and costs
 * the simplex, asks t, m and eta, runs algo::anneal_schedule, and writes the final simplex and one
 * report per vertex. annealtune repeats this for every grid point with fixed values, sharing one
 * generator and one best point pb over all runs and writing one parameter record per run.
 */
#include "families/annealfit.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <string>

#include "core/bitcode.h"
#include "core/cost.h"
#include "core/genetic_code.h"
#include "core/matrix.h"
#include "core/progress.h"
#include "core/record.h"
#include "core/units.h"
#include "algo/amebsa.h"
#include "families/not_finite.h"
#include "algo/random.h"
#include "algo/schedule.h"
#include "families/final_simplex.h"
#include "families/keyseed.h"
#include "families/workspace.h"

namespace annealing {

namespace {

constexpr int kResultUnit = units::kResult;
constexpr int kAllScoresUnit = units::kAllScores;
constexpr int kParamsUnit = units::kParameters;
constexpr float kSentinel = 100000.0f;  // yb before the first trial point of a fit

// Every evaluation of the search and of the final simplex runs with the
// report switch off; forms with console output (running cost and pauses)
// produce it at each of these calls too.
float search_cost(const cost::Funk& funk, std::span<const float> w) { return funk(w, 0); }

// Only vertex 0 is filled when this runs; the other rows are made from it.
void build_simplex(algo::Simplex& s, SimplexStart start) {
  const int n = s.ndim;
  switch (start) {
    case SimplexStart::ShiftedCopies:
      s.shifted_copies(s.vertex(0), 1.0f);
      break;
    case SimplexStart::AxisPoints:
      // Example with six weights: rows 1..6 are zeroed, rows 1..5 get the first weight at columns
      // 1..5, and row 6 stays zero; weights 2..6 of the start appear in vertex 0 alone.
      for (int i = 1; i <= n; ++i) s.p[i].fill(0.0f);
      // Vertex i + 1 (1-based) carries the first weight on axis i + 1; the
      // last vertex stays the zero vector.
      for (int i = 1; i < n; ++i) s.p[i][i] += s.p[0][0];
      break;
  }
}

void evaluate_vertices(algo::Simplex& s, const cost::Funk& funk) {
  for (int i = 0; i < s.mp(); ++i) s.y[i] = search_cost(funk, s.vertex(i));
}

// One report per vertex, appended to the result and all-scores files.
void write_reports(const algo::Simplex& s, const cost::Funk& funk) {
  // Report switch 1 makes each call append a fit report, one per vertex.
  for (int i = 0; i < s.mp(); ++i) funk(s.vertex(i), 1);
}

// Exact in single precision for the exponents TuneGrid::check allows: up to 126 for t, and up to
// 30 for m, where 2^30 still fits an int32.
float power_of_two(int n) {
  float v = 1.0f;
  for (int k = 1; k <= n; ++k) v *= 2.0f;
  return v;
}

}  // namespace

// The presets: everything about the cost comes from the program's model row.
const AnnealFit kAnnealfit6a{models::model_of("annealfit6a"), SimplexStart::ShiftedCopies, true};
const AnnealFit kAnnealfit6s{models::model_of("annealfit6s"), SimplexStart::ShiftedCopies, true};
const AnnealFit kAnnealfit6b{models::model_of("annealfit6b"), SimplexStart::ShiftedCopies, true};
const AnnealFit kAnnealfit6c{models::model_of("annealfit6c"), SimplexStart::ShiftedCopies, true};
const AnnealFit kAnnealfit6d{models::model_of("annealfit6d"), SimplexStart::ShiftedCopies, true};
// The three axis-point presets run without re-injection; the five shifted-copy ones re-inject.
const AnnealFit kAnnealfit6x{models::model_of("annealfit6x"), SimplexStart::AxisPoints, false};
const AnnealFit kAnnealfit9{models::model_of("annealfit9"), SimplexStart::AxisPoints, false};
const AnnealFit kAnnealfit9x{models::model_of("annealfit9x"), SimplexStart::AxisPoints, false};
const AnnealFit kTuneFit{models::model_of("annealtune"), SimplexStart::ShiftedCopies, true};

std::string AnnealFit::check() const {
  const cost::CostForm& form = model.form;
  if (form.nweights != 6 && form.nweights != 9)
    return "an annealing fit has six or nine weights, its form has " + std::to_string(form.nweights);
  if (!model.coding) return "an annealing fit has a coding of its own";
  // Each weight belongs to one coding bit, so six weights go with width 2 and nine with width 3.
  if (model.coding->width * 3 != form.nweights)
    return "the form has " + std::to_string(form.nweights) + " weights but the coding has " +
           std::to_string(model.coding->width * 3) + " bits";
  if (model.report != models::ReportTo::Files) return "an annealing fit writes its reports to its files";
  if (model.matrix_file.empty() || model.result_file.empty() || model.allscores_file.empty())
    return "an annealing fit names its matrix, result and all-scores files";
  // The fit writes to both files, so neither may name the matrix file; they may name each other.
  if (model.result_file == model.matrix_file || model.allscores_file == model.matrix_file)
    return "an annealing fit writes over the matrix it reads";
  return "";
}

std::vector<dialogue::Prompt> AnnealFit::dialogue() const {
  namespace p = algo::prompts;
  // The order follows annealfit: keystrokes for keyseed, the code for read_code, then ftol, the
  // heading, nweights start values, and t, m and eta.
  return {algo::kKeysPrompt, gc::kCodePrompt, p::kFtol, p::kStartHeading, dialogue::with_reads(p::kStart, model.form.nweights),
          p::kT, p::kM, p::kEta};
}

void annealfit(const AnnealFit& program, const dialogue::Answers& answers) {
  namespace prompts = algo::prompts;
  const models::CostModel& model = program.model;
  const int ndim = model.form.nweights;
  assert(model.coding && model.coding->width * 3 == ndim);

  families::Workspace d;
  // The matrix is read after the result file opens and before the all-scores file does, the order
  // the AnnealFit row describes.
  rec::open_result(kResultUnit, model.result_file);
  families::read_matrix(d, model);
  rec::open_result(kAllScoresUnit, model.allscores_file);

  algo::Generator gen(algo::Generator::Kind::Ran1);
  algo::Ambsa ambsa;
  // Seeding takes the keystroke answers first, as the dialogue lists them.
  families::keyseed(gen, ambsa, answers);

  families::read_code(d, gc::GcName::Ask, *model.coding, answers);
  const cost::Funk funk(model.form, d.xorcodemat, d.ugcnummat, d.scoremat, d.maxscore,
                        {.result = kResultUnit, .allscores = kAllScoresUnit});

  algo::Simplex s;
  s.ndim = ndim;
  std::array<float, algo::kMaxDim> pb{};  // zeros until the first trial point
  float yb = kSentinel;
  algo::ScheduleParams params;
  dialogue::ask(prompts::kFtol, answers, params.ftol);
  dialogue::show(prompts::kStartHeading);
  // The typed point fills the first ndim weights of vertex 0; build_simplex makes the other
  // vertices from it.
  dialogue::ask(prompts::kStart, answers, std::span<float>(s.p[0].data(), ndim));

  build_simplex(s, program.start);
  evaluate_vertices(s, funk);
  // The starting costs are shown before t, m and eta are asked.
  rec::write(rec::kOutUnit, "y:", s.costs());

  dialogue::ask(prompts::kT, answers, params.t);
  dialogue::ask(prompts::kM, answers, params.m);
  dialogue::ask(prompts::kEta, answers, params.eta);
  params.reinject = program.reinject;

  // The schedule's trial points are costed with the report switch off; reports come only from
  // write_reports after it.
  families::require_cooled(algo::anneal_schedule(
      s, std::span<float>(pb.data(), ndim), yb, params,
      [&funk](std::span<const float> w) { return search_cost(funk, w); }, ambsa, gen, families::write_schedule_step));

  families::write_final_simplex(s, funk, families::VertexRecords::Written);
  write_reports(s, funk);
  families::require_finite("", s);
}

std::string TuneGrid::check() const {
  if (a_first < 0 || b_first < 0) return "the temperature and step budget exponents start at 0 or above";
  if (a_last < a_first || b_last < b_first || c_last < c_first) return "a grid range ends before it starts";
  // c divides (eta = 1/c) and c_step advances the loop counter, so both must be at least 1.
  if (c_first < 1) return "the cooling divisor starts at 1 or above";
  if (c_step < 1) return "the cooling divisor's step is at least 1";
  if (a_last > 126 || b_last > 30) return "an exponent leaves the range of the numbers it makes";
  return "";
}

std::uint64_t grid_size(const TuneGrid& grid) {
  auto count = [](int first, int last, int step) -> std::uint64_t {
    // Default grid: 6 temperatures (10..15) times 11 budgets (4..14) times 5 divisors ((81 - 1) /
    // 20 + 1, that is 1, 21, 41, 61, 81) = 330, matching the loop, which stops at the last value
    // not past c_last.
    return last < first ? 0 : static_cast<std::uint64_t>((last - first) / step + 1);
  };
  return count(grid.a_first, grid.a_last, 1) * count(grid.b_first, grid.b_last, 1) *
         count(grid.c_first, grid.c_last, grid.c_step);
}

std::vector<dialogue::Prompt> TuneGrid::dialogue() const {
  namespace p = algo::prompts;
  // The tuner writes these prompts itself with its own values, so only the keystrokes are read.
  return {algo::kKeysPrompt,
          gc::kFixedCodePrompt,
          dialogue::shown_only(p::kFtol, "shown before every run with the grid's tolerance"),
          dialogue::shown_only(p::kStartHeading, "shown with the grid's fixed starting point"),
          dialogue::shown_only(p::kT, "shown with the run's temperature from the grid"),
          dialogue::shown_only(p::kM, "shown with the run's step budget from the grid"),
          dialogue::shown_only(p::kEta, "shown with the run's cooling fraction from the grid")};
}

void annealtune(const TuneGrid& grid, const dialogue::Answers& answers) {
  namespace prompts = algo::prompts;
  const AnnealFit& fit = kTuneFit;
  const models::CostModel& model = fit.model;
  const int ndim = model.form.nweights;
  // The grid's start holds six weights, so the form must have six.
  assert(static_cast<std::size_t>(ndim) == grid.start.size());
  // ftol, t, m, eta, six weights and the best cost, each value but the last followed by a
  // one-character separator; the count 6 ties the record to six weights.
  constexpr std::string_view kParamsFormat = "(F8.6,A1,F8.1,A1,F8.1,A1,F8.6,A1,6(F8.5,A1),F12.4)";

  families::Workspace d;
  rec::open_result(kResultUnit, model.result_file);
  families::read_matrix(d, model);
  rec::open_result(kAllScoresUnit, model.allscores_file);
  // The parameter file opens after the two result files and stays open for every run.
  rec::open_result(kParamsUnit, kTuneParamsFile);

  algo::Generator gen(algo::Generator::Kind::Ran2);
  algo::Ambsa ambsa;
  // Seeded once: the generator's state runs on from one grid run to the next, so a run's draws
  // depend on every run before it.
  families::keyseed(gen, ambsa, answers);

  families::read_code(d, gc::GcName::FixedUgc, *model.coding);
  const cost::Funk funk(model.form, d.xorcodemat, d.ugcnummat, d.scoremat, d.maxscore,
                        {.result = kResultUnit, .allscores = kAllScoresUnit});

  // pb carries over from run to run; every run resets yb, so its first trial
  // point replaces pb.
  std::array<float, algo::kMaxDim> pb{};
  progress::Line line("run", grid_size(grid));
  std::uint64_t done = 0;
  for (int a = grid.a_first; a <= grid.a_last; ++a) {
    for (int b = grid.b_first; b <= grid.b_last; ++b) {
      for (int c = grid.c_first; c <= grid.c_last; c += grid.c_step) {
        // The progress line shows the runs done before this one starts.
        line.update(done++);
        algo::ScheduleParams params;
        params.ftol = grid.ftol;
        params.t = power_of_two(a);
        // 2^b is at most 2^30 here, so the cast to int32 keeps its value.
        params.m = static_cast<std::int32_t>(power_of_two(b));
        params.eta = 1.0f / static_cast<float>(c);
        params.reinject = fit.reinject;
        float yb = kSentinel;

        rec::write(rec::kOutUnit, prompts::kFtol.shown);
        rec::write(rec::kOutUnit, params.ftol);
        rec::write(rec::kOutUnit, prompts::kStartHeading.shown);
        // The prompts are echoed as the interactive fit shows them, the start prompt once per
        // weight, numbered from 1.
        for (std::int32_t j = 1; j <= ndim; ++j) rec::write(rec::kOutUnit, prompts::kStart.shown, j);

        algo::Simplex s;
        s.ndim = ndim;
        std::copy(grid.start.begin(), grid.start.end(), s.p[0].begin());
        build_simplex(s, fit.start);
        evaluate_vertices(s, funk);
        rec::write(rec::kOutUnit, "y:", s.costs());

        rec::write(rec::kOutUnit, prompts::kT.shown);
        rec::write(rec::kOutUnit, params.t);
        rec::write(rec::kOutUnit, prompts::kM.shown);
        rec::write(rec::kOutUnit, params.m);
        rec::write(rec::kOutUnit, prompts::kEta.shown);
        rec::write(rec::kOutUnit, params.eta);

        families::require_cooled(algo::anneal_schedule(
            s, std::span<float>(pb.data(), ndim), yb, params,
            [&funk](std::span<const float> w) { return search_cost(funk, w); }, ambsa, gen,
            families::write_schedule_step));

        // The record's parameters are computed afresh from the counters, as for the run.
        rec::ItemList record;
        record.add(grid.ftol);
        record.add(" ");
        record.add(power_of_two(a));
        record.add(" ");
        record.add(power_of_two(b));
        record.add(" ");
        record.add(1.0f / static_cast<float>(c));
        record.add(" ");
        for (int j = 0; j < ndim; ++j) {
          // pb and yb hold the best point and cost that the schedule left, written as the run's
          // result.
          record.add(pb[j]);
          record.add(" ");
        }
        record.add(yb);
        rec::writef_items(kParamsUnit, kParamsFormat, record.items());
        rec::flush_records(kParamsUnit);  // each run's record reaches the file as it is made

        families::write_final_simplex(s, funk, families::VertexRecords::Left);
        write_reports(s, funk);
        // The best point is checked for finite values before the vertices are.
        families::require_finite("the best point", std::span<const float>(pb.data(), ndim), yb);
        families::require_finite("", s);
      }
    }
  }
}

}  // namespace annealing
