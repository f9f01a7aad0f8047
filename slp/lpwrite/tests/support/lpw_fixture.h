/* lpw_fixture.h: the fixture of the text writer tests: a small optimizer
 * problem with named rows and columns and an SLP problem over it, recorded
 * messages, a scratch directory, the writers' query table restored after
 * each test, and the written file read back whole. */
#ifndef LPW_FIXTURE_H
#define LPW_FIXTURE_H

#include "../../lpwrite.h"
#include "tslp.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

typedef std::vector<std::tuple<int, int, double>> LpwEntries;  /* row, col, value (0-based) */

class LpwTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /* columns named by cols and rows by rows (blank separated), rows of the
   * given types with right-hand sides rhs (0 when not given) */
  void make(const char *cols, const char *rows, const char *types, const LpwEntries &entries,
            std::vector<double> obj = {}, std::vector<double> rhs = {},
            std::vector<double> lb = {}, std::vector<double> ub = {},
            std::vector<double> range = {});
  void coef(int row, int col, const char *text, double factor = 1);  /* 0-based */
  std::string path(const char *name) const { return dir + "/" + name; }
  static std::string slurp(const std::string &file);
  bool said(const std::string &part) const;
  std::vector<std::string> msgs;
  std::string dir;
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  slp_lpwrite_ops saved{};
};

/* Writes one term with a term writer into a memory stream and returns the
 * text written. */
std::string lpw_capture(const std::function<int(FILE *)> &write);

#endif
