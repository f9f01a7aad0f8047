/* The differentiation self-tests: symbolic (and automatic) derivatives
 * against differences of the formula's value at the fixed points, and the
 * direct Hessian of the evaluation with second partials against first and
 * second differences, for formulas over every operator and function. */
#include "partials_fixture.h"
#include "partials_diff.h"

#include <cmath>

using namespace slpf;

class PartialsSelftest : public PartialsTest {
 protected:
  void SetUp() override {
    PartialsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(make(3));
    set(1, 0.25), set(2, -4), set(3, 9);
  }
  /* the AD record of a formula: FormValue item 1 its value, slots 2..4
   * the columns x1..x3 */
  slp_ad_formula record(int formula) {
    EXPECT_EQ(slp_grow_to(p, D_FORMVALUE, 8), 0);
    p->dims[D_FORMVALUE].used = 4;
    slp_formvalue *fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
    for (int k = 1; k <= 3; ++k) fv[1 + k].column = k;
    return slp_ad_formula{first(formula), 3, 1, nullptr, nullptr};
  }
  std::string log() const {
    std::string s;
    for (auto &m : msgs) s += m.text;   /* pieces and lines, as they came */
    return s;
  }
  void expect_point_kept() {
    EXPECT_EQ(x(1), 0.25);
    EXPECT_EQ(x(2), -4);
    EXPECT_EQ(x(3), 9);
  }
};

TEST_F(PartialsSelftest, SquarePassesFourRounds) {
  int f = store({tcol(1), tcol(1), top(TSLP_OPERATOR_TIMES), tend()});
  int d = store({tnum(2), tcol(1), top(TSLP_OPERATOR_TIMES), tend()});
  slp_ad_formula r = record(f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(slp_analytic_selftest(p, first(f), first(d), &r, 1, 1), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Testing symbolic and automatic differentiation on (x1):"), std::string::npos) << out;
  EXPECT_NE(out.find("  base: x1 * x1"), std::string::npos) << out;
  EXPECT_NE(out.find("  diff: 2 * x1"), std::string::npos) << out;
  EXPECT_NE(out.find(" 4 rounds passed\n\n"), std::string::npos) << out;
  expect_point_kept();
}

TEST_F(PartialsSelftest, WrongDerivativeFailsInTheFirstPass) {
  int f = store({tcol(1), tcol(1), top(TSLP_OPERATOR_TIMES), tend()});
  int d = store({tcol(1), tend()});
  testing::internal::CaptureStdout();
  EXPECT_EQ(slp_analytic_selftest(p, first(f), first(d), nullptr, 1, 1), 32);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Testing symbolic differentiation on (x1):"), std::string::npos) << out;
  EXPECT_NE(out.find("Derivative error in pass 0, analytic = 1.000000 finite difference = 2.000000"),
            std::string::npos) << out;
  expect_point_kept();
}

TEST_F(PartialsSelftest, LargeDerivativeWithinOnePartInAMillionPasses) {
  /* f = 1e6 x^2, derivative given as 2000000.5 x: off by 0.5, relatively 2.5e-7 */
  int f = store({tnum(1e6), tcol(1), tcol(1), top(TSLP_OPERATOR_TIMES), top(TSLP_OPERATOR_TIMES), tend()});
  int d = store({tnum(2000000.5), tcol(1), top(TSLP_OPERATOR_TIMES), tend()});
  EXPECT_EQ(slp_analytic_selftest(p, first(f), first(d), nullptr, 1, 0), 0);
}

TEST_F(PartialsSelftest, AutomaticDerivativeIsComparedWithTheSymbolic) {
  int f = store({tcol(1), tcol(2), top(TSLP_OPERATOR_TIMES), tend()});
  int d = store({tcol(2), tend()});
  slp_ad_formula r = record(f);
  EXPECT_EQ(slp_analytic_selftest(p, first(f), first(d), &r, 1, 0), 0);
  /* a record without a slot for the column: nothing to compare with */
  r.nslots = 0;
  EXPECT_EQ(slp_analytic_selftest(p, first(f), first(d), &r, 1, 0), 0);
}

TEST_F(PartialsSelftest, SymbolicDerivativesOfEveryFunctionPass) {
  const char *formulas[] = {
      "x1 * SIN ( x2 ) + COS ( x3 * x1 )",
      "EXP ( x1 / ( x2 ^ 2 + 1 ) ) - TAN ( 0.3 * x3 )",
      "LN ( x1 + x2 ) * LOG ( x3 + 2 ) + LOG10 ( x1 * x1 + 1 )",
      "SQRT ( x1 * x2 + 1 ) + ARCTAN ( x3 - x1 )",
      "ARCSIN ( 0.1 * x1 ) + ARCCOS ( 0.1 * x2 ) - x3 ^ 3",
      "ABS ( x1 - 5 ) * x2 ^ x1 / x3",
      "- x1 ^ 2 * SIGN ( x2 ) + ( x3 + x1 ) ^ 0.5",
  };
  for (const char *text : formulas) {
    int f = coef(text);
    slp_ad_formula r = record(f);
    for (int c = 1; c <= 3; ++c) {
      int d = partials_test_derivative(p, f, c);
      ASSERT_GT(d, 0) << text;
      EXPECT_EQ(slp_analytic_selftest(p, first(f), d, &r, c, 0), 0) << text << " in x" << c;
    }
  }
}

TEST_F(PartialsSelftest, HessianOfAProductPassesWithDotsAndColons) {
  int f = store({tcol(1), tcol(2), top(TSLP_OPERATOR_TIMES), tend()});
  slp_ad_formula r{first(f), 0, 0, nullptr, nullptr};
  EXPECT_EQ(slp_analytic_hessian_selftest(p, &r), 0);
  std::string s = log();
  EXPECT_NE(s.find("Testing direct Hessian AD (output stack size 4) x1 x2 (2)Testing all 1"), std::string::npos) << s;
  EXPECT_NE(s.find("Testing all 1 :: Stack: h:x1:x2:1.000000 j:x2:1.000000 j:x1:1.000000 v:1.000000 ..::::Testing all 2"),
            std::string::npos) << s;
  EXPECT_NE(s.find("Testing i 1-2 :: "), std::string::npos) << s;
  EXPECT_NE(s.find("4 rounds passed"), std::string::npos) << s;
  expect_point_kept();
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(slp_items<int32_t>(p, A_ITEMP)[c], 0);
    EXPECT_EQ(slp_items<int32_t>(p, A_MTEMP)[c - 1], 0);
  }
}

TEST_F(PartialsSelftest, HessianOfASumHasNoSecondPartials) {
  int f = store({tcol(1), tcol(2), top(TSLP_OPERATOR_PLUS), tend()});
  slp_ad_formula r{first(f), 0, 0, nullptr, nullptr};
  EXPECT_EQ(slp_analytic_hessian_selftest(p, &r), 0);
  int g = store({tnum(2), tnum(3), top(TSLP_OPERATOR_POWER), tend()});
  r.first = first(g);
  msgs.clear();
  EXPECT_EQ(slp_analytic_hessian_selftest(p, &r), 0);
  EXPECT_NE(log().find("(0)Testing all 1"), std::string::npos) << log();
}

TEST_F(PartialsSelftest, HessianOfNestedFormulasPasses) {
  const char *formulas[] = {
      "x1 * SIN ( x2 * x3 ) + EXP ( 0.1 * x1 * x2 )",
      "LN ( x1 + x2 + x3 ) / ( x1 ^ 2 + 1 ) - SQRT ( x2 * x3 )",
      "ARCTAN ( x1 - x3 ) * x2 ^ 3 + COS ( x1 ) * TAN ( 0.1 * x2 )",
      "( x1 + 1 ) ^ ( 0.5 * x2 ) - ARCSIN ( 0.1 * x3 ) * LOG10 ( x1 + 4 )",
  };
  for (const char *text : formulas) {
    int f = coef(text);
    slp_ad_formula r{first(f), 0, 0, nullptr, nullptr};
    msgs.clear();
    EXPECT_EQ(slp_analytic_hessian_selftest(p, &r), 0) << text << ": " << log();
  }
}

TEST_F(PartialsSelftest, WrongSecondPartialStopsSilently) {
  /* the stack's group is right, so a wrong one can only come from a
   * formula the difference quotients see differently: SIGN is flat for
   * the stack but its kink lies between the rounds' points */
  int f = store({trb(), tcol(1), tnum(1.5), top(TSLP_OPERATOR_MINUS), tfn(SLPF_SIGN), tend()});
  slp_ad_formula r{first(f), 0, 0, nullptr, nullptr};
  msgs.clear();
  EXPECT_EQ(slp_analytic_hessian_selftest(p, &r), 0);   /* 1, 2, 3 keep away from 1.5 */
  int g = store({trb(), tcol(1), tnum(2), top(TSLP_OPERATOR_MINUS), tfn(SLPF_ABS), tend()});
  r.first = first(g);
  msgs.clear();
  EXPECT_EQ(slp_analytic_hessian_selftest(p, &r), 1);   /* ABS(x - 2) at its kink */
  EXPECT_EQ(log().find("rounds passed"), std::string::npos);
  expect_point_kept();
}
