/* The objective scan on small problems whose estimate follows by hand:
 * directions against the bounds, direct rates, chains through linked
 * rows, the loading of a weighted row, and what may not take part. */
#include "pen_fixture.h"

namespace {

class Scanobj : public PenTest {
 protected:
  double scan() {
    double r = -1;
    EXPECT_EQ(slp_scan_objective(p, &r), 0);
    return r;
  }
  void bounds(int c, double lo, double hi) {
    int cols[2] = {c, c};
    double b[2] = {lo, hi};
    ASSERT_EQ(TRNSchgbounds(o, 2, cols, "LU", b), 0);
  }
};

TEST_F(Scanobj, DirectionsAgainstTheBoundsGiveNothingAndSenseTurnsThem) {
  /* minimising a + b with both at least 0: neither can improve */
  make("a b", "LL", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}, {1, 1});
  EXPECT_EQ(scan(), 0);
  /* maximising: upwards improves, both in two rows: the rate itself */
  slp_dc(p, PEN_OBJSENSE) = -1;
  EXPECT_EQ(scan(), 1);
  slp_dc(p, PEN_OBJSENSE) = 1;
  bounds(1, -5, 0);   /* b can move down now: rate 1 */
  EXPECT_EQ(scan(), 1);
}

TEST_F(Scanobj, ChainFollowsTheRatioOfTheLinkingColumn) {
  /* a (cost -2) in r1 only: recost by 2 through r1, where b (free, 2 in
   * r1 and 4 in r2) links to r2 at scale -0.5; c (at least 0) sits in r2,
   * r3, r4 and ends the chain with rate 1: |-0.5 x 1| = 0.5 for r1, then
   * |0.5 x 2| = 1 */
  make("a b c", "LLLL",
       {{0, 0, 1}, {0, 1, 2}, {1, 1, 4}, {1, 2, 1}, {2, 2, 1}, {3, 2, 1}}, {-2, 0, 0});
  bounds(1, -1e20, 1e20);
  EXPECT_DOUBLE_EQ(scan(), 1);
  /* a column with three rows continues no chain: c's count is 3 */
  set_ic(PEN_DEBUG, 1);
  msgs.clear();
  scan();
  EXPECT_TRUE(said_part("[3]"));
  EXPECT_FALSE(said_part("Recost c"));
}

TEST_F(Scanobj, WeightedRowGivesItsLoading) {
  /* a (cost -0.2, 0.1 in r1): scale 2 into r1, whose effective weight 4
   * gives the loading 2 / 4 = 0.5 above the rate 0.2 */
  make("a", "L", {{0, 0, 0.1}}, {-0.2});
  int x = slp_xrow_of(p, 0, true, 1);
  ASSERT_GT(x, 0);
  slp_pen_xrow(p, 1)->second = 4;
  EXPECT_DOUBLE_EQ(scan(), 0.5);
  /* clamped to TSLP_MAXWEIGHT */
  set_dc(PEN_MAXWEIGHT, 2);
  EXPECT_DOUBLE_EQ(scan(), 1);
}

TEST_F(Scanobj, FreeRowsUpdateRowsAndAugmentationColumnsTakeNoPart) {
  make("a b", "NLL", {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}}, {-1, -3});
  row(2).status |= 0x2;     /* r2 is an update row */
  col(2).flags |= 0x800;    /* b is an error vector */
  EXPECT_EQ(scan(), 0);
  row(2).status &= ~0x2;
  EXPECT_EQ(scan(), 1);     /* a through r2 alone: no chain, its rate */
}

}  // namespace
