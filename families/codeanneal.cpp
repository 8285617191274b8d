#include "families/codeanneal.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/cost.h"
#include "core/matrix.h"
#include "core/progress.h"
#include "core/record.h"
#include "algo/coordsearch.h"
#include "algo/finite.h"
#include "algo/random.h"
#include "families/final_simplex.h"
#include "families/workspace.h"

namespace listfit {

namespace {

constexpr int kNdim = 6;

// The prompts of the interactive fit are still written, but every value is
// the program's own.
void write_pass_heading(const algo::Simplex& s) {
  rec::write(rec::kOutUnit, "y:", s.costs());
  rec::write(rec::kOutUnit, "Enter initial temperature");
  rec::write(rec::kOutUnit, "Enter m");
  rec::write(rec::kOutUnit, "Enter eta");
}

// One report per vertex, in vertex order, into the entry's label file. The
// report closes unit 12 when it is written, so the file is opened again, after
// what it holds, before every report but the first.
void write_reports(const algo::Simplex& s, const cost::Funk& funk, std::string_view label) {
  for (int i = 0; i < s.mp(); ++i) {
    if (i > 0) rec::open_append(12, label);
    (void)funk(s.vertex(i), 1);
  }
}

}  // namespace

int anneal_passes(algo::Simplex& s, std::span<float> pb, float& yb, float linecost, const BatchAnneal& program,
                  const std::function<float(std::span<const float>)>& cost, algo::Ambsa& ambsa,
                  algo::Generator& gen) {
  const float target = linecost + program.tolerance;
  int pass = 0;
  do {
    ++pass;
    write_pass_heading(s);
    algo::anneal_schedule(s, pb, yb, program.schedule, cost, ambsa, gen);
  } while (yb > target && pass < program.max_passes);
  return pass;
}

void codeanneal(const BatchAnneal& program) {
  bcl::BitCodeList nucbitcodelist(program.entries);
  nucbitcodelist.read(program.list_file, 12);
  // Every label names a file of its own in the working directory.
  const std::array<std::string_view, 5> fixed_names = {program.list_file, program.matrix_file, "ugc.dat",
                                                       program.allscores_file, program.result_file};
  bcl::check_labels(nucbitcodelist.entries(), bcl::Label::Full24, program.list_file, fixed_names);

  algo::Ambsa ambsa;
  algo::Generator gen(algo::Generator::Kind::Ran1);
  algo::keyseed_text(gen, ambsa, program.seed_text);

  families::Workspace ws;
  families::read_matrix(ws, program.matrix_file);
  rec::open(14, program.allscores_file);
  rec::open_result(15, program.result_file);

  algo::Simplex s;
  s.ndim = kNdim;
  // The best point ever tried: zeros before the first trial point of the run,
  // and carried from one entry to the next.
  std::array<float, kNdim> pb{};

  progress::Line line("entry", static_cast<std::uint64_t>(nucbitcodelist.size()));
  for (int number = 1; number <= nucbitcodelist.size(); ++number) {
    line.update(static_cast<std::uint64_t>(number - 1));
    const bcl::Entry& entry = nucbitcodelist[number - 1];
    if (entry.placeholder()) continue;
    const std::string label = bcl::begin_entry(number, entry, bcl::Label::Full24);
    families::read_code(ws, gc::GcName::FixedUgc, bcl::coding(entry, bits::FlipSense::Xor, false));
    const cost::Funk funk(cost::forms::codeanneal, ws.xorcodemat, ws.ugcnummat, ws.scoremat, ws.maxscore);
    const auto search_cost = [&funk](std::span<const float> w) { return funk(w, 0); };

    float yb = 100000.0f;
    rec::write(rec::kOutUnit, "Enter initial starting point");
    rec::write(rec::kOutUnit, "Starting point bit ", std::int32_t{4});

    std::array<float, kNdim> weights{};
    const float linecost = algo::linsearch(weights, search_cost);

    s.shifted_copies(weights, program.simplex_offset);
    for (int i = 0; i < s.mp(); ++i) s.y[i] = funk(s.vertex(i), 0);

    anneal_passes(s, pb, yb, linecost, program, search_cost, ambsa, gen);

    bcl::write_result_record(15, label, pb, yb);
    families::write_final_simplex(s, funk, families::VertexRecords::Written);
    write_reports(s, funk, label);
    const std::string subject = "bit-code list entry " + std::to_string(number) + " \"" + label + "\"";
    algo::require_finite(subject, pb, yb);
    algo::require_finite(subject + ", ", s);
  }
}

}  // namespace listfit
