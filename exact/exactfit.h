// exactfit's work: the inputs of a form, the proven optimum of one coding, the
// TSV lines, the fit report of the optimal weights, the gaps of the points of a
// result file and the optima of a bit-code list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitcode.h"
#include "core/genetic_code.h"
#include "core/matrix.h"
#include "exact/codings.h"
#include "exact/forms.h"
#include "exact/lad.h"

namespace exact {

// What one run fits against: the genetic code and the matrix (shifted as the
// program shifts it), with the names that the TSV shows.
struct Inputs {
  std::string code_file;
  std::string matrix_file;
  gc::AminoNumbers numbers{};
  mat::DistanceMatrix matrix{};
  float maxscore = 0.0f;
};

// Reads the code table and the matrix (both files must exist; faulty ones are
// rejected as the programs reject them).
Inputs load_inputs(const FormRow& row, std::string_view code_file, std::string_view matrix_file);

// A list program's coding from its 24 bits (T, C, A, G at position 1, then
// positions 2 and 3); nothing when the text is not 24 characters of 0 and 1.
std::optional<bits::Coding> list_coding(const FormRow& row, std::string_view bits24);

// A text for a one-line message: bytes outside printable ASCII, and the
// backslash, as \xNN.
std::string visible_text(std::string_view text);

// The codes of a coding, position-major, as one string (24 or 36 characters).
std::string coding_text(const bits::Coding& coding);

struct Fit {
  std::string coding;
  int pairs = 0;
  Optimum optimum;
  std::vector<float> weights_f32;  // the optimal weights rounded to single precision
  float cost_f32 = 0.0f;           // the production cost of weights_f32
};

// The proven optimum of the form for one coding (solved cold, or by a solver
// that carries its basis from one coding to the next).
Fit fit(const FormRow& row, const Inputs& in, const bits::Coding& coding);
// The same, by a solver that runs a sequence of fits.
Fit fit(const FormRow& row, const Inputs& in, const bits::Coding& coding, Solver& solver);

std::string tsv_header(int nweights);
std::string tsv_line(const FormRow& row, const Inputs& in, const Fit& f);

// Writes the form's fit report of the single-precision optimal weights to the
// files the program writes it to (for the batch annealer, the file named by
// the coding's label); console output and pauses of the form are left out.
void write_report(const FormRow& row, const Inputs& in, const bits::Coding& coding, const Fit& f);

// A point that a result file reports: its weights and the cost it gives.
struct ReportedPoint {
  std::string kind;  // "simplex" (a final simplex record), "report" (a fit report) or "search"
  std::vector<float> weights = {};
  float cost = 0.0f;
};

// The final simplex records ("... diff: cost") and the first records of the
// fit reports of a file (and the weights and cost records of the step-memory
// search's report blocks), in file order; in a file that holds none, with
// `closing_record`, the record that closes a step search's transcript (its
// best weights and cost).
std::vector<ReportedPoint> read_points(std::string_view filename, int nweights, bool closing_record);

// The gap lines: header, then per point its number, kind, reported cost, the
// optimum and the relative gap (cost - optimum) / optimum.
std::vector<std::string> gap_lines(const std::vector<ReportedPoint>& points, const mpq_class& optimum);

// The TSV lines of every coding of a bit-code list (placeholders skipped),
// ranked by optimum (equal optima in list order), header first.
std::vector<std::string> list_lines(const FormRow& row, const Inputs& in, std::string_view list_file);

// Console output: one record per call.
using LineSink = std::function<void(const std::string&)>;

// Whether the form codes each base in two bits (24-bit codings): the list
// programs' forms and the fixed codings of two bits.
bool has_two_bit_coding(const FormRow& row);
// The form's coding with the codes of `coding` (its own flip sense and
// stop-pair treatment).
bits::Coding coding_of(const FormRow& row, Code24 coding);
// The 24 bits of a two-bit coding.
Code24 code24_of(const bits::Coding& coding);

// The proven optimum of one class of a coding space.
struct ClassFit {
  CodingClass coding_class;
  int pairs = 0;
  Optimum optimum;
};

// Every class of the space fitted (one solver for the sequence), in class
// order; `progress_what` names the counted things on the progress line
// (nothing: no progress line).
std::vector<ClassFit> fit_classes(const FormRow& row, const Inputs& in, CodingSpace space,
                                  std::string_view progress_what);

// The ranks of the classes: by optimum, equal optima in class order.
std::vector<std::size_t> class_ranking(const std::vector<ClassFit>& fits);

// --all-codings: header, then one line per class (form, code, matrix,
// representative, class size, pairs, optimum, weights), ranked; with
// `expand`, one line per coding of the space with its class's optimum and its
// own weights, ranked by optimum and then by coding.
void all_codings_lines(const FormRow& row, const Inputs& in, CodingSpace space, bool expand, const LineSink& out);

struct RandomCodesRun {
  std::uint64_t count = 0;  // N
  std::uint64_t seed = 0;   // S
  std::uint64_t first = 1;  // K: codes K .. K + N - 1
  std::optional<CodingSpace> space;   // the best over this space's classes, or
  std::optional<bits::Coding> coding;  // this coding
  std::optional<std::string> write_codes;  // a folder for the random codes' tables
};

// The amino-acid count below which a code's blocks cannot be permuted.
inline constexpr int kMinAminoAcids = 2;

// --random-codes: header, line 0 (the given code), one line per random code
// (index, permutation, optimum, coding, then the coding's optimal weights),
// then the closing summary line.
void random_codes_lines(const FormRow& row, const Inputs& in, const RandomCodesRun& run, const LineSink& out);

}  // namespace exact
