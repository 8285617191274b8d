// exactfit's command line.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace exact {

struct Options {
  std::optional<std::string> dir;     // -C DIR, --dir DIR
  std::optional<std::string> form;    // --form PROGRAM
  std::string code = "ugc.dat";       // --code FILE
  std::optional<std::string> matrix;  // --matrix FILE (default: the form's own)
  std::optional<std::string> coding;  // --coding 24BITS
  bool report = false;                // --report
  std::optional<std::string> gap;     // --gap FILE
  std::optional<std::string> list;    // --list FILE
  std::optional<std::string> all_codings;   // --all-codings [permutations|full]
  bool expand = false;                      // --expand
  std::optional<std::string> random_codes;  // --random-codes N
  std::optional<std::string> seed;          // --seed S
  std::optional<std::string> first;         // --first K
  std::optional<std::string> write_codes;   // --write-codes DIR
};

struct ShowHelp {};
struct ShowVersion {};
struct CommandLineError {
  std::string message;  // names the option and the problem
};

using Parsed = std::variant<Options, ShowHelp, ShowVersion, CommandLineError>;

// Both "--opt VALUE" and "--opt=VALUE"; --help and --version win over the rest.
Parsed parse_command_line(const std::vector<std::string>& args);

std::string help_text();

}  // namespace exact
