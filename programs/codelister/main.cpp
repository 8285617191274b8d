// codelister: turns the table "bitcodelist.prn" (8152 codings, one per line,
// the twelve codes position-major) into the bit-code list "bclist5.dat" (one
// code per line, nucleotide-major). Every table line is read before the list
// is written, so a short table leaves the list file as it was.
#include "suite/cli.h"
#include "suite/families.h"

int main(int argc, char** argv) { return suite::main(suite::input_tools(), "codelister", argc, argv); }
