// exactfit: the proven minimum of a program's cost form over all real weight
// vectors, the weights that reach it, the gaps of a fit's reported points and
// the optima of a bit-code list. Command line only (see --help).
#include <unistd.h>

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

namespace {

void print(const std::string& line) { rec::writef(rec::kOutUnit, "(A)", line); }

void require_file(const std::string& name) {
  if (!std::filesystem::is_regular_file(name)) rec::reject("exactfit: no file \"" + name + "\"");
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
  std::optional<bits::Coding> coding;
  if (!o.list) {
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
  try {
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
  rec::stop();
}
