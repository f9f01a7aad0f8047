/* minlp_cases.h: the small mixed-integer nonlinear problems of the tests
 * and the benchmark, given through the API (columns x1..xn with entity
 * types, an objective column "obj" defined by an equality row, nonlinear
 * terms as formulas of the "=" column), their builder and the brute-force
 * oracle: every integer assignment fixed in a continuous copy of the
 * problem and solved by the SLP solve, the best feasible objective kept.
 * Nothing here needs the test framework. */
#ifndef MINLP_CASES_H
#define MINLP_CASES_H

#include "../../minlp.h"

#include <string>
#include <vector>

struct minlp_row {
  char type;
  double rhs;
  std::vector<double> a;   /* linear coefficients of x1..xn */
  const char *f;           /* formula of the "=" column, or null */
};

struct minlp_case {
  const char *name;
  int n;
  std::vector<double> lb, ub, x0;
  std::string types;       /* 'C', 'I', 'B', 'S' per column */
  std::vector<minlp_row> rows;
  int objrow;              /* the row that defines the objective column */
  int sense;               /* 1 minimise, -1 maximise */
  double published;        /* a published optimum, or NAN */
  /* the heuristic strategies that reach the enumerated optimum: 'S' SLP
   * then MIP, 'M' MIP within SLP, 'R' Root MIP driven SLP within MIP. They
   * fix the integers from the MIP of a linearization; where that linearization is flat in the integers (an
   * unconstrained optimum of the relaxation), the step bounds hold the
   * integers near their start or the relaxation stops at a local optimum
   * they settle for another assignment. */
  const char *exact;
  /* the continuous relaxation (integers free within their bounds) is a
   * convex problem: every node problem of the tree search is convex, so
   * the SLP solve at a node finds its optimum and the tree search is
   * exact. A nonconvex relaxation may stop at an integral local optimum
   * that the search accepts. */
  bool convex;
  /* the limits of the semi-continuous columns ('S': 0 or limit..ub), by
   * column; empty when there are none */
  std::vector<double> limits;
};

/* the table of problems (minlp_cases.cpp) */
const std::vector<minlp_case> &minlp_cases();

/* Builds the case into *o and *p; continuous: every column 'C', with the
 * given bounds (null: the case's). The tolerances are tight and the
 * iteration limit generous; the messages are dropped. 0, or the code of the first failing call. */
int minlp_build(const minlp_case &c, bool continuous, const std::vector<double> *lb,
                const std::vector<double> *ub, TRNSprob *o, TSLPprob *p);
/* the current value of a 0-based column */
double minlp_column(TSLPprob p, int j);
/* The best objective over every integer assignment (NAN when none is
 * feasible) and the assignment that gives it; a semi-continuous column
 * takes 0 (value 0 in the assignment) or its range from its limit (1). */
double minlp_enumerate(const minlp_case &c, std::vector<double> *best = nullptr);

#endif
