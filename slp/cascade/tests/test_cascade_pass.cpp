/* test_cascade_pass.cpp: the cascading pass after the cascade order: a
 * chain of nonlinear determining rows whose variables come out as a
 * bisection of each row gives them in dependency order, the callbacks
 * that start, stop and end the pass, held variables, the traced column
 * and the merit filter. */
#include "cascade_test_util.h"

#include <cmath>

extern "C" {
int slptcl_cascade(TSLPprob, int, char **);
int slptcl_cascadeorder(TSLPprob, int, char **);
}

class CascadePass : public CascadeTest {};

static int starts = 0, ends = 0, start_answer = 0, var_calls = 0;
static int on_start(TSLPprob, void *) { ++starts; return start_answer; }
static int on_end(TSLPprob, void *) { ++ends; return 0; }
static int on_var_stop(TSLPprob, void *, int) { ++var_calls; return 1; }

/* x1 <- x2 <- x3 <- x4 <- z, numbered against their order:
 *   r1: x1 + x1^3 - x2 = 1
 *   r2: x2 + x2^3 - 0.5 EXP(x3) = 0   (x3 through the formula only)
 *   r3: 2 x3 + SIN(x3) - x4 = 0
 *   r4: x4 + x4^2 z = 3, z = 1.5
 * The coefficients sit in helper columns held at 1. */
TEST_F(CascadePass, ChainComesOutAsBisectionOfEachRowInOrder) {
  make(9, 4, "EEEE",
       {{0, 0, 1}, {0, 1, -1}, {1, 1, 1}, {2, 2, 2}, {2, 3, -1}, {3, 3, 1}},
       {1, 0, 0, 3});
  vars({0, 1, 2, 3}, {0, 1, 2, 3});
  coef(0, 5, "x1 ^ 3");
  coef(1, 6, "x2 ^ 3 - 0.5 * EXP ( x3 )");
  coef(2, 7, "SIN ( x3 )");
  coef(3, 8, "x4 * x4 * x5");
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_CASCADENLIMIT, 50), 0);
  for (int j = 0; j < 4; ++j) set_x(j, 0.3);
  set_x(4, 1.5);
  for (int j = 5; j < 9; ++j) set_x(j, 1);
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  EXPECT_LT(pos(3), pos(2));
  EXPECT_LT(pos(2), pos(1));
  EXPECT_LT(pos(1), pos(0));
  ASSERT_EQ(TSLPcascade(p), 0);
  double x4 = bisect([](double t) { return t + t * t * 1.5 - 3; }, -0.5, 10);
  double x3 = bisect([&](double t) { return 2 * t + sin(t) - x4; }, -10, 10);
  double x2 = bisect([&](double t) { return t + t * t * t - 0.5 * exp(x3); }, -10, 10);
  double x1 = bisect([&](double t) { return t + t * t * t - x2 - 1; }, -10, 10);
  EXPECT_NEAR(x(3), x4, 1e-4);
  EXPECT_NEAR(x(2), x3, 1e-4);
  EXPECT_NEAR(x(1), x2, 1e-4);
  EXPECT_NEAR(x(0), x1, 1e-4);
}

TEST_F(CascadePass, StartCallbackStopsThePassAndTheEndCallbackStillRuns) {
  make(2, 1, "E", {{0, 0, 1}, {0, 1, -2}}, {4});
  vars({0}, {0});
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  ASSERT_EQ(TSLPsetcbcascadestart(p, on_start, nullptr), 0);
  ASSERT_EQ(TSLPsetcbcascadeend(p, on_end, nullptr), 0);
  set_x(1, 3);
  starts = ends = 0;
  start_answer = 3;
  EXPECT_EQ(TSLPcascade(p), 0);
  start_answer = 0;
  EXPECT_EQ(x(0), 0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(count("Tarnel-SLP warning: terminated following user return code 3"), 1);
}

TEST_F(CascadePass, WithoutPositionsNothingMovesButTheCallbacksRun) {
  make(2, 1, "E", {{0, 0, 1}, {0, 1, -2}}, {4});
  vars({0}, {0});
  ASSERT_EQ(TSLPsetcbcascadestart(p, on_start, nullptr), 0);
  ASSERT_EQ(TSLPsetcbcascadeend(p, on_end, nullptr), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_FILTER, 2), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_LOG, 1), 0);
  set_x(1, 3);
  starts = ends = 0;
  EXPECT_EQ(TSLPcascade(p), 0);
  EXPECT_EQ(x(0), 0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(count("rejected"), 0);
}

/* A stop from cascadevar leaves the later variables alone; a held
 * variable is skipped. */
TEST_F(CascadePass, StopFromAVariableAndHeldVariables) {
  make(3, 2, "EE", {{0, 0, 1}, {0, 2, -2}, {1, 1, 1}, {1, 2, -1}}, {4, 1});
  vars({0, 1}, {0, 1});
  set_x(2, 3);
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  var_of(1).flags |= (int32_t)SLP_VAR_HELD;
  EXPECT_EQ(TSLPcascade(p), 0);
  EXPECT_DOUBLE_EQ(x(0), 10);
  EXPECT_EQ(x(1), 0);
  var_of(1).flags &= ~(int32_t)SLP_VAR_HELD;
  set_x(0, 0);
  ASSERT_EQ(TSLPsetcbcascadevar(p, on_var_stop, nullptr), 0);
  var_calls = 0;
  EXPECT_EQ(TSLPcascade(p), 0);
  EXPECT_EQ(var_calls, 1);
  EXPECT_EQ((x(0) != 0) + (x(1) != 0), 1);
}

/* TSLP_CASCADEREPORT traces one column's recomputation and leaves
 * TSLP_DEBUG as it was. */
TEST_F(CascadePass, ReportedColumnIsTracedAlone) {
  make(3, 2, "EE", {{0, 0, 1}, {0, 2, -2}, {1, 1, 1}, {1, 2, -1}}, {4, 1});
  vars({0, 1}, {0, 1});
  set_x(2, 3);
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  ASSERT_EQ(TSLPsetstrcontrol(p, SLP_K_CASCADEREPORT, "x2"), 0);
  EXPECT_EQ(TSLPcascade(p), 0);
  EXPECT_GE(count("x2 result = "), 1) << all();
  EXPECT_EQ(count("x1 result = "), 0) << all();
  EXPECT_EQ(slp_ic(p, SLP_K_DEBUG), 0);
  EXPECT_DOUBLE_EQ(x(0), 10);
  EXPECT_DOUBLE_EQ(x(1), 4);
}

/* r1: x1 - x2 = 0 determines x1 (x2 = 5); r2: x1 <= 1; minimise x1.
 * Cascading moves the infeasibility from r1 to r2 and raises the
 * objective: the merit test refuses the point and it is undone. Without
 * r2's limit the point is more feasible and stays. */
TEST_F(CascadePass, MeritFilterUndoesAWorsePointAndKeepsABetterOne) {
  for (int level : {0, 1}) {
    make(2, 2, "EL", {{0, 0, 1}, {0, 1, -1}, {1, 0, 1}}, {0, 1});
    int col = 0;
    double cost = 1;
    ASSERT_EQ(TRNSchgobj(o, 1, &col, &cost), 0);
    vars({0}, {0});
    ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_FILTER, 2), 0);
    ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_LOG, level), 0);
    set_x(0, 1);
    set_x(1, 5);
    ASSERT_EQ(TSLPcascadeorder(p), 0);
    EXPECT_EQ(TSLPcascade(p), 0);
    EXPECT_EQ(x(0), 1);
    EXPECT_EQ(x(1), 5);
    EXPECT_EQ(count("Cascaded solution rejected due to merit function"), level) << all();
    TearDown();
    msgs.clear();
    p = nullptr;
    o = nullptr;
    SetUp();
  }
  make(2, 2, "EN", {{0, 0, 1}, {0, 1, -1}, {1, 0, 1}}, {0, 1});
  vars({0}, {0});
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_FILTER, 2), 0);
  set_x(0, 1);
  set_x(1, 5);
  ASSERT_EQ(TSLPcascadeorder(p), 0);
  EXPECT_EQ(TSLPcascade(p), 0);
  EXPECT_EQ(x(0), 5);
}

/* The console commands run the same operations and ignore their words. */
TEST_F(CascadePass, ConsoleCommandsOrderAndCascade) {
  make(2, 1, "E", {{0, 0, 1}, {0, 1, -2}}, {4});
  vars({0}, {0});
  set_x(1, 3);
  char word[] = "cascade";
  char *words[] = {word, nullptr};
  EXPECT_EQ(slptcl_cascadeorder(p, 1, words), 0);
  EXPECT_EQ(pos(0), 1u);
  EXPECT_EQ(slptcl_cascade(p, 1, words), 0);
  EXPECT_DOUBLE_EQ(x(0), 10);
}
