// stepweigh6: a fixed-step coordinate search from typed weights, fitting the
// six weights of the codes 00 01 10 11 over all pairs of two sense codons of
// "plomadnewdist.dat", step 0.1; silent until the result.
#include <array>
#include <span>

#include "core/cost.h"
#include "core/record.h"
#include "optim/probes.h"
#include "optim/stepsearch.h"

int main() {
  rec::init();
  const stepsearch::StepSearch& program = stepsearch::stepweigh6;
  rec::open(12, "nfsearch4.out");  // kept open for the run, never written
  probes::Workspace ws;
  probes::start_up(ws, program.matrix_file, stepsearch::coding_of(program));
  std::array<float, 9> store{};
  const std::span<float> weights = std::span(store).first(program.search.nweights);
  probes::read_weights(weights, "Weight ");
  const cost::Funk funk(program.form, ws.xorcodemat, ws.ugcnummat, ws.scoremat, ws.maxscore);
  stepsearch::run(program, funk, weights);
  rec::stop();
}
