// codescore: fits the six bit weights of every coding of the bit-code list
// "bclist.dat" to "plomadnewdist.dat" by the fixed-step coordinate search and
// writes one result record per coding to "SCFallbcscores.out".
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::list_fits(), "codescore", argc, argv); }
