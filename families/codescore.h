// The bit-code list scorer: for every coding of the list "bclist.dat", the
// fixed-step coordinate search of the six bit weights against
// "plomadnewdist.dat", one result record per coding in "SCFallbcscores.out".
#pragma once

#include <vector>

#include "core/dialogue.h"
#include "core/genetic_code.h"

namespace codescore {

// The one prompt the program shows, before every entry: it reads "ugc.dat".
inline std::vector<dialogue::Prompt> dialogue_prompts() { return {gc::kFixedCodePrompt}; }

// Runs the whole program from start-up to the last entry; returns normally at
// the end (the caller stops). Each result record reaches its file as it is made.
void run();

}  // namespace codescore
