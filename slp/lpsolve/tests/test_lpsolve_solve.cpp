/* The solve of the linearization on a scripted optimizer: each LP or MIP
 * solve takes the next scripted answer (status, objective, residual
 * infeasibility, barrier iterate) and records the flags and the controls
 * it ran under; controls are the real optimizer problem's. One test runs
 * the real optimizer on an LP with a hand-solved optimum. */
#include "../lpsolve.h"
#include "trns_revise.h"
#include "tslp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Answer {
  int status = 1;
  double obj = 0;
  int primalinfeas = 0;
  double suminf = 0;
  int baravail = 0;
};
struct Call {
  std::string flags;
  bool mip;
  int outlog, maxtime, crossover, presolve, dualize, threads, iterlimit;
  double feastol, opttol;
};

struct Script {
  std::vector<Answer> answers;
  size_t next = 0;
  Answer now;
  std::vector<Call> calls;
  int entities = 0, setstatus = 0, loadbasis = 0, getbasis = 0;
  double clock = 0;
  bool real = false;  /* forward solves to the optimizer */
} S;

int ictl(TRNSprob o, int id) {
  int v = 0;
  TRNSgetintcontrol(o, id, &v);
  return v;
}
double dctl(TRNSprob o, int id) {
  double v = 0;
  TRNSgetdblcontrol(o, id, &v);
  return v;
}
int record(TRNSprob o, const char *flags, bool mip) {
  S.calls.push_back({flags ? flags : "", mip, ictl(o, 8035), ictl(o, 8020), ictl(o, 8044),
                     ictl(o, 8011), ictl(o, 8144), ictl(o, 8124), ictl(o, 8007), dctl(o, 7003),
                     dctl(o, 7006)});
  if (S.real) return TRNSlpoptimize(o, flags);
  S.now = S.next < S.answers.size() ? S.answers[S.next++] : Answer{};
  return 0;
}
int lpopt(TRNSprob o, const char *f) { return record(o, f, false); }
int mipopt(TRNSprob o, const char *f) { return record(o, f, true); }
int intattr(TRNSprob o, int id, int *v) {
  if (S.real) return TRNSgetintattrib(o, id, v);
  switch (id) {
    case 1010: *v = S.now.status; return 0;
    case 1007: *v = S.now.primalinfeas; return 0;
    case 1009: *v = 2000; return 0;
    case 1026: *v = 0x80; return 0;
    case 1030: case 1232: *v = 0; return 0;
    case 1032: *v = S.entities; return 0;
    default: return TRNSgetintattrib(o, id, v);
  }
}
int dblattr(TRNSprob o, int id, double *v) {
  if (S.real) return TRNSgetdblattrib(o, id, v);
  if (id == 2001) { *v = S.now.obj; return 0; }
  if (id == 2002) { *v = S.now.suminf; return 0; }
  return TRNSgetdblattrib(o, id, v);
}
int setattr(TRNSprob, int id, int v) {
  if (id == 1010) { S.now.status = v; ++S.setstatus; }
  return 0;
}
int lastbar(TRNSprob, double *x, double *s, double *d, double *dj, int *st) {
  *st = S.now.baravail;
  if (x) { x[0] = 1.5; x[1] = 1.2; }
  if (s) { s[0] = 0.1; s[1] = 0.3; }
  if (d) d[0] = d[1] = 0;
  if (dj) dj[0] = dj[1] = 0;
  return 0;
}
int getbasis(TRNSprob, int *, int *) { ++S.getbasis; return 0; }
int loadbasis(TRNSprob, const int *, const int *) { ++S.loadbasis; return 0; }
double clock_now() { return S.clock; }

}  // namespace

class LpSolve : public ::testing::Test {
 protected:
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  slp_lpsolve_ops saved;
  void SetUp() override {
    ASSERT_EQ(TRNSinit(nullptr), 0);
    ASSERT_EQ(TSLPinit(), 0);
    ASSERT_EQ(TRNScreateprob(&o), 0);
    TRNSsetintcontrol(o, 8035, 0);
    /* max x + y: x + 2y <= 4, 3x + y <= 6; optimum (1.6, 1.2), 2.8 */
    int start[3] = {0, 2, 4}, rows[4] = {0, 1, 0, 1};
    double vals[4] = {1, 3, 2, 1}, rhs[2] = {4, 6}, obj[2] = {-1, -1};
    double lb[2] = {0, 0}, ub[2] = {1e20, 1e20};
    ASSERT_EQ(TRNSloadlp(o, "lin", 2, 2, "LL", rhs, nullptr, obj, start, nullptr, rows, vals,
                         lb, ub), 0);
    ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
    saved = slp_lpsolve_optimizer;
    slp_lpsolve_optimizer = {lpopt, mipopt, intattr, dblattr, setattr, lastbar,
                             TRNSloadlpsol, TRNSpostsolve, getbasis, loadbasis, TRNSscale,
                             clock_now};
    S = Script{};
    slp_sync_dimensions(p);
  }
  void TearDown() override {
    slp_lpsolve_optimizer = saved;
    if (p) TSLPdestroyprob(p);
    if (o) TRNSdestroyprob(o);
    TSLPfree();
    TRNSfree();
  }
  uint32_t solve(const char *letters, int algorithm = 0, bool basis = false) {
    uint32_t action = 0;
    std::string f = letters;
    flags.assign(f.begin(), f.end());
    flags.push_back(0);
    int rs[3], cs[3];
    EXPECT_EQ(slp_solve_linearization(p, o, flags.data(), algorithm, &action,
                                      basis ? rs : nullptr, basis ? cs : nullptr), 0);
    return action;
  }
  std::vector<char> flags;
  int lpstatus() {
    int s = 0;
    TRNSgetintattrib(o, 1010, &s);
    return s;
  }
};

TEST_F(LpSolve, RealOptimizerSolvesQuietlyAndRestoresTheOutputLog) {
  S.real = true;
  ASSERT_EQ(TRNSsetintcontrol(o, 8035, 1), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_LPK_LOG, 0), 0);
  solve("b");
  ASSERT_EQ(S.calls.size(), 1u);
  EXPECT_EQ(S.calls[0].outlog, 4);
  EXPECT_EQ(ictl(o, 8035), 1);
  EXPECT_EQ(lpstatus(), 1);
  double v = 0, x[2];
  TRNSgetdblattrib(o, 2001, &v);
  EXPECT_NEAR(v, -2.8, 1e-7);
  ASSERT_EQ(TRNSgetlpsol(o, x, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(x[0], 1.6, 1e-7);
  EXPECT_NEAR(x[1], 1.2, 1e-7);
  EXPECT_EQ(slp_ia(p, TSLP_ERRORTRAP), 0);
}

TEST_F(LpSolve, TimeLimitIsWhatIsLeftNeverAboveTheOptimizersOwn) {
  struct { int maxtime; double elapsed; int own; int expect; } cases[] = {
      {10, 9.6, 0, -1}, {200, 100, -3, -3}, {-50, 20, 0, -30}, {10, 30, 0, -1}, {0, 5, 7, 7}};
  for (auto &c : cases) {
    ASSERT_EQ(TRNSsetintcontrol(o, 8020, c.own), 0);
    ASSERT_EQ(TSLPsetintcontrol(p, SLP_LPK_MAXTIME, c.maxtime), 0);
    p->da[SLP_LPK_XTIME - SLP_DA0] = 1000;
    S.clock = 1000 + c.elapsed;
    EXPECT_EQ(slp_limit_optimizer_time(p, o), 0);
    EXPECT_EQ(ictl(o, 8020), c.expect) << c.maxtime << " " << c.elapsed;
  }
}

TEST_F(LpSolve, FlagLettersAndEntitiesChooseLpOrMip) {
  struct { const char *flags; int entities; bool mip; } cases[] = {
      {"lg", 3, false}, {"g", 3, true}, {"G", 3, true}, {"g", 0, false}, {"d", 3, false}};
  for (auto &c : cases) {
    S.calls.clear();
    S.entities = c.entities;
    solve(c.flags);
    ASSERT_EQ(S.calls.size(), 1u);
    EXPECT_EQ(S.calls[0].mip, c.mip) << c.flags << " " << c.entities;
  }
}

TEST_F(LpSolve, CrossoverScheduleAndItsRestore) {
  ASSERT_EQ(TRNSsetintcontrol(o, 8044, 0), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_LPK_BARCROSSOVERSTART, 3), 0);
  slp_ia(p, SLP_LPK_ITER) = 1;
  solve("b");
  EXPECT_EQ(S.calls.back().crossover, 0);
  EXPECT_EQ(slp_ia(p, SLP_LPK_WASPUREBARRIER), 1);
  slp_ia(p, SLP_LPK_ITER) = 3;
  solve("b");
  EXPECT_EQ(S.calls.back().crossover, 1);
  EXPECT_EQ(slp_ia(p, SLP_LPK_WASPUREBARRIER), 0);
  EXPECT_EQ(ictl(o, 8044), 0);  /* restored after each solve */
  ASSERT_EQ(TRNSsetintcontrol(o, 8044, 2), 0);
  solve("b");
  EXPECT_EQ(S.calls.back().crossover, 2);  /* a non-zero saved value is kept */
}

TEST_F(LpSolve, StallingReactions) {
  slp_ia(p, SLP_LPK_BARSTALLING) = -2;
  solve("bB");
  EXPECT_STREQ(flags.data(), "dd");
  EXPECT_EQ(S.calls.back().flags, "dd");
  ASSERT_EQ(TRNSsetintcontrol(o, 8044, 0), 0);
  slp_ia(p, SLP_LPK_BARSTALLING) = 1;
  solve("b");
  EXPECT_EQ(S.calls.back().crossover, 1);
  EXPECT_EQ(slp_ia(p, SLP_LPK_BARSTALLING), 0);
  EXPECT_STREQ(flags.data(), "b");
}

TEST_F(LpSolve, BarrierStoppedShortRevertsToItsLastIterate) {
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_LPK_LOG, 1), 0);
  S.answers = {{4, 0, 0, 0, 1}};
  uint32_t action = solve("b");
  EXPECT_EQ(action & SLP_ACT_BARRIER_ITERATE, SLP_ACT_BARRIER_ITERATE);
  EXPECT_EQ(S.setstatus, 1);
  EXPECT_EQ(S.now.status, 1);
  double x[2], slack[2];
  ASSERT_EQ(TRNSgetlpsol(o, x, slack, nullptr, nullptr), 0);
  EXPECT_EQ(x[0], 1.5);
  EXPECT_EQ(slack[1], 0.3);
  EXPECT_EQ(S.calls.size(), 1u);  /* no clean re-solve after an iterate */
  /* no usable iterate: status stays unfinished, no action */
  S = Script{};
  S.answers = {{4, 0, 0, 0, 0}};
  EXPECT_EQ(solve("b"), 0u);
  EXPECT_EQ(S.now.status, 4);
}

TEST_F(LpSolve, ToleranceTargetsTightenThenLoosenTenfold) {
  ASSERT_EQ(TRNSsetdblcontrol(o, 7003, 1e-6), 0);
  ASSERT_EQ(TRNSsetintcontrol(o, 8007, 50000), 0);
  ASSERT_EQ(TSLPsetdblcontrol(p, SLP_LPK_FEASTOLTARGET, 1e-9), 0);
  S.answers = {{1}, {2}, {2}, {2}, {1}};
  solve("d");
  ASSERT_EQ(S.calls.size(), 5u);
  const double expect[5] = {1e-6, 1e-9, 1e-8, 1e-7, 1e-6};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(S.calls[k].feastol, expect[k], expect[k] * 1e-9) << k;
  EXPECT_EQ(S.calls[1].iterlimit, 2 + 1000);  /* rows + 1000 */
  EXPECT_EQ(S.calls[4].iterlimit, 50000);     /* back at the own tolerances */
  EXPECT_DOUBLE_EQ(dctl(o, 7003), 1e-6);
  EXPECT_EQ(ictl(o, 8007), 50000);
  /* optimal at once under the target: one extra solve */
  S = Script{};
  S.answers = {{1}, {1}};
  solve("d");
  EXPECT_EQ(S.calls.size(), 2u);
}

TEST_F(LpSolve, CleanResolveAcceptsASmallMoveAndUndoesALargeOne) {
  ASSERT_EQ(TRNSsetintcontrol(o, 8011, 1), 0);
  ASSERT_EQ(TRNSsetdblcontrol(o, 7006, 1e-6), 0);
  ASSERT_EQ(TRNSsetintcontrol(o, 8007, 100000), 0);
  Answer first{1, 100, 5, 1e-3};
  struct { double o2; uint32_t action; size_t solves; } cases[] = {
      {95, SLP_ACT_RESOLVED, 2}, {80, SLP_ACT_RESOLVED | SLP_ACT_BASIS_RELOADED, 3}};
  for (auto &c : cases) {
    S = Script{};
    S.answers = {first, {1, c.o2}, {1, 100}};
    EXPECT_EQ(solve("d", 0, true), c.action) << c.o2;
    ASSERT_EQ(S.calls.size(), c.solves);
    EXPECT_EQ(S.getbasis, 1);
    EXPECT_EQ(S.loadbasis, c.solves == 3 ? 1 : 0);
    const Call &r = S.calls[1];
    EXPECT_EQ(r.presolve, 0);
    EXPECT_EQ(r.dualize, 0);
    EXPECT_EQ(r.threads, 1);
    EXPECT_EQ(r.iterlimit, 1200);  /* 0.1 x 2000 + 0.1 x 2 + 1000 */
    EXPECT_EQ(S.calls.back().presolve, 0);
    EXPECT_EQ(ictl(o, 8011), 1);
    EXPECT_EQ(ictl(o, 8007), 100000);
  }
  /* barrier letters re-solve with "pl", not at all without crossover;
   * algorithm bit 0x2000 and presolve off suppress it */
  S = Script{};
  S.answers = {first, {1, 100}};
  solve("b");
  ASSERT_EQ(S.calls.size(), 2u);
  EXPECT_EQ(S.calls[1].flags, "pl");
  ASSERT_EQ(TRNSsetintcontrol(o, 8044, 0), 0);
  for (int variant = 0; variant < 3; ++variant) {
    S = Script{};
    S.answers = {first, {1, 100}};
    if (variant == 0) solve("b");
    if (variant == 1) solve("d", 0x2000);
    if (variant == 2) {
      ASSERT_EQ(TRNSsetintcontrol(o, 8011, 0), 0);
      solve("d");
    }
    EXPECT_EQ(S.calls.size(), 1u) << variant;
  }
}
