/* presolve_transform.cpp: slp_transform_formulas, the formula terms of the
 * rows (coefficients in the "=" column) that the optimizer can hold
 * itself moved into the optimizer problem: a constant into the right-hand
 * side, a linear polynomial into the row's coefficients, c * ABS(a) of a
 * linear a in a row of type L linearised with an auxiliary column and two
 * rows. The optimizer takes no quadratic rows into a loaded problem, so
 * formulas with second-order parts (quadratic polynomials, square roots
 * of them) stay SLP formulas. Converted coefficients are deleted. */
#include "presolve_transform.h"

#include "../analytic/analytic.h"
#include "../partials/partials.h"

namespace {

enum { SLP_T_PRESOLVELEVEL = 12402 };

struct counts {
  int linear = 0, abs = 0, constants = 0;
};

/* the argument a of f(a), f(a)*k or k*f(a) in the formula's tokens, as
 * [first, last) positions in the store; false for any other shape */
bool function_argument(TSLPprob p, int start, int fn, int *first, int *last) {
  const ftok *t = slp_coef_tokens(p);
  int n = 0;
  while (t[start + n].type != slpf::TSLP_TOKEN_END) ++n;
  auto is_fn = [&](int i) {
    return i >= 0 && i < n && t[start + i].type == slpf::TSLP_TOKEN_INTLFUNC &&
           t[start + i].v.w.index == fn;
  };
  auto is_times = [&](int i) {
    return t[start + i].type == slpf::TSLP_TOKEN_OPERATOR &&
           t[start + i].v.w.index == slpf::TSLP_OPERATOR_TIMES;
  };
  int f = -1;
  if (is_fn(n - 1)) f = n - 1;
  else if (n >= 3 && is_fn(n - 3) && t[start + n - 2].type == slpf::TSLP_TOKEN_CONSTANT && is_times(n - 1)) f = n - 3;
  else if (n >= 2 && is_fn(n - 2) && is_times(n - 1)) f = n - 2;
  if (f < 1) return false;
  /* the opening bracket of f's argument list, walking back */
  int depth = 0, b = -1;
  for (int i = f - 1; i >= 0; --i) {
    int ty = t[start + i].type;
    if (ty == slpf::TSLP_TOKEN_USERFUNC || ty == slpf::TSLP_TOKEN_INTLFUNC ||
        ty == slpf::TSLP_TOKEN_LEFTBRACKET)
      ++depth;
    else if (ty == slpf::TSLP_TOKEN_RIGHTBRACKET && --depth < 0) {
      b = i;
      break;
    }
  }
  if (b < 0) return false;
  /* f(a) and f(a)*k open the formula with the bracket */
  if (f != n - 2 && b != 0) return false;
  *first = start + b + 1;
  *last = start + f;
  return true;
}

/* the parts of the token run [first, last), evaluated as a formula of its own
 * at the end of the store and then removed again */
int argument_parts(TSLPprob p, int first, int last, slp_polynomial_parts *parts) {
  std::vector<ftok> &tokens = slp_formula_store_of(p).tokens;
  size_t used = tokens.size();
  std::vector<ftok> run(tokens.begin() + first, tokens.begin() + last);
  run.push_back(slpf::slp_tok_index(slpf::TSLP_TOKEN_END, 0));
  tokens.insert(tokens.end(), run.begin(), run.end());
  int rc = slp_transform_decompose(p, (int)used, parts);
  tokens.resize(used);
  return rc;
}

int move_constant(TSLPprob p, int row0, double value) {
  TRNSprob o = (TRNSprob)p->trns;
  double rhs = 0;
  if (int rc = slp_trns(p, TRNSgetrhs(o, &rhs, row0, row0))) return rc;
  rhs -= value;
  return slp_trns(p, TRNSchgrhs(o, 1, &row0, &rhs));
}

/* a linear polynomial into the row: coefficients added, constant off the rhs */
int move_linear(TSLPprob p, int row0, const slp_polynomial_parts &a) {
  slp_transform_row r;
  if (int rc = slp_transform_read_row(p, row0, &r)) return rc;
  std::vector<int> rows, cols;
  std::vector<double> vals;
  for (size_t k = 0; k < a.cols.size(); ++k) {
    double v = a.lin[k];
    for (size_t e = 0; e < r.cols.size(); ++e)
      if (r.cols[e] == a.cols[k] - 1) v += r.vals[e];
    rows.push_back(row0);
    cols.push_back(a.cols[k] - 1);
    vals.push_back(v);
  }
  if (!rows.empty())
    if (int rc = slp_trns(p, TRNSchgmcoef((TRNSprob)p->trns, (int)rows.size(), rows.data(),
                                          cols.data(), vals.data())))
      return rc;
  return move_constant(p, row0, a.constant);
}

struct transformer {
  TSLPprob p;
  slpa::slpa_host h;
  counts n;
  int eq = 0, objrow = 0;

  int has_quadratic(int row0, bool *yes) {
    int nz = 0;
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets((TRNSprob)p->trns, row0, &nz, nullptr,
                                                        nullptr, nullptr)))
      return rc;
    *yes = nz > 0;
    return 0;
  }

  /* whether a column of the linear part carries an SLP coefficient of the
   * row: the matrix entry there belongs to that coefficient's
   * linearization, so a linear term written into it would be lost */
  bool under_coefficient(int row1, const slp_polynomial_parts &a) {
    const slp_coef *c = slp_coefs(p);
    for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
      if (c[k].row != row1 || c[k].col == eq || (c[k].flags & SLP_COEF_DELETED)) continue;
      for (int j : a.cols)
        if (j == c[k].col) return true;
    }
    return false;
  }

  /* one coefficient; *deleted when converted */
  int coefficient(slp_coef k, bool *deleted) {
    *deleted = false;
    int row0 = k.row - 1;
    char type = 0;
    if (int rc = slp_trns(p, TRNSgetrowtype((TRNSprob)p->trns, &type, row0, row0))) return rc;
    if (type != 'E' && type != 'L' && type != 'G') return 0;
    bool quad = false;
    if (int rc = has_quadratic(row0, &quad)) return rc;
    if (quad) return 0;
    int kind = 0, fn = 0;
    double c = 1.0;
    if (int rc = slpa::slp_analytic_classify_formula(&h, k.formula, &kind, &fn, &c)) return rc;
    int start = slp_coef_formula_first(p, k.formula);
    if (start < 0) return 0;
    if (kind == slpa::SLPA_CLASS_CONSTANT) {
      if (int rc = move_constant(p, row0, c)) return rc;
      ++n.constants;
      *deleted = true;
      return 0;
    }
    if (kind != slpa::SLPA_CLASS_POLY) return 0;
    if (fn == 0) {
      slp_polynomial_parts a;
      if (int rc = slp_transform_decompose(p, start, &a)) return rc;
      if (!a.q.empty()) return 0;   /* a quadratic row the optimizer cannot take */
      if (under_coefficient(k.row, a)) return 0;
      if (int rc = move_linear(p, row0, a)) return rc;
      ++n.linear;
      *deleted = true;
      return 0;
    }
    if (fn != slpf::SLPF_ABS || slp_ic(p, SLP_T_PRESOLVELEVEL) < 4 || type != 'L' || c < 0)
      return 0;
    int first = 0, last = 0;
    if (!function_argument(p, start, fn, &first, &last)) return 0;
    slp_polynomial_parts a;
    if (int rc = argument_parts(p, first, last, &a)) return rc;
    if (!a.q.empty()) return 0;
    bool done = false;
    if (int rc = slp_transform_abs(p, row0, c, a, &done)) return rc;
    if (done) ++n.abs, *deleted = true;
    return 0;
  }

  int run() {
    eq = slp_ia(p, TSLP_EQUALSCOLUMN);
    objrow = slp_ia(p, TSLP_OBJTRANSFERROW);
    slp_partials_analytic_host(p, &h);
    int ncoefs = slp_ncoefs(p);
    for (int b = 1; b <= ncoefs; ++b) {
      slp_coef k = slp_coefs(p)[b];
      if (k.col != eq || k.row < 1 || k.row > slp_nrows(p) || k.row == objrow) continue;
      if (k.flags & SLP_COEF_DELETED) continue;
      bool deleted = false;
      if (int rc = coefficient(k, &deleted)) return rc;
      if (deleted) slp_coefs(p)[b].flags |= SLP_COEF_DELETED;
    }
    if (n.linear || n.abs || n.constants) {
      slp_revise_compact_coefs(p);
      if (n.linear) ts_printf(p, "1Converted %i formulas to linear constraints", n.linear);
      if (n.abs) ts_printf(p, "1Linearized %i formulas with absolute value functions", n.abs);
      if (n.constants) ts_printf(p, "1Removed %i constant expressions", n.constants);
    }
    return 0;
  }
};

}  // namespace

int slp_transform_formulas(TSLPprob p, int notknitro) {
  (void)notknitro;   /* it only decides about quadratic rows, which stay formulas here */
  slp_profile_start(p, 307, 2);
  slp_begin_change(p);
  int rc = slp_ensure_equals_column(p);
  transformer t{p, {}, {}};
  if (!rc) {
    slp_transform_point at(p);
    rc = t.run();
  }
  slp_end_change(p);
  slp_profile_stop(p, 307, 2);
  return rc;
}
