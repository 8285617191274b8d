// The interactive annealing fits and the annealing parameter tuner.
//
// The eight annealing fits are one program body: start-up (result files,
// distance matrix, keystroke seeding, genetic code, flip table), the dialogue,
// the starting simplex, the temperature schedule, the final simplex on the
// console and one fit report per vertex. What differs between them is data,
// one AnnealFit row per program below; the program table (suite/catalog.cpp)
// names each program's row.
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

#include "core/bitcode.h"
#include "core/cost_form.h"
#include "core/dialogue.h"

namespace annealing {

enum class SimplexStart : std::uint8_t {
  // Rows 2..mp are copies of row 1, and vertex i + 1 has weight i raised by 1.0.
  ShiftedCopies,
  // Vertex i (2..ndim) is the first starting weight on axis i, 0 elsewhere;
  // vertex mp is the zero vector. Starting weights 2..ndim enter vertex 1 only.
  AxisPoints,
};

// One annealing fit program. The number of weights is form.nweights (6 or 9);
// the coding must have as many bits (width 2 or 3).
struct AnnealFit {
  std::string_view matrix_file;     // read on unit 13 right after the result file is opened
  float matrix_shift = 0.0f;        // added to every element before any use
  bool maxscore = true;             // matrix maximum computed and handed to the cost
  std::string_view result_file;     // unit 12, opened first
  std::string_view allscores_file;  // unit 14, opened after the matrix; may name the result file
  bits::Coding coding;
  cost::CostForm form;
  SimplexStart start = SimplexStart::ShiftedCopies;
  bool reinject = true;  // re-inject the best point into vertex 3 (see algo::anneal_schedule)

  // Empty when the row can run; otherwise what is wrong with it.
  std::string check() const;
  // The prompts in the order the program asks them.
  std::vector<dialogue::Prompt> dialogue() const;
};

// The eight annealing fit programs. Five fit six weights from shifted copies
// of the typed point on "plomadnewdist2.dat" into "sa6fpnewdist.out"; three
// fit from points on the axes, without re-injection and without the maximum.
inline const AnnealFit kAnnealfit6a{.matrix_file = "plomadnewdist2.dat", .maxscore = true,
                                .result_file = "sa6fpnewdist.out", .allscores_file = "sa6fpnewdist.out",
                                .coding = bits::codings::shared_ag(), .form = cost::forms::pattern,
                                .start = SimplexStart::ShiftedCopies, .reinject = true};
inline const AnnealFit kAnnealfit6s{.matrix_file = "plomadnewdist2.dat", .maxscore = false,
                                .result_file = "sa6fpnewdist.out", .allscores_file = "sa6fpnewdist.out",
                                .coding = bits::codings::shared_ca(), .form = cost::forms::sense,
                                .start = SimplexStart::ShiftedCopies, .reinject = true};
inline const AnnealFit kAnnealfit6b{.matrix_file = "plomadnewdist2.dat", .maxscore = true,
                                .result_file = "sa6fpnewdist.out", .allscores_file = "sa6fpnewdist.out",
                                .coding = bits::codings::counting_order(false), .form = cost::forms::neighbour_paused,
                                .start = SimplexStart::ShiftedCopies, .reinject = true};
inline const AnnealFit kAnnealfit6c{.matrix_file = "plomadnewdist2.dat", .maxscore = true,
                                .result_file = "sa6fpnewdist.out", .allscores_file = "sa6fpnewdist.out",
                                .coding = bits::codings::counting_order(false), .form = cost::forms::neighbour,
                                .start = SimplexStart::ShiftedCopies, .reinject = true};
inline const AnnealFit kAnnealfit6d{.matrix_file = "plomadnewdist2.dat", .maxscore = true,
                                .result_file = "sa6fpnewdist.out", .allscores_file = "sa6fpnewdist.out",
                                .coding = bits::codings::counting_order(false), .form = cost::forms::neighbour_sense,
                                .start = SimplexStart::ShiftedCopies, .reinject = true};
inline const AnnealFit kAnnealfit6x{.matrix_file = "plomad74100corrected.dat", .matrix_shift = 5.5f, .maxscore = false,
                                .result_file = "saplomadflippedbits.out", .allscores_file = "saallscorespflippedbits.out",
                                .coding = bits::codings::complement_flip(), .form = cost::forms::sense,
                                .start = SimplexStart::AxisPoints, .reinject = false};
inline const AnnealFit kAnnealfit9{.matrix_file = "plomadnewdist.dat", .matrix_shift = 0.0f, .maxscore = false,
                                .result_file = "sapnormnegdist.out", .allscores_file = "saallscorespnormnegdist.out",
                                .coding = bits::codings::nine_bit_xor(true), .form = cost::forms::sense9,
                                .start = SimplexStart::AxisPoints, .reinject = false};
inline const AnnealFit kAnnealfit9x{.matrix_file = "plomad74100.dat", .matrix_shift = 0.0f, .maxscore = false,
                                .result_file = "saplomadflippedbits.out", .allscores_file = "saallscorespflippedbits.out",
                                .coding = bits::codings::nine_bit_complement(), .form = cost::forms::sense9_offset,
                                .start = SimplexStart::AxisPoints, .reinject = false};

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

// The tuner's fit: the files, coding and form of every run of the grid, and
// the file of its parameter records.
inline const AnnealFit kTuneFit{.matrix_file = "plomadnewdist.dat", .matrix_shift = 0.0f, .maxscore = false,
                                .result_file = "sasearch6fs.out", .allscores_file = "sasearchallscores6fs2.out",
                                .coding = bits::codings::counting_order(true), .form = cost::forms::sense,
                                .start = SimplexStart::ShiftedCopies, .reinject = true};
inline constexpr std::string_view kTuneParamsFile = "findbestsaparams2.out";

// The number of runs of the grid (330 for the program's own).
std::uint64_t grid_size(const TuneGrid& grid);

// Runs the tuner over the grid: seeds ran2 once, then one fit per grid point
// from the fixed starting point (10, 10, 10, 9, 10, 10), one parameter record
// per run in "findbestsaparams2.out" and seven reports per run.
void annealtune(const TuneGrid& grid = {}, const dialogue::Answers& answers = {});

}  // namespace annealing
