/* hs_host.c: builds a table problem through trns.h and tslp.h and solves
 * it with TSLPminim (see hs_host.h). Plain C: this is what a host program
 * written in C sees of the two libraries. */
#include "hs_host.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "trns.h"
#include "tslp.h"

#define TSLP_ITER 12001
#define TSLP_STATUS 12002
#define TSLP_ERRORTRAP 12027

int hs_last_lpstatus = -1;
void (*hs_before_solve)(void *slpprob) = 0;
int hs_solver = -1;

static double hs_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

/* Every message of the library goes to the result's log, one a line. */
static void hs_message(TSLPprob p, void *data, const char *text, int len, int type) {
  hs_result *r = (hs_result *)data;
  size_t used = strlen(r->log);
  (void)p;
  (void)type;
  if (len < 0 || !text) return;
  if (used + (size_t)len + 2 >= sizeof r->log) return;
  memcpy(r->log + used, text, (size_t)len);
  r->log[used + (size_t)len] = '\n';
  r->log[used + (size_t)len + 1] = 0;
}

/* Names x1..xn, "objf" for the columns; c1..cm, "objrow" for the rows. */
static int hs_names(TRNSprob o, int n, int m) {
  char buf[(HS_MAXN + HS_MAXM + 2) * 12];
  size_t at = 0;
  int j, rc;
  for (j = 0; j < n; ++j) at += (size_t)sprintf(buf + at, "x%d", j + 1) + 1;
  memcpy(buf + at, "objf", 5);
  if ((rc = TRNSaddnames(o, 2, buf, 0, n))) return rc;
  at = 0;
  for (j = 0; j < m; ++j) at += (size_t)sprintf(buf + at, "c%d", j + 1) + 1;
  memcpy(buf + at, "objrow", 7);
  return TRNSaddnames(o, 1, buf, 0, m);
}

/* The optimizer problem: the rows' linear parts, the transfer column
 * objf (cost 1, free) and the transfer row objf - objlin.x - f(x) = 0. */
static int hs_load(TRNSprob o, const hs_problem *pb) {
  int n = pb->n, m = pb->m, i, j, nz = 0;
  char types[HS_MAXM + 1];
  double rhs[HS_MAXM + 1], obj[HS_MAXN + 1], lb[HS_MAXN + 1], ub[HS_MAXN + 1];
  int start[HS_MAXN + 2], rows[(HS_MAXN + 1) * (HS_MAXM + 1)];
  double vals[(HS_MAXN + 1) * (HS_MAXM + 1)];
  for (i = 0; i < m; ++i) {
    types[i] = pb->rows[i].type;
    rhs[i] = pb->rows[i].rhs;
  }
  types[m] = 'E';
  rhs[m] = 0;
  for (j = 0; j < n; ++j) {
    start[j] = nz;
    for (i = 0; i < m; ++i)
      if (pb->rows[i].lin[j] != 0) {
        rows[nz] = i;
        vals[nz++] = pb->rows[i].lin[j];
      }
    if (pb->objlin[j] != 0) {
      rows[nz] = m;
      vals[nz++] = -pb->objlin[j];
    }
    obj[j] = 0;
    lb[j] = pb->lb[j];
    ub[j] = pb->ub[j];
  }
  start[n] = nz;
  rows[nz] = m;
  vals[nz++] = 1;
  start[n + 1] = nz;
  obj[n] = 1;
  lb[n] = -HS_INF;
  ub[n] = HS_INF;
  return TRNSloadlp(o, pb->name, n + 1, m + 1, types, rhs, 0, obj, start, 0, rows, vals, lb, ub);
}

/* Whether the formula names column j (x<j+1> as a whole token). */
static int hs_names_column(const char *f, int j) {
  char name[16];
  size_t len;
  const char *at;
  snprintf(name, sizeof name, "x%d", j + 1);
  len = strlen(name);
  for (at = f ? strstr(f, name) : 0; at; at = strstr(at + 1, name))
    if ((at == f || at[-1] == ' ') && (at[len] == ' ' || at[len] == 0)) return 1;
  return 0;
}

/* Every column is an SLP variable but one that has a linear objective term
 * and appears in no formula. */
static int hs_is_slp_variable(const hs_problem *pb, int j) {
  int i;
  if (pb->objlin[j] == 0 || hs_names_column(pb->objective, j)) return 1;
  for (i = 0; i < pb->m; ++i)
    if (hs_names_column(pb->rows[i].nl, j)) return 1;
  return 0;
}

/* The nonlinear parts on the "=" column, the SLP variables and their
 * starting points. */
static int hs_nonlinear(TSLPprob p, const hs_problem *pb, hs_result *r) {
  char f[2048];
  int eq = -1, i, j, rc, cols[HS_MAXN], nv = 0;
  if ((rc = TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq))) return r->failed = "equals column", rc;
  for (i = 0; i < pb->m; ++i)
    if (pb->rows[i].nl && (rc = TSLPchgccoef(p, i, eq, 0, pb->rows[i].nl)))
      return r->failed = "row formula", rc;
  snprintf(f, sizeof f, "0 - ( %s )", pb->objective);
  if ((rc = TSLPchgccoef(p, pb->m, eq, 0, f))) return r->failed = "objective formula", rc;
  for (j = 0; j < pb->n; ++j)
    if (hs_is_slp_variable(pb, j)) cols[nv++] = j;
  if ((rc = TSLPaddvars(p, nv, cols, 0, 0, 0, 0, 0, 0))) return r->failed = "variables", rc;
  for (i = 0; i < nv; ++i)
    if ((rc = TSLPchgvar(p, cols[i], 0, 0, 0, 0, 0, &pb->x0[cols[i]], 0, 0, 0, 0, 0)))
      return r->failed = "starting point", rc;
  return 0;
}

static void hs_read_back(TSLPprob p, const hs_problem *pb, hs_result *r) {
  int j;
  TSLPgetintattrib(p, TSLP_NLPSTATUS, &r->nlpstatus);
  TSLPgetintattrib(p, TSLP_STATUS, &r->status);
  TSLPgetintattrib(p, TSLP_ERRORTRAP, &r->errortrap);
  TSLPgetintattrib(p, TSLP_ITER, &r->iterations);
  TSLPgetintattrib(p, TSLP_SOLVERSELECTED, &r->solver);
  TSLPgetdblattrib(p, TSLP_OBJVAL, &r->objval);
  TSLPgetdblattrib(p, 12718 /* TSLP_VALIDATIONINDEX_K */, &r->kkt);
  TSLPgetintattrib(p, 12095 /* TSLP_VALIDATIONTARGETCHECKS_K */, &r->kktchecks);
  for (j = 0; j < pb->n; ++j) TSLPgetcolact(p, j, &r->x[j]);
  TSLPgetcolact(p, pb->n, &r->transfer);
}

/* The library's default tolerances (0.001, feasibility 0.01) settle well
 * before the accuracy these tests demand of the published optima (1e-5
 * relative in the objective, 1e-6 in the rows): the host asks for 1e-7 on
 * the closure, delta, matrix, impact and slack criteria and on the
 * feasibility check of the extended criteria, as a host that needs such
 * accuracy would. */
static int hs_tight_tolerances(TSLPprob p) {
  static const int codes[] = {12124, 12125, 12126, 12127, 12128, 12129,
                              12130, 12131, 12132, 12189, 12190};
  size_t k;
  int rc = 0;
  for (k = 0; k < sizeof codes / sizeof *codes && !rc; ++k) rc = TSLPsetdblcontrol(p, codes[k], 1e-7);
  return rc;
}

static int hs_run(TRNSprob o, const hs_problem *pb, const char *lpfile, hs_result *r) {
  TSLPprob p = 0;
  int rc;
  double t0;
  TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
  if ((rc = hs_load(o, pb))) return r->failed = "optimizer problem", rc;
  if ((rc = hs_names(o, pb->n, pb->m))) return r->failed = "names", rc;
  if ((rc = TSLPcreateprob(&p, (TSLPtrnsprob *)&o))) return r->failed = "SLP problem", rc;
  TSLPsetcbmessage(p, hs_message, r);
  if (!(rc = hs_nonlinear(p, pb, r)) && (rc = hs_tight_tolerances(p))) r->failed = "tolerances";
  if (!rc && hs_solver >= 0 && (rc = TSLPsetintcontrol(p, TSLP_SOLVER, hs_solver))) r->failed = "solver";
  if (!rc) {
    if (hs_before_solve) hs_before_solve(p);
    t0 = hs_now();
    rc = TSLPminim(p, "");
    r->seconds = hs_now() - t0;
    hs_read_back(p, pb, r);
    TRNSgetintattrib(o, TRNS_LPSTATUS, &hs_last_lpstatus);
    if (lpfile && TSLPwriteprob(p, lpfile, "A") && !rc) r->failed = "problem file", rc = 32;
  }
  TSLPdestroyprob(p);
  return rc;
}

/* The formulas at x: the objective (the transfer row's formula is its
 * negative) and each row's whole function (linear part added). */
static int hs_formulas_at(TRNSprob o, const hs_problem *pb, const double *x, double *f,
                          double *g, hs_result *r) {
  TSLPprob p = 0;
  int rc, eq = -1, i, j;
  double v = 0;
  if ((rc = hs_load(o, pb))) return r->failed = "optimizer problem", rc;
  if ((rc = hs_names(o, pb->n, pb->m))) return r->failed = "names", rc;
  if ((rc = TSLPcreateprob(&p, (TSLPtrnsprob *)&o))) return r->failed = "SLP problem", rc;
  TSLPsetcbmessage(p, hs_message, r);
  if (!(rc = hs_nonlinear(p, pb, r))) {
    for (j = 0; j < pb->n && !rc; ++j)
      if (hs_is_slp_variable(pb, j)) rc = TSLPchgvar(p, j, 0, 0, 0, 0, 0, 0, &x[j], 0, 0, 0, 0);
    TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq);
    if (!rc) rc = TSLPevaluatecoef(p, pb->m, eq, &v);
    *f = -v;
    for (j = 0; j < pb->n; ++j) *f += pb->objlin[j] * x[j];
    for (i = 0; i < pb->m && !rc; ++i) {
      v = 0;
      if (pb->rows[i].nl) rc = TSLPevaluatecoef(p, i, eq, &v);
      for (j = 0; j < pb->n; ++j) v += pb->rows[i].lin[j] * x[j];
      g[i] = v;
    }
    if (rc) r->failed = "evaluation";
  }
  TSLPdestroyprob(p);
  return rc;
}

int hs_evaluate(const hs_problem *pb, const double *x, double *f, double *g, hs_result *r) {
  TRNSprob o = 0;
  memset(r, 0, sizeof *r);
  if ((r->rc = TRNSinit(0))) return r->failed = "optimizer library", r->rc;
  if ((r->rc = TSLPinit())) {
    TRNSfree();
    return r->failed = "SLP library", r->rc;
  }
  if (!(r->rc = TRNScreateprob(&o))) {
    TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
    r->rc = hs_formulas_at(o, pb, x, f, g, r);
    TRNSdestroyprob(o);
  }
  TSLPfree();
  TRNSfree();
  return r->rc;
}

int hs_solve(const hs_problem *pb, const char *lpfile, hs_result *r) {
  TRNSprob o = 0;
  memset(r, 0, sizeof *r);
  r->nlpstatus = -1;
  hs_last_lpstatus = -1;
  if ((r->rc = TRNSinit(0))) return r->failed = "optimizer library", r->rc;
  if ((r->rc = TSLPinit())) {
    TRNSfree();
    return r->failed = "SLP library", r->rc;
  }
  if (!(r->rc = TRNScreateprob(&o))) {
    r->rc = hs_run(o, pb, lpfile, r);
    TRNSdestroyprob(o);
  } else {
    r->failed = "optimizer problem";
  }
  TSLPfree();
  TRNSfree();
  return r->rc;
}
