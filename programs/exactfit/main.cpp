// exactfit: the proven minimum of a program's cost form over all real weight
// vectors, the weights that reach it, the gaps of a fit's reported points, the
// optima of a bit-code list, of a coding space and of random codes. Command
// line only (see --help).
#include "exact/command.h"

int main(int argc, char** argv) { return exact::main(argc, argv); }
