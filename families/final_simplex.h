// The console records of an annealing fit's schedule: one pair per
// temperature step, and the block that ends the fit, the final simplex.
#pragma once

#include <cstdint>
#include <span>

#include "algo/amebsa.h"
#include "core/cost.h"

namespace families {

// The records of one schedule step: "T: " temptr, then "pb: " pb " yb: " yb
// (an algo::StepReport).
void write_schedule_step(float temptr, std::span<const float> pb, float yb);

enum class VertexRecords : std::uint8_t {
  Written,  // each vertex's weights and its cost evaluated afresh
  Left,     // only the empty record after each vertex (the tuner)
};

// "******final output********", "y: " with the vertex costs, an empty record,
// "p:", then per vertex its record "(n(F8.5,A1),A6,F10.4)" with "diff: " and a
// fresh cost (report switch off), as `vertex_records` says, and an empty record.
void write_final_simplex(const algo::Simplex& s, const cost::Funk& funk, VertexRecords vertex_records);

}  // namespace families
