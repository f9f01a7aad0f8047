/* slp_lpsolve_zerobounds.cpp: undoing the lower bounds that the loop's
 * preparation raised above 0, for columns that the infeasible LP wants
 * at 0 (positive reduced cost, or a value below TSLP_MINZEROBOUND).
 * Variable records carry 1-based column numbers; the optimizer counts
 * from 0. */
#include "lpsolve.h"

#include <cstdlib>

#define SLP_VAR_ZERO_BOUND_RAISED 0x1000000

int slp_lpsolve_zero_bounds_check(TSLPprob p, TRNSprob o, int *reset) {
  *reset = 0;
  bool debug = slp_ic(p, SLP_LPK_DEBUG) == 1;
  if (debug) ts_printf(p, "\nInfeas - check zero bounds");
  int ncols = slp_ncols(p);
  size_t n = (size_t)(ncols > 0 ? ncols : 1);
  double *x = (double *)slp_malloc(n * sizeof(double));
  double *dj = (double *)slp_malloc(n * sizeof(double));
  int rc = 0;
  if (!x || !dj) {
    slp_report(p, 12005);
    rc = -1;
  } else {
    rc = slp_trns(p, TRNSgetlpsol(o, x, nullptr, nullptr, dj));
  }
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  unsigned nv = p->dims[D_VARS].used;
  double minzero = slp_dc(p, SLP_LPK_MINZEROBOUND);
  for (unsigned i = 1; !rc && v && i <= nv; ++i) {
    int col = v[i].col - 1;
    if (col < 0 || col >= ncols) continue;
    if (debug)
      ts_printf(p, "\n%s %le %le %d", slp_colname(p, col + 1), x[col], dj[col],
                (v[i].flags & SLP_VAR_ZERO_BOUND_RAISED) ? 1 : 0);
    if (!(v[i].flags & SLP_VAR_ZERO_BOUND_RAISED)) continue;
    if (!(dj[col] > 0 || x[col] < minzero)) continue;
    v[i].flags &= ~SLP_VAR_ZERO_BOUND_RAISED;
    double zero = 0;
    char type = 'L';
    rc = slp_trns(p, TRNSchgbounds(o, 1, &col, &type, &zero));
    if (!rc) ++*reset;
    if (!rc && debug) ts_printf(p, "\nreset col %d", col);
  }
  free(x);
  free(dj);
  return rc;
}
