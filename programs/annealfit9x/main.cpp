// annealfit9x: fits nine bit weights of a complement-sense three-bit coding by
// annealing over every pair of two sense codons, each difference offset by 5.5.
#include "suite/cli.h"

int main(int argc, char** argv) { return suite::main("annealfit9x", argc, argv); }
