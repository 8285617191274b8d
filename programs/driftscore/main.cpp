// driftscore: scores twenty randomly diverged copies of a genetic code under six
// distance matrices into "seqscoresvdiverged.out".
#include "suite/cli.h"

int main(int argc, char** argv) { return suite::main("driftscore", argc, argv); }
