#include "families/codescore.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/bitcodelist.h"
#include "core/cost.h"
#include "core/matrix.h"
#include "core/progress.h"
#include "core/record.h"
#include "algo/coordsearch.h"
#include "families/workspace.h"

namespace listfit {

void codescore() {
  bcl::BitCodeList nucbitcodelist(bcl::kScoreEntries);
  nucbitcodelist.read("bclist.dat", 12);
  // Every label names a file of its own in the working directory.
  constexpr std::array<std::string_view, 5> kFixedNames = {"bclist.dat", "plomadnewdist.dat", "ugc.dat",
                                                           "SCFsearchallscores6fs.out", "SCFallbcscores.out"};
  bcl::check_labels(nucbitcodelist.entries(), bcl::Label::Short16, "bclist.dat", kFixedNames);
  families::Workspace ws;
  families::read_matrix(ws, "plomadnewdist.dat", {.maxscore = false});
  rec::open(14, "SCFsearchallscores6fs.out");
  rec::open_result(15, "SCFallbcscores.out");

  // Strict reversal: an equal cost keeps the step going.
  const algo::CoordSearchConfig search{.nweights = 6, .step = 0.1f, .reverse_on_equal = false, .stop_at = 5.0f};
  // bestweights and the cost history outlive each entry's search.
  algo::CoordSearchMemory memory;

  progress::Line line("entry", static_cast<std::uint64_t>(nucbitcodelist.size()));
  for (int bccount = 1; bccount <= nucbitcodelist.size(); ++bccount) {
    line.update(static_cast<std::uint64_t>(bccount - 1));
    const bcl::Entry& entry = nucbitcodelist[bccount - 1];
    if (entry.placeholder()) continue;
    const std::string nucbitcode = bcl::begin_entry(bccount, entry, bcl::Label::Short16);
    families::read_code(ws, gc::GcName::FixedUgc, bcl::coding(entry, bits::FlipSense::Xor, true));
    const cost::Funk funk(cost::forms::codescore, ws.xorcodemat, ws.ugcnummat, ws.scoremat, ws.maxscore);

    // A weight whose bit no counted pair flips cannot change the cost: its
    // cycles are passed over (with strict reversal they would never end).
    algo::CoordSearchHooks hooks;
    hooks.skip_weight = [&funk](int pos) { return bcl::weight_is_inert(funk, pos); };
    std::array<float, 6> weights{};
    const algo::CoordSearchResult result = algo::coord_search(
        search, weights, memory, [&funk](std::span<const float> w) { return funk.cost(w); }, hooks);

    algo::require_finite_cost("bit-code list entry " + std::to_string(bccount) + " \"" + nucbitcode + "\"", result);
    const std::span<const float> bestweights(memory.bestweights.data(), 6);
    rec::write(rec::kOutUnit, nucbitcode, bestweights, result.bestdiff);
    bcl::write_result_record(15, nucbitcode, bestweights, result.bestdiff);
    rec::flush_records(15);
  }
}

}  // namespace listfit
