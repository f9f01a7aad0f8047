/* The initial linearization after TSLPconstruct on small problems: row
 * means and the penalty weights derived from them, step-bound estimates
 * from the matrix, the starting point and the update rows' right-hand
 * sides read back from the optimizer, the construct callback's loop,
 * empty columns fixed and the bound snapshot. */
#include "steps_fixture.h"

#include <cmath>

class StepsInitial : public StepsTest {
 protected:
  /* r1 (G): x1*x2 (on x1) + 6 x3 >= 4, r2 (L): x1 + 2 x2 + x3 <= 10 */
  void base() {
    make({{0, 8, 1}, {0, 8, 1}, {0, 5, 0}}, "GL", {{0, 2, 6}, {1, 0, 1}, {1, 1, 2}, {1, 2, 1}},
         {4, 10});
    ASSERT_EQ(coef(0, 0, "x2"), 0);
    set_var(0, 2);
    set_var(1, 3);
  }
  double rhs(int r1) {
    double v = 0;
    TRNSgetrhs(o, &v, r1 - 1, r1 - 1);
    return v;
  }
  /* the optimizer's matrix entry (row, column), 0-based */
  double entry(int r0, int c0) {
    int start[2], nz = 0, rows[64];
    double vals[64];
    TRNSgetcols(o, start, rows, vals, 64, &nz, c0, c0);
    for (int k = 0; k < nz; ++k)
      if (rows[k] == r0) return vals[k];
    return 0;
  }
  slp_xrow &xrow(int r1) { return st_xrows(p)[st_rows(p)[r1].xrow]; }
};

TEST_F(StepsInitial, StartingPointReachesTheUpdateRows) {
  base();
  ASSERT_EQ(TSLPconstruct(p), 0);
  EXPECT_NE((unsigned)slp_ia(p, ST_STATE) & ST_S_AUGMENTED, 0u);
  /* each update row reads x - d = x0 */
  EXPECT_EQ(rhs(var(0).updaterow), 2.0);
  EXPECT_EQ(rhs(var(1).updaterow), 3.0);
  /* the linearization of x2 on x1 at (2, 3): its value 3 on x1, x1 on
   * the delta of x2, both in r1 */
  double a = entry(0, var(0).col - 1), b = entry(0, var(1).deltacol - 1);
  EXPECT_DOUBLE_EQ(a, 3.0);
  EXPECT_DOUBLE_EQ(b, 2.0);
  /* rows with an entry of an SLP variable's column */
  EXPECT_NE(slp_row_flags(st_rows(p)[2]) & (int)ST_R_HASVAR, 0);
  /* the bound snapshot holds every column's bounds */
  st_lu *lu = slp_items<st_lu>(p, A_LU);
  ASSERT_GE(p->dims[D_LU].used, (unsigned)ncols() + 2);
  for (int j = 1; j <= ncols(); ++j) {
    EXPECT_EQ(lu[j].lb, lb(j - 1)) << j;
    EXPECT_EQ(lu[j].ub, ub(j - 1)) << j;
  }
}

/* With more than a thousand columns after augmentation (an SLP variable
 * and its delta column for each of 600 columns) the snapshot array grows
 * to hold every column: it is written to index ncols + 1. */
TEST_F(StepsInitial, BoundSnapshotGrowsPastTheFirstThousandColumns) {
  const int n = 600;
  std::vector<StCol> cols((size_t)n, StCol{0, 8, 1});
  std::vector<StEntry> e;
  for (int j = 0; j < n; ++j) e.push_back(StEntry{0, j, 1.0});
  make(cols, "L", e, {1000});
  for (int j = 0; j < n; ++j) {
    std::string x = "x" + std::to_string(j + 1);
    ASSERT_EQ(coef(0, j, x.c_str()), 0);
    set_var(j, 1);
  }
  ASSERT_EQ(TSLPconstruct(p), 0);
  ASSERT_GT(ncols(), 1000);
  EXPECT_GE(p->dims[D_LU].used, (unsigned)ncols() + 2);
  EXPECT_GE(p->dims[D_LU].capacity, p->dims[D_LU].used);
  st_lu *lu = slp_items<st_lu>(p, A_LU);
  for (int j = 1; j <= ncols(); j += 97) {
    EXPECT_EQ(lu[j].lb, lb(j - 1)) << j;
    EXPECT_EQ(lu[j].ub, ub(j - 1)) << j;
  }
}

TEST_F(StepsInitial, NoInitialValueStartsAtTheDefaultClamped) {
  make({{0, 10, 1}, {0, 10, 1}}, "G", {{0, 1, 1}}, {1});
  ASSERT_EQ(coef(0, 0, "x2"), 0);
  set_var(1, 3);
  slp_var *v = slp_var_of(p, 0);
  if (!v) v = &st_vars(p)[slp_make_var(p, 0)];
  v->flags &= ~(int)(AV_IV | AV_IV2);
  ASSERT_EQ(TSLPsetdblcontrol(p, ST_DEFAULTIV, -5), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, ST_ALGORITHM, 166 | 0x400), 0);
  ASSERT_EQ(TSLPconstruct(p), 0);
  if (!(var(0).flags & (int)(AV_IV | AV_IV2))) {
    EXPECT_EQ(st_cols(p)[var(0).col].value, 1e-5);
    EXPECT_EQ(rhs(var(0).updaterow), 1e-5);
  }
}

TEST_F(StepsInitial, RowMeansGeometricArithmeticAndGranular) {
  make({{0, 8, 1}, {0, 8, 1}, {0, 8, 1}, {0, 8, 0}}, "GL",
       {{0, 0, 1}, {0, 1, 10}, {0, 2, 100}, {1, 3, 1}}, {4, 10});
  ASSERT_EQ(coef(1, 3, "x4"), 0);
  set_var(3, 2);
  ASSERT_EQ(TSLPconstruct(p), 0);
  struct Case { int aug; double granularity, want; } cases[] = {
      {12, 1, 10}, {12 | 0x20, 1, 37}, {12 | 0x20, 10, 100}, {12, 4, 16}};
  for (auto &c : cases) {
    ASSERT_EQ(TSLPsetintcontrol(p, ST_AUGMENTATION, c.aug), 0);
    ASSERT_EQ(TSLPsetdblcontrol(p, ST_GRANULARITY, c.granularity), 0);
    std::vector<double> mean;
    ASSERT_EQ(slp_steps_row_means(p, mean), 0);
    EXPECT_NEAR(mean[1], c.want, 1e-3) << c.aug << " " << c.granularity;
  }
}

TEST_F(StepsInitial, EffectiveErrorWeights) {
  base();
  ASSERT_EQ(TSLPconstruct(p), 0);
  ASSERT_NE(slp_row_flags(st_rows(p)[1]) & (int)(AR_EPLUS | AR_EMINUS), 0);
  std::vector<double> mean;
  ASSERT_EQ(slp_steps_row_means(p, mean), 0);
  EXPECT_DOUBLE_EQ(xrow(1).second, 1.0 / mean[1]);
  xrow(1).weight = 3;
  ASSERT_EQ(TSLPreinitialize(p), 0);
  EXPECT_DOUBLE_EQ(xrow(1).second, 3.0 / mean[1]);
}

TEST_F(StepsInitial, StepBoundsEstimatedFromTheMatrixUnlessGiven) {
  base();
  ASSERT_EQ(TSLPsetintcontrol(p, ST_AUGMENTATION, 12 | 0x40), 0);
  double sb = 7;
  ASSERT_EQ(TSLPchgvar(p, 0, nullptr, &sb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr),
            0);
  ASSERT_EQ(TSLPconstruct(p), 0);
  /* the first evaluation of a construction gives values only, so the
   * estimate is taken again on the linearization at the starting point:
   * the plain entry 6 of x3 in r1 over the placeholder 2 (the value of
   * x1) of x2's delta */
  var(1).csb = 0;
  ASSERT_EQ(slp_steps_estimate_step_bounds(p), 0);
  EXPECT_DOUBLE_EQ(var(1).csb, 3.0);
  EXPECT_EQ(var(0).csb, 0.0);          /* an initial step bound: no estimate */
}

static int g_calls;
static int g_answers[8];
static int answer(TSLPprob, void *) { return g_answers[g_calls++]; }

TEST_F(StepsInitial, ConstructCallbackRepeatsAndStops) {
  base();
  g_calls = 0;
  int seq[] = {-1, -1, -1, 0};
  std::copy(seq, seq + 4, g_answers);
  ASSERT_EQ(TSLPsetcbconstruct(p, answer, nullptr), 0);
  ASSERT_EQ(TSLPconstruct(p), 0);
  EXPECT_EQ(g_calls, 4);
}

TEST_F(StepsInitial, ConstructCallbackStopCodeLeavesTheProblemUnmarked) {
  base();
  g_calls = 0;
  g_answers[0] = 7;
  ASSERT_EQ(TSLPsetcbconstruct(p, answer, nullptr), 0);
  EXPECT_EQ(TSLPconstruct(p), 32);
  EXPECT_EQ(said("terminated following user return code 7"), 1);
  EXPECT_EQ((unsigned)slp_ia(p, ST_STATE) & ST_S_AUGMENTED, 0u);
}

TEST_F(StepsInitial, CallbackMinusTwoKeepsItsStartingPoint) {
  base();
  g_calls = 0;
  struct Mover {
    static int cb(TSLPprob q, void *) {
      if (g_calls++ == 0) {
        slp_var *v = slp_var_of(q, 0);
        st_cols(q)[v->col].value = 5;
        return -2;
      }
      return 0;
    }
  };
  ASSERT_EQ(TSLPsetcbconstruct(p, Mover::cb, nullptr), 0);
  ASSERT_EQ(TSLPconstruct(p), 0);
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(rhs(var(0).updaterow), 5.0);
}

TEST_F(StepsInitial, EmptyColumnsAreFixed) {
  /* x1 x2 in r1 with the coefficient; x3 [-1e20, 5], x4 [2, 5], x5 [3, 3]
   * empty and without cost */
  make({{0, 8, 1}, {0, 8, 1}, {-1e20, 5, 0}, {2, 5, 0}, {3, 3, 0}}, "G", {{0, 1, 1}}, {1});
  ASSERT_EQ(coef(0, 0, "x2"), 0);
  set_var(0, 2);
  set_var(1, 3);
  ASSERT_EQ(TSLPconstruct(p), 0);
  EXPECT_EQ(lb(2), 0.0);
  EXPECT_EQ(ub(2), 0.0);
  EXPECT_EQ(lb(3), 2.0);
  EXPECT_EQ(ub(3), 2.0);
  EXPECT_EQ(lb(4), 3.0);
  EXPECT_EQ(ub(4), 3.0);
  /* reinitialize leaves empty columns alone and takes a fresh snapshot */
  int c = 3;
  double v = 4;
  ASSERT_EQ(TRNSchgbounds(o, 1, &c, "U", &v), 0);
  ASSERT_EQ(TSLPreinitialize(p), 0);
  EXPECT_EQ(ub(3), 4.0);
  EXPECT_EQ(slp_items<st_lu>(p, A_LU)[4].ub, 4.0);
}
