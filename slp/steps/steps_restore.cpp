/* steps_restore.cpp: the column bounds of variables that the solve fixed
 * (flag 0x80000000) put back from their bound fields. */
#include "steps.h"

int slp_steps_restore_fixed(TSLPprob p) {
  TRNSprob o = (TRNSprob)p->trns;
  slp_var *v = st_vars(p);
  for (int i = 1; i <= st_nvars(p); ++i) {
    if (!((unsigned)v[i].flags & ST_V_FIXEDSOLVE) || v[i].col < 1 || v[i].col > slp_ncols(p))
      continue;
    int c = v[i].col - 1;
    double lb = slp_var_lb(v[i]), ub = slp_var_ub(v[i]);
    if (int rc = slp_trns(p, TRNSchgbounds(o, 1, &c, "L", &lb))) return rc;
    if (int rc = slp_trns(p, TRNSchgbounds(o, 1, &c, "U", &ub))) return rc;
    v[i].flags &= ~(int)ST_V_FIXEDSOLVE;
  }
  return 0;
}
