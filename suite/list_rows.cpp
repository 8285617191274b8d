// The rows of the list fits (codescore, codeanneal), made from their presets
// (families/listfit.h, families/codeanneal.h).
#include <string>
#include <vector>

#include "families/codeanneal.h"
#include "families/codescore.h"
#include "families/listfit.h"
#include "suite/families.h"

namespace suite {

namespace {

// --------------------------------------------------------------- runners --
void run_codeanneal(const Replicate& r, const dialogue::Answers&) {
  // Starts from the preset's defaults; the seeding text is the only value the command line can
  // change.
  codeanneal::BatchAnneal program;
  // --keys is cut to its first 8 characters, so "seed00021" becomes "seed0002". An empty --keys
  // keeps the preset's own text.
  if (!r.keys.empty()) program.seed_text = std::string_view(r.keys).substr(0, 8);
  codeanneal::run(program);
}

// The results fields of a list fit: its list file, the number of entries, and the file its results
// go to.
Results list_results(const listfit::ListFit& fit) {
  return {.list_file = fit.list_file, .list_entries = fit.entries, .list_results = fit.result_file};
}

// The values the batch annealer uses without asking, from its preset.
std::vector<Setting> batch_settings(const codeanneal::BatchAnneal& b) {
  // Each entry is name, value, meaning and, optionally, the option that overrides it; only keys
  // has one. Numbers are rendered with decimal or to_string.
  return {{"keys", std::string(b.seed_text), "the seeding text, counted like typed keystrokes", "keys"},
          {"ftol", decimal(b.schedule.ftol), "tolerance of every simplex call"},
          {"t", decimal(b.schedule.t), "temperature of the first schedule step"},
          {"m", std::to_string(b.schedule.m), "step budget at each temperature"},
          {"eta", decimal(b.schedule.eta), "cooling fraction of each step"},
          {"offset", decimal(b.simplex_offset), "vertex i + 1 is the line-search point with weight i raised by this"},
          {"tolerance", decimal(b.tolerance), "passes repeat while the best cost exceeds the line search's by more"},
          {"passes", std::to_string(b.max_passes), "most schedule passes per coding"}};
}

}  // namespace

// codeanneal's dialogue, settings and check come from a default-constructed BatchAnneal, the same
// starting point run_codeanneal uses. The described values are therefore what a run without --keys
// uses. codescore's run ignores both the replicate and the answers.
std::vector<Program> list_fits() {
  return {
      {.name = "codescore",
       .summary = "fits six bit weights for every coding of a bit-code list by the fixed-step coordinate search",
       .family = Family::ListFit,
       .dialogue = codescore::dialogue_prompts(),
       .reads = {listfit::kCodescore.list_file, listfit::kCodescore.model.matrix_file, "ugc.dat"},
       .writes = {listfit::kCodescore.result_file, "one (empty) file per label",
                  "SCFsearchallscores6fs.out (never written)"},
       .example = "-C run1 > codescore.log",
       .cost = listfit::kCodescore.model,
       .results = list_results(listfit::kCodescore),
       .run = [](const Replicate&, const dialogue::Answers&) { codescore::run(); },
       .check = [] { return listfit::kCodescore.check(); }},
      {.name = "codeanneal",
       .summary = "fits six bit weights for every coding of a list by a line search, then annealing",
       .family = Family::ListFit,
       .dialogue = codeanneal::BatchAnneal{}.dialogue(),
       .reads = {listfit::kCodeanneal.list_file, listfit::kCodeanneal.model.matrix_file, "ugc.dat"},
       .writes = {listfit::kCodeanneal.result_file, "one report file per label",
                  "sasearchallscores6fs.out (never written)"},
       .extra = Extra::SeedText,
       .example = "--keys seed0002 > codeanneal.log",
       .cost = listfit::kCodeanneal.model,
       .settings = batch_settings(codeanneal::BatchAnneal{}),
       .results = {.final_simplex = true, .list_file = listfit::kCodeanneal.list_file,
                   .list_entries = listfit::kCodeanneal.entries, .list_results = listfit::kCodeanneal.result_file},
       .run = run_codeanneal,
       .check = [] { return codeanneal::BatchAnneal{}.check(); }},
  };
}

}  // namespace suite
