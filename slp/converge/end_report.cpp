/* end_report.cpp: the final report of a solve, from a status word: the
 * solver, the reason it stopped, the convergence block, the remarks on
 * polishing, enforced rows, penalties, the line search and evaluation
 * errors, the times, the user functions' call statistics and the last
 * validation figures. Every line is an information line. */
#include "converge.h"
#include "../userfunc/userfunc.h"

#include <cmath>
#include <cstdlib>

/* the iteration log's (slp/iterlog) */
void slp_iterlog_print_summary_header(TSLPprob p);
void slp_iterlog_print_record(TSLPprob p, int k);
void slp_iterlog_record_time(TSLPprob p, int k, double t);
int slp_iterlog_validation_figures(TSLPprob p, int k, double *a, double *rel, double *first);
/* the matrix checksum of the iteration totals (penalty folder) into
 * TSLP_CHECKSUM; a failed read ends the summation, not the solve */
int slp_matrix_checksum(TSLPprob p, int which, int *checksum);
static int end_checksum(TSLPprob p) {
  int sum = 0;
  slp_matrix_checksum(p, 0, &sum);
  slp_ia(p, 12036 /* TSLP_CHECKSUM */) = sum;
  return 0;
}
/* the postsolve's owner, when linked in */
extern int slp_postsolve(TSLPprob) __attribute__((weak));
static int end_postsolve(TSLPprob p) {
  if (slp_postsolve) return slp_postsolve(p);
  ts_printf(p, "4Tarnel-SLP error: %s is not yet available in this library", "the postsolve");
  return SLP_ERR_CHECK;
}
end_routes end_route = {slp_iterlog_validation_figures, slp_iterlog_print_summary_header,
                        slp_iterlog_print_record, slp_iterlog_record_time, end_checksum,
                        end_postsolve};

static void end_width12(double v, char *buf) { slpf::slp_format_width12(v, buf, 16, 12); }

static void end_reason_convergence(TSLPprob p, uint32_t w) {
  int U = slp_ia(p, CV_UNCONVERGED);
  if (w & CV_W_OTOL)
    ts_printf(p, "1Converged on objective function with no unconverged values in active constraints");
  else if (w & CV_W_EXTENDED)
    ts_printf(p, "1Converged on objective function with some variables converged on extended "
                 "criteria only. %d unconverged items", U);
  else if (w & CV_W_CONSISTENT)
    slp_report_info(p, 12107, U);
  if (int X = slp_ia(p, CV_SBXCONVERGED))
    ts_printf(p, "1  %d step-bounded items converged on extended criteria only", X);
  double E = slp_dc(p, CV_ERRORCOSTS);
  if (w & CV_W_OTOLTEXT) ts_printf(p, "1  OTOL is satisfied - range of objective change small, active step bounds");
  if (w & CV_W_VTOL) ts_printf(p, "1  VTOL is satisfied - range of objective change is small  ");
  if (w & CV_W_XTOL) ts_printf(p, "1  XTOL is satisfied - range of objective change small, no unconverged in active");
  if (w & CV_W_WTOL) ts_printf(p, "1  WTOL is satisfied - convergence continuation");
  if (w & CV_W_RESIDUAL) ts_printf(p, "1  Stopped with residual error costs");
  if ((w & CV_W_ERRORTOL) && E > 0) ts_printf(p, "1  ERRORTOL satisfied - penalties not increased further");
  if ((w & CV_W_EVTOL) && E > 0) ts_printf(p, "1  EVTOL satisfied - penalties not increased further");
  if (int K = slp_ia(p, CV_UCCONSTRAINEDCOUNT))
    slp_report_info(p, 12073, (slp_ic(p, CV_ALGORITHM) & 0x80) ? slp_msgtext(12072) : "", K);
  else
    slp_report_info(p, 12074);
}

/* The variables counted as converged, but the point is not stationary. */
static void end_reason_first_order(TSLPprob p) {
  char b[16];
  end_width12(p->da[12718 /* TSLP_VALIDATIONINDEX_K */ - SLP_DA0], b);
  ts_printf(p, "1First order optimality not reached, KKT validation index %s", b);
}

static void end_userfunc_statistics(TSLPprob p) {
  int n = p->arr[A_UF] ? slp_uf_count(p) : 0;
  long calls = 0;
  double total = 0;
  for (int i = 1; i <= n; ++i) {
    calls += slp_uf(p, i)[UF_CALLS];
    total += slp_uf_time(slp_uf(p, i));
  }
  if (calls <= 0) return;
  char b[16];
  end_width12(total, b);
  ts_printf(p, "1\nUser function call statistics (total %ss)", b);
  for (int i = 1; i <= n; ++i) {
    const int32_t *r = slp_uf(p, i);
    if (r[UF_CALLS] < 1) continue;
    end_width12(slp_uf_time(r), b);
    ts_printf(p, "1   %*s [%i]:   %ss", 20, slp_uf_name(p, r), (int)r[UF_CALLS], b);
  }
  ts_printf(p, "1");
}

/* Ends that leave no solution: the limits, an interrupt, unfinished LPs,
 * and a point that failed its first-order check. The NLP status of these
 * is 6; the solver line must not call them solved. */
static const uint32_t end_no_solution =
    CV_W_UNFINISHED | CV_W_MAXITER | CV_W_TIME | CV_W_USER | CV_W_FIRSTORDER;

void slp_final_report(TSLPprob p, uint32_t w) {
  int solver = slp_ia(p, CV_SOLVERSELECTED);
  const char *name = solver == 2 ? "Tarnel-Optimizer"
                     : solver == 0 ? "Tarnel-NLP SLP"
                     : solver == 1 ? "Tarnel-NLP Knitro"
                                   : nullptr;
  if (name && (w & end_no_solution)) ts_printf(p, "1Problem not solved by %s", name);
  else if (name) ts_printf(p, "1Problem solved using %s", name);
  if (w & CV_W_MAXITER) slp_report_info(p, 12069, slp_ia(p, CV_UNCONVERGED));
  else if (w & CV_W_TIME) slp_report_info(p, 12122, std::abs(slp_ic(p, CV_MAXTIME)));
  else if (w & CV_W_INFEASLIMIT) ts_printf(p, "1Terminated due to too many infeasible linearizations");
  else if (w & CV_W_INFEASIBLE) ts_printf(p, "1LP solution is infeasible");
  else if (w & CV_W_UNFINISHED) slp_report_info(p, 12149);
  else if (w & CV_W_FIRSTORDER) end_reason_first_order(p);
  else end_reason_convergence(p, w);
  if (w & CV_W_POLISHFAILED) ts_printf(p, "1  ! There were iterations where the solution polishing failed");
  else if (w & CV_W_POLISHED) ts_printf(p, "1  There were iterations where the solution had to be polished");
  if (w & CV_W_ENFORCED) ts_printf(p, "1  ! There were iterations where rows were enforced");
  if (w & CV_W_NOINTEGER) ts_printf(p, "1  ! Penalty vectors were removed");
  int lz = slp_ic(p, CV_LSZEROLIMIT);
  if (lz != 0 && slp_ia(p, CV_LSSTUCK) >= lz) ts_printf(p, "1  Line search was deactivated");
  if (slp_ia(p, CV_TOTALEVALUATIONERRORS) != 0) ts_printf(p, "1  ! There were function evaluation errors");
  double &opt = slp_dc(p, CV_OPTTIME);
  opt = slp_now() - p->da[TSLP_CLOCKSTART - SLP_DA0] - p->da[CV_XTIME - SLP_DA0];
  if (solver == 0) {
    char a[16], b[16], c[16];
    end_width12(opt, a);
    end_width12(p->da[CV_ITERTIME - SLP_DA0], b);
    end_width12(p->da[CV_LPTIME - SLP_DA0], c);
    ts_printf(p, "1\nTotal SLP time / iteration / LP time: %ss / %ss / %ss", a, b, c);
  }
  end_userfunc_statistics(p);
  double va = -1, vr = -1, fo = -1;
  if (solver == 0 && p->arr[A_ITERLOG] && end_route.validation(p, slp_ia(p, CV_ITER), &va, &vr, &fo)) {
    char a[16], b[16];
    if (va != -1 && vr != -1) {
      end_width12(va, a);
      end_width12(vr, b);
      ts_printf(p, "1Absolute / relative validation:       %s  / %s", a, b);
    }
    if (fo != -1) {
      end_width12(fo, a);
      ts_printf(p, "1Relative first order optimality:                 / %s", a);
    }
  }
}
