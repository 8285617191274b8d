// annealfit9: fits nine bit weights of the three-bit codes 001 010 100 111 by
// annealing over every pair of two sense codons.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::annealing_fits(), "annealfit9", argc, argv); }
