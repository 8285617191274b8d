// annealfit6s: fits six bit weights by annealing over every pair of two sense codons.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::annealing_fits(), "annealfit6s", argc, argv); }
