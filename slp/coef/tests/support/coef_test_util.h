/* coef_test_util.h: the fixture of the coefficient tests: the libraries
 * initialised per test, a small optimizer problem with chosen matrix
 * entries and named columns, an SLP problem over it, recorded messages,
 * and postfix token arrays written as text. */
#ifndef COEF_TEST_UTIL_H
#define COEF_TEST_UTIL_H

#include "../../coef.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

struct CoefMessage {
  std::string text;
  int type;
};

/* A formula in the user's postfix arrays, from words: a number is a
 * constant, "cN" the 0-based column N, "+ - * / ^ neg" the operators. */
struct Postfix {
  std::vector<int> types;
  std::vector<double> values;
  explicit Postfix(const char *words);
};

/* The optimizer's column-wise matrix of the entries (row, col, value) over
 * ncols columns: column starts, row indexes and values. */
struct ColumnMatrix {
  std::vector<int> start, rows;
  std::vector<double> vals;
  ColumnMatrix(int ncols, const std::vector<std::tuple<int, int, double>> &entries);
};

class CoefTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* ncols columns x1.., nrows rows r1.. of the given types, with the
   * entries (row, col, value) and nothing else in the matrix; right-hand
 * sides 10 unless given. */
  TSLPprob make(int ncols, int nrows, const char *types,
                const std::vector<std::tuple<int, int, double>> &entries,
                std::vector<double> rhs = {});
  /* make(3, 1, "N", {}) with FormValue items 2..4 holding the columns
   * x1..x3, for the gradient passes */
  void make_gradient_items();
  slp_formvalue *fv() { return slp_items<slp_formvalue>(p, A_FORMVALUE); }
  double matrix(int row, int col);            /* the optimizer's entry */
  void set_x(int col1, double v);              /* a column's current value */
  std::string text(int row, int col);          /* TSLPgetccoef */
  int add(int row, int col, const char *words, const double *factor = nullptr);
  std::vector<CoefMessage> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
