/* The coefficient list through the exported functions: constant factors
 * folded into the formulas, duplicates merged into the earliest record,
 * matrix constants moved under the coefficients into their formulas,
 * changes, deletions, listing, and the guard after the nonlinear presolve. */
#include "coef_test_util.h"

#include <cstring>

class CoefList : public CoefTest {};

static std::vector<std::pair<int, int>> positions(TSLPprob p) {
  int n = -1;
  EXPECT_EQ(TSLPgetcoefs(p, &n, nullptr, nullptr), 0);
  std::vector<int> r((size_t)n + 1), c((size_t)n + 1);
  EXPECT_EQ(TSLPgetcoefs(p, &n, r.data(), c.data()), 0);
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < n; ++i) out.push_back({r[(size_t)i], c[(size_t)i]});
  return out;
}

static double value_at(TSLPprob p, int row, int col) {
  double v = -1;
  EXPECT_EQ(TSLPevaluatecoef(p, row, col, &v), 0);
  return v;
}

TEST_F(CoefList, FactorsFoldIntoOneTrailingMultiplication) {
  make(3, 2, "LL", {});
  struct { const char *words; double factor; const char *text; } cases[] = {
      {"c0 2 * 3 *", 0.5, "x1 * 3"},      /* x*2*3 with 0.5: x, 3, * */
      {"c0 2 *", 0.5, "x1"},              /* a factor of exactly 1 leaves no trace */
      {"c0 c1 + neg 4 *", 1.0, "-4.0 * ( x1 + x2 )"},
      {"c1 c2 *", 2.0, "2.0 * x2 * x3"},
  };
  int row = 0;
  for (auto &c : cases) {
    ASSERT_EQ(add(row % 2, row / 2, c.words, &c.factor), 0) << c.words;
    EXPECT_EQ(text(row % 2, row / 2), c.text) << c.words;
    ++row;
  }
  int types[8];
  double values[8], f = 0;
  ASSERT_EQ(TSLPgetcoef(p, 1, 0, &f, 1, types, values), 0);  /* "c0 2 *" with 0.5 */
  EXPECT_EQ(f, 1.0);
  EXPECT_EQ(types[0], 4);
  EXPECT_EQ(values[0], 1.0);  /* internal numbering: 1-based column */
  EXPECT_EQ(types[1], 0);
}

TEST_F(CoefList, AddMergesDuplicatesAndMovesMatrixConstants) {
  make(3, 2, "LL", {{0, 0, 2.5}, {1, 1, 4.0}, {1, 2, 7.0}});
  set_x(1, 2.0);
  set_x(2, 3.0);
  set_x(3, 5.0);
  /* (0,0) with the constant 2.5 below; (1,2) twice in one call; an empty
   * formula at (0,1) is skipped; (1,0) has no matrix entry. */
  Postfix f("c0 c1 * 0 c2 0 c1 0");
  for (size_t i = 0; i < f.types.size(); ++i)
    if (f.types[i] == 1 && f.values[i] == 0) f.types[i] = 0;
  /* tokens: [c0 c1 *] end [c2] end [c1] end, and an empty formula at 8 */
  f.types.push_back(0);
  f.values.push_back(0);
  int rows[5] = {0, 1, 0, 1, 1}, cols[5] = {0, 2, 1, 2, 0}, starts[5] = {0, 4, 8, 6, 6};
  ASSERT_EQ(TSLPaddcoefs(p, 5, rows, cols, nullptr, starts, 1, f.types.data(), f.values.data()),
            0);
  EXPECT_EQ(positions(p), (std::vector<std::pair<int, int>>{{0, 0}, {1, 2}, {1, 0}}));
  EXPECT_EQ(text(0, 0), "x1 * x2 + 2.5");
  EXPECT_EQ(value_at(p, 0, 0), 8.5);
  EXPECT_EQ(matrix(0, 0), 0.0);
  EXPECT_EQ(text(1, 2), "x3 + 7 + x2");  /* the constant joins the first record */
  EXPECT_EQ(value_at(p, 1, 2), 15.0);
  EXPECT_EQ(matrix(1, 2), 0.0);
  EXPECT_EQ(matrix(1, 1), 4.0);  /* no coefficient there: the entry stays */
  EXPECT_EQ(text(1, 1), " 4");   /* and is read back from the matrix */
  /* adding at a position that has a coefficient sums into the old record,
   * which keeps its number */
  ASSERT_EQ(add(0, 0, "c2"), 0);
  EXPECT_EQ(positions(p), (std::vector<std::pair<int, int>>{{0, 0}, {1, 2}, {1, 0}}));
  EXPECT_EQ(value_at(p, 0, 0), 13.5);
  /* identical formulas share one record of the store */
  size_t tokens = slp_formula_store_of(p).tokens.size();
  ASSERT_EQ(add(0, 1, "c1"), 0);
  EXPECT_EQ(slp_coefs(p)[4].formula, slp_coefs(p)[3].formula);
  EXPECT_EQ(slp_formula_store_of(p).tokens.size(), tokens);  /* the store gave the tokens back */
}

TEST_F(CoefList, BadIndexAddsNothing) {
  make(3, 2, "LL", {});
  Postfix f("c0");
  int starts[3] = {0, 0, 0};
  struct { int rows[3], cols[3]; const char *msg; } cases[] = {
      {{0, 1, 0}, {0, 7, 1}, "Tarnel-SLP error: addcoefs: Column 7 out of range"},
      {{0, -1, 0}, {0, 1, 1}, "Tarnel-SLP error: addcoefs: Row -1 out of range"},
      {{0, 2, 9}, {0, 1, -1}, "Tarnel-SLP error: addcoefs: Row 2 out of range"},
  };
  for (auto &c : cases) {
    msgs.clear();
    EXPECT_EQ(TSLPaddcoefs(p, 3, c.rows, c.cols, nullptr, starts, 1, f.types.data(),
                           f.values.data()), 32);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, c.msg);
    EXPECT_TRUE(positions(p).empty());
  }
}

TEST_F(CoefList, ChangeDeleteAndLoad) {
  make(3, 3, "LLL", {});
  set_x(1, 2.0);
  set_x(2, 3.0);
  ASSERT_EQ(add(0, 0, "c0"), 0);
  ASSERT_EQ(add(1, 1, "c1"), 0);
  ASSERT_EQ(add(2, 2, "c0 c1 +"), 0);
  Postfix g("c1 c1 *");
  double two = 2;
  ASSERT_EQ(TSLPchgcoef(p, 1, 1, &two, 1, g.types.data(), g.values.data()), 0);
  EXPECT_EQ(value_at(p, 1, 1), 18.0);
  EXPECT_EQ(positions(p).size(), 3u);  /* a change makes no second record */
  ASSERT_EQ(TSLPchgccoef(p, 0, 2, nullptr, "x1 ^ 2 + 3 * x2"), 0);
  EXPECT_EQ(value_at(p, 0, 2), 13.0);
  EXPECT_EQ(positions(p).size(), 4u);
  msgs.clear();
  EXPECT_EQ(TSLPchgcoef(p, 3, 0, nullptr, 1, g.types.data(), g.values.data()), 32);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Tarnel-SLP error: chgcoef: Row 3 out of range");
  /* deleting twice, or where there is nothing, is no error */
  int dr[3] = {1, 1, 2}, dc[3] = {1, 1, 0};
  EXPECT_EQ(TSLPdelcoefs(p, 3, dr, dc), 0);
  EXPECT_EQ(positions(p), (std::vector<std::pair<int, int>>{{0, 0}, {2, 2}, {0, 2}}));
  EXPECT_EQ(value_at(p, 1, 1), 0.0);
  msgs.clear();
  int br = 9, bc = 0;
  EXPECT_EQ(TSLPdelcoefs(p, 1, &br, &bc), 32);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Invalid row index 9");
  EXPECT_EQ(msgs[0].type, 4);
  /* a load replaces the whole list */
  Postfix l("c2");
  int lr = 1, lc = 0, ls = 0;
  ASSERT_EQ(TSLPloadcoefs(p, 1, &lr, &lc, nullptr, &ls, 1, l.types.data(), l.values.data()), 0);
  EXPECT_EQ(positions(p), (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(CoefList, PresolvedProblemRefusesListChanges) {
  make(2, 2, "LL", {});
  ASSERT_EQ(add(0, 0, "c0"), 0);
  slp_ia(p, TSLP_STATE) |= (int)SLP_STATE_PRESOLVED;
  p->dims[D_EMBED].used = 1;   /* the presolve recorded an embedded formula */
  Postfix f("c1");
  int r = 1, c = 1, s = 0;
  EXPECT_EQ(TSLPaddcoefs(p, 1, &r, &c, nullptr, &s, 1, f.types.data(), f.values.data()), -3);
  EXPECT_EQ(TSLPdelcoefs(p, 1, &r, &c), -3);
  EXPECT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "x2"), -3);
  /* a refused load keeps the list */
  EXPECT_EQ(TSLPloadcoefs(p, 1, &r, &c, nullptr, &s, 1, f.types.data(), f.values.data()), -3);
  EXPECT_EQ(positions(p).size(), 1u);
  EXPECT_EQ(TSLPchgcoef(p, 0, 0, nullptr, 1, f.types.data(), f.values.data()), 0);
  EXPECT_EQ(text(0, 0), "x2");
  p->dims[D_EMBED].used = 0;
  EXPECT_EQ(TSLPaddcoefs(p, 1, &r, &c, nullptr, &s, 1, f.types.data(), f.values.data()), 0);
}

TEST_F(CoefList, VariablesInCoefficientsAreNotDeleted) {
  make(3, 2, "LL", {});
  int cols[2] = {0, 1}, flags[2] = {0, 0};
  ASSERT_EQ(TSLPaddvars(p, 2, cols, flags, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(add(0, 2, "c1 c1 *"), 0);
  msgs.clear();
  int one = 1, zero = 0;
  EXPECT_EQ(TSLPdelvars(p, 1, &one), 32);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Varible 1 is still in use in nonlinear expressions");
  EXPECT_EQ(TSLPdelvars(p, 1, &zero), 0);
}

TEST_F(CoefList, TraceOfAnAddWithTheDebugControl) {
  make(2, 2, "LL", {});
  slp_ic(p, SLP_C_DEBUG) = 1;
  msgs.clear();
  ASSERT_EQ(add(1, 0, "c1 2 +"), 0);
  std::string all;
  for (auto &m : msgs) all += m.text;
  EXPECT_NE(all.find("Parse coef 1  col 1 row 2"), std::string::npos) << all;
  EXPECT_NE(all.find("(1)i=0 Parsed=1"), std::string::npos) << all;
  EXPECT_NE(all.find("x1           r2           1 x2 + 2"), std::string::npos) << all;
  EXPECT_NE(all.find("End of loop for 0 max = 1"), std::string::npos) << all;
  slp_ic(p, SLP_C_DEBUG) = 2;   /* traces only at exactly 1 */
  msgs.clear();
  ASSERT_EQ(add(0, 0, "c1"), 0);
  EXPECT_TRUE(msgs.empty());
}
