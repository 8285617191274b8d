// weighprobe: a coordinate search from six typed weights over the neighbour
// pairs of "plomadnewdist2.dat", pausing after every evaluation so that each
// step can be read on the console.
#include "core/record.h"
#include "optim/probes.h"

int main() {
  rec::init();
  probes::run(probes::weighprobe);
  rec::stop();
}
