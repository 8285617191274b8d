// stepweigh6v: improves six typed weights one at a time, each with a step of
// its own that is reversed when its move does not lower the cost, and writes a
// report block to "nfsearchv2.out" at every new lowest cost. Runs until the
// cost falls to 1.0 or below, in practice until it is interrupted.
#include <array>

#include "core/bitcode.h"
#include "core/cost.h"
#include "core/record.h"
#include "optim/probes.h"
#include "optim/stepsearch.h"

int main() {
  rec::init();
  rec::open_result(12, "nfsearchv2.out");
  probes::Workspace ws;
  probes::start_up(ws, "plomadnewdist.dat", bits::codings::stepweigh6());
  std::array<float, 6> weights{};
  probes::read_weights(weights, "Weight #");
  const cost::Funk funk(cost::forms::stepweigh6v, ws.xorcodemat, ws.ugcnummat, ws.scoremat, ws.maxscore);
  stepsearch::step_memory_search(funk, weights);
  rec::stop();
}
