// annealfit6b: fits six bit weights by annealing over the neighbour pairs, showing
// the running cost and pausing five times at every cost evaluation.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::annealing_fits(), "annealfit6b", argc, argv); }
