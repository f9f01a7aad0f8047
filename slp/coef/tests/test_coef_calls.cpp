/* Function calls in the gradient pass: user functions of the test library
 * (with and without a function instance, derivatives answered by the
 * function or taken by differences) and internal functions that are not
 * computed inline, nested and mixed with operators, against their closed
 * forms and against central differences of the pass's own values. */
#include "test_paths.h"
#include "coef_test_util.h"

#include <cmath>
#include <functional>

int coef_test_add_instance(TSLPprob p, int fn, int nret);
int coef_test_instance_state(TSLPprob p, int k);

namespace {
using slpf::slp_tok_index;
using slpf::slp_tok_const;
const int G1 = 3, G2 = 2 << 3, G5 = 3 << 12;
const int MIN = 33, MAX = 34;

ftok col(int c) { return slp_tok_index(slpf::TSLP_TOKEN_COLUMN, c); }
ftok num(double v) { return slp_tok_const(v); }
ftok op(int code) { return slp_tok_index(slpf::TSLP_TOKEN_OPERATOR, code); }
ftok rb() { return slp_tok_index(slpf::TSLP_TOKEN_RIGHTBRACKET, 0); }
ftok uf(int n, int inst = 0) { return slp_tok_index(slpf::TSLP_TOKEN_USERFUNC, n, inst); }
ftok ifn(int n) { return slp_tok_index(slpf::TSLP_TOKEN_INTLFUNC, n); }
ftok end() { return slp_tok_index(slpf::TSLP_TOKEN_END, 0); }
const int TIMES = slpf::TSLP_OPERATOR_TIMES, PLUS = slpf::TSLP_OPERATOR_PLUS;
}  // namespace

class CoefCalls : public CoefTest {
 protected:
  void SetUp() override {
    CoefTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(make_gradient_items());
    TSLPsetdblcontrol(p, 12106, 1e-6);   /* DELTA_A */
    TSLPsetdblcontrol(p, 12107, 1e-3);   /* DELTA_R */
  }
  int lib(const char *entry, int argtype) {
    int type = 0x101, n = 0;
    EXPECT_EQ(TSLPchguserfunc(p, 0, entry, &argtype, &type, UFTEST_LIB, nullptr, nullptr), 0);
    TSLPgetintattrib(p, TSLP_UFS, &n);
    return n;
  }
  /* value and gradient over x1..x3 of the formula at the point */
  int grad(const std::vector<ftok> &t, const double x[3], double out[4]) {
    for (int c = 0; c < 3; ++c) set_x(c + 1, x[c]);
    int k = 0;
    EXPECT_EQ(slp_coef_store_tokens(p, t, &k), 0);
    slp_ad_formula f{slp_coef_formula_first(p, k), 3, 1, nullptr, nullptr};
    int rc = slp_analytic_eval_automatic(p, &f, 0);
    for (int i = 0; i < 4; ++i) out[i] = fv()[1 + i].value;
    return rc;
  }
};

TEST_F(CoefCalls, ValuesAndGradientsAgreeWithClosedFormsAndDifferences) {
  int quad = lib("c_quad", G1);             /* a0^2 + 3 a1 */
  int sumsq = lib("c_sumsq", G1 | G2);      /* sum of squares */
  int gradf = lib("c_grad", G1 | G2 | G5);  /* a0^2 a1 + sin a1, answers its derivatives */
  int qi = coef_test_add_instance(p, quad, 1);
  int gi = coef_test_add_instance(p, gradf, 1);
  using F = std::function<double(const double *)>;
  struct Case {
    const char *name;
    std::vector<ftok> t;
    F f;
    std::vector<F> df;
    double tol;
  };
  std::vector<Case> cases = {
      {"quad(x1, x2*x3), no instance", {rb(), col(2), col(3), op(TIMES), col(1), uf(quad), end()},
       [](const double *x) { return x[0] * x[0] + 3 * x[1] * x[2]; },
       {[](const double *x) { return 2 * x[0]; }, [](const double *x) { return 3 * x[2]; },
        [](const double *x) { return 3 * x[1]; }},
       1e-6},
      /* the formula store tells formulas apart by their tokens' index words
       * only, so the instance's formula must differ from the one above */
      {"quad(x1, x3*x2), instance", {rb(), col(3), col(2), op(TIMES), col(1), uf(quad, qi), end()},
       [](const double *x) { return x[0] * x[0] + 3 * x[1] * x[2]; },
       {[](const double *x) { return 2 * x[0]; }, [](const double *x) { return 3 * x[2]; },
        [](const double *x) { return 3 * x[1]; }},
       1e-6},
      {"grad(x1 + x3, x2), its own derivatives",
       {rb(), col(2), col(1), col(3), op(PLUS), uf(gradf, gi), end()},
       [](const double *x) { return (x[0] + x[2]) * (x[0] + x[2]) * x[1] + sin(x[1]); },
       {[](const double *x) { return 2 * (x[0] + x[2]) * x[1]; },
        [](const double *x) { return (x[0] + x[2]) * (x[0] + x[2]) + cos(x[1]); },
        [](const double *x) { return 2 * (x[0] + x[2]) * x[1]; }},
       1e-12},
      {"3 * sumsq(x1, 2, x3) + x2", /* a constant argument takes no derivative */
       {num(3), rb(), col(3), num(2), col(1), uf(sumsq), op(TIMES), col(2), op(PLUS), end()},
       [](const double *x) { return 3 * (x[0] * x[0] + 4 + x[2] * x[2]) + x[1]; },
       {[](const double *x) { return 6 * x[0]; }, [](const double *) { return 1.0; },
        [](const double *x) { return 6 * x[2]; }},
       1e-6},
      {"LN(quad(x1, x2)) nested in an inline function",
       {rb(), rb(), col(2), col(1), uf(quad), ifn(15), end()},
       [](const double *x) { return log(x[0] * x[0] + 3 * x[1]); },
       {[](const double *x) { return 2 * x[0] / (x[0] * x[0] + 3 * x[1]); },
        [](const double *x) { return 3 / (x[0] * x[0] + 3 * x[1]); },
        [](const double *) { return 0.0; }},
       1e-6},
      {"MAX(x1, x2 * x3) * MIN(x1, x3)",
       {rb(), col(2), col(3), op(TIMES), col(1), ifn(MAX), rb(), col(3), col(1), ifn(MIN),
        op(TIMES), end()},
       [](const double *x) { return std::max(x[0], x[1] * x[2]) * std::min(x[0], x[2]); },
       {[](const double *x) {
          return (x[0] > x[1] * x[2]) * std::min(x[0], x[2]) +
                 std::max(x[0], x[1] * x[2]) * (x[0] < x[2]);
        },
        [](const double *x) { return (x[0] <= x[1] * x[2]) * x[2] * std::min(x[0], x[2]); },
        [](const double *x) {
          return (x[0] <= x[1] * x[2]) * x[1] * std::min(x[0], x[2]) +
                 std::max(x[0], x[1] * x[2]) * (x[0] >= x[2]);
        }},
       1e-6},
      {"quad(quad(x1, x3), x2): a call as an argument",
       {rb(), col(2), rb(), col(3), col(1), uf(quad), uf(quad), end()},
       [](const double *x) {
         double q = x[0] * x[0] + 3 * x[2];
         return q * q + 3 * x[1];
       },
       {[](const double *x) { return 2 * (x[0] * x[0] + 3 * x[2]) * 2 * x[0]; },
        [](const double *) { return 3.0; },
        [](const double *x) { return 2 * (x[0] * x[0] + 3 * x[2]) * 3; }},
       1e-5},
  };
  const double points[][3] = {{1.5, 0.5, 2.0}, {-0.7, 1.25, 0.3}};
  for (const Case &c : cases) {
    for (const auto &x : points) {
      double out[4];
      ASSERT_EQ(grad(c.t, x, out), 0) << c.name;
      EXPECT_NEAR(out[0], c.f(x), 1e-12 * (1 + fabs(out[0]))) << c.name;
      for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(out[1 + j], c.df[j](x), c.tol * (1 + fabs(out[1 + j]))) << c.name << " d" << j;
        /* central differences of the pass's own values */
        double h = 1e-5, xp[3] = {x[0], x[1], x[2]}, xm[3] = {x[0], x[1], x[2]}, up[4], dn[4];
        xp[j] += h;
        xm[j] -= h;
        ASSERT_EQ(grad(c.t, xp, up), 0);
        ASSERT_EQ(grad(c.t, xm, dn), 0);
        EXPECT_NEAR(out[1 + j], (up[0] - dn[0]) / (2 * h), 1e-4 * (1 + fabs(out[1 + j])))
            << c.name << " d" << j;
      }
    }
  }
  /* the instances hold the derivatives the pass used */
  EXPECT_EQ(coef_test_instance_state(p, qi), 0x30);
  EXPECT_EQ(coef_test_instance_state(p, gi), 0x30);
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(slp_items<double>(p, A_DTEMP)[c], 0.0);
    EXPECT_EQ(slp_items<double>(p, A_GTEMP)[c], 0.0);
  }
}

TEST_F(CoefCalls, GroupOfACallAndFailures) {
  int quad = lib("c_quad", G1);
  const double x[3] = {2, 5, 7};
  double out[4];
  /* quad(x1, 4): the result group has the value and the partial of x1 only */
  std::vector<ftok> t{rb(), num(4), col(1), uf(quad), end()};
  ASSERT_EQ(grad(t, x, out), 0);
  EXPECT_EQ(out[0], 16.0);
  EXPECT_NEAR(out[1], 4.0, 1e-6);
  EXPECT_EQ(out[2], 0.0);
  slp_calcstack_entry *st = slp_items<slp_calcstack_entry>(p, A_CALCSTAK);
  ASSERT_EQ(p->dims[D_CALCSTAK].used, 3u);
  EXPECT_EQ(st[0].kind, SLP_K_VALUE);
  EXPECT_EQ(st[1].kind, SLP_K_FIRST);
  EXPECT_EQ(st[1].number, 1);
  EXPECT_EQ(st[2].kind, SLP_K_END);
  EXPECT_EQ(st[2].number, 2);
  EXPECT_EQ(slp_ia(p, SLP_C_STATE) & 0x30, 0x30);
  /* an unknown function, and a call without its delimiter: 32, slots kept */
  fv()[1].value = 42;
  EXPECT_EQ(grad({rb(), col(1), uf(quad + 5), end()}, x, out), 32);
  EXPECT_EQ(out[0], 42.0);
  EXPECT_EQ(grad({col(1), uf(quad), end()}, x, out), 32);
  EXPECT_EQ(out[0], 42.0);
  /* a library entry that does not exist */
  int bad = lib("c_no_such_entry", G1);
  EXPECT_EQ(grad({rb(), col(1), uf(bad), end()}, x, out), 32);
  EXPECT_EQ(out[0], 42.0);
}

TEST_F(CoefCalls, FunctionsByNameInFormulaText) {
  lib("c_quad", G1);
  set_x(1, 1.5);
  set_x(2, 4);
  set_x(3, 0.5);
  /* MAX(1.5, 4) + quad(1.5, 0.5) = 4 + 2.25 + 1.5 */
  ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "max ( x1 , x2 ) + C_QUAD ( x1 , x3 )"), 0);
  double v = 0;
  ASSERT_EQ(TSLPevaluatecoef(p, 0, 0, &v), 0);
  EXPECT_DOUBLE_EQ(v, 7.75);
  slp_ad_formula f{slp_coef_formula_first(p, slp_coefs(p)[1].formula), 3, 1, nullptr, nullptr};
  ASSERT_EQ(slp_analytic_eval_automatic(p, &f, 0), 0);
  EXPECT_DOUBLE_EQ(fv()[1].value, 7.75);
  EXPECT_NEAR(fv()[2].value, 3.0, 1e-6);  /* d/dx1 of quad; MAX follows x2 */
  EXPECT_NEAR(fv()[3].value, 1.0, 1e-6);
  EXPECT_NEAR(fv()[4].value, 3.0, 1e-6);
  std::string t = text(0, 0);
  EXPECT_NE(t.find("MAX"), std::string::npos) << t;
  EXPECT_NE(t.find("c_quad"), std::string::npos) << t;
  /* an unknown name is refused when the formula is read */
  EXPECT_NE(TSLPchgccoef(p, 0, 0, nullptr, "NO_SUCH_FN ( x1 )"), 0);
}
