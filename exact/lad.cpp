// The linear program of a cost form, its solution by GLPK and the proof of
// the optimum in exact integer arithmetic.
#include "exact/lad.h"

#include <glpk.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "core/cost.h"

namespace exact {

namespace {

bool flips(std::uint16_t mask, int bit) { return (mask >> bit) & 1u; }

// ------------------------------------------------------ integer arithmetic --
//
// The proof runs on 128-bit integers with every operation checked; a problem
// whose figures outgrow them (none of the suite's do) is proven again on GMP
// integers by the same code.

using i128 = __int128;

struct Overflow {};

i128 add(i128 a, i128 b) {
  i128 r;
  if (__builtin_add_overflow(a, b, &r)) throw Overflow{};
  return r;
}
i128 sub(i128 a, i128 b) {
  i128 r;
  if (__builtin_sub_overflow(a, b, &r)) throw Overflow{};
  return r;
}
i128 mul(i128 a, i128 b) {
  i128 r;
  if (__builtin_mul_overflow(a, b, &r)) throw Overflow{};
  return r;
}
// a / b where b divides a; a remainder means the elimination went wrong, and
// the wide path (which checks the same) decides.
i128 div_exact(i128 a, i128 b) {
  if (b == -1) return sub(0, a);
  if (a % b != 0) throw Overflow{};
  return a / b;
}
int sign(i128 a) { return (a > 0) - (a < 0); }
i128 magnitude(i128 a) { return a < 0 ? sub(0, a) : a; }

mpz_class to_mpz(i128 v) {
  const bool negative = v < 0;
  const auto u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  mpz_class z = static_cast<unsigned long>(u >> 64);
  z <<= 64;
  z += static_cast<unsigned long>(u & ~0UL);
  return negative ? mpz_class(-z) : z;
}

mpz_class add(const mpz_class& a, const mpz_class& b) { return a + b; }
mpz_class sub(const mpz_class& a, const mpz_class& b) { return a - b; }
mpz_class mul(const mpz_class& a, const mpz_class& b) { return a * b; }
mpz_class div_exact(const mpz_class& a, const mpz_class& b) {
  if (!mpz_divisible_p(a.get_mpz_t(), b.get_mpz_t()))
    throw std::runtime_error("exact optimum: the elimination of the basis is not exact");
  mpz_class q;
  mpz_divexact(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  return q;
}
int sign(const mpz_class& a) { return sgn(a); }
mpz_class magnitude(const mpz_class& a) { return abs(a); }
const mpz_class& to_mpz(const mpz_class& v) { return v; }

// Solves m x = b (m square, k x k, row-major) by fraction-free Gauss-Jordan
// elimination: on return b holds x * det and det > 0. False when m is singular.
template <class Z>
bool solve_integer(std::vector<Z>& m, std::vector<Z>& b, std::size_t k, Z& det) {
  Z previous = 1;
  for (std::size_t col = 0; col < k; ++col) {
    std::size_t pivot = col;
    while (pivot < k && sign(m[pivot * k + col]) == 0) ++pivot;
    if (pivot == k) return false;
    if (pivot != col) {
      for (std::size_t j = 0; j < k; ++j) std::swap(m[pivot * k + j], m[col * k + j]);
      std::swap(b[pivot], b[col]);
    }
    const Z p = m[col * k + col];
    for (std::size_t i = 0; i < k; ++i) {
      if (i == col) continue;
      const Z f = m[i * k + col];
      for (std::size_t j = 0; j < k; ++j)
        m[i * k + j] = div_exact(sub(mul(p, m[i * k + j]), mul(f, m[col * k + j])), previous);
      b[i] = div_exact(sub(mul(p, b[i]), mul(f, b[col])), previous);
    }
    previous = p;
  }
  // Every diagonal element is now the last pivot.
  det = previous;
  if (sign(det) < 0) {
    det = sub(Z(0), det);
    for (Z& x : b) x = sub(Z(0), x);
  }
  return true;
}

// ------------------------------------------------------------- the problem --

// The rows scaled to integers: every d is a difference of single-precision
// values, a dyadic rational, so one power of two makes them all integers.
struct Scaled {
  std::vector<std::int64_t> di;
  unsigned shift = 0;
};

Scaled scale_rows(const std::vector<Row>& rows) {
  Scaled s;
  for (const Row& row : rows) {
    const mpz_srcptr den = mpq_denref(row.d.get_mpq_t());
    if (mpz_popcount(den) != 1) throw std::runtime_error("exact optimum: a target is not a dyadic rational");
    s.shift = std::max(s.shift, static_cast<unsigned>(mpz_scan1(den, 0)));
  }
  s.di.reserve(rows.size());
  for (const Row& row : rows) {
    const mpz_srcptr num = mpq_numref(row.d.get_mpq_t());
    const unsigned up = s.shift - static_cast<unsigned>(mpz_scan1(mpq_denref(row.d.get_mpq_t()), 0));
    if (mpz_sgn(num) != 0 && mpz_sizeinbase(num, 2) + up >= 53)
      throw std::runtime_error("exact optimum: a target is too wide for the exact problem");
    s.di.push_back(mpz_get_si(num) * (std::int64_t{1} << up));
  }
  return s;
}

// An optimal basis: the status of every dual column and which weights' rows
// are basic (weight b's when bit b is set; such a weight is 0).
struct Basis {
  std::vector<int> column_status;  // GLP_BS, GLP_NL or GLP_NU
  unsigned basic_weight_rows = 0;
};

// --------------------------------------------------------------- the proof --

struct Proven {
  Optimum optimum;
  // Every basic dual column strictly inside its bounds and no weight held at
  // 0 by its row unless no row flips it: then no other weights are optimal.
  bool only_optimum = false;
};

struct Verdict {
  std::optional<Proven> proven;
  const char* failure = nullptr;
  bool wide = false;  // proven on GMP integers
};

// Whether some u >= 0, u != 0 (m components) has h_r . u <= 0 for every
// row h_r: then the polytope {u >= 0, sum u = 1, h u <= 0} has a vertex, a
// point where m - 1 of its inequalities hold with equality. Every such choice
// is tried (exactly); too many to try counts as movable.
template <class Z>
bool movable(const std::vector<std::vector<Z>>& h, std::size_t m) {
  const std::size_t nconstraints = m + h.size();  // u_j >= 0, then the rows
  const auto coefficient = [&](std::size_t c, std::size_t j) -> Z {
    if (c < m) return c == j ? Z(1) : Z(0);
    return h[c - m][j];
  };
  // The number of choices, C(nconstraints, m - 1), within a budget.
  double choices = 1.0;
  for (std::size_t i = 0; i + 1 < m; ++i)
    choices = choices * static_cast<double>(nconstraints - i) / static_cast<double>(i + 1);
  if (choices > 20000.0) return true;
  std::vector<std::size_t> pick(m - 1);
  for (std::size_t i = 0; i + 1 < m; ++i) pick[i] = i;
  while (true) {
    // sum u = 1 and the picked constraints at equality.
    std::vector<Z> a(m * m), u(m, Z(0));
    for (std::size_t j = 0; j < m; ++j) a[j] = 1;
    u[0] = 1;
    for (std::size_t i = 0; i + 1 < m; ++i)
      for (std::size_t j = 0; j < m; ++j) a[(i + 1) * m + j] = coefficient(pick[i], j);
    Z det;
    if (solve_integer(a, u, m, det)) {
      bool feasible = true;
      for (std::size_t c = 0; c < nconstraints && feasible; ++c) {
        Z s = 0;
        for (std::size_t j = 0; j < m; ++j) s = add(s, mul(coefficient(c, j), u[j]));
        feasible = c < m ? sign(s) >= 0 : sign(s) <= 0;
      }
      if (feasible) return true;
    }
    // The next choice of m - 1 constraints.
    std::size_t i = m - 1;
    while (i > 0 && pick[i - 1] == nconstraints - (m - 1) + (i - 1)) --i;
    if (i == 0) return false;
    ++pick[i - 1];
    for (std::size_t j = i; j + 1 < m; ++j) pick[j] = pick[j - 1] + 1;
  }
}

template <class Z>
Verdict check_basis(const std::vector<Row>& rows, const Scaled& s, int nweights, const Basis& basis) {
  const std::size_t nw = static_cast<std::size_t>(nweights);
  std::vector<int> free_weights;
  for (int b = 0; b < nweights; ++b)
    if (!((basis.basic_weight_rows >> b) & 1u)) free_weights.push_back(b);
  std::vector<std::size_t> basic;
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (basis.column_status[r] == GLP_BS) basic.push_back(r);
  if (basic.size() != free_weights.size()) return {std::nullopt, "exact optimum: the final basis is not square"};
  const std::size_t k = basic.size();

  // Weights: the basic rows fitted exactly (a_r . w = di_r for every basic
  // r), as integers W = w * den.
  std::vector<Z> m(k * k), x(k);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t l = 0; l < k; ++l) m[i * k + l] = flips(rows[basic[i]].mask, free_weights[l]) ? 1 : 0;
    x[i] = Z(static_cast<long>(s.di[basic[i]]));
  }
  Z den;
  if (!solve_integer(m, x, k, den)) return {std::nullopt, "exact optimum: the final basis is singular"};
  std::vector<Z> weight(nw, Z(0));
  for (std::size_t l = 0; l < k; ++l) weight[static_cast<std::size_t>(free_weights[l])] = x[l];

  // Residuals e_r * den = a_r . W - di_r * den; every non-basic dual column at
  // the bound that its residual's sign asks for (GLPK's bound where it is 0).
  Z primal = 0, dual_nonbasic = 0;
  std::vector<Z> nonbasic_sum(nw, Z(0));
  std::vector<std::pair<std::size_t, int>> tight;  // non-basic rows fitted exactly, and the sign of their y
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Z e = mul(Z(static_cast<long>(-s.di[r])), den);
    for (std::size_t b = 0; b < nw; ++b)
      if (flips(rows[r].mask, static_cast<int>(b))) e = add(e, weight[b]);
    const Z count(rows[r].count);
    if (basis.column_status[r] == GLP_BS) {
      if (sign(e) != 0) return {std::nullopt, "exact optimum: a basic row is not fitted"};
      continue;
    }
    primal = add(primal, mul(count, magnitude(e)));
    const bool upper = sign(e) < 0 || (sign(e) == 0 && basis.column_status[r] == GLP_NU);
    const Z y = upper ? count : sub(Z(0), count);
    if (sign(e) == 0) tight.emplace_back(r, upper ? 1 : -1);
    dual_nonbasic = add(dual_nonbasic, mul(y, Z(static_cast<long>(s.di[r]))));
    for (std::size_t b = 0; b < nw; ++b)
      if (flips(rows[r].mask, static_cast<int>(b))) nonbasic_sum[b] = add(nonbasic_sum[b], y);
  }

  // The basic columns solve the equality rows of the free weights:
  // sum_i yb_i a_(basic i) = -nonbasic_sum, as integers Y = yb * dual_den.
  std::vector<Z> mt(k * k), yb(k);
  for (std::size_t l = 0; l < k; ++l) {
    for (std::size_t i = 0; i < k; ++i) mt[l * k + i] = flips(rows[basic[i]].mask, free_weights[l]) ? 1 : 0;
    yb[l] = sub(Z(0), nonbasic_sum[static_cast<std::size_t>(free_weights[l])]);
  }
  Z dual_den;
  if (!solve_integer(mt, yb, k, dual_den)) return {std::nullopt, "exact optimum: the final basis is singular"};

  // The proof: y within its bounds, sum_r y_r a_r = 0 in every weight, and
  // the dual value equal to the primal cost (both as fractions, compared
  // crosswise).
  std::vector<std::size_t> at_bound;  // basic columns on a bound
  Z dual = mul(dual_nonbasic, dual_den);
  std::vector<Z> row_sum(nw);
  for (std::size_t b = 0; b < nw; ++b) row_sum[b] = mul(nonbasic_sum[b], dual_den);
  for (std::size_t i = 0; i < k; ++i) {
    const std::size_t r = basic[i];
    const Z bound = mul(Z(rows[r].count), dual_den);
    const Z size = magnitude(yb[i]);
    if (sign(sub(bound, size)) < 0) return {std::nullopt, "exact optimum: the dual point leaves its bounds"};
    if (sign(sub(bound, size)) == 0) at_bound.push_back(i);
    dual = add(dual, mul(yb[i], Z(static_cast<long>(s.di[r]))));
    for (std::size_t b = 0; b < nw; ++b)
      if (flips(rows[r].mask, static_cast<int>(b))) row_sum[b] = add(row_sum[b], yb[i]);
  }
  for (const Z& sum : row_sum)
    if (sign(sum) != 0) return {std::nullopt, "exact optimum: the dual point breaks an equality row"};
  if (sign(sub(mul(primal, dual_den), mul(dual, den))) != 0)
    return {std::nullopt, "exact optimum: the dual value differs from the cost"};
  // Whether other weights are optimal too. Every optimal w fits the rows
  // whose y lies strictly inside its bounds and leaves every other row's
  // residual on the side its y asks for (complementary slackness with this
  // optimal y). With no basic column on a bound the basic rows alone fix w.
  // Otherwise w may move along the directions that keep the other basic rows
  // fitted, each moving one basic row on a bound off its fit (only to the
  // side its y allows), as long as every row fitted exactly keeps its side.
  unsigned flipped = 0;
  for (const Row& row : rows) flipped |= row.mask;
  bool only = at_bound.empty();
  if (!only && !(basis.basic_weight_rows & flipped)) {
    // v_j = M^-1 e_i (times det M > 0) for the j-th basic row i on a bound:
    // that row's residual grows, the other basic rows stay fitted.
    const std::size_t nb = at_bound.size();
    std::vector<std::vector<Z>> v(nb);
    for (std::size_t j = 0; j < nb; ++j) {
      for (std::size_t i = 0; i < k; ++i)
        for (std::size_t l = 0; l < k; ++l) m[i * k + l] = flips(rows[basic[i]].mask, free_weights[l]) ? 1 : 0;
      v[j].assign(k, Z(0));
      v[j][at_bound[j]] = 1;
      Z v_den;
      solve_integer(m, v[j], k, v_den);
    }
    // A move is u >= 0 (u_j: how far basic row j leaves its fit, toward its
    // own side); a row fitted exactly on side s (+1: its y at the upper
    // bound, residual must stay <= 0) asks h . u <= 0.
    std::vector<std::vector<Z>> h;
    for (const auto& [r, side] : tight) {
      std::vector<Z> hr(nb);
      for (std::size_t j = 0; j < nb; ++j) {
        Z along = 0;
        for (std::size_t l = 0; l < k; ++l)
          if (flips(rows[r].mask, free_weights[l])) along = add(along, v[j][l]);
        const int own_side = sign(yb[at_bound[j]]);
        hr[j] = side * own_side > 0 ? sub(Z(0), along) : along;
      }
      h.push_back(std::move(hr));
    }
    only = !movable(h, nb);
  }

  Proven p;
  p.only_optimum = only;
  mpz_class scaled_den = to_mpz(den);
  scaled_den <<= s.shift;
  p.optimum.cost = mpq_class(to_mpz(primal), scaled_den);
  p.optimum.cost.canonicalize();
  p.optimum.weights.resize(nw);
  for (std::size_t b = 0; b < nw; ++b) {
    p.optimum.weights[b] = mpq_class(to_mpz(weight[b]), scaled_den);
    p.optimum.weights[b].canonicalize();
  }
  return {std::move(p), nullptr};
}

Verdict check(const std::vector<Row>& rows, const Scaled& s, int nweights, const Basis& basis, bool wide) {
  try {
    if (wide) throw Overflow{};
    return check_basis<i128>(rows, s, nweights, basis);
  } catch (const Overflow&) {
    Verdict v = check_basis<mpz_class>(rows, s, nweights, basis);
    v.wide = true;
    return v;
  }
}

// ------------------------------------------------------------------- GLPK --

using Problem = std::unique_ptr<glp_prob, decltype(&glp_delete_prob)>;

Problem build_problem(const std::vector<Row>& rows, const Scaled& s, int nweights) {
  glp_term_out(GLP_OFF);
  Problem lp(glp_create_prob(), &glp_delete_prob);
  glp_set_obj_dir(lp.get(), GLP_MAX);
  glp_add_rows(lp.get(), nweights);
  for (int i = 1; i <= nweights; ++i) glp_set_row_bnds(lp.get(), i, GLP_FX, 0.0, 0.0);
  const int ncols = static_cast<int>(rows.size());
  if (ncols > 0) glp_add_cols(lp.get(), ncols);
  std::vector<int> ia{0}, ja{0};
  std::vector<double> ar{0.0};
  for (int j = 1; j <= ncols; ++j) {
    const Row& row = rows[static_cast<std::size_t>(j - 1)];
    const double c = static_cast<double>(row.count);
    glp_set_col_bnds(lp.get(), j, GLP_DB, -c, c);
    glp_set_obj_coef(lp.get(), j, static_cast<double>(s.di[static_cast<std::size_t>(j - 1)]));
    for (int b = 0; b < nweights; ++b)
      if (flips(row.mask, b)) {
        ia.push_back(b + 1);
        ja.push_back(j);
        ar.push_back(1.0);
      }
  }
  glp_load_matrix(lp.get(), static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());
  return lp;
}

// The cold start: dual feasible with every column at the bound its objective
// prefers and the weight rows basic (the weights all 0), so that the dual
// simplex with long steps needs few pivots.
void cold_start(glp_prob* lp, const Scaled& s, int nweights) {
  for (int i = 1; i <= nweights; ++i) glp_set_row_stat(lp, i, GLP_BS);
  for (std::size_t j = 0; j < s.di.size(); ++j)
    glp_set_col_stat(lp, static_cast<int>(j) + 1, s.di[j] > 0 ? GLP_NU : GLP_NL);
}

// The floating dual simplex; true when it ends optimal.
bool float_simplex(glp_prob* lp, int iteration_limit, int& iterations) {
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.meth = GLP_DUAL;
  parm.r_test = GLP_RT_FLIP;
  if (iteration_limit >= 0) parm.it_lim = iteration_limit;
  const int before = glp_get_it_cnt(lp);
  const bool ok = glp_simplex(lp, &parm) == 0 && glp_get_status(lp) == GLP_OPT;
  iterations = glp_get_it_cnt(lp) - before;
  return ok;
}

void exact_simplex(glp_prob* lp) {
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  if (glp_exact(lp, &parm) != 0 || glp_get_status(lp) != GLP_OPT) {
    // The floating simplex may have left no usable basis: start over.
    glp_std_basis(lp);
    if (glp_exact(lp, &parm) != 0 || glp_get_status(lp) != GLP_OPT)
      throw std::runtime_error("exact optimum: the exact simplex found no optimum");
  }
}

Basis read_basis(glp_prob* lp, int nweights, std::size_t ncols) {
  Basis basis;
  for (int i = 1; i <= nweights; ++i)
    if (glp_get_row_stat(lp, i) == GLP_BS) basis.basic_weight_rows |= 1u << (i - 1);
  basis.column_status.resize(ncols);
  for (std::size_t j = 0; j < ncols; ++j) basis.column_status[j] = glp_get_col_stat(lp, static_cast<int>(j) + 1);
  return basis;
}

// The previous problem's optimal basis, by what the new rows can match: the
// flip mask and target of every basic row.
struct BasicRow {
  std::uint16_t mask = 0;
  std::int64_t di = 0;
  unsigned shift = 0;
};

// d_a - d_b for two scaled targets of possibly different scales, in double
// (only the order and rough size matter).
double target_gap(std::int64_t di_a, unsigned shift_a, std::int64_t di_b, unsigned shift_b) {
  return std::ldexp(static_cast<double>(di_a), -static_cast<int>(shift_a)) -
         std::ldexp(static_cast<double>(di_b), -static_cast<int>(shift_b));
}

// Solves a small dense system in double (Gaussian elimination with partial
// pivoting); false when it is singular.
bool solve_double(std::vector<double>& m, std::vector<double>& b, std::size_t k) {
  for (std::size_t col = 0; col < k; ++col) {
    std::size_t pivot = col;
    for (std::size_t i = col + 1; i < k; ++i)
      if (std::fabs(m[i * k + col]) > std::fabs(m[pivot * k + col])) pivot = i;
    if (m[pivot * k + col] == 0.0) return false;
    for (std::size_t j = 0; j < k; ++j) std::swap(m[pivot * k + j], m[col * k + j]);
    std::swap(b[pivot], b[col]);
    for (std::size_t i = 0; i < k; ++i) {
      if (i == col) continue;
      const double f = m[i * k + col] / m[col * k + col];
      if (f == 0.0) continue;
      for (std::size_t j = col; j < k; ++j) m[i * k + j] -= f * m[col * k + j];
      b[i] -= f * b[col];
    }
  }
  for (std::size_t i = 0; i < k; ++i) b[i] /= m[i * k + i];
  return true;
}

// The warm start: for every basic row of the previous basis, the new row with
// the same flip mask and the nearest target (the basis matrix depends on the
// masks alone, so it stays regular); the weight rows as before; every other
// column at the bound that its residual under the basis's weights asks for,
// which makes the start dual feasible. False when some basic mask has no row.
bool warm_start(glp_prob* lp, const std::vector<Row>& rows, const Scaled& s, int nweights,
                const std::vector<BasicRow>& previous, unsigned basic_weight_rows) {
  std::vector<int> status(rows.size(), GLP_NL);
  std::vector<std::size_t> chosen;
  for (const BasicRow& p : previous) {
    std::optional<std::size_t> best;
    double best_gap = 0.0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].mask != p.mask || status[r] == GLP_BS) continue;
      const double gap = std::fabs(target_gap(s.di[r], s.shift, p.di, p.shift));
      if (!best || gap < best_gap) best = r, best_gap = gap;
      if (gap == 0.0) break;
    }
    if (!best) return false;
    status[*best] = GLP_BS;
    chosen.push_back(*best);
  }
  std::vector<int> free_weights;
  for (int b = 0; b < nweights; ++b)
    if (!((basic_weight_rows >> b) & 1u)) free_weights.push_back(b);
  const std::size_t k = chosen.size();
  if (free_weights.size() != k) return false;
  std::vector<double> m(k * k), x(k);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t l = 0; l < k; ++l) m[i * k + l] = flips(rows[chosen[i]].mask, free_weights[l]) ? 1.0 : 0.0;
    x[i] = static_cast<double>(s.di[chosen[i]]);
  }
  if (!solve_double(m, x, k)) return false;
  std::vector<double> w(static_cast<std::size_t>(nweights), 0.0);
  for (std::size_t l = 0; l < k; ++l) w[static_cast<std::size_t>(free_weights[l])] = x[l];
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (status[r] == GLP_BS) continue;
    double fitted = 0.0;
    for (int b = 0; b < nweights; ++b)
      if (flips(rows[r].mask, b)) fitted += w[static_cast<std::size_t>(b)];
    const double residual = fitted - static_cast<double>(s.di[r]);
    status[r] = residual < 0.0 || (residual == 0.0 && s.di[r] > 0) ? GLP_NU : GLP_NL;
  }
  for (int i = 1; i <= nweights; ++i) glp_set_row_stat(lp, i, ((basic_weight_rows >> (i - 1)) & 1u) ? GLP_BS : GLP_NS);
  for (std::size_t j = 0; j < rows.size(); ++j) glp_set_col_stat(lp, static_cast<int>(j) + 1, status[j]);
  return true;
}

// A problem as the solver remembers it: everything its optimum depends on.
struct Fingerprint {
  int nweights = 0;
  unsigned shift = 0;
  std::vector<std::uint16_t> masks;
  std::vector<long> counts;
  std::vector<std::int64_t> di;

  bool operator==(const Fingerprint&) const = default;

  std::uint64_t hash() const {
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(nweights) ^ (std::uint64_t{shift} << 8);
    const auto mix = [&h](std::uint64_t x) {
      h ^= x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
      h *= 0xff51afd7ed558ccdull;
    };
    for (std::size_t r = 0; r < masks.size(); ++r) {
      mix(masks[r]);
      mix(static_cast<std::uint64_t>(counts[r]));
      mix(static_cast<std::uint64_t>(di[r]));
    }
    return h;
  }
};

Fingerprint fingerprint(const std::vector<Row>& rows, const Scaled& s, int nweights) {
  Fingerprint f{nweights, s.shift, {}, {}, s.di};
  f.masks.reserve(rows.size());
  f.counts.reserve(rows.size());
  for (const Row& row : rows) {
    f.masks.push_back(row.mask);
    f.counts.push_back(row.count);
  }
  return f;
}

// The optima of the problems solved last (a list's codings repeat their flip
// masks: the 8152 example codings are 216 distinct problems). At most
// kRemembered are kept; when full the memory starts over.
constexpr std::size_t kRemembered = 1024;

struct Remembered {
  Fingerprint problem;
  Optimum optimum;
};

}  // namespace

// ----------------------------------------------------------------- public --

std::vector<Row> compress(const cost::Funk& funk) {
  const float offset = funk.form().offset;
  std::vector<Row> rows;
  // (mask, target bits, offset applies) -> row index
  std::unordered_map<std::uint64_t, std::size_t> index;
  index.reserve(funk.pairs().size());
  for (const cost::CountedPair& p : funk.pairs()) {
    const bool offset_applies = p.sense && offset != 0.0f;
    const std::uint64_t key = std::uint64_t{p.mask} | (std::uint64_t{std::bit_cast<std::uint32_t>(p.target)} << 16) |
                              (std::uint64_t{offset_applies} << 48);
    const auto [it, inserted] = index.try_emplace(key, rows.size());
    if (inserted) {
      mpq_class d(static_cast<double>(p.target));
      if (offset_applies) d -= mpq_class(static_cast<double>(offset));
      rows.push_back(Row{p.mask, std::move(d), 0});
    }
    ++rows[it->second].count;
  }
  return rows;
}

mpq_class exact_cost(const std::vector<Row>& rows, const std::vector<mpq_class>& weights) {
  mpq_class total = 0;
  for (const Row& row : rows) {
    mpq_class s = -row.d;
    for (std::size_t b = 0; b < weights.size(); ++b)
      if (flips(row.mask, static_cast<int>(b))) s += weights[b];
    total += row.count * abs(s);
  }
  return total;
}

struct Solver::State {
  SolverLimits limits;
  SolveSteps steps;
  int nweights = 0;
  std::vector<BasicRow> basic_rows;  // of the last optimum (empty before the first)
  unsigned basic_weight_rows = 0;
  std::unordered_multimap<std::uint64_t, Remembered> remembered;
};

Solver::Solver() : Solver(SolverLimits{}) {}
Solver::Solver(SolverLimits limits) : state_(std::make_unique<State>()) { state_->limits = limits; }
Solver::Solver(Solver&&) noexcept = default;
Solver& Solver::operator=(Solver&&) noexcept = default;
Solver::~Solver() = default;

const SolveSteps& Solver::last_steps() const { return state_->steps; }

Optimum Solver::solve(const std::vector<Row>& rows, int nweights) {
  if (nweights < 1 || nweights > 16) throw std::runtime_error("exact optimum: the number of weights is out of range");
  State& st = *state_;
  st.steps = SolveSteps{};
  const Scaled s = scale_rows(rows);
  Fingerprint problem = fingerprint(rows, s, nweights);
  const std::uint64_t key = problem.hash();
  const auto [first, last] = st.remembered.equal_range(key);
  for (auto it = first; it != last; ++it)
    if (it->second.problem == problem) {
      st.steps.remembered = true;
      return it->second.optimum;
    }

  // One attempt from a start: the floating simplex, the check, and only if
  // the check fails the exact simplex and the check again.
  const auto attempt = [&](bool warm) -> Proven {
    Problem lp = build_problem(rows, s, nweights);
    st.steps.warm = warm && st.nweights == nweights && !st.basic_rows.empty() &&
                    warm_start(lp.get(), rows, s, nweights, st.basic_rows, st.basic_weight_rows);
    if (!st.steps.warm) cold_start(lp.get(), s, nweights);
    int iterations = 0;
    // Whether GLPK calls its basis optimal or not, only the check decides.
    float_simplex(lp.get(), st.limits.float_iterations, iterations);
    st.steps.float_iterations += iterations;
    Basis basis = read_basis(lp.get(), nweights, rows.size());
    Verdict v = check(rows, s, nweights, basis, st.limits.wide_integers);
    st.steps.wide_integers = st.steps.wide_integers || v.wide;
    if (!v.proven) {
      st.steps.float_rejected = true;
      st.steps.exact_ran = true;
      exact_simplex(lp.get());
      basis = read_basis(lp.get(), nweights, rows.size());
      v = check(rows, s, nweights, basis, st.limits.wide_integers);
      st.steps.wide_integers = st.steps.wide_integers || v.wide;
      if (!v.proven) throw std::runtime_error(v.failure);
    }
    st.basic_rows.clear();
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (basis.column_status[r] == GLP_BS) st.basic_rows.push_back({rows[r].mask, s.di[r], s.shift});
    st.basic_weight_rows = basis.basic_weight_rows;
    st.nweights = nweights;
    return std::move(*v.proven);
  };

  Proven p = attempt(true);
  if (st.steps.warm && !p.only_optimum) {
    // Another optimal basis might give other optimal weights: the cold
    // solve's are the ones to give.
    p = attempt(false);
    st.steps.warm = true;
    st.steps.redone_cold = true;
  }
  if (st.remembered.size() >= kRemembered) st.remembered.clear();
  st.remembered.emplace(key, Remembered{std::move(problem), p.optimum});
  return std::move(p.optimum);
}

Optimum solve(const std::vector<Row>& rows, int nweights) {
  Solver solver;
  return solver.solve(rows, nweights);
}

double float_optimum(const std::vector<Row>& rows, int nweights) {
  const Scaled s = scale_rows(rows);
  Problem lp = build_problem(rows, s, nweights);
  cold_start(lp.get(), s, nweights);
  int iterations = 0;
  if (!float_simplex(lp.get(), -1, iterations))
    throw std::runtime_error("exact optimum: the floating simplex found no optimum");
  return std::ldexp(glp_get_obj_val(lp.get()), -static_cast<int>(s.shift));
}

std::string decimal_text(const mpq_class& q, int decimals) {
  mpz_class scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  // floor(q * scale + 1/2)
  const mpz_class num = 2 * q.get_num() * scale + q.get_den();
  const mpz_class den = 2 * q.get_den();
  mpz_class r;
  mpz_fdiv_q(r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
  const mpz_class whole = r / scale;
  std::string frac = mpz_class(r % scale).get_str();
  if (decimals == 0) return whole.get_str();
  return whole.get_str() + "." + std::string(static_cast<std::size_t>(decimals) - frac.size(), '0') + frac;
}

}  // namespace exact
