// weighprobe: a coordinate search from six typed weights over the neighbour
// pairs of "plomadnewdist2.dat", pausing after every evaluation so that each
// step can be read on the console.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::step_searches(), "weighprobe", argc, argv); }
