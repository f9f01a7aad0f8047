/* test_lpw_failures.cpp: how the text writers fail: a file that cannot be
 * opened (32, message 12008), a write that fails (32, message 12104 with
 * the name as given), an invalid problem (no file), a probe that wraps a
 * third time in the pair index (12002); no descriptor is left open. */
#include "lpw_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

static int lpw_open_fds() {
  int n = 0;
  DIR *d = opendir("/proc/self/fd");
  while (d && readdir(d)) ++n;
  if (d) closedir(d);
  return n;
}

class LpwFailures : public LpwTest {
 protected:
  void SetUp() override {
    LpwTest::SetUp();
    make("x y", "r1", "L", {{0, 0, 1}, {0, 1, 2}}, {1, 1}, {4});
    coef(0, 0, "y * y");
  }
};

TEST_F(LpwFailures, UnopenableAndUnwritableFiles) {
  typedef int (*writer)(TSLPprob, const char *, const char *);
  const writer writers[] = {slp_write_lp_text, slp_write_ampl_mod};
  ASSERT_EQ(mkdir(path("d.txt").c_str(), 0700), 0);
  ASSERT_EQ(symlink("/dev/full", path("full.txt").c_str()), 0);
  int fds = lpw_open_fds();
  for (writer w : writers) {
    msgs.clear();
    EXPECT_EQ(w(p, path("d.txt").c_str(), ""), 32);
    EXPECT_TRUE(said("cannot open file " + path("d.txt"))) << msgs.size();
    msgs.clear();
    std::string given = path("full.txt") + "   ";
    EXPECT_EQ(w(p, given.c_str(), "L"), 32);
    EXPECT_TRUE(said("I/O error on " + given));
    EXPECT_EQ(lpw_open_fds(), fds);
  }
}

TEST_F(LpwFailures, AnInvalidProblemWritesNoFile) {
  EXPECT_EQ(slp_write_lp_text(nullptr, path("none.txt").c_str(), ""), 8);
  EXPECT_EQ(slp_write_ampl_mod(nullptr, path("none.mod").c_str(), ""), 8);
  EXPECT_NE(access(path("none.txt").c_str(), F_OK), 0);
  EXPECT_NE(access(path("none.mod").c_str(), F_OK), 0);
}

TEST_F(LpwFailures, AThirdWrapIsTheHashError) {
  slp_coef_pair_index x;
  ASSERT_EQ(slp_coef_pairs_build(p, 1, 2, &x), 0);
  EXPECT_EQ(slp_coef_pairs_find(p, &x, 1, 1), 1);
  EXPECT_EQ(slp_coef_pairs_find(p, &x, 1, 2), 0);
  /* every slot taken by a record of another pair: the probe wraps */
  for (unsigned s = 1; s <= x.P; ++s) x.table[s] = 1;
  msgs.clear();
  EXPECT_EQ(slp_coef_pairs_find(p, &x, 1, 2), -32);
  EXPECT_TRUE(said("internal hash error"));
}
