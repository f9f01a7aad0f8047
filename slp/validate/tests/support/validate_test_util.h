/* validate_test_util.h: the fixture of the validation and line-search
 * tests: the libraries initialised per test, a small optimizer problem
 * with chosen row types, matrix entries, right-hand sides, ranges,
 * objective and optional quadratic objective, columns x1.. and rows r1..,
 * an SLP problem over it, and the recorded messages. */
#ifndef VALIDATE_TEST_UTIL_H
#define VALIDATE_TEST_UTIL_H

#include "../../validate.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

struct ValidateMessage {
  std::string text;
  int type;
};

typedef std::tuple<int, int, double> Entry;  /* 0-based row, column, value */
typedef std::tuple<int, int, double> QTerm;  /* objective term as loaded (half of x'Qx) */

struct Model {
  int cols = 0, rows = 0;
  std::string types;
  std::vector<Entry> entries;
  std::vector<double> rhs, range, obj;
  std::vector<QTerm> q;
};

class ValidateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void make(const Model &m);
  void set_x(int col, double v);                  /* 0-based */
  double x(int col);
  void dbl(int code, double v) { ASSERT_EQ(TSLPsetdblcontrol(p, code, v), 0); }
  void integer(int code, int v) { ASSERT_EQ(TSLPsetintcontrol(p, code, v), 0); }
  int count(const std::string &part) const;     /* messages containing part */
  std::string all() const;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  std::vector<ValidateMessage> msgs;
};

#endif
