// annealfit9x: fits nine bit weights of a complement-sense three-bit coding by
// annealing over every pair of two sense codons, each difference offset by 5.5.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::annealing_fits(), "annealfit9x", argc, argv); }
