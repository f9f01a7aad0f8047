/* The pivot order of a basis (one basic variable per position, slacks
 * at their own rows, columns numbered after the rows), the listing of an
 * IIS through the message callbacks, and the two identifiers the
 * iteration saves of the SLP library use (8229, 1248). */
#include "support/trns_test_util.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;
void record(TRNSprob, void *, const char *text, int len, int type) {
  if (type == 1 && text) g_lines.push_back(std::string(text, (size_t)len));
}

/* min -2x - y: x + y <= 4 (r0), x <= 3 (r1), y <= 10 (r2): at the optimum
 * x = 3 and y = 1 are basic, r0 and r1 tight, r2's slack basic. */
TrnsDense corner() {
  TrnsDense d;
  d.ncol = 2; d.nrow = 3;
  d.type = {'L', 'L', 'L'};
  d.rhs = {4, 3, 10};
  d.obj = {-2, -1};
  d.lb = {0, 0};
  d.ub = {1e20, 1e20};
  d.a = {1, 1,
         1, 0,
         0, 1};
  return d;
}

}  // namespace

TEST_F(TrnsTest, PivotOrderOfTheSlackBasisAndOfAnOptimum) {
  ASSERT_EQ(corner().load(p), 0);
  std::vector<int> piv(3, 99);
  ASSERT_EQ(TRNSgetpivotorder(p, piv.data()), 0);
  EXPECT_EQ(piv, (std::vector<int>{0, 1, 2}));   /* before a solve: all slacks */
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  ASSERT_EQ(TRNSgetpivotorder(p, piv.data()), 0);
  int rs[3], cs[2];
  ASSERT_EQ(TRNSgetbasis(p, rs, cs), 0);
  int rows = 3, spare = intattr(1019);
  for (int r = 0; r < 3; ++r) {
    int e = piv[(size_t)r];
    if (rs[r] == TRNS_BS_BASIC) EXPECT_EQ(e, r);
    else {
      ASSERT_GE(e, rows + spare);
      EXPECT_EQ(cs[e - rows - spare], TRNS_BS_BASIC);
    }
  }
  /* every basic variable has exactly one position */
  EXPECT_EQ(piv, (std::vector<int>{3, 4, 2}));
  EXPECT_EQ(TRNSgetpivotorder(p, nullptr), TRNS_ERR_ARG);
  TRNSprob none = nullptr;
  ASSERT_EQ(TRNScreateprob(&none), 0);
  EXPECT_EQ(TRNSgetpivotorder(none, piv.data()), TRNS_ERR_NOPROB);
  TRNSdestroyprob(none);
}

TEST_F(TrnsTest, IisListingNamesEveryMemberWithItsLetter) {
  /* x >= 2 (r0) and x <= 1 (r1): one IIS of two rows; y is free of it */
  TrnsDense d;
  d.ncol = 2; d.nrow = 3;
  d.type = {'G', 'L', 'L'};
  d.rhs = {2, 1, 5};
  d.obj = {1, 1};
  d.lb = {-1e20, 0};
  d.ub = {1e20, 1e20};
  d.a = {1, 0,
         1, 0,
         0, 1};
  ASSERT_EQ(d.load(p), 0);
  ASSERT_EQ(TRNSaddnames(p, 1, "low\0high\0other", 0, 2), 0);
  ASSERT_EQ(TRNSaddcbmessage(p, record, nullptr, 0), 0);
  EXPECT_EQ(TRNSiisprint(p, 1), TRNS_ERR_INDEX);   /* no search yet */
  int st = -1;
  ASSERT_EQ(TRNSiisclear(p), 0);
  ASSERT_EQ(TRNSiisnext(p, &st), 0);
  ASSERT_EQ(st, TRNS_IIS_FOUND);
  g_lines.clear();
  ASSERT_EQ(TRNSiisprint(p, 1), 0);
  EXPECT_TRUE(g_lines.empty());                     /* OUTPUTLOG is 0 in the fixture */
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 1);
  ASSERT_EQ(TRNSiisprint(p, 1), 0);
  ASSERT_EQ(g_lines.size(), 3u);
  EXPECT_EQ(g_lines[0], "IIS 1: 2 rows, 0 bounds");
  EXPECT_EQ(g_lines[1].rfind("  row    low", 0), 0u) << g_lines[1];
  EXPECT_NE(g_lines[1].find(" G  multiplier "), std::string::npos) << g_lines[1];
  EXPECT_EQ(g_lines[2].rfind("  row    high", 0), 0u) << g_lines[2];
  EXPECT_NE(g_lines[2].find(" L  multiplier "), std::string::npos) << g_lines[2];
  EXPECT_EQ(TRNSiisprint(p, 2), TRNS_ERR_INDEX);
}

TEST_F(TrnsTest, WriteControlAndCurrentNodeExist) {
  ASSERT_EQ(corner().load(p), 0);
  int v = -1;
  ASSERT_EQ(TRNSsetintcontrol(p, 8229, 1), 0);
  ASSERT_EQ(TRNSgetintcontrol(p, 8229, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(intattr(1248), 0);   /* outside a search */
}
