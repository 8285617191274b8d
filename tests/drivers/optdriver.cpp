// Test driver of the optimizer library's console records. The first answer
// names what to run:
//   keyseed1, keyseed2  keystroke seeding of ran1 / ran2, then the next deviate
//   keytext             the counting rule on a typed 8-character text (ran1), then the next deviate
//   linconst            linsearch on a constant cost (typed), from six typed weights
//   linvee              linsearch from zeros on base + sum a_k |w_k - c_k| (base typed)
//   schedule            one schedule pass on a small three-weight cost with ran1
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "core/record.h"
#include "algo/coordsearch.h"
#include "algo/random.h"
#include "algo/schedule.h"
#include "families/final_simplex.h"
#include "families/keyseed.h"
#include "families/not_finite.h"

namespace {

// The next deviate as its bit pattern, and the seed.
void next_deviate(algo::Generator& gen, algo::Ambsa& ambsa) {
  const float x = gen(ambsa.seed);
  rec::write(rec::kOutUnit, "bits: ", std::bit_cast<std::int32_t>(x), " seed: ", ambsa.seed);
}

void linconst() {
  float c = 0.0f;
  std::array<float, 6> w{};
  rec::read(rec::kInUnit, c);
  rec::read(rec::kInUnit, std::span<float>(w));
  std::int32_t evaluations = 0;
  const float best = algo::linsearch(w, [c, &evaluations](std::span<const float>) {
    ++evaluations;
    return c;
  });
  rec::write(rec::kOutUnit, w, best);  // the record the batch annealer writes after its line search
  rec::write(rec::kOutUnit, "weights: ", w, " cost: ", best);
  rec::write(rec::kOutUnit, "evaluations: ", evaluations);
}

void linvee() {
  float base = 0.0f;
  rec::read(rec::kInUnit, base);
  std::array<float, 6> w{};
  const float best = algo::linsearch(w, [base](std::span<const float> x) {
    static constexpr float c[6] = {0.25f, -0.45f, 0.3f, 0.0f, 0.12f, -0.33f};
    static constexpr float a[6] = {1.0f, 2.0f, 0.5f, 1.0f, 3.0f, 1.0f};
    float s = base;
    for (int k = 0; k < 6; ++k) s = s + a[k] * std::fabs(x[k] - c[k]);
    return s;
  });
  rec::write(rec::kOutUnit, w, best);  // the record the batch annealer writes after its line search
  rec::write(rec::kOutUnit, "weights: ", w, " cost: ", best);
}

// |w1 - 0.3| + 2 |w2 + 1.7| + 0.5 |w3 - 2.2|, summed left to right.
float small_cost(std::span<const float> w) {
  float f = std::fabs(w[0] - 0.3f);
  f = f + 2.0f * std::fabs(w[1] + 1.7f);
  f = f + 0.5f * std::fabs(w[2] - 2.2f);
  return f;
}

void schedule() {
  algo::Simplex s;
  s.ndim = 3;
  for (int i = 1; i < s.mp(); ++i) s.p[i][i - 1] = s.p[i][i - 1] + 1.0f;
  for (int i = 0; i < s.mp(); ++i) s.y[i] = small_cost(s.vertex(i));
  rec::write(rec::kOutUnit, "y:", std::span<const float>(s.y.data(), 4));
  std::array<float, 3> pb{};
  float yb = 100000.0f;
  algo::Ambsa ambsa;
  algo::Generator gen(algo::Generator::Kind::Ran1);
  const algo::ScheduleParams params{.ftol = 1.0e-3f, .t = 1.0f, .m = 30, .eta = 0.5f, .reinject = true};
  families::require_cooled(algo::anneal_schedule(s, pb, yb, params, small_cost, ambsa, gen, families::write_schedule_step));
  rec::write(rec::kOutUnit, "p:");
  for (int i = 0; i < s.mp(); ++i) rec::write(rec::kOutUnit, s.vertex(i), s.y[i]);
  rec::write(rec::kOutUnit, "seed: ", ambsa.seed, " negtemp: ", ambsa.negtemp);
}

}  // namespace

int main() {
  rec::init();
  std::string mode(12, ' ');
  rec::read(rec::kInUnit, rec::chars(mode, 12));
  mode = mode.substr(0, mode.find(' '));
  if (mode == "keyseed1" || mode == "keyseed2") {
    algo::Generator gen(mode == "keyseed1" ? algo::Generator::Kind::Ran1 : algo::Generator::Kind::Ran2);
    algo::Ambsa ambsa;
    families::keyseed(gen, ambsa);
    next_deviate(gen, ambsa);
  } else if (mode == "keytext") {
    std::string text(8, ' ');
    rec::read(rec::kInUnit, rec::chars(text, 8));
    algo::Generator gen(algo::Generator::Kind::Ran1);
    algo::Ambsa ambsa;
    families::keyseed_text(gen, ambsa, text);
    next_deviate(gen, ambsa);
  } else if (mode == "linconst") {
    linconst();
  } else if (mode == "linvee") {
    linvee();
  } else if (mode == "schedule") {
    schedule();
  } else {
    rec::reject("unknown mode");
  }
  rec::stop();
}
