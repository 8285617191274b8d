// annealfit6c: fits six bit weights by annealing over the neighbour pairs.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::annealing_fits(), "annealfit6c", argc, argv); }
