// weighprobe2: the cost of six typed weights over the neighbour pairs of
// "plomadnewdist2.dat", shown with the number of pairs counted, then a pause.
#include <array>
#include <cstdint>

#include "core/bitcode.h"
#include "core/cost.h"
#include "core/record.h"
#include "optim/probes.h"

int main() {
  rec::init();
  probes::Workspace ws;
  probes::start_up(ws, "plomadnewdist2.dat", bits::codings::weighprobe());
  std::array<float, 6> weights{};
  probes::read_weights(weights, "Weight ");
  const cost::Funk funk(probes::kOwnCost, ws.xorcodemat, ws.ugcnummat, ws.scoremat, ws.maxscore);
  const float diff = funk.cost(weights);
  rec::write(rec::kOutUnit, static_cast<std::int32_t>(funk.pair_count()), weights, diff);
  rec::pause();
  rec::stop();
}
