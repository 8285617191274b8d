/*
 * Seeds gen and ambsa from a text, with a progress line sized by keyseed_draws() and a closing
 * record.
 */
#include "families/keyseed.h"

#include <cstdint>
#include <string>

#include "core/progress.h"
#include "core/record.h"

namespace families {

void keyseed_text(algo::Generator& gen, algo::Ambsa& ambsa, std::string_view text8) {
  progress::Line line("seeding draw", algo::keyseed_draws(text8));
  algo::draw_keyseed(gen, ambsa, text8, [&line](std::uint64_t done) { line.update(done); });
  rec::write(rec::kOutUnit, "Random number generator initialised");
}

void keyseed(algo::Generator& gen, algo::Ambsa& ambsa, const dialogue::Answers& answers) {
  // The answer buffer is blank-filled to the prompt width, so the whole padded text is passed on,
  // not only what was typed.
  std::string randstart(algo::kKeysPrompt.width, ' ');
  dialogue::ask(algo::kKeysPrompt, answers, rec::chars(randstart, algo::kKeysPrompt.width));
  keyseed_text(gen, ambsa, randstart);
}

}  // namespace families
