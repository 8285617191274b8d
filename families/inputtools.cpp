/*
 * Two one-shot converters that each read an input file, transform it and write a result file the
 * fits read, closing their units at the end.
 */
#include "families/inputtools.h"

#include "core/bitcodelist.h"
#include "core/matrix.h"
#include "core/record.h"

namespace inputtools {

void matprep() {
  rec::open_result(11, "plomadnewdist2.dat");
  rec::open(12, "plomad74100corrected.dat");
  mat::DistanceMatrix matrix{};
  mat::load_matrix(matrix, "plomad74100corrected.dat", 12);
  const mat::DistanceMatrix matrix2 = mat::similarity_to_distance(matrix);
  mat::write_asymmetries(rec::kOutUnit, matrix, matrix2);
  rec::write(11, matrix2);
  rec::close(11);
  rec::close(12);
}

void codelister() {
  rec::open_result(12, "bclist5.dat");
  rec::open(14, "bitcodelist.prn");
  // The table unit is rewound so reading starts from its first line.
  rec::rewind(14);
  bcl::BitCodeList nucbitcodelist(bcl::kTableEntries);
  nucbitcodelist.read_table(14);
  nucbitcodelist.write(12);
  rec::rewind(12);
  rec::close(12);
}

}  // namespace inputtools
