// The linear program of a cost form, its solution by GLPK and the proof of
// the optimum in rational arithmetic.
#include "exact/lad.h"

#include <glpk.h>

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "core/cost.h"

namespace exact {

namespace {

bool flips(std::uint16_t mask, int bit) { return (mask >> bit) & 1u; }

// Solves the square system m x = b exactly; throws when m is singular.
std::vector<mpq_class> solve_square(std::vector<std::vector<mpq_class>> m, std::vector<mpq_class> b) {
  const std::size_t k = b.size();
  for (std::size_t col = 0; col < k; ++col) {
    std::size_t pivot = col;
    while (pivot < k && m[pivot][col] == 0) ++pivot;
    if (pivot == k) throw std::runtime_error("exact optimum: the final basis is singular");
    std::swap(m[pivot], m[col]);
    std::swap(b[pivot], b[col]);
    for (std::size_t r = 0; r < k; ++r) {
      if (r == col || m[r][col] == 0) continue;
      const mpq_class f = m[r][col] / m[col][col];
      for (std::size_t c = col; c < k; ++c) m[r][c] -= f * m[col][c];
      b[r] -= f * b[col];
    }
  }
  std::vector<mpq_class> x(k);
  for (std::size_t r = 0; r < k; ++r) x[r] = b[r] / m[r][r];
  return x;
}

using i128 = __int128;
constexpr long kExactInDouble = 1L << 53;

// An integer below 2^60 in magnitude (so that every sum of the proof fits in
// 128 bits); throws otherwise.
i128 small_integer(const mpz_class& z) {
  if (mpz_sizeinbase(z.get_mpz_t(), 2) > 60) throw std::runtime_error("exact optimum: a weight is too wide");
  return z.get_si();
}

mpz_class to_mpz(i128 v) {
  const bool negative = v < 0;
  const auto u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  mpz_class z = static_cast<unsigned long>(u >> 64);
  z <<= 64;
  z += static_cast<unsigned long>(u & ~0UL);
  return negative ? mpz_class(-z) : z;
}

// a_r . w - d_r, exactly.
mpq_class residual(const Row& row, const std::vector<mpq_class>& weights) {
  mpq_class s = -row.d;
  for (std::size_t b = 0; b < weights.size(); ++b)
    if (flips(row.mask, static_cast<int>(b))) s += weights[b];
  return s;
}

struct Basis {
  std::vector<int> basic_weight_rows;  // weights whose LP row is basic (their value is 0)
  std::vector<int> basic_columns;      // compressed rows whose dual column is basic
  std::vector<int> column_status;      // GLPK status of every column
};

using Problem = std::unique_ptr<glp_prob, decltype(&glp_delete_prob)>;

// The dual LP in GLPK, solved by the floating simplex and then exactly.
Basis glpk_basis(const std::vector<Row>& rows, const std::vector<std::int64_t>& di, int nweights) {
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
    glp_set_obj_coef(lp.get(), j, static_cast<double>(di[static_cast<std::size_t>(j - 1)]));
    for (int b = 0; b < nweights; ++b)
      if (flips(row.mask, b)) {
        ia.push_back(b + 1);
        ja.push_back(j);
        ar.push_back(1.0);
      }
  }
  glp_load_matrix(lp.get(), static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());
  // Start dual feasible (every column at the bound its objective prefers, the
  // weight rows basic): the dual simplex with long steps then needs few pivots.
  glp_std_basis(lp.get());
  for (int j = 1; j <= ncols; ++j)
    glp_set_col_stat(lp.get(), j, di[static_cast<std::size_t>(j - 1)] > 0 ? GLP_NU : GLP_NL);

  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.meth = GLP_DUAL;
  parm.r_test = GLP_RT_FLIP;
  if (glp_simplex(lp.get(), &parm) != 0 || glp_get_status(lp.get()) != GLP_OPT)
    throw std::runtime_error("exact optimum: the floating simplex found no optimum");
  if (glp_exact(lp.get(), &parm) != 0 || glp_get_status(lp.get()) != GLP_OPT)
    throw std::runtime_error("exact optimum: the exact simplex found no optimum");

  Basis basis;
  for (int i = 1; i <= nweights; ++i)
    if (glp_get_row_stat(lp.get(), i) == GLP_BS) basis.basic_weight_rows.push_back(i - 1);
  for (int j = 1; j <= ncols; ++j) {
    const int status = glp_get_col_stat(lp.get(), j);
    basis.column_status.push_back(status);
    if (status == GLP_BS) basis.basic_columns.push_back(j - 1);
  }
  return basis;
}

}  // namespace

std::vector<Row> compress(const cost::Funk& funk) {
  const float offset = funk.form().offset;
  std::vector<Row> rows;
  // (mask, target bits, offset applies) -> row index
  std::map<std::tuple<std::uint16_t, std::uint32_t, bool>, std::size_t> index;
  for (const cost::CountedPair& p : funk.pairs()) {
    const bool offset_applies = p.sense && offset != 0.0f;
    const auto key = std::make_tuple(p.mask, std::bit_cast<std::uint32_t>(p.target), offset_applies);
    const auto [it, inserted] = index.try_emplace(key, rows.size());
    if (inserted) {
      mpq_class d(static_cast<double>(p.target));
      if (offset_applies) d -= mpq_class(static_cast<double>(offset));
      rows.push_back(Row{p.mask, d, 0});
    }
    ++rows[it->second].count;
  }
  return rows;
}

mpq_class exact_cost(const std::vector<Row>& rows, const std::vector<mpq_class>& weights) {
  mpq_class total = 0;
  for (const Row& row : rows) total += row.count * abs(residual(row, weights));
  return total;
}

Optimum solve(const std::vector<Row>& rows, int nweights) {
  // Every d is a difference of single-precision values: a dyadic rational.
  // Scaled by a common power of two the problem has integer data (di), which
  // keeps the exact simplex's rationals small and lets the proof run mostly in
  // 128-bit integers; the optimum and the weights scale back by that power.
  std::size_t shift = 0;
  for (const Row& row : rows) shift = std::max(shift, mpz_sizeinbase(row.d.get_den_mpz_t(), 2) - 1);
  mpz_class scale = 1;
  scale <<= static_cast<mp_bitcnt_t>(shift);
  std::vector<std::int64_t> di;
  for (const Row& row : rows) {
    const mpq_class scaled = row.d * scale;
    if (scaled.get_den() != 1 || abs(scaled.get_num()) >= kExactInDouble)
      throw std::runtime_error("exact optimum: a target is too wide for the exact problem");
    di.push_back(scaled.get_num().get_si());
  }
  const Basis basis = glpk_basis(rows, di, nweights);
  const std::size_t nbasic = basis.basic_columns.size();
  const auto is_basic = [&basis](std::size_t r) { return basis.column_status[r] == GLP_BS; };

  // The weights not fixed at 0 by a basic LP row.
  std::vector<int> free_weights;
  for (int b = 0; b < nweights; ++b)
    if (std::find(basis.basic_weight_rows.begin(), basis.basic_weight_rows.end(), b) ==
        basis.basic_weight_rows.end())
      free_weights.push_back(b);
  if (free_weights.size() != nbasic) throw std::runtime_error("exact optimum: the final basis is not square");

  // Weights: the basic rows fitted exactly (a_r . w = di_r for every basic r),
  // then as integers W = w * den over their common denominator.
  std::vector<std::vector<mpq_class>> m(nbasic, std::vector<mpq_class>(nbasic));
  std::vector<mpq_class> rhs(nbasic);
  for (std::size_t k = 0; k < nbasic; ++k) {
    const std::size_t r = static_cast<std::size_t>(basis.basic_columns[k]);
    for (std::size_t l = 0; l < nbasic; ++l) m[k][l] = flips(rows[r].mask, free_weights[l]) ? 1 : 0;
    rhs[k] = di[r];
  }
  const std::vector<mpq_class> w = solve_square(m, rhs);
  mpz_class den = 1;
  for (const mpq_class& x : w) mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), x.get_den_mpz_t());
  std::vector<i128> weight_num(static_cast<std::size_t>(nweights), 0);
  for (std::size_t l = 0; l < nbasic; ++l)
    weight_num[static_cast<std::size_t>(free_weights[l])] = small_integer(mpz_class(w[l] * den));
  const i128 den_i = small_integer(den);

  // Residuals e_r * den = a_r . W - di_r * den; the nonbasic dual columns at the
  // bound that the residual's sign asks for (GLPK's bound where it is 0).
  std::vector<i128> e(rows.size());
  std::vector<std::int64_t> y(rows.size(), 0);
  std::vector<std::int64_t> nonbasic_sum(static_cast<std::size_t>(nweights), 0);
  i128 primal = 0, dual_nonbasic = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    i128 s = -static_cast<i128>(di[r]) * den_i;
    for (int b = 0; b < nweights; ++b)
      if (flips(rows[r].mask, b)) s += weight_num[static_cast<std::size_t>(b)];
    e[r] = s;
    primal += rows[r].count * (s < 0 ? -s : s);
    if (is_basic(r)) continue;
    const bool upper = s < 0 || (s == 0 && basis.column_status[r] == GLP_NU);
    y[r] = upper ? rows[r].count : -rows[r].count;
    dual_nonbasic += static_cast<i128>(y[r]) * di[r];
    for (int b = 0; b < nweights; ++b)
      if (flips(rows[r].mask, b)) nonbasic_sum[static_cast<std::size_t>(b)] += y[r];
  }
  // The basic columns solve the equality rows of the free weights.
  std::vector<std::vector<mpq_class>> mt(nbasic, std::vector<mpq_class>(nbasic));
  std::vector<mpq_class> yrhs(nbasic);
  for (std::size_t l = 0; l < nbasic; ++l) {
    for (std::size_t k = 0; k < nbasic; ++k) mt[l][k] = m[k][l];
    yrhs[l] = -nonbasic_sum[static_cast<std::size_t>(free_weights[l])];
  }
  const std::vector<mpq_class> yb = solve_square(mt, yrhs);

  // The proof: every basic row fitted, y within its bounds, sum_r y_r a_r = 0
  // in every weight, and the dual value equal to the primal cost.
  mpq_class dual = to_mpz(dual_nonbasic);
  std::vector<mpq_class> row_sum(static_cast<std::size_t>(nweights));
  for (int b = 0; b < nweights; ++b) row_sum[static_cast<std::size_t>(b)] = nonbasic_sum[static_cast<std::size_t>(b)];
  for (std::size_t k = 0; k < nbasic; ++k) {
    const std::size_t r = static_cast<std::size_t>(basis.basic_columns[k]);
    if (e[r] != 0) throw std::runtime_error("exact optimum: a basic row is not fitted");
    if (abs(yb[k]) > rows[r].count) throw std::runtime_error("exact optimum: the dual point leaves its bounds");
    dual += yb[k] * di[r];
    for (int b = 0; b < nweights; ++b)
      if (flips(rows[r].mask, b)) row_sum[static_cast<std::size_t>(b)] += yb[k];
  }
  for (const mpq_class& sum : row_sum)
    if (sum != 0) throw std::runtime_error("exact optimum: the dual point breaks an equality row");
  mpq_class primal_q(to_mpz(primal), den);
  primal_q.canonicalize();  // a fraction built from its parts must be reduced before it is compared
  if (primal_q != dual) throw std::runtime_error("exact optimum: the dual value differs from the cost");

  Optimum result;
  result.cost = primal_q / scale;
  result.weights.assign(static_cast<std::size_t>(nweights), 0);
  for (std::size_t l = 0; l < nbasic; ++l)
    result.weights[static_cast<std::size_t>(free_weights[l])] = w[l] / scale;
  return result;
}

Optimum Solver::solve(const std::vector<Row>& rows, int nweights) { return exact::solve(rows, nweights); }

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
