/*
 * Builds twenty copies of the genetic code's sense-codon amino-acid numbers, scrambles each by
 * random swaps and scores every pair of copies under six distance matrices. run() fills all copies
 * with one sense list and scrambles them with diverge() from one ran1 stream whose state idum runs
 * on from copy to copy. It then loads each block's matrix, converts it with skivet() when the
 * block is flagged, and writes its block with score_block().
 */
#include "families/divergence.h"

#include <cassert>
#include <cmath>
#include <string>
#include <utility>

#include "core/record.h"
#include "algo/finite.h"
#include "families/not_finite.h"

namespace divergence {

const Preset kDriftscore{
    .result_file = "seqscoresvdiverged.out",
    .block4 = {.file = "plomadnewdist.dat", .label = "plomadnewdist"},
};
// The same file as the first block, read again and converted with skivet() into a distance matrix
// of its own.
const Preset kDriftscore2{
    .result_file = "seqscoresvdiverged2.out",
    .block4 = {.file = "plomad74100corrected.dat", .label = "skivet", .from_similarity = true},
};

std::string Preset::check() const {
  // The first broken rule is returned; the loop checks all six blocks, block4 included, so a
  // result file named like any matrix read is refused.
  if (result_file.empty() || block4.file.empty() || block4.label.empty())
    return "a divergence scorer names its result file and its fourth matrix with its label";
  for (const MatrixBlock& b : blocks(*this))
    if (b.file == result_file)
      return "the result file \"" + std::string(result_file) + "\" is one of the matrices read";
  return "";
}

std::array<MatrixBlock, 6> blocks(const Preset& preset) {
  return {{
      {.file = "plomad74100corrected.dat", .label = "plomad74100corrected"},
      {.file = "plomadinterrowdist.dat", .label = "plomadinterrowdist"},
      {.file = "plomadnormnegdist.dat", .label = "plomadnormnegdist"},
      preset.block4,
      {.file = "plomadnewdist2.dat", .label = "plomadnewdist2"},
      {.file = "plomadnormrecipdist.dat", .label = "plomadnormrecipdist"},
  }};
}

namespace {

// Codon places in list order: first base outermost, third base innermost
// (TTT, TTC, TTA, TTG, TCT, ...), although the tables store the first base fastest.
template <class F>
void for_each_codon_in_list_order(F&& f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) f(gc::codon_index(i, j, k));
}

bool is_stop(const std::string& name) { return name == "ter"; }

}  // namespace

int sense_count(const gc::CodonTable& ugcmat) {
  int n = 0;
  for (const std::string& name : ugcmat)
    if (!is_stop(name)) ++n;
  return n;
}

SenseList sense_list(const gc::CodonTable& ugcmat, const gc::AminoNumbers& ugcnummat) {
  SenseList list;
  list.reserve(64);
  for_each_codon_in_list_order([&](int c) {
    // The amino-acid number goes into the list, not the codon index, so pair_score later addresses
    // the matrix by amino-acid numbers.
    if (!is_stop(ugcmat[c])) list.push_back(ugcnummat[c]);
  });
  return list;
}

std::int32_t place(float r, int n) {
  assert(n >= 1 && n <= 64);
  // Example: r = 0.5 and n = 61 give trunc(30.5) + 1 = 31; r just below 1 gives n, so r in (0, 1)
  // keeps the place in 1..n.
  return static_cast<std::int32_t>(static_cast<double>(n) * static_cast<double>(r)) + 1;
}

void diverge(Copies& numsequence, algo::Ran1& ran1, std::int32_t& idum) {
  for (std::int32_t n = 1; n <= kCopies; ++n) {
    SenseList& copy = numsequence[n - 1];
    const int places = static_cast<int>(copy.size());
    // Copy n gets 56 - n swaps, from 55 for copy 1 down to 36 for copy 20. That is 910 swaps and
    // 1820 draws in all, taken from one idum in copy order, so changing any count shifts every
    // later copy.
    for (std::int32_t i = n; i <= kSwapsEnd; ++i) {
      rec::write(rec::kOutUnit, "n", n);
      const std::int32_t p1 = place(ran1(idum), places);
      const std::int32_t p2 = place(ran1(idum), places);
      rec::write(rec::kOutUnit, "i", i);
      rec::write(rec::kOutUnit, "pos", p1, p2);
      std::swap(copy[p1 - 1], copy[p2 - 1]);
    }
  }
}

void skivet(mat::DistanceMatrix& m) {
  // Example: a similarity of 10 becomes 10^-1 = 0.1, and 0 becomes 1.
  for (int y = 1; y <= 20; ++y)
    for (int x = 1; x <= 20; ++x) {
      float& e = m[mat::element_index(x, y)];
      e = x == y ? 0.0f : static_cast<float>(std::pow(10.0, static_cast<double>(e) / -10.0));
    }
}

float pair_score(const SenseList& a, const SenseList& c, const mat::DistanceMatrix& scoremat) {
  assert(a.size() == c.size());
  float score = 0.0f;
  for (std::size_t p = 0; p < a.size(); ++p) score += scoremat[mat::element_index(a[p], c[p])];
  return score;
}

std::optional<PairScore> score_block(int unit, std::string_view label, const Copies& numsequence,
                                     const mat::DistanceMatrix& scoremat) {
  std::optional<PairScore> not_finite;
  rec::write(unit, label);
  // Requiring a < c visits each unordered pair once: 19 + 18 + ... + 1 = 190 records per block.
  for (std::int32_t a = 1; a < kCopies; ++a)
    for (std::int32_t c = a + 1; c <= kCopies; ++c) {
      const float score = pair_score(numsequence[a - 1], numsequence[c - 1], scoremat);
      rec::writef(unit, "(I2,A1,I2,A1,F12.4)", a, " ", c, " ", score);
      // Only the first non-finite score is kept, and scoring goes on, so all 190 records are
      // written before run() ends on it.
      if (!not_finite && !std::isfinite(score)) not_finite = PairScore{a, c, score};
    }
  return not_finite;
}

void run(const Preset& preset, std::int32_t seed, const dialogue::Answers& answers) {
  gc::CodonTable ugcmat;
  gc::AminoNumbers ugcnummat{};
  std::string gcfilename;
  gc::read_genetic_code(ugcmat, ugcnummat, gcfilename, gc::GcName::Ask, answers);

  // A copy has one place per sense codon; a code of stops alone has nothing to diverge.
  if (sense_count(ugcmat) == 0)
    rec::reject("genetic code table \"" + std::string(rec::without_trailing_blanks(gcfilename)) + "\": no sense codons to diverge");

  std::int32_t idum = seed;
  algo::Ran1 ran1;

  Copies numsequence;
  // All twenty copies start as the same list, so they share one length, which pair_score asserts
  // and diverge relies on.
  numsequence.fill(sense_list(ugcmat, ugcnummat));
  rec::write(rec::kOutUnit, "1");
  diverge(numsequence, ran1, idum);
  rec::write(rec::kOutUnit, "3");

  rec::open_result(kResultUnit, preset.result_file);
  bool first = true;
  for (const MatrixBlock& block : blocks(preset)) {
    // Blocks 2 to 6 are read into a matrix set to zero first, so a '/' or a
    // null value keeps 0; the first block's matrix holds nothing before it is
    // read, so it must define all 400 values.
    mat::DistanceMatrix scoremat{};
    if (first)
      mat::load_matrix(scoremat, block.file, kMatrixUnit);
    else
      mat::read_matrix(scoremat, block.file, kMatrixUnit);
    first = false;
    // The conversion follows the zero-filled read, so a value left at 0 off the diagonal becomes
    // 1.
    if (block.from_similarity) skivet(scoremat);
    if (const std::optional<PairScore> bad = score_block(kResultUnit, block.label, numsequence, scoremat))
      families::end_not_finite("matrix file \"" + std::string(block.file) + "\"",
                           "the score of copies " + std::to_string(bad->a) + " and " + std::to_string(bad->c) +
                               " is " + algo::value_text(bad->score) + ", not a finite number");
  }
  rec::close(kResultUnit);
}

}  // namespace divergence
