/* Formula transformations: a table of row formulas, each checked by
 * evaluating the row before and after at random points. Before, the row's
 * function is its linear part plus its formula minus its right-hand side;
 * after, the same point with every added column at its defining value (an
 * absolute-value column at |a|, a moved-linear-part column at h minus the
 * linear part) must give the transformed row the same function, satisfy
 * every added row, and leave no formula term where one was converted.
 * Formulas that must stay (quadratic, wrong shape or sign, rows of type G,
 * N or the objective transfer row, presolve level 3) keep their term. */
#include "presolve_fixture.h"

#include "../../coef/coef.h"
#include "../../formula/formula.h"

#include <cmath>
#include <random>

namespace {
const double INF = 1e20;
const int LEVEL = 12402;

struct Case {
  const char *what;
  const char *type;
  double rhs;
  std::vector<double> lin;   /* linear part over x1..x3 */
  const char *formula;
  bool converted;
  int added_cols, added_rows;
  const char *message;
  int level = 4;
};

const Case cases[] = {
    {"constant", "L", 10, {1, 0, 0}, "3", true, 0, 0, "Removed 1 constant expressions"},
    {"constant in an equality", "E", 2, {1, 1, 0}, "2 * 3 - 1", true, 0, 0,
     "Removed 1 constant expressions"},
    {"linear", "L", 5, {1, 1, 0}, "2 * x1 + 1", true, 0, 0,
     "Converted 1 formulas to linear constraints"},
    {"linear in a greater row", "G", -1, {0, 0, 1}, "x1 - 3 * x2 + 0.5 * x3", true, 0, 0,
     "Converted 1 formulas to linear constraints"},
    {"product stays", "E", 1, {0, 0, 1}, "x1 * x2", false, 0, 0, nullptr},
    {"square stays", "L", 4, {0, 0, 0}, "x1 ^ 2 + 2 * x1", false, 0, 0, nullptr},
    {"abs of a difference", "L", 3, {0, 0, 0}, "ABS ( x1 - x2 )", true, 1, 2,
     "Linearized 1 formulas with absolute value functions"},
    {"constant times abs", "L", 3, {0, 0, 0}, "2 * ABS ( x1 )", true, 1, 2,
     "Linearized 1 formulas with absolute value functions"},
    {"abs times constant", "L", 3, {0, 0, 0}, "ABS ( x1 ) * 2", true, 1, 2,
     "Linearized 1 formulas with absolute value functions"},
    {"abs with an offset", "L", 0, {0, 0, 1}, "ABS ( x1 + 2 * x2 - 1 )", true, 1, 2,
     "Linearized 1 formulas with absolute value functions"},
    {"abs with a linear part", "L", 10, {0, 1, 1}, "ABS ( x1 )", true, 2, 3,
     "Linearized 1 formulas with absolute value functions"},
    {"abs whose linear part may exceed the rhs stays", "L", 4, {0, 1, 1}, "ABS ( x1 )", false, 0,
     0, nullptr},
    {"negative factor stays", "L", 3, {0, 0, 0}, "-2 * ABS ( x1 )", false, 0, 0, nullptr},
    {"abs of a product stays", "L", 3, {0, 0, 0}, "ABS ( x1 * x2 )", false, 0, 0, nullptr},
    {"abs in a greater row stays", "G", 1, {0, 0, 0}, "ABS ( x1 )", false, 0, 0, nullptr},
    {"abs at level 3 stays", "L", 3, {0, 0, 0}, "ABS ( x1 - x2 )", false, 0, 0, nullptr, 3},
    {"free row stays", "N", 0, {1, 0, 0}, "3", false, 0, 0, nullptr},
    {"sqrt stays", "L", 5, {0, 0, 0}, "SQRT ( x1 ^ 2 + x2 ^ 2 )", false, 0, 0, nullptr},
};
}  // namespace

class SlpPresolveTransform : public PresolveTest, public ::testing::WithParamInterface<Case> {
 protected:
  int eq() {
    int e = -1;
    EXPECT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &e), 0);
    return e;
  }
  /* the value of a coefficient's formula at x (1-based column values) */
  double formula_value(int row1, const std::vector<double> &x) {
    int k = slp_coef_find(p, row1, eq() + 1);
    if (k <= 0) return 0;
    slp_col *c = slp_items<slp_col>(p, A_COLS);
    for (size_t j = 1; j < x.size() && (int)j <= slp_ncols(p); ++j) c[j].value = x[j];
    slpf::slpf_host h;
    slp_coef_host(p, &h);
    slpf::slp_formula_store &s = slp_formula_store_of(p);
    double v = 0;
    std::vector<slpf::slp_stack_entry> st;
    int start = slp_coef_formula_first(p, slp_coefs(p)[k].formula);
    EXPECT_EQ(slpf::slp_evaluate_tokens(&h, &s, &s.tokens[(size_t)start], 0, &v, 0, st), 0);
    return v;
  }
  /* linear activity minus rhs of every row at x (0-based rows) */
  std::vector<double> linear_rows(const std::vector<double> &x, std::string &types) {
    int m = slp_nrows(p), n = slp_ncols(p);
    std::vector<double> g((size_t)m, 0), rhs((size_t)m);
    types.assign((size_t)m, ' ');
    EXPECT_EQ(TRNSgetrowtype(o, &types[0], 0, m - 1), 0);
    EXPECT_EQ(TRNSgetrhs(o, rhs.data(), 0, m - 1), 0);
    for (int r = 0; r < m; ++r) {
      int nz = 0, st[2];
      std::vector<int> c((size_t)n + 1);
      std::vector<double> v((size_t)n + 1);
      EXPECT_EQ(TRNSgetrows(o, st, c.data(), v.data(), n + 1, &nz, r, r), 0);
      for (int e = 0; e < nz; ++e) g[(size_t)r] += v[(size_t)e] * x[(size_t)c[(size_t)e] + 1];
      g[(size_t)r] -= rhs[(size_t)r];
    }
    return g;
  }
};

TEST_P(SlpPresolveTransform, SameRowFunctionAtRandomPoints) {
  const Case &c = GetParam();
  SCOPED_TRACE(c.what);
  std::vector<double> dense = c.lin;
  load(3, 1, c.type, {c.rhs}, dense, {-4, -4, -4}, {4, 4, 4});
  ASSERT_EQ(TSLPchgccoef(p, 0, eq(), nullptr, c.formula), 0) << c.formula;
  slp_ic(p, LEVEL) = c.level;
  int cols0 = slp_ncols(p), rows0 = slp_nrows(p);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-4, 4);
  std::vector<std::vector<double>> points;
  std::vector<double> before, fvals;
  for (int s = 0; s < 20; ++s) {
    std::vector<double> x((size_t)cols0 + 1, 0);
    for (int j = 1; j <= 3; ++j) x[(size_t)j] = u(rng);
    x[(size_t)eq() + 1] = 1;
    std::string t;
    fvals.push_back(formula_value(1, x));
    before.push_back(linear_rows(x, t)[0] + fvals.back());
    points.push_back(x);
  }
  ASSERT_EQ(slp_transform_formulas(p, 1), 0) << log();
  EXPECT_EQ(slp_coef_find(p, 1, eq() + 1) == 0, c.converted) << log();
  EXPECT_EQ(slp_ncols(p) - cols0, c.added_cols);
  EXPECT_EQ(slp_nrows(p) - rows0, c.added_rows);
  if (c.message) { EXPECT_EQ(said(c.message), 1) << log(); }
  if (!c.converted) { EXPECT_EQ(log(), ""); }
  for (size_t s = 0; s < points.size(); ++s) {
    std::vector<double> x = points[s];
    x.resize((size_t)slp_ncols(p) + 1, 0);
    /* the added columns at their defining values: t first (when the linear
     * part moved), then z */
    int added = slp_ncols(p) - cols0;
    if (added > 0) {
      /* |a| = formula value / factor */
      double f = fvals[s];
      std::string what = c.what;
      double factor = what == "constant times abs" || what == "abs times constant" ? 2 : 1;
      x[(size_t)slp_ncols(p)] = f / factor;
      if (added == 2) {
        double l = 0;
        for (int j = 1; j <= 3; ++j) l += c.lin[(size_t)j - 1] * points[s][(size_t)j];
        x[(size_t)cols0 + 1] = c.rhs - l;
      }
    }
    std::string types;
    std::vector<double> g = linear_rows(x, types);
    double after = g[0] + formula_value(1, x);
    EXPECT_NEAR(after, before[s], 1e-9 * std::max(1.0, std::fabs(before[s])));
    for (size_t r = 1; r < g.size(); ++r) {
      if (types[r] == 'E') { EXPECT_NEAR(g[r], 0, 1e-9); }
      if (types[r] == 'G') { EXPECT_GE(g[r], -1e-9); }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SlpPresolveTransform, ::testing::ValuesIn(cases));

/* The objective transfer row keeps even a constant term. */
TEST_F(PresolveTest, TransformLeavesTheObjectiveTransferRow) {
  load(2, 1, "L", {10}, {1, 0}, {0, 0}, {5, 5});
  int e = -1;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &e), 0);
  ASSERT_EQ(TSLPchgccoef(p, 0, e, nullptr, "3"), 0);
  slp_ia(p, TSLP_OBJTRANSFERROW) = 1;
  ASSERT_EQ(slp_transform_formulas(p, 1), 0);
  EXPECT_GT(slp_coef_find(p, 1, e + 1), 0);
}

/* A row with a quadratic matrix of the optimizer keeps all its formula
 * terms, constant ones included; the eliminations do nothing at all. */
TEST_F(PresolveTest, QuadraticRowKeepsItsFormulasAndStopsEliminations) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, 8035, 0);
  int start[3] = {0, 2, 2}, rows[2] = {0, 1};
  double vals[2] = {1, 1}, rhs[2] = {10, 0}, obj[2] = {0, 0}, lb[2] = {-1e20, 0},
         ub[2] = {1e20, 5};
  int qrow = 0, nterms = 1, q1 = 1, q2 = 1;
  double qv = 1;
  ASSERT_EQ(TRNSloadqcqp(o, "q", 2, 2, "LE", rhs, nullptr, obj, start, nullptr, rows, vals, lb,
                         ub, 0, nullptr, nullptr, nullptr, 1, &qrow, &nterms, &q1, &q2, &qv),
            0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, [](TSLPprob, void *d, const char *t, int n, int ty) {
              if (ty >= 0) ((std::vector<std::pair<std::string, int>> *)d)->push_back({std::string(t, (size_t)n), ty});
            }, &msgs), 0);
  int e = -1;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &e), 0);
  ASSERT_EQ(TSLPchgccoef(p, 0, e, nullptr, "3"), 0);
  int col = 0, drow = 1;
  ASSERT_EQ(TSLPaddvars(p, 1, &col, nullptr, &drow, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(slp_transform_formulas(p, 1), 0);
  EXPECT_GT(slp_coef_find(p, 1, e + 1), 0);
  double r = 0;
  ASSERT_EQ(TRNSgetrhs(o, &r, 0, 0), 0);
  EXPECT_EQ(r, 10);
  ASSERT_EQ(slp_eliminate(p), 0);
  EXPECT_EQ(p->dims[D_EMBED].used, 0u);
  EXPECT_EQ(said("Eliminations are disabled due to direct TRNS quadratic expressions"), 1) << log();
}

/* A linear formula on a column that carries an SLP coefficient of the same
 * row stays a formula: that column's matrix entry is the coefficient's. */
TEST_F(PresolveTest, LinearFormulaOnAColumnWithACoefficientStays) {
  load(2, 1, "L", {5}, {0, 0}, {-4, -4}, {4, 4});
  int e = -1;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &e), 0);
  ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "x2"), 0);
  ASSERT_EQ(TSLPchgccoef(p, 0, e, nullptr, "2 * x1 + 1"), 0);
  ASSERT_EQ(slp_transform_formulas(p, 1), 0);
  EXPECT_GT(slp_coef_find(p, 1, e + 1), 0);
  EXPECT_GT(slp_coef_find(p, 1, 1), 0);
}
