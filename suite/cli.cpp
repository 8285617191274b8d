/*
 * Turns a program's row into its command line and runs it. option_rows lists the accepted options,
 * parse checks each given value against its prompt and collects the answers, seed and keys, and
 * help_text writes --help from the same row. main parses only when arguments are given. After
 * help, version or describe it returns the status command_line::show gives; otherwise it enters
 * the directory, checks the named input files, sets auto-go for pauses and calls the family runner
 * between rec::init and rec::stop.
 */
#include "suite/cli.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "core/record.h"
#include "suite/describe.h"

namespace suite {

namespace {

using command_line::in_quotes;

// Splits at every comma and keeps empty pieces: "1,,2" gives three parts with an empty middle one,
// and "" gives one empty part, so the count test in prompt_answers sees every comma.
std::vector<std::string> split_commas(std::string_view s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = s.find(',', from);
    out.emplace_back(s.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (comma == std::string_view::npos) return out;
    from = comma + 1;
  }
}

// The prompt that the option `name` answers.
const Prompt& prompt_of(const Program& program, std::string_view name) {
  // Searches only the prompts that read an answer and matches the option name exactly; parse calls
  // it for every option other than go and the seed or keys that the row's extra claims.
  const auto options = program.options();
  return **std::find_if(options.begin(), options.end(), [name](const Prompt* p) { return p->option == name; });
}

// The program's options as rows of the command line: the extra options it
// has, --go, and its prompts' options.
std::vector<command_line::Option> option_rows(const Program& program) {
  using command_line::Takes;
  std::vector<command_line::Option> rows;
  // The extra options come first, then --go, then the dialogue options in prompt order. --go is
  // listed for every program, and the check in parse refuses it for a program that never pauses.
  if (program.extra == Extra::Seed) rows.push_back({.name = "seed", .takes = Takes::Value, .label = "N"});
  if (program.extra == Extra::SeedText) rows.push_back({.name = "keys", .takes = Takes::Value, .label = "TEXT"});
  rows.push_back({.name = "go"});
  for (const Prompt* p : program.options())
    rows.push_back({.name = std::string(p->option), .takes = Takes::Value, .label = kind_label(*p)});
  return rows;
}

// The answers of one prompt, or the problem (without the option's name).
std::string prompt_answers(const Prompt& p, const std::string& value, std::vector<std::string>& texts) {
  // On success, texts holds the values for the prompt: one for every kind except Reals, which
  // gives one per comma-separated part. On failure texts keeps its old contents and the problem
  // text is returned.
  switch (p.kind) {
    case AnswerKind::None:
      return "reads no answer";
    case AnswerKind::Text:
      // Text answers have a minimum length of p.width, while file names below have a maximum, so
      // "abcdefg" fails a Text prompt of width 8.
      if (value.size() < static_cast<std::size_t>(p.width))
        return "needs at least " + std::to_string(p.width) + " characters, got " + std::to_string(value.size());
      if (!rec::is_word_answer(value)) return in_quotes(value) + " holds a blank, comma, slash, quote or asterisk";
      texts = {value};
      return "";
    case AnswerKind::FileName:
      // An empty name is refused first and the length test comes after the word test, so an
      // over-long name that holds a blank reports the blank.
      if (value.empty()) return "needs a file name";
      if (!rec::is_word_answer(value)) return in_quotes(value) + " holds a blank, comma, slash, quote or asterisk";
      if (value.size() > static_cast<std::size_t>(p.width))
        return "file name " + in_quotes(value) + " is longer than " + std::to_string(p.width) + " characters";
      texts = {value};
      return "";
    case AnswerKind::Real:
      if (!rec::is_real_answer(value)) return in_quotes(value) + " is not a number";
      texts = {value};
      return "";
    case AnswerKind::Integer:
      if (!rec::is_int_answer(value)) return in_quotes(value) + " is not an integer";
      texts = {value};
      return "";
    case AnswerKind::Reals: {
      std::vector<std::string> parts = split_commas(value);
      // The count must equal p.reads exactly: with reads 6, "1,1,1,1,1" reports "got 5", and a
      // trailing comma adds an empty part that is counted.
      if (parts.size() != static_cast<std::size_t>(p.reads))
        return "needs " + std::to_string(p.reads) + " numbers separated by commas, got " + std::to_string(parts.size());
      for (const std::string& v : parts) {
        if (!rec::is_real_answer(v)) return in_quotes(v) + " is not a number";
      }
      texts = std::move(parts);
      return "";
    }
  }
  // Reached only for a kind outside the listed enumerators.
  return "";
}

// Accepts only a decimal number that fills the whole text. "12x" fails the end-pointer test, "0"
// and "-5" fail the range test, and reading into long long lets values beyond 32 bits reach the
// range test instead of wrapping.
std::string seed_problem(const std::string& value, std::int32_t& seed) {
  long long n = 0;
  const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size() || n < 1 || n > 2147483646)
    return in_quotes(value) + " is not a whole number from 1 to 2147483646";
  seed = static_cast<std::int32_t>(n);
  return "";
}

}  // namespace

Parsed parse(const Program& program, std::span<const std::string> args) {
  Parsed out;
  Invocation& inv = out.invocation;
  inv.answers = dialogue::Answers(std::string(program.name));
  const std::vector<command_line::Option> rows = option_rows(program);
  // Called with each option found on the command line and its value; an empty return accepts it,
  // and any other text is the problem. It fills inv as it goes, so the answers, seed, keys and
  // input files count only when out.error stays empty.
  auto check = [&program, &inv](const command_line::Option& option, const std::string& value) -> std::string {
    if (option.name == "go") {
      // --go is refused rather than ignored for a program that has no pauses.
      if (!program.pauses) return std::string(program.name) + " never pauses";
      inv.go = true;
      return "";
    }
    // seed and keys are taken here only when the row's extra claims them; otherwise the name is
    // looked up among the prompts, where a dialogue can have its own keys option.
    if (option.name == "seed" && program.extra == Extra::Seed) return seed_problem(value, inv.replicate.seed);
    if (option.name == "keys" && program.extra == Extra::SeedText) {
      // The seeding text needs the 8 characters that keyseed reads; a longer text is stored whole.
      if (value.size() < 8) return "needs at least 8 characters, got " + std::to_string(value.size());
      inv.replicate.keys = value;
      return "";
    }
    const Prompt& prompt = prompt_of(program, option.name);
    std::vector<std::string> texts;
    if (std::string problem = prompt_answers(prompt, value, texts); !problem.empty()) return problem;
    inv.answers.give(option.name, std::move(texts));
    // File-name answers are also kept with the spelling of their option, so a refusal can name the
    // option that gave a missing file.
    if (prompt.kind == AnswerKind::FileName) inv.input_files.emplace_back("--" + option.name, value);
    return "";
  };
  // What command_line::parse handles itself comes back in common, which main hands to show and
  // enter_dir.
  command_line::Parsed parsed = command_line::parse(program.name, rows, args, check);
  inv.common = std::move(parsed.common);
  out.error = std::move(parsed.error);
  return out;
}

// Only the first missing input is reported. A path that exists but is not a regular file, or that
// cannot be checked, counts as missing, because is_regular_file with an error_code returns false
// there instead of throwing.
std::string check_input_files(const Invocation& invocation) {
  for (const auto& [option, file] : invocation.input_files) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return option + ": no file " + in_quotes(file);
  }
  return "";
}

// The placeholder shown after an option in usage and --help. Reals repeats R once per value, so
// reads 6 gives "R,R,R,R,R,R" and reads 1 a single "R".
std::string kind_label(const Prompt& p) {
  switch (p.kind) {
    case AnswerKind::None: return "";
    case AnswerKind::Text: return "TEXT";
    case AnswerKind::FileName: return "FILE";
    case AnswerKind::Real: return "REAL";
    case AnswerKind::Integer: return "INT";
    case AnswerKind::Reals: {
      std::string s = "R";
      for (int k = 1; k < p.reads; ++k) s += ",R";
      return s;
    }
  }
  return "";
}

// Unlike option_rows, the prompt options come first here, and -C DIR is offered for every program.
std::string usage_line(const Program& program) {
  std::string s(program.name);
  for (const Prompt* p : program.options()) s += " [--" + std::string(p->option) + " " + kind_label(*p) + "]";
  if (program.extra == Extra::Seed) s += " [--seed N]";
  if (program.extra == Extra::SeedText) s += " [--keys TEXT]";
  if (program.pauses) s += " [--go]";
  s += " [-C DIR]";
  return s;
}

std::string version_line(const Program& program) {
  return command_line::version_line(program.name);
}

namespace {

constexpr std::size_t kColumns = 80;
constexpr std::size_t kIndent = 24;

// `text` broken at blanks into lines of at most 80 columns; the first line
// starts at column `first`, the others are indented by `indent` blanks.
std::string wrapped(std::string_view text, std::size_t first, std::size_t indent) {
  std::string out;
  std::size_t col = first;
  bool line_start = true;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
    // The first word of a line is never moved, so a word wider than the space left stays put and
    // its line runs past 80 columns.
    if (!line_start && col + 1 + word.size() > kColumns) {
      out.append("\n").append(indent, ' ');
      col = indent;
      line_start = true;
    }
    if (!line_start) {
      out += ' ';
      ++col;
    }
    out.append(word);
    col += word.size();
    line_start = false;
  }
  return out + "\n";
}

// The left column is padded to 24 when at least two blanks remain, which holds for a left text of
// up to 20 characters after the two leading blanks. A longer left text puts the description on the
// next line at column 24, and line2 always starts a line of its own there.
void entry(std::string& s, const std::string& left, std::string_view line1, std::string_view line2 = {}) {
  std::string l = "  " + left;
  if (l.size() + 2 <= kIndent) {  // at least two blanks before the text
    l.resize(kIndent, ' ');
  } else {
    l.append("\n").append(kIndent, ' ');
  }
  s += l + wrapped(line1, kIndent, kIndent);
  if (!line2.empty()) s += std::string(kIndent, ' ') + wrapped(line2, kIndent, kIndent);
}

// Joins the items with commas, or gives "none" for an empty list, for the Files lines of --help.
template <class Strings>
std::string joined(const Strings& items) {
  std::string s;
  for (std::string_view f : items) s += (s.empty() ? "" : ", ") + std::string(f);
  return s.empty() ? "none" : s;
}

constexpr std::string_view kKeystrokeRule =
    "Keystrokes: only characters 1, 7, 3 and 4 of the text count. The generator makes\n"
    "c1*c7*c3*c4 draws before the run (the four character codes multiplied; a text\n"
    "shorter than 7 characters counts a blank, code 32, as character 7), so every run\n"
    "goes along one sequence and texts with the same product give the same run:\n"
    "\"seed0001\" and \"seed0002\" differ only in character 8 and give identical\n"
    "results. For distinct replicates give texts with distinct products, for example\n"
    "keep characters 3, 4 and 7 fixed and vary character 1 (Aeedxxxx, Beedxxxx, ...):\n"
    "distinct first characters always give distinct products.\n";

}  // namespace

// Builds --help from the row alone, in this order: usage, summary, every dialogue prompt,
// settings, options, the keystroke rule when --keys is offered, files, exit status, example and
// version.
std::string help_text(const Program& program) {
  std::string s;
  s += "Usage: " + usage_line(program) + "\n";
  s += "       " + std::string(program.name) + " --help | --version | --describe\n\n";
  s += wrapped(std::string(program.name) + ": " + std::string(program.summary) + ".", 0, 0) + "\n";
  if (program.dialogue.empty()) {
    s += "The program asks nothing on the console.\n\n";
  } else {
    s += "Dialogue, in the order the program asks. Each option answers its prompt as the\n"
         "same text typed there would (one value; a list gives one value per prompt);\n"
         "a prompt whose option is not given is asked on the console.\n";
    for (const Prompt& p : program.dialogue) {
      // A prompt that reads nothing is still listed, as "(no answer)", so the dialogue shows in
      // full even though options() leaves such prompts out.
      const std::string left =
          p.kind == AnswerKind::None ? "(no answer)" : "--" + std::string(p.option) + " " + kind_label(p);
      std::string meaning(p.meaning);
      if (p.kind == AnswerKind::Text) meaning += " (at least " + std::to_string(p.width) + " characters)";
      if (p.kind == AnswerKind::FileName) meaning += " (at most " + std::to_string(p.width) + " characters)";
      entry(s, left, in_quotes(dialogue::shown_text(p)), meaning);
    }
    s += "\n";
  }
  if (!program.settings.empty()) {
    s += "Settings, the values the program uses without asking (an option named\n"
         "beside one changes it for the run):\n";
    for (const Setting& d : program.settings) {
      const std::string left = std::string(d.name) + (d.option.empty() ? "" : " (--" + std::string(d.option) + ")");
      entry(s, left, std::string(d.meaning) + " [" + d.value + "]");
    }
    s += "\n";
  }
  s += "Options:\n";
  if (program.extra == Extra::Seed)
    entry(s, "--seed N", "replicate N (1 to 2147483646): the generator starts from -N",
          "(see the setting seed)");
  if (program.extra == Extra::SeedText)
    entry(s, "--keys TEXT", "seeding text in place of the program's own (at least 8 characters;",
          "see the setting keys)");
  if (program.pauses) entry(s, "--go", "answer every pause with go, as if typed (no terminal needed)");
  entry(s, "-C DIR, --dir DIR", "run in the working directory DIR");
  entry(s, "--help", "show this text");
  entry(s, "--version", "show the suite's version");
  entry(s, "--describe", "print the program's row of the program table as JSON");
  s += "\n";
  // The keystroke rule shows for the batch annealer's --keys extra and for any dialogue that has a
  // prompt answered by --keys.
  bool keys = program.extra == Extra::SeedText;
  for (const Prompt* p : program.options()) keys = keys || p->option == "keys";
  if (keys) s += std::string(kKeystrokeRule) + "\n";
  std::vector<std::string> reads(program.reads.begin(), program.reads.end());
  for (const Prompt* p : program.options()) {
    // Files named at run time have no fixed name to list, so each FileName prompt adds a phrase
    // naming its option.
    if (p->kind == AnswerKind::FileName) reads.push_back("the genetic code table named at --" + std::string(p->option));
  }
  s += wrapped("Files read: " + joined(reads), 0, 2);
  s += wrapped("Files written: " + joined(program.writes), 0, 2) + "\n";
  s += "Exit status: 0 at the end of the run, or after an answer other than go at a\n"
       "pause; 1 after an interrupt or a termination request, or at a pause with no\n"
       "terminal; 2 after a wrong command line, a rejected input or a failing record\n"
       "operation. A wrong command line starts nothing and touches no file.\n\n";
  s += "Example: " + std::string(program.name) + " " + std::string(program.example) + "\n\n";
  s += version_line(program) + "\n";
  return s;
}

// Only the given family's rows are searched, so each program's main passes the family that holds
// its row.
int main(const std::vector<Program>& family, std::string_view name, int argc, char** argv) {
  const Program* program = find(family, name);
  if (program == nullptr) rec::reject(std::string(name) + ": not a program of the suite");
  // Parsing, help, version and describe, the directory change and the input-file check all come
  // before rec::init, so a wrong command line ends before the run starts.
  if (argc > 1) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Parsed parsed = parse(*program, args);
    if (!parsed.error.empty()) command_line::refuse(program->name, parsed.error);
    const Invocation& inv = parsed.invocation;
    const command_line::Texts texts{.help = [program] { return help_text(*program); },
                                    .describe = [program] { return describe(*program); }};
    if (const std::optional<int> status = command_line::show(program->name, inv.common, texts)) return *status;
    // enter_dir runs before check_input_files, so relative names given by file options are looked
    // up in the -C directory.
    command_line::enter_dir(program->name, inv.common);
    if (const std::string problem = check_input_files(inv); !problem.empty())
      command_line::refuse(program->name, problem);
    // Auto-go is set before rec::init and the run, so every pause of the run sees the --go choice.
    rec::set_auto_go(inv.go);
    rec::init();
    program->run(inv.replicate, inv.answers);
    rec::stop();
  }
  rec::init();
  // An empty Replicate keeps the program's own seed and keys, and empty Answers leave every prompt
  // to the console.
  program->run(Replicate{}, dialogue::Answers{});
  rec::stop();
}

}  // namespace suite
