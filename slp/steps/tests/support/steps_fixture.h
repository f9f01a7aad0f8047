/* steps_fixture.h: the fixture of the step tests: the libraries
 * initialised per test, a small optimizer problem with named columns
 * x1.. and rows r1.., chosen bounds, objective, row types and entries,
 * an SLP problem over it with its messages recorded, and what the
 * optimizer problem holds read back in one comparable picture. */
#ifndef STEPS_FIXTURE_H
#define STEPS_FIXTURE_H

#include "../../steps.h"

#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

struct StCol {
  double lb = 0, ub = 1e20, obj = 0;
};
typedef std::tuple<int, int, double> StEntry;   /* row, col (0-based), value */

/* Everything a user sees of the optimizer problem. */
struct StPicture {
  std::vector<std::string> cnames, rnames;
  std::vector<double> lb, ub, obj, rhs;
  std::string types;
  std::vector<StEntry> matrix;
  std::vector<std::tuple<int, int, double>> qobj;
  bool operator==(const StPicture &o) const {
    return cnames == o.cnames && rnames == o.rnames && lb == o.lb && ub == o.ub &&
           obj == o.obj && rhs == o.rhs && types == o.types && matrix == o.matrix && qobj == o.qobj;
  }
};

class StepsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void make(const std::vector<StCol> &cols, const char *rowtypes, const std::vector<StEntry> &e,
            const std::vector<double> &rhs = {}, const std::vector<StEntry> &qobj = {});
  int coef(int row, int col, const char *text);  /* infix text, 0-based */
  void set_var(int col, double iv, double sb = 0);
  slp_var &var(int col);                          /* of a 0-based column */
  StPicture picture();
  int said(const std::string &part) const;
  double lb(int c0);
  double ub(int c0);
  int ncols();
  int nrows();
  std::vector<std::string> msgs;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
};

#endif
