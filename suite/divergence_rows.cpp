// The rows of the divergence scorers, made from their presets
// (families/divergence.h).
#include <algorithm>
#include <string>
#include <vector>

#include "families/divergence.h"
#include "suite/families.h"

namespace suite {

namespace {

// A positive --seed N starts the generator from -N, so --seed 7 passes -7. Seed 0 or a negative
// value falls back to the preset's divergence::kSeed.
void run_drift(const divergence::Preset& preset, const Replicate& r, const dialogue::Answers& answers) {
  divergence::run(preset, r.seed > 0 ? -r.seed : divergence::kSeed, answers);
}

// The matrix files of the six blocks, each once, in the order first read.
std::vector<std::string_view> drift_reads(const divergence::Preset& preset) {
  // A file shared by several blocks appears once, at its first position. For blocks reading A, B,
  // A, B, C, A the list is A, B, C.
  std::vector<std::string_view> files;
  for (const divergence::MatrixBlock& b : divergence::blocks(preset)) {
    if (std::find(files.begin(), files.end(), b.file) == files.end()) files.push_back(b.file);
  }
  return files;
}

// The listed value is -kSeed, the N that --seed would need to reproduce the default start:
// run_drift turns N into -N, which is -(-kSeed) = kSeed.
std::vector<Setting> drift_settings() {
  return {{"seed", std::to_string(-divergence::kSeed), "replicate: the generator starts from -N", "seed"}};
}

}  // namespace

// The two rows share the Seed extra, the example and the settings. Their dialogue, reads, result
// file, run and check each come from the row's own preset object, so a change to a preset reaches
// its row.
std::vector<Program> divergence_scorers() {
  return {
      {.name = "driftscore",
       .summary = "scores 20 randomly diverged copies of the genetic code under six distance matrices",
       .family = Family::Divergence,
       .dialogue = divergence::kDriftscore.dialogue(),
       .reads = drift_reads(divergence::kDriftscore),
       .writes = {"seqscoresvdiverged.out"},
       .extra = Extra::Seed,
       .example = "--code ugc.dat --seed 7",
       .settings = drift_settings(),
       .results = {.scores = divergence::kDriftscore.result_file},
       .run = [](const Replicate& r, const dialogue::Answers& a) { run_drift(divergence::kDriftscore, r, a); },
       .check = [] { return divergence::kDriftscore.check(); }},
      {.name = "driftscore2",
       .summary = "driftscore with the fourth matrix computed from the similarity matrix",
       .family = Family::Divergence,
       .dialogue = divergence::kDriftscore2.dialogue(),
       .reads = drift_reads(divergence::kDriftscore2),
       .writes = {"seqscoresvdiverged2.out"},
       .extra = Extra::Seed,
       .example = "--code ugc.dat --seed 7",
       .settings = drift_settings(),
       .results = {.scores = divergence::kDriftscore2.result_file},
       .run = [](const Replicate& r, const dialogue::Answers& a) { run_drift(divergence::kDriftscore2, r, a); },
       .check = [] { return divergence::kDriftscore2.check(); }},
  };
}

}  // namespace suite
