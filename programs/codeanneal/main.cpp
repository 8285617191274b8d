// codeanneal: fits the six bit weights of every coding of the bit-code list
// "bclist4.dat" to "plomadnewdist2.dat" by a line search followed by repeated
// annealing schedules, without dialogue; one result record per coding in
// "allbcscores.out" and the fit reports of the final simplex in a file named
// by the coding's label.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::list_fits(), "codeanneal", argc, argv); }
