/* presolve_elim.cpp: slp_eliminate, the eliminations by substitution. A
 * free continuous SLP variable outside the objective that has an equality
 * as determining row is written as the formula of the row's other terms,
 * and that formula replaces the variable everywhere; the row then only
 * records the definition. Nothing is done when the optimizer problem holds
 * quadratic terms of its own or the problem has user functions. The
 * records (EmbedForm items, the maps of deleted rows and columns) let the
 * postsolve give the eliminated values back. */
#include "presolve_elim.h"

namespace {

int preconditions(TSLPprob p, bool *go) {
  *go = false;
  TRNSprob o = (TRNSprob)p->trns;
  int qobj = 0, qrows = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, 1030, &qobj))) return rc;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, 1232, &qrows))) return rc;
  if (qobj + qrows != 0) {
    ts_printf(p, "1Eliminations are disabled due to direct TRNS quadratic expressions");
    return 0;
  }
  if (p->dims[D_UF].used > 0) {
    ts_printf(p, "1Eliminations are disabled due to user functions");
    return 0;
  }
  *go = true;
  return 0;
}

void report(TSLPprob p, const slp_elim_work &w) {
  slp_ia(p, SLP_E_ELIMINATIONS) = (int)p->dims[D_EMBED].used;
  ts_printf(p, "1Presolve eliminated %i variables", (int)w.chosen.size());
  ts_printf(p, "1  eliminated formula size : %i", w.formula_size);
  if (w.linear_subst) ts_printf(p, "1  linear substitutions    : %i", w.linear_subst);
  if (w.formula_subst) ts_printf(p, "1  formula substitutions   : %i", w.formula_subst);
}

int run(TSLPprob p) {
  bool go = false;
  if (int rc = preconditions(p, &go)) return rc;
  if (!go) return 0;
  if (int rc = slp_ensure_equals_column(p)) return rc;
  slp_elim_work w;
  w.subst.assign((size_t)slp_ncols(p) + 1, 0);
  w.elim_row.assign((size_t)slp_nrows(p) + 1, 0);
  if (int rc = slp_elim_choose(p, &w)) return rc;
  if (w.chosen.empty()) return 0;
  if (int rc = slp_elim_define(p, &w)) return rc;
  if (int rc = slp_elim_substitute(p, &w)) return rc;
  report(p, w);
  if (int rc = slp_elim_release_vars(p, &w)) return rc;
  if (slp_ic(p, SLP_E_PRESOLVELEVEL) < 4) {
    slp_ia(p, SLP_E_STATE) |= 0x4;
    return 0;
  }
  return slp_elim_remove(p, &w);
}

}  // namespace

int slp_eliminate(TSLPprob p) {
  slp_begin_change(p);
  int rc = run(p);
  slp_end_change(p);
  return rc;
}
