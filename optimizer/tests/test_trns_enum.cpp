/* The solution enumerator and the solution pool: the n best solutions of
 * small knapsacks and of an assignment problem with ties against a
 * brute-force enumeration written here, p0033's best solutions against
 * the cbc command line solving the problem with the earlier solutions cut
 * off, culling by objective and by diversity, the pool's duplicate
 * policies, names, listing and solution files, and argument faults;
 * the best solutions of a small general-integer problem against a brute
 * force, and of a problem with an unbounded general integer, a
 * semi-integer and a partial integer against a brute force in Python. */
#include "trns_internal.h"
#include "trns_pool.h"
#include "trns_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

/* The module's cull handler, step by step: cull by objective (c1) and by
 * diversity (c2) once the pool holds *maxsol solutions of the run. */
int cull_like_module(TRNSmse e, TRNSprob, TRNSmsp s, void *, int *maxsol, double A, double B, int,
                     int *flag, int *result) {
  int m = *maxsol, held = 0, c1 = 0, c2 = 0;
  if (m <= 0) return 0;
  if (TRNS_mse_getintattrib(e, TRNS_MSE_SOLUTIONS, &held) || held < m) return held < m ? 0 : 1;
  if (TRNS_mse_getintcontrol(e, TRNS_MSE_CULLOBJECT, &c1) ||
      TRNS_mse_getintcontrol(e, TRNS_MSE_CULLDIVERSE, &c2))
    return 1;
  std::vector<int> buf(std::max(std::max(c1, 1), c2));
  int d = 0, k = 0, st = 0;
  if (c1 >= 0) {
    if (TRNS_mse_getcullchoice(e, TRNS_MSE_METRIC_MIPOBJECT, buf.data(), c1, &k, B, 0.0, flag)) return 1;
    for (int i = 0; i < k; ++i, ++d)
      if (TRNS_msp_delsol(s, buf[i], &st)) return 1;
  }
  if (c2 >= 0) {
    if (TRNS_mse_getcullchoice(e, TRNS_MSE_METRIC_DIVERSITY, buf.data(), c2, &k, 0.0, A, flag)) return 1;
    for (int i = 0; i < k; ++i, ++d)
      if (TRNS_msp_delsol(s, buf[i], &st)) return 1;
  }
  if (*flag == 0 && d == 0) {
    if (TRNS_mse_getcullchoice(e, TRNS_MSE_METRIC_MIPOBJECT, buf.data(), 1, &k, B, 0.0, flag)) return 1;
    if (*flag || k == 0) c1 = 0;
    else {
      if (TRNS_msp_delsol(s, buf[0], &st)) return 1;
      d = 1;
      c1 = 1;
    }
  }
  *result = ((*flag != 0) != (d == 1)) && c1 >= 0;
  return 0;
}

struct Enumerated {
  std::vector<double> objs;
  std::vector<std::vector<double>> xs;
  int status = -1, found = -1;
};

struct Pair {
  TRNSmse e = nullptr;
  TRNSmsp s = nullptr;
  Pair() {
    EXPECT_EQ(TRNS_mse_create(&e), 0);
    EXPECT_EQ(TRNS_msp_create(&s), 0);
  }
  ~Pair() {
    TRNS_mse_destroy(e);
    TRNS_msp_destroy(s);
  }
  Enumerated run(TRNSprob p, int maxsol, bool cull = true) {
    Enumerated r;
    EXPECT_EQ(TRNS_msp_probattach(s, p), 0);
    EXPECT_EQ(TRNS_mse_opt(e, p, s, cull ? cull_like_module : nullptr, nullptr, &maxsol), 0);
    EXPECT_EQ(TRNS_msp_probdetach(s, p), 0);
    int held = 0, ncol = 0;
    TRNS_mse_getintattrib(e, TRNS_MSE_SOLUTIONS, &held);
    TRNS_mse_getintattrib(e, TRNS_MSE_STATUS, &r.status);
    TRNS_mse_getintattrib(e, TRNS_MSE_FOUND, &r.found);
    TRNSgetintattrib(p, TRNS_COLS, &ncol);
    for (int k = 1; k <= held; ++k) {
      int id = 0, n = 0, st = -1;
      EXPECT_EQ(TRNS_mse_getsollist(e, TRNS_MSE_METRIC_MIPOBJECT, k, k, &id, &n, nullptr), 0);
      double obj = 0;
      EXPECT_EQ(TRNS_mse_getsolmetric(e, id, &st, TRNS_MSE_METRIC_MIPOBJECT, &obj), 0);
      EXPECT_EQ(st, 0);
      std::vector<double> x(ncol);
      EXPECT_EQ(TRNS_msp_getsol(s, id, &st, x.data(), nullptr, 0, ncol - 1, nullptr), 0);
      EXPECT_EQ(st, 0);
      r.objs.push_back(obj);
      r.xs.push_back(x);
    }
    return r;
  }
};

/* A 0/1 problem given densely; brute force over every assignment. */
struct BinProblem {
  TrnsDense d;
  int sense = 1;
  void load(TRNSprob p) const {
    std::vector<char> et(d.ncol, 'B');
    std::vector<int> ec(d.ncol);
    for (int j = 0; j < d.ncol; ++j) ec[j] = j;
    ASSERT_EQ(d.load(p, d.ncol, et.data(), ec.data()), 0);
    ASSERT_EQ(TRNSchgobjsense(p, sense), 0);
  }
  /* objective -> assignments (as bit masks), best first */
  std::vector<std::pair<double, unsigned>> brute() const {
    std::vector<std::pair<double, unsigned>> all;
    for (unsigned mask = 0; mask < (1u << d.ncol); ++mask) {
      bool ok = true;
      for (int r = 0; r < d.nrow && ok; ++r) {
        double a = 0;
        for (int j = 0; j < d.ncol; ++j) a += d.a[r * d.ncol + j] * ((mask >> j) & 1);
        ok = d.type[r] == 'L' ? a <= d.rhs[r] + 1e-9
             : d.type[r] == 'G' ? a >= d.rhs[r] - 1e-9 : std::fabs(a - d.rhs[r]) < 1e-9;
      }
      if (!ok) continue;
      double v = 0;
      for (int j = 0; j < d.ncol; ++j) v += d.obj[j] * ((mask >> j) & 1);
      all.push_back({v, mask});
    }
    std::stable_sort(all.begin(), all.end(), [&](const auto &a, const auto &b) {
      return sense * a.first < sense * b.first;
    });
    return all;
  }
};

unsigned mask_of(const std::vector<double> &x) {
  unsigned m = 0;
  for (size_t j = 0; j < x.size(); ++j) m |= (x[j] > 0.5 ? 1u : 0u) << j;
  return m;
}

/* The enumeration equals the brute force: the same objectives in order,
 * each solution a feasible assignment of its objective, all distinct,
 * and every assignment strictly better than the last one kept present. */
void expect_like_brute(const Enumerated &r, const std::vector<std::pair<double, unsigned>> &all,
                       size_t n) {
  ASSERT_EQ(r.objs.size(), std::min(n, all.size()));
  std::map<unsigned, double> feasible;
  for (const auto &a : all) feasible[a.second] = a.first;
  std::set<unsigned> seen;
  for (size_t k = 0; k < r.objs.size(); ++k) {
    EXPECT_NEAR(r.objs[k], all[k].first, 1e-6) << "solution " << k + 1;
    unsigned m = mask_of(r.xs[k]);
    ASSERT_TRUE(feasible.count(m)) << "solution " << k + 1 << " is not feasible";
    EXPECT_NEAR(feasible[m], r.objs[k], 1e-6);
    EXPECT_TRUE(seen.insert(m).second) << "solution " << k + 1 << " repeated";
  }
  double last = r.objs.empty() ? 0 : r.objs.back();
  for (const auto &a : all) {
    bool better = all[0].first <= last ? a.first < last : a.first > last;
    if (std::fabs(a.first - last) > 1e-6 && better) {
      EXPECT_TRUE(seen.count(a.second)) << "missing assignment of objective " << a.first;
    }
  }
}

BinProblem knapsack(int n, unsigned seed, int sense) {
  BinProblem b;
  b.sense = sense;
  b.d.ncol = n;
  b.d.nrow = 1;
  b.d.type = {'L'};
  double total = 0;
  for (int j = 0; j < n; ++j) {
    seed = seed * 1103515245u + 12345u;
    double w = 3 + (seed >> 16) % 17;
    seed = seed * 1103515245u + 12345u;
    double v = 2 + (seed >> 16) % 23;
    b.d.a.push_back(w);
    b.d.obj.push_back(sense < 0 ? v : -v);  /* the same knapsack as min of -v */
    total += w;
  }
  b.d.rhs = {std::floor(total / 2)};
  b.d.lb.assign(n, 0);
  b.d.ub.assign(n, 1);
  return b;
}

/* Assignment of 3 workers to 3 jobs: 6 solutions, costs with ties
 * (objectives 3, 6, 6, 6, 6, 9). */
BinProblem assignment() {
  const double cost[3][3] = {{1, 2, 3}, {2, 3, 1}, {3, 1, 2}};
  BinProblem b;
  b.d.ncol = 9;
  b.d.nrow = 6;
  b.d.type.assign(6, 'E');
  b.d.rhs.assign(6, 1);
  b.d.a.assign(6 * 9, 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      b.d.obj.push_back(cost[i][j]);
      b.d.a[i * 9 + i * 3 + j] = 1;
      b.d.a[(3 + j) * 9 + i * 3 + j] = 1;
    }
  b.d.lb.assign(9, 0);
  b.d.ub.assign(9, 1);
  return b;
}

class TrnsEnumTest : public TrnsTest {};

TEST_F(TrnsEnumTest, BestSolutionsEqualBruteForce) {
  struct Case {
    const char *what;
    BinProblem b;
    int maxsol;
  } cases[] = {
      {"knapsack max, 10 best", knapsack(12, 7, -1), 10},
      {"knapsack min, 8 best", knapsack(14, 99, 1), 8},
      {"assignment with ties, all", assignment(), 0},
      {"assignment, 3 best cutting through ties", assignment(), 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.b.load(p);
    auto all = c.b.brute();
    Pair pr;
    Enumerated r = pr.run(p, c.maxsol);
    expect_like_brute(r, all, c.maxsol ? c.maxsol : all.size());
    EXPECT_EQ(r.status, c.maxsol ? 2 : 1);
    /* the problem's own result is the best solution */
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), all[0].first, 1e-6);
  }
}

TEST_F(TrnsEnumTest, WithoutCullingEveryFeasibleAssignmentComes) {
  BinProblem b = knapsack(5, 3, -1);
  b.load(p);
  auto all = b.brute();
  Pair pr;
  int zero = 0;
  Enumerated r = pr.run(p, zero);  /* maximum 0: never culled */
  expect_like_brute(r, all, all.size());
  EXPECT_EQ(r.found, (int)all.size());
  /* the enumerator's own limit stops it with the best held */
  ASSERT_EQ(TRNS_mse_setintcontrol(pr.e, TRNS_MSE_MAXSOLS, 4), 0);
  r = pr.run(p, zero, false);
  expect_like_brute(r, all, 4);
  EXPECT_EQ(r.status, 2);
}

/* A small problem over general integers (one of them with a negative
 * lower bound), a binary and a continuous column, against a brute force
 * over every integer assignment (the continuous column takes its best
 * value for each, so an assignment is one solution). */
TEST_F(TrnsEnumTest, GeneralIntegerBestSolutionsEqualBruteForce) {
  /* columns x0 in 0..3, x1 in -2..2, x2 in 0..5, b3 binary, y4 in 0..1.5
   * continuous; rows 2x0 + x1 + x2 + 3b3 + y4 <= 9, x0 - x1 + b3 >= 0,
   * x2 + y4 <= 4 */
  TrnsDense d{5, 3, {'L', 'G', 'L'}, {9, 0, 4},
              {3, 2, 1, -4, 1}, {0, -2, 0, 0, 0}, {3, 2, 5, 1, 1.5},
              {2, 1, 1, 3, 1,
               1, -1, 0, 1, 0,
               0, 0, 1, 0, 1}};
  const char et[4] = {'I', 'I', 'I', 'I'};
  const int ec[4] = {0, 1, 2, 3};  /* b3 is an integer column in 0..1 */
  /* brute force: maximise; the best y4 for each integer assignment */
  struct Sol {
    double obj;
    std::vector<long long> v;
  };
  std::vector<Sol> all;
  for (int x0 = 0; x0 <= 3; ++x0)
    for (int x1 = -2; x1 <= 2; ++x1)
      for (int x2 = 0; x2 <= 5; ++x2)
        for (int b3 = 0; b3 <= 1; ++b3) {
          if (x0 - x1 + b3 < 0) continue;
          double y = std::min({1.5, 9.0 - (2 * x0 + x1 + x2 + 3 * b3), 4.0 - x2});
          if (y < -1e-9) continue;
          all.push_back({3.0 * x0 + 2 * x1 + x2 - 4 * b3 + y, {x0, x1, x2, b3}});
        }
  std::stable_sort(all.begin(), all.end(), [](const Sol &a, const Sol &b) { return a.obj > b.obj; });
  /* 12 best through the module's culling; 8 by the enumerator's own
   * limit with the pool never culled */
  for (int n : {12, 8}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(d.load(p, 4, et, ec), 0);
    ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
    Pair pr;
    bool cull = n == 12;
    int maxsol = cull ? n : 0;
    if (!cull) {
      ASSERT_EQ(TRNS_mse_setintcontrol(pr.e, TRNS_MSE_MAXSOLS, n), 0);
    }
    Enumerated r = pr.run(p, maxsol, cull);
    ASSERT_EQ(r.objs.size(), (size_t)n);
    std::set<std::vector<long long>> seen;
    for (size_t k = 0; k < r.objs.size(); ++k) {
      SCOPED_TRACE(k + 1);
      EXPECT_NEAR(r.objs[k], all[k].obj, 1e-6);
      ASSERT_EQ(r.xs[k].size(), 5u);  /* only the problem's own columns */
      std::vector<long long> v;
      for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(r.xs[k][j], std::llround(r.xs[k][j]), 1e-6);
        v.push_back(std::llround(r.xs[k][j]));
      }
      auto it = std::find_if(all.begin(), all.end(), [&](const Sol &s) { return s.v == v; });
      ASSERT_NE(it, all.end()) << "not a feasible assignment";
      EXPECT_NEAR(it->obj, r.objs[k], 1e-6);
      EXPECT_TRUE(seen.insert(v).second) << "repeated";
    }
    EXPECT_EQ(r.status, 2);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), all[0].obj, 1e-6);
  }
}

/* The brute force in Python: every point of the problem below, by
 * objective (best first), one line "objective x0 x1 x2 b3" each, x2 as
 * "c" for the partial integer's continuous range (the best x2 there). */
const char *k_mixed_brute = R"(
best = []
for x0 in range(0, 8):
    for x1 in [0] + list(range(2, 7)):
        for b3 in (0, 1):
            for x2 in (0, 1, 2, 'c'):
                if x2 == 'c':
                    v = min(5.0, 7.5 - x0 - x1)
                    if v < max(3.0, x1 - 3):
                        continue
                else:
                    v = float(x2)
                    if x0 + x1 + v > 7.5 or x1 - v > 3:
                        continue
                if x0 + 2 * b3 > 4 or x0 - 2 * b3 < -1:
                    continue
                obj = 3.1 * x0 + 1.7 * x1 + 0.9 * v - 0.35 * b3
                best.append((-obj, x0, x1, str(x2), b3))
best.sort()
for o, x0, x1, x2, b3 in best:
    print('%.6f %d %d %s %d' % (-o, x0, x1, x2, b3))
)";

/* max 3.1 x0 + 1.7 x1 + 0.9 x2 - 0.35 b3 with x0 a general integer
 * without upper bound, x1 a semi-integer (0 or 2..6), x2 a partial
 * integer (0, 1, 2 or 3..5), b3 binary; rows x0 + x1 + x2 <= 7.5,
 * x0 + 2 b3 <= 4, x1 - x2 <= 3, x0 - 2 b3 >= -1. The enumeration's best
 * solutions, in order, against the brute force. */
TEST_F(TrnsEnumTest, UnboundedSemiAndPartialIntegersEqualBruteForceInPython) {
  std::string dir = trns_tempdir(), f = dir + "/brute.py";
  std::ofstream(f) << k_mixed_brute;
  FILE *py = popen(("python3 " + f).c_str(), "r");
  ASSERT_NE(py, nullptr);
  struct Point {
    double obj;
    std::string id;
  };
  std::vector<Point> all;
  char line[128];
  while (fgets(line, sizeof line, py)) {
    char *sp = strchr(line, ' ');
    std::string id(sp + 1);
    id.pop_back();
    all.push_back({atof(line), id});
  }
  pclose(py);
  remove(f.c_str());
  rmdir(dir.c_str());
  ASSERT_GT(all.size(), 20u);
  const double inf = TRNS_INF;
  TrnsDense d{4, 4, {'L', 'L', 'L', 'G'}, {7.5, 4, 3, -1},
              {3.1, 1.7, 0.9, -0.35}, {0, 0, 0, 0}, {inf, 6, 5, 1},
              {1, 1, 1, 0,
               1, 0, 0, 2,
               0, 1, -1, 0,
               1, 0, 0, -2}};
  const char et[4] = {'I', 'R', 'P', 'B'};
  const int ec[4] = {0, 1, 2, 3};
  const double limit[4] = {0, 2, 3, 0};
  const int n = 12;
  ASSERT_EQ(d.load(p, 4, et, ec, limit), 0);
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  Pair pr;
  int maxsol = n;
  Enumerated r = pr.run(p, maxsol, true);
  ASSERT_EQ(r.objs.size(), (size_t)n);
  std::set<std::string> seen;
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_NEAR(r.objs[k], all[k].obj, 1e-6);
    const std::vector<double> &x = r.xs[k];
    char id[64];
    if (x[2] >= 3 - 1e-6)
      snprintf(id, sizeof id, "%lld %lld c %lld", std::llround(x[0]), std::llround(x[1]),
               std::llround(x[3]));
    else
      snprintf(id, sizeof id, "%lld %lld %lld %lld", std::llround(x[0]), std::llround(x[1]),
               std::llround(x[2]), std::llround(x[3]));
    auto it = std::find_if(all.begin(), all.end(), [&](const Point &q) { return q.id == id; });
    ASSERT_NE(it, all.end()) << id << " is no point of the problem";
    EXPECT_NEAR(it->obj, r.objs[k], 1e-6) << id;
    EXPECT_TRUE(seen.insert(id).second) << id << " repeated";
  }
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), all[0].obj, 1e-6);
}

/* A general integer of a range too wide for binary digits (0..3e6) is
 * moved off each found value by indicator rows: max x0 - 0.5 b1 with
 * x0 + 1e6 b1 <= 2.5e6 gives x0 = 2500000, 2499999, ... with b1 = 0. */
TEST_F(TrnsEnumTest, AWideIntegerRangeIsEnumeratedValueByValue) {
  TrnsDense d{2, 1, {'L'}, {2.5e6}, {1, -0.5}, {0, 0}, {3e6, 1}, {1, 1e6}};
  const char et[2] = {'I', 'B'};
  const int ec[2] = {0, 1};
  ASSERT_EQ(d.load(p, 2, et, ec), 0);
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  Pair pr;
  Enumerated r = pr.run(p, 4, true);
  ASSERT_EQ(r.objs.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(r.objs[k], 2500000.0 - k, 1e-6) << k;
    EXPECT_NEAR(r.xs[k][0], 2500000.0 - k, 1e-6) << k;
    EXPECT_NEAR(r.xs[k][1], 0, 1e-9) << k;
  }
}

TEST_F(TrnsEnumTest, CullingKeepsTheBestAndDiversity) {
  BinProblem b = knapsack(10, 5, -1);
  b.load(p);
  auto all = b.brute();
  Pair pr;
  /* culling by objective only, maximum 3: the three best */
  expect_like_brute(pr.run(p, 3), all, 3);
  /* culling by diversity too: a full pool also loses the solution closest
   * to the best, so the pool keeps the best and stays at most 3 */
  ASSERT_EQ(TRNS_mse_setintcontrol(pr.e, TRNS_MSE_CULLDIVERSE, 1), 0);
  Enumerated r = pr.run(p, 3);
  ASSERT_FALSE(r.objs.empty());
  EXPECT_LE(r.objs.size(), 3u);
  EXPECT_NEAR(r.objs[0], all[0].first, 1e-6);
  int ids[3], n = 0, st = 0;
  double d1 = 0, d2 = 0;
  ASSERT_EQ(TRNS_mse_getsollist(pr.e, TRNS_MSE_METRIC_DIVERSITY, 1, (int)r.objs.size(), ids, &n, nullptr), 0);
  ASSERT_EQ(TRNS_mse_getsolmetric(pr.e, ids[0], &st, TRNS_MSE_METRIC_DIVERSITY, &d1), 0);
  ASSERT_EQ(TRNS_mse_getsolmetric(pr.e, ids[n - 1], &st, TRNS_MSE_METRIC_DIVERSITY, &d2), 0);
  EXPECT_GE(d1, d2);
  EXPECT_EQ(d2, 0);  /* the best is at distance 0 from itself, listed last */
}

double cbc_objective(const std::string &file) {
  FILE *f = popen(("cbc " + file + " -solve -quit 2>/dev/null | grep '^Objective value:'").c_str(), "r");
  if (!f) return NAN;
  char line[256] = "";
  if (!fgets(line, sizeof line, f)) line[0] = 0;
  pclose(f);
  const char *colon = strrchr(line, ':');
  return colon ? atof(colon + 1) : NAN;
}

/* p0033's five best: solution k has the optimum of p0033 with the rows
 * that cut off solutions 1..k-1, solved by the cbc command line. */
TEST_F(TrnsEnumTest, P0033BestSolutionsAgreeWithCbc) {
  ASSERT_EQ(system("command -v cbc >/dev/null 2>&1"), 0) << "the cbc command line is missing (scripts/install-deps installs it)";
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  Pair pr;
  Enumerated r = pr.run(p, 5);
  ASSERT_EQ(r.objs.size(), 5u);
  EXPECT_NEAR(r.objs[0], 3089, 1e-6);
  std::string dir = trns_tempdir(), file = dir + "/cut.mps";
  int ncol = intattr(TRNS_COLS);
  for (size_t k = 1; k < r.objs.size(); ++k) {
    EXPECT_LE(r.objs[k - 1], r.objs[k] + 1e-9);
    /* rows excluding solutions 0..k-1 appended to a copy, written as MPS */
    TrnsMatrix m = p->m;
    std::vector<std::vector<std::pair<int, double>>> extra(ncol);
    for (size_t s = 0; s < k; ++s) {
      double ones = 0;
      for (int j = 0; j < ncol; ++j) {
        bool one = r.xs[s][j] > 0.5;
        ones += one;
        extra[j].push_back({m.nrows, one ? 1.0 : -1.0});
      }
      m.rowtype.push_back('L');
      m.rhs.push_back(ones - 1);
      m.range.push_back(0);
      m.rownames.push_back("cut" + std::to_string(s));
      ++m.nrows;
    }
    std::vector<int> start{0}, index;
    std::vector<double> value;
    for (int j = 0; j < ncol; ++j) {
      for (int t = p->m.start[j]; t < p->m.start[j + 1]; ++t) {
        index.push_back(p->m.index[t]);
        value.push_back(p->m.value[t]);
      }
      for (const auto &e : extra[j]) {
        index.push_back(e.first);
        value.push_back(e.second);
      }
      start.push_back((int)index.size());
    }
    m.start = start;
    m.index = index;
    m.value = value;
    TRNSprob q = nullptr;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    ASSERT_EQ(trns_load_matrix(q, m), 0);
    ASSERT_EQ(TRNSwriteprob(q, file.c_str(), ""), 0);
    TRNSdestroyprob(q);
    EXPECT_NEAR(cbc_objective(file), r.objs[k], 1e-6) << "solution " << k + 1;
  }
  remove(file.c_str());
  rmdir(dir.c_str());
}

TEST_F(TrnsEnumTest, PoolDuplicatePoliciesNamesAndFiles) {
  BinProblem b = knapsack(4, 1, -1);
  b.load(p);
  const double a[4] = {1, 0, 1, 0}, same_ints[4] = {1, 0, 1, 0}, other[4] = {0, 1, 0, 0};
  struct Case {
    int policy;
    int stored_twice;  /* the second copy of a is stored */
  } cases[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}};
  for (const Case &c : cases) {
    TRNSmsp s = nullptr;
    ASSERT_EQ(TRNS_msp_create(&s), 0);
    ASSERT_EQ(TRNS_msp_probattach(s, p), 0);
    ASSERT_EQ(TRNS_msp_setintcontrol(s, TRNS_MSP_DUPLICATESPOLICY, c.policy), 0);
    int id1 = 0, id2 = 0, id3 = 0, st = -1;
    ASSERT_EQ(TRNS_msp_loadsol(s, &id1, a, 4, "first", &st), 0);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(TRNS_msp_loadsol(s, &id2, same_ints, 4, nullptr, &st), 0);
    EXPECT_EQ(st, c.stored_twice ? 0 : 1) << "policy " << c.policy;
    EXPECT_EQ(id2 == id1, !c.stored_twice);
    ASSERT_EQ(TRNS_msp_loadsol(s, &id3, other, 4, nullptr, &st), 0);
    EXPECT_EQ(st, 0);
    int n = 0, ids[4];
    ASSERT_EQ(TRNS_msp_getsollist(s, ids, 4, &n), 0);
    EXPECT_EQ(n, 2 + c.stored_twice);
    char name[32];
    int len = 0;
    ASSERT_EQ(TRNS_msp_getsolname(s, id3, nullptr, 0, &len), 0);
    ASSERT_EQ(TRNS_msp_getsolname(s, id3, name, len, &len), 0);
    EXPECT_EQ(std::string(name), "sol_" + std::to_string(id3));
    int found = 0;
    ASSERT_EQ(TRNS_msp_findsol(s, "first", &found), 0);
    EXPECT_EQ(found, id1);
    EXPECT_NE(TRNS_msp_loadsol(s, &id2, other, 4, "first", &st), 0);  /* name taken */
    EXPECT_NE(TRNS_msp_loadsol(s, &id2, other, 3, nullptr, &st), 0);  /* wrong size */
    ASSERT_EQ(TRNS_msp_delsol(s, id1, &st), 0);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(TRNS_msp_delsol(s, id1, &st), 0);
    EXPECT_EQ(st, 1);
    ASSERT_EQ(TRNS_msp_getsol(s, id1, &st, nullptr, nullptr, 0, 3, nullptr), 0);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(TRNS_msp_destroy(s), 0);
    EXPECT_EQ(TRNS_msp_destroy(s), TRNS_ERR_HANDLE);
  }
  /* a solution file of a pool solution reads back into the problem */
  TRNSmsp s = nullptr;
  ASSERT_EQ(TRNS_msp_create(&s), 0);
  int id = 0, st = 0;
  ASSERT_EQ(TRNS_msp_setintcontrol(s, TRNS_MSP_WRITESLACKS, 1), 0);
  ASSERT_EQ(TRNS_msp_probattach(s, p), 0);
  ASSERT_EQ(TRNS_msp_loadsol(s, &id, other, 4, nullptr, &st), 0);
  double slack = 0;
  ASSERT_EQ(TRNS_msp_getsol(s, id, &st, nullptr, &slack, 0, 3, nullptr), 0);
  EXPECT_EQ(st, 0);
  EXPECT_NEAR(slack, b.d.rhs[0] - b.d.a[1], 1e-9);
  std::string dir = trns_tempdir(), file = dir + "/pool.slx";
  ASSERT_EQ(TRNS_msp_writeslxsol(s, id, p, file.c_str(), "x"), 0);
  ASSERT_EQ(TRNSreadslxsol(p, file.c_str(), ""), 0);
  std::vector<double> x(4);
  ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
  for (int j = 0; j < 4; ++j) EXPECT_EQ(x[j], other[j]);
  remove(file.c_str());
  rmdir(dir.c_str());
  TRNS_msp_destroy(s);
}

TEST_F(TrnsEnumTest, RefusalsAreErrorsNotResults) {
  Pair pr;
  int m = 3;
  /* not attached, nothing loaded, a general integer that is unbounded
   * even in the relaxation (x0 - x1 <= 7 bounds x1 from below only) */
  EXPECT_NE(TRNS_mse_opt(pr.e, p, pr.s, nullptr, nullptr, &m), 0);
  TrnsDense d{2, 1, {'L'}, {7}, {-1, -1}, {0, 0}, {5, TRNS_INF}, {1, -1}};
  const char et[2] = {'I', 'I'};
  const int ec[2] = {0, 1};
  ASSERT_EQ(d.load(p, 2, et, ec), 0);
  ASSERT_EQ(TRNS_msp_probattach(pr.s, p), 0);
  EXPECT_EQ(TRNS_mse_opt(pr.e, p, pr.s, nullptr, nullptr, &m), TRNS_ERR_UNSUPPORTED);
  int id = 0, n = 0;
  EXPECT_NE(TRNS_mse_getsollist(pr.e, TRNS_MSE_METRIC_MIPOBJECT, 1, 1, &id, &n, nullptr), 0);
  EXPECT_NE(TRNS_mse_getsollist(pr.e, 1234, 1, 1, &id, &n, nullptr), 0);
  EXPECT_NE(TRNS_mse_setintcontrol(pr.e, 1234, 1), 0);
  EXPECT_NE(TRNS_msp_setintcontrol(pr.s, TRNS_MSP_DUPLICATESPOLICY, 4), 0);
  /* control 6214 is stored and read back; unknown ids stay refused */
  int v = -1;
  ASSERT_EQ(TRNS_msp_getintcontrol(pr.s, TRNS_MSP_STOREDCONTROL, &v), 0);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(TRNS_msp_setintcontrol(pr.s, TRNS_MSP_STOREDCONTROL, 5), 0);
  ASSERT_EQ(TRNS_msp_getintcontrol(pr.s, TRNS_MSP_STOREDCONTROL, &v), 0);
  EXPECT_EQ(v, 5);
  EXPECT_NE(TRNS_msp_setintcontrol(pr.s, 6215, 0), 0);
  /* an infeasible MIP: nothing held, status 4 */
  TrnsDense inf{1, 1, {'G'}, {2}, {1}, {0}, {1}, {1}};
  const char eb[1] = {'B'};
  ASSERT_EQ(inf.load(p, 1, eb, ec), 0);
  ASSERT_EQ(TRNS_msp_probattach(pr.s, p), 0);
  ASSERT_EQ(TRNS_mse_opt(pr.e, p, pr.s, nullptr, nullptr, &m), 0);
  int held = -1, status = -1;
  TRNS_mse_getintattrib(pr.e, TRNS_MSE_SOLUTIONS, &held);
  TRNS_mse_getintattrib(pr.e, TRNS_MSE_STATUS, &status);
  EXPECT_EQ(held, 0);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_INFEAS);
}

}  // namespace
