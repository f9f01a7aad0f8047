/* Right-hand sides changed (trns_revise.h): the new values read back, the
 * solver re-solving with them, a range row keeping its range, bad
 * arguments refused and the change callback asked first. */
#include "trns_revise.h"
#include "trns_test_util.h"

namespace {

class TrnsChgrhs : public TrnsTest {
 protected:
  /* max x + y: x + 2y <= 4, 3x + y in [2, 6] */
  void load() {
    int start[3] = {0, 2, 4}, rows[4] = {0, 1, 0, 1};
    double vals[4] = {1, 3, 2, 1}, obj[2] = {-1, -1}, rhs[2] = {4, 6}, range[2] = {0, 4};
    ASSERT_EQ(TRNSloadlp(p, "r", 2, 2, "LR", rhs, range, obj, start, nullptr, rows, vals,
                         nullptr, nullptr), 0);
  }
};

int asked = 0, refuse = 0;
int allow_cb(TRNSprob, void *, int change, char *) {
  if (change == TRNS_FN_CHGRHS) ++asked;
  return refuse ? 1 : 0;
}

TEST_F(TrnsChgrhs, NewRightHandSidesAreSolvedWithAndRangesKept) {
  load();
  ASSERT_EQ(TRNSsetcbrevisemodule_ifallowchange(p, allow_cb, nullptr), 0);
  int rows[2] = {0, 1};
  double rhs[2] = {8, 12};
  ASSERT_EQ(TRNSchgrhs(p, 2, rows, rhs), 0);
  EXPECT_EQ(asked, 1);
  double got[2], range[2];
  ASSERT_EQ(TRNSgetrhs(p, got, 0, 1), 0);
  EXPECT_EQ(got[0], 8);
  EXPECT_EQ(got[1], 12);
  ASSERT_EQ(TRNSgetrhsrange(p, range, 1, 1), 0);
  EXPECT_EQ(range[0], 4);
  /* x + 2y <= 8, 3x + y in [8, 12]: x = 3.2, y = 2.4 */
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  double x[2];
  ASSERT_EQ(TRNSgetlpsol(p, x, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(x[0], 3.2, 1e-9);
  EXPECT_NEAR(x[1], 2.4, 1e-9);
  int bad = 2;
  EXPECT_NE(TRNSchgrhs(p, 1, &bad, rhs), 0);
  double inf = 1e30;
  EXPECT_NE(TRNSchgrhs(p, 1, rows, &inf), 0);
  refuse = 1;
  EXPECT_NE(TRNSchgrhs(p, 1, rows, rhs), 0);
  refuse = 0;
  ASSERT_EQ(TRNSgetrhs(p, got, 0, 0), 0);
  EXPECT_EQ(got[0], 8);
  EXPECT_EQ(TRNSchgrhs(p, 0, nullptr, nullptr), 0);
}

}  // namespace
