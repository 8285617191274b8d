#include "exact/command.h"

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/record.h"
#include "exact/describe.h"
#include "exact/exactfit.h"
#include "exact/forms.h"
#include "exact/options.h"
#include "exact/random_codes.h"

namespace {

void print(const std::string& line) { rec::writef(rec::kOutUnit, "(A)", line); }

// A name that cannot be looked up (too long, a loop of symbolic links) is
// refused as a missing file is, with the reason.
void require_file(const std::string& name) {
  std::error_code error;
  const bool regular = std::filesystem::is_regular_file(name, error);
  if (error && error != std::errc::no_such_file_or_directory)
    rec::reject("exactfit: cannot read \"" + exact::visible_text(name) + "\": " + error.message());
  if (!regular) rec::reject("exactfit: no file \"" + exact::visible_text(name) + "\"");
}

// A whole number from low to high, written in decimal digits only.
std::uint64_t count_option(const std::string& option, const std::string& text, std::uint64_t low, std::uint64_t high) {
  std::uint64_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || r.ec != std::errc() || v < low ||
      v > high)
    rec::reject("exactfit: " + option + ": \"" + exact::visible_text(text) + "\" is not a whole number from " +
                std::to_string(low) + " to " + std::to_string(high));
  return v;
}

void run(const exact::Options& o) {
  const std::string program = o.form.value_or("codescore");
  const exact::FormRow* row = exact::find_form(program);
  if (!row) rec::reject("exactfit: --form: no program \"" + program + "\" has a cost form");
  if (o.list && !row->takes_list_coding())
    rec::reject("exactfit: --list: " + program + " has its own coding (use codescore or codeanneal)");
  if (o.report && row->report == exact::ReportTo::Nothing)
    rec::reject("exactfit: --report: " + program + " writes no fit report");
  if (o.coding && !row->takes_list_coding()) rec::reject("exactfit: --coding: " + program + " has its own coding");
  const std::optional<exact::CodingSpace> space =
      !o.all_codings ? std::nullopt
                     : std::optional(*o.all_codings == "full" ? exact::CodingSpace::Full : exact::CodingSpace::Permutations);
  if (space && !exact::has_two_bit_coding(*row))
    rec::reject("exactfit: --all-codings: " + program + " codes each base in 3 bits (the coding space is of 2 bits per base)");
  exact::RandomCodesRun random;
  if (o.random_codes) {
    random.count = count_option("--random-codes", *o.random_codes, 1, exact::kMaxCodeIndex);
    random.seed = count_option("--seed", *o.seed, 0, exact::kMaxSeed);
    if (o.first) random.first = count_option("--first", *o.first, 1, exact::kMaxCodeIndex);
    if (random.first - 1 > exact::kMaxCodeIndex - random.count)
      rec::reject("exactfit: --random-codes: codes " + std::to_string(random.first) + " to " +
                  std::to_string(random.first + random.count - 1) + " go past code " +
                  std::to_string(exact::kMaxCodeIndex));
    random.space = space;
    random.write_codes = o.write_codes;
    if (o.write_codes) {
      std::error_code error;
      if (!std::filesystem::is_directory(*o.write_codes, error))
        rec::reject("exactfit: --write-codes: no folder \"" + exact::visible_text(*o.write_codes) + "\"");
    }
  }
  std::optional<bits::Coding> coding;
  if (!o.list && !space) {
    if (row->takes_list_coding()) {
      if (!o.coding) rec::reject("exactfit: --coding is missing (" + program + " fits the coding of a list entry)");
      coding = exact::list_coding(*row, *o.coding);
      if (!coding) rec::reject("exactfit: --coding: \"" + *o.coding + "\" is not 24 bits of 0 and 1");
    } else {
      coding = *row->coding;
    }
  }
  const std::string matrix = o.matrix.value_or(std::string(row->matrix_file));
  for (const auto& file : {std::optional<std::string>(o.code), std::optional<std::string>(matrix), o.gap, o.list})
    if (file) require_file(*file);

  const exact::Inputs in = exact::load_inputs(*row, o.code, matrix);
  if (o.random_codes) {
    const int amino = exact::amino_acid_count(in.numbers);
    if (amino < exact::kMinAminoAcids)
      rec::reject("exactfit: --random-codes: the code \"" + exact::visible_text(o.code) + "\" has " +
                  std::to_string(amino) + (amino == 1 ? " amino acid" : " amino acids") +
                  ", too few to permute among its blocks");
  }
  try {
    if (o.random_codes) {
      random.coding = coding;
      exact::random_codes_lines(*row, in, random, print);
      return;
    }
    if (space) {
      exact::all_codings_lines(*row, in, *space, o.expand, print);
      return;
    }
    if (o.list) {
      for (const std::string& line : exact::list_lines(*row, in, *o.list)) print(line);
      return;
    }
    std::vector<exact::ReportedPoint> points;
    if (o.gap) {
      points = exact::read_points(*o.gap, row->form.nweights, row->closing_record);
      if (points.empty())
        throw std::runtime_error("--gap: \"" + *o.gap + "\" holds no point of a " +
                                 std::to_string(row->form.nweights) + "-weight fit or search");
    }
    const exact::Fit fit = exact::fit(*row, in, *coding);
    if (o.gap) {
      for (const std::string& line : exact::gap_lines(points, fit.optimum.cost)) print(line);
      return;
    }
    print(exact::tsv_header(row->form.nweights));
    print(exact::tsv_line(*row, in, fit));
    if (o.report) exact::write_report(*row, in, *coding, fit);
  } catch (const std::runtime_error& e) {
    rec::reject(std::string("exactfit: ") + e.what());
  }
}

}  // namespace

namespace exact {

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args == std::vector<std::string>{"--describe"}) {
    std::fputs(exact::describe().c_str(), stdout);
    return 0;
  }
  const exact::Parsed parsed = exact::parse_command_line(args);
  if (std::holds_alternative<exact::ShowHelp>(parsed)) {
    std::fputs(exact::help_text().c_str(), stdout);
    return 0;
  }
  if (std::holds_alternative<exact::ShowVersion>(parsed)) {
    std::fputs("exactfit (genetic code bit-fit suite) " SUITE_VERSION "\n", stdout);
    return 0;
  }
  if (const auto* error = std::get_if<exact::CommandLineError>(&parsed)) {
    std::fprintf(stderr, "exactfit: %s; see exactfit --help\n", error->message.c_str());
    return 2;
  }
  const exact::Options& o = std::get<exact::Options>(parsed);
  if (o.dir && chdir(o.dir->c_str()) != 0) {
    std::fprintf(stderr, "exactfit: --dir: cannot change to \"%s\"\n", o.dir->c_str());
    return 2;
  }
  rec::init();
  run(o);
  rec::stop();  // never returns: the status is the run's
}

}  // namespace exact
