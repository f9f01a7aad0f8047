/* slp_coef_merge.cpp: after an add, the optimizer's matrix constants under
 * the coefficients move into their formulas (the matrix entries become 0,
 * changed in one call under the SLP matrix tolerance), and records of one
 * position are merged into the earliest: its formula becomes the sum of
 * all of them plus the moved constant. Positions are found with an
 * open-addressing hash table of at least twice the record count. */
#include "coef.h"

#include <vector>

using namespace slpf;

int slp_coef_move_constants(TSLPprob p) {
  slp_coef *c = slp_coefs(p);
  int n = slp_ncoefs(p), rows = slp_nrows(p);
  for (int k = 1; c && k <= n; ++k) c[k].value = 0;
  if (!n || !p->trns) return 0;
  TRNSprob o = (TRNSprob)p->trns;
  std::vector<std::vector<int>> bycol((size_t)slp_ncols(p) + 1);
  for (int k = 1; k <= n; ++k)
    if (c[k].col >= 1 && c[k].col <= slp_ncols(p)) bycol[(size_t)c[k].col].push_back(k);
  std::vector<int> at((size_t)rows + 2, 0), mrow((size_t)rows + 2);
  std::vector<double> mval((size_t)rows + 2);
  std::vector<int> crow, ccol;
  for (int col = 1; col <= slp_ncols(p); ++col) {
    if (bycol[(size_t)col].empty()) continue;
    for (int k : bycol[(size_t)col])
      if (c[k].row >= 1 && c[k].row <= rows && !at[(size_t)c[k].row]) at[(size_t)c[k].row] = k;
    int cnt = 0, st[2];
    if (int rc = slp_trns_ok(p, TRNSgetcols(o, st, mrow.data(), mval.data(), rows + 2, &cnt,
                                            col - 1, col - 1)))
      return rc;
    for (int e = 0; e < cnt; ++e) {
      int k = at[(size_t)mrow[(size_t)e] + 1];
      if (!k) continue;
      c[k].value = mval[(size_t)e];
      crow.push_back(mrow[(size_t)e]);
      ccol.push_back(col - 1);
    }
    for (int k : bycol[(size_t)col])
      if (c[k].row >= 1 && c[k].row <= rows) at[(size_t)c[k].row] = 0;
  }
  if (crow.empty()) return 0;
  double saved = 0;
  if (int rc = slp_trns_ok(p, TRNSgetdblcontrol(o, TRNS_MATRIXTOL, &saved))) return rc;
  int rc = slp_trns_ok(p, TRNSsetdblcontrol(o, TRNS_MATRIXTOL, slp_dc(p, SLP_C_MATRIXTOL)));
  std::vector<double> zero(crow.size(), 0.0);
  if (!rc) rc = slp_trns_ok(p, TRNSchgmcoef(o, (int)crow.size(), crow.data(), ccol.data(), zero.data()));
  int rc2 = slp_trns_ok(p, TRNSsetdblcontrol(o, TRNS_MATRIXTOL, saved));
  return rc ? rc : rc2;
}

static void slp_coef_formula_tokens(TSLPprob p, int formula, std::vector<ftok> &out) {
  int s = slp_coef_formula_first(p, formula);
  if (s < 0) return;
  const ftok *t = slp_coef_tokens(p) + s;
  for (int i = 0; t[i].type != TSLP_TOKEN_END; ++i) out.push_back(t[i]);
}

static int slp_coef_rebuild(TSLPprob p, slp_coef &q, std::vector<ftok> &t) {
  t.push_back(slp_tok_index(TSLP_TOKEN_END, 0));
  int f = 0;
  if (int rc = slp_coef_store_tokens(p, t, &f)) return rc;
  slp_coef_formula_scale(p, f, 1.0);
  q.formula = f;
  return 0;
}

/* The first record of a position takes its moved constant. */
static int slp_coef_add_constant(TSLPprob p, slp_coef &c) {
  if (c.value == 0) return 0;
  std::vector<ftok> t;
  slp_coef_formula_tokens(p, c.formula, t);
  bool some = !t.empty();
  t.push_back(slp_tok_const(c.value));
  if (some) t.push_back(slp_tok_index(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_PLUS));
  c.value = 0;
  return slp_coef_rebuild(p, c, t);
}

/* A later record of the same position is summed into q and marked. */
static int slp_coef_fold_duplicate(TSLPprob p, slp_coef &q, slp_coef &d) {
  std::vector<ftok> t, u;
  slp_coef_formula_tokens(p, q.formula, t);
  slp_coef_formula_tokens(p, d.formula, u);
  bool both = !t.empty() && !u.empty();
  t.insert(t.end(), u.begin(), u.end());
  if (both) t.push_back(slp_tok_index(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_PLUS));
  d.flags |= SLP_COEF_DELETED;
  d.row = d.col = 0;
  return slp_coef_rebuild(p, q, t);
}

int slp_coef_merge(TSLPprob p, int *merged) {
  *merged = 0;
  int n = slp_ncoefs(p);
  if (!n) return 0;
  int R = 0;
  if (!p->trns || slp_trns_ok(p, TRNSgetintattrib((TRNSprob)p->trns, TRNS_ROWS, &R))) R = slp_nrows(p);
  unsigned H = ::slp_next_odd_prime(2u * (unsigned)n);
  std::vector<int> slot((size_t)H + 1, 0);
  for (int k = 1; k <= n; ++k) {
    slp_coef *c = slp_coefs(p);
    unsigned h = ((unsigned)R * (unsigned)c[k].col + (unsigned)c[k].row) % H + 1;
    int wraps = 0;
    for (;;) {
      int q = slot[h];
      if (!q) {
        slot[h] = k;
        if (int rc = slp_coef_add_constant(p, c[k])) return rc;
        break;
      }
      if (c[q].row == c[k].row && c[q].col == c[k].col) {
        if (int rc = slp_coef_fold_duplicate(p, c[q], c[k])) return rc;
        ++*merged;
        break;
      }
      if (h == H) {
        if (++wraps > 2) {
          slp_report(p, 12002);
          return SLP_ERR_CHECK;
        }
        h = 1;
      } else {
        ++h;
      }
    }
  }
  return 0;
}
