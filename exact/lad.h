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
// floating simplex and then by its exact rational simplex from that basis;
// the weights are the duals of the rows. The result is then proven here,
// independently of GLPK, in rational arithmetic: from the final basis the
// weights solve the basic rows exactly, and a dual point y is rebuilt that
// satisfies every constraint exactly and whose value equals the exact cost of
// those weights. By weak duality no weights can cost less.
#pragma once

#include <cstdint>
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

// Solves and proves the minimum over nweights weights. Throws
// std::runtime_error when GLPK fails or the proof does not hold (neither
// happens on a well-formed problem).
Optimum solve(const std::vector<Row>& rows, int nweights);

// Solves a sequence of problems (the codings of a list, the classes of a
// coding space, random codes): each one proven as solve() proves it, starting
// from the previous problem's optimal basis where the rows match.
class Solver {
 public:
  Optimum solve(const std::vector<Row>& rows, int nweights);
};

// A nonnegative rational as text with `decimals` decimals, rounded half up.
std::string decimal_text(const mpq_class& q, int decimals);

}  // namespace exact
