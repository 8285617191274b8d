// stepweigh6: a fixed-step coordinate search from typed weights, fitting the
// six weights of the codes 00 01 10 11 over all pairs of two sense codons of
// "plomadnewdist.dat", step 0.1; silent until the result.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::step_searches(), "stepweigh6", argc, argv); }
