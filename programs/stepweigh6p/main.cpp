// stepweigh6p: a fixed-step coordinate search from typed weights, fitting the
// six weights of the codes 00 01 10 11 over the neighbour pairs of two sense
// codons of "plomadnewdist2.dat", step 0.01; a line and a pause after every pass.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::step_searches(), "stepweigh6p", argc, argv); }
