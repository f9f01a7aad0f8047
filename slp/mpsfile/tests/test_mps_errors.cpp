/* Failing writes: a file that cannot be opened (12008, 32), a write that
 * fails on the device (12104 with the name as given, 32), bad handles, a
 * failed optimizer call counted and returned; the name mode is 0 after
 * every way out. Under UBSan and with the memory balance of the problem
 * these also show that no work storage is left behind. */
#include "mps_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

class MpsErrors : public MpsTest {
 protected:
  void base() {
    make("LG", {{"x", 1, 0, 10, 'C', 0}, {"y", 0, 0, 10, 'C', 0}}, {{0, 0, 1}, {1, 1, 1}});
    formula(0, 1, "x * y");
  }
  int scramble() {
    int v = -1;
    EXPECT_EQ(TSLPgetintcontrol(p, 12331, &v), 0);
    return v;
  }
  int errortrap() {
    int v = -1;
    EXPECT_EQ(TSLPgetintattrib(p, TSLP_ERRORTRAP, &v), 0);
    return v;
  }
};

TEST_F(MpsErrors, DirectoryAsFileName) {
  base();
  ASSERT_EQ(mkdir((dir + "/sub.mps").c_str(), 0700), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, 12331, 1), 0);
  EXPECT_EQ(TSLPwriteprob(p, (dir + "/sub").c_str(), ""), 32);
  EXPECT_TRUE(said("cannot open file " + dir + "/sub.mps"));
  EXPECT_EQ(scramble(), 0);
}

TEST_F(MpsErrors, FullDeviceIsAnInputOutputError) {
  base();
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is missing or not writable";
  ASSERT_EQ(symlink("/dev/full", (dir + "/full.mps").c_str()), 0);
  std::string given = dir + "/full";
  int before = 0;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_MEMORY_BALANCE, &before), 0);
  EXPECT_EQ(TSLPwriteprob(p, given.c_str(), "S"), 32);
  EXPECT_TRUE(said("I/O error on " + given));
  int after = 0;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_MEMORY_BALANCE, &after), 0);
  EXPECT_EQ(after, before);
  EXPECT_EQ(scramble(), 0);
  /* the next write to a good file works */
  EXPECT_FALSE(write("").empty());
}

TEST_F(MpsErrors, BadHandles) {
  EXPECT_EQ(TSLPwriteprob(nullptr, "x", ""), 32);
  base();
  TSLPprob dead = nullptr;
  TRNSprob o2 = nullptr;
  ASSERT_EQ(TRNScreateprob(&o2), 0);
  ASSERT_EQ(TSLPcreateprob(&dead, &o2), 0);
  ASSERT_EQ(TSLPdestroyprob(dead), 0);
  EXPECT_EQ(TSLPwriteprob(dead, "x", ""), 32);
  TRNSdestroyprob(o2);
}

/* A failed optimizer call is counted in TSLP_ERRORTRAP and its code
 * returned: the optimizer problem holds no problem any more. */
TEST_F(MpsErrors, OptimizerFailureIsCountedAndReturned) {
  make("L", {{"x", 1, 0, 10, 'C', 0}}, {{0, 0, 1}});
  int before = errortrap();
  int nz = 0;
  EXPECT_NE(slp_counted_TRNSgetrows(p, o, nullptr, nullptr, nullptr, 0, &nz, 3, 5), 0);
  EXPECT_EQ(errortrap(), before + 1);
  EXPECT_EQ(slp_counted_TRNSgetrows(p, o, nullptr, nullptr, nullptr, 0, &nz, 0, 0), 0);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(errortrap(), before + 1);
  EXPECT_NE(slp_counted_TRNSsetdblattrib(p, nullptr, 1.0), 0);
  EXPECT_EQ(errortrap(), before + 2);
}

}  // namespace
