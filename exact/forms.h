// The cost forms that exactfit can fit: one row for every program of the
// program table that fits weights, named by that program and holding what the
// table gives it (form, coding, matrix file with its shift and maximum, where
// its fit reports go).
#pragma once

#include <span>
#include <string_view>

#include "suite/catalog.h"

namespace exact {

using ReportTo = suite::ReportTo;

struct FormRow : suite::CostModel {
  std::string_view program;

  bool takes_list_coding() const { return !coding.has_value(); }
};

std::span<const FormRow> form_rows();
// The row of a program, or nullptr when no program of that name has a cost form.
const FormRow* find_form(std::string_view program);

}  // namespace exact
