/* steps_modify.cpp: ModifyStepBounds removes the step bounds of a chosen
 * class of variables (their deltas become free) or fixes them at zero,
 * and sends the whole delta-bound table to the optimizer problem, to the
 * secondary mixed-integer problem, or to both. */
#include "steps.h"

#include <new>
#include <vector>

namespace {

bool chosen(unsigned flags, int VarType) {
  unsigned kind = flags & 0x600000u;
  return ((VarType & 1) && kind == 0x200000u) || ((VarType & 2) && (kind & 0x200000u)) ||
         ((VarType & 4) && kind == 0x400000u) || ((VarType & 8) && (kind & 0x400000u));
}

/* The table in two calls ('L' then 'U'), column numbers 0-based around
 * them and 1-based again afterwards, also on failure. */
int send_table(TSLPprob p, TRNSprob o, std::vector<char> &types) {
  unsigned n = st_nbounds(p);
  int32_t *bdcl = slp_items<int32_t>(p, A_BDCL);
  double *lb = slp_items<double>(p, A_LBND), *ub = slp_items<double>(p, A_UBND);
  static int none = 0;
  static double zero = 0;
  int *cols = bdcl ? bdcl + 1 : &none;
  for (unsigned k = 1; k <= n; ++k) --bdcl[k];
  std::fill(types.begin(), types.end(), 'L');
  int rc = slp_trns(p, TRNSchgbounds(o, (int)n, cols, types.data() + 1, lb ? lb + 1 : &zero));
  if (!rc) {
    std::fill(types.begin(), types.end(), 'U');
    rc = slp_trns(p, TRNSchgbounds(o, (int)n, cols, types.data() + 1, ub ? ub + 1 : &zero));
  }
  for (unsigned k = 1; k <= n; ++k) ++bdcl[k];
  return rc;
}

}  // namespace

int ModifyStepBounds(TSLPprob prob, int ModType, int VarType, int problems) {
  TSLPprob p = prob;
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 189, 3);
  if (slp_debug(p)) slp_ts_dprintf(p, "\nModifyStepBounds ModType=%d VarType=%d", ModType, VarType);
  int rc = 0;
  if (!(slp_ic(p, ST_ALGORITHM) & 1)) {
    if (!((unsigned)slp_ia(p, ST_STATE) & ST_S_SYNC)) slp_sync_dimensions(p);
    std::vector<char> types;
    try {
      types.assign((size_t)st_nbounds(p) + 1, 'L');
    } catch (const std::bad_alloc &) {
      slp_report(p, 12005);
      slp_profile_stop(p, 189, 3);
      return -1;
    }
    slp_var *v = st_vars(p);
    double *lb = slp_items<double>(p, A_LBND), *ub = slp_items<double>(p, A_UBND);
    for (int i = 1; i <= st_nvars(p); ++i) {
      if (!chosen((unsigned)v[i].flags, VarType)) continue;
      int b = slp_var_bdslot(v[i]);
      bool slot = b >= 1 && (unsigned)b <= st_nbounds(p) && lb && ub;
      if (ModType == 0) {
        v[i].flags &= ~(int)AV_SBACTIVE;
        if (slot) lb[b] = -1e20, ub[b] = 1e20, v[i].csb = 0;
      } else if (ModType == 1) {
        v[i].flags |= (int)AV_SBACTIVE;
        v[i].csb = 0;
        if (slot) lb[b] = ub[b] = 0;
      }
      v[i].history = 0;
      if (slp_debug(p))
        slp_ts_dprintf(p, "\nModify %s %x %le", slp_colname(p, v[i].col), v[i].flags & 0x20000,
                       slot ? ub[b] : 0.0);
    }
    if (slp_debug(p)) slp_ts_dprintf(p, "\n");
    TRNSprob second = (TRNSprob)p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0];
    if (!rc && (problems & 1) && p->trns) rc = send_table(p, (TRNSprob)p->trns, types);
    if (!rc && (problems & 2) && second) rc = send_table(p, second, types);
  }
  slp_profile_stop(p, 189, 3);
  return rc;
}
