// matprep: turns the similarity matrix "plomad74100corrected.dat" into the
// distance matrix "plomadnewdist2.dat", reporting every asymmetric pair.
#include "core/matrix.h"
#include "core/record.h"

int main() {
  rec::init();
  rec::open_result(11, "plomadnewdist2.dat");
  rec::open(12, "plomad74100corrected.dat");
  mat::DistanceMatrix matrix{};
  mat::load_matrix(matrix, "plomad74100corrected.dat", 12);
  const mat::DistanceMatrix matrix2 = mat::similarity_to_distance(matrix);
  mat::write_asymmetries(rec::kOutUnit, matrix, matrix2);
  rec::write(11, matrix2);
  rec::close(11);
  rec::close(12);
  rec::stop();
}
