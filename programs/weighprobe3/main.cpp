// weighprobe3: the paused coordinate search of weighprobe, showing the running
// cost and pausing after each first base inside every evaluation.
#include "suite/cli.h"

int main(int argc, char** argv) { return suite::main("weighprobe3", argc, argv); }
