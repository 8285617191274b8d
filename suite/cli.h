// The command line of every program, made from its row of the program table:
// the common options (core/command_line.h), --go, one option per prompt that
// reads an answer, and the extra options (--seed, --keys). With no arguments a program
// runs its typed dialogue exactly as it always has.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/command_line.h"
#include "suite/catalog.h"

namespace suite {

// What a command line asks for.
struct Invocation {
  command_line::Common common;  // --help, --version, --describe, -C/--dir
  bool go = false;
  // The answers given by option, by the option's name; prompts without one
  // read the console.
  dialogue::Answers answers;
  // Input files named by options, with the option: checked once the run's directory is entered.
  std::vector<std::pair<std::string, std::string>> input_files;
  Replicate replicate;
};

// A command line read against a program's row: the invocation, or the
// problem as "--opt: what is wrong".
struct Parsed {
  Invocation invocation;
  std::string error;
};
Parsed parse(const Program& program, std::span<const std::string> args);

// "" when every input file named by an option exists (relative to the
// current directory), else the problem as "--opt: what is wrong".
std::string check_input_files(const Invocation& invocation);

std::string kind_label(const Prompt& p);  // TEXT, FILE, REAL, INT, R,R,...
// The program's name and its options: "annealfit6a [--keys TEXT] ... [-C DIR]".
std::string usage_line(const Program& program);
std::string version_line(const Program& program);
std::string help_text(const Program& program);

// The whole program: reads the command line, then runs the row of `name`
// among its family's rows (suite/families.h).
int main(const std::vector<Program>& family, std::string_view name, int argc, char** argv);

}  // namespace suite
