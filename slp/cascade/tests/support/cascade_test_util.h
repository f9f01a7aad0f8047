/* cascade_test_util.h: the fixture of the cascading tests: the libraries
 * initialised per test, a small optimizer problem with chosen matrix
 * entries, bounds and named columns x1.. and rows r1.., an SLP problem
 * over it whose variables and determining rows are loaded through the
 * API, coefficients given as formula text, recorded messages, and a
 * bisection root finder as the independent oracle. */
#ifndef CASCADE_TEST_UTIL_H
#define CASCADE_TEST_UTIL_H

#include "../../cascade.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

struct CascadeMessage {
  std::string text;
  int type;
};

typedef std::tuple<int, int, double> Entry;  /* 0-based row, column, value */

class CascadeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* ncols columns and nrows rows of the given types; bounds default to
   * [-1e20, 1e20] and right-hand sides to 0 */
  void make(int ncols, int nrows, const char *types, const std::vector<Entry> &entries,
            std::vector<double> rhs = {}, std::vector<double> lb = {}, std::vector<double> ub = {});
  /* SLP variables of the 0-based columns with their 0-based determining
   * rows (-1: none) */
  void vars(const std::vector<int> &cols, const std::vector<int> &drows);
  void coef(int row, int col, const char *text);   /* 0-based, formula text */
  void set_x(int col, double v);                  /* 0-based */
  double x(int col);
  slp_var &var_of(int col);
  unsigned pos(int col) { return slp_var_cascade_position(var_of(col)); }
  int count(const std::string &part) const;       /* messages containing part */
  std::string all() const;
  int state() { return slp_ia(p, SLP_K_STATE); }
  /* a root of f in [lo, hi] by bisection (f(lo), f(hi) of opposite
   * signs), else the end with the smaller |f| */
  static double bisect(const std::function<double(double)> &f, double lo, double hi);
  std::vector<CascadeMessage> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
