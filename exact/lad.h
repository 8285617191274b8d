// The exact minimum of a cost form over all real weight vectors.
//
// Every cost form is a sum over its counted pairs of |a . w - d|, where a is
// the pair's flip mask as a 0/1 vector, w the weights and d the target
// distance less the form's offset: a least-absolute-deviations problem. Its
// linear-programming dual has one row per weight and one bounded column per
// distinct (mask, d) row of the problem:
//
//   maximise  sum_r y_r d_r   subject to  sum_r y_r a_r = 0,  -c_r <= y_r <= c_r,
//
// c_r being the number of pairs that share the row. GLPK solves it by the
// floating dual simplex; the weights are the duals of the rows. The basis is
// then proven optimal here, independently of GLPK, in exact integer
// arithmetic: the weights solve the basic rows exactly, and a dual point y is
// rebuilt that satisfies every constraint exactly and whose value equals the
// exact cost of those weights. By weak duality no weights can cost less. Only
// when that check fails does GLPK's exact rational simplex run from the
// floating basis, and its basis is checked the same way; nothing unproven is
// ever returned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "core/cost_form.h"

namespace exact {

// One compressed row: the pairs with the same flip mask and the same target
// less offset.
struct Row {
  std::uint16_t mask = 0;
  mpq_class d;     // target - offset, exactly
  long count = 0;  // pairs that share the row
};

// The counted pairs of a cost function, compressed into rows (first
// appearance order). The pairs and targets are the production cost's own.
std::vector<Row> compress(const cost::Funk& funk);

struct Optimum {
  mpq_class cost;                 // the proven minimum
  std::vector<mpq_class> weights;  // weights that reach it exactly (0 for a weight no row flips)
};

// The exact cost sum_r c_r |a_r . w - d_r| of weights w (rational arithmetic).
mpq_class exact_cost(const std::vector<Row>& rows, const std::vector<mpq_class>& weights);

// Solves and proves the minimum over nweights weights, cold (from every
// column at the bound its target prefers, all weights 0). Throws std::runtime_error when GLPK fails or the
// proof does not hold (neither happens on a well-formed problem).
Optimum solve(const std::vector<Row>& rows, int nweights);

// What the last solve of a Solver did.
struct SolveSteps {
  bool remembered = false;      // the same problem was solved before: its proven optimum again
  bool warm = false;            // started from the previous problem's optimal basis
  int float_iterations = 0;     // pivots of the floating simplex
  bool float_rejected = false;  // the check did not prove the floating basis optimal
  bool exact_ran = false;       // so GLPK's exact simplex ran, and the check again
  bool wide_integers = false;   // the check outgrew 128-bit integers and ran on GMP's
  bool redone_cold = false;     // the warm optimum's weights were not provably the only
                                // optimal ones, so the problem was solved again cold
};

struct SolverLimits {
  // Pivots allowed to the floating simplex (negative: no limit). The tests
  // set 0 to hand the check a basis that is not optimal.
  int float_iterations = -1;
  // The check on GMP integers from the start, as it runs when a problem's
  // figures outgrow 128-bit integers (for the tests of that path).
  bool wide_integers = false;
};

// Solves a sequence of problems (the codings of a list, the classes of a
// coding space, random codes): each one proven as solve() proves it. Where
// the previous problem's optimal basis fits the new rows (every basic row's
// flip mask is among them, as with equal codings or equal masks) the floating
// simplex starts from it; otherwise it starts cold. The result is always the
// cold solve's, bit for bit: a warm optimum whose weights are not provably
// the only optimal ones is solved again cold. A problem solved before (the
// same rows, counts and targets; up to 1024 kept) gets its optimum again.
class Solver {
 public:
  Solver();
  explicit Solver(SolverLimits limits);
  Solver(Solver&&) noexcept;
  Solver& operator=(Solver&&) noexcept;
  ~Solver();

  Optimum solve(const std::vector<Row>& rows, int nweights);
  const SolveSteps& last_steps() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// GLPK's floating optimum of the same linear program, proving nothing (the
// reference of the benchmarks).
double float_optimum(const std::vector<Row>& rows, int nweights);

// A nonnegative rational as text with `decimals` decimals, rounded half up.
std::string decimal_text(const mpq_class& q, int decimals);

}  // namespace exact
