/* iterlog_test_util.h: the fixture of the iteration-log tests: the
 * libraries initialised per test, a small optimizer problem (columns
 * x1..xn, rows r1..rm, one entry per column in row r1), optionally with a
 * quadratic objective, an SLP problem on it with SLP variables on chosen
 * columns, and the recorded information lines. */
#ifndef ITERLOG_TEST_UTIL_H
#define ITERLOG_TEST_UTIL_H

#include "../../iterlog.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class IterLogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* min sum x_j (+ x1^2 when quadratic) subject to sum x_j >= 1 in r1,
   * further rows free; 0 <= x <= 10 */
  void make(int ncols, int nrows, bool quadratic = false);
  void vars(const std::vector<int> &cols);   /* 0-based columns */
  slp_var &var(int k) { return slp_items<slp_var>(p, A_VARS)[k]; }   /* 1-based */
  std::vector<std::string> lines() const;    /* the lines printed, in order */
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
