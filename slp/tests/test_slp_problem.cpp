/* Problem object: creation over real optimizer problems, copy, reset,
 * destroy, the handle checks of the entry layer. */
#include "slp_test_util.h"

class SlpProblem : public SlpTest {};

TEST_F(SlpProblem, CreateSynchronisesWithTheOptimizerProblem) {
  TSLPprob p = make_slp(make_lp(3, 2));
  ASSERT_TRUE(p);
  int v = 0;
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_MODELCOLS, &v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_ORIGINALROWS, &v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_VERSION, &v), 0);
  EXPECT_EQ(v, 30);
  EXPECT_EQ(TSLPgetintattrib(p, TSLP_TOLSETS, &v), 0);
  EXPECT_EQ(v, 1);
  char date[64];
  EXPECT_EQ(TSLPgetstrattrib(p, TSLP_VERSIONDATE, date), 0);
  EXPECT_STREQ(date, "Apr  4 2017");
  void *ptr = nullptr;
  EXPECT_EQ(TSLPgetptrattrib(p, TSLP_TSLPPROBLEM, &ptr), 0);
  EXPECT_EQ(ptr, (void *)p);
}
