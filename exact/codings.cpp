#include "exact/codings.h"

#include <algorithm>
#include <utility>

namespace exact {

namespace {

// One position's four codes as 8 bits: T's code in bits 7-6, then C, A, G.
using Tuple = std::uint8_t;

int code_of(Tuple t, int base) { return (t >> (6 - 2 * base)) & 3; }

int swap_characters(int code) { return ((code & 1) << 1) | (code >> 1); }

// The image of a tuple under one symmetry: every code's characters swapped
// (or not), then XOR with `mask`.
Tuple image(Tuple t, bool swap, int mask) {
  int out = 0;
  for (int base = 0; base < 4; ++base) {
    const int c = code_of(t, base);
    out = (out << 2) | ((swap ? swap_characters(c) : c) ^ mask);
  }
  return static_cast<Tuple>(out);
}

bool distinct_codes(Tuple t) {
  int seen = 0;
  for (int base = 0; base < 4; ++base) seen |= 1 << code_of(t, base);
  return seen == 15;
}

struct TuplePlace {
  Tuple representative = 0;
  bool swapped = false;  // the tuple is an image of the representative under a swap
};

// The least image of every tuple, and whether a swap leads there (the
// symmetries form a group, so the tuple is the representative's image under
// the inverse symmetry, which swaps exactly when this one does).
const std::array<TuplePlace, 256>& tuple_places() {
  static const std::array<TuplePlace, 256> places = [] {
    std::array<TuplePlace, 256> p{};
    for (int t = 0; t < 256; ++t) {
      TuplePlace best{static_cast<Tuple>(t), false};
      for (const bool swap : {false, true})
        for (int mask = 0; mask < 4; ++mask) {
          const Tuple i = image(static_cast<Tuple>(t), swap, mask);
          if (i < best.representative) best = {i, swap};
        }
      p[static_cast<std::size_t>(t)] = best;
    }
    return p;
  }();
  return places;
}

std::vector<Tuple> orbit(Tuple representative) {
  std::vector<Tuple> members;
  for (const bool swap : {false, true})
    for (int mask = 0; mask < 4; ++mask) members.push_back(image(representative, swap, mask));
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  return members;
}

Tuple tuple_at(Code24 coding, int position) { return static_cast<Tuple>(coding >> (8 * (2 - position))); }

}  // namespace

std::string code24_text(Code24 coding) {
  std::string s(24, '0');
  for (int i = 0; i < 24; ++i)
    if ((coding >> (23 - i)) & 1u) s[static_cast<std::size_t>(i)] = '1';
  return s;
}

std::vector<CodingClass> coding_classes(CodingSpace space) {
  // The symmetries act on each position alone, so a class is one orbit per
  // position, and the space is the product of the positions' orbits.
  std::vector<std::pair<Tuple, std::uint32_t>> orbits;  // representative, size
  for (int t = 0; t < 256; ++t) {
    const auto tuple = static_cast<Tuple>(t);
    if (space == CodingSpace::Permutations && !distinct_codes(tuple)) continue;
    if (tuple_places()[static_cast<std::size_t>(t)].representative == tuple)
      orbits.emplace_back(tuple, static_cast<std::uint32_t>(orbit(tuple).size()));
  }
  std::vector<CodingClass> classes;
  for (const auto& [t1, n1] : orbits)
    for (const auto& [t2, n2] : orbits)
      for (const auto& [t3, n3] : orbits)
        classes.push_back({(Code24{t1} << 16) | (Code24{t2} << 8) | Code24{t3}, n1 * n2 * n3});
  return classes;
}

ClassPlace class_place(Code24 coding) {
  ClassPlace place;
  for (int p = 0; p < 3; ++p) {
    const TuplePlace& t = tuple_places()[tuple_at(coding, p)];
    place.representative |= Code24{t.representative} << (8 * (2 - p));
    place.swapped[static_cast<std::size_t>(p)] = t.swapped;
  }
  return place;
}

std::vector<Code24> class_members(Code24 representative) {
  std::vector<Code24> members;
  for (const Tuple t1 : orbit(tuple_at(representative, 0)))
    for (const Tuple t2 : orbit(tuple_at(representative, 1)))
      for (const Tuple t3 : orbit(tuple_at(representative, 2)))
        members.push_back((Code24{t1} << 16) | (Code24{t2} << 8) | Code24{t3});
  return members;
}

std::vector<mpq_class> member_weights(std::vector<mpq_class> weights, const std::array<bool, 3>& swapped) {
  for (std::size_t p = 0; p < 3; ++p)
    if (swapped[p] && 2 * p + 1 < weights.size()) std::swap(weights[2 * p], weights[2 * p + 1]);
  return weights;
}

}  // namespace exact
