/* construct_start.cpp: the starting point of the first linearization:
 * every column at 1, every SLP variable at its initial value or the
 * default (clamped into its bounds unless the external solver is to see
 * them unclamped), values of initial-value formulas computed in passes so
 * that a formula sees the values of the formulas it depends on, and, when
 * asked for, a search for better initial values by bound propagation. */
#include "construct.h"
#include "coef.h"

#include <algorithm>

namespace {

/* Starting values are clamped into the bounds except for the external
 * solver when it is not told to honour them. */
bool slp_start_clamps(TSLPprob p) {
  return !(slp_ia(p, TSLP_SOLVERSELECTED) == 1 && slp_construct_calls.honour_bounds(p) != 1);
}

double slp_start_clamp(const slp_var &v, double x) {
  slp_var &w = const_cast<slp_var &>(v);
  return std::max(slp_var_lower(w), std::min(slp_var_upper(w), x));
}

void slp_start_set(TSLPprob p, slp_var &v, double x) {
  slp_construct_cols(p)[v.col].value = x;
  if (v.col != slp_ia(p, TSLP_EQUALSCOLUMN)) v.iv = x;
}

/* Steps of the plain values; the count of explicit initial values out. */
void slp_start_plain(TSLPprob p, int *explicit_ivs) {
  for (int c = 1; c <= slp_ncols(p); ++c) slp_construct_cols(p)[c].value = 1.0;
  double dflt = slp_dc(p, SLPK_DEFAULTIV);
  bool clamp = slp_start_clamps(p);
  *explicit_ivs = 0;
  for (int i = 1; i <= slp_nvars(p); ++i) {
    slp_var &v = slp_construct_vars(p)[i];
    if (v.col < 1 || v.col > slp_ncols(p)) continue;
    v.damp = 1.0;
    double s = dflt;
    if (v.flags & SLPV_IV_GIVEN) {
      s = v.iv;
      ++*explicit_ivs;
    }
    if (clamp) s = slp_start_clamp(v, s);
    slp_start_set(p, v, s);
  }
}

bool slp_start_pending(const slp_var &v) {
  return v.ivf && !(v.flags & (SLPV_IV_GIVEN | SLPV_IV_COMPUTED));
}

/* The columns that feed initial-value formulas start at the default, or at
 * the initial value of the "=" column when that is a variable with one. */
void slp_start_formula_inputs(TSLPprob p) {
  double d = slp_dc(p, SLPK_DEFAULTIV);
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  if (eq >= 1 && eq <= slp_ncols(p))
    if (slp_var *e = slp_var_of(p, eq - 1))
      if (e->flags & SLPV_IV_GIVEN) d = e->iv;
  for (int i = 1; i <= slp_nvars(p); ++i) {
    slp_var &v = slp_construct_vars(p)[i];
    if (v.col >= 1 && v.col <= slp_ncols(p) && !(v.flags & SLPV_IV_GIVEN))
      slp_construct_cols(p)[v.col].value = d;
  }
}

bool slp_start_blocked(TSLPprob p, const slp_var &v) {
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  if (v.ivf < 1 || v.ivf > s.count()) return false;
  slpf::slp_formula &f = s.formulas[(size_t)v.ivf];
  const slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
  int n = slp_formula_ncols(f), start = slp_formula_colstart(f);
  for (int k = 1; fv && k <= n; ++k) {
    int c = fv[start + k].column;
    if (c < 1 || c > slp_ncols(p)) continue;
    const slp_var *w = slp_var_of(p, c - 1);
    if (w && slp_start_pending(*w)) return true;
  }
  return false;
}

int slp_start_evaluate(TSLPprob p, slp_var &v) {
  double x = 0;
  int start = slp_formula_start(p, v.ivf);
  if (int rc = slp_evaluate_formula(p, start, &x)) return rc;
  x = slp_start_clamp(v, x);
  slp_start_set(p, v, x);
  v.flags |= SLPV_IV_COMPUTED;
  return 0;
}

/* The passes over the pending variables: each pass runs from the first to
 * the last variable blocked in the pass before. */
int slp_start_formulas(TSLPprob p) {
  int n = slp_nvars(p), first = 1, last = n;
  for (int pass = 0; pass < n; ++pass) {
    int evaluated = 0, bfirst = 0, blast = 0;
    for (int i = first; i <= last; ++i) {
      slp_var &v = slp_construct_vars(p)[i];
      if (!slp_start_pending(v)) continue;
      if (slp_start_blocked(p, v)) {
        if (!bfirst) bfirst = i;
        blast = i;
        continue;
      }
      if (int rc = slp_start_evaluate(p, v)) return rc;
      ++evaluated;
    }
    if (!evaluated || !bfirst) break;
    first = bfirst;
    last = blast;
  }
  return 0;
}

int slp_start_search(TSLPprob p, int explicit_ivs) {
  int findiv = slp_ic(p, SLPK_FINDIV);
  if (findiv == 0) return 0;
  TRNSprob o = (TRNSprob)p->trns;
  int q1 = 0, q2 = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, TRNS_QELEMS, &q1)) return rc;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, 1232, &q2)) return rc;
  bool large = explicit_ivs > 0.8 * slp_nvars(p) || q1 + q2 > 10000 ||
               slp_ia(p, SLPK_LONGESTEXPANDEDFORMULA) > 1000;
  if (large && findiv == -1) return 0;
  if (slp_ia(p, SLPK_PRESOLVEELIMINATIONS) == 0) {
    int &log = slp_ic(p, TSLP_LOG);
    int old = log;
    log = 0;
    int rc = slp_reduce_domains(p);
    log = old;
    if (rc) return rc;
  }
  if (!slp_start_clamps(p)) return 0;
  return slp_analytic_propagate_ivs(p);
}

}  // namespace

int slp_construct_starting_values(TSLPprob p) {
  if (int rc = slp_ensure_equals_column(p)) return rc;
  int explicit_ivs = 0;
  slp_start_plain(p, &explicit_ivs);
  bool formulas = false;
  for (int i = 1; i <= slp_nvars(p) && !formulas; ++i)
    formulas = slp_construct_vars(p)[i].ivf != 0;
  if (formulas) {
    slp_start_formula_inputs(p);
    if (int rc = slp_start_formulas(p)) return rc;
  }
  return slp_start_search(p, explicit_ivs);
}
