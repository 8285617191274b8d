// The interactive annealing fits and the annealing parameter tuner.
//
// The eight annealing fits are one program body: start-up (result files,
// distance matrix, keystroke seeding, genetic code, flip table), the dialogue,
// the starting simplex, the temperature schedule, the final simplex on the
// console and one fit report per vertex. What differs between them is data,
// one AnnealFit row per program below, its cost facts taken from the
// program's row of the cost models; the family's rows of the program table
// (suite/annealing_rows.cpp) name each program's preset.
//
// The tuner runs the same fit, unattended, over a grid of initial
// temperatures, step budgets and cooling fractions; the grid bounds are a
// parameter so that a reduced grid runs through the very loop the program uses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue.h"
#include "models/cost_models.h"

namespace annealing {

enum class SimplexStart : std::uint8_t {
  // Rows 2..mp are copies of row 1, and vertex i + 1 has weight i raised by 1.0.
  ShiftedCopies,
  // Vertex i (2..ndim) is the first starting weight on axis i, 0 elsewhere;
  // vertex mp is the zero vector. Starting weights 2..ndim enter vertex 1 only.
  AxisPoints,
};

// One annealing fit program: its cost model row (form, coding, matrix file
// with its shift and maximum, result and all-scores files) and what the model
// does not say. The number of weights is model.form.nweights (6 or 9); the
// coding must have as many bits (width 2 or 3).
struct AnnealFit {
  // Read from the model: the matrix on unit 13 right after the result file
  // (unit 12) is opened, shifted before any use, its maximum handed to the
  // cost where asked; the all-scores file (unit 14, may name the result
  // file) opened after the matrix.
  models::CostModel model;
  SimplexStart start = SimplexStart::ShiftedCopies;
  bool reinject = true;  // re-inject the best point into vertex 3 (see algo::anneal_schedule)

  // Empty when the row can run; otherwise what is wrong with it.
  std::string check() const;
  // The prompts in the order the program asks them.
  std::vector<dialogue::Prompt> dialogue() const;
};

// The eight annealing fit programs (defined in annealfit.cpp). Five fit six
// weights from shifted copies of the typed point; three fit from points on
// the axes, without re-injection.
extern const AnnealFit kAnnealfit6a;
extern const AnnealFit kAnnealfit6s;
extern const AnnealFit kAnnealfit6b;
extern const AnnealFit kAnnealfit6c;
extern const AnnealFit kAnnealfit6d;
extern const AnnealFit kAnnealfit6x;
extern const AnnealFit kAnnealfit9;
extern const AnnealFit kAnnealfit9x;

// Runs the whole fit, from start-up to the last report; returns normally at
// the end of the run (the caller stops). Every console record and every file
// record goes through the record layer; a failing record operation ends the
// program there.
void annealfit(const AnnealFit& program, const dialogue::Answers& answers = {});

// The tuner's grid: three nested loops with integer counters, outermost first.
// t = 2^a and m = 2^b by repeated single-precision multiplication, eta = 1/c.
struct TuneGrid {
  int a_first = 10, a_last = 15;
  int b_first = 4, b_last = 14;
  int c_first = 1, c_last = 81, c_step = 20;
  float ftol = 1.0f / (10.0f * 10.0f);                    // every run's tolerance
  std::array<float, 6> start = {10.0f, 10.0f, 10.0f, 9.0f, 10.0f, 10.0f};  // every run's starting point

  // Empty when the grid can run; otherwise what is wrong with it.
  std::string check() const;
  // The prompts the tuner shows (it answers all but the keystrokes itself).
  std::vector<dialogue::Prompt> dialogue() const;
};

// The tuner's fit: the files, coding and form of every run of the grid
// (annealtune's cost model), and the file of its parameter records.
extern const AnnealFit kTuneFit;
inline constexpr std::string_view kTuneParamsFile = "findbestsaparams2.out";

// The number of runs of the grid (330 for the program's own).
std::uint64_t grid_size(const TuneGrid& grid);

// Runs the tuner over the grid: seeds ran2 once, then one fit per grid point
// from the fixed starting point (10, 10, 10, 9, 10, 10), one parameter record
// per run in "findbestsaparams2.out" and seven reports per run.
void annealtune(const TuneGrid& grid = {}, const dialogue::Answers& answers = {});

}  // namespace annealing
