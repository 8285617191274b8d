// stepweigh6: a fixed-step coordinate search from typed weights, fitting the
// six weights of the codes 00 01 10 11 over all pairs of two sense codons of
// "plomadnewdist.dat", step 0.1; silent until the result.
#include "core/record.h"
#include "optim/stepsearch.h"

int main() {
  rec::init();
  stepsearch::run(stepsearch::stepweigh6);
  rec::stop();
}
