/* presolve_fixture.h: the fixture of the presolve tests: the libraries
 * initialised per test, a problem of n columns x1.. and rows r1.. given
 * through the API, formulas stored as coefficients, messages recorded. */
#ifndef PRESOLVE_FIXTURE_H
#define PRESOLVE_FIXTURE_H

#include "../../presolve.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class PresolveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* columns x1..xn with bounds, rows r1..rm from dense coefficients */
  void load(int n, int m, const char *types, std::vector<double> rhs, std::vector<double> dense,
            std::vector<double> lb, std::vector<double> ub, std::vector<double> range = {},
            std::vector<double> obj = {});
  /* the first token of a formula given as text, stored as the coefficient
   * of (row, col) (0-based) */
  int formula(const std::string &text, int row = 0, int col = 0);
  /* the interval of a stored formula under the bounds lo/up (1-based) */
  slp_formula_interval bounds(int start, const std::vector<double> &lo,
                              const std::vector<double> &up);
  int said(const std::string &part) const;
  std::string log() const;
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  slp_cbstack stack;
  bool registered = false;
};

#endif
