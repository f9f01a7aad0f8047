/* Irreducible infeasible subsystems: every IIS reported is infeasible and
 * each one-smaller subset is feasible (re-solved by the library, and once
 * by the clp command line), the enumeration finds every IIS of small
 * fixtures with known answers, isolation flags, state and attributes, and
 * the infeasible entries of a solution. */
#include "support/trns_test_util.h"
#include "trns_internal.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

struct IisEntries {
  std::vector<int> rows, cols;
  std::vector<char> ctype, btype;
  std::vector<double> duals, rdcs;
  std::vector<char> isorow, isocol;
};

IisEntries get_iis(TRNSprob p, int num) {
  IisEntries e;
  int nr = -1, nc = -1;
  EXPECT_EQ(TRNSgetiisdata(p, num, &nr, &nc, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr), 0);
  e.rows.resize(nr); e.ctype.resize(nr); e.duals.resize(nr); e.isorow.resize(nr);
  e.cols.resize(nc); e.btype.resize(nc); e.rdcs.resize(nc); e.isocol.resize(nc);
  EXPECT_EQ(TRNSgetiisdata(p, num, &nr, &nc, e.rows.data(), e.cols.data(),
                           e.ctype.data(), e.btype.data(), e.duals.data(),
                           e.rdcs.data(), e.isorow.data(), e.isocol.data()), 0);
  return e;
}

/* The subsystem of the IIS members, optionally without member `skip`
 * (rows counted first, then column entries). */
TrnsMatrix subsystem(const TrnsMatrix &full, const IisEntries &e, int skip) {
  TrnsMatrix m = full;
  m.obj.assign(m.ncols, 0.0);
  m.qcol1.clear(); m.qcol2.clear(); m.qval.clear();
  std::vector<double> lo(m.nrows, -1e20), up(m.nrows, 1e20);
  for (size_t k = 0; k < e.rows.size(); ++k) {
    if ((int)k == skip) continue;
    int r = e.rows[k];
    double rl, ru;
    trns_row_bounds(full, r, &rl, &ru);
    if (e.ctype[k] != 'L') lo[r] = rl;
    if (e.ctype[k] != 'G') up[r] = ru;
  }
  for (int r = 0; r < m.nrows; ++r) {
    bool l = lo[r] > -1e20, u = up[r] < 1e20;
    m.rowtype[r] = l && u ? (lo[r] == up[r] ? 'E' : 'R') : l ? 'G' : u ? 'L' : 'N';
    m.rhs[r] = u ? up[r] : l ? lo[r] : 0;
    m.range[r] = l && u ? up[r] - lo[r] : 0;
  }
  m.lb.assign(m.ncols, -1e20);
  m.ub.assign(m.ncols, 1e20);
  for (size_t k = 0; k < e.cols.size(); ++k) {
    if ((int)(k + e.rows.size()) == skip) continue;
    int j = e.cols[k];
    if (e.btype[k] != 'U') m.lb[j] = full.lb[j];
    if (e.btype[k] != 'L') m.ub[j] = full.ub[j];
  }
  return m;
}

int load_matrix(TRNSprob q, const TrnsMatrix &m) {
  return TRNSloadlp(q, "sub", m.ncols, m.nrows, m.rowtype.data(), m.rhs.data(),
                    m.range.data(), m.obj.data(), m.start.data(), nullptr,
                    m.index.data(), m.value.data(), m.lb.data(), m.ub.data());
}

int lp_status_of(const TrnsMatrix &m) {
  TRNSprob q;
  EXPECT_EQ(TRNScreateprob(&q), 0);
  TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
  EXPECT_EQ(load_matrix(q, m), 0);
  EXPECT_EQ(TRNSlpoptimize(q, ""), 0);
  int st = -1;
  TRNSgetintattrib(q, TRNS_LPSTATUS, &st);
  TRNSdestroyprob(q);
  return st;
}

/* The IIS is infeasible, every one-smaller subset feasible. */
void expect_irreducible(TRNSprob p, int num) {
  IisEntries e = get_iis(p, num);
  ASSERT_FALSE(e.rows.empty() && e.cols.empty());
  EXPECT_EQ(lp_status_of(subsystem(p->m, e, -1)), TRNS_LP_INFEAS) << "IIS " << num;
  int members = (int)(e.rows.size() + e.cols.size());
  for (int k = 0; k < members; ++k)
    EXPECT_EQ(lp_status_of(subsystem(p->m, e, k)), TRNS_LP_OPTIMAL)
        << "IIS " << num << " without member " << k;
}

std::set<std::string> iis_keys(TRNSprob p, int num) {
  IisEntries e = get_iis(p, num);
  std::set<std::string> s;
  for (size_t k = 0; k < e.rows.size(); ++k)
    s.insert("r" + std::to_string(e.rows[k]) + e.ctype[k]);
  for (size_t k = 0; k < e.cols.size(); ++k)
    s.insert("c" + std::to_string(e.cols[k]) + e.btype[k]);
  return s;
}

/* x0 >= 2, x0 <= 1, x0 <= 1.5 (two IIS sharing row 0), x1 + x2 <= 3 with
 * bounds x1 >= 2, x2 >= 2 (an IIS of one row and two bounds), and a free
 * feasible row. */
TrnsDense two_overlapping() {
  TrnsDense d;
  d.ncol = 3; d.nrow = 5;
  d.type = {'G', 'L', 'L', 'L', 'L'};
  d.rhs = {2, 1, 1.5, 3, 100};
  d.obj = {1, 1, 1};
  d.lb = {-1e20, 2, 2};
  d.ub = {1e20, 1e20, 1e20};
  d.a = {1, 0, 0,
         1, 0, 0,
         1, 0, 0,
         0, 1, 1,
         1, 1, 1};
  return d;
}

}  // namespace

TEST_F(TrnsTest, EnumeratesEveryIisOfAKnownFixture) {
  ASSERT_EQ(two_overlapping().load(p), 0);
  EXPECT_EQ(intattr(TRNS_IISSOLSTATUS), 0);
  int count = 7;
  ASSERT_EQ(TRNSiisstatus(p, &count, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(count, -1);
  ASSERT_EQ(TRNSiisall(p), 0);
  ASSERT_EQ(intattr(TRNS_NUMIIS), 3);
  EXPECT_EQ(intattr(TRNS_IISSOLSTATUS), 2);
  std::set<std::set<std::string>> got;
  for (int k = 1; k <= 3; ++k) {
    expect_irreducible(p, k);
    got.insert(iis_keys(p, k));
  }
  std::set<std::set<std::string>> want = {
      {"r0G", "r1L"}, {"r0G", "r2L"}, {"r3L", "c1L", "c2L"}};
  EXPECT_EQ(got, want);
  int st = -1;
  ASSERT_EQ(TRNSiisnext(p, &st), 0);
  EXPECT_EQ(st, TRNS_IIS_NOMORE);
  EXPECT_EQ(TRNSgetiisdata(p, 4, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr), TRNS_ERR_INDEX);
  int rs[4], cs[4];
  double sum[4];
  ASSERT_EQ(TRNSiisstatus(p, &count, rs, cs, sum, nullptr), 0);
  EXPECT_EQ(count, 3);
  EXPECT_GT(sum[1], 0);
}

TEST_F(TrnsTest, IsolationFlagsAndMultipliersOfAnIis) {
  ASSERT_EQ(two_overlapping().load(p), 0);
  ASSERT_EQ(TRNSiisall(p), 0);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(get_iis(p, k).isorow[0], -1);
    ASSERT_EQ(TRNSiisisolations(p, k), 0);
    IisEntries e = get_iis(p, k);
    for (size_t r = 0; r < e.rows.size(); ++r) {
      /* row 0 is in two IIS; every other member in one */
      EXPECT_EQ(e.isorow[r], e.rows[r] == 0 ? 0 : 1) << "IIS " << k << " row " << e.rows[r];
      /* Farkas signs: lower limits positive, upper limits negative */
      if (e.ctype[r] == 'G') {
        EXPECT_GT(e.duals[r], 0);
      }
      if (e.ctype[r] == 'L') {
        EXPECT_LT(e.duals[r], 0);
      }
    }
    for (size_t c = 0; c < e.cols.size(); ++c) {
      EXPECT_EQ(e.isocol[c], 1);
      EXPECT_GT(e.rdcs[c], 0);  /* lower bounds */
    }
  }
  ASSERT_EQ(TRNSiisisolations(p, 0), 0);
  for (char f : get_iis(p, 0).isorow) EXPECT_EQ(f, 0);
}

TEST_F(TrnsTest, InitialSubsystemThenStepwiseSearch) {
  ASSERT_EQ(two_overlapping().load(p), 0);
  int st = -1;
  ASSERT_EQ(TRNSiisfirst(p, 0, &st), 0);
  EXPECT_EQ(st, TRNS_IIS_FOUND);
  EXPECT_EQ(intattr(TRNS_NUMIIS), 0);
  EXPECT_EQ(intattr(TRNS_IISSOLSTATUS), 3);
  IisEntries e0 = get_iis(p, 0);
  EXPECT_EQ(lp_status_of(subsystem(p->m, e0, -1)), TRNS_LP_INFEAS);
  for (int k = 1; k <= 3; ++k) {
    ASSERT_EQ(TRNSiisnext(p, &st), 0);
    EXPECT_EQ(st, TRNS_IIS_FOUND);
    EXPECT_EQ(intattr(TRNS_NUMIIS), k);
  }
  ASSERT_EQ(TRNSiisnext(p, &st), 0);
  EXPECT_EQ(st, TRNS_IIS_NOMORE);
  /* a bound change makes the search stale; clear forgets it too */
  int col = 1;
  double v = 0;
  ASSERT_EQ(TRNSchgbounds(p, 1, &col, "L", &v), 0);
  EXPECT_EQ(intattr(TRNS_IISSOLSTATUS), 0);
  ASSERT_EQ(TRNSiisall(p), 0);
  EXPECT_EQ(intattr(TRNS_NUMIIS), 2);
  ASSERT_EQ(TRNSiisclear(p), 0);
  int count = 0;
  ASSERT_EQ(TRNSiisstatus(p, &count, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(count, -1);
}

TEST_F(TrnsTest, FeasibleProblemAndMaxIisLimit) {
  TrnsDense d = two_overlapping();
  d.rhs = {0, 1, 1.5, 5, 100};  /* feasible now */
  ASSERT_EQ(d.load(p), 0);
  int st = -1;
  ASSERT_EQ(TRNSiisfirst(p, 1, &st), 0);
  EXPECT_EQ(st, TRNS_IIS_NOMORE);
  EXPECT_EQ(intattr(TRNS_IISSOLSTATUS), 1);
  EXPECT_EQ(intattr(TRNS_NUMIIS), 0);
  int nr = -1, nc = -1;
  ASSERT_EQ(TRNSgetiisdata(p, 0, &nr, &nc, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(nr + nc, 0);
  ASSERT_EQ(two_overlapping().load(p), 0);  /* a load drops the search */
  EXPECT_EQ(intattr(TRNS_IISSOLSTATUS), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXIIS, 2), 0);
  ASSERT_EQ(TRNSiisall(p), 0);
  EXPECT_EQ(intattr(TRNS_NUMIIS), 2);
  EXPECT_EQ(intattr(TRNS_IISSOLSTATUS), 3);
}

TEST_F(TrnsTest, InconsistentBoundsAreOneIisOfBothBounds) {
  TrnsDense d;
  d.ncol = 2; d.nrow = 1;
  d.type = {'L'}; d.rhs = {10}; d.obj = {1, 1};
  d.lb = {0, 3}; d.ub = {5, 1};
  d.a = {1, 1};
  if (d.load(p) != 0) GTEST_SKIP() << "loading refuses lb > ub";
  ASSERT_EQ(TRNSiisall(p), 0);
  ASSERT_EQ(intattr(TRNS_NUMIIS), 1);
  IisEntries e = get_iis(p, 1);
  EXPECT_TRUE(e.rows.empty());
  ASSERT_EQ(e.cols.size(), 2u);
  EXPECT_EQ(e.cols[0], 1); EXPECT_EQ(e.cols[1], 1);
  EXPECT_EQ(e.btype[0], 'L'); EXPECT_EQ(e.btype[1], 'U');
}

TEST_F(TrnsTest, GalenetIisAreIrreducibleAndClpAgrees) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "galenet.mps", ""), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXIIS, 6), 0);
  ASSERT_EQ(TRNSiisall(p), 0);
  int n = intattr(TRNS_NUMIIS);
  ASSERT_GE(n, 2);
  for (int k = 1; k <= n; ++k) expect_irreducible(p, k);
  /* cross-check of IIS 1 with the clp command line */
  std::string dir = trns_tempdir(), file = dir + "/iis1.mps";
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(load_matrix(q, subsystem(p->m, get_iis(p, 1), -1)), 0);
  ASSERT_EQ(TRNSwriteprob(q, file.c_str(), ""), 0);
  TRNSdestroyprob(q);
  std::string cmd = "clp " + file + " -dualsimplex 2>&1";
  FILE *f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, f)) out += buf;
  pclose(f);
  EXPECT_NE(out.find("Primal infeasible"), std::string::npos) << out;
  remove(file.c_str());
  rmdir(dir.c_str());
}

TEST_F(TrnsTest, InfeasibleEntriesOfASolution) {
  TrnsDense d = two_overlapping();
  d.rhs = {0, 1, 1.5, 5, 100};
  ASSERT_EQ(d.load(p), 0);
  int a, b, c, e;
  EXPECT_EQ(TRNSgetinfeas(p, &a, &b, &c, &e, nullptr, nullptr, nullptr, nullptr),
            TRNS_ERR_NOSOL);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(TRNSgetinfeas(p, &a, &b, &c, &e, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(a + b + c + e, 0);
  /* force the stored solution off: x0 = -5 breaks row 0 (x0 >= 0) and
   * row 4 stays satisfied; x1 = 1 breaks its lower bound 2 */
  p->lpx = {-5, 1, 2};
  std::vector<double> act(d.nrow, 0.0);
  for (int r = 0; r < d.nrow; ++r)
    for (int j = 0; j < d.ncol; ++j) act[r] += d.a[r * d.ncol + j] * p->lpx[j];
  for (int r = 0; r < d.nrow; ++r) p->lpslack[r] = d.rhs[r] - act[r];
  ASSERT_EQ(TRNSgetinfeas(p, &a, &b, &c, &e, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 1);
  int pc, pr;
  std::vector<int> dr(c + 1), dc(e + 1);
  ASSERT_EQ(TRNSgetinfeas(p, &a, &b, &c, &e, &pc, &pr, dr.data(), dc.data()), 0);
  EXPECT_EQ(pc, 1);
  EXPECT_EQ(pr, 0);
}

namespace {

/* Columns x0, x1 in 0..3 and a binary y; row 0 the indicator row x0 + x1
 * (sense given) 10, which no point within the bounds meets, on when y is
 * `on`; row 1 x0 - x1 <= 1; row 2 x0 + x1 >= rhs2 (7: infeasible, 0:
 * feasible). */
void load_indicator_fixture(TRNSprob p, char sense, int on, double rhs2) {
  TrnsDense d;
  d.ncol = 3; d.nrow = 3;
  d.type = {sense, 'L', 'G'};
  d.rhs = {10, 1, rhs2};
  d.obj = {1, 1, 1};
  d.lb = {0, 0, 0};
  d.ub = {3, 3, 1};
  d.a = {1, 1, 0,
         1, -1, 0,
         1, 1, 0};
  int ent = 2;
  ASSERT_EQ(d.load(p, 1, "B", &ent), 0);
  int row = 0, col = 2, s = on ? 1 : -1;
  ASSERT_EQ(TRNSsetindicators(p, 1, &row, &col, &s), 0);
}

}  // namespace

/* An indicator row holds only while it is on: the relaxation analysed
 * leaves it free, so it is never a member, and a problem that is
 * infeasible only with it held has no IIS. */
TEST_F(TrnsTest, IndicatorRowsAreNoMembersOfAnIis) {
  for (char sense : {'G', 'E'})
    for (int on : {0, 1}) {
      SCOPED_TRACE(std::string("sense ") + sense + ", on when y = " + std::to_string(on));
      load_indicator_fixture(p, sense, on, 0);
      int st = -1;
      ASSERT_EQ(TRNSiisfirst(p, 1, &st), 0);
      EXPECT_EQ(st, TRNS_IIS_NOMORE);
      EXPECT_EQ(intattr(TRNS_NUMIIS), 0);
      load_indicator_fixture(p, sense, on, 7);
      ASSERT_EQ(TRNSiisall(p), 0);
      ASSERT_GE(intattr(TRNS_NUMIIS), 1);
      for (int num = 0; num <= intattr(TRNS_NUMIIS); ++num) {
        IisEntries e = get_iis(p, num);
        EXPECT_EQ(std::count(e.rows.begin(), e.rows.end(), 0), 0) << "IIS " << num;
        if (num > 0) expect_irreducible(p, num);
      }
    }
}

/* Small systems with rows of every sense and bounds of every kind (fixed,
 * free, only above, boxed) that have many IIS: each one the search lists
 * is infeasible and each one-smaller subset feasible. */
TEST_F(TrnsTest, EveryIisOfSmallMixedSystemsIsIrreducible) {
  const double inf = 1e20;
  std::vector<TrnsDense> systems = {
      /* x0 = 3, -2 <= x1 <= 2: 3x0 + 2x1 = -1, -3x0 + x1 <= -10, -2x0 + x1 >= -3 */
      {2, 3, {'E', 'L', 'G'}, {-1, -10, -3}, {-4, -2}, {3, -2}, {3, 2},
       {3, 2, -3, 1, -2, 1}},
      /* x0 <= -1 free below, x1 >= 0, x2 free */
      {3, 5, {'L', 'L', 'G', 'G', 'G'}, {-2, 4, 1, 0, 0}, {-2, -1, 4}, {-inf, 0, -inf},
       {-1, inf, inf},
       {0, -1, -2, -3, -3, 1, 1, -1, 0, 0, 1, -1, -1, 0, 1}},
      /* -2 <= x0 <= 1, x1 free, x2 = 1, -1 <= x3 <= 4 */
      {4, 4, {'L', 'L', 'G', 'G'}, {1, 0, 2, 13}, {0, -5, 5, -2}, {-2, -inf, 1, -1},
       {1, inf, 1, 4},
       {1, 0, -1, 3, -1, 0, 2, -1, -1, 0, 0, 3, -2, 0, 0, 2}},
  };
  /* a MIP: x0 <= 5, x1 binary, x2 integer in 0..1, x3 <= -1 free below (the
   * dual simplex called a feasible system of its IIS search infeasible, from
   * the slack basis too) */
  systems.push_back({4, 5, {'G', 'G', 'G', 'G', 'L'}, {0, 1, 1, 11, 2}, {-1, 0, 4, 2},
                     {0, 0, 0, -inf}, {5, 1, 1, -1},
                     {1, 0, 0, -1, -1, 0, 1, 0, 0, 0, -1, 1, 3, -1, -1, 0, -2, -3, 0, 0}});
  const int entcols[2] = {1, 2};
  for (size_t k = 0; k < systems.size(); ++k) {
    SCOPED_TRACE("system " + std::to_string(k));
    if (k == 3)
      ASSERT_EQ(systems[k].load(p, 2, "BI", entcols), 0);
    else
      ASSERT_EQ(systems[k].load(p), 0);
    ASSERT_EQ(TRNSiisall(p), 0);
    ASSERT_GE(intattr(TRNS_NUMIIS), 1);
    for (int num = 1; num <= intattr(TRNS_NUMIIS); ++num) expect_irreducible(p, num);
  }
}
