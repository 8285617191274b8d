// annealfit9: fits nine bit weights of the three-bit codes 001 010 100 111 by
// annealing over every pair of two sense codons.
#include "core/bitcode.h"
#include "core/cost.h"
#include "core/record.h"
#include "optim/annealfit.h"

int main() {
  rec::init();
  opt::annealfit({
      .matrix_file = "plomadnewdist.dat",
      .matrix_shift = 0.0f,
      .maxscore = false,
      .result_file = "sapnormnegdist.out",
      .allscores_file = "saallscorespnormnegdist.out",
      .coding = bits::codings::annealfit9(),
      .form = cost::forms::annealfit9,
      .start = opt::SimplexStart::AxisPoints,
      .reinject = false,
  });
  rec::stop();
}
