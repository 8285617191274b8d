// annealfit6a: fits the six bit weights of its two-bit coding by annealing, over the
// codon pairs whose flip string touches the bits of exactly one base.
#include "core/bitcode.h"
#include "core/cost.h"
#include "core/record.h"
#include "optim/annealfit.h"

int main() {
  rec::init();
  opt::annealfit({
      .matrix_file = "plomadnewdist2.dat",
      .matrix_shift = 0.0f,
      .maxscore = true,
      .result_file = "sa6fpnewdist.out",
      .allscores_file = "sa6fpnewdist.out",
      .coding = bits::codings::annealfit6a(),
      .form = cost::forms::annealfit6a,
      .start = opt::SimplexStart::ShiftedCopies,
      .reinject = true,
  });
  rec::stop();
}
