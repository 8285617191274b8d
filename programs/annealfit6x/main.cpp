// annealfit6x: fits six bit weights of a complement-sense coding by annealing over
// every pair of two sense codons, against "plomad74100corrected.dat" raised by 5.5.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::annealing_fits(), "annealfit6x", argc, argv); }
