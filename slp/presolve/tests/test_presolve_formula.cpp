/* Interval bounds of formulas: the edge table of every operator and
 * function (unbounded and half-bounded arguments, division by intervals
 * containing 0, powers, domain limits), and the soundness property: for
 * random formulas and boxes every value the library's evaluator gives at
 * points sampled inside the box lies within the computed interval. */
#include "presolve_fixture.h"

#include "../../coef/coef.h"

#include <cmath>
#include <random>
#include <sstream>

namespace {

const double INF = 1e20;

struct bcase {
  const char *text;
  std::vector<double> lo, up;   /* x1..x3 */
  double elo, eup;
  int fixed;
};

/* within an interval whose infinite ends take anything beyond 1e20 */
bool inside(double v, double lo, double up, double tol) {
  if (std::isnan(v)) return false;
  bool lo_ok = lo <= -INF || v >= lo - tol * (1 + std::fabs(lo));
  bool up_ok = up >= INF || v <= up + tol * (1 + std::fabs(up));
  return lo_ok && up_ok;
}

}  // namespace

class SlpPresolveFormula : public PresolveTest {
 protected:
  void SetUp() override {
    PresolveTest::SetUp();
    load(3, 1, "L", {0}, {0, 0, 0}, {-INF, -INF, -INF}, {INF, INF, INF});
  }
  std::vector<double> one(const std::vector<double> &v) {
    std::vector<double> r{0};
    r.insert(r.end(), v.begin(), v.end());
    return r;
  }
};

TEST_F(SlpPresolveFormula, EdgeTable) {
  const bcase cases[] = {
      /* columns */
      {"x1", {2, 0, 0}, {5, 0, 0}, 2, 5, 0},
      {"x1", {3, 0, 0}, {3, 0, 0}, 3, 3, 1},
      /* 0 times an unbounded column: fixed 0, from either side */
      {"x2 * x1", {-INF, 0, 0}, {INF, 0, 0}, 0, 0, 1},
      {"x1 * x2", {-INF, 0, 0}, {INF, 0, 0}, 0, 0, 1},
      {"x1 * x2", {-1, 2, 0}, {3, 4, 0}, -4, 12, 0},
      {"x1 * x2", {0, 1, 0}, {INF, 2, 0}, 0, INF, 0},
      {"x1 * x2", {-INF, -2, 0}, {1, -1, 0}, -2, INF, 0},
      /* powers: zero exponent, zero base, non-negative base, any base */
      {"x1 ^ x2", {-5, 0, 0}, {5, 0, 0}, 1, 1, 1},
      {"x1 ^ x2", {2, -1, 0}, {3, 4, 0}, 0, INF, 0},
      {"x1 ^ x2", {-1, -1, 0}, {3, 4, 0}, -INF, INF, 0},
      {"x1 ^ 2", {-3, 0, 0}, {2, 0, 0}, -INF, INF, 0},
      {"x1 ^ 3", {-3, 0, 0}, {2, 0, 0}, -INF, INF, 0},
      {"x1 ^ 0.5", {0, 0, 0}, {4, 0, 0}, 0, INF, 0},
      {"x1 ^ x2", {0, 2, 0}, {0, 3, 0}, 0, 0, 1},
      /* the evaluator gives 1 whenever the exponent is 0, 0 ^ 0 included */
      {"x1 ^ x2", {0, 0, 0}, {0, 0, 0}, 1, 1, 1},
      {"x1 ^ x2", {0, -1, 0}, {0, 1, 0}, 0, 1, 0},
      /* division: the examples of the rules, and divisors that contain 0 */
      {"x1 / x2", {2, 0, 0}, {3, 4, 0}, 0.5, INF, 0},
      {"x1 / x2", {2, 1, 0}, {3, INF, 0}, 0, 3, 0},
      {"x1 / x2", {2, -4, 0}, {3, 0, 0}, -INF, INF, 0},
      {"x1 / x2", {2, -1, 0}, {3, 1, 0}, -INF, INF, 0},
      {"x1 / x2", {-3, 0, 0}, {-2, 4, 0}, -INF, -0.5, 0},
      {"x1 / x2", {-3, 1, 0}, {2, 4, 0}, -3, 2, 0},
      {"x1 / x2", {2, -4, 0}, {3, -1, 0}, -3, -0.5, 0},
      {"x1 / x2", {0, -1, 0}, {0, 1, 0}, 0, 0, 1},
      {"x1 / x2", {0, 0, 0}, {0, 0, 0}, 0, 0, 1},
      /* sums and differences with infinite ends */
      {"x1 - x2", {0, 1, 0}, {INF, 2, 0}, -2, INF, 0},
      {"x1 + x2", {-INF, 1, 0}, {3, 2, 0}, -INF, 5, 0},
      {"- x1", {-INF, 0, 0}, {4, 0, 0}, -4, INF, 0},
      /* functions: their tabulated result intervals */
      {"LOG ( x1 )", {1, 0, 0}, {2, 0, 0}, -INF, INF, 0},
      {"LN ( x1 )", {-3, 0, 0}, {-1, 0, 0}, -INF, INF, 0},
      {"EXP ( x1 )", {-INF, 0, 0}, {INF, 0, 0}, 0, INF, 0},
      {"SQRT ( x1 )", {-4, 0, 0}, {-1, 0, 0}, 0, INF, 0},
      {"SIN ( x1 )", {-INF, 0, 0}, {INF, 0, 0}, -1, 1, 0},
      {"ABS ( x1 )", {-INF, 0, 0}, {INF, 0, 0}, 0, INF, 0},
      {"ARCSIN ( x1 )", {-5, 0, 0}, {5, 0, 0}, -1.5707963267948966, 1.5707963267948966, 0},
      {"EXP ( x1 )", {2, 0, 0}, {2, 0, 0}, 0, INF, 1},
      {"MAX ( x1 , x2 )", {2, 3, 0}, {2, 3, 0}, -INF, INF, 1},
      {"MIN ( x1 , x2 )", {2, 3, 0}, {2, 5, 0}, -INF, INF, 0},
      {"EXP ( x1 ) * x2", {0, 0, 0}, {1, 0, 0}, 0, 0, 1},
  };
  for (const bcase &c : cases) {
    int s = formula(c.text);
    ASSERT_GT(s, 0) << c.text;
    slp_formula_interval r = bounds(s, one(c.lo), one(c.up));
    EXPECT_EQ(r.lower, c.elo) << c.text << " lo " << c.lo[0] << "," << c.lo[1];
    EXPECT_EQ(r.upper, c.eup) << c.text << " lo " << c.lo[0] << "," << c.lo[1];
    EXPECT_EQ(r.fixed, (double)c.fixed) << c.text << " lo " << c.lo[0] << "," << c.lo[1];
  }
}

TEST_F(SlpPresolveFormula, ConstantAndEmptyFormulas) {
  int f = 0;
  ASSERT_EQ(slp_coef_store_tokens(p, {slpf::slp_tok_const(2.5), slpf::slp_tok_index(0, 0)}, &f), 0);
  int s = slp_coef_formula_first(p, f);
  slp_formula_interval r = bounds(s, one({0, 0, 0}), one({1, 1, 1}));
  EXPECT_EQ(r.lower, 2.5);
  EXPECT_EQ(r.upper, 2.5);
  EXPECT_EQ(r.fixed, 1.0);
}

/* A user function of fixed arguments is fixed but unbounded; append mode
 * pushes on top of what is there and reports through the stack only. */
TEST_F(SlpPresolveFormula, AppendModeAndStackGrowth) {
  int s = formula("x1 * x2 + x3");
  std::vector<double> lo = one({1, 2, 3}), up = one({1, 2, 4});
  stack.dim.used = 0;
  for (int k = 0; k < 3000; ++k)
    ASSERT_EQ(slp_presolve_formula_bounds(p, s, nullptr, 1, &stack.dim, &stack.items, lo.data(),
                                          up.data()),
              0);
  ASSERT_EQ(stack.dim.used, 3000u);
  EXPECT_EQ(stack.items[2999].lower, 5);
  EXPECT_EQ(stack.items[2999].upper, 6);
  EXPECT_EQ(stack.items[0].fixed, 0);
  slp_formula_interval r = bounds(s, lo, up);
  EXPECT_EQ(stack.dim.used, 1u);
  EXPECT_EQ(r.lower, 5);
}

/* ---- soundness on random formulas ---- */
namespace {

struct gen {
  std::mt19937 rng;
  explicit gen(unsigned seed) : rng(seed) {}
  double uni(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  std::string num() {
    /* no constant 0: the coefficient parser folds a division by a
     * constant into a factor, and 1/0 is not one */
    static const char *nums[] = {"4", "1", "2", "-1", "0.5", "3", "-2.5", "0.25"};
    return nums[pick(8)];
  }
  std::string leaf() { return pick(10) < 7 ? "x" + std::to_string(1 + pick(3)) : num(); }
  std::string expr(int depth) {
    if (depth == 0) return leaf();
    static const char *fn[] = {"EXP", "LN", "LOG10", "SQRT", "SIN", "COS", "ARCTAN", "ABS",
                               "ARCSIN", "ARCCOS", "SIGN", "LOG"};
    static const char *bin[] = {" + ", " - ", " * ", " / ", " ^ "};
    static const char *powers[] = {"2", "3", "-1", "-2", "0.5", "1.5", "0", "-0.5"};
    switch (pick(6)) {
      case 0: return std::string(fn[pick(12)]) + " ( " + expr(depth - 1) + " )";
      case 1: return "( " + expr(depth - 1) + " ) ^ " + powers[pick(8)];
      case 2: return "- ( " + expr(depth - 1) + " )";
      default: return "( " + expr(depth - 1) + " )" + bin[pick(5)] + "( " + expr(depth - 1) + " )";
    }
  }
  /* a box end: finite, infinite, or a degenerate (fixed) interval */
  void box(double *lo, double *up) {
    int k = pick(10);
    double a = uni(-4, 4), b = a + uni(0, 5);
    if (k == 0) b = a;                 /* fixed */
    if (k == 1) a = b = 0;             /* fixed at zero */
    if (k == 2) a = 0, b = uni(0, 5);  /* touching zero */
    if (k == 3) a = -uni(0, 5), b = 0;
    *lo = k == 4 ? -INF : a;
    *up = k == 5 ? INF : b;
  }
};

}  // namespace

TEST_F(SlpPresolveFormula, RandomFormulasContainEveryEvaluatedValue) {
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  int checked = 0;
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    gen g(seed * 2654435761u);
    std::string text = g.expr(1 + g.pick(3));
    int s = formula(text, 0, (int)(seed % 3));
    if (s <= 0) continue;
    std::vector<double> lo(4, 0), up(4, 0);
    for (int c = 1; c <= 3; ++c) g.box(&lo[c], &up[c]);
    slp_formula_interval r = bounds(s, lo, up);
    ASSERT_LE(r.lower, r.upper) << text;
    double first = 0;
    for (int k = 0; k < 60; ++k) {
      for (int c = 1; c <= 3; ++c) {
        double a = std::max(lo[c], -1e6), b = std::min(up[c], 1e6);
        /* the ends themselves, zero when inside, and points between */
        int w = g.pick(6);
        cols[c].value = w == 0 ? a : w == 1 ? b : (w == 2 && a <= 0 && b >= 0) ? 0 : g.uni(a, b);
      }
      double v = 0;
      ASSERT_EQ(slp_evaluate_formula(p, s, &v), 0) << text;
      bool ok = inside(v, r.lower, r.upper, 1e-12);
      EXPECT_TRUE(ok) << text << " = " << v << " not in [" << r.lower << ", " << r.upper
                      << "] at " << cols[1].value << ", " << cols[2].value << ", "
                      << cols[3].value << " in [" << lo[1] << "," << up[1] << "] [" << lo[2]
                      << "," << up[2] << "] [" << lo[3] << "," << up[3] << "]";
      if (!ok) break;
      if (r.fixed == 1.0) {
        if (k == 0) first = v;
        EXPECT_EQ(v, first) << text << " is fixed but varies";
        if (v != first) break;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 50000);
}

/* An extended variable array as a function's arguments: its items (two
 * columns and a formula item) take one entry each, and the result is fixed
 * only when every item is. */
TEST_F(SlpPresolveFormula, ExtendedVariableArrayItems) {
  int t[] = {71, 72, 0, 71, 72, 0, 73, 4, 1, 31, 0};
  double v[] = {4, 1, 0, 4, 2, 0, 0, 3, 2, 3, 0};
  int starts[] = {0, 11};
  ASSERT_EQ(TSLPloadxvs(p, 1, starts, 1, t, v), 0);
  int f = 0;
  ASSERT_EQ(slp_coef_store_tokens(p, {slpf::slp_tok_index(slpf::TSLP_TOKEN_RIGHTBRACKET, 0),
                                      slpf::slp_tok_index(slpf::TSLP_TOKEN_XV, 1),
                                      slpf::slp_tok_index(slpf::TSLP_TOKEN_INTLFUNC, 34),
                                      slpf::slp_tok_index(0, 0)},
                                  &f),
            0);
  int s = slp_coef_formula_first(p, f);
  slp_col *cols = slp_items<slp_col>(p, A_COLS);
  cols[1].value = 1;
  cols[2].value = 5;
  cols[3].value = 4;
  int nitems = -1;
  ASSERT_EQ(TSLPgetxv(p, 1, &nitems), 0);
  ASSERT_EQ(nitems, 3);
  std::vector<double> xvv(3);
  EXPECT_EQ(slp_xv_values(p, 1, xvv.data(), 3), 3);
  EXPECT_EQ(xvv, (std::vector<double>{1, 5, 8}));   /* x1, x2, x3 * 2 */
  slp_formula_interval r = bounds(s, one({1, 5, 4}), one({1, 5, 4}));
  EXPECT_EQ(r.fixed, 1.0);
  r = bounds(s, one({1, 5, 0}), one({1, 5, 4}));
  EXPECT_EQ(r.fixed, 0.0);
  EXPECT_EQ(r.lower, -INF);
  EXPECT_EQ(r.upper, INF);
  /* the items alone */
  unsigned used = 0;
  std::vector<double> lo = one({1, 2, 0}), up = one({3, 2, 4});
  ASSERT_EQ(slp_presolve_xv_bounds(p, 1, &used, &stack.dim, &stack.items, lo.data(), up.data()), 0);
  ASSERT_EQ(used, 3u);
  EXPECT_EQ(stack.items[0].lower, 1);
  EXPECT_EQ(stack.items[0].upper, 3);
  EXPECT_EQ(stack.items[0].fixed, 0);
  EXPECT_EQ(stack.items[1].fixed, 1);
  EXPECT_EQ(stack.items[2].lower, 0);
  EXPECT_EQ(stack.items[2].upper, 8);
}

/* The formula of an eliminated column, embedded in another, takes one
 * entry holding its own interval. */
TEST_F(SlpPresolveFormula, EmbeddedFormulaTakesItsInterval) {
  using namespace slpf;
  int inner = 0, outer = 0;
  ASSERT_EQ(slp_coef_store_tokens(p, {slp_tok_index(TSLP_TOKEN_COLUMN, 1), slp_tok_const(2),
                                      slp_tok_index(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_TIMES),
                                      slp_tok_index(0, 0)},
                                  &inner),
            0);
  ASSERT_EQ(slp_coef_store_tokens(p, {slp_tok_index(TSLP_TOKEN_ELIMINATED, inner, 1),
                                      slp_tok_index(TSLP_TOKEN_COLUMN, 2),
                                      slp_tok_index(TSLP_TOKEN_OPERATOR, TSLP_OPERATOR_MINUS),
                                      slp_tok_index(0, 0)},
                                  &outer),
            0);
  slp_formula_interval r = bounds(slp_coef_formula_first(p, outer), one({1, 0, 0}), one({3, 1, 0}));
  EXPECT_EQ(r.lower, 1);
  EXPECT_EQ(r.upper, 6);
  EXPECT_EQ(r.fixed, 0.0);
  EXPECT_EQ(stack.dim.used, 1u);
}
