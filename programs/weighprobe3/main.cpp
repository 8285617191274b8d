// weighprobe3: the paused coordinate search of weighprobe, showing the running
// cost and pausing after each first base inside every evaluation.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::step_searches(), "weighprobe3", argc, argv); }
