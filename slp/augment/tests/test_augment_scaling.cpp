/* The scaling report of the current matrix: the whole report of a small
 * matrix whose extremes, ratios and ranges follow by hand, the second
 * pass without error vectors, and the end bins of the element ranges. */
#include "aug_test_util.h"

#include <algorithm>

typedef std::vector<std::string> Lines;

class AugScaling : public AugTest {
 protected:
  /* r1: x1 = 1, x2 = 100; r2: x1 = 2; r3: x2 = 0.002, x3 = 0.002 */
  void base() {
    make("x1 x2 x3", "LLL", {{0, 0, 1}, {0, 1, 100}, {1, 0, 2}, {2, 1, 0.002}, {2, 2, 0.002}});
  }
  int count(const std::string &s) {
    int n = 0;
    for (auto &m : msgs) n += m == s;
    return n;
  }
};

TEST_F(AugScaling, WholeReportOfOnePass) {
  base();
  msgs.clear();
  ASSERT_EQ(TSLPscaling(p), 0);
  const Lines want = {
      "", "All current elements",
      "Largest  Element Row r1       Col x2       1.000000e+02",
      "Smallest Element Row r3       Col x2       2.000000e-03",
      "", "Row Ratios (powers of 10):",
      "   0 to    1:        2", "   1 to    2:        0", "   2 to    3:        1",
      "", "Largest row ratios:",
      "Row Name         Ratio         Min Entry        Value         Max Entry       Value",
      "r1               1.000000e+02 x1               1.000000e+00 x2               1.000000e+02",
      "", "Column Ratios (powers of 10):",
      "   0 to    1:        2", "   1 to    2:        0", "   2 to    3:        0",
      "   3 to    4:        0", "   4 to    5:        1",
      "", "Largest column ratios:",
      "Col Name         Ratio         Min Entry        Value         Max Entry       Value",
      "x2               5.000000e+04 r3               2.000000e-03 r1               1.000000e+02",
      "Element Ranges (powers of 10):",
      "  -3 to   -2:        2", "  -2 to   -1:        0", "  -1 to    0:        0",
      "   0 to    1:        2", "   1 to    2:        0", "   2 to    3:        1", ""};
  EXPECT_EQ(msgs, want);
}

TEST_F(AugScaling, ErrorVectorsAmongTheExtremesGiveASecondPass) {
  base();
  col(2).flags |= 0x800;            /* x2 an error-vector column */
  msgs.clear();
  ASSERT_EQ(TSLPscaling(p), 0);
  EXPECT_EQ(count("All current elements"), 1);
  EXPECT_EQ(count("Elements excluding error vectors"), 1);
  EXPECT_EQ(count("Element Ranges (powers of 10):"), 1);
  EXPECT_EQ(count("Largest  Element Row r2       Col x1       2.000000e+00"), 1);
  EXPECT_EQ(count("Smallest Element Row r3       Col x3       2.000000e-03"), 1);
  /* the ranges are those of every element, counted in the first pass */
  EXPECT_EQ(count("   2 to    3:        1"), 2);   /* row ratio 100 in pass 0, element 100 */
  /* every row with entries has ratio 1 or 2 without x2: all listed */
  EXPECT_EQ(count("r2               1.000000e+00 x1               2.000000e+00 x1               2.000000e+00"), 1);
}

TEST_F(AugScaling, ElementRangesEndAtTheOuterBins) {
  /* the optimizer holds magnitudes below 1e20 only: the upper end is 1e19 */
  make("x1 x2", "LL", {{0, 0, 1}, {1, 1, 1e19}});
  ASSERT_EQ(TRNSsetdblcontrol(o, TRNS_MATRIXTOL, 1e-300), 0);
  int r = 0, c = 0;
  double v = 1e-60;
  ASSERT_EQ(TRNSchgmcoef(o, 1, &r, &c, &v), 0);
  msgs.clear();
  ASSERT_EQ(TSLPscaling(p), 0);
  auto at = std::find(msgs.begin(), msgs.end(), "Element Ranges (powers of 10):");
  ASSERT_NE(at, msgs.end());
  EXPECT_EQ(at[1], " -50 to  -49:        1");
  EXPECT_EQ(at[70], "  19 to   20:        1");
  EXPECT_EQ(at[71], "");
}

TEST_F(AugScaling, ABadHandleIsRefused) {
  EXPECT_EQ(TSLPscaling(nullptr), 32);
  EXPECT_EQ(slp_scaling(nullptr), 8);
}

extern "C" int slptcl_scaling(TSLPprob, int, char **);

TEST_F(AugScaling, TheConsoleCommandIgnoresItsArguments) {
  base();
  char a[] = "scaling", b[] = "whatever";
  char *w[] = {a, b};
  msgs.clear();
  ASSERT_EQ(slptcl_scaling(p, 2, w), 0);
  EXPECT_EQ(count("All current elements"), 1);
}
