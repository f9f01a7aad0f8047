/* Indicator rows over integer columns whose limits are not whole (the
 * failure side of a logical constraint, x1 + x2 >= 1 + 1e-5, is one):
 * the search reaches the optimum that brute force over every integer
 * point gives. The engine's preprocessing and probing lost the optimum of
 * such a problem when its big-M row kept the fractional limit and a
 * fractional coefficient on the indicator. */
#include "trns_test_util.h"

#include <cmath>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

/* A problem over nx general integers (0..ub) followed by ny binaries:
 * plain rows, and indicator rows each active for one binary and sense. */
struct IntegralCase {
  TrnsDense d;
  std::vector<int> rows, cols, senses;
  int nx, ny;
};

bool row_holds(const TrnsDense &d, int r, const std::vector<int> &x) {
  double act = 0;
  for (int j = 0; j < d.ncol; ++j) act += d.a[r * d.ncol + j] * x[j];
  char t = d.type[r];
  if (t == 'L') return act <= d.rhs[r] + 1e-9;
  if (t == 'G') return act >= d.rhs[r] - 1e-9;
  return std::fabs(act - d.rhs[r]) <= 1e-9;
}

/* The optimum over every integer point, or INFINITY when none holds. */
double brute(const IntegralCase &c) {
  const TrnsDense &d = c.d;
  std::vector<int> x(d.ncol, 0);
  double best = INFINITY;
  for (;;) {
    bool ok = true;
    for (int r = 0; r < d.nrow && ok; ++r) {
      bool on = true;
      for (size_t k = 0; k < c.rows.size(); ++k)
        if (c.rows[k] == r) on = c.senses[k] > 0 ? x[c.cols[k]] == 1 : x[c.cols[k]] == 0;
      ok = !on || row_holds(d, r, x);
    }
    if (ok) {
      double v = 0;
      for (int j = 0; j < d.ncol; ++j) v += d.obj[j] * x[j];
      best = std::min(best, v);
    }
    int j = 0;
    while (j < d.ncol && x[j] == (int)d.ub[j]) x[j++] = 0;
    if (j == d.ncol) return best;
    ++x[j];
  }
}

/* The expansion of not(xor(x1 + x2 <= 1, x1 = 5)) over x1 in 0..3 and
 * x2 in 0..5, minimising 4 x1 + 3 x2: columns x1, x2, then the binaries
 * of the root, the exclusive or, its two leaves and the two sides of
 * x1 <> 5. The optimum is 6 (x2 = 2); the search reported 7. */
IntegralCase logical_expansion() {
  IntegralCase c;
  c.nx = 2, c.ny = 6;
  int n = 8;
  auto row = [&](char t, double rhs, std::vector<std::pair<int, double>> terms) {
    c.d.type.push_back(t);
    c.d.rhs.push_back(rhs);
    std::vector<double> a(n, 0);
    for (auto &e : terms) a[e.first] = e.second;
    c.d.a.insert(c.d.a.end(), a.begin(), a.end());
    return c.d.nrow++;
  };
  auto indicator = [&](int r, int col, int sense) {
    c.rows.push_back(r), c.cols.push_back(col), c.senses.push_back(sense);
  };
  c.d.ncol = n, c.d.nrow = 0;
  c.d.obj = {4, 3, 0, 0, 0, 0, 0, 0};
  c.d.lb.assign(n, 0);
  c.d.ub = {3, 5, 1, 1, 1, 1, 1, 1};
  row('E', 1, {{2, 1}});
  row('E', 1, {{2, 1}, {3, 1}});
  row('L', 0, {{3, 1}, {4, -1}, {5, -1}});
  row('G', 0, {{3, 1}, {4, 1}, {5, -1}});
  row('G', 0, {{3, 1}, {4, -1}, {5, 1}});
  row('L', 2, {{3, 1}, {4, 1}, {5, 1}});
  row('G', 1, {{5, 1}, {6, 1}, {7, 1}});
  indicator(row('L', 1, {{0, 1}, {1, 1}}), 4, 1);
  indicator(row('G', 1.00001, {{0, 1}, {1, 1}}), 4, -1);
  indicator(row('E', 5, {{0, 1}}), 5, 1);
  indicator(row('G', 5.00001, {{0, 1}}), 6, 1);
  indicator(row('L', 4.99999, {{0, 1}}), 7, 1);
  return c;
}

/* Random problems of the same kind: integer rows whose limits lie a
 * fraction off a whole number, some on indicators of either sense. */
IntegralCase random_case(unsigned seed) {
  std::mt19937 g(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  const double fractions[] = {1e-5, 1e-3, 0.5, 0};
  IntegralCase c;
  c.nx = pick(2, 3), c.ny = pick(2, 3);
  int n = c.nx + c.ny;
  c.d.ncol = n, c.d.nrow = 0;
  for (int j = 0; j < n; ++j) {
    c.d.obj.push_back(pick(-3, 6));
    c.d.lb.push_back(0);
    c.d.ub.push_back(j < c.nx ? pick(2, 5) : 1);
  }
  int nrows = pick(3, 6);
  for (int r = 0; r < nrows; ++r) {
    bool indic = r < c.ny || pick(0, 1);
    std::vector<double> a(n, 0);
    int from = indic ? 0 : c.nx, to = indic ? c.nx : n;
    for (int j = from; j < to; ++j) a[j] = pick(-1, 2);
    char t = "LGE"[pick(0, indic ? 2 : 1)];
    double frac = t == 'E' ? 0 : fractions[pick(0, 3)];
    double rhs = pick(indic ? 0 : -1, indic ? 5 : 1) + (t == 'L' ? -frac : frac);
    c.d.type.push_back(t);
    c.d.rhs.push_back(rhs);
    c.d.a.insert(c.d.a.end(), a.begin(), a.end());
    if (indic) {
      c.rows.push_back(r);
      c.cols.push_back(c.nx + pick(0, c.ny - 1));
      c.senses.push_back(pick(0, 1) ? 1 : -1);
    }
    ++c.d.nrow;
  }
  return c;
}

class TrnsIndicIntegralTest : public TrnsTest {
 protected:
  /* The search's answer: its objective, or INFINITY when infeasible. */
  double search(const IntegralCase &c) {
    std::vector<char> et(c.nx + c.ny, 'I');
    std::vector<int> ec;
    for (int j = 0; j < c.nx + c.ny; ++j) {
      ec.push_back(j);
      if (j >= c.nx) et[j] = 'B';
    }
    EXPECT_EQ(c.d.load(p, (int)ec.size(), et.data(), ec.data()), 0);
    EXPECT_EQ(TRNSsetindicators(p, (int)c.rows.size(), c.rows.data(), c.cols.data(),
                                c.senses.data()), 0);
    TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0);
    int st = intattr(TRNS_MIPSTATUS);
    if (st == TRNS_MIP_INFEAS) return INFINITY;
    EXPECT_EQ(st, TRNS_MIP_OPTIMAL);
    return dblattr(TRNS_MIPOBJVAL);
  }
};

TEST_F(TrnsIndicIntegralTest, ALogicalConstraintsExpansionReachesTheOptimum) {
  IntegralCase c = logical_expansion();
  ASSERT_EQ(brute(c), 6);
  EXPECT_EQ(search(c), 6);
}

TEST_F(TrnsIndicIntegralTest, RandomIntegerRowsWithFractionalLimitsEqualBruteForce) {
  /* the engine's presolve of duplicate rows or columns leaks a little
     inside its own code (seed 19): the searches are not leak-checked */
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    IntegralCase c = random_case(seed);
    double ours = search(c), want = brute(c);
    if (std::isinf(want))
      EXPECT_TRUE(std::isinf(ours)) << ours;
    else
      EXPECT_NEAR(ours, want, 1e-6);
  }
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
}

}  // namespace
