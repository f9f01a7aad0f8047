/* guards_test_util.h: the fixture of the guard tests: the libraries
 * initialised per test, an optimizer problem with named columns x1.. and
 * rows r1.. (every row holding every column), an SLP problem over it,
 * recorded messages and the optimizer's last error. */
#ifndef GUARDS_TEST_UTIL_H
#define GUARDS_TEST_UTIL_H

#include "../../guards.h"
#include "../../../coef/coef.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class GuardsTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;
  void make(int ncols, int nrows, const char *types = nullptr);
  void vars(const std::vector<int> &cols, const std::vector<int> &drows);
  void coef(int row, int col, const char *text);  /* 0-based */
  std::string coef_text(int row, int col);        /* 0-based; "" when none */
  void ivf(int col, const char *text);            /* initial-value formula, 0-based */
  void dc(int row, int delay, const char *cond);  /* delayed constraint, 0-based */
  std::string trns_error();
  int attr(int code);
  int count(const std::string &part) const;       /* messages containing part */
  std::vector<std::string> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

std::string guards_temp_path(const char *name);

#endif
