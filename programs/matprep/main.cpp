// matprep: turns the similarity matrix "plomad74100corrected.dat" into the
// distance matrix "plomadnewdist2.dat", reporting every asymmetric pair.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::input_tools(), "matprep", argc, argv); }
