/* conv_test.cpp: the convergence test of every SLP variable after a
 * linearization has been solved and read back: fixed, closure against
 * the initial step bound, absolute and relative delta, then the extended
 * criteria over the coefficients the variable influences; the itervar
 * callback may overrule each decision. Writes each variable's status and
 * converged mark and the three counts, then prints the log. */
#include "conv_judge.h"

#include <cmath>
#include <cstring>

// Gives each SLP variable a status by trying cheap tests first. slp_convergence_test prepares the
// shared cv_work, the default tolerance set and the coefficient index, then runs cv_test::variable
// in index order. That tries the fixed flag, closure_delta and, if still undecided, extended,
// before the callback has its say. Order matters, since coefficient results are cached in w.r for
// later variables, and ucc and skip_extended carry over from one variable to the next. Rows marked
// in w.u and the final count then go to the summary pass.
const char *slp_convergence_tag(int status) {
  static const char *tags[] = {"    ", "(C )", "(TA)", "(RA)", "(TM)", "(RM)",
                               "(TI)", "(RI)", "(TS)", "(RS)", "(USR)", "(FX)"};
  if (status == CV_FIXED) return tags[CV_FIXED];
  if (status >= CV_USER) return tags[CV_USER];
  return status > 0 ? tags[status] : tags[0];
}

bool cv_traced(TSLPprob p, int v) {
  if (v < 1 || v > cv_nvars(p)) return false;
  // Debug mode traces every valid variable; otherwise only the one whose column name matches the
  // report control.
  if (slp_debug(p)) return true;
  const char *want = slp_string(p, p->sc[CV_CONVERGEREPORT - SLP_SC0]);
  if (!want || !*want) return false;
  return slp_strcmp(want, slp_colname(p, cv_vars(p)[v].col), 0) == 0;
}

namespace {
/* One test over all variables. */
struct cv_test {
  cv_work &w;
  TSLPprob p;
  int ucc = 0;                  /* unconverged in active constraints */
  bool skip_extended = false;   /* ALGORITHM 0x80 once ucc > 0 */
  // 0 can mean none because variables are numbered from 1.
  int first_failed = 0;         /* first variable counted as failed */
  bool state_reset = false;
  int rc = 0;

  int closure_delta(int v, const slp_var &var, double d);
  int extended(int v, const slp_var &var);
  void variable(int v);
};
}  // namespace

/* Closure and delta criteria: a status, or 0. */
int cv_test::closure_delta(int v, const slp_var &var, double d) {
  bool tr = cv_traced(p, v);
  const char *name = tr ? slp_colname(p, var.col) : "";
  double ad = std::fabs(d);
  // Closure is measured against the initial step bound, so a zero bound or one of 1e20 and above
  // gives nothing to compare with.
  if ((w.ops & 0x1) && var.sb != 0 && var.sb < 1e20) {
    double t = slp_tolset_lookup(p, var.tolset, CV_CTOL);
    if (tr) slp_ts_dprintf(p, "\n%-10s tolerance %d %s = %le", name, var.tolset, "(C )", t);
    // A negative tolerance switches a criterion off. With t 0.001 and sb 10, a delta up to 0.01 in
    // size passes.
    if (t >= 0 && ad <= t * var.sb) return CV_CLOSURE;
    if (tr) slp_ts_dprintf(p, "\n%-10s failed %s:  %le %le", name, "(C )", t * var.sb, d);
  }
  if (w.ops & 0x2) {
    double t = slp_tolset_lookup(p, var.tolset, CV_ATOL_A);
    if (tr) slp_ts_dprintf(p, "\n%-10s tolerance %d %s = %le", name, var.tolset, "(TA)", t);
    if (t >= 0 && ad <= t) return CV_DELTA_A;
    if (tr) slp_ts_dprintf(p, "\n%-10s failed %s:  %le %le", name, "(TA)", t, d);
    t = slp_tolset_lookup(p, var.tolset, CV_ATOL_R);
    if (tr) slp_ts_dprintf(p, "\n%-10s tolerance %d %s = %le", name, var.tolset, "(RA)", t);
    // Relative to the previous value: t 0.001 and prev 200 allow 0.2, but prev 0 lets only a zero
    // delta pass.
    if (t >= 0 && ad <= t * std::fabs(var.prev)) return CV_DELTA_R;
    if (tr) slp_ts_dprintf(p, "\n%-10s failed %s:  %le %le", name, "(RA)", t * std::fabs(var.prev), d);
  }
  return 0;
}

/* The extended criteria over the variable's coefficients: a status, or
 * 0 when unconverged. */
int cv_test::extended(int v, const slp_var &var) {
  const slp_coef *k = slp_coefs(p);
  bool tr = cv_traced(p, v);
  // The variable's coefficients are the slice from start[v] up to, not including, start[v + 1], so
  // start needs an entry past the last variable.
  int from = w.start[(size_t)v], to = w.start[(size_t)v + 1];
  bool anyfixed = false;
  for (int q = from; q < to; ++q) anyfixed |= !(k[w.list[(size_t)q]].flags & CV_COEF_FREEROW);
  // Having no coefficients, or only ones in free rows, counts as converged without judging any of
  // them.
  if (!anyfixed) return CV_MATRIX_A;
  int candidate = 0, failrow = 0, failcol = 0;
  bool failed = false;
  for (int q = from; q < to; ++q) {
    int c = w.list[(size_t)q], i = k[c].row;
    int res;
    // A nonzero ECF count fails the coefficient without storing that in w.r, so the cache holds
    // only real judgements.
    if (slp_ia(p, CV_ECFCOUNT) != 0) {
      if (tr) slp_ts_dprintf(p, " skipping test - ECF count");
      res = -1;
    } else if (w.r[(size_t)c] != 0) {
      res = w.r[(size_t)c];
      if (tr) slp_ts_dprintf(p, res < 0 ? " already failed" : " already converged");
    } else {
      res = cv_judge_coefficient(w, c, &rc);
      // The 0 returned here is no verdict; variable() checks rc and leaves before storing it.
      if (rc) return 0;
      w.r[(size_t)c] = res;
    }
    if (res > 0) {
      // The highest code wins, so the status names the last criterion needed: results 12127 and
      // 12130 give 4 and 7, and 7 is kept.
      if (res - 12123 > candidate) candidate = res - 12123;
      if (tr) slp_ts_dprintf(p, " passed %d", candidate);
      continue;
    }
    if (!failed) failrow = i, failcol = k[c].col;
    failed = true;
    if (tr)
      slp_ts_dprintf(p, "\n%s Coef %d failed MV=%lf", slp_colname(p, var.col), c,
                     i >= 1 && i < (int)w.y.size() ? w.y[(size_t)i] : 0.0);
    // Only a failure in a row whose multiplier reaches w.mv counts in ucc, and the break limits
    // that to one per variable. After a failure in a lesser row the scan goes on, as a later
    // coefficient may still hit an active one.
    if (i >= 1 && i < (int)w.y.size() && std::fabs(w.y[(size_t)i]) >= w.mv) {
      w.u[(size_t)i] = 1;
      ++ucc;
      if (slp_debug(p)) slp_ts_dprintf(p, " UCC=%d ", ucc);
      break;
    }
  }
  if (failed) {
    if (tr)
      slp_ts_dprintf(p, "\n%-10s failed at (%s,%s)", slp_colname(p, var.col),
                     slp_rowname(p, failrow), slp_colname(p, failcol));
    return 0;
  }
  return candidate ? candidate : CV_MATRIX_A;
}

void cv_test::variable(int v) {
  slp_var &var = cv_vars(p)[v];
  // Stands before the early return so that a variable with a preset status can trigger it too;
  // state_reset keeps it to one time.
  if (first_failed && v == first_failed + 1 && !state_reset) {
    slp_ia(p, CV_STATE) = (int)(((unsigned)slp_ia(p, CV_STATE) & ~0x30u) | 0x40u);
    state_reset = true;
  }
  // Variables given a status by cv_initial_statuses skip the tests and the callback alike.
  if (var.converged != 0) return;
  bool tr = cv_traced(p, v);
  if (tr) slp_ts_dprintf(p, "\nVariable [%d] %s", v, slp_colname(p, var.col));
  int status = 0;
  bool counted_failed = false;
  {
    double d = cv_cols(p)[var.col].value - var.prev;
    if ((uint32_t)var.flags & CV_VAR_FIXED) {
      status = CV_FIXED;
    } else if ((status = closure_delta(v, var, d)) != 0) {
    } else if ((slp_ic(p, CV_ALGORITHM) & 0x80) && skip_extended) {
    } else {
      bool any = false;
      for (int c = CV_MTOL_A; c <= CV_STOL_R; ++c) any |= slp_tolset_lookup(p, var.tolset, c) >= 0;
      // With no extended tolerance set, the coefficients are still examined while ucc is 0, which
      // lets a failure in an active constraint be found.
      if (!any && ucc > 0) {
      } else {
        status = extended(v, var);
        if (rc) return;
        counted_failed = status == 0;
      }
    }
    var.converged = status;
  }
  if ((w.ops & 0x20) && p->cb[3].fn) {
    // The callback gets a 0-based column. A negative answer makes the variable unconverged and
    // adds to ucc, a positive one becomes the status, and 0 keeps the decision.
    int a = ((TSLPcbcol)p->cb[3].fn)(p, p->cb[3].data, var.col - 1);
    if (a < 0) {
      var.converged = 0;
      counted_failed = true;
      ++ucc;
    } else if (a > 0) {
      var.converged = a;
    }
  }
  if (counted_failed && !first_failed) first_failed = v;
  if (tr && var.converged)
    slp_ts_dprintf(p, "\n%s converged %d[=%d] %s", slp_colname(p, var.col), var.converged,
                   var.converged + 12123, slp_convergence_tag(var.converged));
  if (slp_debug(p)) slp_ts_dprintf(p, " nextvar");
  // Set after the callback so that its rejections count too; it affects only the variables that
  // follow.
  if ((slp_ic(p, CV_ALGORITHM) & 0x80) && ucc > 0) skip_extended = true;
}

/* Statuses 0, then 1 for the variables that have neither a delta column
 * nor an update row (they take no part in the linearization's steps). */
static void cv_initial_statuses(TSLPprob p) {
  slp_var *v = cv_vars(p);
  for (int i = 1; i <= cv_nvars(p); ++i)
    v[i].converged = (v[i].deltacol == 0 && v[i].updaterow == 0) ? CV_CLOSURE : 0;
}

int slp_convergence_test(TSLPprob p) {
  // Leaves before the profile timer starts, so start and stop stay paired.
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 66, 3);
  int &state = slp_ia(p, CV_STATE);
  state = (int)((unsigned)state | 0x40u);
  cv_work w;
  w.p = p;
  w.o = (TRNSprob)p->trns;
  w.ops = slp_ic(p, CV_CONVERGENCEOPS);
  int lim = slp_ic(p, CV_DELTAZLIMIT);
  // The zero tolerance drops to 0 once the iteration passes a positive limit: with limit 5 it
  // still applies in iteration 5 but not in 6. A limit of 0 or less never ends it.
  w.z = ((lim > 0 && lim < slp_ia(p, CV_ITER)) || (state & 0x8)) ? 0 : slp_dc(p, CV_DELTA_Z);
  // Must precede the tests, since tolerance lookups fall back to set 0, which is filled here.
  int rc = slp_tolset_prepare_default(p);
  slp_ia(p, CV_UCCONSTRAINEDCOUNT) = 0;
  if (!rc) rc = cv_work_prepare(w);
  cv_test t{w, p};
  if (!rc && cv_vars(p)) {
    cv_initial_statuses(p);
    cv_build_index(w);
    for (int v = 1; v <= cv_nvars(p) && !t.rc; ++v) t.variable(v);
    rc = t.rc;
  }
  if (!rc) {
    // Stored before the summary pass, whose printed lines read this attribute.
    slp_ia(p, CV_UCCONSTRAINEDCOUNT) = t.ucc;
    cv_summary_pass(p, w.u);
  }
  slp_col *c = cv_cols(p);
  // Runs after a failure as well, so neither the column marks nor the temporary state bits outlive
  // the test.
  for (int j = 1; c && j <= slp_ncols(p); ++j) c[j].flags = (int32_t)((uint32_t)c[j].flags & ~CV_COL_TESTMARK);
  state = (int)((unsigned)state & ~0x70u);
  slp_profile_stop(p, 66, 3);
  return rc;
}
