// annealfit6s: fits six bit weights by annealing over every pair of two sense codons.
#include "core/bitcode.h"
#include "core/cost.h"
#include "core/record.h"
#include "optim/annealfit.h"

int main() {
  rec::init();
  opt::annealfit({
      .matrix_file = "plomadnewdist2.dat",
      .matrix_shift = 0.0f,
      .maxscore = false,
      .result_file = "sa6fpnewdist.out",
      .allscores_file = "sa6fpnewdist.out",
      .coding = bits::codings::annealfit6s(),
      .form = cost::forms::annealfit6s,
      .start = opt::SimplexStart::ShiftedCopies,
      .reinject = true,
  });
  rec::stop();
}
