/* The Slater check on a table of small problems. The SLP solve of the test
 * problem is stood in for by a search over a grid of the two model
 * columns: at each point the slacks of the rows come from the validation
 * core (TSLPcalcslacks), and the test column can rise as far as every row
 * it enters allows (and its bound 100), with the other rows holding. The
 * stand-in also checks the shape of the test problem: no objective but the
 * test column's, and the test column in the nonlinear L (+1) and G (-1)
 * rows only. After every check the problem must have its objective
 * (coefficients, quadratic terms, constant, sense) and columns back. */
#include "kkt_fixture.h"
#include "../../validate/validate.h"

#include <algorithm>
#include <cmath>
#include <map>

extern "C" int slptcl_checkslater(TSLPprob, int, char **);

namespace {

int solves = 0;
std::string solve_flags;
std::map<int, double> entered;     /* row -> coefficient of the test column */

int grid_maxim(TSLPprob p, const char *flags) {
  ++solves;
  solve_flags = flags ? flags : "";
  TRNSprob o = (TRNSprob)p->trns;
  int n = 0, m = 0;
  TRNSgetintattrib(o, TRNS_COLS, &n);
  TRNSgetintattrib(o, TRNS_ROWS, &m);
  std::vector<double> obj((size_t)n), lb((size_t)n), ub((size_t)n), slack((size_t)m);
  std::vector<char> type((size_t)m + 1);
  TRNSgetobj(o, obj.data(), 0, n - 1);
  TRNSgetlb(o, lb.data(), 0, n - 1);
  TRNSgetub(o, ub.data(), 0, n - 1);
  if (m) TRNSgetrowtype(o, type.data(), 0, m - 1);
  for (int j = 0; j < n; ++j) EXPECT_EQ(obj[(size_t)j], j == n - 1 ? 1.0 : 0.0) << j;
  int nq = -1;
  TRNSgetqrowqmatrixtriplets(o, -1, &nq, nullptr, nullptr, nullptr);
  EXPECT_EQ(nq, 0);
  double c0 = 1;
  TRNSgetdblattrib(o, TRNS_OBJRHS, &c0);
  EXPECT_EQ(c0, 0.0);
  EXPECT_EQ(lb[(size_t)n - 1], 0.0);
  EXPECT_EQ(ub[(size_t)n - 1], 100.0);
  int start[2], nz = 0, rows[16];
  double vals[16];
  TRNSgetcols(o, start, rows, vals, 16, &nz, n - 1, n - 1);
  entered.clear();
  for (int k = 0; k < nz; ++k) entered[rows[k]] = vals[k];
  double best = -1;
  std::vector<double> x((size_t)n);
  for (int j = 2; j < n; ++j) x[(size_t)j] = lb[(size_t)j];
  x[(size_t)n - 1] = 0;
  for (int a = 0; a <= 40; ++a)
    for (int b = 0; b <= 40; ++b) {
      x[0] = lb[0] + (ub[0] - lb[0]) * a / 40;
      x[1] = lb[1] + (ub[1] - lb[1]) * b / 40;
      EXPECT_EQ(TSLPcalcslacks(p, x.data(), slack.data()), 0);
      double t = 100;
      bool ok = true;
      for (int r = 0; r < m; ++r) {
        double s = slack[(size_t)r];
        auto e = entered.find(r);
        if (e != entered.end()) t = std::min(t, s / e->second);
        else if (type[(size_t)r] == 'L') ok = ok && s >= -1e-9;
        else if (type[(size_t)r] == 'G') ok = ok && s <= 1e-9;
        else if (type[(size_t)r] == 'E') ok = ok && std::fabs(s) <= 1e-9;
      }
      if (ok && t >= 0) best = std::max(best, t);
    }
  slp_ia(p, KKT_NLPSTATUS) = best >= 0 ? 1 : 0;
  slp_dc(p, KKT_OBJVAL) = best;
  return 0;
}

int failing_maxim(TSLPprob p, const char *) {
  ++solves;
  slp_ia(p, KKT_NLPSTATUS) = 6;
  slp_dc(p, KKT_OBJVAL) = 42;
  return 0;
}

struct SlaterCase {
  const char *name;
  const char *types;               /* of the rows r1, r2 */
  double rhs1, rhs2;
  const char *f1;                  /* the nonlinear part of r1 ("=" column), or null */
  const char *f2;                  /* of r2 */
  std::vector<double> linear;      /* linear coefficients of r1, r2 on x1, x2 */
  double lo, up;                   /* bounds of x1 and x2 */
  bool fails;                      /* the test solve ends without a solution */
  double result;
  int solved;
  bool regular;                    /* the regular message is printed */
  std::map<int, double> entered;
};

const std::vector<SlaterCase> cases = {
    /* x1^2 + x2^2 <= 1 with x1 + x2 >= 0.5: slack 0.875 at (0.25, 0.25) */
    {"interior", "LG", 1, 0.5, "x1 ^ 2 + x2 ^ 2", nullptr, {0, 0, 1, 1}, 0, 2, false, 0.875, 1,
     true, {{0, 1.0}}},
    /* x1^2 + x2^2 <= 0: only the origin, no slack */
    {"boundary only", "LG", 0, 0, "x1 ^ 2 + x2 ^ 2", nullptr, {0, 0, 1, 1}, 0, 2, false, 0, 1,
     false, {{0, 1.0}}},
    /* x1 x2 >= 1 over [0, 2]^2: slack 3 at (2, 2) */
    {"greater row", "GL", 1, 10, "x1 * x2", nullptr, {0, 0, 1, 1}, 0, 2, false, 3, 1, true,
     {{0, -1.0}}},
    /* an equality row: no solve */
    {"equality row", "EL", 1, 10, "x1 ^ 2 + x2 ^ 2", nullptr, {0, 0, 1, 1}, 0, 2, false, 0, 0,
     false, {}},
    {"range row", "LR", 10, 1, nullptr, "x1 ^ 2", {1, 1, 0, 0}, 0, 2, false, 0, 0, false, {}},
    /* a free nonlinear row gets nothing: the column rises to its bound */
    {"free row", "NL", 0, 10, "x1 ^ 3", nullptr, {0, 0, 1, 1}, 0, 2, false, 100, 1, true, {}},
    {"linear rows", "LG", 3, 1, nullptr, nullptr, {1, 1, 1, -1}, 0, 2, false, 100, 1, true, {}},
    /* the stand-in that fails looks at nothing */
    {"no solution", "LG", 1, 0.5, "x1 ^ 2 + x2 ^ 2", nullptr, {0, 0, 1, 1}, 0, 2, true, -1, 1,
     false, {}},
};

}  // namespace

class KktSlater : public KktTest {};

TEST_F(KktSlater, VerdictsAndTheProblemRestored) {
  for (const SlaterCase &c : cases) {
    SCOPED_TRACE(c.name);
    /* objective x1 + 2 x2 + x1^2, constant 3.5 (right-hand side -3.5) */
    load(2, 2, c.types, {c.rhs1, c.rhs2}, {1, 2}, c.linear, {c.lo, c.lo}, {c.up, c.up}, {0}, {0},
         {2}, {0, 1});
    int minus = -1;
    double rhs = -3.5;
    ASSERT_EQ(TRNSchgobj(o, 1, &minus, &rhs), 0);
    int eq = -1;
    ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
    if (c.f1) { ASSERT_EQ(TSLPchgccoef(p, 0, eq, nullptr, c.f1), 0); }
    if (c.f2) { ASSERT_EQ(TSLPchgccoef(p, 1, eq, nullptr, c.f2), 0); }
    int n0 = 0, orig0 = 0;
    ASSERT_EQ(TRNSgetintattrib(o, TRNS_COLS, &n0), 0);
    ASSERT_EQ(slp_sync_dimensions(p), 0);
    orig0 = slp_ia(p, TSLP_ORIGINALCOLS);
    solves = 0;
    entered.clear();
    slp_kkt_route.maxim = c.fails ? failing_maxim : grid_maxim;
    double result = 12345;
    const char *w[] = {"checkslater"};
    /* the console command runs the same check (the first case twice) */
    if (&c == &cases[0]) {
      ASSERT_EQ(slptcl_checkslater(p, 1, (char **)w), 0) << log();
      EXPECT_EQ(solves, 1);
      solves = 0;
      msgs.clear();
    }
    ASSERT_EQ(slp_checkslater(p, &result), 0) << log();
    EXPECT_NEAR(result, c.result, 1e-9);
    EXPECT_EQ(solves, c.solved);
    if (c.solved) {
      EXPECT_EQ(solve_flags, "l");
      EXPECT_EQ(entered, c.entered);
    }
    EXPECT_EQ(said("Problem is Slater regular: "), c.regular ? 1 : 0) << log();
    if (c.regular) {
      char line[64];
      snprintf(line, sizeof line, "Problem is Slater regular: %e", c.result);
      EXPECT_EQ(said(line), 1) << log();
    }
    EXPECT_EQ(said("Problems with ranged nonlinear rows are assumed to be non Slater"),
              c.solved ? 0 : 1);
    /* the problem is back */
    int n1 = 0;
    ASSERT_EQ(TRNSgetintattrib(o, TRNS_COLS, &n1), 0);
    EXPECT_EQ(n1, n0);
    EXPECT_EQ(slp_ncols(p), n0);
    EXPECT_EQ(slp_ia(p, TSLP_ORIGINALCOLS), orig0);
    std::vector<double> obj((size_t)n1);
    ASSERT_EQ(TRNSgetobj(o, obj.data(), 0, n1 - 1), 0);
    EXPECT_EQ(obj[0], 1.0);
    EXPECT_EQ(obj[1], 2.0);
    double back = 0;
    ASSERT_EQ(TRNSgetdblattrib(o, TRNS_OBJRHS, &back), 0);
    EXPECT_EQ(back, -3.5);
    int nq = 0, q1[2], q2[2];
    double qv[2];
    ASSERT_EQ(TRNSgetqrowqmatrixtriplets(o, -1, &nq, q1, q2, qv), 0);
    ASSERT_EQ(nq, 1);
    EXPECT_EQ(qv[0], 1.0);
    double sense = 0;
    ASSERT_EQ(TRNSgetdblattrib(o, TRNS_OBJSENSE, &sense), 0);
    EXPECT_EQ(sense, 1.0);
    EXPECT_EQ(slp_dc(p, KKT_OBJSENSE), 1.0);
    const int32_t *rt = slp_items<int32_t>(p, A_RTEMP);
    for (int r = 0; rt && r <= slp_nrows(p); ++r) EXPECT_EQ(rt[r], 0);
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
    msgs.clear();
  }
}

TEST_F(KktSlater, ProblemWithoutColumnsHasNoVerdict) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
  int start[1] = {0};
  ASSERT_EQ(TRNSloadlp(o, "empty", 0, 0, nullptr, nullptr, nullptr, nullptr, start, nullptr,
                       nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  solves = 0;
  slp_kkt_route.maxim = grid_maxim;
  double result = 0;
  ASSERT_EQ(slp_checkslater(p, &result), 0);
  EXPECT_EQ(result, -1.0);
  EXPECT_EQ(solves, 0);
  EXPECT_TRUE(msgs.empty());
}
