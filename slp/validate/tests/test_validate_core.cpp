/* test_validate_core.cpp: the validation core against hand-computed
 * infeasibility sums on tiny rows, the type and relative tests at their
 * edges, the index ratio kinds, complementary pairs, the objective (with
 * the optimizer's own objective of a solved QP as the oracle), the
 * objective transfer row, the point wrappers and the exports. */
#include "validate_test_util.h"

#include <cmath>

class ValidateCore : public ValidateTest {};

/* Five rows at x = (1, 1, 3):
 *   r1 E  x1 + x2 = 3        t = 1, P = 2        violated, scaled 1/2
 *   r2 L  x1 - x3 <= 0       t = 2               satisfied
 *   r3 G  2 x1 + x2 >= 5     t = 2, P = 3        violated, scaled 2/3
 *   r4 N  x1 + x2 + x3 free                      satisfied
 *   r5 R  2 <= x2 <= 4       t = 3 > range 2     violated, scaled 3   */
static Model five_rows() {
  Model m;
  m.cols = 3;
  m.rows = 5;
  m.types = "ELGNR";
  m.entries = {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}, {1, 2, -1}, {2, 0, 2}, {2, 1, 1},
               {3, 0, 1}, {3, 1, 1}, {3, 2, 1}, {4, 1, 1}};
  m.rhs = {3, 0, 5, 7, 4};
  m.range = {0, 0, 0, 0, 2};
  m.obj = {1, 2, -1};
  return m;
}

TEST_F(ValidateCore, HandComputedSumsOnTinyRows) {
  make(five_rows());
  set_x(0, 1);
  set_x(1, 1);
  set_x(2, 3);
  double a = -1, s = -1, mx = -1, f = 0;
  int row = 0;
  double mark[6] = {9, 9, 9, 9, 9, 9}, plus[6], minus[6], t[6];
  ASSERT_EQ(slp_linesearch_evaluate_merit(p, 0, &a, &s, &mx, &row, &f, mark, plus, minus, t), 0);
  EXPECT_DOUBLE_EQ(a, 6.0);
  EXPECT_DOUBLE_EQ(s, 0.5 + 2.0 / 3 + 3.0);
  EXPECT_DOUBLE_EQ(mx, 3.0);
  EXPECT_EQ(row, 5);
  EXPECT_DOUBLE_EQ(f, 1 + 2 - 3);
  double expect_t[6] = {0, 1, 2, 2, 2, 3}, expect_mark[6] = {9, 1, -2, 2, -2, 3};
  for (int r = 1; r <= 5; ++r) {
    EXPECT_DOUBLE_EQ(t[r], expect_t[r]) << r;
    EXPECT_DOUBLE_EQ(mark[r], expect_mark[r]) << r;
  }
  EXPECT_DOUBLE_EQ(plus[2], 1);
  EXPECT_DOUBLE_EQ(minus[2], -3);
  EXPECT_EQ(mark[0], 9);
  int count = 0;
  double ia = 0, is = 0, net = 0;
  TSLPgetintattrib(p, SLP_V_VALIDATIONCOUNT, &count);
  TSLPgetdblcontrol(p, SLP_V_VALIDATIONINDEX_A, &ia);
  TSLPgetdblattrib(p, SLP_V_VALIDATIONINDEX_S, &is);
  TSLPgetdblattrib(p, SLP_V_VALIDATIONNETOBJ, &net);
  EXPECT_EQ(count, 3);
  EXPECT_DOUBLE_EQ(is, 6.0);
  EXPECT_DOUBLE_EQ(net, 0.0);
  /* r1 and r3 take kind R (|t / P| / tolR below |t| / tolA): 5e4 and
   * 66666.7; r5 (P = 1) ties, so kind A with 3e5 */
  double ir = 0;
  TSLPgetdblcontrol(p, SLP_V_VALIDATIONINDEX_R, &ir);
  EXPECT_NEAR(ir, 2.0 / 3, 1e-12);
  EXPECT_NEAR(ia, 3.0, 1e-12);
  EXPECT_TRUE(msgs.empty()) << all();
}

TEST_F(ValidateCore, ReportListsViolatedRowsUnderOneHeader) {
  make(five_rows());
  set_x(0, 1);
  set_x(1, 1);
  set_x(2, 3);
  integer(SLP_V_LOG, 1);
  ASSERT_EQ(TSLPvalidate(p), 0);
  EXPECT_EQ(count("RowName             Infeasibility"), 1) << all();
  EXPECT_EQ(count("E r1 "), 1);
  EXPECT_EQ(count("G r3 "), 1);
  EXPECT_EQ(count("R r5 "), 1);
  EXPECT_EQ(count(" r2 "), 0);
  EXPECT_EQ(count("3 values outside feasibility tolerance.  Validation index: (A): "), 1);
  EXPECT_EQ(count("Validation objective = 0.000000e+00"), 1);
}

TEST_F(ValidateCore, FeasiblePointPrintsNoTable) {
  Model m = five_rows();
  m.rhs[2] = 4;  /* r3: 2 x1 + x2 >= 4 */
  make(m);
  set_x(0, 1);
  set_x(1, 2);
  set_x(2, 3);
  integer(SLP_V_LOG, 1);
  double a = -1, mx = -1;
  int row = 0;
  ASSERT_EQ(slp_linesearch_evaluate_merit(p, 1, &a, nullptr, &mx, &row, nullptr, nullptr,
                                          nullptr, nullptr, nullptr), 0);
  EXPECT_DOUBLE_EQ(a, 0.0);
  EXPECT_DOUBLE_EQ(mx, 0.0);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(count("RowName"), 0) << all();
  EXPECT_EQ(count("0 values outside feasibility tolerance.  Validation index: (A): 0.000000e+00  "
                  "(R): 0.000000e+00"), 1) << all();
  EXPECT_EQ(count("Validation objective = 2.000000e+00"), 1) << all();
}

/* One row per case, x1 = 1 (x2 = 0 keeps the parts small where asked):
 * the type test at tolA exactly, the relative test, and the ratio kind. */
TEST_F(ValidateCore, TypeAndRelativeTestsAtTheirEdges) {
  struct Case {
    const char *what;
    char type;
    double a1, a2, rhs, tola, tolr;
    bool counted;
  } cases[] = {
      {"E with |t| = tolA is violated", 'E', 1, 0, 1.5, 0.5, 1e-9, true},
      {"E with |t| below tolA holds", 'E', 1, 0, 1.25, 0.5, 1e-9, false},
      {"G with t = tolA holds", 'G', 1, 0, 1.5, 0.5, 1e-9, false},
      {"L with t = -tolA holds", 'L', 1, 0, 0.5, 0.5, 1e-9, false},
      {"L just beyond is violated", 'L', 1, 0, 0.25, 0.5, 1e-9, true},
      {"large plus part saves the row", 'E', 1000, 0, 1001, 1e-6, 0.01, false},
      {"large minus part saves the row", 'E', -1000, 0, -999, 1e-6, 0.01, false},
  };
  for (auto &k : cases) {
    SCOPED_TRACE(k.what);
    Model m;
    m.cols = 2;
    m.rows = 1;
    m.types = std::string(1, k.type);
    m.entries = {{0, 0, k.a1}};
    m.rhs = {k.rhs};
    make(m);
    set_x(0, 1);
    dbl(SLP_V_VALIDATIONTOL_A, k.tola);
    dbl(SLP_V_VALIDATIONTOL_R, k.tolr);
    double mark[2] = {0, 0}, a = -1;
    ASSERT_EQ(slp_linesearch_evaluate_merit(p, 0, &a, nullptr, nullptr, nullptr, nullptr, mark,
                                            nullptr, nullptr, nullptr), 0);
    double t = fabs(k.rhs - k.a1);
    EXPECT_DOUBLE_EQ(a, k.counted ? t : 0.0);
    EXPECT_DOUBLE_EQ(mark[1], k.counted ? t : -t);
    TearDown();
    SetUp();
    p = nullptr;
    o = nullptr;
    msgs.clear();
  }
}

/* A counted row whose parts are below the feasibility tolerance (an empty
 * row with a right-hand side) takes kind A and ratio |t| / tolA; a row
 * with a large part takes kind R. */
TEST_F(ValidateCore, RatioKindsAndIndices) {
  Model m;
  m.cols = 1;
  m.rows = 2;
  m.types = "EE";
  m.entries = {{1, 0, 10}};
  m.rhs = {0.5, 12};
  make(m);
  set_x(0, 1);
  dbl(SLP_V_VALIDATIONTOL_A, 0.1);
  dbl(SLP_V_VALIDATIONTOL_R, 0.02);
  integer(SLP_V_LOG, 1);
  ASSERT_EQ(TSLPvalidate(p), 0);
  EXPECT_EQ(count("E r1 "), 1) << all();
  EXPECT_NE(all().find(" A 5.000000"), std::string::npos) << all();  /* 0.5 / 0.1 */
  EXPECT_NE(all().find(" R 10.000000"), std::string::npos) << all(); /* 2/10 / 0.02 */
  double ia = 0, ir = 0;
  TSLPgetdblcontrol(p, SLP_V_VALIDATIONINDEX_A, &ia);
  TSLPgetdblcontrol(p, SLP_V_VALIDATIONINDEX_R, &ir);
  EXPECT_DOUBLE_EQ(ia, 5 * 0.1);
  /* after r1 maxR = maxA / scale(r1) = 5; r2 raises it to 10 */
  EXPECT_DOUBLE_EQ(ir, 10 * 0.02);
}

TEST_F(ValidateCore, ComplementaryPairCountsButAddsNoInfeasibility) {
  Model m;
  m.cols = 2;
  m.rows = 1;
  m.types = "N";
  make(m);
  int a[1] = {0}, b[1] = {1};
  ASSERT_EQ(TSLPaddcomplementaryvars(p, 1, a, b), 0);
  slp_sync_dimensions(p);
  set_x(0, 2);
  set_x(1, 3);
  integer(SLP_V_LOG, 1);
  double sa = -1;
  ASSERT_EQ(slp_linesearch_evaluate_merit(p, 1, &sa, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr), 0);
  EXPECT_DOUBLE_EQ(sa, 0.0);
  int count_ = 0;
  double ir = 0;
  TSLPgetintattrib(p, SLP_V_VALIDATIONCOUNT, &count_);
  TSLPgetdblcontrol(p, SLP_V_VALIDATIONINDEX_R, &ir);
  EXPECT_EQ(count_, 1);
  EXPECT_DOUBLE_EQ(ir, 6.0 / 3 * 1e-5);
  EXPECT_EQ(count("Complementarity x1"), 1) << all();
}

/* The nonlinear coefficient x1 * x2 in column x2 of r1: x1 + x1 x2 = 3. */
TEST_F(ValidateCore, NonlinearCoefficientJoinsItsRow) {
  Model m;
  m.cols = 2;
  m.rows = 1;
  m.types = "E";
  m.entries = {{0, 0, 1}};
  m.rhs = {3};
  make(m);
  double one = 1;
  ASSERT_EQ(TSLPchgccoef(p, 0, 1, &one, "x1"), 0);
  slp_sync_dimensions(p);
  set_x(0, 2);
  set_x(1, -4);
  double a = 0, plus[2], minus[2], t[2];
  ASSERT_EQ(slp_linesearch_evaluate_merit(p, 0, &a, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          plus, minus, t), 0);
  EXPECT_DOUBLE_EQ(plus[1], 2);
  EXPECT_DOUBLE_EQ(minus[1], -8);
  EXPECT_DOUBLE_EQ(t[1], 3 - (2 - 8));
  EXPECT_DOUBLE_EQ(a, 9);
  int errors = -1;
  TSLPgetintattrib(p, SLP_V_EVALERRORS, &errors);
  EXPECT_EQ(errors, 0);
}

/* The optimizer's objective of a solved QP is the oracle: min x1^2 + x1 x2
 * + 2 x2^2 - x1 + 3 x2 + 7 subject to x1 + x2 = 1. */
TEST_F(ValidateCore, QuadraticObjectiveMatchesTheOptimizers) {
  Model m;
  m.cols = 2;
  m.rows = 1;
  m.types = "E";
  m.entries = {{0, 0, 1}, {0, 1, 1}};
  m.rhs = {1};
  m.obj = {-1, 3};
  m.q = {{0, 0, 2}, {0, 1, 1}, {1, 1, 4}};
  make(m);
  /* an objective constant of 7: the optimizer keeps its right-hand side -7 */
  int minus1[1] = {-1};
  double rhs7[1] = {-7};
  ASSERT_EQ(TRNSchgobj(o, 1, minus1, rhs7), 0);
  ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
  double xs[2], f = 0;
  ASSERT_EQ(TRNSgetlpsol(o, xs, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(TRNSgetdblattrib(o, 2001, &f), 0);
  double v = 0, a = -1;
  ASSERT_EQ(TSLPvalidatevector(p, xs, &a, nullptr, &v), 0);
  EXPECT_NEAR(v, f, 1e-7);
  EXPECT_NEAR(a, 0, 1e-7);
}

/* The objective transfer row never counts; its infeasibility moves the
 * objective by t / matrix coefficient x objective coefficient. */
TEST_F(ValidateCore, ObjectiveTransferRowMovesTheObjective) {
  Model m;
  m.cols = 2;
  m.rows = 2;
  m.types = "EE";
  m.entries = {{0, 0, 3}, {0, 1, -1}, {1, 0, 1}};
  m.rhs = {0, 5};
  m.obj = {0, 2};
  make(m);
  slp_ia(p, SLP_V_OBJTRANSFERROW) = 1;
  slp_ia(p, SLP_V_OBJTRANSFERCOL) = 2;
  slp_da(p, SLP_V_OBJTRANSFERMATRIXCOEFF) = -1;
  slp_da(p, SLP_V_OBJTRANSFEROBJCOEFF) = 2;
  set_x(0, 4);
  set_x(1, 100);  /* the transfer column's own value is left out of r1 */
  integer(SLP_V_LOG, 1);
  double a = 0, f = 0;
  ASSERT_EQ(slp_linesearch_evaluate_merit(p, 1, &a, nullptr, nullptr, nullptr, &f, nullptr,
                                          nullptr, nullptr, nullptr), 0);
  /* r1: t = 0 - 12 = -12 -> objective -12 / -1 * 2 = 24, plus 2 * 100 */
  EXPECT_DOUBLE_EQ(f, 24 + 200);
  EXPECT_DOUBLE_EQ(a, 1);  /* r2: 5 - 4 */
  EXPECT_EQ(count(" r1 "), 0) << all();
  EXPECT_EQ(count("E r2 "), 1) << all();
}

TEST_F(ValidateCore, PointWrappersRestoreTheColumnValues) {
  make(five_rows());
  set_x(0, 7);
  set_x(1, 8);
  set_x(2, 9);
  double xv[3] = {1, 1, 3}, a = 0, s = 0, f = -1;
  ASSERT_EQ(TSLPvalidatevector(p, xv, &a, &s, &f), 0);
  EXPECT_DOUBLE_EQ(a, 6.0);
  EXPECT_DOUBLE_EQ(s, 0.5 + 2.0 / 3 + 3.0);
  EXPECT_DOUBLE_EQ(f, 0.0);
  EXPECT_EQ(x(0), 7);
  EXPECT_EQ(x(1), 8);
  EXPECT_EQ(x(2), 9);
  double slacks[5];
  ASSERT_EQ(TSLPcalcslacks(p, xv, slacks), 0);
  double expect[5] = {1, 2, 2, 2, 3};
  for (int r = 0; r < 5; ++r) EXPECT_DOUBLE_EQ(slacks[r], expect[r]) << r;
  EXPECT_EQ(x(0), 7);
  double pt[4] = {0, 1, 1, 3}, mx = 0;
  int row = 0;
  ASSERT_EQ(slp_linesearch_evaluate_point(p, pt, &a, nullptr, &mx, &row, nullptr), 0);
  EXPECT_DOUBLE_EQ(a, 6.0);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(x(2), 9);
}

/* An augmentation row (low byte of its flag word) is skipped: its slack
 * entry keeps what the caller stored. */
TEST_F(ValidateCore, AugmentationRowsKeepTheCallersSlack) {
  make(five_rows());
  slp_items<slp_row>(p, A_ROWS)[2].status |= 0x2;
  double xv[3] = {1, 1, 3}, slacks[5] = {-7, -7, -7, -7, -7}, a = 0;
  ASSERT_EQ(TSLPcalcslacks(p, xv, slacks), 0);
  EXPECT_EQ(slacks[1], -7);
  EXPECT_DOUBLE_EQ(slacks[0], 1);
  ASSERT_EQ(TSLPvalidatevector(p, xv, &a, nullptr, nullptr), 0);
  EXPECT_DOUBLE_EQ(a, 6.0);
}

TEST_F(ValidateCore, ExportsRefuseBadHandles) {
  EXPECT_NE(TSLPvalidate(nullptr), 0);
  EXPECT_NE(TSLPvalidatevector(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NE(TSLPcalcslacks(nullptr, nullptr, nullptr), 0);
}
