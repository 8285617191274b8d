// driftscore2: scores twenty randomly diverged copies of a genetic code under
// six distance matrices into "seqscoresvdiverged2.out"; the fourth matrix is
// computed from the similarity matrix rather than read.
#include "core/record.h"
#include "optim/drift.h"

int main() {
  rec::init();
  drift::run(drift::kDriftscore2);
  rec::stop();
}
