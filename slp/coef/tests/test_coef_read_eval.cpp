/* Coefficients read back as tokens and text, positions answered from the
 * optimizer's matrix, single evaluations, the error counts with the
 * user's callback at a coefficient's first error, and the error report. */
#include "coef_test_util.h"

class CoefRead : public CoefTest {};

/* The text read follows the name mode TSLP_SCRAMBLENAMES (12331), as
 * every formula text does: 1 writes every column by its generic name,
 * 0 (the default) and 2 by the names the optimizer problem holds. */
TEST_F(CoefRead, TextFollowsTheNameMode) {
  make(2, 1, "L", {});
  ASSERT_EQ(add(0, 0, "c0 c1 +"), 0);
  struct {
    int mode;
    const char *text;
  } cases[] = {{1, "COL1 + COL2"}, {0, "x1 + x2"}, {2, "x1 + x2"}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(TSLPsetintcontrol(p, 12331, c.mode), 0);
    EXPECT_EQ(text(0, 0), c.text);
  }
}

TEST_F(CoefRead, TokensAndTextOfCoefficientsAndMatrixEntries) {
  make(2, 2, "LL", {{1, 1, 2.5}});
  double two = 2;
  ASSERT_EQ(add(0, 0, "c0 c1 +", &two), 0);
  int types[8], count = -1;
  double values[8], f = 0;
  /* factor 1 and the formula with its trailing multiplication by 2 */
  ASSERT_EQ(TSLPgetcoefformula(p, 0, 0, &f, 1, 8, &count, types, values), 0);
  EXPECT_EQ(f, 1.0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::vector<int>(types, types + 6), (std::vector<int>{4, 4, 31, 1, 31, 0}));
  EXPECT_EQ(values[3], 2.0);
  EXPECT_EQ(text(0, 0), "2.0 * ( x1 + x2 )");
  /* infix form */
  ASSERT_EQ(TSLPgetcoefformula(p, 0, 0, &f, 0, 8, &count, types, values), 0);
  EXPECT_EQ(types[count], 0);
  /* a matrix entry: the one-token formula 2.5, count 0 */
  ASSERT_EQ(TSLPgetcoefformula(p, 1, 1, &f, 1, 8, &count, types, values), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(types[0], 1);
  EXPECT_EQ(values[0], 2.5);
  EXPECT_EQ(types[1], 0);
  EXPECT_EQ(text(1, 1), " 2.5");
  /* neither: an empty formula, an empty text */
  types[0] = 7;
  ASSERT_EQ(TSLPgetcoef(p, 1, 0, &f, 1, types, values), 0);
  EXPECT_EQ(types[0], 0);
  EXPECT_EQ(text(1, 0), "");
  /* null out arguments: only the factor */
  f = 0;
  EXPECT_EQ(TSLPgetcoefformula(p, 0, 0, &f, 1, 8, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(f, 1.0);
}

TEST_F(CoefRead, ReadErrors) {
  make(2, 2, "LL", {});
  ASSERT_EQ(add(0, 0, "c0 c1 + c0 *"), 0);
  int types[8], count = 0;
  double values[8], f = 0;
  struct { int row, col; const char *msg; } bad[] = {
      {2, 0, "Tarnel-SLP error: getcoefformula: Row 2 out of range"},
      {-1, 0, "Tarnel-SLP error: getcoefformula: Row -1 out of range"},
      {0, 2, "Tarnel-SLP error: getcoefformula: Column 2 out of range"},
  };
  for (auto &b : bad) {
    msgs.clear();
    EXPECT_EQ(TSLPgetcoefformula(p, b.row, b.col, &f, 1, 8, &count, types, values), 32);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, b.msg);
  }
  msgs.clear();
  EXPECT_EQ(TSLPgetcoefformula(p, 0, 0, &f, 1, 3, &count, types, values), 32);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Tarnel-SLP error: provided buffer is too short");
  char buf[6];
  EXPECT_EQ(TSLPgetccoef(p, 0, 0, &f, buf, sizeof buf), 1);  /* cut and terminated */
  EXPECT_EQ(std::string(buf).size(), 5u);
  msgs.clear();
  EXPECT_EQ(TSLPgetccoef(p, 0, 5, &f, buf, sizeof buf), 32);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Tarnel-SLP error: getccoef: Column 5 out of range");
}

class CoefEval : public CoefTest {};

struct Calls {
  int n = 0, row = -1, col = -1, answer = 0;
  void *data = nullptr;
};
static int on_error(TSLPprob, void *data, int row, int col) {
  Calls *c = (Calls *)data;
  c->n++;
  c->row = row;
  c->col = col;
  c->data = data;
  return c->answer;
}

TEST_F(CoefEval, ValuesAndErrorCountsWithTheCallback) {
  make(3, 2, "LL", {});
  set_x(1, 0.0);
  set_x(2, 4.0);
  ASSERT_EQ(TSLPchgccoef(p, 1, 2, nullptr, "SQRT ( x2 ) * 3"), 0);
  double v = -1;
  EXPECT_EQ(TSLPevaluatecoef(p, 1, 2, &v), 0);
  EXPECT_EQ(v, 6.0);
  EXPECT_EQ(TSLPevaluatecoef(p, 0, 0, &v), 0);  /* no coefficient */
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(TSLPevaluatecoef(p, 40, 40, &v), 0);  /* outside the problem */
  EXPECT_EQ(v, 0.0);
  Calls calls;
  ASSERT_EQ(TSLPsetcbcoefevalerror(p, on_error, &calls), 0);
  int total = slp_ia(p, SLP_C_TOTALEVALERRORS);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(slp_coef_note_eval_error(p, 1), 0);
  EXPECT_EQ(calls.n, 1);
  EXPECT_EQ(calls.row, 1);
  EXPECT_EQ(calls.col, 2);
  EXPECT_EQ(calls.data, &calls);
  EXPECT_EQ(slp_coefs(p)[1].errors, 3);
  EXPECT_EQ(slp_ia(p, SLP_C_TOTALEVALERRORS), total + 3);
  /* a callback that stops at a coefficient's first error */
  ASSERT_EQ(TSLPchgccoef(p, 0, 1, nullptr, "x1 + 1"), 0);
  calls.answer = 7;
  msgs.clear();
  EXPECT_EQ(slp_coef_note_eval_error(p, 2), -100);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Tarnel-SLP warning: terminated following user return code 7");
  EXPECT_EQ(slp_coefs(p)[2].errors, 1);
}

TEST_F(CoefEval, ReportOfFormulasWithErrors) {
  make(3, 2, "LL", {});
  msgs.clear();
  EXPECT_EQ(TSLPprintevalinfo(p), 0);
  EXPECT_TRUE(msgs.empty());
  ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "x2 * x3"), 0);
  ASSERT_EQ(TSLPchgccoef(p, 1, 2, nullptr, "LN ( x1 )"), 0);
  ASSERT_EQ(TSLPchgccoef(p, 1, 1, nullptr, "x1 + x1"), 0);
  slp_ia(p, SLP_C_EQUALSCOLUMN) = 3;  /* column x3 is the equals column */
  slp_coefs(p)[1].errors = 2;
  slp_coefs(p)[2].errors = 1;
  msgs.clear();
  EXPECT_EQ(TSLPprintevalinfo(p), 0);
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].text, "Formulas with evaluation errors:");
  EXPECT_EQ(msgs[1].text, " [2] (r1,x1): x2 * x3 ");
  EXPECT_EQ(msgs[2].text, " [1] (r2), term: x3 LN ( x1 )");
  EXPECT_EQ(msgs[2].type, 1);
}
