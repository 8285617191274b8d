// The cost models of the programs that fit weights, one row per program:
// the form, the coding, the matrix file it reads (with its shift and whether
// the matrix maximum is what one-stop pairs are fitted to) and where its fit
// reports go. This is the one place of those facts: the family presets that
// run the programs take them from here (each holds its program's row and
// adds only what the model does not say), and the program table and the
// exact optimum (exact/) read them from here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/bitcode.h"
#include "core/cost_form.h"

namespace models {

// Where a fitting program's fit reports go.
enum class ReportTo : std::uint8_t {
  Nothing,    // it never writes a fit report
  Files,      // its result file (units::kResult) and all-scores file (units::kAllScores)
  LabelFile,  // a file named by the coding's 24-character label (the batch annealer)
};

// What a fitting program's cost is, and whether its console transcript ends
// with the record of its best weights and cost.
struct CostModel {
  cost::CostForm form;
  std::optional<bits::Coding> coding = std::nullopt;  // none: every entry of the bit-code list gives one
  bool list_skips_stop_pairs = false;  // list programs: pairs with a stop codon get no entry
  std::string_view matrix_file;
  float matrix_shift = 0.0f;
  bool maxscore = false;
  ReportTo report = ReportTo::Nothing;
  std::string_view result_file = {};
  std::string_view allscores_file = {};
  bool closing_record = false;  // the searches and probes; not the step-memory search, which runs until stopped

  bool operator==(const CostModel&) const = default;
};

struct ModelRow {
  std::string_view program;
  CostModel model;
};

// The rows in the order of the program table.
std::span<const ModelRow> cost_models();
// The model of a program, or nullptr when no program of that name fits weights.
const CostModel* find(std::string_view program);
// The model of a program that fits weights (a preset's row): throws
// std::logic_error when there is none.
const CostModel& model_of(std::string_view program);

}  // namespace models
