/* minlp_fixture.h: small mixed-integer nonlinear problems given through
 * the API (columns x1..xn with entity types, an objective column "obj"
 * defined by an equality row, nonlinear terms as formulas of the "="
 * column) and the brute-force oracle: every integer assignment fixed in a
 * continuous copy of the problem and solved by the SLP solve, the best
 * feasible objective kept. */
#ifndef MINLP_FIXTURE_H
#define MINLP_FIXTURE_H

#include "../../minlp.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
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
  std::string types;       /* 'C', 'I', 'B' per column */
  std::vector<minlp_row> rows;
  int objrow;              /* the row that defines the objective column */
  int sense;               /* 1 minimise, -1 maximise */
  double published;        /* a published optimum, or NAN */
  /* the strategies that reach the enumerated optimum: 'S' SLP then MIP,
   * 'M' MIP within SLP. Both fix the integers from the MIP of one
   * linearization; where that linearization is flat in the integers (an
   * unconstrained optimum of the relaxation) or the relaxation stops at a
   * local optimum they settle for another assignment. */
  const char *exact;
};

/* the table of problems of the MINLP tests (minlp_cases.cpp) */
const std::vector<minlp_case> &minlp_cases();

class MinlpTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* builds the case into o and p; continuous: every column 'C' with the
   * given bounds overriding the case's */
  void build(const minlp_case &c, bool continuous = false, const std::vector<double> *lb = nullptr,
             const std::vector<double> *ub = nullptr);
  void drop();
  void tight();
  int solve(int sense, const char *flags);
  double column(int j);                     /* current value of a 0-based column */
  double objective(const minlp_case &c) { return column(c.n); }
  std::string log() const;
  /* the best objective over every integer assignment (NAN when none is
   * feasible) and the assignment that gives it */
  double brute_force(const minlp_case &c, std::vector<double> *best = nullptr);
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
