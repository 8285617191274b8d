#include "families/workspace.h"

namespace families {

void read_matrix(Workspace& ws, std::string_view file, MatrixRead how) {
  mat::load_matrix(ws.scoremat, file, kMatrixUnit);
  if (how.shift != 0.0f) {
    for (float& x : ws.scoremat) x += how.shift;
  }
  if (how.maxscore) ws.maxscore = mat::matrix_max(ws.scoremat);
}

void read_code(Workspace& ws, gc::GcName name, const bits::Coding& coding, const dialogue::Answers& answers) {
  gc::read_genetic_code(ws.ugcmat, ws.ugcnummat, ws.gcfilename, name, answers);
  ws.fmat = bits::build_codon_bits(coding);
  ws.xorcodemat = bits::build_flip_table(ws.fmat, coding.sense, coding.skip_stop_pairs, ws.ugcnummat);
}

void start_up(Workspace& ws, std::string_view matrix_file, const bits::Coding& coding,
              const dialogue::Answers& answers) {
  read_matrix(ws, matrix_file);
  read_code(ws, gc::GcName::Ask, coding, answers);
}

}  // namespace families
