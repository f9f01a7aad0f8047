/* Eliminations by substitution: the choice rules (free, continuous, no
 * objective term, an equality determining row, pivot at least the
 * tolerance, a column its own row's formula does not use, columns of rows
 * chosen before), the substitution formulas and their shape, linear and
 * formula substitutions, the two presolve levels with their row and column
 * maps, and the oracle: small nonlinear problems solved once as given and
 * once eliminated reach the same optimum, and the eliminated variables'
 * values computed back from their formulas agree with the plain solve. */
#include "presolve_fixture.h"

#include "../../coef/coef.h"
#include "../../formula/formula.h"

#include <cmath>
#include <random>

namespace {
const double INF = 1e20;
const int ELIMTOL = 12206, LEVEL = 12402, ELIMINATIONS = 12090, PRESOLVE = 12344;
}

class SlpPresolveElim : public PresolveTest {
 protected:
  /* SLP variables on columns (0-based) with determining rows (-1 none) */
  void vars(std::vector<int> cols, std::vector<int> drows) {
    ASSERT_EQ(TSLPaddvars(p, (int)cols.size(), cols.data(), nullptr, drows.data(), nullptr,
                          nullptr, nullptr, nullptr),
              0);
  }
  int eq() {
    int e = -1;
    EXPECT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &e), 0);
    return e;
  }
  /* the value of column j (1-based) and an evaluated formula */
  double eval_formula(int f, const std::vector<double> &x) {
    slp_col *c = slp_items<slp_col>(p, A_COLS);
    for (size_t j = 1; j < x.size(); ++j) c[j].value = x[j];
    slpf::slpf_host h;
    slp_coef_host(p, &h);
    slpf::slp_formula_store &s = slp_formula_store_of(p);
    for (auto &fr : s.formulas) fr.flags &= ~0x1000;
    double v = 0;
    std::vector<slpf::slp_stack_entry> st;
    EXPECT_EQ(slpf::slp_evaluate_tokens(&h, &s, &s.tokens[(size_t)s.formulas[(size_t)f].start],
                                        0, &v, 0, st),
              0);
    for (auto &fr : s.formulas) fr.flags &= ~0x1000;
    return v;
  }
  std::vector<slp_embedform> items() {
    std::vector<slp_embedform> out;
    slp_embedform *e = slp_items<slp_embedform>(p, A_EMBED);
    for (unsigned k = 1; k <= p->dims[D_EMBED].used; ++k) out.push_back(e[k]);
    return out;
  }
  double entry(int row, int col) {
    int nz = 0, st[2];
    std::vector<int> c(64);
    std::vector<double> v(64);
    EXPECT_EQ(TRNSgetrows(o, st, c.data(), v.data(), 64, &nz, row, row), 0);
    for (int k = 0; k < nz; ++k)
      if (c[(size_t)k] == col) return v[(size_t)k];
    return 0;
  }
  std::string text(int row, int col) {
    char buf[512] = "";
    EXPECT_EQ(TSLPgetccoef(p, row, col, nullptr, buf, sizeof buf), 0);
    return buf;
  }
  char rowtype(int r) {
    char t = 0;
    EXPECT_EQ(TRNSgetrowtype(o, &t, r, r), 0);
    return t;
  }
};

/* r1: x1 + x2*x3 = 5 defines x1 (pivot 1), r2: 3 x1 + x4 <= 7 */
TEST_F(SlpPresolveElim, DefinitionAndLinearSubstitution) {
  load(4, 2, "EL", {5, 7}, {1, 0, 0, 0, 3, 0, 0, 1}, {-INF, 0, 0, 0}, {INF, 5, 5, 5});
  formula("x2 * x3", 0, eq());
  vars({0, 1, 2, 3}, {0, -1, -1, -1});
  slp_ic(p, LEVEL) = 3;
  slp_ic(p, TSLP_LOG) = 5;
  ASSERT_EQ(slp_eliminate(p), 0) << log();
  auto e = items();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].col, 1);
  EXPECT_EQ(said("  Eliminating variable x1 on row r1"), 1) << log();
  EXPECT_EQ(slp_ia(p, ELIMINATIONS), 1);
  EXPECT_EQ(rowtype(0), 'N');
  EXPECT_EQ(entry(0, 0), -1.0);
  EXPECT_EQ(entry(0, 1) + entry(0, 2) + entry(0, 3), 0.0);
  /* x1 = (x2*x3 - 5) / (-1) */
  EXPECT_NEAR(eval_formula(e[0].formula, {0, 0, 2, 3, 0}), -1.0, 1e-12);
  /* r2 keeps x4, loses x1 and gets 3 * x1 with x1 an embedded reference */
  EXPECT_EQ(entry(1, 0), 0.0);
  EXPECT_EQ(entry(1, 3), 1.0);
  int k = slp_coef_find(p, 2, eq() + 1);
  ASSERT_GT(k, 0);
  const ftok *t = slp_coef_tokens(p) + slp_coef_formula_first(p, slp_coefs(p)[k].formula);
  bool embedded = false;
  for (int i = 0; t[i].type != slpf::TSLP_TOKEN_END; ++i) {
    EXPECT_NE(t[i].type, slpf::TSLP_TOKEN_COLUMN);
    if (t[i].type == slpf::TSLP_TOKEN_ELIMINATED) {
      embedded = true;
      EXPECT_EQ(t[i].v.w.index, e[0].formula);
      EXPECT_EQ(t[i].v.w.aux, 1);
    }
  }
  EXPECT_TRUE(embedded);
  EXPECT_NEAR(eval_formula(slp_coefs(p)[k].formula, {0, 0, 2, 3, 0}), -3.0, 1e-12);
  EXPECT_EQ(said("Presolve eliminated 1 variables"), 1) << log();
  EXPECT_EQ(said("  linear substitutions    : 1"), 1) << log();
  EXPECT_EQ(said("  formula substitutions   : 1"), 1) << log();
  EXPECT_TRUE(slp_items<slp_row>(p, A_ROWS)[1].status & 0x100000);
  EXPECT_TRUE(slp_items<slp_col>(p, A_COLS)[1].flags & 0x80000);
  EXPECT_EQ(p->elim_colmap, nullptr);
}

/* The pivot's shape: 1 divides by -1, -1 gives no division, 2 divides by -2. */
TEST_F(SlpPresolveElim, PivotShapes) {
  struct Case {
    double pivot;
    bool division;
  } cases[] = {{1, true}, {-1, false}, {2, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pivot);
    load(3, 1, "E", {5}, {c.pivot, 0, 0}, {-INF, 0, 0}, {INF, 5, 5});
    formula("x2 * x3", 0, eq());
    vars({0, 1, 2}, {0, -1, -1});
    slp_ic(p, LEVEL) = 3;
    ASSERT_EQ(slp_eliminate(p), 0) << log();
    auto e = items();
    ASSERT_EQ(e.size(), 1u);
    const ftok *t = slp_coef_tokens(p) + slp_coef_formula_first(p, e[0].formula);
    bool div = false;
    for (int i = 0; t[i].type != slpf::TSLP_TOKEN_END; ++i)
      div |= t[i].type == slpf::TSLP_TOKEN_OPERATOR && t[i].v.w.index == slpf::TSLP_OPERATOR_DIVIDE;
    EXPECT_EQ(div, c.division);
    /* pivot * x1 + x2*x3 = 5 at x2 = 2, x3 = 3 */
    EXPECT_NEAR(eval_formula(e[0].formula, {0, 0, 2, 3}), (5 - 6) / c.pivot, 1e-12);
    TearDown();
    SetUp();
  }
}

/* Variables that must stay: each row of the table breaks one rule. */
TEST_F(SlpPresolveElim, VariablesThatStay) {
  struct Case {
    const char *why;
    const char *type;
    double lb, ub, obj, pivot;
    const char *f;
  } cases[] = {
      {"bounded below", "E", 0, INF, 0, 1, "x2 * x3"},
      {"bounded above", "E", -INF, 10, 0, 1, "x2 * x3"},
      {"objective term", "E", -INF, INF, 1, 1, "x2 * x3"},
      {"less row", "L", -INF, INF, 0, 1, "x2 * x3"},
      {"greater row", "G", -INF, INF, 0, 1, "x2 * x3"},
      {"small pivot", "E", -INF, INF, 0, 1e-4, "x2 * x3"},
      {"own formula", "E", -INF, INF, 0, 1, "x2 * x1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    load(3, 1, c.type, {5}, {c.pivot, 0, 0}, {c.lb, 0, 0}, {c.ub, 5, 5}, {}, {c.obj, 0, 0});
    formula(c.f, 0, eq());
    vars({0, 1, 2}, {0, -1, -1});
    ASSERT_EQ(slp_eliminate(p), 0) << log();
    EXPECT_EQ(items().size(), 0u);
    EXPECT_EQ(rowtype(0), c.type[0]);
    EXPECT_EQ(entry(0, 0), c.pivot);
    TearDown();
    SetUp();
  }
}

/* A variable whose column carries an SLP coefficient of another row stays:
 * deleting it would lose that term. */
TEST_F(SlpPresolveElim, ColumnWithItsOwnCoefficientStays) {
  load(3, 2, "EL", {5, 7}, {1, 0, 0, 0, 1, 0}, {-INF, 0, 0}, {INF, 5, 5});
  formula("x2 * x3", 0, eq());
  formula("x3", 1, 0);
  vars({0, 1, 2}, {0, -1, -1});
  ASSERT_EQ(slp_eliminate(p), 0) << log();
  EXPECT_EQ(items().size(), 0u);
}

/* Quadratic terms of the optimizer and user functions switch it off. */
TEST_F(SlpPresolveElim, DisabledByQuadraticObjective) {
  load(3, 1, "E", {5}, {1, 0, 0}, {-INF, 0, 0}, {INF, 5, 5});
  formula("x2 * x3", 0, eq());
  vars({0, 1, 2}, {0, -1, -1});
  int c1 = 1;
  double v = 1;
  ASSERT_EQ(TRNSaddqmatrix(o, -1, 1, &c1, &c1, &v), 0);
  ASSERT_EQ(slp_eliminate(p), 0);
  EXPECT_EQ(said("Eliminations are disabled due to direct TRNS quadratic expressions"), 1);
  EXPECT_EQ(items().size(), 0u);
  EXPECT_EQ(rowtype(0), 'E');
}

/* Two variables defined on one row: only the first is eliminated; a later
 * row may use a column eliminated earlier (a chain of substitutions). */
TEST_F(SlpPresolveElim, SharedRowAndChains) {
  /* r1: x1 - x2*x3 = 0 (x1 and x4 both name r1), r2: x5 - 2 x1 = 1 */
  load(5, 2, "EE", {0, 1}, {1, 0, 0, 1, 0, -2, 0, 0, 0, 1}, {-INF, 0, 0, -INF, -INF},
       {INF, 5, 5, INF, INF});
  formula("0 - x2 * x3", 0, eq());
  vars({0, 1, 2, 3, 4}, {0, -1, -1, 0, 1});
  slp_ic(p, LEVEL) = 3;
  ASSERT_EQ(slp_eliminate(p), 0) << log();
  auto e = items();
  ASSERT_EQ(e.size(), 2u) << log();
  int x1 = -1, x5 = -1;
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i].col == 1 || e[i].col == 4) x1 = (int)i;
    if (e[i].col == 5) x5 = (int)i;
  }
  ASSERT_GE(x1, 0);
  ASSERT_GE(x5, 0);
  EXPECT_LT(x1, x5);
  /* x4 = 0 at x1's elimination is not possible: one of x1, x4 stays */
  if (e[(size_t)x1].col == 1) {
    /* x5 = 1 + 2 x1 = 1 + 2 (x2*x3 - x4) */
    EXPECT_NEAR(eval_formula(e[(size_t)x5].formula, {0, 0, 2, 3, 0.5, 0}), 1 + 2 * (6 - 0.5),
                1e-12);
  }
}

/* Level 4 deletes the rows and columns and keeps maps; the original counts
 * stay what they were. */
TEST_F(SlpPresolveElim, LevelFourDeletesWithMaps) {
  load(4, 2, "EL", {5, 7}, {1, 0, 0, 0, 3, 0, 0, 1}, {-INF, 0, 0, 0}, {INF, 5, 5, 5});
  formula("x2 * x3", 0, eq());
  vars({0, 1, 2, 3}, {0, -1, -1, -1});
  int cols0 = slp_ncols(p), rows0 = slp_nrows(p);
  slp_ia(p, TSLP_ORIGINALCOLS) = cols0;
  slp_ia(p, TSLP_ORIGINALROWS) = rows0;
  slp_ic(p, LEVEL) = 4;
  ASSERT_EQ(slp_eliminate(p), 0) << log();
  ASSERT_NE(p->elim_colmap, nullptr);
  ASSERT_NE(p->elim_rowmap, nullptr);
  EXPECT_EQ(slp_ncols(p), cols0 - 1);
  EXPECT_EQ(slp_nrows(p), rows0 - 1);
  EXPECT_EQ(p->elim_colmap[1], 0);
  EXPECT_EQ(p->elim_colmap[2], 1);
  EXPECT_EQ(p->elim_colmap[4], 3);
  EXPECT_EQ(p->elim_rowmap[1], 0);
  EXPECT_EQ(p->elim_rowmap[2], 1);
  EXPECT_EQ(slp_ia(p, TSLP_ORIGINALCOLS), cols0);
  EXPECT_EQ(slp_ia(p, TSLP_ORIGINALROWS), rows0);
  EXPECT_TRUE(slp_ia(p, TSLP_STATE) & 0x4);
  /* the remaining row: x4 (now column 3) and the formula 3 * x1 */
  EXPECT_EQ(entry(0, 2), 1.0);
  int k = slp_coef_find(p, 1, eq() + 1);
  ASSERT_GT(k, 0);
  EXPECT_NEAR(eval_formula(slp_coefs(p)[k].formula, {0, 2, 3, 0, 1}), -3.0, 1e-12);
}

/* ---- the oracle: the same optimum with and without the eliminations ---- */

namespace {

struct Nlp {
  const char *name;
  int n;                         /* columns x1..xn; column n+1 is the transfer column */
  const char *types;
  std::vector<double> rhs, dense;   /* rows of n entries each */
  std::vector<const char *> nl;     /* row formulas (nullptr none) */
  std::vector<double> lb, ub, x0;
  std::vector<int> drows;           /* determining row per column, -1 none */
  const char *objective;
  int jacobian;                     /* TSLP_JACOBIAN: -1 the default, 3 automatic */
};

/* x3 = x1 x2 defined by an equality, with a linear row on x3; the same with
 * x4 = 2 x3 + 1 defined by a second equality and used in a formula row (a
 * chain); x3 = (4 - x1 - x2) / 2 through a pivot of 2 */
const Nlp problems[] = {
    {"product", 3, "EL", {0, 2.5}, {0, 0, 1, 0, 1, 1}, {"0 - x1 * x2", nullptr},
     {0, 0, -INF}, {5, 5, INF}, {1, 1, 1}, {-1, -1, 0}, "( x1 - 1 ) ^ 2 + ( x2 - 2 ) ^ 2 + x3 ^ 2", 3},
    {"chain", 4, "EELL", {0, 1, 4, 6},
     {0, 0, 1, 0,   0, 0, -2, 1,   1, 0, 3, 0,   0, 1, 0, 0},
     {"0 - x1 * x2", nullptr, nullptr, "x4 ^ 2"},
     {0, 0, -INF, -INF}, {5, 5, INF, INF}, {1, 1, 1, 3}, {-1, -1, 0, 1},
     "( x1 - 1 ) ^ 2 + ( x2 - 2 ) ^ 2 + x3 ^ 2 + 0.1 * x4 ^ 2", -1},
    {"pivot two", 3, "EGL", {4, 0.5, 5}, {1, 1, 2, 0, 0, 0, 1, 1, 0}, {nullptr, "x1 * x2", nullptr},
     {-3, -3, -INF}, {3, 3, INF}, {1, 1, 1}, {-1, -1, 0},
     "( x1 - 1 ) ^ 2 + ( x2 - 2 ) ^ 2 + x3 ^ 2", -1},
};

}  // namespace

class SlpPresolveElimSolve : public SlpPresolveElim,
                              public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void build(const Nlp &q) {
    int m = (int)q.nl.size(), n = q.n;
    std::vector<double> dense;
    for (int r = 0; r < m; ++r) {
      for (int j = 0; j < n; ++j) dense.push_back(q.dense[(size_t)(r * n + j)]);
      dense.push_back(0);
    }
    for (int j = 0; j < n; ++j) dense.push_back(0);
    dense.push_back(1);   /* objrow: objf - f(x) = 0 */
    std::vector<double> rhs = q.rhs, lb = q.lb, ub = q.ub, obj((size_t)n + 1, 0);
    rhs.push_back(0);
    lb.push_back(-INF);
    ub.push_back(INF);
    obj[(size_t)n] = 1;
    std::string types = std::string(q.types) + "E";
    load(n + 1, m + 1, types.c_str(), rhs, dense, lb, ub, {}, obj);
    for (int r = 0; r < m; ++r)
      if (q.nl[(size_t)r]) formula(q.nl[(size_t)r], r, eq());
    formula(std::string("0 - ( ") + q.objective + " )", m, eq());
    std::vector<int> cols, drows;
    for (int j = 0; j < n; ++j) cols.push_back(j), drows.push_back(q.drows[(size_t)j]);
    vars(cols, drows);
    for (int j = 0; j < n; ++j)
      ASSERT_EQ(TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &q.x0[(size_t)j],
                           nullptr, nullptr, nullptr, nullptr, nullptr),
                0);
    for (int code : {12124, 12125, 12126, 12127, 12128, 12129, 12130, 12131, 12132, 12189, 12190})
      ASSERT_EQ(TSLPsetdblcontrol(p, code, 1e-7), 0);
    ASSERT_EQ(TSLPsetintcontrol(p, PRESOLVE, 0), 0);
    ASSERT_EQ(TSLPsetintcontrol(p, 12360, q.jacobian), 0);
  }
  /* solves; x gets the columns' values, 1-based in the current numbering */
  void solve(double *objval, std::vector<double> &x) {
    ASSERT_EQ(TSLPminim(p, ""), 0) << log();
    int status = 0;
    ASSERT_EQ(TSLPgetintattrib(p, TSLP_NLPSTATUS, &status), 0);
    ASSERT_EQ(status, 1) << log();
    ASSERT_EQ(TSLPgetdblattrib(p, TSLP_OBJVAL, objval), 0);
    x.assign((size_t)slp_ncols(p) + 1, 0);
    for (int j = 0; j < slp_ncols(p); ++j) ASSERT_EQ(TSLPgetcolact(p, j, &x[(size_t)j + 1]), 0);
  }
};

TEST_P(SlpPresolveElimSolve, SameOptimumAndEliminatedValues) {
  const Nlp &q = problems[std::get<0>(GetParam())];
  int level = std::get<1>(GetParam());
  SCOPED_TRACE(q.name);
  build(q);
  double plain = 0;
  std::vector<double> xp;
  solve(&plain, xp);
  if (HasFatalFailure()) return;
  TearDown();
  SetUp();
  build(q);
  slp_ic(p, LEVEL) = level;
  ASSERT_EQ(slp_eliminate(p), 0) << log();
  auto e = items();
  ASSERT_GE(e.size(), 1u) << log();
  double elim = 0;
  std::vector<double> xe;
  solve(&elim, xe);
  if (HasFatalFailure()) return;
  EXPECT_NEAR(elim, plain, 1e-5 * std::max(1.0, std::fabs(plain)));
  /* every original column back: kept ones through the map, eliminated ones
   * from their substitution formulas at the solution */
  std::vector<char> gone((size_t)q.n + 1, 0);
  for (const slp_embedform &it : e) gone[(size_t)it.col] = 1;
  for (int j = 1; j <= q.n; ++j) {
    int now = p->elim_colmap ? p->elim_colmap[j] : j;
    if (gone[(size_t)j]) continue;
    EXPECT_NEAR(xe[(size_t)now], xp[(size_t)j], 2e-3) << "x" << j;
  }
  for (const slp_embedform &it : e)
    EXPECT_NEAR(eval_formula(it.formula, xe), xp[(size_t)it.col], 2e-3) << "x" << it.col;
}

INSTANTIATE_TEST_SUITE_P(Problems, SlpPresolveElimSolve,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Values(3, 4)));
