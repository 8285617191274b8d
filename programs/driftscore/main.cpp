// driftscore: scores twenty randomly diverged copies of a genetic code under six
// distance matrices into "seqscoresvdiverged.out".
#include "core/record.h"
#include "optim/drift.h"

int main() {
  rec::init();
  drift::run(drift::kDriftscore);
  rec::stop();
}
