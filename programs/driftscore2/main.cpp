// driftscore2: scores twenty randomly diverged copies of a genetic code under
// six distance matrices into "seqscoresvdiverged2.out"; the fourth matrix is
// computed from the similarity matrix rather than read.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::divergence_scorers(), "driftscore2", argc, argv); }
