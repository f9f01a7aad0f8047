/* hs_funcs.h: the table problems written a second time, as C++ code, for
 * the interior-point oracle: the objective and the whole row functions
 * (linear and nonlinear parts together), with exact first and second
 * derivatives by forward differentiation of that code. Written apart from
 * the formula strings of hs_table.c, so the two encodings check each
 * other. */
#ifndef HS_FUNCS_H
#define HS_FUNCS_H

#include "hs_table.h"

/* A value with its gradient and Hessian over the problem's n columns. */
struct hs_d2 {
  double v = 0;
  double g[HS_MAXN] = {};
  double h[HS_MAXN][HS_MAXN] = {};
};

/* The problem's functions at x: the objective and the m row functions. */
struct hs_funcs {
  const char *name;
  void (*plain)(const double *x, double *f, double *g);
  void (*exact)(const hs_d2 *x, hs_d2 *f, hs_d2 *g);
};

/* the functions of the table problem of that name, or null */
const hs_funcs *hs_funcs_find(const char *name);

/* the functions at x with their derivatives (n columns) */
void hs_funcs_eval(const hs_funcs *fn, int n, const double *x, hs_d2 *f, hs_d2 *g, int m);

#endif
