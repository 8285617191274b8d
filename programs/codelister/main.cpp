// codelister: turns the table "bitcodelist.prn" (8152 codings, one per line,
// the twelve codes position-major) into the bit-code list "bclist5.dat" (one
// code per line, nucleotide-major). Every table line is read before the list
// is written, so a short table leaves the list file as it was.
#include "core/bitcodelist.h"
#include "core/record.h"

int main() {
  rec::init();
  rec::open_result(12, "bclist5.dat");
  rec::open(14, "bitcodelist.prn");
  rec::rewind(14);

  bcl::BitCodeList nucbitcodelist(bcl::kTableEntries);
  nucbitcodelist.read_table(14);
  nucbitcodelist.write(12);

  rec::rewind(12);
  rec::close(12);
  rec::stop();
}
