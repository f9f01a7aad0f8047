/* converge_test_util.h: the fixture of the convergence and termination
 * tests: the libraries initialised per test, a small optimizer problem
 * with chosen entries, bounds and objective (columns x1.., rows r1..), an
 * SLP problem over it with SLP variables on chosen columns, user
 * tolerance sets, and the recorded message lines. */
#ifndef CONVERGE_TEST_UTIL_H
#define CONVERGE_TEST_UTIL_H

#include "../../converge.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

typedef std::tuple<int, int, double> Entry;  /* 0-based row, column, value */

class ConvergeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void make(int ncols, int nrows, const char *types, const std::vector<Entry> &entries,
            std::vector<double> rhs = {}, std::vector<double> lb = {}, std::vector<double> ub = {},
            std::vector<double> obj = {});
  void vars(const std::vector<int> &cols);            /* 0-based columns */
  slp_var &var(int col);                              /* of a 0-based column */
  slp_col &col(int c) { return cv_cols(p)[c + 1]; }   /* 0-based */
  /* a user tolerance set: the nine values, each given when not NAN */
  int tolset(const std::vector<double> &nine);
  int count(const std::string &part) const;           /* lines containing part */
  std::vector<std::string> lines() const;             /* information lines, in order */
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
