// The bit-code list scorer: for every coding of the list "bclist.dat", the
// fixed-step coordinate search of the six bit weights against
// "plomadnewdist.dat", one result record per coding in "SCFallbcscores.out".
#pragma once

namespace listfit {

// Runs the whole program from start-up to the last entry; returns normally at
// the end (the caller stops). Each result record reaches its file as it is made.
void codescore();

}  // namespace listfit
