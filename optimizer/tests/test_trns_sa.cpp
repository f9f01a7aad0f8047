/* Sensitivity of single entries and the basis condition. The ranges are
 * checked by re-solving: an objective coefficient or a right-hand side
 * moved just inside its range keeps the optimal basis, one moved just
 * outside a finite end changes it. */
#include "support/trns_test_util.h"

#include <cmath>

namespace {

/* min -2x - 3y - z: x + y + z <= 10, x + 2y >= 4, 3x + y + 2z <= 18 */
TrnsDense lp() {
  TrnsDense d;
  d.ncol = 3;
  d.nrow = 3;
  d.type = {'L', 'G', 'L'};
  d.rhs = {10, 4, 18};
  d.obj = {-2, -3, -1};
  d.lb = {0, 0, 0};
  d.ub = {1e20, 1e20, 1e20};
  d.a = {1, 1, 1, 1, 2, 0, 3, 1, 2};
  return d;
}

/* The optimal basis of d (row statuses, then column statuses). */
std::vector<int> optimal_basis(TRNSprob p, const TrnsDense &d) {
  EXPECT_EQ(d.load(p), 0);
  EXPECT_EQ(TRNSlpoptimize(p, ""), 0);
  int st = -1;
  TRNSgetintattrib(p, TRNS_LPSTATUS, &st);
  std::vector<int> b(d.nrow + d.ncol, -1);
  if (st != TRNS_LP_OPTIMAL) return b;
  EXPECT_EQ(TRNSgetbasis(p, b.data(), b.data() + d.nrow), 0);
  return b;
}

class TrnsSa : public TrnsTest {};

TEST_F(TrnsSa, ObjectiveRangesKeepTheBasis) {
  TrnsDense d = lp();
  std::vector<int> base = optimal_basis(p, d);
  int cols[] = {0, 1, 2};
  double lo[3], up[3];
  ASSERT_EQ(TRNSobjsa(p, 3, cols, lo, up), 0) << lasterror();
  for (int j = 0; j < 3; ++j) {
    EXPECT_LE(lo[j], d.obj[j] + 1e-9);
    EXPECT_GE(up[j], d.obj[j] - 1e-9);
    for (double end : {lo[j], up[j]}) {
      if (std::fabs(end) >= 1e20) continue;
      double step = end < d.obj[j] ? 1e-3 : -1e-3;
      TrnsDense in = d, out = d;
      in.obj[j] = end + step;
      out.obj[j] = end - step;
      EXPECT_EQ(optimal_basis(p, in), base) << "column " << j << " inside at " << end;
      EXPECT_NE(optimal_basis(p, out), base) << "column " << j << " outside at " << end;
    }
  }
}

TEST_F(TrnsSa, RhsRangesKeepTheBasis) {
  TrnsDense d = lp();
  std::vector<int> base = optimal_basis(p, d);
  int rows[] = {0, 1, 2};
  double lo[3], up[3];
  ASSERT_EQ(TRNSrhssa(p, 3, rows, lo, up), 0) << lasterror();
  int finite = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_LE(lo[i], d.rhs[i] + 1e-9);
    EXPECT_GE(up[i], d.rhs[i] - 1e-9);
    for (double end : {lo[i], up[i]}) {
      if (std::fabs(end) >= 1e20) continue;
      ++finite;
      double step = end < d.rhs[i] ? 1e-3 : -1e-3;
      TrnsDense in = d, out = d;
      in.rhs[i] = end + step;
      out.rhs[i] = end - step;
      EXPECT_EQ(optimal_basis(p, in), base) << "row " << i << " inside at " << end;
      EXPECT_NE(optimal_basis(p, out), base) << "row " << i << " outside at " << end;
    }
  }
  EXPECT_GE(finite, 3);
}

TEST_F(TrnsSa, BadArgumentsAreRefused) {
  TrnsDense d = lp();
  optimal_basis(p, d);
  int bad[] = {3};
  double lo, up;
  EXPECT_EQ(TRNSobjsa(p, 1, bad, &lo, &up), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSrhssa(p, 1, bad, &lo, &up), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSbasisstability(p, 2, 0, 0, &lo), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSbasisstability(p, 0, 3, 0, &lo), TRNS_ERR_ARG);
}

/* min -x - 2y: x + y <= 3, 2y <= 2; the optimal basis is B = [1 1; 0 2]
 * with inverse [1 -1/2; 0 1/2]: condition 3 in each of the three norms. */
TEST_F(TrnsSa, BasisConditionOfAKnownBasis) {
  TrnsDense d;
  d.ncol = 2;
  d.nrow = 2;
  d.type = {'L', 'L'};
  d.rhs = {3, 2};
  d.obj = {-1, -2};
  d.lb = {0, 0};
  d.ub = {1e20, 1e20};
  d.a = {1, 1, 0, 2};
  std::vector<int> b = optimal_basis(p, d);
  ASSERT_EQ(b, (std::vector<int>{TRNS_BS_UPPER, TRNS_BS_UPPER, TRNS_BS_BASIC, TRNS_BS_BASIC}));
  struct Case {
    int type, norm, scaled;
    double value;
  } cases[] = {
      {0, 0, 0, 3}, {0, 1, 0, 3}, {0, 2, 0, 3},
      {1, 0, 0, 1.5}, {1, 1, 0, 1}, {1, 2, 0, std::sqrt(1.5)},
      /* rows scaled to [1 1; 0 1], inverse [1 -1; 0 1] */
      {0, 0, 1, 4}, {1, 0, 1, 2},
  };
  for (const Case &c : cases) {
    double v = -1;
    ASSERT_EQ(TRNSbasisstability(p, c.type, c.norm, c.scaled, &v), 0) << lasterror();
    EXPECT_NEAR(v, c.value, 1e-9) << c.type << " " << c.norm << " " << c.scaled;
  }
}

}  // namespace
