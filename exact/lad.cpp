// The linear program of a cost form, its solution by GLPK and the proof of
// the optimum in rational arithmetic.
#include "exact/lad.h"

#include <glpk.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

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
Basis glpk_basis(const std::vector<Row>& rows, int nweights) {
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
    glp_set_obj_coef(lp.get(), j, row.d.get_d());
    for (int b = 0; b < nweights; ++b)
      if (flips(row.mask, b)) {
        ia.push_back(b + 1);
        ja.push_back(j);
        ar.push_back(1.0);
      }
  }
  glp_load_matrix(lp.get(), static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());
  glp_std_basis(lp.get());

  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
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
  const Basis basis = glpk_basis(rows, nweights);
  const std::size_t nbasic = basis.basic_columns.size();

  // The weights not fixed at 0 by a basic LP row.
  std::vector<int> free_weights;
  for (int b = 0; b < nweights; ++b)
    if (std::find(basis.basic_weight_rows.begin(), basis.basic_weight_rows.end(), b) ==
        basis.basic_weight_rows.end())
      free_weights.push_back(b);
  if (free_weights.size() != nbasic) throw std::runtime_error("exact optimum: the final basis is not square");

  // Weights: the basic rows fitted exactly (a_r . w = d_r for every basic r).
  std::vector<std::vector<mpq_class>> m(nbasic, std::vector<mpq_class>(nbasic));
  std::vector<mpq_class> rhs(nbasic);
  for (std::size_t k = 0; k < nbasic; ++k) {
    const Row& row = rows[static_cast<std::size_t>(basis.basic_columns[k])];
    for (std::size_t l = 0; l < nbasic; ++l) m[k][l] = flips(row.mask, free_weights[l]) ? 1 : 0;
    rhs[k] = row.d;
  }
  Optimum result;
  result.weights.assign(static_cast<std::size_t>(nweights), 0);
  const std::vector<mpq_class> w = solve_square(m, rhs);
  for (std::size_t l = 0; l < nbasic; ++l) result.weights[static_cast<std::size_t>(free_weights[l])] = w[l];

  // Dual point: every nonbasic column at the bound that the sign of its
  // residual asks for, the basic columns solving the equality rows.
  std::vector<mpq_class> y(rows.size());
  std::vector<mpq_class> e(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    e[r] = residual(rows[r], result.weights);
    if (basis.column_status[r] == GLP_BS) continue;
    const int s = sgn(e[r]);
    const bool upper = s < 0 || (s == 0 && basis.column_status[r] == GLP_NU);
    y[r] = upper ? rows[r].count : -rows[r].count;
  }
  std::vector<std::vector<mpq_class> > mt(nbasic, std::vector<mpq_class>(nbasic));
  std::vector<mpq_class> yrhs(nbasic);
  for (std::size_t l = 0; l < nbasic; ++l) {
    for (std::size_t k = 0; k < nbasic; ++k) mt[l][k] = m[k][l];
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (basis.column_status[r] != GLP_BS && flips(rows[r].mask, free_weights[l])) yrhs[l] -= y[r];
  }
  const std::vector<mpq_class> yb = solve_square(mt, yrhs);
  for (std::size_t k = 0; k < nbasic; ++k) y[static_cast<std::size_t>(basis.basic_columns[k])] = yb[k];

  // The proof: y within its bounds, sum_r y_r a_r = 0 in every weight, and
  // the dual value equal to the primal cost.
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (abs(y[r]) > rows[r].count) throw std::runtime_error("exact optimum: the dual point leaves its bounds");
  for (int b = 0; b < nweights; ++b) {
    mpq_class s = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (flips(rows[r].mask, b)) s += y[r];
    if (s != 0) throw std::runtime_error("exact optimum: the dual point breaks an equality row");
  }
  mpq_class primal = 0, dual = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    primal += rows[r].count * abs(e[r]);
    dual += y[r] * rows[r].d;
  }
  if (primal != dual) throw std::runtime_error("exact optimum: the dual value differs from the cost");
  result.cost = primal;
  return result;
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
