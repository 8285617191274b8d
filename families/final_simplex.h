// The console block that ends an annealing fit: the final simplex.
#pragma once

#include <cstdint>

#include "algo/amebsa.h"
#include "core/cost.h"

namespace families {

enum class VertexRecords : std::uint8_t {
  Written,  // each vertex's weights and its cost evaluated afresh
  Left,     // only the empty record after each vertex (the tuner)
};

// "******final output********", "y: " with the vertex costs, an empty record,
// "p:", then per vertex its record "(n(F8.5,A1),A6,F10.4)" with "diff: " and a
// fresh cost (report switch off), as `vertex_records` says, and an empty record.
void write_final_simplex(const algo::Simplex& s, const cost::Funk& funk, VertexRecords vertex_records);

}  // namespace families
