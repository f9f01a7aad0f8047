/* slp_coef_formula.cpp: a coefficient's formula enters the token store
 * once: converted (postfix arrays as given, or infix through the
 * coefficient parser), its trailing constant factors folded with the given
 * factor into one trailing multiplication (none for a factor of exactly 1),
 * and found or added among the stored formulas; a formula that was already
 * stored gives its tokens back to the store. */
#include "coef.h"

#include <cmath>
#include <cstring>

using namespace slpf;

/* Enters the tokens (ended by an end token) as a formula; the store drops
 * them again when an identical formula is already there. */
int slp_coef_store_tokens(TSLPprob p, const std::vector<ftok> &t, int *formula) {
  std::vector<ftok> &tokens = slp_formula_store_of(p).tokens;
  size_t used = tokens.size();
  try {
    tokens.insert(tokens.end(), t.begin(), t.end());
  } catch (const std::bad_alloc &) {
    tokens.resize(used);
    slp_report(p, 12005);
    return -1;
  }
  int k = slp_store_formula(p, (int)used);
  if (!k) {
    tokens.resize(used);
    slp_report(p, 12005);
    return -1;
  }
  *formula = k;
  return 0;
}

void slp_coef_formula_scale(TSLPprob p, int formula, double f) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  if (formula < 1 || formula > s.count()) return;
  double &scale = s.formulas[formula].scale;
  if (scale == 0) scale = 1;
  if (std::fabs(f) > scale) scale = std::fabs(f);
}

/* A formula may refer only to columns of the problem: a column token from
 * outside would make every evaluator read and write beyond its arrays. */
static int slp_coef_check_columns(TSLPprob p, const std::vector<ftok> &t, const char *op) {
  for (const ftok &k : t)
    if (k.type == TSLP_TOKEN_COLUMN && (k.v.w.index < 1 || k.v.w.index > slp_ncols(p))) {
      slp_report(p, 12015, op, "Column", k.v.w.index - 1);
      return SLP_ERR_CHECK;
    }
  return 0;
}

int slp_coef_store_formula(TSLPprob p, int parsed, const int *types, const double *values,
                           const double *factor, int *formula, const char *op) {
  std::vector<ftok> t;
  int rc;
  if (parsed) {
    rc = slpf::slp_user_to_tokens(nullptr, types, values, nullptr, t);
  } else {
    slpf_host h;
    slp_coef_host(p, &h);
    int read = 0;
    rc = slpf::slp_parse_infix(&h, &read, types, values, t);
  }
  if (!rc) rc = slp_coef_check_columns(p, t, op);
  if (rc) return rc;
  if (t.empty() || t.back().type != TSLP_TOKEN_END) t.push_back(slp_tok_index(TSLP_TOKEN_END, 0));
  double f = 1;
  int end = slpf::slp_strip_constant_factor(t, 0, &f);
  t.resize((size_t)end);
  if (factor) f *= *factor;
  if (f != 1.0) {
    t.back() = slp_tok_const(f);
    t.push_back(slp_tok_index(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_TIMES));
    t.push_back(slp_tok_index(TSLP_TOKEN_END, 0));
  }
  if ((rc = slp_coef_store_tokens(p, t, formula))) return rc;
  slp_coef_formula_scale(p, *formula, f);
  return 0;
}

int slp_presolve_allows_change(TSLPprob p, int *allowed) {
  *allowed = p->dims[D_EMBED].used == 0;
  return 0;
}

void slp_revise_compact_coefs(TSLPprob p) {
  slp_coef *c = slp_coefs(p);
  unsigned out = 1, n = p->dims[D_COEF].used;
  for (unsigned i = 1; c && i <= n; ++i)
    if (!(c[i].flags & SLP_COEF_DELETED)) c[out++] = c[i];
  if (c) p->dims[D_COEF].used = out - 1;
}

void slp_coef_mark_vars(TSLPprob p, int flag) {
  const slp_coef *c = slp_coefs(p);
  slp_col *col = slp_items<slp_col>(p, A_COLS);
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  if (!c || !col || !v) return;
  for (int k = 1; k <= slp_ncoefs(p); ++k) {
    int s = slp_coef_formula_first(p, c[k].formula);
    if (s < 0) continue;
    const ftok *t = slp_coef_tokens(p) + s;
    for (int i = 0; t[i].type != TSLP_TOKEN_END; ++i) {
      int n = t[i].v.w.index;
      if (t[i].type != TSLP_TOKEN_COLUMN || n < 1 || n > slp_ncols(p)) continue;
      int w = col[n].var;
      if (w > 0 && (unsigned)w <= p->dims[D_VARS].used) v[w].flags |= flag;
    }
  }
}

bool slp_coef_restored_consistent(TSLPprob p) {
  const slp_coef *c = slp_coefs(p);
  int nf = slp_formula_store_of(p).count();
  for (int k = 1; c && k <= slp_ncoefs(p); ++k)
    if (c[k].row < 0 || c[k].row > slp_nrows(p) || c[k].col < 0 || c[k].col > slp_ncols(p) ||
        c[k].formula < 0 || c[k].formula > nf)
      return false;
  return true;
}
