/*
 * Lists the fittable forms, one FormRow per cost model in model order, and finds one by program
 * name.
 */
#include "exact/forms.h"

#include <vector>

namespace exact {

namespace {

std::vector<FormRow> make_rows() {
  std::vector<FormRow> rows;
  for (const models::ModelRow& row : models::cost_models()) rows.push_back(FormRow{row.model, row.program});
  return rows;
}

}  // namespace

std::span<const FormRow> form_rows() {
  // Built on first call and kept, so spans and find_form's pointers stay valid.
  static const std::vector<FormRow> rows = make_rows();
  return rows;
}

const FormRow* find_form(std::string_view program) {
  for (const FormRow& row : form_rows())
    if (row.program == program) return &row;
  return nullptr;
}

}  // namespace exact
