/*
 * Reads a program's arguments one at a time, matching each against the common rows first and then
 * the program's own rows, and stops at the first problem, which it records in Parsed::error.
 * Common options set fields of Common, while the values of program options go to the caller's
 * check callback in the order they are read. show and enter_dir act on the Common that parse fills
 * in. refuse builds the one-line refusal and passes it to rec::reject.
 */
#include "core/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/record.h"

namespace command_line {

namespace {

// The common options, known to every program.
const std::vector<Option>& common_options() {
  // The rows are built once, on the first call, and the static keeps the returned reference valid.
  // Because common rows are searched first, a program row that uses one of these names is never
  // reached.
  static const std::vector<Option> rows = {
      {.name = "help"},
      {.name = "version"},
      {.name = "describe"},
      {.name = "dir", .takes = Takes::Value, .label = "DIR"},
  };
  return rows;
}

// A linear search by name without the dashes: the first match wins, and nullptr is returned when
// no row matches.
const Option* find(std::span<const Option> options, std::string_view name) {
  for (const Option& o : options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

bool is_word(const Option& option, std::string_view value) {
  return std::find(option.words.begin(), option.words.end(), value) != option.words.end();
}

// "a or b", "a, b or c".
std::string alternatives(const std::vector<std::string>& words) {
  std::string s;
  for (std::size_t k = 0; k < words.size(); ++k) {
    // Before every word except the first, this puts " or " before the last word and ", " before
    // the others, so {a, b, c} gives "a, b or c" and a single word gives just itself.
    if (k > 0) s += k + 1 == words.size() ? " or " : ", ";
    s += words[k];
  }
  return s;
}

}  // namespace

std::string in_quotes(std::string_view s) {
  std::string q("\"");
  q.append(s).append("\"");
  return q;
}

Parsed parse(std::string_view program, std::span<const Option> options, std::span<const std::string> args,
             const Check& check) {
  Parsed out;
  Common& common = out.common;
  std::vector<std::string> seen;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name;
    std::optional<std::string> value;
    // -C is the only short form accepted, and it maps to the dir row. Anything else must start
    // with "--" and have more after it, so "--" alone and "-x" fall to the error branch.
    if (arg == "-C") {
      name = "-C";
    } else if (arg.starts_with("--") && arg.size() > 2) {
      // Everything after the first "=" is the value, so "--dir=a=b" gives the value "a=b".
      const std::size_t eq = arg.find('=');
      name = arg.substr(0, eq);
      if (eq != std::string::npos) value = arg.substr(eq + 1);
    } else {
      out.error = in_quotes(arg) + ": " + (arg.starts_with("-") ? "unknown option" : "unexpected argument");
      return out;
    }
    // Records the problem, prefixed by the option as written (for example "-C" or "--dir"), and
    // returns out, which ends the loop.
    auto fail = [&out, &name](const std::string& problem) {
      out.error = name + ": " + problem;
      return out;
    };
    const std::string bare = name == "-C" ? "dir" : name.substr(2);
    const Option* option = find(common_options(), bare);
    const bool is_common = option != nullptr;
    if (!is_common) option = find(options, bare);
    if (option == nullptr) return fail("not an option of " + std::string(program));
    switch (option->takes) {
      case Takes::Nothing:
        if (value) return fail("takes no value");
        // Flags get "" so that the code below can dereference value the same way for every kind of
        // option.
        value = "";
        break;
      case Takes::Value:
        if (!value) {
          if (i + 1 == args.size()) return fail("needs a value");
          // The next argument is taken whatever it is, even when it starts with "-".
          value = args[++i];
        }
        break;
      case Takes::Word:
        // The next argument is consumed only when it is one of the row's words; otherwise it is
        // left for the next iteration and the first word is the default. words must be non-empty
        // here.
        if (!value) value = i + 1 < args.size() && is_word(*option, args[i + 1]) ? args[++i] : option->words.front();
        break;
    }
    // Duplicates are detected by bare name, so "-C x --dir y" is refused as given more than once.
    if (std::find(seen.begin(), seen.end(), bare) != seen.end()) return fail("given more than once");
    seen.push_back(bare);
    // This can fail only for "--name=WORD", because the other Word paths already yield a listed
    // word.
    if (option->takes == Takes::Word && !is_word(*option, *value))
      return fail("takes " + alternatives(option->words) + ", not " + in_quotes(*value));

    if (!is_common) {
      // The program's check sees each value after the word test, in command-line order, and a
      // non-empty answer stops parsing.
      if (const std::string problem = check(*option, *value); !problem.empty()) return fail(problem);
    } else if (bare == "help") {
      common.help = true;
    } else if (bare == "version") {
      common.version = true;
    } else if (bare == "describe") {
      common.describe = true;
    } else {
      // Refused because an empty dir in Common means the current directory.
      if (value->empty()) return fail("needs a directory");
      common.dir = *value;
      common.dir_option = name;
    }
  }
  return out;
}

void refuse(std::string_view program, std::string_view problem) {
  std::string line(program);
  line.append(": ").append(problem).append(" (see ").append(program).append(" --help)");
  rec::reject(line);
}

std::string version_line(std::string_view program) {
  return std::string(program) + " (genetic code bit-fit suite) " SUITE_VERSION;
}

std::optional<int> show(std::string_view program, const Common& common, const Texts& texts) {
  if (!common.help && !common.describe && !common.version) return std::nullopt;
  // Precedence is help, then describe, then version, so only one text prints even when several are
  // given, and only the chosen text function is called.
  const std::string text = common.help       ? texts.help()
                           : common.describe ? texts.describe()
                                             : version_line(program) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Status 2 when flushing stdout fails.
  return std::fflush(stdout) == 0 ? 0 : 2;
}

void enter_dir(std::string_view program, const Common& common) {
  // errno is read immediately after chdir fails, and dir_option keeps the spelling that was given.
  if (!common.dir.empty() && ::chdir(common.dir.c_str()) != 0)
    refuse(program, common.dir_option + ": cannot work in " + in_quotes(common.dir) + ": " + std::strerror(errno));
}

}  // namespace command_line
