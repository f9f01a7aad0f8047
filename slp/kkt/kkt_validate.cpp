/* kkt_validate.cpp: the KKT validation of a solution: preparation and the
 * mode lines, KKT_dual created with the SLP problem's optimizer controls,
 * the solution and the point read, KKT_dual built, searched and
 * recalculated as the modes ask, and everything released on every path.
 * Also the exported TSLPvalidatekkt. */
#include "kkt_work.h"
#include "../linearize/linearize.h"

#include <new>

int slp_construct_analyse(TSLPprob p, int flag);
int slp_construct_find_objective_row(TSLPprob p, int report);
int slp_mark_formula_columns(TSLPprob p);

namespace {

const char *const kkt_calc_lines[3] = {
    "1  - recalculating reduced costs using solution dual multipliers",
    "1  - minimizing KKT violations",
    "1  - recalculating reduced costs using solution dual multipliers and minimizing KKT violations"};
const char *const kkt_qual_lines[3] = {
    "1  - active constraints are qualified by recalculating activity",
    "1  - active constraints are qualified by their slack's basis status",
    "1  - active constraints are qualified by their slack's basis status and their activity"};
const char *const kkt_update_lines[2] = {
    "1  - calculating KKT optimality metrics",
    "1  - calculating KKT optimality metrics and updating multipliers and marginals"};

/* Step 1: dimensions, profiling, the analysis phase, the mode lines. */
int kkt_prepare(kkt_work &w) {
  TSLPprob p = w.p;
  if (slp_debug(p)) slp_ts_dprintf(p, "\nTSLPiter");
  int log = slp_ic(p, KKT_LOG);
  if (!w.report) slp_ic(p, KKT_LOG) = -1;
  int rc = slp_construct_analyse(p, 1);
  slp_ic(p, KKT_LOG) = log;
  if (rc) return rc;
  p->da[KKT_VALIDATIONINDEX_K - SLP_DA0] = -1.0;
  if (!w.report) return 0;
  ts_printf(p, "1KKT validation:");
  /* each line carries its own type digit */
  if (w.calc >= 0 && w.calc <= 2) ts_printf(p, "1%s", kkt_calc_lines[w.calc] + 1);
  if (w.qual >= 0 && w.qual <= 2) ts_printf(p, "1%s", kkt_qual_lines[w.qual] + 1);
  ts_printf(p, "1%s", kkt_update_lines[w.update ? 1 : 0] + 1);
  return 0;
}

/* Step 5: the coefficients by row, the objective transfer row, the
 * formulas' marks cleared so that each is evaluated afresh at this point. */
int kkt_prepare_coefficients(kkt_work &w) {
  TSLPprob p = w.p;
  if (int rc = slp_coef_build_row_index(p, &w.index, 0)) return rc;
  if (int rc = slp_construct_find_objective_row(p, 0)) return rc;
  if (int rc = slp_mark_formula_columns(p)) return rc;
  const slp_coef *c = slp_coefs(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k) {
    if (!c[k].row || !c[k].col) continue;
    if (slpf::slp_formula *f = lin_formula(p, c[k].formula)) f->flags &= ~(LIN_F_VALUE | LIN_F_DERIVS);
  }
  w.objrow = slp_ia(p, KKT_OBJTRANSFERROW);
  w.objcol = slp_ia(p, KKT_OBJTRANSFERCOL);
  return 0;
}

int kkt_run(kkt_work &w) {
  TSLPprob p = w.p;
  if (int rc = kkt_prepare(w)) return rc;
  if (int rc = slp_trns(p, TRNScreateprob(&w.kd))) return rc;
  if (int rc = slp_trns(p, TRNScopycontrols(w.kd, w.o))) return rc;
  if (slp_ic(p, KKT_LOG) == 0) slp_trns(p, TRNSsetintcontrol(w.kd, TRNS_OUTPUTLOG, 4));
  w.n = slp_ncols(p);
  w.m = slp_nrows(p);
  w.sigma = slp_dc(p, KKT_OBJSENSE) < 0 ? -1.0 : 1.0;
  w.eqcol = slp_ia(p, KKT_EQUALSCOLUMN);
  if (int rc = kkt_read_solution(w)) return rc;
  if (int rc = kkt_read_point(w)) return rc;
  if (int rc = kkt_prepare_coefficients(w)) return rc;
  if (int rc = kkt_build_dual(w)) return rc;
  if (w.calc == 1 || w.calc == 2)
    if (int rc = kkt_search(w)) return rc;
  if (w.calc == 0 || w.calc == 2)
    if (int rc = kkt_recalculate(w)) return rc;
  return 0;
}

}  // namespace

int slp_kkt_validate(TSLPprob p, int calc, int qual, int update, double tol, int report,
                     int *lpstatus) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return SLP_ERR_CHECK;
  if (!(slp_ia(p, KKT_STATE) & 4))
    if (int rc = slp_sync_dimensions(p)) return rc;
  slp_profile_start(p, KKT_PROFILE_SECTION, 1);
  kkt_work w;
  w.p = p;
  w.o = (TRNSprob)p->trns;
  w.calc = calc;
  w.qual = qual;
  w.update = update;
  w.tol = tol;
  w.report = report;
  int rc;
  try {
    rc = kkt_run(w);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    rc = -1;
  }
  if (lpstatus) *lpstatus = w.lpstatus;
  slp_coef_free_row_index(p, &w.index);
  if (w.kd) TRNSdestroyprob(w.kd);
  slp_profile_stop(p, KKT_PROFILE_SECTION, 1);
  return rc;
}

int slp_kkt_descent_check(TSLPprob p, double *estimate) {
  *estimate = 0;
  if (int rc = slp_check_problem(p)) return rc;
  if (!p->trns) return SLP_ERR_CHECK;
  if (!(slp_ia(p, KKT_STATE) & 4))
    if (int rc = slp_sync_dimensions(p)) return rc;
  double kept = p->da[KKT_VALIDATIONINDEX_K - SLP_DA0];
  kkt_work w;
  w.p = p;
  w.o = (TRNSprob)p->trns;
  /* multipliers searched; rows and bounds active by their activity alone,
   * so that a column whose step bound holds it is not taken as at a bound */
  w.calc = 1;
  w.qual = 0;
  int rc;
  try {
    rc = kkt_run(w);
    if (!rc) rc = kkt_descent(w, estimate);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    rc = -1;
  }
  slp_coef_free_row_index(p, &w.index);
  if (w.kd) TRNSdestroyprob(w.kd);
  p->da[KKT_VALIDATIONINDEX_K - SLP_DA0] = kept;
  return rc;
}

int slp_validatekkt(TSLPprob p, int calc, int qual, int update, double tol) {
  if (int rc = slp_check_problem(p)) return rc;
  int st = slp_ia(p, KKT_NLPSTATUS);
  if (st == 1 || st == 2) return slp_kkt_validate(p, calc, qual, update, tol, 1, nullptr);
  ts_printf(p, "1KKT validation: problem has not converged to a feasible solution");
  return -3;
}

extern "C" TSLP_API int TSLPvalidatekkt(TSLPprob p, int calcmode, int qualmode, int update,
                                        double tolerance) {
  SLP_WRAP(slp_validatekkt(p, calcmode, qualmode, update, tolerance));
}
