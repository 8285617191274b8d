// stepweigh9s: a fixed-step coordinate search from typed weights, fitting the
// nine weights of the codes 001 010 100 111 over all 4096 codon pairs of
// "plomadnewdist.dat", stop codons fitted to 0 (two) or 11.0 (one); silent
// until the result.
#include <array>
#include <span>

#include "core/cost.h"
#include "core/record.h"
#include "optim/probes.h"
#include "optim/stepsearch.h"

int main() {
  rec::init();
  const stepsearch::StepSearch& program = stepsearch::stepweigh9s;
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
