/* steps_reinit.cpp: slp_reinitialize keeps the augmentation but restarts
 * the search: changed bounds come back, step bounds, convergence data and
 * the iteration log are reset, and the initial linearization runs again
 * through the augment phase in mode 1. */
#include "steps.h"

namespace {

/* Step bounds start from the user's initial step bounds when step bounds
 * are in force from the first iteration (no TSLP_SBSTART, or forced). */
bool bounds_from_start(TSLPprob p) {
  return !(slp_ic(p, ST_ALGORITHM) & 1) &&
         (slp_ic(p, ST_SBSTART) == 0 || ((unsigned)slp_ia(p, ST_STATE) & ST_S_FORCED));
}

/* Step 5: each variable's step bound and delta-bound entry. */
void reset_step_bounds(TSLPprob p) {
  slp_var *v = st_vars(p);
  double *lb = slp_items<double>(p, A_LBND), *ub = slp_items<double>(p, A_UBND);
  bool from_start = bounds_from_start(p);
  bool table = (slp_ic(p, ST_SBSTART) < 2 || ((unsigned)slp_ia(p, ST_STATE) & ST_S_FORCED)) &&
               !(slp_ic(p, ST_AUGMENTATION) & 0x100);
  for (int i = 1; i <= st_nvars(p); ++i) {
    v[i].csb = 0;
    v[i].flags &= ~(int)(AV_SBACTIVE | LIN_V_SBLOADED);
    if (from_start) v[i].csb = v[i].sb;
    int b = slp_var_bdslot(v[i]);
    if (b < 1 || (unsigned)b > st_nbounds(p) || !lb || !ub) continue;
    lb[b] = -1e20, ub[b] = 1e20;
    double s = v[i].csb;
    if (s != 0 && table) lb[b] = -s, ub[b] = s;
  }
}

/* Step 6: the step bounds set in step 5 become active and the table goes
 * to the optimizer. Fixing every delta at zero here would leave the first
 * linearization after the restart unable to move any variable, so the
 * bounds are kept at their values instead. */
int activate_step_bounds(TSLPprob p) {
  slp_var *v = st_vars(p);
  for (int i = 1; i <= st_nvars(p); ++i)
    if (v[i].csb != 0 && v[i].csb < 1e20 && v[i].deltacol) v[i].flags |= (int)AV_SBACTIVE;
  return ModifyStepBounds(p, 2, 15, 1);
}

/* Step 7: delayed rows, the iteration log and convergence data. */
void reset_counters(TSLPprob p) {
  slp_xrow *x = st_xrows(p);
  for (unsigned i = 1; x && i <= p->dims[D_XROWS].used; ++i) x[i].iter = 0;
  slp_clear_arrays(p, &p->dims[D_ITERLOG]);
  slp_var *v = st_vars(p);
  for (int i = 1; i <= st_nvars(p); ++i) v[i].converged = v[i].history = 0;
}

int reinit_body(TSLPprob p, TRNSprob o) {
  int m = 0, n = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, 1001, &m))) return rc;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, 1018, &n))) return rc;
  if (int rc = slp_steps_restore_fixed(p)) return rc;
  if (int rc = ModifyStepBounds(p, 0, 15, 1)) return rc;
  reset_step_bounds(p);
  if (bounds_from_start(p))
    if (int rc = activate_step_bounds(p)) return rc;
  reset_counters(p);
  return slp_construct_augment(p, 1);
}

}  // namespace

int slp_reinitialize(TSLPprob p) {
  int rc = slp_check_problem(p);
  if (!rc && !p->trns) rc = SLP_ERR_CHECK;
  if (!rc && !((unsigned)slp_ia(p, ST_STATE) & ST_S_AUGMENTED)) {
    ts_printf(p, "4Problem is not augmented");
    rc = 1;
  } else if (!rc) {
    slp_begin_change(p);
    TRNSprob o = (TRNSprob)p->trns;
    rc = reinit_body(p, o);
    for (int code : {ST_ITER, ST_STATUS, ST_ITERSOL, ST_CHECKSUM}) slp_ia(p, code) = 0;
    slp_ia(p, ST_UNCONVERGED) = -1;
    st_da(p, ST_CURRENTDELTACOST) = st_da(p, ST_CURRENTERRORCOST) = st_da(p, ST_XTIME) = 0;
    slp_trns(p, TRNSsetintcontrol(o, 8054, 0));
    slp_end_change(p);
  }
  if (rc == 0) ts_printf(p, "1Search reinitialized");
  else if (slp_handle_ok(p)) ts_printf(p, "4Error while reinitializing search");
  return rc;
}

extern "C" TSLP_API int TSLPreinitialize(TSLPprob p) { SLP_WRAP(slp_reinitialize(p)); }
