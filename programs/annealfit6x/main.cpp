// annealfit6x: fits six bit weights of a complement-sense coding by annealing over
// every pair of two sense codons, against "plomad74100corrected.dat" raised by 5.5.
#include "core/bitcode.h"
#include "core/cost.h"
#include "core/record.h"
#include "optim/annealfit.h"

int main() {
  rec::init();
  opt::annealfit({
      .matrix_file = "plomad74100corrected.dat",
      .matrix_shift = 5.5f,
      .maxscore = false,
      .result_file = "saplomadflippedbits.out",
      .allscores_file = "saallscorespflippedbits.out",
      .coding = bits::codings::annealfit6x(),
      .form = cost::forms::annealfit6x,
      .start = opt::SimplexStart::AxisPoints,
      .reinject = false,
  });
  rec::stop();
}
