// The command line every program of the suite takes, exactfit included: its
// options as rows, the common options (--help, --version, --describe,
// -C/--dir) and their handling, the loop over the arguments with its
// refusals, and the refusal line. Each program gives its own rows and checks
// its values, in reading order, through one callback.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

// What an option takes after its name.
enum class Takes : std::uint8_t {
  Nothing,  // a flag: "--name"; "--name=VALUE" is refused
  Value,    // "--name VALUE" or "--name=VALUE"
  // "--name" alone, "--name WORD" or "--name=WORD" with WORD one of the row's
  // words; alone (the next argument not one of them) it stands for the first.
  Word,
};

// One option of a program.
struct Option {
  std::string name;                // without "--"
  Takes takes = Takes::Nothing;
  std::string label = {};          // the value as the help shows it (FILE, N, [permutations|full])
  std::vector<std::string> words = {};  // Takes::Word: the words, the default first
  std::string meaning = {};        // for the help: its lines, separated by "\n"
};

// What the common options asked for.
struct Common {
  bool help = false;
  bool version = false;
  bool describe = false;
  std::string dir;         // empty: the current directory
  std::string dir_option;  // as written: "-C" or "--dir"
};

// A program option's value, checked as it is read (a flag's value is ""; a
// word option's value is its word): "" when it is good, else the problem
// without the option's name.
using Check = std::function<std::string(const Option& option, const std::string& value)>;

// A command line read against a program's rows: the common options, or the
// first problem as "--opt: what is wrong" ("\"ARG\": unexpected argument"
// for an argument that is no option).
struct Parsed {
  Common common;
  std::string error;
};
Parsed parse(std::string_view program, std::span<const Option> options, std::span<const std::string> args,
             const Check& check);

// The refusal of a wrong command line: "PROGRAM: PROBLEM (see PROGRAM --help)"
// on the error stream, status 2.
[[noreturn]] void refuse(std::string_view program, std::string_view problem);

// "PROGRAM (genetic code bit-fit suite) VERSION".
std::string version_line(std::string_view program);

// The texts the common options print, made only when asked for.
struct Texts {
  std::function<std::string()> help;
  std::function<std::string()> describe;
};
// When --help, --describe or --version was given (in that precedence): prints
// its text and gives the status (0, or 2 when console output fails).
std::optional<int> show(std::string_view program, const Common& common, const Texts& texts);

// Enters the directory -C/--dir named; a directory that cannot be entered is
// refused ("-C: cannot work in \"DIR\": REASON").
void enter_dir(std::string_view program, const Common& common);

std::string in_quotes(std::string_view s);

}  // namespace command_line
