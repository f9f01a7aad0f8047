/* The iteration totals of the penalty vectors on a problem augmented by
 * TSLPconstruct, with the LP solution set by hand; the matrix checksum
 * against hand-computed sums; the restore of a saved solution. */
#include "pen_fixture.h"

#include <cstdlib>

namespace {

class Totals : public PenTest {
 protected:
  /* x1 x2 x3; r1 (E): x1 + x3 + x1*x2 on x2; r2 (L): x2; r3 (N): x3 */
  void base(int aug = 0x4 | 0x8 | 0x10) {
    make("x1 x2 x3", "ELN", {{0, 0, 1}, {0, 2, 1}, {1, 1, 1}, {2, 2, 1}});
    vars({0, 1});
    coef(0, 1, "c0 c1 *");
    ASSERT_EQ(construct(aug), 0);
    for (int j = 1; j <= ncols(); ++j) csol()[j] = 0;
    if (!aug) return;
    x1 = slp_pen_xrow(p, 1);
    ASSERT_TRUE(x1);
    e = x1->pencol;
    ASSERT_GT(e, 0);
    for (int j = 1; j <= ncols(); ++j) csol()[j] = 0;
    weights();
  }
  /* the penalty rows' weights of the vectors, as the initial
   * linearization writes them: 3 for error vectors, 2 for delta vectors */
  void weights() {
    /* the host edits the augmented matrix: the change guards would refuse */
    const int disable_api_checks = 12355;
    set_ic(disable_api_checks, 1);
    int er = ia(PEN_PERRORROW) - 1, dr = ia(PEN_PDELTAROW) - 1;
    for (int j = 1; j <= ncols(); ++j) {
      int r = (col(j).flags & 0x1800) ? er : (col(j).flags & 0x600) ? dr : -1;
      if (r < 0) continue;
      int c = j - 1;
      double w = r == er ? 3 : 2;
      ASSERT_EQ(TRNSchgmcoef(o, 1, &r, &c, &w), 0);
    }
    set_ic(disable_api_checks, 0);
  }
  double coefficient(int r1, int c1) {
    int start[2] = {0, 0}, nz = 0, idx[64];
    double val[64];
    EXPECT_EQ(TRNSgetcols(o, start, idx, val, 64, &nz, c1 - 1, c1 - 1), 0);
    for (int k = 0; k < nz; ++k)
      if (idx[k] == r1 - 1) return val[k];
    return 0;
  }
  /* the error of r1 is 0.5 through E+r1; x1 = 2, x3 = 1 */
  void solution() {
    csol()[1] = 2;
    csol()[3] = 1;
    csol()[e] = 0.5;
    csol()[ia(PEN_PERRORCOL)] = 0.5;
  }
  int totals(double *E, double *P, double *me, double *md, int *raise) {
    return slp_iteration_totals(p, E, P, me, md, raise);
  }
  slp_xrow *x1 = nullptr;
  int e = 0;
};

TEST_F(Totals, ErrorTotalsWeightedWithTheCostAndTheRowMarked) {
  base();
  solution();
  slp_pen_da(p, PEN_CURERRORCOST) = 10;
  slp_pen_da(p, PEN_CURDELTACOST) = 2;
  double E = -1, P = -1, me = -1, md = -1;
  int raise = -1;
  ASSERT_EQ(totals(&E, &P, &me, &md, &raise), 0);
  EXPECT_EQ(E, 5);
  EXPECT_EQ(P, 0);
  EXPECT_EQ(me, 0.5);
  EXPECT_EQ(md, 0);
  EXPECT_EQ(raise, 1);
  EXPECT_TRUE(row(1).status & 0x8000);
  EXPECT_EQ(da(PEN_ERRORTOTAL), 0.5);
  double a = coefficient(ia(PEN_PERRORROW), e);
  EXPECT_EQ(a, 3);
  EXPECT_DOUBLE_EQ(da(PEN_ERRORVALUE), 0.5 * 3 * 10);
  EXPECT_EQ(da(PEN_DELTATOTAL), 0);
  /* before TSLP_PENALTYINFOSTART the statistics stay */
  EXPECT_EQ(x1->count, 0);
  slp_ia(p, PEN_ITER) = 3;
  ASSERT_EQ(totals(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(x1->count, 1);
  EXPECT_EQ(x1->total, 0.5);
  EXPECT_EQ(x1->third, 0.5);
  TSLProwanswer a3{}, a5{};
  ASSERT_EQ(TSLPgetrowinfo(p, 3, 0, &a3), 0);
  EXPECT_EQ(a3.value.i, 1);
  ASSERT_EQ(TSLPgetrowinfo(p, 5, 0, &a5), 0);
  EXPECT_EQ(a5.value.d, 0.5);
}

TEST_F(Totals, SmallErrorsAreSummedButNotCountedAndWeakOnesNotMarked) {
  base();
  solution();
  slp_ia(p, PEN_ITER) = 5;
  set_dc(PEN_ERRORTOL_P, 0.6);
  int raise = -1;
  ASSERT_EQ(totals(nullptr, nullptr, nullptr, nullptr, &raise), 0);
  EXPECT_EQ(da(PEN_ERRORTOTAL), 0.5);
  EXPECT_EQ(x1->count, 0);
  EXPECT_EQ(raise, 1);
  /* an error below TSLP_ETOL_R x the row's positive activity (2 + 1) */
  set_dc(PEN_ETOL_R, 0.5);
  ASSERT_EQ(totals(nullptr, nullptr, nullptr, nullptr, &raise), 0);
  EXPECT_EQ(raise, 0);
  EXPECT_FALSE(row(1).status & 0x8000);
  /* or below TSLP_ETOL_A */
  set_dc(PEN_ETOL_R, 1e-4);
  set_dc(PEN_ETOL_A, 0.6);
  ASSERT_EQ(totals(nullptr, nullptr, nullptr, nullptr, &raise), 0);
  EXPECT_EQ(raise, 0);
}

TEST_F(Totals, TablesAndEscalationFollowThePrintMask) {
  base();
  solution();
  slp_pen_da(p, PEN_CURERRORCOST) = 10;
  set_ic(PEN_LOG, 1);
  set_ic(PEN_ALGORITHM, slp_ic(p, PEN_ALGORITHM) | 0x100);
  double w = x1->second;
  ASSERT_EQ(totals(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(said_part("Penalty Error Vectors"));
  EXPECT_EQ(x1->second, w);   /* no mask: no escalation */
  slp_set_totals_print_mask(p, 0x2 | 0x4);
  ASSERT_EQ(totals(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  /* the compact number text starts with a blank */
  EXPECT_EQ(count("Penalty Error Vectors - Penalties scaled by  10"), 1);
  EXPECT_EQ(count("Variable             Activity       Penalty"), 1);
  char line[128];
  snprintf(line, sizeof line, "%-16s %14lf %14lf", (prefix() + "E+r1").c_str(), 0.5,
           coefficient(ia(PEN_PERRORROW), e));
  EXPECT_EQ(count(line), 1);
  snprintf(line, sizeof line, "%-16s %14lf", "Total:", 0.5);
  EXPECT_EQ(count(line), 1);
  EXPECT_FALSE(said_part("Penalty Delta Vectors"));   /* no delta vector is used */
  /* one error column with a value, escalated after each of the two passes */
  EXPECT_DOUBLE_EQ(x1->second, w * 1.25 * 1.25);
}

TEST_F(Totals, DeltaVectorsGoToTheDeltaTotal) {
  base();
  int dp = 0;
  for (int j = 1; j <= ncols() && !dp; ++j)
    if (col(j).flags & 0x200) dp = j;
  ASSERT_GT(dp, 0);
  csol()[dp] = 0.25;
  csol()[ia(PEN_PDELTACOL)] = 0.25;
  slp_pen_da(p, PEN_CURDELTACOST) = 4;
  double E = -1, P = -1, md = -1;
  ASSERT_EQ(totals(&E, &P, nullptr, &md, nullptr), 0);
  EXPECT_EQ(P, 1);
  EXPECT_EQ(E, 0);
  EXPECT_EQ(md, 0.25);
  EXPECT_EQ(da(PEN_DELTATOTAL), 0.25);
  EXPECT_EQ(da(PEN_DELTAVALUE), 0.25 * 2 * 4);
}

TEST_F(Totals, NoPenaltyRowsLeaveTheAttributesAlone) {
  base(0);
  ASSERT_EQ(ia(PEN_PERRORROW), 0);
  ASSERT_EQ(ia(PEN_PDELTAROW), 0);
  slp_pen_da(p, PEN_ERRORTOTAL) = 9;
  slp_pen_da(p, PEN_DELTAVALUE) = 8;
  double E = -1, P = -1;
  ASSERT_EQ(totals(&E, &P, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(E, 0);
  EXPECT_EQ(P, 0);
  EXPECT_EQ(da(PEN_ERRORTOTAL), 9);
  EXPECT_EQ(da(PEN_DELTAVALUE), 8);
}

class Checksum : public PenTest {
 protected:
  int sum() {
    int h = -1;
    EXPECT_EQ(slp_matrix_checksum(p, 0, &h), 0);
    return h;
  }
};

TEST_F(Checksum, RotateAndAddOverTheValuesInRowOrder) {
  /* 1.0 is 0x3ff00000:00000000; the first value adds rotl(hi, 1), the
   * second rotl(hi, 3): 0x7fe00000 + 0xff800001 mod 2^32 */
  make("a b", "L", {{0, 0, 1}, {0, 1, 1}});
  EXPECT_EQ((unsigned)sum(), 0x7f600001u);
  int r = 0, c = 1;
  double two = 2.0;   /* 0x40000000:00000000 */
  ASSERT_EQ(TRNSchgmcoef(o, 1, &r, &c, &two), 0);
  EXPECT_EQ((unsigned)sum(), 0x7fe00000u + 0x00000002u);
}

TEST_F(Checksum, EmptyMatrixAndColumnPlacesDoNotCount) {
  make("a b c", "LL", {});
  EXPECT_EQ(sum(), 0);
  TSLPdestroyprob(p), TRNSdestroyprob(o), p = nullptr, o = nullptr;
  make("a b c", "L", {{0, 0, 1.5}, {0, 1, -2.25}});
  int h1 = sum();
  TSLPdestroyprob(p), TRNSdestroyprob(o), p = nullptr, o = nullptr;
  make("a b c", "L", {{0, 1, 1.5}, {0, 2, -2.25}});
  EXPECT_EQ(sum(), h1);
  TSLPdestroyprob(p), TRNSdestroyprob(o), p = nullptr, o = nullptr;
  make("a b c", "L", {{0, 1, 1.5}, {0, 2, -2.5}});
  EXPECT_NE(sum(), h1);
  /* no secondary problem */
  int h = -1;
  EXPECT_NE(slp_matrix_checksum(p, 1, &h), 0);
  EXPECT_EQ(h, 0);
}

TEST_F(Totals, RestoredSolutionTakesValuesButABadBasisIsNotLoaded) {
  base();
  int n = slp_pen_nvars(p);
  double *saved = (double *)malloc(sizeof(double) * (size_t)(3 * n + 6));
  int *basis = (int *)malloc(sizeof(int) * (size_t)(nrows() + ncols() + 1));
  for (int k = 0; k < 3 * n; ++k) saved[k] = 1 + k;
  saved[3 * n] = 77, saved[3 * n + 1] = 88;
  for (int k = 0; k < nrows() + ncols(); ++k) basis[k] = 1;
  basis[0] = 4;
  ASSERT_EQ(slp_restore_extended_solution(p, &saved, &basis), 0);
  EXPECT_EQ(saved, nullptr);
  EXPECT_EQ(basis, nullptr);
  slp_var &v = slp_pen_vars(p)[1];
  EXPECT_EQ(v.prev, 1);
  EXPECT_EQ(col(v.col).value, 2);
  EXPECT_EQ(v.csb, 3);
  EXPECT_EQ(da(PEN_CURERRORCOST), 77);
  EXPECT_EQ(da(PEN_CURDELTACOST), 88);
}

}  // namespace
