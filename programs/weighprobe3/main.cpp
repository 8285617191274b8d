// weighprobe3: the paused coordinate search of weighprobe, showing the running
// cost and pausing after each first base inside every evaluation.
#include "core/record.h"
#include "optim/probes.h"

int main() {
  rec::init();
  probes::run(probes::weighprobe3);
  rec::stop();
}
