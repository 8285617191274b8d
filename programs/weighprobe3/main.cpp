// weighprobe3: the paused coordinate search of weighprobe, showing the running
// cost and pausing after each first base inside every evaluation.
#include <array>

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
  probes::paused_search(funk, weights, probes::Evaluation::RunningCost);
  rec::stop();
}
