/* hs_host.h: the C host of the test set. It builds a table problem through
 * the public interfaces only (the optimizer's trns.h and the SLP
 * library's tslp.h): rows and columns in the optimizer problem, the
 * nonlinear parts as coefficient formulas on the "=" column, the objective
 * through a transfer column, and solves it with TSLPminim. */
#ifndef HS_HOST_H
#define HS_HOST_H

#include "hs_table.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HS_LOGSIZE 65536

typedef struct hs_result {
  int rc;                    /* TSLPminim's result (or the first failing call's) */
  const char *failed;        /* the call that failed while building, or null */
  int nlpstatus;             /* TSLP_NLPSTATUS */
  int status;                /* TSLP_STATUS, the status word */
  int errortrap;             /* TSLP_ERRORTRAP: failed optimizer calls of the solve */
  int iterations;            /* TSLP_ITER */
  int solver;                /* TSLP_SOLVERSELECTED: 0 the SLP method, 1 the external solver */
  double objval;             /* TSLP_OBJVAL */
  double kkt;                /* TSLP_VALIDATIONINDEX_K of the last first-order check, -1 without one */
  int kktchecks;             /* TSLP_VALIDATIONTARGETCHECKS_K: first-order checks of the solve */
  double transfer;           /* the objective transfer column's value */
  double x[HS_MAXN];
  double seconds;            /* wall-clock time of the solve alone */
  char log[HS_LOGSIZE];      /* every message of the library, one a line */
} hs_result;

/* Builds and solves the problem. lpfile: when not null, the augmented
 * problem with the last linearization is written there after the solve
 * (TSLPwriteprob with flag "A": every row and column as the optimizer
 * holds them, MPS). Returns the result code (also in r->rc). */
int hs_solve(const hs_problem *pb, const char *lpfile, hs_result *r);

/* The problem built as for a solve, its formulas evaluated at x by the
 * library: the objective f and the m whole row functions g (linear parts
 * added). Returns 0 or the failing call's code. */
int hs_evaluate(const hs_problem *pb, const double *x, double *f, double *g, hs_result *r);

/* When set, called with the SLP problem (a TSLPprob) just before
 * TSLPminim: tests and diagnostics set controls or callbacks there. */
extern void (*hs_before_solve)(void *slpprob);

/* TSLP_SOLVER for the solves of hs_solve: -1 (the default) leaves the
 * library's own choice; 0 asks for the SLP method. */
extern int hs_solver;

/* the optimizer's LP status after the last solve of hs_solve */
extern int hs_last_lpstatus;

#ifdef __cplusplus
}
#endif

#endif
