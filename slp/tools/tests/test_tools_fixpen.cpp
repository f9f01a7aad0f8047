/* Penalty fixing on a problem augmented by TSLPconstruct: the penalty
 * error columns fixed at their LP values, the costs removed, the error
 * row's column freed, the statistics reset and the LP re-solved; a basic
 * error column leaving the basis for its position's slack; the retries under changed optimizer settings on a scripted
 * LP outcome; refusals. */
#include "tools_fixture.h"

#include <cmath>
#include <map>

extern "C" int slptcl_fixpenalties(TSLPprob, int, char **);

namespace {

/* The scripted outcome: the LP status each solve leaves (the real solve
 * runs first), and what the plain solves saw of the settings. */
struct Script {
  int lin_calls = 0;
  std::vector<int> lin_status;   /* by call of the linearization solve; 0 = as solved */
  int plain_status = 2;
  std::vector<double> feastol;
  std::vector<int> presolve, keep;
};
Script g;

std::vector<int> g_rows_seen, g_cols_seen;   /* the basis the re-solve starts from */
int scripted_lin(TSLPprob, TRNSprob o, char *, int) {
  if (g.lin_calls == 1) {
    int m = 0, n = 0;
    TRNSgetintattrib(o, TRNS_ROWS, &m);
    TRNSgetintattrib(o, TRNS_COLS, &n);
    g_rows_seen.assign((size_t)m, -1);
    g_cols_seen.assign((size_t)n, -1);
    TRNSgetbasis(o, g_rows_seen.data(), g_cols_seen.data());
  }
  int rc = TRNSlpoptimize(o, "");
  size_t k = (size_t)g.lin_calls++;
  if (!rc && k < g.lin_status.size() && g.lin_status[k]) TRNSsetintattrib(o, 1010, g.lin_status[k]);
  return rc;
}
int scripted_plain(TSLPprob, TRNSprob o, const char *flags) {
  double f = 0;
  int pre = -1, keep = -1;
  TRNSgetdblcontrol(o, TL_O_FEASTOL, &f);
  TRNSgetintcontrol(o, TL_O_PRESOLVE, &pre);
  TRNSgetintcontrol(o, TL_O_KEEPBASIS, &keep);
  g.feastol.push_back(f);
  g.presolve.push_back(pre);
  g.keep.push_back(keep);
  int rc = TRNSlpoptimize(o, flags);
  if (!rc) TRNSsetintattrib(o, 1010, g.plain_status);
  return rc;
}

class FixPen : public ToolsTest {
 protected:
  /* x1 x2 x3; r1 (E): x1 + x3 + x1*x2 on x2 = 1; r2 (L): x2 <= 1; r3 (N):
   * x3; every row gets penalty error columns, plus the penalty rows */
  void augmented(double rhs2 = 1, int aug = 0x4 | 0x8 | 0x10) {
    make("x1 x2 x3", "ELN", {{0, 0, 1}, {0, 2, 1}, {1, 1, 1}, {2, 2, 1}}, {}, {1, rhs2, 1},
         {0, 0, 0}, {10, 10, 10});
    vars({0, 1});
    coef(0, 1, "c0 c1 *");
    ASSERT_EQ(construct(aug), 0);
    TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
    ecol = ia(TL_PERRORCOL);
    dcol = ia(TL_PDELTACOL);
    ASSERT_GT(ecol, 0);
    ASSERT_GT(dcol, 0);
    g = Script();
  }
  void script() {
    slp_tools_ops().solve_linearization = scripted_lin;
    slp_tools_ops().lpoptimize = scripted_plain;
  }
  /* the penalty error columns of each SLP row: (row, column) */
  std::vector<std::pair<int, int>> error_columns() {
    std::vector<std::pair<int, int>> v;
    for (int r = 1; r <= slp_nrows(p); ++r) {
      int k = row(r).xrow;
      if (k <= 0) continue;
      int c = slp_items<slp_xrow>(p, A_XROWS)[k].pencol;
      if (!c) continue;
      v.push_back({r, c});
      if ((row(r).status & 0x300) == 0x300) v.push_back({r, c + 1});
    }
    return v;
  }
  int ecol = 0, dcol = 0;
};

}  // namespace

TEST_F(FixPen, NeverAugmentedIsRefusedAndLeavesTheStatus) {
  make("x", "L", {{0, 0, 1}});
  int status = 7;
  EXPECT_EQ(TSLPfixpenalties(p, &status), 32);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(count("Tarnel-SLP error: augmented problem not set up"), 1);
  EXPECT_EQ(TSLPfixpenalties(nullptr, &status), 32);
}

TEST_F(FixPen, ErrorColumnsFixedAtTheirValuesCostsRemovedAndTheLpReSolved) {
  augmented();
  /* the LP before, solved here, and the set of error columns */
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  ASSERT_EQ(lpstatus(), 1);
  double v1 = 0;
  TRNSgetdblattrib(o, 2001, &v1);
  std::vector<double> x((size_t)ncols());
  ASSERT_EQ(TRNSgetlpsol(o, x.data(), nullptr, nullptr, nullptr), 0);
  auto cols = error_columns();
  ASSERT_FALSE(cols.empty());
  bool two = false;
  for (auto &e : cols) two |= (row(e.first).status & 0x300) == 0x300;
  ASSERT_TRUE(two);   /* the equality row has both */
  std::map<int, std::pair<double, double>> before;
  for (int c = 1; c <= ncols(); ++c) before[c] = {lb(c), ub(c)};
  double dlo = lb(dcol), dup = ub(dcol);
  for (int r = 1; r <= slp_nrows(p); ++r)
    if (row(r).xrow > 0) {
      slp_xrow &e = slp_items<slp_xrow>(p, A_XROWS)[row(r).xrow];
      e.third = 1.5, e.total = 2.5, e.count = 3;
    }
  int status = 7;
  ASSERT_EQ(TSLPfixpenalties(p, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(count("Removing penalty error vector structure for better marginals"), 1);
  std::map<int, bool> fixed;
  for (auto &e : cols) {
    int c = e.second;
    fixed[c] = true;
    EXPECT_EQ(lb(c), x[(size_t)c - 1]) << "column " << c;
    EXPECT_EQ(ub(c), x[(size_t)c - 1]) << "column " << c;
    EXPECT_EQ(obj(c), 0) << "column " << c;
  }
  /* nothing else was fixed, except the freed error column */
  for (int c = 1; c <= ncols(); ++c) {
    if (fixed[c] || c == ecol) continue;
    EXPECT_EQ(lb(c), before[c].first) << "column " << c;
    EXPECT_EQ(ub(c), before[c].second) << "column " << c;
  }
  EXPECT_EQ(lb(ecol), -1e20);
  EXPECT_EQ(ub(ecol), 1e20);
  EXPECT_EQ(obj(ecol), 0);
  EXPECT_EQ(lb(dcol), dlo);
  EXPECT_EQ(ub(dcol), dup);
  EXPECT_EQ(obj(dcol), 0);
  for (int r = 1; r <= slp_nrows(p); ++r)
    if (row(r).xrow > 0) {
      slp_xrow &e = slp_items<slp_xrow>(p, A_XROWS)[row(r).xrow];
      EXPECT_EQ(e.third, 0);
      EXPECT_EQ(e.total, 0);
      EXPECT_EQ(e.count, 0);
    }
  EXPECT_EQ(lpstatus(), 1);
  EXPECT_FALSE(said("not optimal"));
  /* a null status is accepted; the console command passes its own */
  EXPECT_EQ(TSLPfixpenalties(p, nullptr), 0);
  char w0[] = "fixpenalties";
  char *w[] = {w0};
  EXPECT_EQ(slptcl_fixpenalties(p, 1, w), 0);
  (void)v1;
}

TEST_F(FixPen, NotOptimalToBeginWithChangesNoColumn) {
  augmented();
  script();
  g.lin_status = {2};
  std::vector<double> lo, up, c;
  for (int j = 1; j <= ncols(); ++j) lo.push_back(lb(j)), up.push_back(ub(j)), c.push_back(obj(j));
  int status = 7;
  ASSERT_EQ(slp_fixpenalties(p, &status), 0);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(count("Linearization not optimal, skipping penalty fixing"), 1);
  for (int j = 1; j <= ncols(); ++j) {
    EXPECT_EQ(lb(j), lo[(size_t)j - 1]);
    EXPECT_EQ(ub(j), up[(size_t)j - 1]);
    EXPECT_EQ(obj(j), c[(size_t)j - 1]);
  }
}

TEST_F(FixPen, RetriesSwitchSettingsAndRestoreThem) {
  struct Case {
    double feastol;
    int presolve, keep;
    bool gradual;
  } cases[] = {{4.9e-7, 1, 1, true}, {5e-7, 1, 1, false}, {4.9e-7, 0, 0, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.feastol);
    augmented();
    script();
    g.lin_status = {0, 2};   /* optimal first, not after the fixing */
    TRNSsetdblcontrol(o, TL_O_FEASTOL, k.feastol);
    TRNSsetintcontrol(o, TL_O_PRESOLVE, k.presolve);
    TRNSsetintcontrol(o, TL_O_KEEPBASIS, k.keep);
    int status = 0;
    ASSERT_EQ(slp_fixpenalties(p, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(count("Updated linearization not optimal!"), 1);
    EXPECT_EQ(count("Updated basis appears to be instable"), k.keep ? 1 : 0);
    EXPECT_EQ(count("Attempting resolve with gradual feasibility tolerance"), k.gradual ? 1 : 0);
    /* plain solves: presolve off after a suspect re-solve (when on), the
     * keep-basis retry and its presolve-off solve, then two with the
     * loosened tolerance */
    std::vector<int> pre_seen, keep_seen;
    std::vector<double> tol_seen;
    auto solve = [&](int pr, int kb, double ft) {
      pre_seen.push_back(pr), keep_seen.push_back(kb), tol_seen.push_back(ft);
    };
    if (k.presolve) solve(0, k.keep, k.feastol);
    if (k.keep) {
      solve(k.presolve, 0, k.feastol);
      if (k.presolve) solve(0, 0, k.feastol);
    }
    if (k.gradual) solve(0, 0, 1e-6), solve(0, 0, 1e-6);
    EXPECT_EQ(g.presolve, pre_seen);
    EXPECT_EQ(g.keep, keep_seen);
    EXPECT_EQ(g.feastol, tol_seen);
    double f = 0;
    int pre = -1, keep = -1;
    TRNSgetdblcontrol(o, TL_O_FEASTOL, &f);
    TRNSgetintcontrol(o, TL_O_PRESOLVE, &pre);
    TRNSgetintcontrol(o, TL_O_KEEPBASIS, &keep);
    EXPECT_EQ(f, k.feastol);
    EXPECT_EQ(pre, k.presolve);
    EXPECT_EQ(keep, k.keep);
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr, o = nullptr;
    msgs.clear();
  }
}

TEST_F(FixPen, ABasicErrorColumnLeavesTheBasisForItsRowsSlack) {
  /* r2: x2 <= -1 with x2 >= 0, error columns on every row (0x200): r2's
   * error column carries the violation and is basic */
  augmented(-1, 0x4 | 0x8 | 0x10 | 0x200);
  slp_tools_ops().solve_linearization = scripted_lin;
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  ASSERT_EQ(lpstatus(), 1);
  int m = 0;
  TRNSgetintattrib(o, TRNS_ROWS, &m);
  std::vector<int> piv((size_t)m), rs((size_t)m), cs((size_t)ncols());
  ASSERT_EQ(TRNSgetpivotorder(o, piv.data()), 0);
  ASSERT_EQ(TRNSgetbasis(o, rs.data(), cs.data()), 0);
  int c = 0, pos = -1;
  for (auto &e : error_columns())
    for (int j = 0; j < m; ++j)
      if (piv[(size_t)j] == m + e.second - 1) c = e.second, pos = j;
  ASSERT_GT(c, 0) << "no basic error column";
  ASSERT_EQ(rs[(size_t)pos], TRNS_BS_LOWER);
  int status = 7;
  ASSERT_EQ(slp_fixpenalties(p, &status), 0);
  ASSERT_EQ(g.lin_calls, 2);
  EXPECT_EQ(lb(c), ub(c));
  EXPECT_EQ(g_cols_seen[(size_t)c - 1], TRNS_BS_LOWER);   /* out of the basis */
  EXPECT_EQ(g_rows_seen[(size_t)pos], TRNS_BS_BASIC);     /* the slack took its place */
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lpstatus(), 1);
}
