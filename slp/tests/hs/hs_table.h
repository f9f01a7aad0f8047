/* hs_table.h: the Hock-Schittkowski test problems, written once as a table
 * that the C host (hs_host.c), the interior-point oracle (hs_ipopt.cpp) and
 * the benchmark all read.
 *
 * A problem has n columns x1..xn with bounds and a starting point, a
 * nonlinear objective as one formula over x1..xn, and rows. A row is
 * lin . x + nl(x)  (type)  rhs, with the linear part in the optimizer
 * problem and the nonlinear part nl (null when the row is linear) as a
 * formula. Formulas use the library's syntax, tokens apart by blanks.
 * The objective may also have linear terms (objlin): they go into the
 * transfer row as plain matrix entries, and a column with such a term that
 * appears in no formula is an ordinary LP column, not an SLP variable. */
#ifndef HS_TABLE_H
#define HS_TABLE_H

#ifdef __cplusplus
extern "C" {
#endif

#define HS_MAXN 10
#define HS_MAXM 8
#define HS_INF 1e20

typedef struct hs_row {
  char type;                  /* 'L' <=, 'G' >=, 'E' = */
  double rhs;
  double lin[HS_MAXN];        /* linear coefficients of x1..xn */
  const char *nl;             /* the nonlinear part, or null */
} hs_row;

/* what the problem is expected to end with */
enum hs_expect { HS_OPTIMAL = 0, HS_INFEASIBLE = 1, HS_UNBOUNDED = 2 };

typedef struct hs_problem {
  const char *name;
  int n, m;
  double x0[HS_MAXN];
  double lb[HS_MAXN], ub[HS_MAXN];
  const char *objective;      /* the objective formula */
  hs_row rows[HS_MAXM];
  double fstar;               /* the published optimal objective */
  int expect;                 /* enum hs_expect */
  double objlin[HS_MAXN];     /* linear objective terms, added to the formula */
} hs_problem;

extern const hs_problem hs_problems[];
extern const int hs_problem_count;

/* the entry of that name, or null */
const hs_problem *hs_find(const char *name);

/* 1 for the unconstrained valley problems (HS001, ROSENBROCK, POWELLSING,
 * WOOD), else 0. The SLP method reaches their optima only through its
 * valley step, and Powell's and Wood's only with the step acceptance of
 * the HS tests (tests/hs/README.md): suites that need the SLP method's
 * optimum under their own settings leave these out. */
int hs_slp_method_stalls(const hs_problem *pb);

#ifdef __cplusplus
}
#endif

#endif
