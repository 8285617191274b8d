// The rows of the suite's 23 programs. Each row is one program: what it
// does, the family runner and preset it runs, its dialogue (taken from the
// preset: every prompt in order, the option that answers it, the kind of
// answer, what it means, the member it sets), the files it reads and writes
// by fixed name, whether it pauses, and the options it has beyond its
// dialogue. The
// command line, --help, the README's option lists and the tests all come
// from these rows. Each family makes its own rows (suite/families.h); the
// whole table joins them (suite/table.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitcode.h"
#include "core/cost_form.h"
#include "core/dialogue.h"
#include "models/cost_models.h"

namespace suite {

enum class Family : std::uint8_t { AnnealingFit, ListFit, StepSearch, Divergence, InputTool };

std::string_view family_name(Family f);

// A prompt of a program's dialogue: its row lives with the family preset
// that asks it (core/dialogue.h).
using AnswerKind = dialogue::Kind;
using Prompt = dialogue::Prompt;

// Options a program has beyond its dialogue.
enum class Extra : std::uint8_t {
  None,
  Seed,      // --seed N: the divergence scorers' generator starts from -N
  SeedText,  // --keys TEXT: the batch annealer's seeding text
};

// What the extra options chose for a run.
struct Replicate {
  std::int32_t seed = 0;  // 0: the program's own
  std::string keys;       // empty: the program's own
};

// Where a fitting program's fit reports go, and what its cost is: its row
// of the cost models (models/cost_models.h).
using ReportTo = models::ReportTo;
using CostModel = models::CostModel;

// A value the program uses without asking for it, from its preset: shown by
// --help as [VALUE] and by --describe.
struct Setting {
  std::string_view name;
  std::string value;
  std::string_view meaning;
  std::string_view option = {};  // the option that changes it, without "--"; empty when fixed
};

// A real as the settings show it: the shortest text that reads back as the
// same single-precision value, with a decimal point ("250.0", "0.8", "1e-06").
std::string decimal(float v);

// What a program's console and files hold beyond its fit reports, for tools
// that read its results.
struct Results {
  bool final_simplex = false;          // the final simplex on the console
  int closing_weights = 0;             // weights of a step search's closing record on the console (0: none)
  std::string_view parameters = {};    // the tuner's parameter records, one per run
  std::string_view list_file = {};     // the bit-code list it reads ...
  int list_entries = 0;                // ... and how many entries it reads
  std::string_view list_results = {};  // one result record per list entry
  std::string_view scores = {};        // the divergence scorers' score table
};

struct Program {
  std::string_view name;
  std::string_view summary;  // one line
  Family family;
  std::vector<Prompt> dialogue;
  std::vector<std::string_view> reads;   // files read by fixed name
  std::vector<std::string_view> writes;  // files written by fixed name
  bool pauses = false;
  Extra extra = Extra::None;
  std::string_view example;  // the arguments of one example command line
  std::optional<CostModel> cost = std::nullopt;  // the programs that fit weights
  std::vector<Setting> settings = {};
  Results results = {};
  // The family runner with the program's preset; answers given by option
  // reach their prompts by name.
  void (*run)(const Replicate&, const dialogue::Answers&);
  // The preset's check: empty when the row can run, else what is wrong.
  // None for the programs without a preset (the input tools, stepweigh6v).
  std::string (*check)() = nullptr;

  // The options of the dialogue in order (prompts that read nothing left out).
  std::vector<const Prompt*> options() const;
};

// The names of the suite's programs in table order (the "suite" of every
// program's --describe); the whole table (suite/table.h) has one row for each.
std::span<const std::string_view> program_names();
// The row of the program called `name` among `rows`; nullptr when there is none.
const Program* find(const std::vector<Program>& rows, std::string_view name);

}  // namespace suite
