/* Evaluation of derivative formulas with domain softening: the softened
 * edges of powers, logarithms, roots and quotients, the shift of columns
 * near zero, user-function calls through the driver (the test library's
 * functions) and the derivative markers that read what a function
 * instance stored. */
#include "test_paths.h"
#include "partials_fixture.h"
#include "partials_diff.h"

#include <cmath>

int partials_test_instance(TSLPprob p, int fn, int nargs, int nret,
                           const std::vector<double> &stored, const std::vector<int> &ords);
int partials_test_marker(TSLPprob p, int instance, int argpos, int offset, int list);

using namespace slpf;

namespace {
const int POW = TSLP_OPERATOR_POWER, DIV = TSLP_OPERATOR_DIVIDE;
struct SoftCase {
  const char *what;
  std::vector<ftok> tokens;
  double x, shift;
  int rc;
  double value;
};
}  // namespace

class PartialsDerivative : public PartialsTest {
 protected:
  void SetUp() override {
    PartialsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(make(3));
    ASSERT_EQ(TRNSsetdblcontrol(o, 7003, 1e-6), 0);   /* the base tolerance */
  }
  int derive(int formula, double *v, double shift = 0) {
    return slp_analytic_eval_derivative(p, first(formula), v, shift);
  }
};

TEST_F(PartialsDerivative, DomainEdgesAreSoftened) {
  std::vector<SoftCase> cases = {
      {"x^0.5 just below 0", {tcol(1), tnum(0.5), top(POW), tend()}, -1e-9, 0, 0, 0},
      {"x^0.5 at -0.2", {tcol(1), tnum(0.5), top(POW), tend()}, -0.2, 0, 0, 0},
      {"x^2.5 at -0.5", {tcol(1), tnum(2.5), top(POW), tend()}, -0.5, 0, 100, 0.25},
      {"x^3 at -2", {tcol(1), tnum(3), top(POW), tend()}, -2, 0, 0, -8},
      /* -1.1 is 0.1 from the whole number -1: truncated, not zeroed */
      {"x^-1.1 at -0.2", {tcol(1), tnum(-1.1), top(POW), tend()}, -0.2, 0, 100, -5},
      {"0^0", {tnum(0), tnum(0), top(POW), tend()}, 0, 0, 0, 1},
      {"LN(0)", {trb(), tcol(1), tfn(SLPF_LN), tend()}, 0, 0, 100, 1e17},
      {"LOG(0)", {trb(), tcol(1), tfn(SLPF_LOG), tend()}, 0, 0, 100, 1e20},
      {"SQRT(-1)", {trb(), tcol(1), tfn(SLPF_SQRT), tend()}, -1, 0, 100, 0},
      {"ARCSIN(2)", {trb(), tcol(1), tfn(SLPF_ARCSIN), tend()}, 2, 0, 100, 1e17},
      {"-3 / x at 0", {tnum(-3), tcol(1), top(DIV), tend()}, 0, 0, 100, -1e20},
      {"0 / x at 0", {tnum(0), tcol(1), top(DIV), tend()}, 0, 0, 0, 0},
      {"x at 0, shift 1e-4", {tcol(1), tend()}, 0, 1e-4, 0, 1e-4},
      {"x at -5e-5, shift 1e-4", {tcol(1), tend()}, -5e-5, 1e-4, 0, -1e-4},
      {"SIGN(x) inside the shift", {trb(), tcol(1), tfn(SLPF_SIGN), tend()}, 5e-5, 1e-4, 0, 0},
      {"SIGN(x) outside the shift", {trb(), tcol(1), tfn(SLPF_SIGN), tend()}, -0.5, 1e-4, 0, -1},
      {"empty", {tend()}, 3, 0, 0, 0},
  };
  for (const SoftCase &c : cases) {
    set(1, c.x);
    double v = -99;
    EXPECT_EQ(derive(store(c.tokens), &v, c.shift), c.rc) << c.what;
    EXPECT_DOUBLE_EQ(v, c.value) << c.what;
    EXPECT_EQ(slp_ia(p, SLP_C_STATE) & 0x40000000, 0) << c.what;
  }
}

TEST_F(PartialsDerivative, FixedColumnKeepsItsValueAndQuestionableBaseWarns) {
  set(1, 0);
  slp_items<slp_col>(p, A_COLS)[1].flags |= 0x2000000;
  double v = -1;
  EXPECT_EQ(derive(store({tcol(1), tend()}), &v, 1e-4), 0);
  EXPECT_EQ(v, 0.0);
  TSLPsetintcontrol(p, TSLP_LOG, 2);
  msgs.clear();
  set(2, -0.2);
  EXPECT_EQ(derive(store({tcol(2), tnum(0.5), top(POW), tend()}), &v), 0);
  EXPECT_EQ(v, 0.0);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "WARNING: Questionable domains for power functions");
}

TEST_F(PartialsDerivative, SymbolicDerivativesOfNestedFormulas) {
  /* derivative formulas made by the analytic work tree, at a point */
  struct Case { const char *text; int column; double expect; };
  set(1, 0.7), set(2, -1.3), set(3, 2.1);
  const double x = 0.7, y = -1.3, z = 2.1;
  std::vector<Case> cases = {
      {"x1 * SIN ( x2 * x3 )", 2, x * z * std::cos(y * z)},
      {"EXP ( x1 ) / ( x2 ^ 2 + 1 )", 2, -std::exp(x) * 2 * y / std::pow(y * y + 1, 2)},
      {"LN ( x1 ^ 2 + x3 ) - ARCTAN ( x2 )", 1, 2 * x / (x * x + z)},
      {"SQRT ( x3 ) * x1 ^ 3", 3, 0.5 / std::sqrt(z) * x * x * x},
      {"( x3 + 1 ) ^ x1", 1, std::pow(z + 1, x) * std::log(z + 1)},
  };
  for (const Case &c : cases) {
    int f = coef(c.text);
    int start = partials_test_derivative(p, f, c.column);
    ASSERT_GT(start, 0) << c.text;
    double v = 0;
    EXPECT_EQ(slp_analytic_eval_derivative_unshifted(p, start, &v), 0) << c.text;
    EXPECT_NEAR(v, c.expect, 1e-12) << c.text;
  }
}

TEST_F(PartialsDerivative, UserFunctionCallsGoThroughTheDriver) {
  int argtype = 3, type = 0x101, n = 0;
  ASSERT_EQ(TSLPchguserfunc(p, 0, "c_quad", &argtype, &type, UFTEST_LIB, nullptr, nullptr), 0);
  TSLPgetintattrib(p, TSLP_UFS, &n);
  ASSERT_GT(n, 0);
  set(1, 1.5), set(2, 2), set(3, -1);
  /* d/dx1 of x1 * c_quad(x2, x3) is the call itself: x2^2 + 3 x3 */
  int f = coef("x1 * c_quad ( x2 , x3 )");
  int start = partials_test_derivative(p, f, 1);
  ASSERT_GT(start, 0);
  double v = 0;
  EXPECT_EQ(slp_analytic_eval_derivative_unshifted(p, start, &v), 0);
  EXPECT_DOUBLE_EQ(v, 4 - 3);
  /* nested in operators and an inline function */
  int g = coef("SIN ( c_quad ( x1 , x2 ) ) * 2");
  EXPECT_EQ(slp_analytic_eval_derivative_unshifted(p, first(g), &v), 0);
  EXPECT_DOUBLE_EQ(v, 2 * std::sin(1.5 * 1.5 + 6));
}

TEST_F(PartialsDerivative, MarkersReadWhatTheInstanceStored) {
  /* an instance of 2 arguments and 2 results: results 10, 20; the
   * derivative rows of ordinals 1 and 2: (1, 2) and (3, 4); the first
   * argument has ordinal 2, the second ordinal 1 */
  int inst = partials_test_instance(p, 1, 2, 2, {10, 20, 1, 2, 3, 4}, {2, 1});
  ASSERT_GT(inst, 0);
  int fixed = partials_test_marker(p, inst, 0, 1, 1);      /* the second result */
  int first_arg = partials_test_marker(p, inst, 2, -1, 2);  /* d result 2 / d first argument */
  int last_arg = partials_test_marker(p, inst, 1, -1, 1);   /* d result 1 / d second argument */
  auto marker = [&](int k) { return slp_tok_index(TSLP_TOKEN_UFDERIVATIVE, k); };
  double v = 0;
  EXPECT_EQ(derive(store({marker(fixed), tend()}), &v), 0);
  EXPECT_EQ(v, 20);
  EXPECT_EQ(derive(store({marker(first_arg), tend()}), &v), 0);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(derive(store({marker(last_arg), tnum(2), top(TSLP_OPERATOR_TIMES), tend()}), &v), 0);
  EXPECT_EQ(v, 2);
  /* a marker that names no stored value fails instead of reading outside */
  int bad = partials_test_marker(p, inst, 5, -1, 1);
  EXPECT_EQ(derive(store({marker(bad), tend()}), &v), 32);
  EXPECT_EQ(derive(store({marker(99), tend()}), &v), 32);
}
