// weighprobe2: the cost of six typed weights over the neighbour pairs of
// "plomadnewdist2.dat", shown with the number of pairs counted, then a pause.
#include "core/record.h"
#include "optim/probes.h"

int main() {
  rec::init();
  probes::run(probes::weighprobe2);
  rec::stop();
}
