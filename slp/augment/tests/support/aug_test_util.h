/* aug_test_util.h: the fixture of the augment tests: a small optimizer
 * problem with named rows and columns, an SLP problem over it with
 * variables and coefficients set up by hand as the analyse phase leaves
 * them, recorded messages, and reads of the optimizer problem. */
#ifndef AUG_TEST_UTIL_H
#define AUG_TEST_UTIL_H

#include "../../augment.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

typedef std::vector<std::tuple<int, int, double>> AugEntries;   /* row, col, value (0-based) */

class AugTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* columns named by cols (blank separated), rows r1.. of the given
   * types, right-hand sides 1, the entries, nothing else */
  void make(const char *cols, const char *types, const AugEntries &entries);
  /* a coefficient at (row, col), 0-based, of a postfix formula in words:
   * "cN" the 0-based column N, numbers, "+ - * / ^" */
  void coef(int row, int col, const char *words);
  void vars(std::vector<int> cols);            /* SLP variables, 0-based columns */
  void analysed();                              /* the analyse phase, run once */
  int augment(int aug);                         /* TSLP_AUGMENTATION, then the phase */
  /* reads of the optimizer problem, 1-based numbers */
  int ncols();
  int nrows();
  std::string colname(int c);
  std::string rowname(int r);
  char rowtype(int r);
  double lb(int c);
  double ub(int c);
  std::vector<std::pair<int, double>> column(int c);   /* (row, value), rows 1-based, placeholders aside */
  std::string prefix();                                 /* the unique prefix */
  bool said(const std::string &text);                   /* a message with this text */
  slp_var &var_of(int col1);
  slp_col &col(int c) { return slp_items<slp_col>(p, A_COLS)[c]; }
  slp_row &row(int r) { return slp_items<slp_row>(p, A_ROWS)[r]; }
  std::vector<std::pair<int, int>> placeholders();      /* (row, col) 1..N */
  std::vector<int> cache(int k);                        /* coefficient k's cache entries */
  std::vector<std::string> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
