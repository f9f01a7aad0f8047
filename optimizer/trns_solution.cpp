/* trns_solution.cpp: the LP and MIP solutions of the last optimisation.
 * The LP solution is the one the simplex ended with (for a MIP, the root
 * relaxation); slacks are right-hand side minus activity. The MIP
 * solution is the incumbent, its slacks computed from the matrix. */
#include "trns_internal.h"

#include <cstring>

extern "C" TRNS_API int TRNSgetlpsol(TRNSprob p, double *x, double *slack,
                                     double *dual, double *dj) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if ((int)p->lpx.size() != p->m.ncols || (int)p->lpslack.size() != p->m.nrows)
    return trns_fail(p, TRNS_ERR_NOSOL, "no LP solution available");
  int n = p->m.ncols, m = p->m.nrows;
  if (x && n) memcpy(x, p->lpx.data(), n * sizeof(double));
  if (dj && n) memcpy(dj, p->lpdj.data(), n * sizeof(double));
  if (slack && m) memcpy(slack, p->lpslack.data(), m * sizeof(double));
  if (dual && m) memcpy(dual, p->lpdual.data(), m * sizeof(double));
  return 0;
}

extern "C" TRNS_API int TRNSgetmipsol(TRNSprob p, double *x, double *slack) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (!p->mipsolAvail || (int)p->mipx.size() != p->m.ncols)
    return trns_fail(p, TRNS_ERR_NOSOL, "no MIP solution available");
  const TrnsMatrix &m = p->m;
  if (x && m.ncols) memcpy(x, p->mipx.data(), m.ncols * sizeof(double));
  if (slack) {
    return trns_guard(p, [&] {
      std::vector<double> act(m.nrows, 0.0);
      for (int j = 0; j < m.ncols; ++j)
        for (int k = m.start[j]; k < m.start[j + 1]; ++k)
          act[m.index[k]] += m.value[k] * p->mipx[j];
      trns_row_slacks(p, act.data(), slack);
      return 0;
    });
  }
  return 0;
}
