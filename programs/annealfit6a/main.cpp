// annealfit6a: fits the six bit weights of its two-bit coding by annealing, over the
// codon pairs whose flip string touches the bits of exactly one base.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::annealing_fits(), "annealfit6a", argc, argv); }
