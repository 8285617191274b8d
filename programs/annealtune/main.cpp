// annealtune: runs the annealing fit over a grid of initial temperatures, step
// budgets and cooling fractions, one parameter record per run.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::annealing_fits(), "annealtune", argc, argv); }
