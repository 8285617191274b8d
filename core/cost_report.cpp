// `funk` as the programs call it: the cost, the console output of the form
// and, on request, the fit report on the result and all-scores files.
#include <cmath>
#include <string>

#include "core/cost.h"
#include "core/record.h"

namespace cost {

namespace {

constexpr std::string_view kStars = "************";
constexpr std::string_view kLetter[4] = {"T", "C", "A", "G"};

}  // namespace

// Each block is one first base x, each row within it a third base z, and each column a second
// base. The first row of a block carries the first-base letter, and every row ends with its
// third-base letter. value is spliced into both formats; for example, "F8.4" gives
// "(1A,1A4,4(F8.4,A3),A3)".
void write_codon_table(int unit, const std::array<float, 64>& figures, std::string_view value) {
  std::string first_row = "(1A,1A4,4(", other_row = "(1A5,4(";
  for (std::string* f : {&first_row, &other_row}) f->append(value).append(",A3),A3)");
  rec::write(unit, "          T          C          A          G");
  for (int x = 0; x < 4; ++x) {
    for (int z = 0; z < 4; ++z) {
      const float v0 = figures[gc::codon_index(x, 0, z)], v1 = figures[gc::codon_index(x, 1, z)],
                  v2 = figures[gc::codon_index(x, 2, z)], v3 = figures[gc::codon_index(x, 3, z)];
      if (z == 0)
        rec::writef(unit, first_row, kLetter[x], " |  ", v0, "   ", v1, "   ", v2, "   ", v3, "   ", kLetter[z]);
      else
        rec::writef(unit, other_row, "  |  ", v0, "   ", v1, "   ", v2, "   ", v3, "   ", kLetter[z]);
    }
    rec::write(unit);
  }
}

// Recomputes the differences from the same sums and pairs as cost(), so the reported total equals
// the returned cost. Uncounted pairs stay 0 in alldiffs. diffmat totals |e| per first codon and is
// then divided by percodon_divisor (64, or 61 for the sense forms).
void Funk::write_report(std::span<const float> weights) const {
  const std::span<const float> w = weights.first(form_.nweights);
  FlipSums sums;
  fill_sums(weights, sums);

  // The per-pair differences as the cost loop makes them, with the per-codon totals.
  std::array<float, 4096> alldiffs{};
  std::array<float, 64> diffmat{};
  float diff = 0.0f;
  for (const CountedPair& p : pairs_) {
    const float e = signed_difference(sums, p);
    alldiffs[p.first + 64 * p.second] = e;
    diff += std::fabs(e);
    diffmat[p.first] += std::fabs(e);
  }
  const float divisor = static_cast<float>(form_.percodon_divisor);
  for (float& d : diffmat) d = d / divisor;

  // The variance figure over all 4096 entries in enumeration order, the
  // uncounted pairs adding their zeros.
  float sum = 0.0f, sumofsquares = 0.0f;
  bits::for_each_codon_pair([&](const bits::CodonPair& pair) {
    const float a = alldiffs[pair.index()];
    sum += a;
    sumofsquares += a * a;
  });
  const float n = static_cast<float>(form_.variance_count);
  // n is the form's variance_count, not the number of counted pairs, so with 3721 the zeros of
  // uncounted pairs still add nothing while n sets the scale: the result is (n·Σa² − (Σa)²) / n².
  const float sigmasquared = (n * sumofsquares - sum * sum) / (n * n);

  rec::write(units_.result, w, diff, sigmasquared);
  rec::write(units_.result);
  write_codon_table(units_.result, diffmat, "F8.4");
  // This form writes only to the result file and closes its unit; the all-scores file is left
  // untouched.
  if (form_.report == Report::ResultOnlyThenClose) {
    rec::close(units_.result);
    return;
  }

  rec::write(units_.allscores, kStars);
  const std::string_view head = form_.nweights == 9 ? "(9F6.3,F10.4,F10.7)" : "(6F6.3,F10.4,F10.7)";
  rec::writef(units_.allscores, head, w, diff, sigmasquared);
  rec::write(units_.allscores, kStars);
  for (int i1 = 0; i1 < 4; ++i1)
    for (int j1 = 0; j1 < 4; ++j1)
      for (int k1 = 0; k1 < 4; ++k1)
        for (int i2 = 0; i2 < 4; ++i2)
          for (int j2 = 0; j2 < 4; ++j2) {
            // The five loops make 1024 calls, and each call writes four differences taken 1024
            // apart in alldiffs.
            const int at = bits::pair_index(i1, j1, k1, i2, j2, 0);
            rec::writef(units_.allscores, "(64(F6.2,1A))", alldiffs[at], " ", alldiffs[at + 1024], " ",
                        alldiffs[at + 2048], " ", alldiffs[at + 3072], " ");
          }
}

float Funk::operator()(std::span<const float> weights, std::int32_t outputyesno) const {
  float diff;
  // The paused form sums per first base, printing the running cost and pausing after each; the
  // other forms take the plain pass, and both give the same float.
  if (form_.console == Console::RunningAndPauses) {
    diff = cost_with_progress(weights, [](float running) {
      rec::write(rec::kOutUnit, running);
      rec::pause();
    });
  } else {
    diff = cost(weights);
  }
  // A report is written only when outputyesno is exactly 1, and never for Never forms.
  if (outputyesno == 1 && form_.report != Report::Never) write_report(weights);
  if (form_.console != Console::None) {
    // The summary line holds the pair count, the nweights weights and the cost; the paused form
    // then pauses once more.
    rec::write(rec::kOutUnit, static_cast<std::int32_t>(pair_count()), weights.first(form_.nweights), diff);
    if (form_.console == Console::RunningAndPauses) rec::pause();
  }
  return diff;
}

}  // namespace cost
