/* minlp_entry.cpp: the entry of the mixed-integer nonlinear search, as the
 * optimize dispatcher reaches it (slp_run_global) and as hosts call it
 * (TSLPglobal): linear problems go to the optimizer's MIP search; a hard
 * time limit or an interruption already due ends the search; otherwise the
 * secondary problem is prepared, the incumbent store allocated and one
 * strategy runs by TSLP_MIPALGORITHM: "MIP within SLP" (here), "SLP then
 * MIP", or the tree search. */
#include "minlp.h"
#include "../solve/solve.h"

#include <cstdlib>

static const char inexact_export[] =
    "1Warning: innacuracies while exporting the MIP solution to the original problem";

static bool has_nonlinear_terms(TSLPprob p) { return p->dims[D_COEF].used > 0; }

static int linear_problem(TSLPprob p) {
  TRNSprob o = slp_opt(p);
  int rc = slp_trns(p, TRNSmipoptimize(o, ""));
  if (!rc && slp_ia(p, MN_STOPSTATUS) == 0) {
    int stop = 0;
    slp_minlp_getint(p, o, MA_STOPSTATUS, &stop);
    slp_ia(p, MN_STOPSTATUS) = stop;
  }
  return rc;
}

/* A negative TSLP_MAXTIME that has run out: message 12122. */
static bool hard_time_limit(TSLPprob p) {
  int t = slp_ic(p, MN_MAXTIME);
  if (t == 0) return false;
  double rest = std::abs(t) - (slp_getdtime(p) - mn_da(p, MN_XTIME));
  if (rest >= 0 || t > 0) return false;
  slp_report(p, 12122, std::abs(t));
  slp_ia(p, MN_STATE) |= 0x200;
  return true;
}

static int interrupted(TSLPprob p, int code) {
  slp_report(p, 12140, code);
  if (TRNSprob s = slp_secondary_problem(p)) slp_minlp_setintc(p, s, MO_MAXNODE, 0);
  slp_ia(p, MN_STATE) |= 0x8;
  return SLP_ERR_CHECK;
}

/* Step 9: controls and callbacks of the main problem on the secondary. */
static int copy_to_secondary(TSLPprob p) {
  TRNSprob o = slp_opt(p), s = slp_secondary_problem(p);
  if (int rc = slp_trns(p, TRNScopycontrols(s, o))) return rc;
  int miplog = 1;
  slp_minlp_getintc(p, o, MO_MIPLOG, &miplog);
  if (miplog < 1 && slp_ic(p, MN_LOG) == 0) slp_minlp_setintc(p, s, MO_OUTPUTLOG, 4);
  return slp_trns(p, TRNScopycallbacks(s, o));
}

/* The loop solves every linearization as a MIP; then the global columns
 * are fixed at their values and SLP runs on from there. */
static int mip_within_slp(TSLPprob p) {
  ts_printf(p, "1\nInvoking SLP global search");
  ts_printf(p, "1MIP strategy: MIP within SLP\n");
  if (int rc = slp_main_loop(p, "")) return rc;
  if (slp_ia(p, MN_STATUS) & 0x20) return 0;
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  for (int j = 1; cols && j <= slp_ncols(p); ++j)
    if ((uint32_t)cols[j].flags & MN_COL_GLOBAL)
      if (int rc = slp_minlp_fix_column(p, slp_opt(p), j - 1, cols[j].value)) return rc;
  ts_printf(p, "1\nGlobal search complete, reoptimizing with fixed globals");
  int k = slp_ia(p, MN_ITER);
  slp_iterlog_entry *log = slp_items<slp_iterlog_entry>(p, A_ITERLOG);
  if (log && k >= 1 && (unsigned)k <= p->dims[SV_D_ITERLOG].used) log[k].action |= 8;
  slp_ia(p, MN_STATE) |= 0x40000;
  slp_ic(p, MN_IFCONTINUE) = 1;
  if (int rc = slp_main_loop(p, "l")) return rc;
  slp_ic(p, MN_IFCONTINUE) = 0;
  slp_ia(p, MN_STATE) &= ~0x40000;
  slp_getsol(p);
  int status = -1;
  const double *x = slp_items<double>(p, A_CSOL);
  if (!x || slp_counted_TRNSloadmipsol(p, slp_opt(p), x + 1, &status) || status != 0)
    ts_printf(p, "1%s", inexact_export + 1);
  slp_minlp_call_void(p, MN_CB_INTSOL, p->minlp ? p->minlp->user_callback_lock : nullptr);
  return 0;
}

static int run_strategy(TSLPprob p, int alg) {
  if (alg & 0x200) return mip_within_slp(p);
  if (alg & 0x400) return slp_minlp_slp_then_mip(p);
  return slp_minlp_tree_search(p);
}

static int global_search(TSLPprob p) {
  slp_ia(p, MN_STOPSTATUS) = 0;
  if (!has_nonlinear_terms(p)) return linear_problem(p);
  if (hard_time_limit(p)) return 0;
  if (int code = slp_minlp_interrupt_code(p, nullptr)) return interrupted(p, code);
  int alg = slp_ic(p, MN_MIPALGORITHM);
  slp_ia(p, MN_STATE) &= ~0x300;
  if (!slp_minlp(p)) return -1;
  if (!slp_secondary_problem(p))
    if (int rc = slp_minlp_prepare(p)) return rc;
  int q = 0;
  slp_minlp_getint(p, slp_opt(p), MA_QELEMS, &q);
  if (q) {
    slp_minlp_setintc(p, slp_opt(p), MO_DEFAULTALG, 4);
    slp_ic(p, MN_MIPDEFAULTALGORITHM) = 4;
  }
  if (int rc = slp_minlp_alloc_store(p)) return rc;
  int rc = copy_to_secondary(p);
  if (!rc) rc = run_strategy(p, alg);
  slp_minlp_free_store(p);
  return rc;
}

int slp_minlp_global_search(TSLPprob p) {
  slp_profile_start(p, 246, 1);
  int rc = global_search(p);
  slp_profile_stop(p, 246, 1);
  return rc;
}

int slp_run_global(TSLPprob p, const char *) {
  if (!slp_initialised()) {
    slp_report(p, 12084);
    return 279;
  }
  if (!(slp_ia(p, MN_STATE) & 0x4))
    if (int rc = slp_sync_dimensions(p)) return rc;
  slp_guard_remove(p);
  int rc = slp_minlp_global_search(p);
  slp_end_change(p);
  return rc;
}

/* Optimizes with the flag "g" in the sense of the problem. */
extern "C" TSLP_API int TSLPglobal(TSLPprob p) { SLP_WRAP(slp_optimize(p, "g")); }
