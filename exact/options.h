// exactfit's command line: its options as rows of the suite's command line
// (core/command_line.h), each value checked as it is read, the rules of
// their combination, and the help made from the rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "exact/codings.h"
#include "exact/forms.h"

namespace exact {

struct Options {
  const FormRow* form = nullptr;      // --form PROGRAM; nullptr when not given
  std::string code = "ugc.dat";       // --code FILE
  std::optional<std::string> matrix;  // --matrix FILE (default: the form's own)
  std::optional<std::string> coding;  // --coding 24BITS, 24 characters 0 and 1
  bool report = false;                // --report
  std::optional<std::string> gap;     // --gap FILE
  std::optional<std::string> list;    // --list FILE
  std::optional<CodingSpace> all_codings;   // --all-codings [permutations|full]
  bool expand = false;                      // --expand
  std::optional<std::uint64_t> random_codes;  // --random-codes N
  std::optional<std::uint64_t> seed;          // --seed S
  std::optional<std::uint64_t> first;         // --first K
  std::optional<std::string> write_codes;     // --write-codes DIR

  // The form fitted: --form's, or codescore's for a --list without --form.
  const FormRow& row() const;
};

// exactfit's own options, in the order the help lists them.
const std::vector<command_line::Option>& option_rows();

// A command line read: the options and the common options, or the first
// problem as "--opt: what is wrong".
struct Parsed {
  Options options;
  command_line::Common common;
  std::string error;
};
Parsed parse_command_line(std::span<const std::string> args);

// The first rule of combination that the options break ("--gap and --list
// cannot be combined"), or "" when they make a run.
std::string combination_problem(const Options& o);

// The first usage line: "exactfit --form PROGRAM [options]".
std::string usage_line();
std::string help_text();

}  // namespace exact
