/* Row reductions of the presolve passes: the edge table (singletons,
 * zero and nonzero right-hand sides, coefficient singletons, determined
 * columns, range rows), the coefficient singleton with a negative
 * remainder or a negative coefficient range (which must not cut off
 * feasible points), and the soundness property: on random rows with
 * linear and nonlinear terms no derived bound excludes a feasible point
 * sampled inside the box. */
#include "presolve_fixture.h"

#include "../../coef/coef.h"

#include <cmath>
#include <random>

namespace {
const double INF = 1e20;
}

class SlpPresolveRows : public PresolveTest {
 protected:
  void TearDown() override {
    if (p) slp_presolve_work_free(p, &w);
    PresolveTest::TearDown();
  }
  void start(int detail = 6) {
    slp_ic(p, TSLP_LOG) = detail;
    ASSERT_EQ(slp_presolve_work_init(p, &w), 0);
  }
  int rows() { return slp_presolve_rows(p, &w); }
  slp_presolve_work w;
};

TEST_F(SlpPresolveRows, LinearSingletonOfAnEqualityFixesTheColumn) {
  load(2, 1, "E", {7}, {2, 3}, {0, 1}, {10, 1});
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(w.lo[1], 2);
  EXPECT_EQ(w.up[1], 2);
  EXPECT_TRUE(w.marks[1] & SLP_PM_FIXED);
  EXPECT_EQ(said("Singleton r1 New FX x1 2 << 2"), 1) << log();
}

TEST_F(SlpPresolveRows, RoomOfALessRowBoundsEveryColumnOrFixesThem) {
  load(2, 1, "L", {4}, {1, 1}, {0, 0}, {10, 10});
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(w.up[1], 4);
  EXPECT_EQ(w.up[2], 4);
  EXPECT_EQ(said("NonZero RHS r1 (4.000000e+00) New UP x1 from 10 to 4"), 1) << log();
  TearDown();
  SetUp();
  load(2, 1, "L", {0}, {1, 1}, {0, 0}, {10, 10});
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(w.up[1], 0);
  EXPECT_EQ(w.up[2], 0);
  EXPECT_TRUE(w.marks[2] & SLP_PM_FIXED);
  EXPECT_EQ(said("Zero RHS r1 New FX x2 to 0"), 1) << log();
}

TEST_F(SlpPresolveRows, GreaterRowThatCanOnlyRiseIsLeftAlone) {
  load(2, 1, "G", {0}, {1, 1}, {0, 0}, {10, 10});
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(w.up[1], 10);
  EXPECT_EQ(w.changed, 0);
}

/* f(z) x = 5 with f in [1, 2], x in [0, 100] */
TEST_F(SlpPresolveRows, CoefficientSingletonOfAnEquality) {
  load(2, 1, "E", {5}, {0, 0}, {0, 1}, {100, 2});
  ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "x2"), 0);
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(w.lo[1], 2.5);
  EXPECT_EQ(w.up[1], 5);
  EXPECT_EQ(said("Nonzero coef r1 x1 New LO 1e-09 << 100"), 1) << log();
  EXPECT_EQ(said("Singleton r1 New UP x1 1e-09 << 5"), 1) << log();
  EXPECT_EQ(said("Singleton r1 New LO x1 2.5 << 5"), 1) << log();
  int f = slp_coefs(p)[1].formula;
  EXPECT_EQ(w.nonzero_formula[(size_t)f], 1);
}

/* The remainder's sign and the range's sign both matter: f x = -5 with f
 * in [1, 2] puts x in [-5, -2.5] (dividing by the low end alone would
 * cross the bounds and fix x at -2.5, cutting off x = -5, f = 1), and
 * f x <= 5 with f in [-2, -1] gives x >= -5, not x >= -2.5. */
TEST_F(SlpPresolveRows, CoefficientSingletonKeepsEveryFeasiblePoint) {
  struct rcase {
    const char *type;
    double rhs, flo, fup, elo, eup;
  } cases[] = {
      {"E", -5, 1, 2, -5, -2.5},
      {"E", 5, -2, -1, -5, -2.5},
      {"E", -5, -2, -1, 2.5, 5},
      {"L", 5, -2, -1, -5, 100},
      {"L", -5, 1, 2, -100, -2.5},
      {"L", 5, 1, 2, -100, 5},
      {"G", 5, 1, 2, 2.5, 100},
      {"G", -5, 1, 2, -5, 100},
      {"G", 5, -2, -1, -100, -2.5},
      {"G", -5, -2, -1, -100, 5},
      /* a range touching 0: f = 0 satisfies 0 = 0 for any x; f -> 0 sends
       * the quotient to an infinity */
      {"E", 0, 0, 2, -100, 100},
      {"L", -5, 0, 2, -100, -2.5},
      {"G", 5, 0, 2, 2.5, 100},
  };
  for (const rcase &c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.rhs) + " [" +
                 std::to_string(c.flo) + "," + std::to_string(c.fup) + "]");
    load(2, 1, c.type, {c.rhs}, {0, 0}, {-100, c.flo}, {100, c.fup});
    ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "x2"), 0);
    start();
    ASSERT_EQ(rows(), 0);
    EXPECT_NEAR(w.lo[1], c.elo, 1e-12);
    EXPECT_NEAR(w.up[1], c.eup, 1e-12);
    EXPECT_LE(w.lo[1], w.up[1]);
    /* the extreme feasible points stay inside */
    for (double f : {c.flo, c.fup}) {
      double x = c.rhs / f;
      if (x >= -100 && x <= 100) {
        EXPECT_GE(x, w.lo[1]);
        EXPECT_LE(x, w.up[1]);
      }
    }
    TearDown();
    SetUp();
  }
}

/* The base of a coefficient term f*x is its true extreme over the box:
 * with x able to be negative the smallest product is not lo * min(f), and
 * with f negative the term's largest value lies at x = lo. Taking those
 * would bound x1 by 3 in the first row (x1 = 7, x2 = 3, x3 = -2 is
 * feasible) and fix x1 at 0 in the second (x1 = 5, x2 = 3, x3 = -2). */
TEST_F(SlpPresolveRows, CoefficientTermBaseIsItsTrueExtreme) {
  load(3, 1, "L", {1}, {1, 0, 0}, {0, 1, -2}, {10, 3, 1});
  ASSERT_EQ(TSLPchgccoef(p, 0, 2, nullptr, "x2"), 0);
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(w.up[1], 7);
  TearDown();
  SetUp();
  load(3, 1, "G", {-1}, {-1, 0, 0}, {0, 1, -2}, {10, 3, 1});
  ASSERT_EQ(TSLPchgccoef(p, 0, 2, nullptr, "- x2"), 0);
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(w.up[1], 10);
  EXPECT_FALSE(w.marks[1] & SLP_PM_FIXED);
  EXPECT_EQ(w.lo[3], -2);
  EXPECT_EQ(w.up[3], 1);
}

TEST_F(SlpPresolveRows, CoefficientOfBothSignsGivesNoSingleton) {
  load(2, 1, "E", {5}, {0, 0}, {0, -1}, {100, 1});
  ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "x2"), 0);
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(w.lo[1], 0);
  EXPECT_EQ(w.up[1], 100);
}

TEST_F(SlpPresolveRows, DeterminingRowWithoutFreeTermFixesAtTheClippedInitialValue) {
  load(2, 1, "E", {3}, {0, 1}, {0, 3}, {10, 3});
  int v = slp_make_var(p, 0);
  ASSERT_GT(v, 0);
  slp_var *var = slp_var_of(p, 0);
  var->drow = 1;
  var->iv = 12;
  var->flags |= 0x4;
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(w.lo[1], 10);
  EXPECT_EQ(w.up[1], 10);
  EXPECT_EQ(slp_var_of(p, 0)->iv, 10);
  EXPECT_EQ(w.marks[1] & (SLP_PM_FIXED | SLP_PM_DETERMINED), SLP_PM_FIXED | SLP_PM_DETERMINED);
  EXPECT_EQ(w.fixed_drows, 1);
  EXPECT_EQ(said("Fixed DR r1 - fix col x1 to 10"), 1) << log();
}

TEST_F(SlpPresolveRows, RangeRowIsAnalysedAsLessThenGreater) {
  load(2, 1, "R", {10}, {1, 1}, {0, 0}, {20, 20}, {4});
  slp_ic(p, SLP_C_PRESOLVEDEBUG) = 1;
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(w.up[1], 10);
  EXPECT_EQ(said("sense=1 Const=2 Coef=0 RHS=10 Net=10"), 1) << log();
  EXPECT_EQ(said("sense=1 Const=2 Coef=0 RHS=6 Net=6"), 1) << log();
}

TEST_F(SlpPresolveRows, FixedFormulaIsFlaggedConstantOnce) {
  load(2, 1, "L", {10}, {0, 0}, {0, 2}, {10, 2});
  ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "x2 * 3"), 0);
  start();
  ASSERT_EQ(rows(), 0);
  EXPECT_TRUE(slp_coefs(p)[1].flags & 0x4);
  EXPECT_EQ(said("r1 x1 fixed formula 6 << 6 [1]"), 1) << log();
  /* a constant coefficient 6 on x1 <= 10: a linear singleton */
  EXPECT_NEAR(w.up[1], 10.0 / 6, 1e-15);
  ASSERT_EQ(rows(), 0);
  EXPECT_EQ(said("fixed formula"), 1);
}

/* ---- soundness on random rows ---- */
namespace {

struct rgen {
  std::mt19937 rng;
  explicit rgen(unsigned s) : rng(s) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  double uni(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
  std::string col(int n) { return "x" + std::to_string(1 + pick(n)); }
  std::string formula(int n) {
    static const char *f[] = {"%a", "%a * %b", "%a + 2", "EXP ( %a )", "%a ^ 2", "2 - %a",
                              "%a / ( %b ^ 2 + 1 )", "SQRT ( %a )", "- %a", "%a * %a + 1"};
    std::string s = f[pick(10)];
    for (size_t k; (k = s.find("%a")) != std::string::npos;) s.replace(k, 2, col(n));
    for (size_t k; (k = s.find("%b")) != std::string::npos;) s.replace(k, 2, col(n));
    return s;
  }
};

}  // namespace

TEST_F(SlpPresolveRows, RandomRowsKeepEveryFeasibleSample) {
  int kept = 0, reduced = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    rgen g(seed * 40503u + 7u);
    int n = 2 + g.pick(3), m = 1 + g.pick(2);
    std::vector<double> lb, ub, dense, rhs, range;
    std::string types;
    for (int j = 0; j < n; ++j) {
      double a = g.pick(7) - 3;
      double b = g.pick(6) == 0 ? a : a + 1 + g.pick(4);
      lb.push_back(g.pick(8) == 0 ? -INF : a);
      ub.push_back(g.pick(8) == 0 ? INF : b);
    }
    for (int r = 0; r < m; ++r) {
      bool nonlinear_only = g.pick(3) == 0;   /* a row of coefficient terms only */
      for (int j = 0; j < n; ++j)
        dense.push_back(!nonlinear_only && g.pick(3) == 0 ? g.pick(7) - 3 : 0);
      types += "LGR"[g.pick(3)];
      rhs.push_back(g.pick(13) - 4);
      range.push_back(types.back() == 'R' ? g.pick(4) : 0);
    }
    ASSERT_NO_FATAL_FAILURE(load(n, m, types.c_str(), rhs, dense, lb, ub, range));
    struct cterm { int row, col; std::string f; };
    std::vector<cterm> terms;
    for (int r = 0; r < m; ++r)
      for (int k = dense[(size_t)(r * n)] == 0 && g.pick(2) ? 1 : g.pick(3); k > 0; --k) {
        cterm t{r, g.pick(n), g.formula(n)};
        bool dup = false;
        for (auto &u : terms) dup = dup || (u.row == t.row && u.col == t.col);
        if (dup) continue;
        ASSERT_EQ(TSLPchgccoef(p, t.row, t.col, nullptr, t.f.c_str()), 0) << t.f;
        terms.push_back(t);
      }
    start(0);
    for (int pass = 0; pass < 4; ++pass) {
      w.changed = 0;
      ASSERT_EQ(rows(), 0);
      for (int j = 1; j <= n; ++j)
        if (w.up[(size_t)j] <= w.lo[(size_t)j] + 1e-12) w.marks[(size_t)j] |= SLP_PM_FIXED;
      if (!w.changed) break;
    }
    for (int j = 1; j <= n; ++j)
      reduced += w.lo[(size_t)j] != lb[(size_t)j - 1] || w.up[(size_t)j] != ub[(size_t)j - 1];
    /* feasible samples of the original box */
    slp_col *cols = slp_items<slp_col>(p, A_COLS);
    slp_coef *cf = slp_coefs(p);
    for (int s = 0; s < 400; ++s) {
      std::vector<double> x((size_t)n + 1);
      for (int j = 1; j <= n; ++j) {
        double a = std::max(lb[(size_t)j - 1], -50.0), b = std::min(ub[(size_t)j - 1], 50.0);
        int k = g.pick(5);
        x[(size_t)j] = k == 0 ? a : k == 1 ? b : (k == 2 && a <= 0 && b >= 0) ? 0
                     : k == 3 ? std::round(g.uni(a, b)) : g.uni(a, b);
        if (x[(size_t)j] < a || x[(size_t)j] > b) x[(size_t)j] = a;
        cols[j].value = x[(size_t)j];
      }
      bool feasible = true;
      for (int r = 0; r < m && feasible; ++r) {
        double act = 0;
        for (int j = 1; j <= n; ++j) act += dense[(size_t)(r * n + j - 1)] * x[(size_t)j];
        for (int k = 1; k <= slp_ncoefs(p); ++k) {
          if (cf[k].row != r + 1) continue;
          double v = 0;
          ASSERT_EQ(slp_evaluate_formula(p, slp_coef_formula_first(p, cf[k].formula), &v), 0);
          act += v * x[(size_t)cf[k].col];
        }
        char t = types[(size_t)r];
        double h = rhs[(size_t)r];
        if ((t == 'L' || t == 'R') && act > h) feasible = false;
        if (t == 'G' && act < h) feasible = false;
        if (t == 'R' && act < h - range[(size_t)r]) feasible = false;
      }
      if (!feasible) continue;
      ++kept;
      for (int j = 1; j <= n; ++j) {
        double lo = w.lo[(size_t)j], up = w.up[(size_t)j], v = x[(size_t)j];
        EXPECT_TRUE(v >= lo - 1e-9 * (1 + std::fabs(lo)) && v <= up + 1e-9 * (1 + std::fabs(up)))
            << "seed " << seed << " x" << j << " = " << v << " outside [" << lo << ", " << up
            << "]\n" << log();
      }
    }
    slp_presolve_work_free(p, &w);
    w = slp_presolve_work();
    TearDown();
    SetUp();
  }
  EXPECT_GT(kept, 2000);
  EXPECT_GT(reduced, 30);
}
