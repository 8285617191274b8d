// The input tools: they prepare the files the fits read.
#pragma once

namespace inputtools {

// matprep: turns the similarity matrix "plomad74100corrected.dat" into the
// distance matrix "plomadnewdist2.dat" (4.5 minus similarity), reporting the
// asymmetric pairs on the console.
void matprep();

// codelister: turns the table of codings "bitcodelist.prn" into the bit-code
// list "bclist5.dat". Every table line is read before the list is written, so
// a short table leaves the list file as it was.
void codelister();

}  // namespace inputtools
