// annealfit6d: fits six bit weights by annealing over the neighbour pairs of two sense
// codons.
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
      .coding = bits::codings::counting_order(false),
      .form = cost::forms::annealfit6d,
      .start = opt::SimplexStart::ShiftedCopies,
      .reinject = true,
  });
  rec::stop();
}
