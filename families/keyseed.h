// Keystroke seeding as the programs show it: the prompt, the draws (with a
// progress line for a long seeding) and the record that closes it.
#pragma once

#include <string_view>

#include "algo/random.h"
#include "core/dialogue.h"

namespace families {

// Asks algo::kKeysPrompt, makes the draws with ambsa.seed as idum, then
// writes the record "Random number generator initialised".
void keyseed(algo::Generator& gen, algo::Ambsa& ambsa, const dialogue::Answers& answers = {});
// The same counting rule on a fixed text: no prompt, no read; the same closing record.
void keyseed_text(algo::Generator& gen, algo::Ambsa& ambsa, std::string_view text8);

}  // namespace families
