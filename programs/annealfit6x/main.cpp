// annealfit6x: fits six bit weights of a complement-sense coding by annealing over
// every pair of two sense codons, against "plomad74100corrected.dat" raised by 5.5.
#include "suite/cli.h"

int main(int argc, char** argv) { return suite::main("annealfit6x", argc, argv); }
