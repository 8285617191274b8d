// stepweigh9: a fixed-step coordinate search from typed weights, fitting the
// nine weights of the codes 001 010 100 111 over all pairs of two sense codons
// of "plomadnewdist.dat", step 0.1; silent until the result.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::step_searches(), "stepweigh9", argc, argv); }
