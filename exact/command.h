// exactfit's command line and run: the proven minimum of a program's cost
// form over all real weight vectors, the weights that reach it, the gaps of a
// fit's reported points, the optima of a bit-code list, of a coding space and
// of random codes.
#pragma once

namespace exact {

// The whole program: the command line (read as every program reads its own),
// then the run; the exit status.
int main(int argc, char** argv);

}  // namespace exact
