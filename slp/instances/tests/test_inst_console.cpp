/* The console listing of function instances: one line per instance with
 * the text of its arguments. */
#include "inst_test_util.h"

using namespace itest;

extern "C" int slptcl_functioninstances(TSLPprob, int, char **);

class InstancesConsole : public InstTest {};

TEST_F(InstancesConsole, ListsEachInstanceWithItsArguments) {
  ASSERT_NO_FATAL_FAILURE(make(3));
  int f = function("c_sumsq", 3 | (3 << 3), 0x200);
  (void)f;
  ASSERT_EQ(coef(0, 0, "C_SUMSQ ( x1 , x2 ) + 2 * C_SUMSQ ( x3 )"), 0);
  ASSERT_EQ(find(), 0);
  ASSERT_EQ(slp_inst_count(p), 2);
  msgs.clear();
  char cmd[] = "functioninstances";
  char *w[] = {cmd};
  EXPECT_EQ(0, slptcl_functioninstances(p, 1, w));
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].text, "Function instances:");
  EXPECT_EQ(msgs[1].text, " Instance_1: c_sumsq ( x1 , x2 : ??? )");
  EXPECT_EQ(msgs[2].text, " Instance_2: c_sumsq ( x3 : ??? )");
}
