// Distance matrices: 400 single-precision values, element (x, y) for amino-acid
// numbers 1..20 at place (y - 1) * 20 + (x - 1) (first index fastest).
#pragma once

#include <array>
#include <string_view>

namespace mat {

using DistanceMatrix = std::array<float, 400>;

inline constexpr int element_index(int x, int y) { return (y - 1) * 20 + (x - 1); }

// Opens the file on the unit, fills the matrix with one free-form read of 400
// reals and closes it. A file that ends early fails with the record
// diagnostic; one that defines fewer than 400 values through '/' or nulls is
// rejected with the suite's own message naming the file and the count.
void load_matrix(DistanceMatrix& m, std::string_view filename, int unit);

// Largest element, or 0.0 when no element is positive.
float matrix_max(const DistanceMatrix& m);

}  // namespace mat
