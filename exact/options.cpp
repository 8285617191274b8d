/*
 * Reads exactfit's command line into Options and checks it. command_line::parse walks the
 * arguments over the rows of option_rows and hands every value it meets to take, which checks and
 * stores the value or returns the problem. parse_command_line gathers the options, the common
 * options and the error. combination_problem then tests the rules between options in a fixed
 * order, asking the fitted form's row through Options::row. help_text is made from the same rows,
 * so an option added to option_rows shows in the help, while take stores it only if it handles the
 * option's name.
 */
#include "exact/options.h"

#include <charconv>
#include <string_view>

#include "exact/exactfit.h"
#include "exact/random_codes.h"

namespace exact {

namespace {

using command_line::Takes;

constexpr std::string_view kUsage = "exactfit --form PROGRAM [options]";
// The further usage lines start with seven spaces, the width of "Usage: ", so they line up under
// the first one.
constexpr std::string_view kMoreUsagesAndSummary =
    "       exactfit --list FILE [--form PROGRAM] [options]\n"
    "       exactfit --form PROGRAM --gap FILE [options]\n"
    "       exactfit --form PROGRAM --all-codings [full] [--expand] [options]\n"
    "       exactfit --form PROGRAM (--coding BITS | --all-codings [full])\n"
    "                --random-codes N --seed S [--first K] [--write-codes DIR]\n"
    "\n"
    "Computes the exact minimum of a program's cost form over all real weight\n"
    "vectors, and weights that reach it, proven in rational arithmetic. Writes one\n"
    "TSV line with a header: form, code, matrix, coding, pairs, optimum, cost_f32,\n"
    "w1..wn.\n"
    "\n";

// The help's column of the options' meanings.
constexpr std::size_t kMeaningColumn = 19;

// One option of the help: the option and its value on the left, the meaning
// from column 19 (on a line of its own when the left part reaches it).
std::string entry(const std::string& left, std::string_view meaning) {
  // Example: "--seed S" makes "  --seed S", 10 characters, padded to 19; "--write-codes DIR" makes
  // exactly 19, so its meaning starts on the next line at column 19.
  std::string s = "  " + left;
  // The strict test keeps at least one space before the meaning: a left part of 18 characters gets
  // one space, and one of 19 moves the meaning down.
  if (s.size() < kMeaningColumn) {
    s.resize(kMeaningColumn, ' ');
  } else {
    s.append("\n").append(kMeaningColumn, ' ');
  }
  // Each line break in the meaning is followed by 19 spaces so continuation lines stay in the
  // meaning column; no row's meaning ends in a line break, so no empty indented line is left.
  for (const char c : meaning) {
    s += c;
    if (c == '\n') s.append(kMeaningColumn, ' ');
  }
  return s + "\n";
}

// The value as the help shows it: the label, or a word option's words.
std::string value_label(const command_line::Option& o) {
  // Value options show their label, such as FILE; report and expand set no label, so help_text
  // writes them bare.
  if (o.takes != Takes::Word) return o.label;
  std::string s = "[";
  for (const std::string& w : o.words) {
    // s holds only "[" before the first word, so bars go only between words:
    // "[permutations|full]".
    if (s.size() > 1) s += '|';
    s += w;
  }
  s += ']';
  return s;
}

// A whole number from low to high, written in decimal digits only: the
// problem, or "" with the number in `out`.
std::string count_problem(const std::string& text, std::uint64_t low, std::uint64_t high,
                          std::optional<std::uint64_t>& out) {
  std::uint64_t v = 0;
  // from_chars stops at the first non-digit and still succeeds, so "12x" alone would read as 12;
  // the character test below rejects it, along with signs and spaces.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // Empty text, a number too large for 64 bits and a value outside low..high all give the same
  // message; for --seed, "4294967296" fails as not from 0 to 4294967295.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || r.ec != std::errc() || v < low ||
      v > high)
    return command_line::in_quotes(visible_text(text)) + " is not a whole number from " + std::to_string(low) +
           " to " + std::to_string(high);
  // out is written only on success, so a rejected value leaves the option as it was.
  out = v;
  return "";
}

// The value of one option, checked and stored: the problem, or "".
std::string take(Options& o, const command_line::Option& option, const std::string& value) {
  const std::string& name = option.name;
  // Only Value options need a non-empty value; the flags and the Word option --all-codings pass
  // here with whatever value parse hands over.
  if (option.takes == Takes::Value && value.empty()) return "needs a value";
  if (name == "form") {
    // The form is stored even when unknown, as nullptr, and the message names the value.
    o.form = find_form(value);
    return o.form ? "" : "no program " + command_line::in_quotes(visible_text(value)) + " has a cost form";
  }
  if (name == "coding") {
    // Exactly 24 characters, each 0 or 1; anything else is rejected before the coding is stored.
    if (value.size() != 24 || value.find_first_not_of("01") != std::string::npos)
      return command_line::in_quotes(visible_text(value)) + " is not 24 bits of 0 and 1";
    o.coding = value;
  } else if (name == "code") {
    o.code = value;
  } else if (name == "matrix") {
    o.matrix = value;
  } else if (name == "report") {
    o.report = true;
  } else if (name == "gap") {
    o.gap = value;
  } else if (name == "list") {
    o.list = value;
  } else if (name == "all-codings") {
    // Any value other than "full", the empty one included, chooses the permutation space.
    o.all_codings = value == "full" ? CodingSpace::Full : CodingSpace::Permutations;
  } else if (name == "expand") {
    o.expand = true;
  } else if (name == "random-codes") {
    return count_problem(value, 1, kMaxCodeIndex, o.random_codes);
  } else if (name == "seed") {
    return count_problem(value, 0, kMaxSeed, o.seed);
  } else if (name == "first") {
    return count_problem(value, 1, kMaxCodeIndex, o.first);
  } else if (name == "write-codes") {
    o.write_codes = value;
  }
  return "";
}

}  // namespace

// A --list without --form fits codescore; this relies on find_form knowing "codescore", and
// combination_problem calls it only once --form or --list is given.
const FormRow& Options::row() const { return form ? *form : *find_form("codescore"); }

const std::vector<command_line::Option>& option_rows() {
  // Built once, on the first call; the order of the rows is the order of the help.
  static const std::vector<command_line::Option> rows = {
      {.name = "form", .takes = Takes::Value, .label = "PROGRAM",
       .meaning = "the program whose cost form to fit (annealfit6a ... stepweigh9s;\ncodescore for --list)"},
      {.name = "code", .takes = Takes::Value, .label = "FILE", .meaning = "genetic code table (default ugc.dat)"},
      {.name = "matrix", .takes = Takes::Value, .label = "FILE",
       .meaning = "distance matrix (default: the file the program reads, with\nthe program's shift where it has one)"},
      {.name = "coding", .takes = Takes::Value, .label = "BITS",
       .meaning = "24 bits, T C A G at positions 1, 2, 3 (the list programs' forms)"},
      {.name = "report",
       .meaning = "also write the form's fit report of the optimal weights to\nthe program's report files"},
      {.name = "gap", .takes = Takes::Value, .label = "FILE",
       .meaning = "for every point of a result file (final simplex records, fit\nreports, a step search's closing "
                  "record): its cost, the\noptimum and the relative gap"},
      {.name = "list", .takes = Takes::Value, .label = "FILE",
       .meaning = "the optimum of every coding of a bit-code list, ranked"},
      {.name = "all-codings", .takes = Takes::Word, .words = {"permutations", "full"},
       .meaning = "the optimum of every coding of the space (permutations:\neach position's four codes distinct; "
                  "full: all 2^24),\none line per class of codings with one optimum, ranked"},
      {.name = "expand", .meaning = "with --all-codings: one line per coding"},
      {.name = "random-codes", .takes = Takes::Value, .label = "N",
       .meaning = "the optimum (with --coding, or the best with --all-codings)\nof N random codes: the code's amino "
                  "acids permuted among\nits synonymous blocks; line 0 is the code itself"},
      {.name = "seed", .takes = Takes::Value, .label = "S", .meaning = "the random codes' seed (0 to 4294967295)"},
      {.name = "first", .takes = Takes::Value, .label = "K", .meaning = "start at random code K (default 1)"},
      {.name = "write-codes", .takes = Takes::Value, .label = "DIR",
       .meaning = "also write each random code as a code table DIR/randomK.dat"},
  };
  return rows;
}

Parsed parse_command_line(std::span<const std::string> args) {
  Parsed out;
  // take writes into out.options as parse reads each value, so the options are filled when parse
  // returns; the text the lambda returns is the problem of that one option.
  command_line::Parsed parsed = command_line::parse(
      "exactfit", option_rows(), args,
      [&out](const command_line::Option& option, const std::string& value) { return take(out.options, option, value); });
  out.common = std::move(parsed.common);
  out.error = std::move(parsed.error);
  return out;
}

std::string combination_problem(const Options& o) {
  // The rules are tested in order and the first broken one is returned: with --gap, --list and
  // --report together, the message is the one about --gap and --list.
  const bool random = o.random_codes.has_value();
  if (o.gap && o.list) return "--gap and --list cannot be combined";
  if (o.report && (o.gap || o.list)) return "--report goes with a single fit, not --gap or --list";
  if (o.list && o.coding) return "--coding and --list cannot be combined";
  if (o.all_codings && (o.gap || o.list || o.report || o.coding))
    return "--all-codings goes with a single form or --random-codes, not --coding, --gap, --list or --report";
  if (random && (o.gap || o.list || o.report))
    return "--random-codes goes with --coding or --all-codings, not --gap, --list or --report";
  if (o.expand && (!o.all_codings || random)) return "--expand goes with --all-codings alone";
  if (!random && (o.seed || o.first || o.write_codes)) return "--seed, --first and --write-codes go with --random-codes";
  if (random && !o.seed) return "--random-codes needs --seed";
  // --list alone is enough, because row then falls back to codescore.
  if (!o.form && !o.list) return "--form is missing (the program whose cost form to fit)";

  const FormRow& row = o.row();
  const std::string program(row.program);
  if (o.list && !row.takes_list_coding()) return "--list: " + program + " has its own coding (use codescore or codeanneal)";
  if (o.report && row.report == ReportTo::Nothing) return "--report: " + program + " writes no fit report";
  if (o.coding && !row.takes_list_coding()) return "--coding: " + program + " has its own coding";
  if (o.all_codings && !has_two_bit_coding(row))
    return "--all-codings: " + program + " codes each base in 3 bits (the coding space is of 2 bits per base)";
  if (random) {
    const std::uint64_t first = o.first.value_or(1);
    // Tests first + N - 1 > kMaxCodeIndex without wrapping: first is at least 1 and N at most
    // kMaxCodeIndex. Example: --first 4294967290 --random-codes 10 gives 4294967289 > 4294967285,
    // codes 4294967290 to 4294967299.
    if (first - 1 > kMaxCodeIndex - *o.random_codes)
      return "--random-codes: codes " + std::to_string(first) + " to " + std::to_string(first + *o.random_codes - 1) +
             " go past code " + std::to_string(kMaxCodeIndex);
  }
  // A single fit, or --random-codes without --all-codings, of a program that takes a list coding
  // needs the coding given by --coding.
  if (!o.list && !o.all_codings && row.takes_list_coding() && !o.coding)
    return "--coding is missing (" + program + " fits the coding of a list entry)";
  return "";
}

std::string usage_line() { return std::string(kUsage); }

std::string help_text() {
  std::string s = "Usage: " + usage_line() + "\n" + std::string(kMoreUsagesAndSummary);
  s += "Options:\n";
  for (const command_line::Option& o : option_rows()) {
    const std::string label = value_label(o);
    s += entry("--" + o.name + (label.empty() ? "" : " " + label), o.meaning);
  }
  // The common options are not rows of option_rows and are appended by hand after exactfit's own.
  s += entry("-C, --dir DIR", "run in DIR");
  s += entry("--help", "this text");
  s += entry("--version", "the suite version");
  return s;
}

}  // namespace exact
