/* Implied bounds from the linear core: marks on hand-derived problems, the
 * applying and query modes with their messages, and marks checked against
 * the clp command line, which minimises and maximises every column and
 * every inequality row's activity over the core's rows. Also the bound
 * changes written into the optimizer problem with their infeasibility
 * check. */
#include "presolve_fixture.h"

#include "../../coef/coef.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

const double INF = 1e20;

double getlb(TRNSprob o, int c) {
  double v = 0;
  TRNSgetlb(o, &v, c, c);
  return v;
}
double getub(TRNSprob o, int c) {
  double v = 0;
  TRNSgetub(o, &v, c, c);
  return v;
}

}  // namespace

class SlpPresolveImplied : public PresolveTest {};

/* x1 + x2 >= 4 with both at most 2 holds both at their upper bounds and
 * is an implied equality; x5 + x6 <= 0 with both at least 0 holds both at
 * their lower bounds; x3, x4 are free inside their box; x7 is fixed
 * already; r4 carries an SLP coefficient and is left out of the core
 * (linearly it would be infeasible). */
TEST_F(SlpPresolveImplied, HandDerivedMarks) {
  load(7, 4, "GLGL", {4, 10, 100, 0},
       {1, 1, 0, 0, 0, 0, 0,
        0, 0, 1, 1, 0, 0, 0,
        0, 0, 1, 1, 0, 0, 0,
        0, 0, 0, 0, 1, 1, 1},
       {0, 0, 0, 0, 0, 0, 0}, {2, 2, 3, 3, 5, 5, 0});
  ASSERT_EQ(TSLPchgccoef(p, 2, 2, nullptr, "x3 * x4"), 0);
  std::vector<int> cm(7, 99), rm(4, 99);
  slp_ic(p, TSLP_LOG) = 4;
  ASSERT_EQ(TSLPgetimpliedfixed(p, cm.data(), rm.data()), 0);
  EXPECT_EQ(cm, (std::vector<int>{1, 1, 0, 0, -1, -1, -1}));
  EXPECT_EQ(rm, (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(said("LP implied upper bound on x1"), 1);
  EXPECT_EQ(said("LP implied lower bound on x5"), 1);
  EXPECT_EQ(said("LP implied equality for r1"), 1);
  EXPECT_EQ(said("LP implied equality for r4"), 1);
  EXPECT_EQ(said("forced to bound by the linear core"), 0);   /* query mode */
  EXPECT_EQ(getlb(o, 0), 0);                                   /* nothing changed */
  /* the solution arrays hold the core's solution */
  EXPECT_NEAR(slp_items<double>(p, A_CSOL)[1], 2, 1e-6);
  /* applying mode fixes the held columns and counts rows and columns */
  msgs.clear();
  ASSERT_EQ(slp_presolve_implied_bounds(p, nullptr, nullptr, 1), 0);
  EXPECT_EQ(getlb(o, 0), 2);
  EXPECT_EQ(getub(o, 4), 0);
  EXPECT_EQ(getlb(o, 2), 0);
  EXPECT_EQ(getub(o, 2), 3);
  EXPECT_EQ(said("Fixed 6 variables/constraints forced to bound by the linear core"), 1)
      << log();
  EXPECT_EQ(said("LP implied"), 6);
  /* the implied equalities become equalities; the other rows keep their types */
  char types[5] = {0};
  ASSERT_EQ(TRNSgetrowtype(o, types, 0, 3), 0);
  EXPECT_EQ(std::string(types), "ELGE");
}

TEST_F(SlpPresolveImplied, AllRowsNonlinearAndQuietLog) {
  load(2, 1, "L", {0}, {1, 1}, {0, 0}, {5, 5});
  ASSERT_EQ(TSLPchgccoef(p, 0, 0, nullptr, "x1 * x2"), 0);
  std::vector<int> cm(2, 99), rm(1, 99);
  slp_ic(p, TSLP_LOG) = 0;
  ASSERT_EQ(TSLPgetimpliedfixed(p, cm.data(), rm.data()), 0);
  EXPECT_EQ(cm, (std::vector<int>{0, 0}));
  EXPECT_EQ(rm, (std::vector<int>{0}));
  EXPECT_EQ(said("LP implied"), 0);
  /* both arrays absent: the analysis runs and only prints */
  ASSERT_EQ(TSLPgetimpliedfixed(p, nullptr, nullptr), 0);
}

TEST_F(SlpPresolveImplied, InfeasibleCoreMarksNothing) {
  load(2, 1, "G", {20}, {1, 1}, {0, 0}, {5, 5});
  std::vector<int> cm(2, 99), rm(1, 99);
  ASSERT_EQ(TSLPgetimpliedfixed(p, cm.data(), rm.data()), 0);
  EXPECT_EQ(cm, (std::vector<int>{99, 99}));
  EXPECT_EQ(rm, (std::vector<int>{99}));
}

TEST_F(SlpPresolveImplied, RefusesBadHandles) {
  EXPECT_EQ(TSLPgetimpliedfixed(nullptr, nullptr, nullptr), 32);
}

/* ---- against the clp command line ---- */
namespace {

struct lp {
  int n, m;
  std::string types;
  std::vector<double> rhs, dense, lb, ub;
};

std::string num(double v) {
  char b[40];
  snprintf(b, sizeof b, "%.17g", v);
  return b;
}

/* the core as MPS with objective c, solved by clp in the given sense */
double clp_optimum(const lp &q, const std::vector<double> &c, const char *sense,
                   const std::string &file) {
  std::ostringstream o;
  o << "NAME CORE\nROWS\n N obj\n";
  for (int r = 0; r < q.m; ++r) o << " " << q.types[(size_t)r] << " r" << r << "\n";
  o << "COLUMNS\n";
  for (int j = 0; j < q.n; ++j) {
    o << " x" << j << " obj " << num(c[(size_t)j]) << "\n";
    for (int r = 0; r < q.m; ++r)
      if (q.dense[(size_t)(r * q.n + j)] != 0)
        o << " x" << j << " r" << r << " " << num(q.dense[(size_t)(r * q.n + j)]) << "\n";
  }
  o << "RHS\n";
  for (int r = 0; r < q.m; ++r) o << " rhs r" << r << " " << num(q.rhs[(size_t)r]) << "\n";
  o << "BOUNDS\n";
  for (int j = 0; j < q.n; ++j) {
    o << " LO bnd x" << j << " " << num(q.lb[(size_t)j]) << "\n";
    o << " UP bnd x" << j << " " << num(q.ub[(size_t)j]) << "\n";
  }
  o << "ENDATA\n";
  std::ofstream(file) << o.str();
  std::string cmd = "clp " + file + " -objsense " + sense + " -solve -quit 2>&1";
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return NAN;
  char line[512];
  double v = NAN;
  while (fgets(line, sizeof line, f)) {
    const char *k = strstr(line, "Optimal objective ");
    if (k) v = atof(k + strlen("Optimal objective "));
  }
  pclose(f);
  return v;
}

}  // namespace

TEST_F(SlpPresolveImplied, MarksAgreeWithClpOverTheCore) {
  ASSERT_EQ(system("clp -quit >/dev/null 2>&1"), 0) << "the clp command line is missing (scripts/install-deps installs it)";
  char dir[] = "/tmp/slp_implied_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string file = std::string(dir) + "/core.mps";
  std::mt19937 rng(4711);
  auto pick = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
  int held = 0, equalities = 0;
  for (int t = 0; t < 24; ++t) {
    lp q;
    q.n = 3 + pick(3);
    q.m = 2 + pick(2);
    for (int j = 0; j < q.n; ++j) {
      double a = pick(5) - 2;
      q.lb.push_back(a);
      q.ub.push_back(pick(8) == 0 ? a : a + 1 + pick(4));
    }
    for (int r = 0; r < q.m; ++r) {
      double lo = 0, hi = 0;
      for (int j = 0; j < q.n; ++j) {
        double a = pick(3) == 0 ? 0 : pick(7) - 3;
        q.dense.push_back(a);
        lo += a > 0 ? a * q.lb[(size_t)j] : a * q.ub[(size_t)j];
        hi += a > 0 ? a * q.ub[(size_t)j] : a * q.lb[(size_t)j];
      }
      char type = pick(2) ? 'L' : 'G';
      q.types += type;
      /* a row at the end of its activity range forces its columns */
      bool tight = pick(3) == 0;
      double mid = std::floor((lo + hi) / 2);
      q.rhs.push_back(type == 'L' ? (tight ? lo : mid) : (tight ? hi : mid));
    }
    ASSERT_NO_FATAL_FAILURE(load(q.n, q.m, q.types.c_str(), q.rhs, q.dense, q.lb, q.ub));
    std::vector<int> cm((size_t)q.n), rm((size_t)q.m);
    ASSERT_EQ(TSLPgetimpliedfixed(p, cm.data(), rm.data()), 0);
    int status = 0;
    double zero = clp_optimum(q, std::vector<double>((size_t)q.n, 0.0), "min", file);
    if (std::isnan(zero)) {   /* an infeasible core marks nothing; skip it */
      TSLPdestroyprob(p);
      TRNSdestroyprob(o);
      p = nullptr;
      o = nullptr;
      registered = false;
      continue;
    }
    for (int j = 0; j < q.n; ++j) {
      std::vector<double> e((size_t)q.n, 0.0);
      e[(size_t)j] = 1;
      double mn = clp_optimum(q, e, "min", file), mx = clp_optimum(q, e, "max", file);
      int want = q.lb[(size_t)j] == q.ub[(size_t)j] ? -1
                 : std::fabs(mx - q.lb[(size_t)j]) < 1e-7 ? -1
                 : std::fabs(mn - q.ub[(size_t)j]) < 1e-7 ? 1 : 0;
      EXPECT_EQ(cm[(size_t)j], want) << "problem " << t << " column " << j << " range [" << mn
                                     << ", " << mx << "]";
      held += want != 0 && q.lb[(size_t)j] != q.ub[(size_t)j];
    }
    for (int r = 0; r < q.m; ++r) {
      std::vector<double> a(q.dense.begin() + r * q.n, q.dense.begin() + (r + 1) * q.n);
      /* an L row is always tight when its smallest activity is its rhs */
      double v = clp_optimum(q, a, q.types[(size_t)r] == 'L' ? "min" : "max", file);
      int want = std::fabs(v - q.rhs[(size_t)r]) < 1e-7 ? 1 : 0;
      EXPECT_EQ(rm[(size_t)r], want) << "problem " << t << " row " << r;
      equalities += want;
    }
    (void)status;
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
    registered = false;
  }
  EXPECT_GT(held, 3);
  EXPECT_GT(equalities, 3);
  unlink(file.c_str());
  rmdir(dir);
}

/* ---- bound changes ---- */
class SlpPresolveChange : public PresolveTest {
 protected:
  void SetUp() override {
    PresolveTest::SetUp();
    load(2, 1, "L", {10}, {1, 1}, {0, 0}, {4, 4});
    TRNSgetdblcontrol(o, 7003, &tol);
  }
  double tol = 0;
};

TEST_F(SlpPresolveChange, ToleranceEdgeOfTheOppositeBound) {
  int col = 0, inf = 0;
  char t = 'L';
  double v = 4 + tol;
  ASSERT_EQ(slp_presolve_change_bounds(p, 1, &col, &t, &v, &inf), 0);
  EXPECT_EQ(inf, 0);
  EXPECT_EQ(getlb(o, 0), 4 + tol);
  /* just above: refused with the message, nothing changed */
  int cols[2] = {1, 1};
  char types[2] = {'U', 'L'};
  double vals[2] = {3, std::nextafter(4 + tol, 10.0)};
  ASSERT_EQ(slp_presolve_change_bounds(p, 2, cols, types, vals, &inf), 0);
  EXPECT_EQ(inf, 1);
  EXPECT_EQ(getub(o, 1), 4);
  EXPECT_EQ(getlb(o, 1), 0);
  EXPECT_EQ(said("Problem is infeasible due to implied bound on column 'x2'"), 1);
  /* an upper bound below the lower bound minus the tolerance */
  inf = 0;
  t = 'U';
  v = -tol * 2;
  col = 1;
  ASSERT_EQ(slp_presolve_change_bounds(p, 1, &col, &t, &v, &inf), 0);
  EXPECT_EQ(inf, 1);
}

TEST_F(SlpPresolveChange, CountAboveZeroBlocksEveryChangeAndFixingsAreNotTested) {
  int col = 0, inf = 2;
  char t = 'U';
  double v = 1;
  ASSERT_EQ(slp_presolve_change_bounds(p, 1, &col, &t, &v, &inf), 0);
  EXPECT_EQ(inf, 2);
  EXPECT_EQ(getub(o, 0), 4);
  inf = 0;
  t = 'B';
  v = 7;   /* outside [0, 4]: a fixing is written as asked */
  ASSERT_EQ(slp_presolve_change_bounds(p, 1, &col, &t, &v, &inf), 0);
  EXPECT_EQ(inf, 0);
  EXPECT_EQ(getlb(o, 0), 7);
  EXPECT_EQ(getub(o, 0), 7);
}

/* With bound tightening on (presolve operations bit 8) and the trees
 * built, a change is propagated through them: x1 >= 2 in
 * x1 + x2 * x3 <= 4 with x2 in [2, 10], x3 in [1, 10] leaves x1 <= 2;
 * x2 >= 3 then passes the direct check and the trees prove the problem
 * infeasible. */
TEST_F(SlpPresolveChange, ChangesPropagateThroughTheTrees) {
  TearDown();
  SetUp();
  load(3, 1, "L", {4}, {1, 0, 0}, {0, 2, 1}, {10, 10, 10});
  ASSERT_EQ(TSLPchgccoef(p, 0, 1, nullptr, "x3"), 0);
  slp_ic(p, SLP_C_PRESOLVEOPS) = 8;
  ASSERT_EQ(slp_build_graph_trees(p), 0);
  ASSERT_TRUE(slp_has_graph_trees(p));
  int col = 0, inf = 0;
  char t = 'L';
  double v = 2;
  ASSERT_EQ(slp_presolve_change_bounds(p, 1, &col, &t, &v, &inf), 0);
  EXPECT_EQ(inf, 0);
  EXPECT_NEAR(getub(o, 0), 2, 1e-6);
  col = 1;
  v = 3;
  ASSERT_EQ(slp_presolve_change_bounds(p, 1, &col, &t, &v, &inf), 0);
  EXPECT_EQ(inf, 1);
  EXPECT_EQ(said("Bound Tightening finds problem infeasible"), 1) << log();
  /* without bit 8 nothing is propagated */
  TearDown();
  SetUp();
  load(3, 1, "L", {4}, {1, 0, 0}, {0, 2, 1}, {10, 10, 10});
  ASSERT_EQ(TSLPchgccoef(p, 0, 1, nullptr, "x3"), 0);
  slp_ic(p, SLP_C_PRESOLVEOPS) = 0;
  ASSERT_EQ(slp_build_graph_trees(p), 0);
  inf = 0;
  col = 0;
  v = 2;
  ASSERT_EQ(slp_presolve_change_bounds(p, 1, &col, &t, &v, &inf), 0);
  EXPECT_EQ(getub(o, 0), 10);
}
