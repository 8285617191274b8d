// The rows of the annealing fits and the tuner: each program's row made from
// its preset (families/annealfit.h), whose cost facts are its cost model row.
#include <string>
#include <vector>

#include "families/annealfit.h"
#include "suite/families.h"

namespace suite {

namespace {

// The arguments of the example command lines of the programs that fit
// six or nine weights.
constexpr std::string_view kAnnealExample6 =
    "--keys abcdefgh --code ugc.dat --ftol 0.001 --start 1,1,1,1,1,1 --t 100 --m 500 --eta 0.3";
// --start lists one 1 per weight, nine here against six above; annealing_fit picks between the two
// examples by the model's weight count.
constexpr std::string_view kAnnealExample9 =
    "--keys abcdefgh --code ugc.dat --ftol 0.001 --start 1,1,1,1,1,1,1,1,1 --t 100 --m 500 --eta 0.3";

// The row of an annealing fit program: everything but its name and summary
// comes from its preset.
template <const annealing::AnnealFit& preset>
Program annealing_fit(std::string_view name, std::string_view summary) {
  // writes holds result_file, then allscores_file only when it differs, so a model that sends both
  // records to one file lists that file once.
  std::vector<std::string_view> writes = {preset.model.result_file};
  if (preset.model.allscores_file != preset.model.result_file) writes.push_back(preset.model.allscores_file);
  // The cost form's nweights chooses the example: 9 gives kAnnealExample9, and any other count
  // gives the six-weight one.
  const int n = preset.model.form.nweights;
  // The preset is a template argument, a reference to a constant object, so the capture-less
  // lambdas below can use it and still convert to the plain function pointers run and check.
  // pauses is true only for the form's RunningAndPauses console.
  return {.name = name,
          .summary = summary,
          .family = Family::AnnealingFit,
          .dialogue = preset.dialogue(),
          .reads = {preset.model.matrix_file},
          .writes = std::move(writes),
          .pauses = preset.model.form.console == cost::Console::RunningAndPauses,
          .example = n == 9 ? kAnnealExample9 : kAnnealExample6,
          .cost = preset.model,
          .results = {.final_simplex = true},
          .run = [](const Replicate&, const dialogue::Answers& a) { annealing::annealfit(preset, a); },
          .check = [] { return preset.check(); }};
}

// Renders the tuner's grid as --help and --describe show it: the start point as comma-separated
// decimals, and each range as a base and first..last, e.g. a_first 1 and a_last 5 give "2^1..5".
std::vector<Setting> tune_settings(const annealing::TuneGrid& g) {
  std::string start;
  // A comma goes before every weight but the first, so start {1, 2.5} becomes "1.0,2.5" through
  // decimal.
  for (float w : g.start) {
    if (!start.empty()) start.push_back(',');
    start.append(decimal(w));
  }
  const auto range = [](std::string_view base, int first, int last) {
    std::string r(base);
    r.append(std::to_string(first)).append("..").append(std::to_string(last));
    return r;
  };
  // The cooling fractions read as divisors with a step, e.g. "1/2..10 step 2". No setting here
  // names an option, so --help shows every one as fixed.
  std::string divisors = range("1/", g.c_first, g.c_last);
  divisors.append(" step ").append(std::to_string(g.c_step));
  return {{"ftol", decimal(g.ftol), "tolerance of every run"},
          {"start", start, "starting point of every run"},
          {"t", range("2^", g.a_first, g.a_last), "initial temperatures, 2 to these powers"},
          {"m", range("2^", g.b_first, g.b_last), "step budgets, 2 to these powers"},
          {"eta", divisors, "cooling fractions, 1 over these divisors"},
          {"runs", std::to_string(annealing::grid_size(g)), "runs of the grid"}};
}

}  // namespace

// The nine rows keep the order of program_names. annealtune's row is written out in full because
// it adds settings, a parameters file and the read of ugc.dat, which annealing_fit does not
// produce.
std::vector<Program> annealing_fits() {
  // annealtune runs with a default TuneGrid, the same grid that gives its row's dialogue, settings
  // and check, so the settings shown describe the run.
  return {
      annealing_fit<annealing::kAnnealfit6a>(
          "annealfit6a", "fits six bit weights by annealing over the pairs whose flips touch one base"),
      annealing_fit<annealing::kAnnealfit6s>(
          "annealfit6s", "fits six bit weights by annealing over every pair of two sense codons"),
      annealing_fit<annealing::kAnnealfit6b>(
          "annealfit6b", "fits six bit weights by annealing over the neighbour pairs, pausing five times in every cost"),
      annealing_fit<annealing::kAnnealfit6c>(
          "annealfit6c", "fits six bit weights by annealing over the neighbour pairs"),
      annealing_fit<annealing::kAnnealfit6d>(
          "annealfit6d", "fits six bit weights by annealing over the neighbour pairs of two sense codons"),
      annealing_fit<annealing::kAnnealfit6x>(
          "annealfit6x", "fits six weights of a complement-sense coding by annealing, matrix raised by 5.5"),
      annealing_fit<annealing::kAnnealfit9>(
          "annealfit9", "fits nine bit weights of the codes 001 010 100 111 by annealing over every pair of two sense codons"),
      annealing_fit<annealing::kAnnealfit9x>(
          "annealfit9x", "fits nine weights of a complement-sense coding by annealing, each difference offset by 5.5"),
      {.name = "annealtune",
       .summary = "runs the annealing fit over a grid of 330 temperatures, step budgets and cooling fractions",
       .family = Family::AnnealingFit,
       .dialogue = annealing::TuneGrid{}.dialogue(),
       .reads = {annealing::kTuneFit.model.matrix_file, "ugc.dat"},
       .writes = {annealing::kTuneFit.model.result_file, annealing::kTuneFit.model.allscores_file, annealing::kTuneParamsFile},
       .example = "--keys abcdefgh > tune.log",
       .cost = annealing::kTuneFit.model,
       .settings = tune_settings(annealing::TuneGrid{}),
       .results = {.parameters = annealing::kTuneParamsFile},
       .run = [](const Replicate&, const dialogue::Answers& a) { annealing::annealtune({}, a); },
       .check = [] { return annealing::TuneGrid{}.check(); }},
  };
}

}  // namespace suite
