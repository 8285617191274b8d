// annealtune: runs the annealing fit over a grid of initial temperatures, step
// budgets and cooling fractions, one parameter record per run.
#include "core/record.h"
#include "optim/annealfit.h"

int main() {
  rec::init();
  opt::annealtune();
  rec::stop();
}
