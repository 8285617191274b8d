// annealfit6c: fits six bit weights by annealing over the neighbour pairs.
#include "suite/cli.h"

int main(int argc, char** argv) { return suite::main("annealfit6c", argc, argv); }
