/* finish_mipreturn.cpp: the return from a mixed-integer solve of the
 * linearization. The integer solution is fixed in a fresh copy of the
 * optimizer problem and the copy is solved as an LP, so that the
 * convergence tests see a continuous solution with duals. At most one
 * copy exists: each return replaces it and the end of the solve removes
 * it. */
#include "finish.h"
#include "coef.h"

#include <cstdio>
#include <string>
#include <vector>

TRNSprob &slp_mip_fixed_copy(TSLPprob p) { return (TRNSprob &)p->mip_fixed_copy; }

int slp_remove_fixed_copy(TSLPprob p) {
  TRNSprob &copy = slp_mip_fixed_copy(p);
  if (!copy) return 0;
  std::string name;
  if (int rc = slp_counted_TRNSgetprobname(p, copy, &name)) return rc;
  remove((name + ".sol").c_str());   /* a missing file is no failure */
  slp_trns(p, TRNSdestroyprob(copy));
  copy = nullptr;
  slp_set_secondary_problem(p, nullptr);
  return 0;
}

/* A fresh copy of the problem with its controls and callbacks, recorded
 * as the second optimizer problem in use. */
static int make_copy(TSLPprob p, slp_loop *L, TRNSprob *out) {
  TRNSprob o = (TRNSprob)p->trns, c = nullptr;
  if (int rc = slp_trns(p, TRNScreateprob(&c))) return rc;
  slp_mip_fixed_copy(p) = c;
  slp_set_secondary_problem(p, c);
  if (int rc = slp_trns(p, TRNScopyprob(c, o, L->secname.c_str()))) return rc;
  if (int rc = slp_trns(p, TRNScopycontrols(c, o))) return rc;
  if (int rc = slp_trns(p, TRNScopycallbacks(c, o))) return rc;
  *out = c;
  return 0;
}

/* The copy's solve flags: "l" and the loop's letters without g and G. */
static std::string copy_flags(const std::string &flags) {
  std::string f = "l";
  for (char ch : flags)
    if (ch != 'g' && ch != 'G') f += ch;
  return f;
}

/* Steps after the copy took the solution: fix, solve, report, read back. */
static int solve_copy(TSLPprob p, slp_loop *L, TRNSprob c) {
  const slp_finish_routes &r = slp_finish_route;
  slp_iterlog_entry &e = slp_items<slp_iterlog_entry>(p, A_ITERLOG)[L->k];
  int mipstatus = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, c, FN_O_MIPSTATUS, &mipstatus)) return rc;
  if (slp_debug(p)) slp_ts_dprintf(p, "\nReturn from xo__global MIP status=%d", mipstatus);
  TRNSfixglobal(c, 1);   /* its result is not used */
  std::string f = copy_flags(L->flags);
  if (int rc = r.save_iteration(p, 1)) return rc;
  if (int rc = slp_counted_TRNSchgobjsense(p, c, (int)slp_dc(p, FN_OBJSENSE))) return rc;
  uint32_t action = (uint32_t)e.action;
  int rc = r.solve_linearization(p, c, &f[0], slp_ic(p, FN_ALGORITHM), &action, nullptr, nullptr);
  e.action = (int32_t)action;
  if (rc) return rc;
  if ((rc = r.report_iteration(p, 1, 1, 0, 1))) return rc;
  double obj = 0;
  if ((rc = slp_counted_TRNSgetintattrib(p, c, FN_O_LPSTATUS, &e.lpstatus))) return rc;
  if ((rc = slp_trns(p, TRNSgetdblattrib(c, FN_O_LPOBJ, &obj)))) return rc;
  e.objective = obj;
  if ((rc = slp_counted_TRNSgetintattrib(p, c, FN_O_LPITER, &e.lpiter))) return rc;
  if ((rc = slp_counted_TRNSgetintattrib(p, c, FN_O_BARITER, &e.attr5001))) return rc;
  if ((rc = r.fetch_solution(p, 2))) return rc;
  slp_ia(p, FN_HAVESOLUTION) = 1;
  return 0;
}

static bool return_on(TSLPprob p, slp_loop *L) {
  const slp_iterlog_entry *log = slp_items<slp_iterlog_entry>(p, A_ITERLOG);
  return (slp_ic(p, FN_MIPALGORITHM) & 0x200) && !(slp_ia(p, FN_STATE) & 0x40000) && log &&
         L->k >= 1 && (unsigned)L->k <= p->dims[SV_D_ITERLOG].used && log[L->k].lpstatus == 1;
}

int slp_mip_return(TSLPprob p, slp_loop *L, int *taken) {
  *taken = 0;
  if (!return_on(p, L)) return 0;
  TRNSprob o = (TRNSprob)p->trns;
  int mipstatus = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, FN_O_MIPSTATUS, &mipstatus)) return rc;
  if (mipstatus != 4 && mipstatus != 6) return 0;
  if (int rc = slp_remove_fixed_copy(p)) return rc;
  TRNSprob c = nullptr;
  if (int rc = make_copy(p, L, &c)) return rc;
  int ncols = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, o, FN_O_COLS, &ncols)) return rc;
  std::vector<double> x((size_t)ncols + 1, 0.0);
  if (int rc = slp_trns(p, TRNSgetmipsol(o, x.data(), nullptr))) return rc;
  int accepted = -1;
  if (int rc = slp_trns(p, TRNSloadmipsol(c, x.data(), &accepted))) return rc;
  if (accepted != 0) return 0;
  if (int rc = solve_copy(p, L, c)) return rc;
  *taken = 1;
  return 0;
}

/* The ending of the iterations: with the mixed-integer return on and a
 * fixed copy left, the copy goes; when the main problem then holds no
 * integer solution (MIP status neither 4 nor 6) the status word gets
 * 0x20, unless the return was switched off for this problem. */
int slp_mip_return_ending(TSLPprob p, uint32_t *word) {
  if (!(slp_ic(p, FN_MIPALGORITHM) & 0x200) || !slp_mip_fixed_copy(p)) return 0;
  if (int rc = slp_remove_fixed_copy(p)) return rc;
  int mipstatus = 0;
  if (int rc = slp_counted_TRNSgetintattrib(p, (TRNSprob)p->trns, FN_O_MIPSTATUS, &mipstatus))
    return rc;
  if (mipstatus != 4 && mipstatus != 6 && !(slp_ia(p, FN_STATE) & 0x40000)) *word |= 0x20;
  return 0;
}
