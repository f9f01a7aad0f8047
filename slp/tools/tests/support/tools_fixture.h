/* tools_fixture.h: the fixture of the tools tests: a small optimizer
 * problem with named rows and columns and an SLP problem over it (plain,
 * or augmented by TSLPconstruct), recorded messages, the tools' service
 * table saved and restored around each test, and reads of the optimizer
 * problem. */
#ifndef TOOLS_FIXTURE_H
#define TOOLS_FIXTURE_H

#include "../../tools.h"
#include "tslp.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

typedef std::vector<std::tuple<int, int, double>> TlEntries;   /* row, col, value (0-based) */

class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* columns named by cols (blank separated), rows r1.. of the given types
   * with right-hand sides rhs (1 when not given), objective obj, bounds */
  void make(const char *cols, const char *types, const TlEntries &entries,
            std::vector<double> obj = {}, std::vector<double> rhs = {},
            std::vector<double> lb = {}, std::vector<double> ub = {});
  /* a coefficient at (row, col), 0-based, postfix words: "cN" column N,
   * numbers, "*" */
  void coef(int row, int col, const char *words);
  void vars(std::vector<int> cols);                /* 0-based */
  int construct(int augmentation);
  int ncols();
  double obj(int c);                               /* 1-based */
  double lb(int c);
  double ub(int c);
  int lpstatus();
  int count(const std::string &text);              /* messages with exactly this text */
  bool said(const std::string &part);              /* a message containing it */
  int ia(int code);
  slp_var &var_of(int col1) { return *slp_var_of(p, col1 - 1); }
  slp_row &row(int r) { return slp_items<slp_row>(p, A_ROWS)[r]; }
  std::vector<std::string> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  slp_tools_services saved_ops{};
};

#endif
