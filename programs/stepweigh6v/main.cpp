// stepweigh6v: improves six typed weights one at a time, each with a step of
// its own that is reversed when its move does not lower the cost, and writes a
// report block to "nfsearchv2.out" at every new lowest cost. Runs until the
// cost falls to 1.0 or below, in practice until it is interrupted.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::step_searches(), "stepweigh6v", argc, argv); }
