// The cost forms that exactfit can fit: one row for every program that fits
// weights, named by that program and holding its cost model
// (models/cost_models.h: form, coding, matrix file with its shift and
// maximum, where its fit reports go).
#pragma once

#include <span>
#include <string_view>

#include "models/cost_models.h"

namespace exact {

using ReportTo = models::ReportTo;

struct FormRow : models::CostModel {
  std::string_view program;

  bool takes_list_coding() const { return !coding.has_value(); }
};

std::span<const FormRow> form_rows();
// The row of a program, or nullptr when no program of that name has a cost form.
const FormRow* find_form(std::string_view program);

}  // namespace exact
