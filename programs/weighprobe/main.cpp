// weighprobe: a coordinate search from six typed weights over the neighbour
// pairs of "plomadnewdist2.dat", pausing after every evaluation so that each
// step can be read on the console.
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
  const cost::Funk funk(cost::forms::weighprobe, ws.xorcodemat, ws.ugcnummat, ws.scoremat, ws.maxscore);
  probes::paused_search(funk, weights, probes::Evaluation::Summary);
  rec::stop();
}
