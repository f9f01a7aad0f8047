/* Bound reduction on problems built through the exported functions: the
 * optimizer problem with linear entries and quadratic rows, the SLP
 * coefficients with their formulas, then TSLPboundtighten. Hand cases
 * with known bounds, and random problems whose feasible points (found by
 * rejection sampling) must stay inside the tightened box. */
#include "coef_test_util.h"

#include <cmath>
#include <functional>
#include <random>

namespace {

struct QTerm {
  int row, c1, c2;
  double q;   /* off-diagonal pairs once, meaning both (c1,c2) and (c2,c1) */
};

struct Coef {
  int row, col;
  std::string words;
  std::function<double(const std::vector<double> &)> f;
};

}  // namespace

class CoefBounds : public CoefTest {
 protected:
  /* Columns with bounds, rows of the given types and right-hand sides,
   * linear entries (row, col, value) and quadratic terms. */
  void load(const std::vector<double> &lb, const std::vector<double> &ub, const char *types,
            std::vector<double> rhs, const std::vector<std::tuple<int, int, double>> &entries,
            const std::vector<QTerm> &quad) {
    int nc = (int)lb.size(), nr = (int)rhs.size();
    ASSERT_EQ(TRNScreateprob(&o), 0);
    std::vector<double> obj((size_t)nc, 0.0);
    ColumnMatrix m(nc, entries);
    std::vector<int> qrows, qn, q1, q2;
    std::vector<double> qv;
    for (int r = 0; r < nr; ++r) {
      int n = 0;
      for (auto &t : quad)
        if (t.row == r) {
          q1.push_back(t.c1);
          q2.push_back(t.c2);
          qv.push_back(t.q);
          ++n;
        }
      if (n) qrows.push_back(r), qn.push_back(n);
    }
    ASSERT_EQ(TRNSloadqcqp(o, "bounds", nc, nr, types, rhs.data(), nullptr, obj.data(),
                           m.start.data(), nullptr, m.rows.data(), m.vals.data(), lb.data(), ub.data(),
                           0, nullptr, nullptr, nullptr, (int)qrows.size(), qrows.data(),
                           qn.data(), q1.data(), q2.data(), qv.data()),
              0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    slp_sync_dimensions(p);
  }
  void coefs(const std::vector<Coef> &list) {
    for (auto &c : list) ASSERT_EQ(add(c.row, c.col, c.words.c_str()), 0) << c.words;
  }
  double lb(int c) {
    double v = 0;
    EXPECT_EQ(TRNSgetlb(o, &v, c, c), 0);
    return v;
  }
  double ub(int c) {
    double v = 0;
    EXPECT_EQ(TRNSgetub(o, &v, c, c), 0);
    return v;
  }
  int tighten() {
    int count = -99;
    EXPECT_EQ(TSLPboundtighten(p, &count), 0);
    return count;
  }
};

/* The optimizer's row reads that the graph's host uses. */
TEST_F(CoefBounds, RowsAndQuadraticTermsReadBack) {
  load({0, 0, 0}, {1, 1, 1}, "LLG", {1, 2, 3}, {{0, 2, 5.0}, {0, 0, 1.5}, {2, 1, -2.0}},
       {{1, 0, 1, 0.5}, {1, 2, 2, 3.0}});
  int st[4], cols[8], n = -1;
  double v[8];
  ASSERT_EQ(TRNSgetrows(o, st, nullptr, nullptr, 0, &n, 0, 2), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ((std::vector<int>(st, st + 4)), (std::vector<int>{0, 2, 2, 3}));
  ASSERT_EQ(TRNSgetrows(o, st, cols, v, 8, &n, 0, 2), 0);
  EXPECT_EQ((std::vector<int>(cols, cols + 3)), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ((std::vector<double>(v, v + 3)), (std::vector<double>{1.5, 5.0, -2.0}));
  ASSERT_EQ(TRNSgetrows(o, st, cols, v, 8, &n, 2, 2), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(cols[0], 1);
  EXPECT_NE(TRNSgetrows(o, st, cols, v, 2, &n, 0, 2), 0);   /* room below 3 */
  EXPECT_NE(TRNSgetrows(o, st, cols, v, 8, &n, 0, 3), 0);   /* no row 3 */
  EXPECT_NE(TRNSgetrows(o, st, cols, v, 8, nullptr, 0, 1), 0);
  int c1[4], c2[4];
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(o, 1, &n, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(o, 1, &n, c1, c2, v), 0);
  EXPECT_EQ(c1[0], 0);
  EXPECT_EQ(c2[0], 1);
  EXPECT_EQ(v[0], 0.5);
  EXPECT_EQ(c1[1], 2);
  EXPECT_EQ(v[1], 3.0);
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(o, 0, &n, c1, c2, v), 0);
  EXPECT_EQ(n, 0);
  EXPECT_NE(TRNSgetqrowqmatrixtriplets(o, 3, &n, c1, c2, v), 0);
}

/* x*y <= 4 with x in [2,10], y in [1,10]: the product's down rule gives
 * y <= 2 and x <= 4, both written to the optimizer. */
TEST_F(CoefBounds, ProductCoefficientTightensBothFactors) {
  load({2, 1}, {10, 10}, "L", {4}, {}, {});
  coefs({{0, 0, "c1", nullptr}});
  EXPECT_EQ(tighten(), 2);
  EXPECT_NEAR(ub(1), 2.0, 1e-9);
  EXPECT_NEAR(ub(0), 4.0, 1e-9);
  EXPECT_EQ(lb(0), 2.0);
  EXPECT_EQ(lb(1), 1.0);
}

/* x*(y^2 + 1) + z <= 8, the 1 being the matrix constant under the
 * coefficient, moved into its formula (and out of the matrix, so it is
 * counted once): x in [2,4] gives y <= sqrt(3), and z <= 8 - 2. */
TEST_F(CoefBounds, CoefficientFormulaWithMovedConstant) {
  load({2, 0, 0}, {4, 10, 10}, "L", {8}, {{0, 0, 1.0}, {0, 2, 1.0}}, {});
  coefs({{0, 0, "c1 2 ^", nullptr}});
  EXPECT_GE(tighten(), 2);
  EXPECT_NEAR(ub(1), std::sqrt(3.0), 1e-6);
  EXPECT_NEAR(ub(2), 6.0, 1e-6);
}

/* x*exp(y) <= 10 with x in [2,5], y in [0,10]: exp(y) <= 5, so y <= ln 5.
 * The formula in postfix with the function's bracket: ) c1 EXP. */
TEST_F(CoefBounds, FunctionInAFormula) {
  load({2, 0}, {5, 10}, "L", {10}, {}, {});
  int types[] = {slpf::TSLP_TOKEN_RIGHTBRACKET, slpf::TSLP_TOKEN_COLINDEX,
                 slpf::TSLP_TOKEN_INTLFUNC, 0};
  double values[] = {0, 1, slpf::SLPF_EXP, 0};
  int row = 0, col = 0, start = 0;
  ASSERT_EQ(TSLPaddcoefs(p, 1, &row, &col, nullptr, &start, 1, types, values), 0);
  EXPECT_EQ(text(0, 0), "EXP ( C2 )");
  EXPECT_EQ(tighten(), 1);
  EXPECT_NEAR(ub(1), std::log(5.0), 1e-9);
  EXPECT_EQ(ub(0), 5.0);
}

/* Quadratic rows: x + y*y <= 5 with y in [0,10] gives x <= 5; w + 2yz <= 3
 * with y, z in [1,2] (the pair given once) gives w <= 1; and
 * x + u - v*v <= 5 with u free and v unbounded derives nothing for u (the
 * quadratic part can be any negative number). The rows have no SLP
 * coefficient: their linear parts carry them into the graph. */
TEST_F(CoefBounds, QuadraticRowsEnterTheRowSums) {
  load({1, 0, 1, -10, -1e20, -1e20}, {10, 10, 2, 10, 1e20, 1e20}, "LLL", {5, 3, 5},
       {{0, 0, 1.0}, {1, 3, 1.0}, {2, 0, 1.0}, {2, 4, 1.0}},
       {{0, 1, 1, 1.0}, {1, 1, 2, 1.0}, {2, 5, 5, -1.0}});
  /* y in row 0 has [0,10]; y and z in row 1 need [1,2]: use z = col 2 and
   * y = col 1 narrowed to [1,2] first */
  double one = 1, two = 2;
  int c = 1;
  char l = 'L', u = 'U';
  ASSERT_EQ(TRNSchgbounds(o, 1, &c, &l, &one), 0);
  ASSERT_EQ(TRNSchgbounds(o, 1, &c, &u, &two), 0);
  EXPECT_GE(tighten(), 2);
  EXPECT_NEAR(ub(0), 5.0 - 1.0, 1e-9);   /* y*y >= 1 now */
  EXPECT_NEAR(ub(3), 1.0, 1e-9);
  EXPECT_GE(ub(4), 1e20);
  EXPECT_LE(lb(4), -1e20);
}

/* A row that contradicts the bounds: count -1 and no bound changed. */
TEST_F(CoefBounds, ContradictionChangesNothing) {
  load({2, 3, 0}, {5, 5, 10}, "LL", {4, 50}, {{1, 2, 1.0}}, {});
  coefs({{0, 0, "c1", nullptr}, {1, 2, "c0", nullptr}});
  EXPECT_EQ(tighten(), -1);
  EXPECT_EQ(ub(0), 5.0);
  EXPECT_EQ(ub(1), 5.0);
  EXPECT_EQ(ub(2), 10.0);
}

/* Random problems: columns with random boxes, rows mixing linear entries,
 * quadratic terms of both signs and coefficients with product, power and
 * sum formulas; right-hand sides chosen so that a random point is
 * feasible. Every feasible sample must lie inside the tightened box. */
TEST_F(CoefBounds, RandomProblemsKeepEveryFeasiblePoint) {
  struct Form {
    const char *words;   /* %d: two column numbers */
    std::function<double(const std::vector<double> &, int, int)> f;
  };
  const Form forms[] = {
      {"c%d", [](const std::vector<double> &x, int a, int) { return x[(size_t)a]; }},
      {"c%d c%d *", [](const std::vector<double> &x, int a, int b) {
         return x[(size_t)a] * x[(size_t)b]; }},
      {"c%d 2 ^", [](const std::vector<double> &x, int a, int) {
         return x[(size_t)a] * x[(size_t)a]; }},
      {"c%d c%d + 3 *", [](const std::vector<double> &x, int a, int b) {
         return 3 * (x[(size_t)a] + x[(size_t)b]); }},
      {"2 c%d -", [](const std::vector<double> &x, int a, int) { return 2 - x[(size_t)a]; }},
  };
  std::mt19937 rng(4141);
  auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  int checked = 0;
  for (int prob = 0; prob < 40; ++prob) {
    SCOPED_TRACE(prob);
    const int nc = 3 + prob % 2, nr = 2 + prob % 3;
    std::vector<double> lo(nc), up(nc);
    for (int j = 0; j < nc; ++j) {
      lo[(size_t)j] = std::floor(uni(-4, 2));
      up[(size_t)j] = lo[(size_t)j] + std::ceil(uni(0.5, 6));
    }
    std::vector<std::tuple<int, int, double>> lin;
    std::vector<QTerm> quad;
    std::vector<Coef> cf;
    for (int r = 0; r < nr; ++r) {
      for (int j = 0; j < nc; ++j)
        if (uni(0, 1) < 0.5) lin.push_back({r, j, std::round(uni(-3, 3) * 2) / 2});
      if (uni(0, 1) < 0.4) {
        int a = (int)uni(0, nc), b = (int)uni(0, nc);
        quad.push_back({r, std::min(a, b), std::max(a, b), uni(0, 1) < 0.5 ? 1.0 : -0.5});
      }
      int col = (int)uni(0, nc);
      const Form &fm = forms[(size_t)(int)uni(0, 5)];
      int a = (int)uni(0, nc), b = (int)uni(0, nc);
      char w[64];
      snprintf(w, sizeof w, fm.words, a, b);
      auto f = fm.f;
      cf.push_back({r, col, w, [f, a, b](const std::vector<double> &x) { return f(x, a, b); }});
    }
    auto activity = [&](int r, const std::vector<double> &x) {
      double s = 0;
      for (auto &e : lin)
        if (std::get<0>(e) == r) s += std::get<2>(e) * x[(size_t)std::get<1>(e)];
      for (auto &t : quad)
        if (t.row == r) s += (t.c1 == t.c2 ? 1 : 2) * t.q * x[(size_t)t.c1] * x[(size_t)t.c2];
      for (auto &c : cf)
        if (c.row == r) s += x[(size_t)c.col] * c.f(x);
      return s;
    };
    auto point = [&] {
      std::vector<double> x((size_t)nc);
      for (int j = 0; j < nc; ++j) x[(size_t)j] = uni(lo[(size_t)j], up[(size_t)j]);
      return x;
    };
    std::vector<double> x0 = point(), rhs((size_t)nr);
    std::string types;
    for (int r = 0; r < nr; ++r) {
      bool le = uni(0, 1) < 0.5;
      types += le ? 'L' : 'G';
      rhs[(size_t)r] = activity(r, x0) + (le ? 1 : -1) * uni(0, 2);
    }
    if (p) TSLPdestroyprob(p), p = nullptr;
    if (o) TRNSdestroyprob(o), o = nullptr;
    load(lo, up, types.c_str(), rhs, lin, quad);
    coefs(cf);
    int count = tighten();
    std::vector<double> nl((size_t)nc), nu((size_t)nc);
    for (int j = 0; j < nc; ++j) nl[(size_t)j] = lb(j), nu[(size_t)j] = ub(j);
    for (int s = 0; s < 3000; ++s) {
      std::vector<double> x = point();
      bool feasible = true;
      for (int r = 0; r < nr && feasible; ++r) {
        double a = activity(r, x);
        feasible = types[(size_t)r] == 'L' ? a <= rhs[(size_t)r] : a >= rhs[(size_t)r];
      }
      if (!feasible) continue;
      ++checked;
      ASSERT_NE(count, -1) << "a feasible point exists";
      for (int j = 0; j < nc; ++j) {
        ASSERT_GE(x[(size_t)j], nl[(size_t)j] - 1e-6) << "column " << j;
        ASSERT_LE(x[(size_t)j], nu[(size_t)j] + 1e-6) << "column " << j;
      }
    }
  }
  EXPECT_GT(checked, 1000);   /* the sampling reached the feasible sets */
}

/* The trees of the bound reduction describe the problem they were built
 * from: a problem that receives a copy of another, or is reset, drops
 * them (the next use builds them from what the problem holds then), so
 * that the construction's domain reduction and the presolve never run on
 * the rows and columns of the problem that was there before. */
TEST_F(CoefBounds, CopyAndResetDropTheTreesOfTheFormerProblem) {
  load({2, 1}, {10, 10}, "L", {4}, {}, {});
  coefs({{0, 0, "c1", nullptr}});
  EXPECT_EQ(tighten(), 2);
  ASSERT_TRUE(slp_has_graph_trees(p));
  EXPECT_EQ(TSLPresetprob(p, nullptr), 0);
  EXPECT_FALSE(slp_has_graph_trees(p)) << "trees of the former problem kept by the reset";
  slp_sync_dimensions(p);
  coefs({{0, 0, "c1", nullptr}});
  tighten();
  ASSERT_TRUE(slp_has_graph_trees(p));
  TRNSprob o2 = nullptr;
  ASSERT_EQ(TRNScreateprob(&o2), 0);
  const char type[] = {'L'};
  const double rhs[] = {1}, obj[] = {0}, lb0[] = {0}, ub0[] = {1};
  const int start[] = {0, 1}, rows[] = {0};
  const double vals[] = {1};
  ASSERT_EQ(TRNSloadlp(o2, "other", 1, 1, type, rhs, nullptr, obj, start, nullptr, rows, vals, lb0,
                       ub0), 0);
  TSLPprob q = nullptr;
  ASSERT_EQ(TSLPcreateprob(&q, &o2), 0);
  ASSERT_EQ(TSLPcopyprob(p, q, "copied"), 0);
  EXPECT_FALSE(slp_has_graph_trees(p)) << "trees of the former problem kept by the copy";
  TSLPdestroyprob(q);
  TRNSdestroyprob(o2);
}
