/* test_conv_test.cpp: the convergence test: tolerance-set lookups with
 * their fall-backs, tables of variables at given moves against the
 * closure and delta tolerances, fixed and callback statuses, the
 * extended criteria of one coefficient against the matrix, impact and
 * slack tolerances (the LP solution and duals from a real solve), active
 * rows, the error-cost check and the summary lines. */
#include "converge_test_util.h"

#include <cmath>

static const double N = NAN;  /* a tolerance the set does not give */

TEST_F(ConvergeTest, TolsetLookupFallsBackToSetZeroThenTheEffectiveTolerance) {
  make(2, 0, "", {});
  vars({0, 1});
  ASSERT_EQ(TSLPsetdblcontrol(p, CV_ATOL_A, 0.125), 0);
  int s1 = tolset({0.5, N, N, N, N, N, N, N, N});
  int s2 = tolset({N, 0.25, N, N, N, N, N, N, N});
  EXPECT_GT(s2, s1);
  EXPECT_DOUBLE_EQ(slp_tolset_lookup(p, s1, CV_CTOL), 0.5);
  EXPECT_DOUBLE_EQ(slp_tolset_lookup(p, s2, CV_ATOL_A), 0.25);
  /* set 1 gives no absolute delta: the control */
  EXPECT_DOUBLE_EQ(slp_tolset_lookup(p, s1, CV_ATOL_A), 0.125);
  /* set 0 takes over where set 1 is silent */
  slp_tolset *t = slp_items<slp_tolset>(p, A_TOLS);
  t[0].tol[1] = 0.0625;
  t[0].status = 0x2;
  EXPECT_DOUBLE_EQ(slp_tolset_lookup(p, s1, CV_ATOL_A), 0.0625);
  EXPECT_DOUBLE_EQ(slp_tolset_lookup(p, s2, CV_ATOL_A), 0.25);
  /* a set number above TSLP_TOLSETS, or negative, behaves as set 0 */
  EXPECT_DOUBLE_EQ(slp_tolset_lookup(p, 7, CV_ATOL_A), 0.0625);
  EXPECT_DOUBLE_EQ(slp_tolset_lookup(p, -1, CV_ATOL_A), 0.0625);
  /* codes outside the nine: the effective tolerance; unknown codes: 0 */
  ASSERT_EQ(TSLPsetdblcontrol(p, CV_OTOL_A, 3e-4), 0);
  EXPECT_DOUBLE_EQ(slp_tolset_lookup(p, s1, CV_OTOL_A), 3e-4);
  EXPECT_DOUBLE_EQ(slp_tolset_lookup(p, s1, 12999), 0);
  /* a negative control: the value derived from the validation targets */
  ASSERT_EQ(TSLPsetdblcontrol(p, CV_MTOL_A, -1), 0);
  EXPECT_GT(slp_tolset_lookup(p, s1, CV_MTOL_A), 0);
}

/* One variable with a delta column and no coefficient: closure and delta
 * decide, and without them the variable converges on the matrix test
 * (no coefficient outside free rows). */
struct MoveCase {
  const char *name;
  double sb, prev, x, ctol, atola, atolr;
  int expect;
};

TEST_F(ConvergeTest, ClosureAndDeltaByTheMove) {
  const MoveCase cases[] = {
      {"closes within CTOL of the initial bound", 2, 1, 1.5, 0.25, -1, -1, CV_CLOSURE},
      {"a larger move does not close", 2, 1, 1.6, 0.25, -1, -1, CV_MATRIX_A},
      {"initial bound 0 is not tried", 0, 1, 1.0001, 0.25, -1, -1, CV_MATRIX_A},
      {"initial bound 1e20 is not tried", 1e20, 1, 1.0001, 0.25, -1, -1, CV_MATRIX_A},
      {"absolute delta", 0, 3, 3.01, -1, 0.01, -1, CV_DELTA_A},
      {"relative delta at -50 accepts 0.5", 0, -50, -49.5, -1, -1, 0.01, CV_DELTA_R},
      {"relative delta at -50 refuses 0.51", 0, -50, -49.49, -1, -1, 0.01, CV_MATRIX_A},
      {"closure before delta", 4, 0, 0.1, 0.1, 1, 1, CV_CLOSURE},
  };
  for (const MoveCase &k : cases) {
    SCOPED_TRACE(k.name);
    make(2, 0, "", {});
    vars({0});
    ASSERT_EQ(TSLPsetintcontrol(p, CV_LOG, 0), 0);
    int s = tolset({k.ctol, k.atola, k.atolr, N, N, N, N, N, N});
    slp_var &v = var(0);
    v.tolset = s;
    v.sb = k.sb;
    v.prev = k.prev;
    v.deltacol = 2;
    col(0).value = k.x;
    ASSERT_EQ(slp_convergence_test(p), 0);
    EXPECT_EQ(var(0).converged, k.expect);
    EXPECT_EQ(slp_ia(p, CV_UNCONVERGED), 0);
    TearDown();
    p = nullptr;
    o = nullptr;
    msgs.clear();
    SetUp();
  }
}

static int callback_answer = 0;
static int itervar(TSLPprob, void *, int col) { return col == 1 ? callback_answer : 0; }

TEST_F(ConvergeTest, FixedNoDeltaAndCallbackStatusesWithTheirTags) {
  make(4, 0, "", {});
  vars({0, 1, 2, 3});
  ASSERT_EQ(TSLPsetintcontrol(p, CV_LOG, 4), 0);
  for (int c = 0; c < 4; ++c) {
    var(c).deltacol = c == 0 ? 0 : 5;
    var(c).updaterow = c == 0 ? 0 : 1;
  }
  var(2).flags |= (int32_t)CV_VAR_FIXED;
  /* column 3 never converges by its move */
  int s = tolset({-1, -1, -1, N, N, N, N, N, N});
  for (int c = 1; c < 4; ++c) var(c).tolset = s;
  ASSERT_EQ(TSLPsetcbitervar(p, itervar, nullptr), 0);
  slp_ic(p, CV_ALGORITHM) = 0;
  callback_answer = CV_FIXED;
  ASSERT_EQ(slp_convergence_test(p), 0);
  EXPECT_EQ(var(0).converged, CV_CLOSURE);  /* no delta column, no update row */
  EXPECT_EQ(var(1).converged, CV_FIXED);    /* the callback's answer */
  EXPECT_EQ(var(2).converged, CV_FIXED);
  EXPECT_EQ(var(3).converged, CV_MATRIX_A);
  EXPECT_EQ(count("(FX)"), 1);    /* the fixed variable */
  EXPECT_EQ(count("(USR)"), 1);   /* 11 from the callback on a variable that is not fixed */
  EXPECT_EQ(count("x1 "), 0);     /* never logged */
  EXPECT_EQ(count("Convergence log:"), 1);
  /* the callback unconverges: counted as unconverged in an active constraint */
  callback_answer = -1;
  msgs.clear();
  ASSERT_EQ(slp_convergence_test(p), 0);
  EXPECT_EQ(var(1).converged, 0);
  EXPECT_EQ(slp_ia(p, CV_UNCONVERGED), 1);
  EXPECT_EQ(slp_ia(p, CV_UCCONSTRAINEDCOUNT), 1);
  EXPECT_EQ(count("1 unconverged values (1 in active constraints)"), 1);
  EXPECT_EQ(slp_ia(p, CV_STATE) & 0x70, 0);
  /* with ALGORITHM 0x80 the later variables skip the extended criteria */
  slp_ic(p, CV_ALGORITHM) = 0x80;
  msgs.clear();
  ASSERT_EQ(slp_convergence_test(p), 0);
  EXPECT_EQ(var(3).converged, 0);
  EXPECT_EQ(count("2 unconverged values (at least 1 in active constraints)"), 1);
}

TEST_F(ConvergeTest, LogHeaderOnlyWhenALineIsPrinted) {
  make(2, 0, "", {});
  vars({0});
  ASSERT_EQ(TSLPsetintcontrol(p, CV_LOG, 3), 0);
  var(0).deltacol = 2;     /* no update row: never logged */
  ASSERT_EQ(slp_convergence_test(p), 0);
  EXPECT_EQ(count("Convergence log:"), 0);
  var(0).updaterow = 1;
  var(0).flags &= ~(int32_t)CV_VAR_CONVERGED;
  ASSERT_EQ(slp_convergence_test(p), 0);
  EXPECT_EQ(count("Convergence log:"), 1);
  EXPECT_EQ(count("Variable                 Assumed"), 1);
  /* converged before: level 3 prints only the newly converged */
  msgs.clear();
  ASSERT_EQ(slp_convergence_test(p), 0);
  EXPECT_EQ(count("Convergence log:"), 0);
}

/* One coefficient: row r1 holds F(x1) * x1 with F(x1) = x1, linearized at
 * x0 = 2 (matrix entry 2 on x1 and 2 x DELTASCALE on the delta column d1),
 * plus y; x1 moved to 2.1 (d1 = 0.1). Predicted P = 2 x 2.1 + 2 x 0.1 =
 * 4.4, actual A = 2.1^2 = 4.41, D = 0.01. The row's positive activity
 * over the user's columns is 2 x 2.1 + y. */
class ConvergeExtended : public ConvergeTest {
 protected:
  /* cost on y makes row r1 binding with dual -cost */
  void build(double cost, std::vector<int> slpcols = {0}) {
    make(3, 1, "L", {{0, 0, 2.0}, {0, 1, 2.0}, {0, 2, 1.0}}, {10.0},
         {2.1, 0.1, cost == 0 ? 5.6 : 0}, {2.1, 0.1, 100}, {0, 0, -cost});
    vars(slpcols);
    ASSERT_EQ(TSLPsetintcontrol(p, CV_LOG, 0), 0);
    ASSERT_EQ(TSLPsetdblcontrol(p, CV_MVTOL, 1e-6), 0);
    double one = 1;
    ASSERT_EQ(TSLPchgccoef(p, 0, 0, &one, "x1"), 0);
    ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
    double x[3], y[1];
    ASSERT_EQ(TRNSgetlpsol(o, x, nullptr, y, nullptr), 0);
    ASSERT_NEAR(x[2], 5.6, 1e-9);
    dual = y[0];
    for (int j = 0; j < 3; ++j) col(j).value = x[j];
    col(1).flags = 1;   /* the delta column: not a user column */
    slp_var &v = var(0);
    v.prev = 2;
    v.deltacol = 2;
    v.sb = 0;
    slp_coef &k = slp_coefs(p)[1];
    slpf::slp_formula &f = slp_formula_store_of(p).formulas[(size_t)k.formula];
    ASSERT_EQ(slp_grow_to(p, D_FORMVALUE, 4), 0);
    slp_formvalue *F = slp_items<slp_formvalue>(p, A_FORMVALUE);
    F[1] = {2.0, 1, 0};   /* the coefficient at x0 */
    F[2] = {1.0, 1, 0};   /* dF/dx1, column x1 */
    f.ncols = 1;
    f.fvstart = 1;
    p->dims[D_FORMVALUE].used = 3;
  }
  double dual = 0;
};

struct ExtCase {
  const char *name;
  double mtola, mtolr, itola, itolr, stola, stolr;
  int ops;
  int expect;
};

TEST_F(ConvergeExtended, EachToleranceKindGivesItsCode) {
  const double R = 2 * 2.1 + 5.6;  /* the row's positive activity */
  const ExtCase cases[] = {
      {"absolute matrix", 0.01 / 2.1 + 1e-9, -1, -1, -1, -1, -1, 0x1f, CV_MATRIX_A},
      {"absolute matrix just short", 0.01 / 2.1 - 1e-6, -1, -1, -1, -1, -1, 0x1f, 0},
      {"relative matrix", -1, 0.01 / 4.4 + 1e-9, -1, -1, -1, -1, 0x1f, CV_MATRIX_R},
      {"absolute impact", -1, -1, 0.0101, -1, -1, -1, 0x1f, CV_IMPACT_A},
      {"relative impact", -1, -1, -1, 0.0101 / R, -1, -1, 0x1f, CV_IMPACT_R},
      {"absolute slack", -1, -1, -1, -1, 0.0101, -1, 0x1f, CV_SLACK_A},
      {"relative slack", -1, -1, -1, -1, -1, 0.0101 / R, 0x1f, CV_SLACK_R},
      {"slack criteria off", -1, -1, -1, -1, 0.0101, 0.0101 / R, 0x0f, 0},
      {"matrix criteria off", 1, 1, -1, -1, -1, -1, 0x1b, 0},
      {"matrix first when both pass", 1, -1, 1, -1, -1, -1, 0x1f, CV_MATRIX_A},
  };
  for (const ExtCase &k : cases) {
    SCOPED_TRACE(k.name);
    build(0);
    ASSERT_EQ(TSLPsetintcontrol(p, CV_CONVERGENCEOPS, k.ops | (7167 & ~0x1f)), 0);
    var(0).tolset = tolset({-1, -1, -1, k.mtola, k.mtolr, k.itola, k.itolr, k.stola, k.stolr});
    ASSERT_EQ(slp_convergence_test(p), 0);
    EXPECT_EQ(var(0).converged, k.expect);
    EXPECT_EQ(slp_ia(p, CV_UNCONVERGED), k.expect ? 0 : 1);
    EXPECT_EQ(slp_ia(p, CV_UCCONSTRAINEDCOUNT), 0);
    TearDown();
    p = nullptr;
    o = nullptr;
    msgs.clear();
    SetUp();
  }
}

TEST_F(ConvergeExtended, TwoVariablesShareOneJudgementOfTheirCoefficient) {
  build(0, {0, 2});
  /* the formula's entry names y: the coefficient belongs to both */
  slp_formvalue *F = slp_items<slp_formvalue>(p, A_FORMVALUE);
  F[2].column = 3;
  var(2).deltacol = 2;
  var(2).prev = col(2).value;
  int s = tolset({-1, -1, -1, -1, -1, 1, -1, -1, -1});
  var(0).tolset = s;
  var(2).tolset = s;
  slp_ic(p, CV_DEBUG) = 1;
  ASSERT_EQ(slp_convergence_test(p), 0);
  EXPECT_EQ(var(0).converged, CV_IMPACT_A);
  EXPECT_EQ(var(2).converged, CV_IMPACT_A);
  EXPECT_EQ(count("OldValue = "), 1);          /* judged once */
  EXPECT_EQ(count(" already converged"), 1);   /* the second variable reuses it */
}

TEST_F(ConvergeExtended, AFailureInAnActiveRowIsCountedByTheDual) {
  const struct { double cost; int ucc; } cases[] = {{0.5, 0}, {2, 1}};
  for (auto &k : cases) {
    SCOPED_TRACE(k.cost);
    build(k.cost);
    ASSERT_NEAR(std::fabs(dual), k.cost, 1e-12);
    ASSERT_EQ(TSLPsetdblcontrol(p, CV_MVTOL, 1), 0);
    var(0).tolset = tolset({-1, -1, -1, -1, -1, -1, -1, -1, -1});
    ASSERT_EQ(slp_convergence_test(p), 0);
    EXPECT_EQ(var(0).converged, 0);
    EXPECT_EQ(slp_ia(p, CV_UNCONVERGED), 1);
    EXPECT_EQ(slp_ia(p, CV_UCCONSTRAINEDCOUNT), k.ucc);
    TearDown();
    p = nullptr;
    o = nullptr;
    msgs.clear();
    SetUp();
  }
}

TEST_F(ConvergeExtended, AViolatedErrorCostFunctionKeepsTheExtendedCriteriaOut) {
  build(0);
  var(0).tolset = tolset({-1, -1, -1, 1, 1, 1, 1, 1, 1});
  slp_ia(p, CV_ECFCOUNT) = 1;
  ASSERT_EQ(slp_convergence_test(p), 0);
  EXPECT_EQ(var(0).converged, 0);
  /* only free-row coefficients: status 4 all the same */
  slp_coefs(p)[1].flags |= CV_COEF_FREEROW;
  ASSERT_EQ(slp_convergence_test(p), 0);
  EXPECT_EQ(var(0).converged, CV_MATRIX_A);
}

TEST_F(ConvergeTest, ErrorCostCheckCountsViolatedSlpRows) {
  /* three rows with SLP content at x = (1, 1): r1 1x1 + 1x2 <= 1 (violated by 1),
   * r2 x1 >= 0.5 (satisfied), r3 x1 + x2 = 3 (violated by 1) */
  make(2, 3, "LGE", {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {2, 0, 1}, {2, 1, 1}}, {1, 0.5, 3});
  col(0).value = 1;
  col(1).value = 1;
  slp_row *r = cv_rows(p);
  for (int i = 1; i <= 3; ++i) r[i].status = 0x1000;
  ASSERT_EQ(TSLPsetdblcontrol(p, CV_ECFTOL_A, 0.1), 0);
  ASSERT_EQ(TSLPsetdblcontrol(p, CV_ECFTOL_R, 0), 0);
  const struct { int mode; int expect; } cases[] = {{0, 0}, {1, 1}, {2, 2}};
  for (auto &k : cases) {
    ASSERT_EQ(TSLPsetintcontrol(p, CV_ECFCHECK, k.mode), 0);
    ASSERT_EQ(slp_ecf_check(p), 0);
    EXPECT_EQ(slp_ia(p, CV_ECFCOUNT), k.expect) << "mode " << k.mode;
  }
  /* a wide enough tolerance satisfies them; a row with a non-zero low
   * byte is left out */
  ASSERT_EQ(TSLPsetdblcontrol(p, CV_ECFTOL_R, 0.6), 0);
  ASSERT_EQ(slp_ecf_check(p), 0);
  EXPECT_EQ(slp_ia(p, CV_ECFCOUNT), 0);
  ASSERT_EQ(TSLPsetdblcontrol(p, CV_ECFTOL_R, 0), 0);
  r[1].status = 0x1001;
  r[3].status = 0;
  ASSERT_EQ(slp_ecf_check(p), 0);
  EXPECT_EQ(slp_ia(p, CV_ECFCOUNT), 0);
}

TEST_F(ConvergeTest, SummaryLines) {
  make(3, 0, "", {});
  ASSERT_EQ(TSLPsetintcontrol(p, CV_LOG, 1), 0);
  const struct {
    int U, X, K, alg;
    double E, penalty;
    std::vector<std::string> expect;
  } cases[] = {
      {3, 0, 2, 0, 0, 0, {"3 unconverged values (2 in active constraints)"}},
      {3, 0, 2, 0x80, 0, 0, {"3 unconverged values (at least 2 in active constraints)"}},
      {3, 0, 0, 0, 0, 0, {"3 unconverged values (none in active constraints)"}},
      {0, 2, 0, 0, 0, 0, {"0 unconverged values", "2 step-bounded values converged on extended criteria only"}},
      {0, 0, 0, 0, 5, 1, {"0 unconverged values", "Total feasibility error costs 5.000000"}},
      {0, 0, 0, 0, 5, 0, {}},
  };
  for (auto &k : cases) {
    slp_ia(p, CV_UNCONVERGED) = k.U;
    slp_ia(p, CV_SBXCONVERGED) = k.X;
    slp_ia(p, CV_UCCONSTRAINEDCOUNT) = k.K;
    slp_ic(p, CV_ALGORITHM) = k.alg;
    slp_dc(p, CV_ERRORCOSTS) = k.E;
    slp_ia(p, CV_PENALTYERRORCOLUMN) = 3;
    col(2).value = k.penalty;
    msgs.clear();
    slp_print_convergence_summary(p);
    EXPECT_EQ(lines(), k.expect);
  }
}

TEST_F(ConvergeTest, ConvergenceLogLineLayout) {
  make(2, 0, "", {});
  vars({0});
  ASSERT_EQ(TSLPsetintcontrol(p, CV_LOG, 3), 0);
  ASSERT_EQ(slp_grow_to(p, slp_array_defs[A_RHEL].dim, 2), 0);
  slp_items<double>(p, A_RHEL)[1] = 1.5;   /* the value the linearization assumed */
  slp_var &v = var(0);
  v.tolset = tolset({0.25, -1, -1, N, N, N, N, N, N});
  v.sb = 2;
  v.prev = 1.5;
  v.deltacol = 2;
  v.updaterow = 1;
  v.iw3 = 1;
  v.csb = 0.25;
  v.flags |= (int32_t)CV_VAR_SBACTIVE;
  col(0).value = 1.75;
  col(1).value = 0.25;   /* the delta at its step bound */
  ASSERT_EQ(slp_convergence_test(p), 0);
  EXPECT_EQ(var(0).converged, CV_CLOSURE);
  auto l = lines();
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "Convergence log:");
  EXPECT_EQ(l[2], "Variable                 Assumed          Actual       Deviation  Status  StepBound");
  const std::string head = "x1                      1.500000        1.750000        0.250000  (C ) <S> ";
  EXPECT_EQ(l[3].substr(0, head.size()), head);
  EXPECT_GT(l[3].size(), head.size());   /* the step bound follows */
}
