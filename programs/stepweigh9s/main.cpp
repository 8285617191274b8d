// stepweigh9s: a fixed-step coordinate search from typed weights, fitting the
// nine weights of the codes 001 010 100 111 over all 4096 codon pairs of
// "plomadnewdist.dat", stop codons fitted to 0 (two) or 11.0 (one); silent
// until the result.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::step_searches(), "stepweigh9s", argc, argv); }
