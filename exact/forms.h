// The cost forms that exactfit can fit, each named by the program whose form
// it is: the form, the matrix file the program reads (with its shift and
// whether it hands the matrix maximum to the cost), its coding and the files
// its fit reports go to. This table is the one place that ties exactfit to the
// programs' own definitions.
#pragma once

#include <span>
#include <string_view>

#include "core/bitcode.h"
#include "core/cost.h"

namespace exact {

enum class ReportTo : unsigned char {
  Nothing,    // the program never writes a fit report
  Files,      // its result file (unit 12) and all-scores file (unit 14)
  LabelFile,  // a file named by the coding's 24-character label (the batch annealer)
};

struct FormRow {
  std::string_view program;
  cost::CostForm form;
  std::string_view matrix_file;
  float matrix_shift = 0.0f;
  bool maxscore = false;  // the matrix maximum is what one-stop pairs are fitted to
  // The program's own coding, or nullptr for a list program (coding given as 24 bits).
  bits::Coding (*coding)() = nullptr;
  bool list_skips_stop_pairs = false;  // list programs: stop pairs skipped in the flip table
  ReportTo report = ReportTo::Nothing;
  std::string_view result_file = {};
  std::string_view allscores_file = {};

  bool takes_list_coding() const { return coding == nullptr; }
};

std::span<const FormRow> form_rows();
// The row of a program, or nullptr when no program of that name has a cost form.
const FormRow* find_form(std::string_view program);

}  // namespace exact
