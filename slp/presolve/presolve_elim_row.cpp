/* presolve_elim_row.cpp: one row of the problem as a single postfix formula
 * of its left-hand side minus its right-hand side, in the user token form
 * (constants, 1-based column tokens, the operators times and plus): each
 * linear entry a*x (x alone when a is exactly 1) of a column that is the
 * objective transfer column or a column of the user's problem without SLP
 * coefficients in the row, each SLP coefficient of the row as its formula
 * (times its column unless that is the "=" column), then -rhs when the
 * right-hand side is not 0 (the constant 0 for a row without terms). The
 * terms are joined by additions.
 *
 * A matrix entry in the "=" column is a constant of the row (the column is
 * fixed at 1); the coefficient store moves such entries into the row's
 * formula term when one is added, so an entry still there is taken as the
 * constant a: leaving it out would lose a term of the row. */
#include "presolve_elim.h"

#include "../coef/coef.h"

#include <vector>

namespace {

using slpf::slp_tok_const;
using slpf::slp_tok_index;

void term_done(std::vector<ftok> &out, int *terms) {
  if (++*terms > 1) out.push_back(slp_tok_index(slpf::TSLP_TOKEN_OPERATOR, slpf::TSLP_OPERATOR_PLUS));
}

void linear_term(std::vector<ftok> &out, int col1, double a, int *terms) {
  if (a == 1.0) {
    out.push_back(slp_tok_index(slpf::TSLP_TOKEN_COLUMN, col1));
  } else {
    out.push_back(slp_tok_const(a));
    out.push_back(slp_tok_index(slpf::TSLP_TOKEN_COLUMN, col1));
    out.push_back(slp_tok_index(slpf::TSLP_TOKEN_OPERATOR, slpf::TSLP_OPERATOR_TIMES));
  }
  term_done(out, terms);
}

bool takes_linear(TSLPprob p, int col1, const std::vector<char> &has_coef) {
  if (col1 == slp_ia(p, TSLP_OBJTRANSFERCOL)) return true;
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  if (c && (c[col1].flags & 0xFFFF) && !(c[col1].flags & 0x100000)) return false;
  return !has_coef[(size_t)col1];
}

}  // namespace

int slp_row_formula_tokens(TSLPprob p, int row, std::vector<ftok> &out) {
  out.clear();
  TRNSprob o = (TRNSprob)p->trns;
  int ncols = slp_ncols(p), eq = slp_ia(p, TSLP_EQUALSCOLUMN), terms = 0;
  std::vector<char> has_coef((size_t)ncols + 1, 0);
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k)
    if (c[k].row == row && !(c[k].flags & SLP_COEF_DELETED) && c[k].col >= 1 && c[k].col <= ncols)
      has_coef[(size_t)c[k].col] = 1;
  int start[2] = {0, 0}, nz = 0;
  if (int rc = slp_trns(p, TRNSgetrows(o, nullptr, nullptr, nullptr, 0, &nz, row - 1, row - 1)))
    return rc;
  std::vector<int> cols((size_t)nz + 1);
  std::vector<double> vals((size_t)nz + 1);
  if (nz > 0)
    if (int rc = slp_trns(p, TRNSgetrows(o, start, cols.data(), vals.data(), nz, &nz, row - 1,
                                         row - 1)))
      return rc;
  double constant = 0;
  for (int e = 0; e < nz; ++e) {
    int j = cols[(size_t)e] + 1;
    double a = vals[(size_t)e];
    if (a == 0) continue;
    if (j == eq) {
      if (!has_coef[(size_t)j]) constant += a;
    } else if (takes_linear(p, j, has_coef)) {
      linear_term(out, j, a, &terms);
    }
  }
  c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    if (c[k].row != row || (c[k].flags & SLP_COEF_DELETED)) continue;
    int s = slp_coef_formula_first(p, c[k].formula);
    if (s < 0) continue;
    const ftok *t = slp_coef_tokens(p) + s;
    if (t[0].type == slpf::TSLP_TOKEN_END) continue;
    for (int i = 0; t[i].type != slpf::TSLP_TOKEN_END; ++i) out.push_back(t[i]);
    if (c[k].col != eq) {
      out.push_back(slp_tok_index(slpf::TSLP_TOKEN_COLUMN, c[k].col));
      out.push_back(slp_tok_index(slpf::TSLP_TOKEN_OPERATOR, slpf::TSLP_OPERATOR_TIMES));
    }
    term_done(out, &terms);
  }
  double rhs = 0;
  if (int rc = slp_trns(p, TRNSgetrhs(o, &rhs, row - 1, row - 1))) return rc;
  if (constant - rhs != 0 || terms == 0) {
    out.push_back(slp_tok_const(constant - rhs));
    term_done(out, &terms);
  }
  return 0;
}

int slp_get_row_matrix(TSLPprob p, int row, int *types, double *values, int *count) {
  std::vector<ftok> t;
  if (int rc = slp_row_formula_tokens(p, row, t)) return rc;
  if (count) *count = (int)t.size();
  if (!types || !values) return 0;
  for (size_t i = 0; i < t.size(); ++i) {
    types[i] = t[i].type;
    values[i] = t[i].type == slpf::TSLP_TOKEN_CONSTANT ? t[i].v.d : (double)t[i].v.w.index;
  }
  types[t.size()] = slpf::TSLP_TOKEN_END;
  values[t.size()] = 0;
  return 0;
}
