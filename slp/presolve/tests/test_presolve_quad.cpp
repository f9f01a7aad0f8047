/* The reformulation step: formula tokens of triplet lists, quadratic rows
 * converted to SLP formulas (checked by evaluating formula and matrix at
 * random points), the second-order cone test and cone problems solved by
 * the optimizer, the convexity of quadratic problems with and without the
 * ramp-up, and a non-convex quadratic objective turned into a constraint. */
#include "quad_fixture.h"

#include "../../coef/coef.h"

#include <cmath>
#include <random>

namespace {

const double I = 1e20;

std::vector<double> random_point(std::mt19937 &g, int n) {
  std::uniform_real_distribution<double> u(-3, 3);
  std::vector<double> x((size_t)n);
  for (double &v : x) v = u(g);
  return x;
}

int qcount(TRNSprob o, int row) {
  int nz = -1;
  EXPECT_EQ(TRNSgetqrowqmatrixtriplets(o, row, &nz, nullptr, nullptr, nullptr), 0);
  return nz;
}

}  // namespace

TEST(SlpPresolveQuadTokens, TripletsBecomeProductTerms) {
  slp_qtriplets t;
  t.c1 = {0, 0};
  t.c2 = {0, 1};
  t.v = {3, 3};
  std::vector<int> types;
  std::vector<double> values;
  slp_quad_tokens(t, &types, &values);
  EXPECT_EQ(types, (std::vector<int>{1, 31, 10, 31, 10, 31, 1, 31, 10, 31, 10, 0}));
  /* the diagonal 3 x x stays 3, the off-diagonal 3 x y stands for 6 x y */
  EXPECT_EQ(values, (std::vector<double>{3, 3, 0, 3, 0, 5, 6, 3, 0, 3, 1, 0}));
}

class SlpPresolveQuad : public QuadTest {
 protected:
  void unload() {
    if (p) TSLPdestroyprob(p);
    if (o) TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
    msgs.clear();
  }
  int eq() { return slp_ia(p, TSLP_EQUALSCOLUMN) - 1; }
  void reformulate(int bits, int solver = 0) {
    slp_ic(p, SLP_C_REFORMULATE) = bits;
    slp_ia(p, TSLP_SOLVERSELECTED) = solver;
    ASSERT_EQ(slp_transform(p), 0) << log();
  }
};

/* r1 x1^2 + x2^2 <= 1 is convex and stays; r2, the same as >=, and r3,
 * an equality with x1^2 + x1 x2 + x3 = 2, become formulas in "=" whose
 * values at random points are the matrices' x'Qx; right-hand sides, types
 * and linear parts stay. */
TEST_F(SlpPresolveQuad, RowsConvertedUnlessConvex) {
  quad_problem d;
  d.n = 3, d.m = 3, d.types = "LGE", d.rhs = {1, 1, 2};
  d.dense = {0, 0, 0, 0, 0, 0, 0, 0, 1};
  d.lb = {-10, -10, -10}, d.ub = {10, 10, 10};
  d.q = {{0, 0, 0, 1}, {0, 1, 1, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}, {2, 0, 0, 1}, {2, 0, 1, 0.5}};
  load(d);
  std::mt19937 g(7);
  std::vector<std::vector<double>> pts;
  std::vector<double> before[3];
  for (int k = 0; k < 20; ++k) {
    pts.push_back(random_point(g, 3));
    for (int r = 0; r < 3; ++r) before[r].push_back(quadratic_at(r, pts.back()));
  }
  ASSERT_EQ(slp_transform_quadratic_to_slp(p), 0) << log();
  EXPECT_EQ(said("Converted 2 quadratic matrix to SLP"), 1) << log();
  EXPECT_EQ(qcount(o, 0), 2);
  EXPECT_EQ(qcount(o, 1), 0);
  EXPECT_EQ(qcount(o, 2), 0);
  EXPECT_EQ(slp_coef_find(p, 1, eq() + 1), 0);
  for (int r = 1; r < 3; ++r) {
    ASSERT_GT(slp_coef_find(p, r + 1, eq() + 1), 0) << r;
    for (size_t k = 0; k < pts.size(); ++k)
      EXPECT_NEAR(formula_at(r, eq(), pts[k]), before[r][k], 1e-12) << r;
  }
  char text[256] = "";
  ASSERT_EQ(TSLPgetccoef(p, 2, eq(), nullptr, text, sizeof text), 0);
  EXPECT_NE(std::string(text).find("x1 * x2"), std::string::npos) << text;
  EXPECT_EQ(rowtype(1), 'G');
  EXPECT_EQ(rowtype(2), 'E');
  double rhs = 0, a = 0;
  TRNSgetrhs(o, &rhs, 2, 2);
  TRNSgetcoef(o, 2, 2, &a);
  EXPECT_EQ(rhs, 2);
  EXPECT_EQ(a, 1);
}

TEST_F(SlpPresolveQuad, NoQuadraticRowsNothingHappens) {
  quad_problem d;
  d.n = 2, d.m = 1, d.types = "L", d.rhs = {1}, d.dense = {1, 1};
  d.lb = {0, 0}, d.ub = {1, 1};
  load(d);
  ASSERT_EQ(slp_transform_quadratic_to_slp(p), 0);
  EXPECT_EQ(said("Converted"), 0);
  EXPECT_EQ(slp_quad_live_coefs(p), 0);
}

/* The cone test over a table: x, y, z (and w) with the rows given; the
 * standard ones keep their rows, the others have them converted (none of
 * them is convex as a matrix). */
TEST_F(SlpPresolveQuad, SecondOrderConeTable) {
  struct cone_case {
    const char *name;
    int n, m;
    const char *types;
    std::vector<double> rhs, dense, lb, ub;
    std::vector<quad_term> q;
    bool standard;
  };
  const std::vector<quad_term> soc = {{0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 2, -1}};
  const std::vector<cone_case> cases = {
      {"standard", 3, 1, "L", {0}, {0, 0, 0}, {-9, -9, 0}, {9, 9, 9}, soc, true},
      {"head nonpositive", 3, 1, "L", {0}, {0, 0, 0}, {-9, -9, -9}, {9, 9, 0}, soc, true},
      {"as >=", 3, 1, "G", {0}, {0, 0, 0}, {-9, -9, 0}, {9, 9, 9},
       {{0, 0, 0, -1}, {0, 1, 1, -1}, {0, 2, 2, 1}}, true},
      {"free row passed over", 3, 2, "NL", {0, 0}, {0, 0, 0, 0, 0, 0}, {-9, -9, 0}, {9, 9, 9},
       {{0, 0, 1, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}, {1, 2, 2, -1}}, true},
      {"2 x^2", 3, 1, "L", {0}, {0, 0, 0}, {-9, -9, 0}, {9, 9, 9},
       {{0, 0, 0, 2}, {0, 1, 1, 1}, {0, 2, 2, -1}}, false},
      {"z free", 3, 1, "L", {0}, {0, 0, 0}, {-9, -9, -9}, {9, 9, 9}, soc, false},
      {"linear term", 3, 1, "L", {0}, {1, 0, 0}, {-9, -9, 0}, {9, 9, 9}, soc, false},
      {"nonzero rhs", 3, 1, "L", {1}, {0, 0, 0}, {-9, -9, 0}, {9, 9, 9}, soc, false},
      {"x in two rows", 4, 2, "LL", {0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {-9, -9, 0, 0},
       {9, 9, 9, 9}, {{0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 2, -1}, {1, 0, 0, 1}, {1, 3, 3, -1}},
       false},
      {"two heads", 4, 1, "L", {0}, {0, 0, 0, 0}, {-9, -9, 0, 0}, {9, 9, 9, 9},
       {{0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 2, -1}, {0, 3, 3, -1}}, false},
  };
  for (const cone_case &c : cases) {
    SCOPED_TRACE(c.name);
    unload();
    quad_problem d;
    d.n = c.n, d.m = c.m, d.types = c.types, d.rhs = c.rhs, d.dense = c.dense;
    d.lb = c.lb, d.ub = c.ub, d.q = c.q;
    load(d);
    int elems = 0;
    TRNSgetintattrib(o, 1232, &elems);
    reformulate(SLP_RF_QROWS | SLP_RF_CONES);
    EXPECT_EQ(said("Problem classification: second order cone in standard form"), c.standard)
        << log();
    EXPECT_EQ(slp_ia(p, SLP_A_PROBLEMCLASSIFICATION), c.standard ? 4 : 0);
    EXPECT_EQ(slp_ia(p, SLP_A_CONVEX), c.standard ? 1 : 0);
    int left = 0;
    TRNSgetintattrib(o, 1232, &left);
    if (c.standard) {
      EXPECT_EQ(left, elems);
      EXPECT_EQ(slp_quad_live_coefs(p), 0);
    } else {
      EXPECT_EQ(said("quadratic matrix to SLP"), 1) << log();
      EXPECT_GT(slp_quad_live_coefs(p), 0);
    }
  }
}

/* min z with sqrt(x^2 + y^2) <= z and x + y >= 2: the cone in standard
 * form stays with the optimizer, which solves it: x = y = 1, z = sqrt 2.
 * Also through the SLP solve entry, which finds the problem convex. */
TEST_F(SlpPresolveQuad, ConeSolvedByTheOptimizer) {
  quad_problem d;
  d.n = 3, d.m = 2, d.types = "LG", d.rhs = {0, 2};
  d.dense = {0, 0, 0, 1, 1, 0};
  d.lb = {-10, -10, 0}, d.ub = {10, 10, 10}, d.obj = {0, 0, 1};
  d.q = {{0, 0, 0, 1}, {0, 1, 1, 1}, {0, 2, 2, -1}};
  load(d);
  reformulate(SLP_RF_QROWS | SLP_RF_CONES);
  ASSERT_EQ(slp_ia(p, SLP_A_CONVEX), 1) << log();
  int convex = -1;
  ASSERT_EQ(TRNScheckproblemconvex(o, &convex), 0);
  EXPECT_EQ(convex, 1);
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  int status = 0;
  TRNSgetintattrib(o, 1010, &status);
  ASSERT_EQ(status, 1);
  std::vector<double> x(3);
  TRNSgetlpsol(o, x.data(), nullptr, nullptr, nullptr);
  EXPECT_NEAR(x[0], 1, 1e-5);
  EXPECT_NEAR(x[1], 1, 1e-5);
  EXPECT_NEAR(x[2], std::sqrt(2.0), 1e-6);
}

/* A rotated cone x^2 <= 2 y z (y, z >= 0) is no standard form (its term
 * y z is off the diagonal) and not convex as a matrix: it becomes an SLP
 * formula, and the SLP solve reaches min y + z = sqrt 2 with x >= 1. */
TEST_F(SlpPresolveQuad, RotatedConeSolvedAsSlp) {
  quad_problem d;
  d.n = 3, d.m = 2, d.types = "LG", d.rhs = {0, 1};
  d.dense = {0, 0, 0, 1, 0, 0};
  d.lb = {-10, 0, 0}, d.ub = {10, 10, 10}, d.obj = {0, 1, 1};
  d.q = {{0, 0, 0, 1}, {0, 1, 2, -1}};
  load(d);
  reformulate(SLP_RF_QROWS | SLP_RF_CONES);
  EXPECT_EQ(said("Converted 1 quadratic matrix to SLP"), 1) << log();
  EXPECT_EQ(qcount(o, 0), 0);
  int cols[3] = {0, 1, 2};
  ASSERT_EQ(TSLPaddvars(p, 3, cols, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  double x0[3] = {1, 1, 1};
  for (int j = 0; j < 3; ++j)
    ASSERT_EQ(TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &x0[j], nullptr,
                         nullptr, nullptr, nullptr, nullptr),
              0);
  for (int code : {12124, 12125, 12126, 12127, 12128, 12129, 12130, 12131, 12132, 12189, 12190})
    TSLPsetdblcontrol(p, code, 1e-7);
  ASSERT_EQ(TSLPminim(p, ""), 0) << log();
  double obj = 0, y = 0, z = 0, x = 0;
  TSLPgetdblattrib(p, TSLP_OBJVAL, &obj);
  TSLPgetcolact(p, 0, &x);
  TSLPgetcolact(p, 1, &y);
  TSLPgetcolact(p, 2, &z);
  EXPECT_NEAR(obj, std::sqrt(2.0), 1e-5) << log();
  EXPECT_LE(x * x - 2 * y * z, 1e-6);
}

/* Convexity for the external solver: an equality row is not convex at
 * once; the ramp-up solves a convex problem directly (status 1: solved,
 * status 2: infeasible) and marks one the optimizer refuses not convex. */
TEST_F(SlpPresolveQuad, ConvexityAndRampUp) {
  struct ramp_case {
    const char *name;
    const char *types;
    double lb0;
    double q11;
    int bits, convex, nlpstatus, solver;
    bool message;   /* "Non-convex quadratic problem" */
  };
  const std::vector<ramp_case> cases = {
      {"equality", "E", -10, 1, SLP_RF_RAMPUP, 2, 0, 1, true},
      {"asked, convex", "L", -10, 1, 0, 1, 0, 1, false},
      {"asked, not convex", "L", -10, -1, 0, 2, 0, 1, true},
      {"ramp-up solved", "L", -10, 1, SLP_RF_RAMPUP, 1, 2, 2, false},
      {"ramp-up infeasible", "L", 5, 1, SLP_RF_RAMPUP, 1, 4, 2, false},
      {"ramp-up refused", "L", -10, -1, SLP_RF_RAMPUP, 2, 0, 1, false},
  };
  for (const ramp_case &c : cases) {
    SCOPED_TRACE(c.name);
    unload();
    quad_problem d;
    d.n = 2, d.m = 1, d.types = c.types, d.rhs = {1}, d.dense = {0, 0};
    d.lb = {c.lb0, -10}, d.ub = {10, 10}, d.obj = {1, 1};
    d.q = {{0, 0, 0, 1}, {0, 1, 1, c.q11}};
    load(d);
    reformulate(c.bits, 1);
    EXPECT_EQ(slp_ia(p, SLP_A_CONVEX), c.convex);
    EXPECT_EQ(slp_ia(p, TSLP_NLPSTATUS), c.nlpstatus);
    EXPECT_EQ(slp_ia(p, TSLP_SOLVERSELECTED), c.solver);
    EXPECT_EQ(said("Quadratic problem, convexity ramp up"),
              (c.bits & SLP_RF_RAMPUP) && c.types[0] != 'E' ? 1 : 0);
    EXPECT_EQ(said("Non-convex quadratic problem"), c.message ? 1 : 0) << log();
    if (c.nlpstatus == 2) {
      double x = 0;
      TSLPgetcolact(p, 0, &x);
      EXPECT_NEAR(x, -std::sqrt(0.5), 1e-5);
    }
  }
}

/* min x1 - x1^2 - x2^2 over [0, 1]^2: the objective's quadratic part moves
 * into a new row t = -x1^2 - x2^2 (formula in "="), t joins the objective
 * with 1 and becomes the transfer column; a convex objective stays. */
TEST_F(SlpPresolveQuad, NonConvexObjectiveBecomesConstraint) {
  for (double sign : {1.0, -1.0}) {
    SCOPED_TRACE(sign);
    unload();
    quad_problem d;
    d.n = 2, d.m = 1, d.types = "L", d.rhs = {2}, d.dense = {1, 1};
    d.lb = {0, 0}, d.ub = {1, 1}, d.obj = {1, 0};
    d.q = {{-1, 0, 0, 2 * sign}, {-1, 1, 1, 2 * sign}};
    load(d);
    std::mt19937 g(3);
    std::vector<double> x = random_point(g, 2);
    double q = quadratic_at(-1, x);
    reformulate(SLP_RF_NONCONVEXOBJ);
    if (sign > 0) {
      EXPECT_EQ(said("Converted quadratic objective"), 0);
      EXPECT_EQ(qcount(o, -1), 2);
      EXPECT_EQ(ncols(), 2);
      continue;
    }
    EXPECT_EQ(said("Converted quadratic objective into an SLP constraint"), 1) << log();
    EXPECT_EQ(qcount(o, -1), 0);
    int n = ncols(), m = 0;
    TRNSgetintattrib(o, 1001, &m);
    ASSERT_EQ(m, 2);
    int t = n - 1;
    EXPECT_EQ(rowtype(1), 'E');
    double a = 0, c = 0, c1 = 0, lb = 0, ub = 0;
    TRNSgetcoef(o, 1, t, &a);
    TRNSgetobj(o, &c, t, t);
    TRNSgetobj(o, &c1, 0, 0);
    TRNSgetlb(o, &lb, t, t);
    TRNSgetub(o, &ub, t, t);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(c1, 1);
    EXPECT_EQ(lb, -I);
    EXPECT_EQ(ub, I);
    EXPECT_NEAR(formula_at(1, eq(), x), q, 1e-12);
    EXPECT_TRUE(slp_items<slp_row>(p, A_ROWS)[2].status & 0x800);
    EXPECT_EQ(slp_ia(p, TSLP_OBJTRANSFERCOL), t + 1);
    EXPECT_EQ(slp_ia(p, TSLP_OBJTRANSFERROW), 2);
  }
}

/* Random quadratic rows of every type: whatever the conversion does, each
 * row's quadratic part (its formula in "=" plus what the optimizer keeps)
 * is the same function at random points, no row keeps both, equalities
 * never stay with the optimizer, and what stays is convex for its sense. */
TEST_F(SlpPresolveQuad, RandomRowsKeepTheirQuadraticParts) {
  std::mt19937 g(11);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int trial = 0; trial < 25; ++trial) {
    SCOPED_TRACE(trial);
    unload();
    quad_problem d;
    d.n = 3, d.m = 4, d.types = "LGEL", d.rhs = {1, -1, 0, 2};
    d.dense.assign(12, 0.0);
    for (double &v : d.dense) v = g() % 3 == 0 ? u(g) : 0;
    d.lb = {-5, -5, -5}, d.ub = {5, 5, 5};
    for (int r = 0; r < 4; ++r) {
      /* a sum of squares of random linear forms, sometimes turned around */
      double sign = (g() % 3 == 0) ? -1 : 1;
      std::map<std::pair<int, int>, double> q;
      for (int f = 0; f < 2; ++f) {
        double a[3] = {u(g), u(g), u(g)};
        for (int i = 0; i < 3; ++i)
          for (int j = i; j < 3; ++j) q[{i, j}] += sign * a[i] * a[j];
      }
      for (auto &e : q) d.q.push_back({r, e.first.first, e.first.second, e.second});
    }
    load(d);
    std::vector<std::vector<double>> pts;
    std::vector<double> before[4];
    for (int k = 0; k < 10; ++k) {
      pts.push_back(random_point(g, 3));
      for (int r = 0; r < 4; ++r) before[r].push_back(quadratic_at(r, pts.back()));
    }
    ASSERT_EQ(slp_transform_quadratic_to_slp(p), 0) << log();
    for (int r = 0; r < 4; ++r) {
      bool formula = slp_coef_find(p, r + 1, eq() + 1) > 0, kept = qcount(o, r) > 0;
      EXPECT_NE(formula, kept) << r;
      if (d.types[(size_t)r] == 'E') { EXPECT_TRUE(formula); }
      if (kept) {
        int nz = qcount(o, r), answer = -1;
        std::vector<int> a((size_t)nz), b((size_t)nz);
        std::vector<double> v((size_t)nz);
        TRNSgetqrowqmatrixtriplets(o, r, &nz, a.data(), b.data(), v.data());
        ASSERT_EQ(TRNScheckqconvexity(o, nz, a.data(), b.data(), v.data(),
                                      d.types[(size_t)r] == 'G' ? -1 : 1, &answer), 0);
        EXPECT_EQ(answer, 0);
      }
      for (size_t k = 0; k < pts.size(); ++k) {
        double now = (formula ? formula_at(r, eq(), pts[k]) : 0) + quadratic_at(r, pts[k]);
        EXPECT_NEAR(now, before[r][k], 1e-9 * (1 + std::fabs(before[r][k]))) << r;
      }
    }
  }
}
