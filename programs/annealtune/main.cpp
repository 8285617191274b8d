// annealtune: runs the annealing fit over a grid of initial temperatures, step
// budgets and cooling fractions, one parameter record per run.
#include "suite/cli.h"

int main(int argc, char** argv) { return suite::main("annealtune", argc, argv); }
