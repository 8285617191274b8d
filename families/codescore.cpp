#include "families/codescore.h"

#include <array>
#include <span>
#include <string>

#include "core/record.h"
#include "core/units.h"
#include "algo/coordsearch.h"
#include "families/listfit.h"
#include "families/not_finite.h"
#include "families/workspace.h"

namespace codescore {

void run() {
  const listfit::ListFit& fit = listfit::kCodescore;
  const bcl::BitCodeList nucbitcodelist = listfit::read_list(fit);
  families::Workspace ws;
  listfit::open_inputs(ws, fit);

  // Strict reversal: an equal cost keeps the step going.
  const algo::CoordSearchConfig search{.nweights = 6, .step = 0.1f, .reverse_on_equal = false, .stop_at = 5.0f};
  // bestweights and the cost history outlive each entry's search.
  algo::CoordSearchMemory memory;

  listfit::for_each_entry(fit, nucbitcodelist, ws, [&](int bccount, const std::string& nucbitcode, const cost::Funk& funk) {
    // A weight whose bit no counted pair flips cannot change the cost: its
    // cycles are passed over (with strict reversal they would never end).
    algo::CoordSearchHooks hooks;
    hooks.skip_weight = [&funk](int pos) { return bcl::weight_is_inert(funk, pos); };
    std::array<float, 6> weights{};
    const algo::CoordSearchResult result = algo::coord_search(
        search, weights, memory, [&funk](std::span<const float> w) { return funk.cost(w); }, hooks);

    families::require_finite_cost("bit-code list entry " + std::to_string(bccount) + " \"" + nucbitcode + "\"",
                                  result);
    const std::span<const float> bestweights(memory.bestweights.data(), 6);
    rec::write(rec::kOutUnit, nucbitcode, bestweights, result.bestdiff);
    bcl::write_result_record(units::kParameters, nucbitcode, bestweights, result.bestdiff);
    rec::flush_records(units::kParameters);
  });
}

}  // namespace codescore
