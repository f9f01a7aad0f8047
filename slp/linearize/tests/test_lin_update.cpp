/* Tests of the linearization update: after an update the optimizer holds
 * f at the coefficient's place and x_k * df/dx_j under the delta columns
 * (read back through TRNSgetcols, against central differences of the
 * closed form), the update rows' right-hand sides hold the point; the
 * point pass holds, damps, restricts and clamps; the small operations
 * raise, zero and send coefficients and step bounds. */
#include "lin_fixture.h"

#include <cmath>

namespace {

// Postfix text of a^2 * b^3 / (a + b), with c0 as a and c1 as b. g is the oracle for it, so the
// two must change together: at (2, 3) both give 4 * 27 / 5 = 21.6. Test points must keep a + b
// away from zero.
const char *kWords = "c0 2 ^ c1 3 ^ * c0 c1 + /";
double g(double a, double b) { return a * a * b * b * b / (a + b); }

struct Route {
  const char *name;
  int usederivatives, jacobian;
  double tol;   /* relative, against the oracle */
};

}  // namespace

TEST_F(LinTest, UpdateWritesValueAndScaledPartialsIntoTheOptimizer) {
  // Central differences get the looser tolerance because both they and the oracle carry truncation
  // error.
  const Route routes[] = {{"central differences", 0, 0, 1e-4}, {"automatic", 1, 3, 1e-7}};
  const double points[][2] = {{2, 3}, {0.5, -1.5}, {-4, 1.25}};
  for (const Route &r : routes)
    for (const auto &x : points) {
      SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(x[0]) + "," + std::to_string(x[1]));
      build(kWords, x[0], x[1]);
      slp_ia(p, LIN_USEDERIVATIVES) = r.usederivatives;
      slp_ia(p, LIN_JACOBIANMODE) = r.jacobian;
      ASSERT_EQ(TSLPupdatelinearization(p), 0);
      double want[] = {g(x[0], x[1]), cdiff(g, x[0], x[1], 1), cdiff(g, x[0], x[1], 2)};
      // entry() counts rows and columns from 0, so columns 0, 2 and 3 are x1, d1 and d2.
      double got[] = {entry(0, 0), entry(0, 2), entry(0, 3)};
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], want[k], r.tol * (1 + std::fabs(want[k]))) << "entry " << k;
        // ph() counts from 1, so ph(k + 1) is the placeholder behind got[k]; the stored value and
        // the one in the optimizer must agree.
        EXPECT_DOUBLE_EQ(ph(k + 1), got[k]);
      }
      EXPECT_DOUBLE_EQ(rhs(1), x[0]);
      EXPECT_DOUBLE_EQ(rhs(2), x[1]);
      /* the arrays are 1-based again after the optimizer calls */
      EXPECT_EQ(lin_phrow(p)[1], R1);
      EXPECT_EQ(lin_phcol(p)[3], D2);
      EXPECT_EQ(slp_items<int32_t>(p, A_RHRW)[2], U2);
      // The fixture is recycled by hand so that each pass builds a fresh problem; clearing p and o
      // keeps handles of the last pass from leaking into the next build.
      TearDown();
      SetUp();
      p = nullptr;
      o = nullptr;
    }
}

TEST_F(LinTest, DeltaScaleMultipliesTheDerivativeTerms) {
  build(kWords, 2, 3);
  slp_dc(p, LIN_DELTASCALE) = 4;
  ASSERT_EQ(TSLPupdatelinearization(p), 0);
  // Only the derivative entries carry the factor 4; the function value stays at 21.6.
  EXPECT_NEAR(entry(0, 2), 4 * cdiff(g, 2, 3, 1), 1e-3);
  EXPECT_NEAR(entry(0, 0), g(2, 3), 1e-12);
}

TEST_F(LinTest, UpdateClampsThePointIntoTheColumnBounds) {
  build(kWords, 2, 3);
  // TRNSchgbounds takes a 0-based column, so 1 is x2. Its value 3 lies above the new bound 2.5,
  // and the coefficient must be evaluated after the cut: g(2, 2.5) is about 13.89, not 21.6.
  int c = 1;
  char t = 'U';
  double ub = 2.5;
  ASSERT_EQ(TRNSchgbounds(o, 1, &c, &t, &ub), 0);
  ASSERT_EQ(TSLPupdatelinearization(p), 0);
  EXPECT_DOUBLE_EQ(col(X2).value, 2.5);
  EXPECT_DOUBLE_EQ(var(2).prev, 2.5);
  EXPECT_DOUBLE_EQ(rhs(2), 2.5);
  EXPECT_NEAR(entry(0, 0), g(2, 2.5), 1e-12);
}

TEST_F(LinTest, UpdateOnAnUnbuiltProblemAsksForConstruction) {
  build(kWords, 2, 3);
  slp_ia(p, TSLP_STATE) &= ~0x01;
  EXPECT_EQ(TSLPupdatelinearization(p), 0);
  EXPECT_TRUE(slp_ia(p, TSLP_STATE) & 0x01);   /* construction ran first */
  EXPECT_EQ(TSLPupdatelinearization(nullptr), 32);
}

/* The point pass of an iteration: hold, damping, step-bound restriction. */
TEST_F(LinTest, IterationPointIsHeldDampedAndRestricted) {
  // A damped value is prev + damp * (x - prev): from 1 towards 3 at 0.5 it is 2. With an active
  // step bound of 0.25 it is then cut to 1.25, or, under 0x4000, kept while the bound grows to the
  // step actually taken, 1. The first case shows that an undamped step of 2 is not cut, although
  // its bound is 0.1.
  struct Case {
    const char *name;
    int algorithm, vflags;
    double damp, prev, colprev, csb, x;
    double want_x, want_csb;
  } cases[] = {
      {"no damping at factor 1", 0, LIN_V_SBACTIVE, 1, 1, 1, 0.1, 3, 3, 0.1},
      {"damping halfway", 0, 0, 0.5, 1, 1, 0.1, 3, 2, 0.1},
      {"damped value cut to p + s", 0, LIN_V_SBACTIVE, 0.5, 1, 1, 0.25, 3, 1.25, 0.25},
      {"damped value cut to p - s", 0, LIN_V_SBACTIVE, 0.5, 1, 1, 0.25, -3, 0.75, 0.25},
      {"step bound grows instead", 0x4000, LIN_V_SBACTIVE, 0.5, 1, 1, 0.25, 3, 2, 1},
      {"held near the recorded value", 0x10, 0, 1, 3, 3, 0, 3 + 1e-9, 3, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    build(kWords, 2, 3);
    slp_ic(p, LIN_ALGORITHM) = k.algorithm;
    ASSERT_EQ(TSLPsetdblcontrol(p, LIN_ATOL_A, 1e-6), 0);  /* also the effective tolerance */
    // With the relative part at 0 only the absolute 1e-6 decides, so the last case's difference of
    // 1e-9 is held.
    ASSERT_EQ(TSLPsetdblcontrol(p, LIN_ATOL_R, 0), 0);
    slp_ia(p, TSLP_STATE) |= SLP_STATE_SOLREAD;
    var(2).flags = k.vflags;
    var(2).damp = k.damp;
    var(2).prev = k.prev;
    var(2).csb = k.csb;
    lin_col_previous(col(X2)) = k.colprev;
    col(X2).value = k.x;
    ASSERT_EQ(slp_coef_evaluate_linearization(p, 0x01), 0);
    EXPECT_DOUBLE_EQ(col(X2).value, k.want_x);
    EXPECT_DOUBLE_EQ(var(2).prev, k.want_x);
    EXPECT_DOUBLE_EQ(var(2).csb, k.want_csb);
    TearDown();
    SetUp();
    p = nullptr;
    o = nullptr;
  }
}

TEST_F(LinTest, RestrictionsAreReportedAtLogLevelFour) {
  build(kWords, 2, 3);
  slp_ic(p, LIN_LOG) = 4;
  slp_ia(p, TSLP_STATE) |= SLP_STATE_SOLREAD;
  var(2).flags = LIN_V_SBACTIVE;
  // Same numbers as the case cut to p + s: 3 is damped to 2 and cut to 1.25, which makes one
  // restricted value.
  var(2).damp = 0.5;
  var(2).prev = 1;
  var(2).csb = 0.25;
  lin_col_previous(col(X2)) = 1;
  ASSERT_EQ(slp_coef_evaluate_linearization(p, 0x01), 0);
  bool seen = false;
  for (auto &m : msgs) seen |= m.text == " 1 cascaded values were restricted by step bounds";
  EXPECT_TRUE(seen);
}

TEST_F(LinTest, SmallDeltaCoefficientsAreRaisedRelativeToTheRow) {
  build(kWords, 2, 3);
  ASSERT_GT(slp_xrow_of(p, R1 - 1, true, 2), 0);
  // The evaluation has to come first, because it writes the placeholder values that are replaced
  // by hand below.
  ASSERT_EQ(slp_coef_evaluate_linearization(p, 0), 0);
  lin_phval(p)[1] = 100;
  lin_phval(p)[2] = 1e-7;
  lin_phval(p)[3] = -2e-6;
  // A zero factor switches the raising off, so 1e-7 survives.
  slp_dc(p, LIN_DELTA_ZR) = 0;
  slp_coef_raise_small_deltas(p);
  EXPECT_EQ(ph(2), 1e-7);
  slp_dc(p, LIN_DELTA_ZR) = 1e-5;
  slp_coef_raise_small_deltas(p);
  EXPECT_DOUBLE_EQ(ph(1), 100);      /* not a delta column */
  // The floor is the factor times the row's largest value, 1e-5 * 100 = 1e-3. Smaller delta
  // entries are lifted to it and keep their sign.
  EXPECT_DOUBLE_EQ(ph(2), 1e-3);
  EXPECT_DOUBLE_EQ(ph(3), -1e-3);
  lin_phval(p)[2] = 0;
  slp_coef_raise_small_deltas(p);
  EXPECT_EQ(ph(2), 0);               /* zero is never raised */
}

TEST_F(LinTest, SmallDeltaCoefficientsAreZeroedBelowTheThreshold) {
  build(kWords, 2, 3);
  // The lists are 1-based with an unused element 0, and the count of 3 leaves it out.
  int rows[] = {0, 1, 1, 1}, cols[] = {0, X1, D1, D2};
  double v[] = {0, 1e-9, 1e-9, 0.5};
  slp_coef_zero_small_deltas(p, 1e-6, 3, rows, cols, v);
  // Below the threshold of 1e-6 too, but x1 is not a delta column, so it stays.
  EXPECT_EQ(v[1], 1e-9);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 0.5);
}

TEST_F(LinTest, CoefficientBatchRestoresTheMatrixToleranceEvenAfterAFailure) {
  build(kWords, 2, 3);
  ASSERT_EQ(TRNSsetdblcontrol(o, 7001, 1e-9), 0);
  // An empty batch succeeds and may come with null arrays.
  EXPECT_EQ(slp_coef_chgmcoef_tol(p, o, 0, nullptr, nullptr, nullptr), 0);
  int r = 0, c = 1;
  double v = 1e-20, tol = 0;
  // 1e-20 lies below the optimizer's own 1e-9, so it can only survive if the batch runs under the
  // library's 1e-30.
  slp_dc(p, SLP_C_MATRIXTOL) = 1e-30;
  EXPECT_EQ(slp_coef_chgmcoef_tol(p, o, 1, &r, &c, &v), 0);
  EXPECT_EQ(entry(0, 1), 1e-20);    /* kept under the library's tolerance */
  ASSERT_EQ(TRNSgetdblcontrol(o, 7001, &tol), 0);
  EXPECT_EQ(tol, 1e-9);
  int errors = slp_ia(p, 12027);
  // Row 99 does not exist, so the optimizer refuses the change. The error counter must rise by
  // exactly one and the tolerance must still be put back.
  r = 99;
  EXPECT_NE(slp_coef_chgmcoef_tol(p, o, 1, &r, &c, &v), 0);
  EXPECT_EQ(slp_ia(p, 12027), errors + 1);
  ASSERT_EQ(TRNSgetdblcontrol(o, 7001, &tol), 0);
  EXPECT_EQ(tol, 1e-9);
}

TEST_F(LinTest, PenaltyWeightsAreClampedStoredAndWritten) {
  build(kWords, 2, 3);
  /* the error column of r1 is d2 here, its weight above the maximum */
  int xr = slp_xrow_of(p, R1 - 1, true, 2);
  ASSERT_GT(xr, 0);
  lin_xrows(p)[xr].pencol = D2;
  lin_xrows(p)[xr].weight = 1e6;
  lin_row_flags(lin_rows(p)[R1]) |= 0x100;
  slp_ic(p, SLP_C_AUGMENTATION) = 0x04;
  slp_ia(p, LIN_PENALTYERRORROW) = R1;
  ASSERT_EQ(slp_coef_evaluate_linearization(p, 0), 0);
  EXPECT_DOUBLE_EQ(lin_xrows(p)[xr].weight, 100);
  // The error column here is also a delta column, so the entry is the sum of the derivative and
  // the clamped weight 100; overwriting either part would show.
  EXPECT_NEAR(ph(3), cdiff(g, 2, 3, 2) + 100, 1e-3);
}

TEST_F(LinTest, StepBoundsGoToRowsOnceOrToTheBoundLists) {
  build(kWords, 2, 3);
  /* step-bound rows: two extra rows after u2 */
  int start[] = {0, 0, 0};
  char types[] = {'L', 'L'};
  double rhs0[] = {0, 0};
  ASSERT_EQ(TRNSaddrows(o, 2, 0, types, rhs0, nullptr, start, nullptr, nullptr), 0);
  // The rows were added directly in the optimizer, so the library's own dimensions must be brought
  // up to date before row 4 is used.
  slp_sync_dimensions(p);
  slp_ic(p, LIN_ALGORITHM) = 0;
  slp_ic(p, SLP_C_AUGMENTATION) = 0x100;
  slp_dc(p, LIN_DELTASCALE) = 2;
  var(1).flags |= LIN_V_SBACTIVE;
  var(1).csb = 0.5;
  // The row number is 1-based: 4 is row 3 of entry() and rhs(), and the second row of the pair
  // follows it.
  lin_var_sbrow(var(1)) = 4;
  ASSERT_EQ(slp_coef_load_step_bounds(p), 0);
  EXPECT_EQ(entry(3, 2), 1.0);
  EXPECT_EQ(entry(4, 2), 1.0);
  // The bound is divided by the delta scale, 0.5 / 2 = 0.25, since the delta entries are
  // multiplied by that scale.
  EXPECT_DOUBLE_EQ(rhs(3), -0.25);
  EXPECT_DOUBLE_EQ(rhs(4), 0.25);
  EXPECT_TRUE(var(1).flags & LIN_V_SBLOADED);
  ASSERT_EQ(slp_coef_load_step_bounds(p), 0);   /* loaded once */
  /* without step-bound rows the bound lists take -s and +s */
  slp_ic(p, SLP_C_AUGMENTATION) = 0;
  ASSERT_EQ(slp_grow_to(p, 20, 4), 0);
  p->dims[20].used = 1;
  lin_var_boundslot(var(1)) = 1;
  ASSERT_EQ(slp_coef_load_step_bounds(p), 0);
  EXPECT_DOUBLE_EQ(slp_items<double>(p, A_LBND)[1], -0.25);
  EXPECT_DOUBLE_EQ(slp_items<double>(p, A_UBND)[1], 0.25);
  slp_ic(p, LIN_ALGORITHM) = 0x01;
  // The planted 7 shows that with algorithm bit 0x01 the bound lists are left untouched.
  slp_items<double>(p, A_LBND)[1] = 7;
  ASSERT_EQ(slp_coef_load_step_bounds(p), 0);
  EXPECT_EQ(slp_items<double>(p, A_LBND)[1], 7);
}

TEST_F(LinTest, ShareOfActiveStepBoundsGivesTheSolutionIndex) {
  make(2, 1, "N", {});
  double v = 0;
  ASSERT_EQ(TSLPgetdblattrib(p, LIN_VSOLINDEX, &v), 0);
  EXPECT_EQ(v, 1);                       /* no delta columns */
  TearDown();
  SetUp();
  p = nullptr;
  o = nullptr;
  build(kWords, 2, 3);
  // This tolerance separates active from inactive bounds: the reduced cost 0.5 exceeds 1e-6 and
  // 1e-9 does not, so one of two delta columns counts and the index is 0.5.
  ASSERT_EQ(TRNSsetdblcontrol(o, 7006, 1e-6), 0);
  ASSERT_TRUE(slp_items<double>(p, A_CDJ));
  var(1).flags |= LIN_V_SBACTIVE;
  var(2).flags |= LIN_V_SBACTIVE;
  slp_items<double>(p, A_CDJ)[D1] = 0.5;
  slp_items<double>(p, A_CDJ)[D2] = 1e-9;
  ASSERT_EQ(TSLPgetdblattrib(p, LIN_VSOLINDEX, &v), 0);
  EXPECT_DOUBLE_EQ(v, 0.5);
}
