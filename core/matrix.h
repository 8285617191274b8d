// Distance matrices: 400 single-precision values, element (x, y) for amino-acid
// numbers 1..20 at place (y - 1) * 20 + (x - 1) (first index fastest).
#pragma once

#include <array>
#include <string_view>

namespace mat {

using DistanceMatrix = std::array<float, 400>;

inline constexpr int element_index(int x, int y) { return (y - 1) * 20 + (x - 1); }

// Opens the file on the unit, reads the matrix with one free-form read of 400
// reals and closes it. A '/' or null values leave elements as they were;
// returns how many elements received a value.
int read_matrix(DistanceMatrix& m, std::string_view filename, int unit);

// read_matrix for a matrix whose elements hold no value before it is read.
// A file that ends early fails with the record diagnostic; one that defines
// fewer than 400 values through '/' or nulls is rejected with the suite's own
// message naming the file and the count.
void load_matrix(DistanceMatrix& m, std::string_view filename, int unit);

// Largest element, or 0.0 when no element is positive.
float matrix_max(const DistanceMatrix& m);

// Similarity to distance (the converter): adds 7.5 to every element of `matrix`
// in place and returns 12.0 minus each shifted element, both steps rounded
// to single precision.
DistanceMatrix similarity_to_distance(DistanceMatrix& matrix);

// Writes on the unit, for x = 1..20 (outer) and y = 1..20 (inner), the
// record "aa(x) aa(y) matrix(x, y) matrix 1" when matrix(y, x) differs from
// matrix(x, y), then "aa(x) aa(y) matrix2(x, y) matrix2" when matrix2 is not
// symmetric there (free-form records).
void write_asymmetries(int unit, const DistanceMatrix& matrix, const DistanceMatrix& matrix2);

}  // namespace mat
