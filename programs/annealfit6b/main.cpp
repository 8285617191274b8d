// annealfit6b: fits six bit weights by annealing over the neighbour pairs, showing
// the running cost and pausing five times at every cost evaluation.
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
      .form = cost::forms::annealfit6b,
      .start = opt::SimplexStart::ShiftedCopies,
      .reinject = true,
  });
  rec::stop();
}
