/*
 * Writes the console records of an annealing fit: the temperature and best-point pair of each
 * schedule step, and the final simplex block with its vertex costs and, when asked, each vertex's
 * weights and a freshly computed cost.
 */
#include "families/final_simplex.h"

#include <cassert>
#include <string_view>

#include "core/record.h"

namespace families {

namespace {

std::string_view vertex_format(int ndim) {
  // Only six and nine weights have a record format here.
  assert(ndim == 6 || ndim == 9);
  return ndim == 9 ? "(9(F8.5,A1),A6,F10.4)" : "(6(F8.5,A1),A6,F10.4)";
}

}  // namespace

void write_schedule_step(float temptr, std::span<const float> pb, float yb) {
  rec::write(rec::kOutUnit, "T: ", temptr);
  rec::write(rec::kOutUnit, "pb: ", pb, " yb: ", yb);
}

void write_final_simplex(const algo::Simplex& s, const cost::Funk& funk, VertexRecords vertex_records) {
  rec::write(rec::kOutUnit, "******final output********");
  rec::write(rec::kOutUnit, "y: ", s.costs());
  rec::write(rec::kOutUnit);
  rec::write(rec::kOutUnit, "p:");
  for (int i = 0; i < s.mp(); ++i) {
    if (vertex_records == VertexRecords::Written) {
      rec::ItemList items;
      for (float w : s.vertex(i)) {
        items.add(w);
        items.add(" ");
      }
      items.add("diff: ");
      items.add(funk(s.vertex(i), 0));
      rec::writef_items(rec::kOutUnit, vertex_format(s.ndim), items.items());
    }
    rec::write(rec::kOutUnit);
  }
}

}  // namespace families
