#include "suite/catalog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

#include "core/bitcode.h"
#include "core/bitcodelist.h"
#include "core/cost.h"
#include "core/matrix.h"
#include "core/record.h"
#include "families/annealfit.h"
#include "families/codeanneal.h"
#include "families/codescore.h"
#include "families/divergence.h"
#include "families/inputtools.h"
#include "families/probes.h"
#include "families/stepsearch.h"

namespace suite {

namespace {

// --------------------------------------------------------------- runners --
void run_codeanneal(const Replicate& r, const dialogue::Answers&) {
  codeanneal::BatchAnneal program;
  if (!r.keys.empty()) program.seed_text = std::string_view(r.keys).substr(0, 8);
  codeanneal::run(program);
}

void run_drift(const divergence::Preset& preset, const Replicate& r, const dialogue::Answers& answers) {
  divergence::run(preset, r.seed > 0 ? -r.seed : divergence::kSeed, answers);
}

// What each fitting program's cost is made of, as its preset has it; the
// row takes its model from the cost models, and the preset must agree.
CostModel anneal_model(const annealing::AnnealFit& f) {
  return {.form = f.form, .coding = f.coding, .matrix_file = f.matrix_file, .matrix_shift = f.matrix_shift,
          .maxscore = f.maxscore, .report = ReportTo::Files, .result_file = f.result_file,
          .allscores_file = f.allscores_file};
}
CostModel list_model(const listfit::ListFit& fit) {
  return {.form = fit.form, .list_skips_stop_pairs = fit.skip_stop_pairs, .matrix_file = fit.matrix_file,
          .maxscore = fit.maxscore,
          .report = fit.form.report == cost::Report::Never ? ReportTo::Nothing : ReportTo::LabelFile};
}
Results list_results(const listfit::ListFit& fit) {
  return {.list_file = fit.list_file, .list_entries = fit.entries, .list_results = fit.result_file};
}
CostModel step_memory_model(const stepsearch::StepMemory& program) {
  return {.form = program.form, .coding = bits::codings::counting_order(false), .matrix_file = program.matrix_file,
          .maxscore = true};
}
CostModel probe_model(const probes::WeightProbe& probe) {
  return {.form = probe.form, .coding = bits::codings::counting_order(false), .matrix_file = probe.matrix_file,
          .maxscore = true, .closing_record = true};
}
CostModel step_model(const stepsearch::StepSearch& search) {
  return {.form = search.form, .coding = stepsearch::coding_of(search), .matrix_file = search.matrix_file,
          .maxscore = true, .closing_record = true};
}
CostModel agreed(std::string_view program, const CostModel& from_preset) {
  const CostModel* model = models::find(program);
  if (model == nullptr || !(*model == from_preset))
    throw std::logic_error(std::string(program) + ": the preset and the cost models disagree");
  return *model;
}

// The arguments of the example command lines of the programs that fit
// six or nine weights.
constexpr std::string_view kAnnealExample6 =
    "--keys abcdefgh --code ugc.dat --ftol 0.001 --start 1,1,1,1,1,1 --t 100 --m 500 --eta 0.3";
constexpr std::string_view kAnnealExample9 =
    "--keys abcdefgh --code ugc.dat --ftol 0.001 --start 1,1,1,1,1,1,1,1,1 --t 100 --m 500 --eta 0.3";
constexpr std::string_view kWeightsExample6 = "--code ugc.dat --weights 1,1,1,1,1,1";
constexpr std::string_view kWeightsExample9 = "--code ugc.dat --weights 1,1,1,1,1,1,1,1,1";
constexpr std::string_view kPausedWeightsExample6 = "--code ugc.dat --weights 1,1,1,1,1,1 --go";

// The row of an annealing fit program: everything but its name and summary
// comes from its preset.
template <const annealing::AnnealFit& preset>
Program annealing_fit(std::string_view name, std::string_view summary) {
  std::vector<std::string_view> writes = {preset.result_file};
  if (preset.allscores_file != preset.result_file) writes.push_back(preset.allscores_file);
  const int n = preset.form.nweights;
  return {.name = name,
          .summary = summary,
          .family = Family::AnnealingFit,
          .dialogue = preset.dialogue(),
          .reads = {preset.matrix_file},
          .writes = std::move(writes),
          .pauses = preset.form.console == cost::Console::RunningAndPauses,
          .example = n == 9 ? kAnnealExample9 : kAnnealExample6,
          .cost = agreed(name, anneal_model(preset)),
          .results = {.final_simplex = true},
          .run = [](const Replicate&, const dialogue::Answers& a) { annealing::annealfit(preset, a); },
          .check = [] { return preset.check(); }};
}

// The row of a weight probe (six typed weights, pausing).
template <const probes::WeightProbe& preset>
Program weight_probe(std::string_view name, std::string_view summary) {
  return {.name = name,
          .summary = summary,
          .family = Family::StepSearch,
          .dialogue = preset.dialogue(),
          .reads = {preset.matrix_file},
          .writes = {},
          .pauses = true,
          .example = kPausedWeightsExample6,
          .cost = agreed(name, probe_model(preset)),
          .run = [](const Replicate&, const dialogue::Answers& a) { probes::run(preset, a); },
          .check = [] { return preset.check(); }};
}

// The row of a fixed-step search.
template <const stepsearch::StepSearch& preset>
Program step_search(std::string_view name, std::string_view summary) {
  const int n = preset.search.nweights;
  return {.name = name,
          .summary = summary,
          .family = Family::StepSearch,
          .dialogue = preset.dialogue(),
          .reads = {preset.matrix_file},
          .writes = {"nfsearch4.out (opened, never written)"},
          .pauses = preset.pass_line_and_pause,
          .example = preset.pass_line_and_pause ? kPausedWeightsExample6
                     : n == 9                   ? kWeightsExample9
                                                : kWeightsExample6,
          .cost = agreed(name, step_model(preset)),
          .results = {.closing_weights = preset.search.nweights},
          .run = [](const Replicate&, const dialogue::Answers& a) { stepsearch::run(preset, a); },
          .check = [] { return preset.check(); }};
}

// The matrix files of the six blocks, each once, in the order first read.
std::vector<std::string_view> drift_reads(const divergence::Preset& preset) {
  std::vector<std::string_view> files;
  for (const divergence::MatrixBlock& b : divergence::blocks(preset)) {
    if (std::find(files.begin(), files.end(), b.file) == files.end()) files.push_back(b.file);
  }
  return files;
}

// The values each program uses without asking, from its preset.
std::vector<Setting> batch_settings(const codeanneal::BatchAnneal& b) {
  return {{"keys", std::string(b.seed_text), "the seeding text, counted like typed keystrokes", "keys"},
          {"ftol", decimal(b.schedule.ftol), "tolerance of every simplex call"},
          {"t", decimal(b.schedule.t), "temperature of the first schedule step"},
          {"m", std::to_string(b.schedule.m), "step budget at each temperature"},
          {"eta", decimal(b.schedule.eta), "cooling fraction of each step"},
          {"offset", decimal(b.simplex_offset), "vertex i + 1 is the line-search point with weight i raised by this"},
          {"tolerance", decimal(b.tolerance), "passes repeat while the best cost exceeds the line search's by more"},
          {"passes", std::to_string(b.max_passes), "most schedule passes per coding"}};
}
std::vector<Setting> tune_settings(const annealing::TuneGrid& g) {
  std::string start;
  for (float w : g.start) {
    if (!start.empty()) start.push_back(',');
    start.append(decimal(w));
  }
  const auto range = [](std::string_view base, int first, int last) {
    std::string r(base);
    r.append(std::to_string(first)).append("..").append(std::to_string(last));
    return r;
  };
  std::string divisors = range("1/", g.c_first, g.c_last);
  divisors.append(" step ").append(std::to_string(g.c_step));
  return {{"ftol", decimal(g.ftol), "tolerance of every run"},
          {"start", start, "starting point of every run"},
          {"t", range("2^", g.a_first, g.a_last), "initial temperatures, 2 to these powers"},
          {"m", range("2^", g.b_first, g.b_last), "step budgets, 2 to these powers"},
          {"eta", divisors, "cooling fractions, 1 over these divisors"},
          {"runs", std::to_string(annealing::grid_size(g)), "runs of the grid"}};
}
std::vector<Setting> drift_settings() {
  return {{"seed", std::to_string(-divergence::kSeed), "replicate: the generator starts from -N", "seed"}};
}

std::vector<Program> make_programs() {
  return {
      {.name = "matprep",
       .summary = "turns the similarity matrix into the distance matrix (4.5 minus similarity), reporting asymmetric pairs",
       .family = Family::InputTool,
       .dialogue = {},
       .reads = {"plomad74100corrected.dat"},
       .writes = {"plomadnewdist2.dat"},
       .example = "-C run1",
       .run = [](const Replicate&, const dialogue::Answers&) { inputtools::matprep(); }},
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
       .reads = {annealing::kTuneFit.matrix_file, "ugc.dat"},
       .writes = {annealing::kTuneFit.result_file, annealing::kTuneFit.allscores_file, annealing::kTuneParamsFile},
       .example = "--keys abcdefgh > tune.log",
       .cost = agreed("annealtune", anneal_model(annealing::kTuneFit)),
       .settings = tune_settings(annealing::TuneGrid{}),
       .results = {.parameters = annealing::kTuneParamsFile},
       .run = [](const Replicate&, const dialogue::Answers& a) { annealing::annealtune({}, a); },
       .check = [] { return annealing::TuneGrid{}.check(); }},
      {.name = "codescore",
       .summary = "fits six bit weights for every coding of a bit-code list by the fixed-step coordinate search",
       .family = Family::ListFit,
       .dialogue = codescore::dialogue_prompts(),
       .reads = {listfit::kCodescore.list_file, listfit::kCodescore.matrix_file, "ugc.dat"},
       .writes = {listfit::kCodescore.result_file, "one (empty) file per label",
                  "SCFsearchallscores6fs.out (never written)"},
       .example = "-C run1 > codescore.log",
       .cost = agreed("codescore", list_model(listfit::kCodescore)),
       .results = list_results(listfit::kCodescore),
       .run = [](const Replicate&, const dialogue::Answers&) { codescore::run(); },
       .check = [] { return listfit::kCodescore.check(); }},
      {.name = "codeanneal",
       .summary = "fits six bit weights for every coding of a list by a line search, then annealing",
       .family = Family::ListFit,
       .dialogue = codeanneal::BatchAnneal{}.dialogue(),
       .reads = {listfit::kCodeanneal.list_file, listfit::kCodeanneal.matrix_file, "ugc.dat"},
       .writes = {listfit::kCodeanneal.result_file, "one report file per label",
                  "sasearchallscores6fs.out (never written)"},
       .extra = Extra::SeedText,
       .example = "--keys seed0002 > codeanneal.log",
       .cost = agreed("codeanneal", list_model(listfit::kCodeanneal)),
       .settings = batch_settings(codeanneal::BatchAnneal{}),
       .results = {.final_simplex = true, .list_file = listfit::kCodeanneal.list_file,
                   .list_entries = listfit::kCodeanneal.entries, .list_results = listfit::kCodeanneal.result_file},
       .run = run_codeanneal,
       .check = [] { return codeanneal::BatchAnneal{}.check(); }},
      {.name = "codelister",
       .summary = "turns the table of 8152 codings into a bit-code list",
       .family = Family::InputTool,
       .dialogue = {},
       .reads = {"bitcodelist.prn"},
       .writes = {"bclist5.dat"},
       .example = "-C run1",
       .run = [](const Replicate&, const dialogue::Answers&) { inputtools::codelister(); }},
      weight_probe<probes::weighprobe>(
          "weighprobe", "a coordinate search from six typed weights, pausing after every evaluation"),
      weight_probe<probes::weighprobe2>(
          "weighprobe2", "the cost of six typed weights over the neighbour pairs, then a pause"),
      weight_probe<probes::weighprobe3>(
          "weighprobe3", "the paused search of weighprobe, showing running costs"),
      step_search<stepsearch::stepweigh6>(
          "stepweigh6", "a fixed-step coordinate search from six typed weights, sense pairs, step 0.1"),
      step_search<stepsearch::stepweigh6p>(
          "stepweigh6p", "the search of stepweigh6 with step 0.01 over neighbour sense pairs, a pause after every pass"),
      step_search<stepsearch::stepweigh9>(
          "stepweigh9", "a fixed-step coordinate search from nine typed weights, codes 001 010 100 111, sense pairs"),
      step_search<stepsearch::stepweigh9s>(
          "stepweigh9s", "the nine-weight search over all 4096 pairs, stop codons fitted to 0 and 11.0"),
      {.name = "stepweigh6v",
       .summary = "a step-memory search from six typed weights, one report block per new lowest cost (runs until interrupted)",
       .family = Family::StepSearch,
       .dialogue = stepsearch::stepweigh6v_dialogue(),
       .reads = {stepsearch::kStepweigh6v.matrix_file},
       .writes = {stepsearch::kStepweigh6v.result_file},
       .example = kWeightsExample6,
       .cost = agreed("stepweigh6v", step_memory_model(stepsearch::kStepweigh6v)),
       .results = {.closing_weights = 6},
       .run = [](const Replicate&, const dialogue::Answers& a) { stepsearch::stepweigh6v(a); }},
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

}  // namespace

std::string decimal(float v) {
  std::array<char, 32> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  std::string s(buf.data(), r.ptr);
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  return s;
}

std::string_view family_name(Family f) {
  switch (f) {
    case Family::AnnealingFit: return "Annealing fits";
    case Family::ListFit: return "List fits";
    case Family::StepSearch: return "Weight probes and step searches";
    case Family::Divergence: return "Divergence scorers";
    case Family::InputTool: return "Input tools";
  }
  return "";
}

std::vector<const Prompt*> Program::options() const {
  std::vector<const Prompt*> out;
  for (const Prompt& p : dialogue) {
    if (p.kind != AnswerKind::None) out.push_back(&p);
  }
  return out;
}

const std::vector<Program>& programs() {
  static const std::vector<Program> table = make_programs();
  return table;
}

const Program* find(std::string_view name) {
  for (const Program& p : programs()) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace suite
