/*
 * Fills a Workspace in the order start_up fixes: the matrix, shifted and its maximum taken as the
 * cost model asks, then the genetic code, the codon bits and the flip table built from them.
 */
#include "families/workspace.h"

#include <cassert>

namespace families {

void read_matrix(Workspace& ws, std::string_view file, MatrixRead how) {
  mat::load_matrix(ws.scoremat, file, kMatrixUnit);
  // The shift is added before matrix_max, so a maximum of 4.0 with shift 5.5 gives 9.5.
  if (how.shift != 0.0f) {
    for (float& x : ws.scoremat) x += how.shift;
  }
  // Otherwise ws.maxscore keeps its value, 0 in a new Workspace.
  if (how.maxscore) ws.maxscore = mat::matrix_max(ws.scoremat);
}

void read_matrix(Workspace& ws, const models::CostModel& model) {
  read_matrix(ws, model.matrix_file, {.shift = model.matrix_shift, .maxscore = model.maxscore});
}

void read_code(Workspace& ws, gc::GcName name, const bits::Coding& coding, const dialogue::Answers& answers) {
  gc::read_genetic_code(ws.ugcmat, ws.ugcnummat, ws.gcfilename, name, answers);
  ws.fmat = bits::build_codon_bits(coding);
  // The flip table needs both fmat and ugcnummat, so it is built last.
  ws.xorcodemat = bits::build_flip_table(ws.fmat, coding.sense, coding.skip_stop_pairs, ws.ugcnummat);
}

void start_up(Workspace& ws, const models::CostModel& model, const dialogue::Answers& answers) {
  assert(model.coding);
  read_matrix(ws, model);
  read_code(ws, gc::GcName::Ask, *model.coding, answers);
}

}  // namespace families
