// Codons written as text in tests: "TGA" is the codon T, G, A.
#pragma once

#include "core/genetic_code.h"

namespace testsupport {

// The base index of a letter (T 0, C 1, A 2, G 3; any other letter counts as G).
inline int base_of(char c) { return c == 'T' ? 0 : c == 'C' ? 1 : c == 'A' ? 2 : 3; }

// The codon index of the first three letters of `text`.
inline int codon(const char* text) { return gc::codon_index(base_of(text[0]), base_of(text[1]), base_of(text[2])); }

}  // namespace testsupport
