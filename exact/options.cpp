#include "exact/options.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace exact {

namespace {

struct ValueOption {
  std::string_view name;
  std::optional<std::string> Options::*target;
};

constexpr ValueOption kValueOptions[] = {
    {"--dir", &Options::dir},       {"--form", &Options::form}, {"--matrix", &Options::matrix},
    {"--coding", &Options::coding}, {"--gap", &Options::gap},   {"--list", &Options::list},
    {"--random-codes", &Options::random_codes}, {"--seed", &Options::seed}, {"--first", &Options::first},
    {"--write-codes", &Options::write_codes},
};

constexpr std::string_view kSpaces[] = {"permutations", "full"};

}  // namespace

Parsed parse_command_line(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help") return ShowHelp{};
    if (a == "--version") return ShowVersion{};
  }
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (name == "-C") name = "--dir";
    if (name == "--report") {
      if (value) return CommandLineError{"--report takes no value"};
      o.report = true;
      continue;
    }
    if (name == "--expand") {
      if (value) return CommandLineError{"--expand takes no value"};
      o.expand = true;
      continue;
    }
    if (name == "--all-codings") {
      // The space is optional: "permutations" (the default) or "full".
      if (!value && i + 1 < args.size())
        for (const std::string_view space : kSpaces)
          if (args[i + 1] == space) value = args[++i];
      if (!value) value = "permutations";
      if (std::find(std::begin(kSpaces), std::end(kSpaces), *value) == std::end(kSpaces))
        return CommandLineError{"--all-codings takes permutations or full, not \"" + *value + "\""};
      o.all_codings = *value;
      continue;
    }
    const bool is_code = name == "--code";
    const ValueOption* option = nullptr;
    for (const ValueOption& v : kValueOptions)
      if (v.name == name) option = &v;
    if (!option && !is_code) return CommandLineError{"unknown option \"" + args[i] + "\""};
    if (!value) {
      if (i + 1 >= args.size()) return CommandLineError{name + " needs a value"};
      value = args[++i];
    }
    if (value->empty()) return CommandLineError{name + " needs a value"};
    if (is_code)
      o.code = *value;
    else
      o.*(option->target) = *value;
  }
  if (o.gap && o.list) return CommandLineError{"--gap and --list cannot be combined"};
  if (o.report && (o.gap || o.list)) return CommandLineError{"--report goes with a single fit, not --gap or --list"};
  if (o.list && o.coding) return CommandLineError{"--coding and --list cannot be combined"};
  const bool random = o.random_codes.has_value();
  if (o.all_codings && (o.gap || o.list || o.report || o.coding))
    return CommandLineError{"--all-codings goes with a single form or --random-codes, not --coding, --gap, --list or --report"};
  if (random && (o.gap || o.list || o.report))
    return CommandLineError{"--random-codes goes with --coding or --all-codings, not --gap, --list or --report"};
  if (o.expand && (!o.all_codings || random)) return CommandLineError{"--expand goes with --all-codings alone"};
  if (!random && (o.seed || o.first || o.write_codes))
    return CommandLineError{"--seed, --first and --write-codes go with --random-codes"};
  if (random && !o.seed) return CommandLineError{"--random-codes needs --seed"};
  if (!o.form && !o.list) return CommandLineError{"--form is missing (the program whose cost form to fit)"};
  return o;
}

std::string help_text() {
  return R"(Usage: exactfit --form PROGRAM [options]
       exactfit --list FILE [--form PROGRAM] [options]
       exactfit --form PROGRAM --gap FILE [options]
       exactfit --form PROGRAM --all-codings [full] [--expand] [options]
       exactfit --form PROGRAM (--coding BITS | --all-codings [full])
                --random-codes N --seed S [--first K] [--write-codes DIR]

Computes the exact minimum of a program's cost form over all real weight
vectors, and weights that reach it, proven in rational arithmetic. Writes one
TSV line with a header: form, code, matrix, coding, pairs, optimum, cost_f32,
w1..wn.

Options:
  --form PROGRAM   the program whose cost form to fit (annealfit6a ... stepweigh9s;
                   codescore for --list)
  --code FILE      genetic code table (default ugc.dat)
  --matrix FILE    distance matrix (default: the file the program reads, with
                   the program's shift where it has one)
  --coding BITS    24 bits, T C A G at positions 1, 2, 3 (the list programs' forms)
  --report         also write the form's fit report of the optimal weights to
                   the program's report files
  --gap FILE       for every point of a result file (final simplex records, fit
                   reports, a step search's closing record): its cost, the
                   optimum and the relative gap
  --list FILE      the optimum of every coding of a bit-code list, ranked
  --all-codings [permutations|full]
                   the optimum of every coding of the space (permutations:
                   each position's four codes distinct; full: all 2^24),
                   one line per class of codings with one optimum, ranked
  --expand         with --all-codings: one line per coding
  --random-codes N the optimum (with --coding, or the best with --all-codings)
                   of N random codes: the code's amino acids permuted among
                   its synonymous blocks; line 0 is the code itself
  --seed S         the random codes' seed (0 to 4294967295)
  --first K        start at random code K (default 1)
  --write-codes DIR
                   also write each random code as a code table DIR/randomK.dat
  -C, --dir DIR    run in DIR
  --help           this text
  --version        the suite version
)";
}

}  // namespace exact
