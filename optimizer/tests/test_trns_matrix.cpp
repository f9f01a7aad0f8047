/* The matrix read by columns and single entries changed (trns_revise.h):
 * entries set, added, removed by 0 or by the matrix tolerance, the solver
 * re-solving with the changed matrix, the change callback asked first. */
#include "trns_revise.h"
#include "trns_test_util.h"

#include <vector>

namespace {

class TrnsMatrix : public TrnsTest {
 protected:
  /* max x + y: x + 2y <= 4, 3x + y <= 6 */
  void load() {
    int start[3] = {0, 2, 4}, rows[4] = {0, 1, 0, 1};
    double vals[4] = {1, 3, 2, 1}, obj[2] = {-1, -1}, rhs[2] = {4, 6};
    ASSERT_EQ(TRNSloadlp(p, "m", 2, 2, "LL", rhs, nullptr, obj, start, nullptr, rows, vals,
                         nullptr, nullptr), 0);
  }
  std::vector<std::pair<int, double>> column(int c) {
    int st[2], n = -1, r[4];
    double v[4];
    EXPECT_EQ(TRNSgetcols(p, st, r, v, 4, &n, c, c), 0);
    std::vector<std::pair<int, double>> out;
    for (int k = 0; k < n; ++k) out.push_back({r[k], v[k]});
    return out;
  }
};

int changes = 0, refuse = 0;
int allow_cb(TRNSprob, void *, int change, char *) {
  if (change == TRNS_FN_CHGMCOEF) ++changes;
  return refuse ? 1 : 0;
}

TEST_F(TrnsMatrix, ReadSetAddAndRemoveEntries) {
  load();
  int st[3], n = -1;
  ASSERT_EQ(TRNSgetcols(p, st, nullptr, nullptr, 0, &n, 0, 1), 0);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(st[2], 4);
  int r[4];
  EXPECT_NE(TRNSgetcols(p, st, r, nullptr, 3, &n, 0, 1), 0);  /* room too small */
  EXPECT_NE(TRNSgetcols(p, st, r, nullptr, 4, &n, 0, 2), 0);  /* no column 2 */
  ASSERT_EQ(TRNSsetcbrevisemodule_ifallowchange(p, allow_cb, nullptr), 0);
  int rows[3] = {0, 1, 1}, cols[3] = {0, 0, 1};
  double vals[3] = {0.0, 5.0, 1e-12};  /* remove, set, below the tolerance: remove */
  ASSERT_EQ(TRNSchgmcoef(p, 3, rows, cols, vals), 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(column(0), (std::vector<std::pair<int, double>>{{1, 5.0}}));
  EXPECT_EQ(column(1), (std::vector<std::pair<int, double>>{{0, 2.0}}));
  int r0 = 0, c0 = 0;
  double one = 1;
  ASSERT_EQ(TRNSchgmcoef(p, 1, &r0, &c0, &one), 0);  /* a new entry */
  EXPECT_EQ(column(0), (std::vector<std::pair<int, double>>{{1, 5.0}, {0, 1.0}}));
  /* max x + y: x + 2y <= 4, 5x <= 6: x = 1.2, y = 1.4 */
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  double x[2];
  ASSERT_EQ(TRNSgetlpsol(p, x, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(x[0], 1.2, 1e-9);
  EXPECT_NEAR(x[1], 1.4, 1e-9);
  refuse = 1;
  double two = 2;
  EXPECT_EQ(TRNSchgmcoef(p, 1, &r0, &c0, &two), TRNS_ERR_REFUSED);
  refuse = 0;
  int bad = 5;
  EXPECT_NE(TRNSchgmcoef(p, 1, &bad, &c0, &two), 0);
  EXPECT_EQ(column(0), (std::vector<std::pair<int, double>>{{1, 5.0}, {0, 1.0}}));
}

}  // namespace
