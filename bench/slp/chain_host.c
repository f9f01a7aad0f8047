/* chain_host.c: the chain problem of chain.h through the public headers,
 * as a C host builds it. Columns x1..xn, then one transfer column t_k per
 * group of objective terms (cost 1, free); rows: "sum" (the linear row)
 * and one row g_k: t_k - (the group's terms) = 0, the terms a formula on
 * the "=" column. */
#include "chain.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "trns.h"
#include "trns_revise.h"
#include "tslp.h"

#define TSLP_ITER 12001
#define TSLP_PRESOLVEOPS 12393
#define PROFILE_SECTIONS 400

/* The profiler sections of the solve that took at least 1% of it, and
 * the construction of the augmented problem whatever it took (the section
 * numbers are those the SLP library times: 65 the construction, 188 the
 * solves of the linearization, 132 the iterations, 305 the whole loop). */
static void chain_print_profile(TRNSprob o, double total) {
  printf("         profile of the %.1f s solve:\n", total);
  for (int s = 0; s < PROFILE_SECTIONS; ++s) {
    int count = 0;
    double seconds = 0;
    if (TRNSprofiler_get(o, s, &count, &seconds) == 0 && count > 0 &&
        (seconds >= 0.01 * total || s == 65))
      printf("           section %3d: %8d calls %9.2f s\n", s, count, seconds);
  }
}

static double chain_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

static void chain_quiet(TSLPprob p, void *data, const char *text, int len, int type) {
  (void)p, (void)data, (void)text, (void)len, (void)type;
}

void chain_start(int n, double *x) {
  for (int j = 0; j < n; ++j) x[j] = j % 2 == 0 ? -1.2 : 1.0;
}

/* names "<prefix>1".."<prefix>count" after `first` fixed names */
static int chain_names(TRNSprob o, int type, const char *first, const char *prefix, int count,
                       int from) {
  char *buf = malloc((size_t)(count + 1) * 16);
  size_t at = 0;
  int rc;
  if (!buf) return -1;
  if (first) at += (size_t)sprintf(buf, "%s", first) + 1;
  for (int k = 0; k < count; ++k) at += (size_t)sprintf(buf + at, "%s%d", prefix, k + 1) + 1;
  rc = TRNSaddnames(o, type, buf, from, from + count - (first ? 0 : 1));
  free(buf);
  return rc;
}

static int chain_load(TRNSprob o, int n, int groups) {
  int ncol = n + groups, nrow = 1 + groups, rc = -1;
  char *types = malloc((size_t)nrow);
  double *rhs = malloc(sizeof(double) * (size_t)nrow), *obj = calloc((size_t)ncol, sizeof(double));
  double *lb = malloc(sizeof(double) * (size_t)ncol), *ub = malloc(sizeof(double) * (size_t)ncol);
  double *vals = malloc(sizeof(double) * (size_t)ncol);
  int *start = malloc(sizeof(int) * (size_t)(ncol + 1)), *rows = malloc(sizeof(int) * (size_t)ncol);
  if (types && rhs && obj && lb && ub && vals && start && rows) {
    for (int i = 0; i < nrow; ++i) types[i] = 'E', rhs[i] = 0;
    rhs[0] = n / 2.0;
    for (int j = 0; j < ncol; ++j) {
      start[j] = j;
      rows[j] = j < n ? 0 : 1 + (j - n);
      vals[j] = 1;
      lb[j] = -1e20;
      ub[j] = 1e20;
      obj[j] = j < n ? 0 : 1;
    }
    start[ncol] = ncol;
    rc = TRNSloadlp(o, "chain", ncol, nrow, types, rhs, 0, obj, start, 0, rows, vals, lb, ub);
  }
  free(types), free(rhs), free(obj), free(lb), free(ub), free(vals), free(start), free(rows);
  return rc;
}

/* the formula of the terms i0..i1-1 (0-based), negated */
static char *chain_group_formula(int i0, int i1) {
  size_t cap = (size_t)(i1 - i0) * 96 + 16, at = 0;
  char *f = malloc(cap);
  if (!f) return 0;
  at += (size_t)sprintf(f, "0 - ( ");
  for (int i = i0; i < i1; ++i)
    at += (size_t)sprintf(f + at, "%s100 * ( x%d - x%d ^ 2 ) ^ 2 + ( 1 - x%d ) ^ 2",
                          i > i0 ? " + " : "", i + 2, i + 1, i + 1);
  sprintf(f + at, " )");
  return f;
}

static int chain_nonlinear(TSLPprob p, int n, int group, int groups, chain_result *r) {
  int eq = -1, rc;
  double *x0 = malloc(sizeof(double) * (size_t)n);
  if (!x0) return -1;
  chain_start(n, x0);
  if ((rc = TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq))) r->failed = "equals column";
  for (int k = 0; k < groups && !rc; ++k) {
    int i1 = (k + 1) * group < n - 1 ? (k + 1) * group : n - 1;
    char *f = chain_group_formula(k * group, i1);
    rc = f ? TSLPchgccoef(p, 1 + k, eq, 0, f) : -1;
    if (rc) r->failed = "group formula";
    free(f);
  }
  for (int j = 0; j < n && !rc; ++j)
    if ((rc = TSLPchgvar(p, j, 0, 0, 0, 0, 0, &x0[j], 0, 0, 0, 0, 0))) r->failed = "starting point";
  free(x0);
  return rc;
}

int chain_slp_solve(int n, int group, chain_result *r) {
  TRNSprob o = 0;
  TSLPprob p = 0;
  int groups = (n - 1 + group - 1) / group, rc;
  r->failed = 0;
  r->nlpstatus = -1;
  r->iterations = 0;
  r->seconds = 0;
  if ((rc = TRNSinit(0)) || (rc = TSLPinit())) return r->failed = "libraries", r->rc = rc;
  if (!(rc = TRNScreateprob(&o))) {
    TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
    if ((rc = chain_load(o, n, groups))) r->failed = "optimizer problem";
    if (!rc && ((rc = chain_names(o, 2, 0, "x", n, 0)) || (rc = chain_names(o, 2, 0, "t", groups, n))))
      r->failed = "column names";
    if (!rc && (rc = chain_names(o, 1, "sum", "g", groups, 0))) r->failed = "row names";
    if (!rc && (rc = TSLPcreateprob(&p, (TSLPtrnsprob *)&o))) r->failed = "SLP problem";
    if (!rc) {
      TSLPsetcbmessage(p, chain_quiet, 0);
      /* the SLP method itself, whatever external solver may be installed */
      if (!(rc = chain_nonlinear(p, n, group, groups, r)) &&
          (rc = TSLPsetintcontrol(p, TSLP_SOLVER, 0)))
        r->failed = "solver";
      if (!rc && r->presolveops >= 0 &&
          (rc = TSLPsetintcontrol(p, TSLP_PRESOLVEOPS, r->presolveops)))
        r->failed = "presolve operations";
      if (!rc) {
        double t0 = chain_now();
        if (r->profile) TSLPsetintcontrol(p, TSLP_PROFILE, 4);
        rc = TSLPminim(p, "");
        r->seconds = chain_now() - t0;
        if (r->profile) chain_print_profile(o, r->seconds);
        TSLPgetintattrib(p, TSLP_NLPSTATUS, &r->nlpstatus);
        TSLPgetintattrib(p, TSLP_ITER, &r->iterations);
        for (int j = 0; j < n; ++j) TSLPgetcolact(p, j, &r->x[j]);
      }
      TSLPdestroyprob(p);
    }
    TRNSdestroyprob(o);
  }
  TSLPfree();
  TRNSfree();
  return r->rc = rc;
}
