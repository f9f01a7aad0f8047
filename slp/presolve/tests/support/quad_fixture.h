/* quad_fixture.h: problems with quadratic rows and objectives for the
 * reformulation tests: columns x1.., rows r1.. from dense coefficients,
 * quadratic parts as x'Qx triplets per row (row -1 the objective, in the
 * loaded form of 1/2 x'Qx), formulas given as text, messages recorded,
 * and evaluations of a problem's pieces at a point. */
#ifndef QUAD_FIXTURE_H
#define QUAD_FIXTURE_H

#include "../../presolve_quad.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

struct quad_term {
  int row;          /* -1: the objective */
  int c1, c2;       /* 0-based */
  double v;
};

struct quad_problem {
  int n = 0, m = 0;
  std::string types;
  std::vector<double> rhs, dense, lb, ub, obj;
  std::vector<quad_term> q;
};

class QuadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void load(const quad_problem &d);
  /* stores a formula coefficient (0-based row and column) */
  void formula(int row, int col, const std::string &text);
  int said(const std::string &part) const;
  std::string log() const;
  /* the quadratic part of a row (x'Qx) or the objective's (row -1,
   * 1/2 x'Qx with the loaded coefficients) at x */
  double quadratic_at(int row, const std::vector<double> &x);
  /* the objective c.x + 1/2 x'Qx - rhs at x */
  double objective_at(const std::vector<double> &x);
  /* the coefficient formula of (row, col) at x (1.0 for the "=" column) */
  double formula_at(int row, int col, const std::vector<double> &x);
  int ncols();
  char rowtype(int row);
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
