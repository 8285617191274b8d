// stepweigh9: a fixed-step coordinate search from typed weights, fitting the
// nine weights of the codes 001 010 100 111 over all pairs of two sense codons
// of "plomadnewdist.dat", step 0.1; silent until the result.
#include "core/record.h"
#include "optim/stepsearch.h"

int main() {
  rec::init();
  stepsearch::run(stepsearch::stepweigh9);
  rec::stop();
}
