/* partials_fixture.h: the fixture of the partials tests: the libraries
 * initialised per test, an optimizer problem of named columns x1.. and
 * rows r1.., an SLP problem over it with recorded messages, formulas from
 * text, and the operand group an evaluation leaves on the stack. */
#ifndef PARTIALS_FIXTURE_H
#define PARTIALS_FIXTURE_H

#include "partials.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct PartialsGroup {
  int rc = 0;
  double value = 0;
  std::map<int, double> first;
  std::map<std::pair<int, int>, double> second;
  std::vector<slp_calcstack_entry> entries;
};

class PartialsTest : public ::testing::Test {
 public:
  struct Message { std::string text; int type; };

 protected:
  void SetUp() override;
  void TearDown() override;
  void make(int ncols, int nrows = 1, const char *types = "N");
  /* a coefficient of row r1 (0-based row, column) from text; its formula */
  int coef(const char *text, int row = 0, int col = 0);
  /* a formula of the store from postfix tokens */
  int store(const std::vector<ftok> &t);
  int first(int formula) { return slp_coef_formula_first(p, formula); }
  void set(int col1, double v) { slp_items<slp_col>(p, A_COLS)[col1].value = v; }
  double x(int col1) { return slp_items<slp_col>(p, A_COLS)[col1].value; }
  /* evaluation with second partials of a formula (times a column when
   * given), read off the stack */
  PartialsGroup eval(int formula, int column = 0, int mode = SLP_EVAL_PLAIN, void *rec = nullptr);
  double value(int formula);          /* the plain evaluator's value */
  std::vector<std::string> texts() const;
  std::vector<Message> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

/* token helpers */
ftok tcol(int c);
ftok tnum(double v);
ftok top(int code, int mark = 0);
ftok tfn(int n);
ftok trb();
ftok tend();
ftok temb(int formula);

#endif
