/*
 * Runs the exactfit command. The command line is parsed and checked, and help or description texts
 * are shown when asked for; otherwise the record layer is started and one mode runs. Modes are
 * tried in a fixed order: random codes, all codings, a list, a gap against reported points, and
 * finally a single fit. Input files are checked before anything is read, and runtime errors from
 * the work become rejections prefixed with the program name.
 */
#include "exact/command.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/record.h"
#include "exact/describe.h"
#include "exact/exactfit.h"
#include "exact/forms.h"
#include "exact/options.h"
#include "exact/random_codes.h"

namespace {

// Each line is written to the output unit as one record with the format (A).
void print(const std::string& line) { rec::writef(rec::kOutUnit, "(A)", line); }

// A name that cannot be looked up (too long, a loop of symbolic links) is
// refused as a missing file is, with the reason.
void require_file(const std::string& name) {
  // With an error code, lookup failures are reported instead of thrown. A missing file, like a
  // directory, falls to the "no file" refusal.
  std::error_code error;
  const bool regular = std::filesystem::is_regular_file(name, error);
  if (error && error != std::errc::no_such_file_or_directory)
    rec::reject("exactfit: cannot read \"" + exact::visible_text(name) + "\": " + error.message());
  if (!regular) rec::reject("exactfit: no file \"" + exact::visible_text(name) + "\"");
}

// The run of a command line whose options make one (combination_problem):
// the files are checked, then the inputs read and the lines written.
void run(const exact::Options& o) {
  const exact::FormRow& row = o.row();
  std::optional<bits::Coding> coding;
  // A single coding is needed only outside the list and all-codings modes: the one named on the
  // command line, mapped through list_coding, or else the row's own.
  if (!o.list && !o.all_codings) coding = o.coding ? exact::list_coding(row, *o.coding) : row.coding;
  exact::RandomCodesRun random;
  if (o.random_codes) {
    random = {.count = *o.random_codes, .seed = *o.seed, .first = o.first.value_or(1), .space = o.all_codings,
              .coding = coding, .write_codes = o.write_codes};
    if (o.write_codes) {
      std::error_code error;
      // The folder for written codes is checked before any input is read.
      if (!std::filesystem::is_directory(*o.write_codes, error))
        rec::reject("exactfit: --write-codes: no folder \"" + exact::visible_text(*o.write_codes) + "\"");
    }
  }
  // The matrix file defaults to the one the form row names.
  const std::string matrix = o.matrix.value_or(std::string(row.matrix_file));
  // Every named file is checked before loading, so a missing gap or list file is refused without
  // reading the code or matrix.
  for (const auto& file : {std::optional<std::string>(o.code), std::optional<std::string>(matrix), o.gap, o.list})
    if (file) require_file(*file);

  const exact::Inputs in = exact::load_inputs(row, o.code, matrix);
  if (o.random_codes) {
    const int amino = exact::amino_acid_count(in.numbers);
    if (amino < exact::kMinAminoAcids)
      rec::reject("exactfit: --random-codes: the code \"" + exact::visible_text(o.code) + "\" has " +
                  std::to_string(amino) + (amino == 1 ? " amino acid" : " amino acids") +
                  ", too few to permute among its blocks");
  }
  // Only std::runtime_error is turned into a rejection here.
  try {
    if (o.random_codes) {
      exact::random_codes_lines(row, in, random, print);
      return;
    }
    if (o.all_codings) {
      exact::all_codings_lines(row, in, *o.all_codings, o.expand, print);
      return;
    }
    if (o.list) {
      for (const std::string& line : exact::list_lines(row, in, *o.list)) print(line);
      return;
    }
    std::vector<exact::ReportedPoint> points;
    // The points are read before the fit, so a gap file holding no points is refused without the
    // cost of fitting.
    if (o.gap) {
      points = exact::read_points(*o.gap, row.form.nweights, row.closing_record);
      if (points.empty())
        throw std::runtime_error("--gap: \"" + *o.gap + "\" holds no point of a " +
                                 std::to_string(row.form.nweights) + "-weight fit or search");
    }
    // coding holds a value here because the list and all-codings modes returned above and set
    // none.
    const exact::Fit fit = exact::fit(row, in, *coding);
    if (o.gap) {
      for (const std::string& line : exact::gap_lines(points, fit.optimum.cost)) print(line);
      return;
    }
    print(exact::tsv_header(row.form.nweights));
    print(exact::tsv_line(row, in, fit));
    if (o.report) exact::write_report(row, in, *coding, fit);
  } catch (const std::runtime_error& e) {
    rec::reject(std::string("exactfit: ") + e.what());
  }
}

}  // namespace

namespace exact {

int main(int argc, char** argv) {
  // argv[0] is left out of the arguments.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const Parsed parsed = parse_command_line(args);
  if (!parsed.error.empty()) command_line::refuse("exactfit", parsed.error);
  const command_line::Texts texts{.help = help_text, .describe = describe};
  // show returns a status when it has handled the common options itself, and the program ends with
  // that status.
  if (const std::optional<int> status = command_line::show("exactfit", parsed.common, texts)) return *status;
  if (const std::string problem = combination_problem(parsed.options); !problem.empty())
    command_line::refuse("exactfit", problem);
  // The directory change comes after every command-line check and before the record layer starts.
  command_line::enter_dir("exactfit", parsed.common);
  rec::init();
  run(parsed.options);
  rec::stop();  // never returns: the status is the run's
}

}  // namespace exact
