/* conv_summary.cpp: after the convergence test, the pass over all
 * variables that counts them, keeps their converged marks and prints the
 * convergence log; and the summary lines of the counts. */
#include "conv_judge.h"

#include <cmath>

// Turns the status of each variable into counts, a lasting converged mark and log text.
// cv_summary_pass walks the variables once and uses the mark left by an earlier pass to decide
// which converged variables to log. It stores both counts before it calls
// slp_print_convergence_summary, because that printer receives nothing from the pass and reads the
// counts back as attributes.
cv_routes cv_route = {nullptr};

/* Step-bounded: a delta column, an active step bound, and the delta at
 * (almost) its bound. */
static bool cv_step_bounded(TSLPprob p, const slp_var &v) {
  if (!v.deltacol || !((uint32_t)v.flags & CV_VAR_SBACTIVE)) return false;
  if (v.deltacol < 1 || v.deltacol > slp_ncols(p)) return false;
  // Either direction counts: with csb 10 a delta of -9.95 is step-bounded (9.95 > 9.9), one of 9.8
  // is not.
  return std::fabs(cv_cols(p)[v.deltacol].value) > 0.99 * v.csb;
}

/* The value the linearization assumed: the update row's right-hand side. */
static double cv_assumed(TSLPprob p, const slp_var &v) {
  double *rhs = slp_items<double>(p, A_RHEL);
  int slot = v.iw3;
  // A slot outside 1..capacity yields 0, so the log line then shows the whole value as the change.
  if (rhs && slot >= 1 && (unsigned)slot <= p->dims[slp_array_defs[A_RHEL].dim].capacity)
    return rhs[slot];
  return 0;
}

static void cv_log_line(TSLPprob p, const slp_var &v, int shown, bool sb, bool *header) {
  if (!v.updaterow) return;
  // The flag lives in the caller, so the header appears once, and not at all when no line is
  // logged.
  if (!*header) {
    ts_printf(p, "1");
    slp_report_info(p, 12075);
    slp_report_info(p, 12088);
    *header = true;
  }
  char bound[64] = "";
  if ((uint32_t)v.flags & CV_VAR_SBACTIVE) slpf::slp_format_number(v.csb, bound, sizeof bound);
  double a = cv_assumed(p, v), x = cv_cols(p)[v.col].value;
  ts_printf(p, "1%-16s  %14lf  %14lf  %14lf  %s %3s %s", slp_colname(p, v.col), a, x, x - a,
            slp_convergence_tag(shown), sb ? "<S>" : "   ", bound);
}

void cv_summary_pass(TSLPprob p, const std::vector<char> &u) {
  // State bit 0x200 only silences the output; marks and counts are still updated.
  int L = (slp_ia(p, CV_STATE) & 0x200) ? 0 : slp_ic(p, CV_LOG);
  int unconv = 0, sbx = 0;
  bool header = false;
  slp_var *var = cv_vars(p);
  for (int i = 1; i <= cv_nvars(p); ++i) {
    slp_var &v = var[i];
    bool sb = cv_step_bounded(p, v);
    if (slp_debug(p)) slp_ts_dprintf(p, "\nVar [%d] %s", i, slp_colname(p, v.col));
    uint32_t f = (uint32_t)v.flags;
    if (v.converged == 0) {
      ++unconv;
      v.flags = (int32_t)(f & ~CV_VAR_CONVERGED);
      if (L >= 2) cv_log_line(p, v, 0, sb, &header);
      continue;
    }
    int shown = v.converged;
    // Only the printed status is mapped: 12, or 11 without the fixed flag, shows as (USR), while
    // v.converged keeps its code.
    if ((shown == CV_FIXED && !(f & CV_VAR_FIXED)) || shown > CV_FIXED) shown = CV_USER;
    if (v.converged >= CV_MATRIX_A && v.converged <= CV_SLACK_R && sb) ++sbx;
    // Must be read from f, the flags as they were before this pass sets the mark.
    bool before = (f & CV_VAR_CONVERGED) != 0;
    v.flags = (int32_t)(f | CV_VAR_CONVERGED);
    // Level 2 logs step-bounded variables, level 3 adds newly converged ones, level 4 logs all.
    bool print = (!before && L >= 3) || (L == 2 && sb) || (before && sb && L >= 2) || L >= 4;
    if (print) cv_log_line(p, v, shown, sb, &header);
  }
  slp_ia(p, CV_UNCONVERGED) = unconv;
  slp_ia(p, CV_SBXCONVERGED) = sbx;
  if (L >= 1) {
    if (unconv > 0 && slp_debug(p))
      for (int r = 1; r < (int)u.size(); ++r)
        if (u[(size_t)r]) slp_ts_dprintf(p, "\nUnconverged row %s", slp_rowname(p, r));
    slp_print_convergence_summary(p);
  }
}

/* A penalty column whose value exceeds the optimizer's feasibility
 * tolerance. */
static bool cv_penalty_error(TSLPprob p) {
  double feas = 1e-6;
  if (p->trns) slp_trns(p, TRNSgetdblcontrol((TRNSprob)p->trns, 7003, &feas));
  for (int code : {CV_PENALTYDELTACOLUMN, CV_PENALTYERRORCOLUMN}) {
    int j = slp_ia(p, code);
    if (j >= 1 && j <= slp_ncols(p) && cv_cols(p) && std::fabs(cv_cols(p)[j].value) > feas)
      return true;
  }
  return false;
}

void slp_print_convergence_summary(TSLPprob p) {
  int U = slp_ia(p, CV_UNCONVERGED), X = slp_ia(p, CV_SBXCONVERGED);
  int K = slp_ia(p, CV_UCCONSTRAINEDCOUNT);
  double E = slp_dc(p, CV_ERRORCOSTS);
  // With zero error costs the penalty columns are not looked at.
  bool f = E != 0 && cv_penalty_error(p);
  bool printed = false;
  if (U > 0) {
    if (K > 0)
      slp_report_info(p, 12076, U, (slp_ic(p, CV_ALGORITHM) & 0x80) ? slp_msgtext(12082) : "", K);
    else
      slp_report_info(p, 12077, U);
    printed = true;
  }
  if (X > 0) {
    if (U == 0) slp_report_info(p, 12137);
    slp_report_info(p, 12078, X);
    printed = true;
  }
  if (f) {
    // Message 12137 comes out once: the X block has already printed it when U is 0 and X is
    // positive.
    if (U == 0 && X == 0) slp_report_info(p, 12137);
    slp_report_info(p, 12079, E);
    return;
  }
  if (!printed && cv_route.delayed_pending && cv_route.delayed_pending(p))
    slp_report_info(p, 12137);
}
