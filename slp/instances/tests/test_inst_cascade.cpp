/* The function instances as the secondary cascade order sees them, over
 * the records the instance search builds: which instances qualify and
 * which instances the coefficients of a row use. */
#include "inst_test_util.h"
#include "../../../cascade/cascade.h"

#include <vector>

using namespace itest;

namespace {
const int G1 = 3, G2 = 3 << 3, NEEDS_INSTANCES = 0x200;

void collect(void *ctx, int n) { ((std::vector<int> *)ctx)->push_back(n); }
}  // namespace

class InstancesCascade : public InstTest {
 protected:
  std::vector<int> used_by(int row) {
    std::vector<int> v;
    slp_cascade_instances.row_instances(p, row, collect, &v);
    return v;
  }
};

TEST_F(InstancesCascade, InstancesWithTwoValuesQualifyAndRowsNameTheirInstances) {
  ASSERT_NO_FATAL_FAILURE(make(3, 3));
  int fpair = function("c_pair", G1 | G2 | slot3(5), NEEDS_INSTANCES);
  int fsum = function("c_sumsq", G1 | G2, NEEDS_INSTANCES);
  ASSERT_EQ(coef(0, 0, "C_PAIR ( x1 , x2 )"), 0);
  ASSERT_EQ(coef(1, 1, "C_SUMSQ ( x2 , x3 ) + x1"), 0);
  ASSERT_EQ(coef(2, 2, "C_PAIR ( x1 , x2 ) * x3"), 0);
  put({br(), num(2), colon(), col(1), col(3), uf(fpair)});   /* two return values */
  ASSERT_EQ(find(), 0);
  ASSERT_EQ(slp_construct_instance_names(p), 0);
  ASSERT_EQ(slp_cascade_instances.count(p), 3);
  int pair = 0, sum = 0, two = 0;
  for (int n = 1; n <= 3; ++n) {
    if (slp_inst_function(p, n) == fsum) sum = n;
    else if (slp_inst_retcount(p, n) >= 2) two = n;
    else pair = n;
  }
  ASSERT_TRUE(pair && sum && two);
  EXPECT_TRUE(slp_cascade_instances.qualifies(p, two));
  EXPECT_FALSE(slp_cascade_instances.qualifies(p, pair));   /* one value, no matrix */
  EXPECT_FALSE(slp_cascade_instances.qualifies(p, sum));
  EXPECT_EQ(used_by(1), std::vector<int>{pair});
  EXPECT_EQ(used_by(2), std::vector<int>{sum});
  EXPECT_EQ(used_by(3), std::vector<int>{pair});
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(slp_inst_flags(p, n) & 0x400000) << n;
}
