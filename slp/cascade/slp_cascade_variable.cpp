/* slp_cascade_variable.cpp: recomputing one SLP variable from its
 * determining row with every other column held at its current value. A
 * linear row is solved directly; a row in which the variable enters with
 * an active term by a damped secant-Newton iteration; a row in which it
 * enters only through one coefficient whose column is zero by driving
 * that coefficient to zero. The result is clamped into the variable's
 * bounds, the user's cascadevar or cascadevarfail callback is called, and
 * one line of the cascading log is written. Nothing is allocated: the
 * caller's work record holds every list. */
#include "cascade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

double slp_fabs(double x) { return x < 0 ? -x : x; }

namespace {

enum { ACT_NONE = 0, ACT_DRIVER = 1, ACT_NEWTON = 2 };
const double DRIVER_TOL = 0.00001;

struct recompute {
  TSLPprob p;
  TRNSprob o;
  slp_cascade_work *w;
  slp_var *v;
  slp_col *cols;
  int wc = 0, r = 0, eq = 0, nz = 0, nterms = 0, driver = 0, ndep = 0, action = ACT_NONE;
  double rhs = 0, lo = 0, up = 0, feastol = 0, mtol = 0, zero = 0, driver_value = 0;
  bool eqflag = false, debug = false;
  char note[5001] = "";
};

bool opposite(double a, double b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }
double clamp(double x, double lo, double up) { return std::min(std::max(x, lo), up); }
double &wvalue(recompute &c) { return c.cols[c.wc].value; }

/* Evaluates coefficient k at the current point. Near zero the evaluation
 * runs silently with the last reported message recorded; a zero divisor
 * there moves the variable to 10 x TSLP_ZERO and evaluates again. */
int eval_coef(recompute &c, int k, double *value, int place) {
  TSLPprob p = c.p;
  bool near = fabs(wvalue(c)) < c.zero;
  int quiet = p->quiet;
  if (near) {
    p->quiet = 1;
    p->lasterrno[0] = 0;
  }
  int rc = slp_coef_evaluate_index(p, k, value);
  if (near && p->lasterrno[0] == 12029) {
    wvalue(c) = 10 * c.zero;
    rc = slp_coef_evaluate_index(p, k, value);
  }
  p->quiet = quiet;
  if (c.debug) {
    const slp_coef &q = slp_coefs(p)[k];
    slp_ts_dprintf(p, "\nCoef @ %d %s %s = %le", place, slp_rowname(p, q.row),
                   slp_colname(p, q.col), *value);
  }
  return rc;
}

double colval(recompute &c, int col) { return col >= 1 ? c.cols[col].value : 1.0; }

/* Residual of the terms at the current point (activity minus rhs) and
 * the tolerance that goes with it. */
double residual(recompute &c, double *tol) {
  double f = 0, d = 0;
  for (int t = 0; t < c.nterms; ++t) {
    double cv = colval(c, c.w->tcol[t]);
    if (c.w->tval[t] == 0 || cv == 0) continue;
    f += c.w->tval[t] * cv;
    d = std::max(d, fabs(cv));
  }
  if (d == 0) d = 1;
  *tol = std::min(1.0, d) * 0.0001;
  return f - c.rhs;
}

/* Re-evaluates the terms that depend on the variable. */
int reevaluate_terms(recompute &c, int place) {
  if (c.eq && c.nterms && c.w->tcol[0] == c.eq && !c.w->tcoef[0]) c.w->tval[0] = 0;
  for (int t = 0; t < c.nterms; ++t) {
    if (!c.w->tcoef[t]) continue;
    if (int rc = eval_coef(c, c.w->tcoef[t], &c.w->tval[t], place)) return rc;
  }
  return 0;
}

/* The function whose root is sought at the current value of w. */
struct target {
  bool driver;
  int (*eval)(recompute &c, bool trial, double *f, double *tol);
};
int newton_f(recompute &c, bool trial, double *f, double *tol) {
  if (int rc = reevaluate_terms(c, trial ? 7 : 5)) return rc;
  *f = residual(c, tol);
  return 0;
}
int driver_f(recompute &c, bool trial, double *f, double *tol) {
  *tol = DRIVER_TOL;
  return eval_coef(c, c.driver, f, trial ? 4 : 2);
}

/* The damped secant iteration shared by both classes: x0 the start,
 * f0 its value (already known for the driver), n the iteration limit.
 * The best point found is the result; when the limit is reached the
 * point of the last step is evaluated too, so that its step is not lost. */
int secant(recompute &c, const target &tg, double best, bool have_f0, double f0, int n,
           double *result) {
  double bestx = best, bestf = 0, maxstep = 1e20, prevx = wvalue(c) - 1;
  for (int k = 0;; ++k) {
    wvalue(c) = clamp(wvalue(c), c.lo, c.up);
    double x = wvalue(c), f = 0, tol = 0;
    if (c.debug) slp_ts_dprintf(c.p, "\nCascade iteration %d @ %d", k, tg.driver ? 1 : 2);
    if (k > 0 && !tg.driver && x == prevx) {
      if (c.debug) slp_ts_dprintf(c.p, "\nSame value - no improvement possible");
      break;
    }
    if (k == 0 && have_f0) {
      f = f0;
      tol = DRIVER_TOL;
    } else if (int rc = tg.eval(c, false, &f, &tol)) {
      return rc;
    }
    if (fabs(f) < tol) {
      if (c.debug) slp_ts_dprintf(c.p, "\n%s (%d) converged BestX=%le", slp_colname(c.p, c.wc), k, x);
      *result = x;
      return 0;
    }
    if (k > 0 && opposite(f, bestf)) maxstep = fabs(bestx - x) * 0.5;
    if (k == 0 || fabs(f) < fabs(bestf)) {
      bestx = x;
      bestf = f;
      if (c.debug) slp_ts_dprintf(c.p, "\nSaving (%d) BestX=%lf BestY=%le", k, bestx, bestf);
    }
    if (k >= n) {
      /* the last step's point, evaluated */
      if (c.debug) slp_ts_dprintf(c.p, "\n%s not converged", slp_colname(c.p, c.wc));
      break;
    }
    double s = 0, f2 = 0, tol2 = 0;
    bool slope = false;
    for (double h = 0.001;; h *= 10) {
      s = x < 0 ? -h : h;
      wvalue(c) = x + s;
      if (int rc = tg.eval(c, true, &f2, &tol2)) return rc;
      if (fabs(f2 - f) >= (tg.driver ? DRIVER_TOL : tol)) {
        slope = true;
        break;
      }
      if (!(h < fabs(x) || h < 10)) break;
    }
    if (!slope) {
      if (c.debug) slp_ts_dprintf(c.p, "\nEnd of loop\n%s not converged", slp_colname(c.p, c.wc));
      break;
    }
    double next = x - f * s / (f2 - f);
    next = clamp(next, x - maxstep, x + maxstep);
    if (c.debug) slp_ts_dprintf(c.p, "\nNew value for %s = %lf", slp_colname(c.p, c.wc), next);
    wvalue(c) = next;
    prevx = x;
  }
  *result = bestx;
  return 0;
}

/* Step 4: a linear row solved for the variable. */
bool solve_linear(recompute &c, double *value) {
  double a = 0, b = c.rhs;
  for (int q = 0; q < c.nz; ++q) {
    int col = c.w->cols[q] + 1;
    if (c.cols[col].flags & 0xFFFF) continue;
    if (col == c.wc) a = c.w->vals[q];
    else b -= c.w->vals[q] * c.cols[col].value;
  }
  if (!c.nz || a == 0) return false;
  *value = b / a;
  return true;
}

void add_term(recompute &c, int col, double value, int coef) {
  c.w->tcol[c.nterms] = col;
  c.w->tval[c.nterms] = value;
  c.w->tcoef[c.nterms] = coef;
  ++c.nterms;
}

/* Step 5: the terms of the row: constant elements, then coefficients. */
int build_terms(recompute &c) {
  TSLPprob p = c.p;
  c.nterms = 0;
  c.eqflag = (slp_ic(p, SLP_K_AUGMENTATION) & 2) != 0;
  if (c.eq) add_term(c, c.eq, 0, 0);
  for (int q = 0; q < c.nz; ++q) {
    int col = c.w->cols[q] + 1;
    bool iseq = c.eq && col == c.eq;
    if (c.debug)
      slp_ts_dprintf(p, "\n%-8s %-8s Status %x Value %lf Activity %le SLP=%d", slp_rowname(p, c.r),
                     slp_colname(p, col), c.cols[col].flags, c.w->vals[q], c.cols[col].value,
                     c.cols[col].var);
    if ((c.cols[col].flags & 0xFFFF) && !iseq) continue;
    if (iseq) c.eqflag = true;
    if (c.cols[col].var && slp_coef_find_position(p, c.r, col)) continue;
    if (fabs(c.w->vals[q]) < c.mtol) continue;
    add_term(c, col, c.w->vals[q], 0);
    if (c.debug) slp_ts_dprintf(p, "\nAdding (const) element [%d] at %s", c.nterms - 1, slp_colname(p, col));
  }
  if (c.eq) c.w->tval[0] = 0;
  const slp_coef *k = slp_coefs(p);
  const slp_coef_row_index &x = c.w->index;
  std::vector<int> deps;
  for (int q = x.starts ? x.starts[c.r] : 0; q >= 1 && q <= x.count && x.numbers[q] &&
                                             k[x.numbers[q]].row == c.r; ++q) {
    int n = x.numbers[q];
    double value = 0;
    if (int rc = slp_coef_evaluate_index(p, n, &value)) {
      char names[2][1024] = {"", ""};
      snprintf(names[0], sizeof names[0], "%s", slp_rowname(p, k[n].row));
      snprintf(names[1], sizeof names[1], "%s", slp_colname(p, k[n].col));
      ts_printf(p, "4Error while cascading. Cannot evaluate coefficient at row %s column %s",
                names[0], names[1]);
      return rc;
    }
    if (c.debug)
      slp_ts_dprintf(p, "\nCoef %s %s = %le", slp_rowname(p, k[n].row), slp_colname(p, k[n].col),
                     value);
    if (c.eq && k[n].col == c.eq) c.eqflag = true;
    add_term(c, k[n].col, value, 0);
    bool depends = k[n].col == c.wc;
    if (!depends) {
      slp_cascade_coef_columns(p, n, deps);
      depends = std::binary_search(deps.begin(), deps.end(), c.wc);
    }
    if (!depends) continue;
    c.w->tcoef[c.nterms - 1] = n;
    c.driver = n;
    c.driver_value = value;
    ++c.ndep;
    if (c.debug)
      slp_ts_dprintf(p, "\nAddThisCoef: ThisCoef Number=%d Value=%le Count=%d", n, value, c.ndep);
  }
  return 0;
}

/* Step 6: the action class from the kinds of terms met. */
int classify(recompute &c) {
  bool thisv = false, nzcoef = false, nzcol = false, zcol = false;
  int zcoef = 0;
  for (int t = 0; t < c.nterms; ++t) {
    int col = c.w->tcol[t];
    if (c.eq && col == c.eq) {
      if (c.eqflag) nzcoef = true;
      continue;
    }
    if (c.cols[col].flags & 0xFFFF) continue;
    if (col == c.wc) thisv = true;
    else if (c.cols[col].value != 0) {
      if (c.w->tcoef[t]) nzcoef = true;
      else if (c.w->tval[t] != 0) nzcol = true;
    } else if (c.w->tcoef[t]) {
      zcoef = std::min(zcoef + 1, 2);
    } else if (c.w->tval[t] != 0) {
      zcol = true;
    }
  }
  int a;
  if (thisv || nzcoef) a = ACT_NEWTON;
  else if (c.rhs != 0 || nzcol || zcol) a = zcoef ? ACT_NONE : ACT_NEWTON;
  else a = zcoef == 1 ? ACT_DRIVER : zcoef == 0 ? ACT_NEWTON : ACT_NONE;
  if (c.debug)
    slp_ts_dprintf(c.p, "\nAction=%d (%d%d%d%d%d%d) #Coef=%d", a, c.rhs != 0, zcol, nzcol, zcoef,
                   nzcoef, thisv, c.ndep);
  return a;
}

/* The row's dual is non-zero and its penalty error column(s) carry a
 * value: the row is satisfied through its error vector. */
bool error_vector_active(recompute &c) {
  const double *rmv = slp_items<double>(c.p, A_RMV);
  if (!rmv || rmv[c.r] == 0) return false;
  return slp_cascade_row_error_sum(c.p, c.r, slp_items<double>(c.p, A_CSOL)) != 0;
}

int act_none(recompute &c) {
  if (error_vector_active(c)) {
    snprintf(c.note, sizeof c.note, "zero DR with error vector");
  } else if (slp_ic(c.p, SLP_K_ALGORITHM) & 0x20) {
    if (c.debug)
      slp_ts_dprintf(c.p, "\nReset %s from %lf to %lf - zero DR", slp_colname(c.p, c.wc),
                     wvalue(c), c.v->prev);
    wvalue(c) = c.v->prev;
    snprintf(c.note, sizeof c.note, "reset - zero DR");
    c.cols[c.wc].flags |= (int32_t)SLP_COL_CASCADE_MARK;
  }
  return 0;
}

int act_driver(recompute &c, int n, int *status) {
  if (error_vector_active(c)) {
    c.action = ACT_NONE;
    return 0;
  }
  double fallback = wvalue(c);
  if (c.lo >= 0) {
    double saved = wvalue(c), d = 0;
    wvalue(c) = 0;
    /* a failure here only means that 0 is no root */
    int rc = eval_coef(c, c.driver, &d, 1);
    if (!rc && fabs(d) < DRIVER_TOL) {
      c.action = ACT_NONE;
      return 0;
    }
    wvalue(c) = saved;
    fallback = 0;
  }
  double result = fallback;
  if (n > 0) {
    target tg{true, driver_f};
    if (int rc = secant(c, tg, fallback, true, c.driver_value, n, &result)) {
      *status = rc;
      return rc;
    }
  }
  snprintf(c.note, sizeof c.note, "reset to zero driver coefficient");
  wvalue(c) = fabs(result) < c.zero ? 0 : result;
  return 0;
}

int act_newton(recompute &c, int n, int *status) {
  wvalue(c) = clamp(wvalue(c), c.lo, c.up);
  if (n == 0) return 0;
  double result = wvalue(c);
  target tg{false, newton_f};
  if (int rc = secant(c, tg, result, false, 0, n, &result)) {
    *status = rc;
    return rc;
  }
  wvalue(c) = fabs(result) < c.feastol ? 0 : result;
  return 0;
}

/* The cascading log line of one variable, with the overshoot mark. */
void log_line(recompute &c, double x0) {
  TSLPprob p = c.p;
  double nv = wvalue(c), d = nv - x0, ad = fabs(d);
  int log = slp_ic(p, SLP_K_LOG);
  bool small = ad < slp_dc(p, SLP_K_CASCADETOL_PA) ||
               ad < (fabs(nv) + fabs(x0)) * slp_dc(p, SLP_K_CASCADETOL_PR) * 0.5 ||
               ad < slp_tolset_lookup(p, c.v->tolset, SLP_K_ATOL_A) ||
               ad < fabs(x0) * slp_tolset_lookup(p, c.v->tolset, SLP_K_ATOL_R);
  if (small) {
    if (log < 5) return;
  } else {
    double moved = x0 - c.v->prev;
    if (opposite(d, moved) && ad > 0.5 * fabs(moved)) {
      c.cols[c.wc].flags |= (int32_t)SLP_COL_CASCADE_MARK;
      if (c.debug)
        slp_ts_dprintf(p, "\nOvershoot %s %lf %lf %lf", slp_colname(p, c.wc), c.v->prev, x0, nv);
    }
    if (log < 2 && !c.debug) return;
  }
  if (c.w->header_pending) {
    ts_printf(p, "1 ");
    slp_report_info(p, 12046);
    slp_report_info(p, 12086);
    c.w->header_pending = 0;
  }
  ts_printf(p, "1%-16s  %14lf  %14lf  %14lf %s", slp_colname(p, c.wc), x0, nv, ad, c.note);
}

/* Preparation: the row's rhs, the tolerances and the effective bounds.
 * Returns 1 when the call is over (fixed by its bounds). */
int prepare(recompute &c, int *status, bool *fixed, bool *done) {
  TSLPprob p = c.p;
  double clb = 0, cub = 0;
  int rc = slp_trns_ok(p, TRNSgetrhs(c.o, &c.rhs, c.r - 1, c.r - 1));
  if (!rc) rc = slp_trns_ok(p, TRNSgetdblcontrol(c.o, 7003, &c.feastol));
  if (!rc) rc = slp_trns_ok(p, TRNSgetdblcontrol(c.o, 7001, &c.mtol));
  if (!rc) rc = slp_trns_ok(p, TRNSgetlb(c.o, &clb, c.wc - 1, c.wc - 1));
  if (!rc) rc = slp_trns_ok(p, TRNSgetub(c.o, &cub, c.wc - 1, c.wc - 1));
  *status = rc;
  if (rc) return 1;
  c.zero = slp_dc(p, SLP_K_ZERO);
  if (fabs(clb - cub) < c.feastol) {
    *fixed = true;
    return 1;
  }
  c.lo = std::max(slp_var_lower(*c.v), clb);
  c.up = std::min(slp_var_upper(*c.v), cub);
  if (c.lo == c.up) {
    *done = true;
    return 1;
  }
  return 0;
}

int fail_callback(recompute &c, int status, int *answer) {
  *answer = slp_cascade_callback_col(c.p, SLP_CB_CASCVARFAIL, c.wc);
  return status;
}

int cascade_variable(recompute &c, int *answer) {
  TSLPprob p = c.p;
  int status = 0;
  bool fixed = false, done = false;
  if (!c.r) return fail_callback(c, 0, answer);
  if (prepare(c, &status, &fixed, &done)) return done ? 0 : fail_callback(c, status, answer);
  int n = c.v->nlimit ? c.v->nlimit : slp_ic(p, SLP_K_CASCADENLIMIT);
  int start[2] = {0, 0};
  status = slp_trns_ok(p, TRNSgetrows(c.o, start, c.w->cols, c.w->vals, c.w->room - 1, &c.nz,
                                      c.r - 1, c.r - 1));
  if (status) return fail_callback(c, status, answer);
  const slp_row &row = slp_cascade_rows(p)[c.r];
  const slp_coef_row_index &x = c.w->index;
  bool has_coefs = x.starts && x.starts[c.r] >= 1;
  double x0 = wvalue(c);
  if (!(row.status & SLP_ROW_NONLINEAR) && !has_coefs) {
    double value = 0;
    if (!solve_linear(c, &value)) return fail_callback(c, 0, answer);
    c.action = ACT_DRIVER;
    wvalue(c) = value;
  } else {
    if (int rc = build_terms(c)) return fail_callback(c, rc, answer);
    c.action = classify(c);
    if (c.action == ACT_NEWTON) x0 = clamp(x0, c.lo, c.up);
    int rc = c.action == ACT_NONE     ? act_none(c)
             : c.action == ACT_DRIVER ? act_driver(c, n, &status)
                                      : act_newton(c, n, &status);
    if (rc) return fail_callback(c, rc, answer);
  }
  /* Step 8: bounds, the callback and the log line. */
  double value = wvalue(c);
  if (value < c.lo || value > c.up) {
    snprintf(c.note, sizeof c.note, "reset within bounds: was %le LO=%le UP=%le", value, c.lo,
             c.up);
    wvalue(c) = clamp(value, c.lo, c.up);
  }
  if (c.action != ACT_NONE) *answer = slp_cascade_callback_col(p, SLP_CB_CASCVAR, c.wc);
  if (c.debug) slp_ts_dprintf(p, "\n%s result = %le", slp_colname(p, c.wc), wvalue(c));
  log_line(c, x0);
  if (c.action == ACT_NONE) return fail_callback(c, status, answer);
  return status;
}

}  // namespace

int slp_cascade_variable(TSLPprob p, int var, slp_cascade_work *w, int *answer) {
  int dummy = 0;
  if (!answer) answer = &dummy;
  *answer = 0;
  if (var < 1 || var > slp_cascade_nvars(p) || !w || !w->cols) return 0;
  slp_profile_start(p, 32, 3);
  recompute c{p, (TRNSprob)p->trns, w, &slp_cascade_vars(p)[var], slp_cascade_cols(p)};
  c.wc = c.v->col;
  c.r = c.v->drow >= 1 && c.v->drow <= slp_nrows(p) ? c.v->drow : 0;
  c.eq = slp_ia(p, SLP_K_EQUALSCOLUMN);
  c.debug = slp_debug(p);
  int rc = cascade_variable(c, answer);
  slp_profile_stop(p, 32, 3);
  return rc;
}
