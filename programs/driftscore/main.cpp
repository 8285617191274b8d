// driftscore: scores twenty randomly diverged copies of a genetic code under six
// distance matrices into "seqscoresvdiverged.out".
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::divergence_scorers(), "driftscore", argc, argv); }
