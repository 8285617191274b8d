// weighprobe2: the cost of six typed weights over the neighbour pairs of
// "plomadnewdist2.dat", shown with the number of pairs counted, then a pause.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::step_searches(), "weighprobe2", argc, argv); }
