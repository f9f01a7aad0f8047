/* slp_linesearch.cpp: how far an SLP iteration moves from the base point
 * (the previous iterate) towards the LP point. Trial points on the
 * segment are judged by the merit test; a coarse pattern of steps comes
 * first, then a golden-section refinement on the bracket around the best
 * one; a step that is too small becomes the full (trust-region) step or a
 * minimum step, and the active step bounds shrink. */
#include "validate.h"
#include "formula.h"

#include <cmath>
#include <cstdlib>

namespace {

/* The two constants of the refinement, as the search has always used them. */
const double LS_C = 0.38195302843016077, LS_D = 0.6180469715698392;

struct point {
  double t = 0, a = 0, s = 0, f = 0;
};

struct search {
  TSLPprob p;
  int n;
  const double *b, *l;
  double *trial;
  double sense;
  bool log;
};

void evaluate(search &w, point &q) {
  for (int j = 1; j <= w.n; ++j) w.trial[j] = (1 - q.t) * w.b[j] + q.t * w.l[j];
  q.a = q.s = q.f = 0;
  slp_linesearch_evaluate_point(w.p, w.trial, &q.a, &q.s, nullptr, nullptr, &q.f);
}

point at(search &w, double t) {
  point q;
  q.t = t;
  evaluate(w, q);
  return q;
}

/* better(P, Q): the merit test accepts Q against P. */
bool better(search &w, const point &P, const point &Q) {
  return slp_merit_accepts(w.p, P.a, P.s, P.f, Q.a, Q.s, Q.f) != 0;
}

void line(search &w, const char *word, const point &q) {
  if (!w.log) return;
  char t[32], f[32], a[32], s[32];
  ts_printf(w.p, "1%s  %s  %s  %s  %s", word, slpf::slp_format_double(q.t, t, sizeof t, 0),
            slpf::slp_format_double(q.f, f, sizeof f, 0), slpf::slp_format_double(q.a, a, sizeof a, 0),
            slpf::slp_format_double(q.s, s, sizeof s, 0));
}

/* The golden-section refinement on [lo, hi]. */
double refine(search &w, double lo, double hi, bool &approx_printed) {
  point a = at(w, lo), b = at(w, hi);
  if (b.t == 1.0 && !approx_printed) {
    line(w, "Approx  ", b);
    approx_printed = true;
  }
  point c = at(w, a.t + LS_C * (b.t - a.t)), d = at(w, a.t + LS_D * (b.t - a.t));
  for (int pass = 1;; ++pass) {
    if (!((better(w, b, c) || better(w, b, d)) && (better(w, a, c) || better(w, a, d))))
      return better(w, a, b) ? b.t : a.t;
    bool cd = better(w, c, d);  /* d is the preferred inner point */
    line(w, "Search  ", cd ? d : c);
    double sc = w.sense;
    bool flat = fmin(c.a, d.a) < 1e-5 && fmin(a.a, b.a) < 1e-5 &&
                1.01 * fmin(sc * c.f, sc * d.f) >= fmin(sc * a.f, sc * b.f);
    if (pass >= 100 || fabs(c.t - d.t) < 1e-5 || flat) return cd ? d.t : c.t;
    /* The preferred inner point stays inside and the other one becomes
     * the end on its side, so the bracket keeps the better region. */
    if (cd) {
      a = c;
      c = d;
      d = at(w, a.t + LS_D * (b.t - a.t));
    } else {
      b = d;
      d = c;
      c = at(w, a.t + LS_C * (b.t - a.t));
    }
  }
}

/* Too small a step becomes the full step (trust region) or a minimum step
 * from ATOL_R; the active step bounds shrink. */
double too_small(search &w, double t, slp_iterlog_entry *log) {
  TSLPprob p = w.p;
  double atolr = slp_effective_tolerance(p, SLP_V_ATOL_R);
  if (t < 0.01 && t < atolr) {
    if (slp_ic(p, SLP_V_FILTER) & 8) {
      if (w.log) ts_printf(p, "1Accepting trust region step");
      t = 1.0;
    } else {
      if (w.log) ts_printf(p, "1Using ATOL_R as a basis for a minimum step size");
      t = 2 * atolr > 0.2 ? 0.1 : 2 * atolr;
    }
    if (log) slp_linesearch_log.set_action(log, 0x40);
    slp_ia(p, SLP_V_LSSTUCK)++;
    slp_var *v = slp_items<slp_var>(p, A_VARS);
    double shrink = slp_dc(p, SLP_V_SHRINK);
    for (unsigned k = 1; v && k <= p->dims[D_VARS].used; ++k)
      if (v[k].flags & 0x20000) {
        v[k].csb *= shrink;
        v[k].history = 0;
        v[k].moves = 0;
      }
  } else if (t > 0.01) {
    slp_ia(p, SLP_V_LSSTUCK) = 0;
  }
  return t;
}

/* The pattern phase: trials at k / P; gives the best index, or -1. */
int pattern(search &w, int P, int k0, bool &approx_printed) {
  point base = at(w, 0.0), best;
  best.a = best.s = 1e20;
  best.f = w.sense * 1e20;
  int kbest = -1;
  for (int k = k0; k <= P; ++k) {
    point q = at(w, (double)k / P);
    line(w, k < P ? "Pattern " : "Approx  ", q);
    if (k == P) approx_printed = true;
    if (better(w, best, q)) {
      best = q;
      kbest = k;
    }
  }
  /* No trial beat the start figures (all of them NaN): stay at the base
   * rather than step backwards beyond it. */
  if (kbest < 0) kbest = 0;
  if (best.a > slp_effective_tolerance(w.p, SLP_V_ECFTOL_A) && base.a < 0.9 * best.a) kbest = 0;
  return kbest;
}

double choose(search &w, bool &approx_printed) {
  TSLPprob p = w.p;
  int plim = slp_ic(p, SLP_V_LSPATTERNLIMIT), ilim = slp_ic(p, SLP_V_LSITERLIMIT);
  if (plim < 1) return refine(w, 0.0, 1.0, approx_printed);
  int P = plim + 2;
  int k0 = (slp_ic(p, SLP_V_FILTER) & 4) ? (int)(0.1 * P) : 0;
  int kbest = pattern(w, P, k0, approx_printed);
  if (ilim <= 0) return (double)kbest / P;
  if (k0 < kbest && kbest < P)
    return refine(w, (double)(kbest - 1) / P, (double)(kbest + 1) / P, approx_printed);
  return kbest == P ? 1.0 : (double)kbest / P;
}

}  // namespace

slp_linesearch_log_access slp_linesearch_log = {slp_iterlog_set_action, slp_iterlog_set_figures};

int slp_linesearch_step(TSLPprob p, const double *base, const double *lp, slp_iterlog_entry *log) {
  if (slp_ic(p, SLP_V_LSPATTERNLIMIT) <= 0 && slp_ic(p, SLP_V_LSITERLIMIT) <= 0) return 0;
  slp_profile_start(p, 180, 4);
  search w;
  w.p = p;
  w.n = slp_ncols(p);
  w.b = base;
  w.l = lp;
  w.sense = slp_dc(p, SLP_V_OBJSENSE);
  w.log = slp_ic(p, SLP_V_LOG) > 0;
  w.trial = (double *)slp_calloc((size_t)w.n + 1, sizeof(double));
  if (!w.trial) {
    slp_report(p, 12005);
    slp_profile_stop(p, 180, 4);
    return -1;
  }
  bool approx_printed = false;
  double t = too_small(w, choose(w, approx_printed), log);
  point q = at(w, t);
  if (log) slp_linesearch_log.set_figures(log, q.f, q.a);
  line(w, "Accepted", q);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (int j = 1; j <= w.n; ++j) c[j].value = w.trial[j];
  free(w.trial);
  slp_profile_stop(p, 180, 4);
  return 0;
}

int slp_linesearch_run(TSLPprob p, const double *base, slp_iterlog_entry *log) {
  int n = slp_ncols(p);
  double *b = (double *)slp_calloc((size_t)n + 1, sizeof(double));
  double *l = (double *)slp_calloc((size_t)n + 1, sizeof(double));
  if (!b || !l) {
    slp_report(p, 12005);
    free(b);
    free(l);
    return -1;
  }
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  for (int j = 1; j <= n; ++j) {
    b[j] = base[j];
    l[j] = c[j].value;
  }
  slp_linesearch_step(p, b, l, log);
  free(b);
  free(l);
  return 0;
}
