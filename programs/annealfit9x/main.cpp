// annealfit9x: fits nine bit weights of a complement-sense three-bit coding by
// annealing over every pair of two sense codons, each difference offset by 5.5.
#include "core/bitcode.h"
#include "core/cost.h"
#include "core/record.h"
#include "optim/annealfit.h"

int main() {
  rec::init();
  opt::annealfit({
      .matrix_file = "plomad74100.dat",
      .matrix_shift = 0.0f,
      .maxscore = false,
      .result_file = "saplomadflippedbits.out",
      .allscores_file = "saallscorespflippedbits.out",
      .coding = bits::codings::annealfit9x(),
      .form = cost::forms::annealfit9x,
      .start = opt::SimplexStart::AxisPoints,
      .reinject = false,
  });
  rec::stop();
}
