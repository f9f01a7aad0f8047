/* chain.h: the scalable problem of the SLP benchmark, a chained
 * Rosenbrock function with one linear row:
 *   min sum_{i=1}^{n-1} 100 (x_{i+1} - x_i^2)^2 + (1 - x_i)^2
 *   s.t. x_1 + ... + x_n = n / 2,
 * started at x_i = -1.2 (i odd), 1 (i even). */
#ifndef CHAIN_H
#define CHAIN_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct chain_result {
  int rc, nlpstatus, iterations;
  double seconds;    /* the solve alone */
  double *x;         /* n values, the caller's */
  int profile;       /* non-zero: the library's profiler sections printed */
  int presolveops;   /* TSLP_PRESOLVEOPS for the solve; below 0: its default */
  const char *failed;
} chain_result;

/* the starting point */
void chain_start(int n, double *x);

/* Builds the problem through trns.h and tslp.h (the objective's terms in
 * groups of `group`, each group a transfer row and column) and solves it
 * with TSLPminim. */
int chain_slp_solve(int n, int group, chain_result *r);

#ifdef __cplusplus
}
#endif

#endif
