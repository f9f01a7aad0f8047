/* test_cascade_drcols.cpp: determining columns: identification of the
 * column z of a term g(x) * z in x's determining row, holding x while z is
 * below tolerance (at its current value, its previous value or in a range
 * around it), letting it go when z comes back, and the user's drcol
 * callback. */
#include "cascade_test_util.h"

// Checks when a variable is held because the column multiplying its coefficient is near zero, and
// when it is released again. The tests build a small row, usually run identification, which stores
// the 1-based number of that column in the variable, and then call the fixing step. They read the
// effect from the change count, the optimizer's bounds, the value of x1 and the held flag.
// Identification has to come before fixing, since fixing relies on the stored column.
class CascadeDrcols : public CascadeTest {
 protected:
  /* r1 holds g(x1) * x2 and nothing else in x1; x1 in [-5, 10] */
  void make_row() {
    // The explicit 0.0 entry reserves the place of x2, which coef then fills with a formula. The
    // row reads x1^2 * x2 + x3 = 1, so at x2 = 0 it says nothing about x1.
    make(3, 1, "E", {{0, 1, 0.0}, {0, 2, 1}}, {1}, {-5, -1e20, -1e20}, {10, 1e20, 1e20});
    vars({0}, {0});
    coef(0, 1, "x1 ^ 2");
  }
  void bounds(double *lb, double *ub) {
    ASSERT_EQ(TRNSgetlb(o, lb, 0, 0), 0);
    ASSERT_EQ(TRNSgetub(o, ub, 0, 0), 0);
  }
};

static int drcol_answer = 0, drcol_calls = 0;
// The column arguments are 0-based, and *out arrives holding the proposed value. The tests use
// answer 0 for no change, 1 to hold at *out and -1 to release.
static int on_drcol(TSLPprob, void *, int col, int z, double value, double *out, double, double) {
  ++drcol_calls;
  EXPECT_EQ(col, 0);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(*out, value);
  *out = 7;
  return drcol_answer;
}

TEST_F(CascadeDrcols, SwitchedOffDoesNothing) {
  make_row();
  // Neither a tolerance nor a callback is set. The planted 3 shows that identification leaves the
  // stored column untouched.
  slp_var_set_dr_column(var_of(0), 3);
  slp_cascade_identify_dr_columns(p);
  EXPECT_EQ(slp_var_dr_column(var_of(0)), 3);
  EXPECT_TRUE(msgs.empty());
  int n = -1;
  EXPECT_EQ(slp_cascade_fix_dr_columns(p, &n), 0);
  EXPECT_EQ(n, 0);
}

TEST_F(CascadeDrcols, HeldBelowToleranceAndReleasedAbove) {
  make_row();
  ASSERT_EQ(TSLPsetdblcontrol(p, SLP_K_DRCOLTOL, 1e-6), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_LOG, 1), 0);
  slp_cascade_identify_dr_columns(p);
  EXPECT_EQ(slp_var_dr_column(var_of(0)), 2);
  EXPECT_TRUE(state() & SLP_ST_DRCOLS);
  EXPECT_EQ(count("Identified 1 determining columns in DR relations"), 1) << all();
  EXPECT_EQ(count("   Variables will be fixed at their current value"), 1);
  slp_cascade_cols(p)[1].spare[0] = 2.5;   /* the value of the last solution */
  // A non-zero status makes the reset to 0 visible, along with the unconverged count going up by
  // one.
  var_of(0).converged = 3;
  int unconverged = slp_ia(p, SLP_K_UNCONVERGED), n = 0;
  set_x(1, 0);
  ASSERT_EQ(slp_cascade_fix_dr_columns(p, &n), 0);
  EXPECT_EQ(n, 1);
  double lb = 0, ub = 0;
  bounds(&lb, &ub);
  EXPECT_EQ(lb, 2.5);
  EXPECT_EQ(ub, 2.5);
  EXPECT_EQ(x(0), 2.5);
  EXPECT_TRUE((unsigned)var_of(0).flags & SLP_VAR_HELD);
  EXPECT_EQ(var_of(0).converged, 0);
  EXPECT_EQ(slp_ia(p, SLP_K_UNCONVERGED), unconverged + 1);
  EXPECT_EQ(count("Fixing 1 variables with DR columns below tolerance, relaxing 0"), 1);
  // x2 = 2 is above 1e-6, so the original bounds -5 and 10 must return. The count n covers
  // releases as well as holds, so it is 1 again.
  set_x(1, 2);
  ASSERT_EQ(slp_cascade_fix_dr_columns(p, &n), 0);
  EXPECT_EQ(n, 1);
  bounds(&lb, &ub);
  EXPECT_EQ(lb, -5);
  EXPECT_EQ(ub, 10);
  EXPECT_FALSE((unsigned)var_of(0).flags & SLP_VAR_HELD);
  EXPECT_EQ(count("Fixing 0 variables with DR columns below tolerance, relaxing 1"), 1);
}

/* The three ways of holding: the current (solution) value, the previous
 * value, a range around the previous value. */
TEST_F(CascadeDrcols, HoldingModes) {
  // Solution value 2.5, previous value 4 and current value 7 all differ, so the result shows which
  // one was used. In mode 0x80, x1 starts at 7, outside [-5, 5], and ends at 5.
  struct { int mode; double lb, ub, value; } cases[] = {
      {0, 2.5, 2.5, 2.5}, {0x40, 4, 4, 4}, {0x80, -5, 5, 5}};
  for (auto &k : cases) {
    SCOPED_TRACE(k.mode);
    make_row();
    ASSERT_EQ(TSLPsetdblcontrol(p, SLP_K_DRCOLTOL, 1e-6), 0);
    ASSERT_EQ(TSLPsetdblcontrol(p, SLP_K_DRFIXRANGE, 0.1), 0);
    ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_CASCADE, 1 | k.mode), 0);
    slp_cascade_identify_dr_columns(p);
    slp_cascade_cols(p)[1].spare[0] = 2.5;
    var_of(0).prev = 4;
    set_x(0, 7);
    int n = 0;
    ASSERT_EQ(slp_cascade_fix_dr_columns(p, &n), 0);
    EXPECT_EQ(n, 1);
    double lb = 0, ub = 0;
    bounds(&lb, &ub);
    EXPECT_EQ(lb, k.lb);
    EXPECT_EQ(ub, k.ub);
    EXPECT_EQ(x(0), k.value);
    // Each mode needs fresh problems. The pointers are nulled because TearDown leaves them set,
    // and the final SetUp gives the framework's own TearDown a live library to close.
    TearDown();
    msgs.clear();
    p = nullptr;
    o = nullptr;
    SetUp();
  }
}

TEST_F(CascadeDrcols, SecondDependingCoefficientIsWarnedAbout) {
  make(3, 1, "E", {{0, 1, 0.0}, {0, 2, 0.0}}, {1});
  vars({0}, {0});
  coef(0, 1, "x1 ^ 2");
  // x2 and x3 both have coefficients depending on x1; the first, x2, stays the determining column
  // and x3 only causes the warning.
  coef(0, 2, "3 * x1");
  ASSERT_EQ(TSLPsetdblcontrol(p, SLP_K_DRCOLTOL, 1e-6), 0);
  slp_cascade_identify_dr_columns(p);
  EXPECT_EQ(slp_var_dr_column(var_of(0)), 2);
  EXPECT_EQ(count(" Warning: non-unique DR column x3 for variable x1 in DR row r1"), 1) << all();
}

TEST_F(CascadeDrcols, ColumnFixedInTheOptimizerIsLeftAlone) {
  // Equal bounds fix x1 at 3 before any holding, so the step must neither count it nor mark it as
  // held.
  make(3, 1, "E", {{0, 1, 0.0}}, {1}, {3, -1e20, -1e20}, {3, 1e20, 1e20});
  vars({0}, {0});
  coef(0, 1, "x1 ^ 2");
  ASSERT_EQ(TSLPsetdblcontrol(p, SLP_K_DRCOLTOL, 1e-6), 0);
  slp_cascade_identify_dr_columns(p);
  int n = -1;
  ASSERT_EQ(slp_cascade_fix_dr_columns(p, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE((unsigned)var_of(0).flags & SLP_VAR_HELD);
}

TEST_F(CascadeDrcols, CallbackDecides) {
  make_row();
  // No tolerance is set here: the callback alone switches the handling on.
  ASSERT_EQ(TSLPsetcbdrcol(p, on_drcol, nullptr), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_LOG, 1), 0);
  slp_cascade_identify_dr_columns(p);
  EXPECT_EQ(count("   User defined callback provides handling of determined variables"), 1);
  int n = -1;
  drcol_answer = 0;
  drcol_calls = 0;
  ASSERT_EQ(slp_cascade_fix_dr_columns(p, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(drcol_calls, 1);
  EXPECT_EQ(count("Fixing"), 0);
  drcol_answer = 1;
  ASSERT_EQ(slp_cascade_fix_dr_columns(p, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(x(0), 7);
  EXPECT_TRUE((unsigned)var_of(0).flags & SLP_VAR_HELD);
  drcol_answer = -1;
  ASSERT_EQ(slp_cascade_fix_dr_columns(p, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_FALSE((unsigned)var_of(0).flags & SLP_VAR_HELD);
  // The answer is static and outlives the test, so it goes back to 0.
  drcol_answer = 0;
}
