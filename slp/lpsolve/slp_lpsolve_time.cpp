/* slp_lpsolve_time.cpp: the optimizer's time limit from what is left of
 * the SLP time limit. */
#include "lpsolve.h"

#include <cmath>
#include <cstdlib>

int slp_limit_optimizer_time(TSLPprob p, TRNSprob o) {
  int limit = 0;
  if (TRNSgetintcontrol(o, SLP_OPT_MAXTIME, &limit)) limit = 0;
  int maxtime = slp_ic(p, SLP_LPK_MAXTIME);
  if (maxtime == 0) return 0;
  double elapsed = slp_lpsolve_optimizer.clock() - p->da[SLP_LPK_XTIME - SLP_DA0];
  double left = std::fabs((double)maxtime) - elapsed;
  int n = left >= 1 ? (int)left : 1;
  if (limit != 0 && std::abs(limit) < n) n = std::abs(limit);
  slp_trns(p, TRNSsetintcontrol(o, SLP_OPT_MAXTIME, -n));
  return 0;
}
