/* construct_fixture.h: the fixture of the construction tests: the
 * libraries initialised per test, a small optimizer problem with chosen
 * bounds, objective, row types, matrix entries and quadratic rows, named
 * x1.. and r1.., an SLP problem over it with its messages recorded, and
 * formulas given as text or as postfix words. */
#ifndef CONSTRUCT_FIXTURE_H
#define CONSTRUCT_FIXTURE_H

#include "../../construct.h"
#include "../../../coef/coef.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

struct ColDef {
  double lb = 0, ub = 1e20, obj = 0;
};
/* one quadratic term of a row: row, column, column, value */
typedef std::tuple<int, int, int, double> QTerm;
typedef std::tuple<int, int, double> Entry;

/* A formula in the user's postfix arrays, from words: a number is a
 * constant, "cN" the 0-based column N, "+ - * / ^ neg" the operators. */
struct Words {
  std::vector<int> types;
  std::vector<double> values;
  explicit Words(const char *words);
};

class ConstructTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* the columns, rows of the given types, matrix entries (row, col,
   * value), quadratic row terms and objective terms (col, col, value) */
  TSLPprob make(const std::vector<ColDef> &cols, const char *rowtypes,
                const std::vector<Entry> &entries = {}, const std::vector<QTerm> &qrows = {},
                const std::vector<Entry> &qobj = {});
  /* n columns with bounds [0, 1e20] and one row of each given type */
  TSLPprob make_plain(int n, const char *rowtypes);
  int coef(int row, int col, const char *text);        /* infix text, 0-based */
  int coef_words(int row, int col, const char *words);  /* postfix words */
  int ivf(int col, const char *words);                  /* initial-value formula */
  void set_iv(int col, double iv);                      /* an explicit initial value */
  void make_var(int col);                               /* an SLP variable, nothing set */
  slp_var &var(int col);                                /* of a 0-based column */
  slp_col &column(int col);                             /* 0-based */
  int formula_of(int row, int col);                     /* the coefficient's formula */
  std::string formula_text(int row, int col);
  int said(const std::string &part) const;              /* messages containing it */
  std::vector<std::pair<std::string, int>> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
