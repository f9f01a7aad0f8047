/* The objective transfer row moved into a quadratic objective: the edge
 * table, random transfer rows whose objective after the move must equal
 * c t(x) at random points (t solved from the row, the formula computed
 * from its generated coefficients), and Hock-Schittkowski problems with
 * quadratic objectives given through a transfer row, solved afterwards as
 * QPs by the optimizer and held to their published optima. */
#include "quad_fixture.h"

#include "../../coef/coef.h"
#include "../../construct/construct.h"

#include <cmath>
#include <random>
#include <sstream>

namespace {

struct transfer_case {
  int n = 1;                      /* columns before t */
  std::vector<double> lin;        /* row coefficients of x1..xn */
  double m = -1, rhs = 0, c = 2;  /* t's row coefficient, rhs, t's cost */
  std::vector<double> cost;       /* costs of x1..xn */
  std::vector<double> lb, ub;
  std::string formula;
  std::vector<quad_term> q;       /* quadratic objective given already */
  std::string type = "E";
  std::vector<std::vector<double>> rows;   /* further rows: coefficients of x1..xn */
  std::string rowtypes;
  std::vector<double> rowrhs;
};

}  // namespace

class SlpPresolveQuadObjrow : public QuadTest {
 protected:
  int t = 0;
  void build(const transfer_case &k) {
    quad_problem d;
    d.n = k.n + 1;
    d.m = 1 + (int)k.rows.size();
    d.types = k.type + k.rowtypes;
    d.rhs = {k.rhs};
    for (double v : k.rowrhs) d.rhs.push_back(v);
    d.dense.assign((size_t)(d.m * d.n), 0.0);
    for (int j = 0; j < k.n; ++j) d.dense[(size_t)j] = k.lin.empty() ? 0 : k.lin[(size_t)j];
    d.dense[(size_t)k.n] = k.m;
    for (size_t r = 0; r < k.rows.size(); ++r)
      for (int j = 0; j < k.n; ++j) d.dense[(r + 1) * (size_t)d.n + (size_t)j] = k.rows[r][(size_t)j];
    d.lb = k.lb.empty() ? std::vector<double>((size_t)k.n, -10) : k.lb;
    d.ub = k.ub.empty() ? std::vector<double>((size_t)k.n, 10) : k.ub;
    d.lb.push_back(-1e20);
    d.ub.push_back(1e20);
    d.obj = k.cost.empty() ? std::vector<double>((size_t)k.n, 0.0) : k.cost;
    d.obj.push_back(k.c);
    d.q = k.q;
    load(d);
    t = k.n;
    int eq = 0;
    ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
    formula(0, eq, k.formula);
    ASSERT_EQ(slp_construct_find_objective_row(p, 1), 0);
  }
  int eq() { return slp_ia(p, TSLP_EQUALSCOLUMN) - 1; }
  bool moved() { return said("Converted objective transfer row to quadratic objective") == 1; }
  double obj(int j) {
    double v = 0;
    TRNSgetobj(o, &v, j, j);
    return v;
  }
  double lp_optimum(std::vector<double> *x = nullptr) {
    EXPECT_EQ(TRNSlpoptimize(o, ""), 0);
    int status = 0;
    TRNSgetintattrib(o, 1010, &status);
    EXPECT_EQ(status, 1);
    double v = 0;
    TRNSgetdblattrib(o, 2001, &v);
    if (x) {
      x->assign((size_t)ncols(), 0.0);
      TRNSgetlpsol(o, x->data(), nullptr, nullptr, nullptr);
    }
    return v;
  }
};

/* x^2 + 3x + 5 - t = 0 with cost 2 on t, so r = 2: the objective gets
 * 2 x^2 (the triplet 2 of the x'Qx form, 4 loaded), 6 x and the constant
 * 10 (right-hand side -10), the row is free and t costs nothing. The QP
 * then has its optimum 5.5 at x = -1.5. */
TEST_F(SlpPresolveQuadObjrow, QuadraticFormulaMovesToObjective) {
  transfer_case k;
  k.formula = "x1 ^ 2 + 3 * x1 + 5";
  build(k);
  ASSERT_EQ(slp_ia(p, TSLP_OBJTRANSFERCOL), 2) << log();
  ASSERT_EQ(slp_transform_objective_row(p, 1), 0) << log();
  ASSERT_TRUE(moved()) << log();
  int nz = 0, a = -1, b = -1;
  double v = 0, rhs = 0;
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(o, -1, &nz, &a, &b, &v), 0);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(obj(0), 6);
  EXPECT_EQ(obj(t), 0);
  TRNSgetdblattrib(o, 2005, &rhs);
  EXPECT_EQ(rhs, -10);
  EXPECT_EQ(rowtype(0), 'N');
  EXPECT_EQ(slp_coef_find(p, 1, eq() + 1), 0);
  /* no longer a transfer row */
  EXPECT_EQ(slp_ia(p, TSLP_OBJTRANSFERCOL), 0);
  EXPECT_EQ(slp_ia(p, TSLP_OBJTRANSFERROW), 0);
  EXPECT_FALSE(slp_items<slp_col>(p, A_COLS)[t + 1].flags & SLPC_OBJTRANSFER);
  std::vector<double> x;
  EXPECT_NEAR(lp_optimum(&x), 5.5, 1e-7);
  EXPECT_NEAR(x[0], -1.5, 1e-6);
}

/* Cases in which nothing changes. */
TEST_F(SlpPresolveQuadObjrow, LeftAlone) {
  struct left_case {
    const char *name;
    std::string formula;
    std::vector<quad_term> q;
    double c;
  };
  const std::vector<left_case> cases = {
      {"constant formula", "5", {}, 2},
      {"special function", "exp ( x1 )", {}, 2},
      {"objective already quadratic", "x1 ^ 2", {{-1, 0, 0, 2}}, 2},
      {"not convex", "0 - x1 ^ 2", {}, 2},
  };
  for (const left_case &c : cases) {
    SCOPED_TRACE(c.name);
    if (p) TSLPdestroyprob(p), p = nullptr;
    if (o) TRNSdestroyprob(o), o = nullptr;
    msgs.clear();
    transfer_case k;
    k.formula = c.formula;
    k.q = c.q;
    k.c = c.c;
    build(k);
    if (!c.q.empty()) {
      /* the search takes no row beside a quadratic objective: by hand */
      slp_ia(p, TSLP_OBJTRANSFERCOL) = 2, slp_ia(p, TSLP_OBJTRANSFERROW) = 1;
      slp_da(p, SLPK_OBJTRANSFEROBJCOEFF) = 2, slp_da(p, SLPK_OBJTRANSFERMATRIXCOEFF) = -1;
    }
    ASSERT_EQ(slp_ia(p, TSLP_OBJTRANSFERCOL), 2) << log();
    ASSERT_EQ(slp_transform_objective_row(p, 1), 0) << log();
    EXPECT_FALSE(moved());
    EXPECT_EQ(rowtype(0), 'E');
    EXPECT_EQ(obj(t), 2);
    EXPECT_GT(slp_coef_find(p, 1, eq() + 1), 0);
  }
  /* a transfer column without cost: the attributes set by hand */
  slp_da(p, SLPK_OBJTRANSFEROBJCOEFF) = 0;
  ASSERT_EQ(slp_transform_objective_row(p, 1), 0);
  EXPECT_FALSE(moved());
  /* the external solver takes a non-convex objective */
  slp_da(p, SLPK_OBJTRANSFEROBJCOEFF) = 2;
  ASSERT_EQ(slp_transform_objective_row(p, 0), 0);
  EXPECT_TRUE(moved()) << log();
}

/* Random transfer rows lin.x + m t + f(x) = b, f a random quadratic in
 * x1..x3 written in several forms, costs on x and c on t: afterwards the
 * objective at any x is cost.x + c (b - lin.x - f(x)) / m. */
TEST_F(SlpPresolveQuadObjrow, RandomTransferRowsKeepTheObjective) {
  std::mt19937 g(2026);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    if (p) TSLPdestroyprob(p), p = nullptr;
    if (o) TRNSdestroyprob(o), o = nullptr;
    msgs.clear();
    transfer_case k;
    k.n = 3;
    k.lin = {u(g), 0, u(g)};
    k.cost = {u(g), u(g), 0};
    k.m = u(g) > 0 ? 0.5 + std::fabs(u(g)) : -0.5 - std::fabs(u(g));
    k.rhs = u(g);
    k.c = u(g) > 0 ? 1 + std::fabs(u(g)) : -1 - std::fabs(u(g));
    double a[3][3] = {}, lin[3], c0 = u(g), s = u(g), w = u(g);
    std::ostringstream f;
    f.precision(17);
    auto num = [](double v) {
      std::ostringstream s;
      s.precision(17);
      s << "( " << v << " )";
      return s.str();
    };
    f << num(c0);
    for (int i = 0; i < 3; ++i) {
      lin[i] = u(g);
      f << " + " << num(lin[i]) << " * x" << i + 1;
      for (int j = i; j < 3; ++j) {
        a[i][j] = u(g);
        if (i == j) f << " + " << num(a[i][j]) << " * x" << i + 1 << " ^ 2";
        else f << " - " << num(a[i][j]) << " * x" << i + 1 << " * x" << j + 1;
      }
    }
    /* s (x1 - w x3)^2 */
    f << " + " << num(s) << " * ( x1 - " << num(w) << " * x3 ) ^ 2";
    k.formula = f.str();
    auto fx = [&](const std::vector<double> &x) {
      double v = c0;
      for (int i = 0; i < 3; ++i) {
        v += lin[i] * x[(size_t)i];
        for (int j = i; j < 3; ++j) v += (i == j ? 1 : -1) * a[i][j] * x[(size_t)i] * x[(size_t)j];
      }
      double d = x[0] - w * x[2];
      return v + s * d * d;
    };
    build(k);
    ASSERT_EQ(slp_ia(p, TSLP_OBJTRANSFERCOL), 4) << log();
    ASSERT_EQ(slp_transform_objective_row(p, 0), 0) << log();
    ASSERT_TRUE(moved()) << log();
    for (int pt = 0; pt < 5; ++pt) {
      std::vector<double> x{u(g), u(g), u(g), u(g)};
      double tx = (k.rhs - k.lin[0] * x[0] - k.lin[2] * x[2] - fx(x)) / k.m;
      double want = k.cost[0] * x[0] + k.cost[1] * x[1] + k.c * tx;
      EXPECT_NEAR(objective_at(x), want, 1e-9 * (1 + std::fabs(want)));
    }
  }
}

/* Hock-Schittkowski problems with quadratic objectives, their objective
 * given as the host of the library's HS tests gives it: the transfer row
 * objf - (f) = 0 with f in "=" and cost 1 on objf. The convex ones become
 * QPs that the optimizer solves to the published optimum; HS044 is not
 * convex and keeps its row. */
TEST_F(SlpPresolveQuadObjrow, HockSchittkowskiQuadraticObjectives) {
  const double I = 1e20;
  struct hs {
    const char *name;
    int n;
    std::vector<double> lb, ub;
    const char *f;
    std::vector<std::vector<double>> rows;
    std::string types;
    std::vector<double> rhs;
    double optimum;
    bool convex;
  };
  const std::vector<hs> set = {
      {"HS021", 2, {2, -50}, {50, 50}, "0.01 * x1 ^ 2 + x2 ^ 2 - 100", {{10, -1}}, "G", {10},
       -99.96, true},
      {"HS028", 3, {-I, -I, -I}, {I, I, I}, "( x1 + x2 ) ^ 2 + ( x2 + x3 ) ^ 2", {{1, 2, 3}}, "E",
       {1}, 0.0, true},
      {"HS035", 3, {0, 0, 0}, {I, I, I},
       "9 - 8 * x1 - 6 * x2 - 4 * x3 + 2 * x1 ^ 2 + 2 * x2 ^ 2 + x3 ^ 2 + 2 * x1 * x2 + 2 * x1 * x3",
       {{1, 1, 2}}, "L", {3}, 1.0 / 9.0, true},
      {"HS044", 4, {0, 0, 0, 0}, {I, I, I, I},
       "x1 - x2 - x3 - x1 * x3 + x1 * x4 + x2 * x3 - x2 * x4",
       {{1, 2, 0, 0}, {4, 1, 0, 0}, {3, 4, 0, 0}, {0, 0, 2, 1}, {0, 0, 1, 2}, {0, 0, 1, 1}},
       "LLLLLL", {8, 12, 12, 8, 8, 5}, -15, false},
      {"HS076", 4, {0, 0, 0, 0}, {I, I, I, I},
       "x1 ^ 2 + 0.5 * x2 ^ 2 + x3 ^ 2 + 0.5 * x4 ^ 2 - x1 * x3 + x3 * x4 - x1 - 3 * x2 + x3 - x4",
       {{1, 2, 1, 1}, {3, 1, 2, -1}, {0, 1, 4, 0}}, "LLG", {5, 4, 1.5}, -4.681818181, true},
  };
  for (const hs &h : set) {
    SCOPED_TRACE(h.name);
    if (p) TSLPdestroyprob(p), p = nullptr;
    if (o) TRNSdestroyprob(o), o = nullptr;
    msgs.clear();
    transfer_case k;
    k.n = h.n;
    k.m = 1;
    k.c = 1;
    k.lb = h.lb;
    k.ub = h.ub;
    k.formula = std::string("0 - ( ") + h.f + " )";
    k.rows = h.rows;
    k.rowtypes = h.types;
    k.rowrhs = h.rhs;
    build(k);
    ASSERT_EQ(slp_ia(p, TSLP_OBJTRANSFERCOL), h.n + 1) << log();
    ASSERT_EQ(slp_transform_objective_row(p, 1), 0) << log();
    EXPECT_EQ(moved(), h.convex) << log();
    if (!h.convex) continue;
    double tol = 1e-5 * std::max(1.0, std::fabs(h.optimum));
    EXPECT_NEAR(lp_optimum(), h.optimum, tol) << h.name;
    /* the SLP solve entry takes the QP left behind the same way */
    ASSERT_EQ(TSLPminim(p, ""), 0) << log();
    double v = 0;
    TSLPgetdblattrib(p, TSLP_OBJVAL, &v);
    EXPECT_NEAR(v, h.optimum, tol) << log();
  }
}
