#include "families/codeanneal.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/cost.h"
#include "core/matrix.h"
#include "core/record.h"
#include "core/units.h"
#include "algo/coordsearch.h"
#include "families/not_finite.h"
#include "algo/random.h"
#include "families/final_simplex.h"
#include "families/keyseed.h"
#include "families/listfit.h"
#include "families/workspace.h"

namespace codeanneal {

namespace {

constexpr int kNdim = 6;

// The prompts of the interactive fit are still written, but every value is
// the program's own.
void write_pass_heading(const algo::Simplex& s) {
  rec::write(rec::kOutUnit, "y:", s.costs());
  rec::write(rec::kOutUnit, algo::prompts::kT.shown);
  rec::write(rec::kOutUnit, algo::prompts::kM.shown);
  rec::write(rec::kOutUnit, algo::prompts::kEta.shown);
}

// One report per vertex, in vertex order, into the entry's label file. The
// report closes its result unit when it is written, so the file is opened
// again, after what it holds, before every report but the first.
void write_reports(const algo::Simplex& s, const cost::Funk& funk, std::string_view label) {
  for (int i = 0; i < s.mp(); ++i) {
    if (i > 0) rec::open_append(funk.report_units().result, label);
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
    families::require_cooled(
        algo::anneal_schedule(s, pb, yb, program.schedule, cost, ambsa, gen, families::write_schedule_step));
  } while (yb > target && pass < program.max_passes);
  return pass;
}

void run(const BatchAnneal& program) {
  const bcl::BitCodeList nucbitcodelist = listfit::read_list(program.list);

  algo::Ambsa ambsa;
  algo::Generator gen(algo::Generator::Kind::Ran1);
  families::keyseed_text(gen, ambsa, program.seed_text);

  families::Workspace ws;
  listfit::open_inputs(ws, program.list);

  algo::Simplex s;
  s.ndim = kNdim;
  // The best point ever tried: zeros before the first trial point of the run,
  // and carried from one entry to the next.
  std::array<float, kNdim> pb{};

  listfit::for_each_entry(program.list, nucbitcodelist, ws, [&](int number, const std::string& label, const cost::Funk& funk) {
    const auto search_cost = [&funk](std::span<const float> w) { return funk(w, 0); };

    float yb = 100000.0f;
    rec::write(rec::kOutUnit, algo::prompts::kStartHeading.shown);
    rec::write(rec::kOutUnit, algo::prompts::kStart.shown, std::int32_t{4});

    std::array<float, kNdim> weights{};
    const float linecost = algo::linsearch(weights, search_cost);
    rec::write(rec::kOutUnit, weights, linecost);  // the line search's best weights and cost

    s.shifted_copies(weights, program.simplex_offset);
    for (int i = 0; i < s.mp(); ++i) s.y[i] = funk(s.vertex(i), 0);

    anneal_passes(s, pb, yb, linecost, program, search_cost, ambsa, gen);

    bcl::write_result_record(units::kParameters, label, pb, yb);
    families::write_final_simplex(s, funk, families::VertexRecords::Written);
    write_reports(s, funk, label);
    const std::string subject = "bit-code list entry " + std::to_string(number) + " \"" + label + "\"";
    families::require_finite(subject, pb, yb);
    families::require_finite(subject + ", ", s);
  });
}

std::vector<dialogue::Prompt> BatchAnneal::dialogue() const {
  namespace p = algo::prompts;
  return {gc::kFixedCodePrompt, dialogue::shown_only(p::kStartHeading, "shown; the line search starts from zero"),
          dialogue::shown_only(p::kT, "shown; the program's own temperature is used"),
          dialogue::shown_only(p::kM, "shown; the program's own step budget is used"),
          dialogue::shown_only(p::kEta, "shown; the program's own cooling fraction is used")};
}

std::string BatchAnneal::check() const {
  if (std::string message = list.check(); !message.empty()) return message;
  if (seed_text.size() != 8) return "the seeding text has " + std::to_string(seed_text.size()) + " characters, not 8";
  if (max_passes < 1) return "the batch annealer runs at least one pass per entry";
  if (!(schedule.eta > 0.0f && schedule.eta <= 1.0f)) return "the cooling fraction lies outside (0, 1]";
  return "";
}

}  // namespace codeanneal
