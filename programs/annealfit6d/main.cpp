// annealfit6d: fits six bit weights by annealing over the neighbour pairs of two sense
// codons.
#include "suite/cli.h"

int main(int argc, char** argv) { return suite::main("annealfit6d", argc, argv); }
