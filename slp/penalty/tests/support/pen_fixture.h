/* pen_fixture.h: the fixture of the penalty tests: a small optimizer
 * problem with named rows and columns and an SLP problem over it, built
 * into its augmented form by TSLPconstruct or set up by hand, recorded
 * messages, a stand-in step-bound table that counts its calls, and reads
 * of the optimizer problem. */
#ifndef PEN_FIXTURE_H
#define PEN_FIXTURE_H

#include "../../penalty.h"
#include "trns_revise.h"
#include "tslp.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

typedef std::vector<std::tuple<int, int, double>> PenEntries;   /* row, col, value (0-based) */

struct PenStepCalls {
  int calls = 0, mode = -1, kinds = -1, problems = -1;
};

class PenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* columns named by cols (blank separated), rows r1.. of the given types
   * with right-hand sides rhs (1 when not given), objective obj */
  void make(const char *cols, const char *types, const PenEntries &entries,
            std::vector<double> obj = {}, std::vector<double> rhs = {});
  /* a coefficient at (row, col), 0-based, postfix words: "cN" column N,
   * numbers, "+ - * / ^" */
  void coef(int row, int col, const char *words);
  void vars(std::vector<int> cols);
  int construct(int augmentation);            /* TSLP_AUGMENTATION, then TSLPconstruct */
  int ncols();
  int nrows();
  int colindex(const std::string &name);      /* 1-based, 0 when none */
  int rowindex(const std::string &name);
  std::string prefix();
  double obj(int c);                           /* 1-based */
  double lb(int c);
  double ub(int c);
  int count(const std::string &text);          /* messages with this text */
  bool said_part(const std::string &text);     /* a message containing it */
  int ia(int code);
  double da(int code);
  double dc(int code) { return slp_dc(p, code); }
  void set_dc(int code, double v) { ASSERT_EQ(TSLPsetdblcontrol(p, code, v), 0); }
  void set_ic(int code, int v) { ASSERT_EQ(TSLPsetintcontrol(p, code, v), 0); }
  double *csol() { return slp_items<double>(p, A_CSOL); }
  slp_var &var_of(int col1) { return *slp_var_of(p, col1 - 1); }
  slp_col &col(int c) { return slp_items<slp_col>(p, A_COLS)[c]; }
  slp_row &row(int r) { return slp_items<slp_row>(p, A_ROWS)[r]; }
  std::vector<std::string> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  slp_pen_services saved_ops{};

 public:
  static PenStepCalls steps;
};

#endif
