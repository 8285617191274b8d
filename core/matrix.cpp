/*
 * Loads 20×20 amino-acid matrices from files through the record layer and works on matrices
 * already in memory. load_matrix builds on read_matrix and rejects a file that leaves any element
 * undefined. The other helpers find the largest element, convert similarities to distances, and
 * report asymmetric pairs. All of them place elements with element_index.
 */
#include "core/matrix.h"

#include <span>
#include <string>

#include "core/genetic_code.h"
#include "core/record.h"

namespace mat {

int read_matrix(DistanceMatrix& m, std::string_view filename, int unit) {
  rec::open(unit, filename);
  // One free-form read fills up to all 400 elements and returns how many received a value.
  const int defined = rec::read(unit, std::span<float>(m));
  rec::close(unit);
  return defined;
}

void load_matrix(DistanceMatrix& m, std::string_view filename, int unit) {
  const int defined = read_matrix(m, filename, unit);
  if (defined < static_cast<int>(m.size())) {
    // A slash or null values left elements without a value: nothing may be
    // computed from such a matrix.
    std::string name(filename);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    rec::reject("matrix file \"" + name + "\" defines only " + std::to_string(defined) + " of its " +
                std::to_string(m.size()) + " values");
  }
}

float matrix_max(const DistanceMatrix& m) {
  float best = 0.0f;
  // Starting from 0.0 means a matrix with no positive element gives 0.0.
  for (int x = 1; x <= 20; ++x) {
    for (int y = 1; y <= 20; ++y) {
      const float v = m[element_index(x, y)];
      if (v > best) best = v;
    }
  }
  return best;
}

DistanceMatrix similarity_to_distance(DistanceMatrix& matrix) {
  DistanceMatrix distance{};
  // Both steps run in float. For example, -4 becomes 3.5 and then distance 8.5, and the caller's
  // matrix keeps the shifted 3.5.
  for (float& v : matrix) v = v + 7.5f;
  for (std::size_t k = 0; k < matrix.size(); ++k) distance[k] = 12.0f - matrix[k];
  return distance;
}

void write_asymmetries(int unit, const DistanceMatrix& matrix, const DistanceMatrix& matrix2) {
  for (int x = 1; x <= 20; ++x) {
    for (int y = 1; y <= 20; ++y) {
      const char* ax = gc::kAminoNames[static_cast<std::size_t>(x - 1)];
      const char* ay = gc::kAminoNames[static_cast<std::size_t>(y - 1)];
      const int xy = element_index(x, y);
      const int yx = element_index(y, x);
      // A pair that differs is reported twice, once as (x, y) and once as (y, x).
      if (matrix[yx] != matrix[xy]) rec::write(unit, ax, ay, matrix[xy], "matrix 1");
      if (matrix2[yx] != matrix2[xy]) rec::write(unit, ax, ay, matrix2[xy], "matrix2");
    }
  }
}

}  // namespace mat
