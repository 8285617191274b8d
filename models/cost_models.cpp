/*
 * Holds the table that gives each program name its cost model: the cost form, the bit coding, the
 * matrix file and shift, whether the matrix maximum is taken, and where reports go. The rows are
 * built once, on the first call of cost_models, and kept in a function-local static vector, so the
 * references that find and model_of return stay valid for the rest of the process. Lookup is a
 * linear scan by name; find returns null when no row matches, model_of throws std::logic_error.
 */
#include "models/cost_models.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace models {

namespace {

using namespace cost::forms;
using bits::codings::complement_flip;
using bits::codings::counting_order;
using bits::codings::nine_bit_complement;
using bits::codings::nine_bit_xor;
using bits::codings::shared_ag;
using bits::codings::shared_ca;

// An annealing fit: both report files, the matrix maximum only where asked.
ModelRow annealing(std::string_view program, cost::CostForm form, bits::Coding coding, std::string_view matrix,
                   float shift, bool maxscore, std::string_view result, std::string_view allscores) {
  // The result and all-scores files may be the same one, as in every annealfit6 row.
  return {program,
          {.form = form, .coding = coding, .matrix_file = matrix, .matrix_shift = shift, .maxscore = maxscore,
           .report = ReportTo::Files, .result_file = result, .allscores_file = allscores}};
}
// A probe or a fixed-step search: counting-order or nine-bit coding, the
// matrix maximum, the closing record.
ModelRow search(std::string_view program, cost::CostForm form, bits::Coding coding, std::string_view matrix) {
  // The shift and the report target are left at CostModel's defaults.
  return {program,
          {.form = form, .coding = coding, .matrix_file = matrix, .maxscore = true, .closing_record = true}};
}

// Neighbour pairs, no report, no console output: the probes' own cost.
constexpr cost::CostForm kProbeCost{.report = cost::Report::Never};

std::vector<ModelRow> make_rows() {
  // codescore and codeanneal leave coding unset, and start_up asserts that a coding is present, so
  // these two rows must not be passed to it. weighprobe2 and weighprobe3 share kProbeCost and
  // differ only in their WeightProbe rows.
  return {
      annealing("annealfit6a", pattern, shared_ag(), "plomadnewdist2.dat", 0.0f, true, "sa6fpnewdist.out",
                "sa6fpnewdist.out"),
      annealing("annealfit6s", sense, shared_ca(), "plomadnewdist2.dat", 0.0f, false, "sa6fpnewdist.out",
                "sa6fpnewdist.out"),
      annealing("annealfit6b", neighbour_paused, counting_order(false), "plomadnewdist2.dat", 0.0f, true,
                "sa6fpnewdist.out", "sa6fpnewdist.out"),
      annealing("annealfit6c", neighbour, counting_order(false), "plomadnewdist2.dat", 0.0f, true,
                "sa6fpnewdist.out", "sa6fpnewdist.out"),
      annealing("annealfit6d", neighbour_sense, counting_order(false), "plomadnewdist2.dat", 0.0f, true,
                "sa6fpnewdist.out", "sa6fpnewdist.out"),
      annealing("annealfit6x", sense, complement_flip(), "plomad74100corrected.dat", 5.5f, false,
                "saplomadflippedbits.out", "saallscorespflippedbits.out"),
      annealing("annealfit9", sense9, nine_bit_xor(true), "plomadnewdist.dat", 0.0f, false, "sapnormnegdist.out",
                "saallscorespnormnegdist.out"),
      annealing("annealfit9x", sense9_offset, nine_bit_complement(), "plomad74100.dat", 0.0f, false,
                "saplomadflippedbits.out", "saallscorespflippedbits.out"),
      annealing("annealtune", sense, counting_order(true), "plomadnewdist.dat", 0.0f, false, "sasearch6fs.out",
                "sasearchallscores6fs2.out"),
      {"codescore",
       {.form = sense_unreported, .list_skips_stop_pairs = true, .matrix_file = "plomadnewdist.dat",
        .maxscore = false, .report = ReportTo::Nothing}},
      {"codeanneal",
       {.form = neighbour_result_only, .list_skips_stop_pairs = false, .matrix_file = "plomadnewdist2.dat",
        .maxscore = true, .report = ReportTo::LabelFile}},
      search("weighprobe", neighbour_summary, counting_order(false), "plomadnewdist2.dat"),
      search("weighprobe2", kProbeCost, counting_order(false), "plomadnewdist2.dat"),
      search("weighprobe3", kProbeCost, counting_order(false), "plomadnewdist2.dat"),
      search("stepweigh6", sense_unreported, counting_order(false), "plomadnewdist.dat"),
      search("stepweigh6p", neighbour_sense_unreported, counting_order(false), "plomadnewdist2.dat"),
      search("stepweigh9", sense9_unreported, nine_bit_xor(false), "plomadnewdist.dat"),
      search("stepweigh9s", all_pairs9_unreported, nine_bit_xor(false), "plomadnewdist.dat"),
      // The step-memory search runs until stopped: no closing record.
      {"stepweigh6v",
       {.form = sense_unreported, .coding = counting_order(false), .matrix_file = "plomadnewdist.dat",
        .maxscore = true}},
  };
}

}  // namespace

std::span<const ModelRow> cost_models() {
  // A function-local static is initialised on the first call, which lets namespace-scope constants
  // in other files call model_of during their own static initialisation whatever the order in
  // which files are initialised.
  static const std::vector<ModelRow> rows = make_rows();
  return rows;
}

const CostModel* find(std::string_view program) {
  // With duplicate names the first row wins.
  for (const ModelRow& row : cost_models())
    if (row.program == program) return &row.model;
  return nullptr;
}

const CostModel& model_of(std::string_view program) {
  const CostModel* model = find(program);
  // A name missing from the table throws here; for constants such as probes::weighprobe this
  // happens during static initialisation, before main.
  if (model == nullptr) throw std::logic_error(std::string(program) + ": no cost model");
  return *model;
}

}  // namespace models
