/* The clean-up of a barrier solution to a vertex: the decision over the
 * states that make a solution final, the flag in the iteration's record,
 * and, on the optimizer, min x1 + x2 + x3 over x1 + x2 + x3 >= 1,
 * x1 + x2 <= 0.9, 0 <= x <= 1, whose optimal face is two-dimensional: the
 * barrier without crossover ends inside it, and the solve after the
 * clean-up (barrier off) ends at a vertex with a basis. */
#include "finish_fixture.h"
#include "../../lpsolve/lpsolve.h"

#include <cmath>

namespace {

class FinishVertexTest : public FinishTest {
 protected:
  void SetUp() override {
    FinishTest::SetUp();
    load(3, {{1, 1, 1}, {1, 1, 0}}, "GL", {1, 0.9}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(slp_grow_to(p, SV_D_ITERLOG, 4), 0);
    p->dims[SV_D_ITERLOG].used = 2;
    slp_ia(p, FN_ITER) = 2;
  }
  uint32_t action(int k) { return (uint32_t)slp_items<slp_iterlog_entry>(p, A_ITERLOG)[k].action; }
};

}  // namespace

TEST_F(FinishVertexTest, WhenTheSolutionIsFinal) {
  struct Case { const char *name; int stalling, pure, ops, log, resume; } cases[] = {
      {"pure barrier: one more iteration", 0, 1, 0, 1, 1},
      {"pure barrier, quiet", 0, 1, 0, 0, 1},
      {"barrier already off", -2, 1, 0, 1, 0},
      {"last solve not a pure barrier", 0, 0, 0, 1, 0},
      {"pure barrier accepted as final", 0, 1, 0x4, 1, 0},
      {"stalling counts do not stop it", 1, 1, 0x3, 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    slp_ia(p, FN_BARSTALLING) = c.stalling;
    slp_ia(p, FN_WASPUREBARRIER) = c.pure;
    slp_ic(p, FN_BARSTARTOPS) = c.ops;
    slp_ic(p, TSLP_LOG) = c.log;
    slp_items<slp_iterlog_entry>(p, A_ITERLOG)[2].action = 0x1;
    msgs.clear();
    EXPECT_EQ(slp_vertex_cleanup(p), c.resume);
    EXPECT_EQ(slp_ia(p, FN_BARSTALLING), c.resume ? -2 : c.stalling);
    bool flagged = c.resume && c.log >= 1;
    EXPECT_EQ(action(2), flagged ? 0x8001u : 0x1u);
    EXPECT_EQ(said("Forcing clean-up to vertex solution"), flagged ? 1 : 0);
    /* at most once per solve */
    if (c.resume) { EXPECT_EQ(slp_vertex_cleanup(p), 0); }
  }
}

TEST_F(FinishVertexTest, TheNextSolveEndsAtAVertexWithABasis) {
  slp_ic(p, TSLP_LOG) = 1;
  slp_ic(p, FN_BARSTARTOPS) = 0;
  ASSERT_EQ(TRNSsetintcontrol(o, 8011, 0), 0);   /* the barrier itself, not the presolve, solves */
  slp_ic(p, SLP_LPK_BARCROSSOVERSTART) = 100;   /* no crossover before iteration 100 */
  slp_ia(p, FN_ITER) = 2;
  char flags[8] = "b";
  uint32_t act = 0;
  ASSERT_EQ(slp_solve_linearization(p, o, flags, 0, &act, nullptr, nullptr), 0);
  ASSERT_EQ(slp_ia(p, FN_WASPUREBARRIER), 1);
  double x[3] = {0, 0, 0};
  ASSERT_EQ(TRNSgetlpsol(o, x, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(x[0] + x[1] + x[2], 1, 1e-6);
  for (double v : x) EXPECT_GT(v, 1e-3) << x[0] << " " << x[1] << " " << x[2];   /* inside the face */

  ASSERT_EQ(slp_vertex_cleanup(p), 1);
  char again[8] = "b";
  ASSERT_EQ(slp_solve_linearization(p, o, again, 0, &act, nullptr, nullptr), 0);
  EXPECT_STREQ(again, "d");
  int st = 0;
  TRNSgetintattrib(o, FN_O_LPSTATUS, &st);
  EXPECT_EQ(st, 1);
  ASSERT_EQ(TRNSgetlpsol(o, x, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(x[0] + x[1] + x[2], 1, 1e-9);
  /* a vertex: at most two (the rows) of the columns strictly between their bounds */
  int between = 0;
  for (double v : x) between += v > 1e-9 && v < 1 - 1e-9;
  EXPECT_LE(between, 2);
  int rstat[2] = {-1, -1}, cstat[3] = {-1, -1, -1};
  ASSERT_EQ(TRNSgetbasis(o, rstat, cstat), 0);
  int basic = 0;
  for (int s : {rstat[0], rstat[1], cstat[0], cstat[1], cstat[2]}) {
    basic += s == 1;
    EXPECT_NE(s, 3);   /* nothing superbasic */
  }
  EXPECT_EQ(basic, 2);
  EXPECT_EQ(slp_vertex_cleanup(p), 0);   /* the barrier stays off */
}
