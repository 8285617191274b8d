// What every fitting family holds once it has started: the distance matrix
// and its maximum, the genetic code, the codon bits and the flip table of the
// coding being fitted. The cost function keeps references into it, so it
// outlives every cost function built on it.
#pragma once

#include <string>
#include <string_view>

#include "core/bitcode.h"
#include "core/genetic_code.h"
#include "core/matrix.h"
#include "core/units.h"
#include "models/cost_models.h"

namespace families {

inline constexpr int kMatrixUnit = units::kMatrix;

struct Workspace {
  mat::DistanceMatrix scoremat{};
  float maxscore = 0.0f;  // 0 unless the matrix maximum was asked for
  gc::CodonTable ugcmat{};
  gc::AminoNumbers ugcnummat{};
  std::string gcfilename;
  bits::CodonBits fmat{};
  bits::FlipTable xorcodemat{};
};

// How the matrix is read: a shift added to every element before any use, and
// whether its maximum is taken (after the shift) for the cost.
struct MatrixRead {
  float shift = 0.0f;
  bool maxscore = true;
};

// Reads the matrix file on unit 13 as `how` says.
void read_matrix(Workspace& ws, std::string_view file, MatrixRead how = {});
// Reads a program's matrix as its cost model says: its file, shift and
// whether its maximum is taken.
void read_matrix(Workspace& ws, const models::CostModel& model);

// Reads the genetic code (asked for, or "ugc.dat") on unit 11 and numbers it,
// then builds the codon bits and the flip table of `coding`.
void read_code(Workspace& ws, gc::GcName name, const bits::Coding& coding, const dialogue::Answers& answers = {});

// The start-up of the weight probes and step searches: the matrix as the
// program's cost model says, then the genetic code asked for and the flip
// table of the model's coding.
void start_up(Workspace& ws, const models::CostModel& model, const dialogue::Answers& answers);

}  // namespace families
