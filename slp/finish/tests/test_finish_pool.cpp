/* The solution pool at the exit of a solve: created once with every copy
 * kept, its count printed whatever the log level, and with TSLP_ANALYZE
 * bit 0x20 each solution written to "<problem>_<solution>.slx" in the
 * pool's solution-file format (read back here line by line). */
#include "finish_fixture.h"
#include "trns_pool.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FinishPoolTest : public FinishTest {
 protected:
  std::string dir;
  void SetUp() override {
    FinishTest::SetUp();
    char tmpl[] = "/tmp/finish_poolXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    load(2, {{1, 1}}, "L", {2}, {-1, -1}, {0, 0}, {10, 10});
    ASSERT_EQ(TRNSsetprobname(o, (dir + "/p").c_str()), 0);
    slp_ic(p, TSLP_LOG) = 0;   /* the count is printed at every level that prints */
  }
  void TearDown() override {
    FinishTest::TearDown();
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str())) ADD_FAILURE() << cmd;
  }
  TRNSmsp pool() { return (TRNSmsp)p->ptrattr[TSLP_SOLUTIONPOOL - SLP_PA0]; }
  void add(const char *name, double x1, double x2) {
    ASSERT_EQ(slp_create_solution_pool(p), 0);
    double x[2] = {x1, x2};
    int id = 0, st = -1;
    ASSERT_EQ(TRNS_msp_loadsol(pool(), &id, x, 2, name, &st), 0);
    EXPECT_EQ(st, 0);
  }
  bool exists(const std::string &f) {
    struct stat s;
    return stat((dir + "/" + f).c_str(), &s) == 0;
  }
  std::string read(const std::string &f) {
    std::ifstream in(dir + "/" + f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int files() {
    std::string cmd = "test $(ls '" + dir + "' | wc -l) -eq 0";
    return system(cmd.c_str()) == 0 ? 0 : 1;
  }
};

}  // namespace

TEST_F(FinishPoolTest, CountOnlyWithoutTheFileBit) {
  add("a", 1, 1);
  add("b", 2, 0);
  slp_ic(p, FN_ANALYZE) = 0x1;
  ASSERT_EQ(slp_solution_pool_report(p), 0);
  EXPECT_EQ(said("Solution pool contains 2 solutions"), 1) << messages();
  EXPECT_EQ(said("Solutions in pool have been saved"), 0);
  EXPECT_EQ(files(), 0);
}

TEST_F(FinishPoolTest, EachSolutionToItsFile) {
  add("a", 1, 1);
  add("b", 2, 0);
  add("c", 2, 0);   /* a copy of b: the pool keeps every copy */
  slp_ic(p, FN_ANALYZE) = 0x21;
  ASSERT_EQ(slp_solution_pool_report(p), 0);
  EXPECT_EQ(said("Solution pool contains 3 solutions"), 1) << messages();
  EXPECT_EQ(said("Solutions in pool have been saved\n"), 1);
  ASSERT_TRUE(exists("p_a.slx"));
  ASSERT_TRUE(exists("p_b.slx"));
  ASSERT_TRUE(exists("p_c.slx"));
  std::string a = read("p_a.slx"), b = read("p_b.slx");
  EXPECT_NE(a.find("C x1 1"), std::string::npos) << a;
  EXPECT_NE(a.find("C x2 1"), std::string::npos) << a;
  EXPECT_NE(b.find("C x1 2"), std::string::npos) << b;
  EXPECT_NE(b.find("C x2 0"), std::string::npos) << b;
}

TEST_F(FinishPoolTest, AnEmptyPool) {
  slp_ic(p, FN_ANALYZE) = 0x24;
  ASSERT_EQ(slp_solution_pool_report(p), 0);
  EXPECT_NE(pool(), nullptr);
  EXPECT_EQ(said("Solution pool contains 0 solutions"), 1);
  EXPECT_EQ(said("Solutions in pool have been saved\n"), 1);
  EXPECT_EQ(files(), 0);
}

TEST_F(FinishPoolTest, CreatedOnceWithEveryCopyKept) {
  ASSERT_EQ(slp_create_solution_pool(p), 0);
  TRNSmsp first = pool();
  ASSERT_EQ(slp_create_solution_pool(p), 0);
  EXPECT_EQ(pool(), first);
  int v = -1;
  ASSERT_EQ(TRNS_msp_getintcontrol(first, TRNS_MSP_DUPLICATESPOLICY, &v), 0);
  EXPECT_EQ(v, 0);
  ASSERT_EQ(TRNS_msp_getintcontrol(first, TRNS_MSP_STOREDCONTROL, &v), 0);
  EXPECT_EQ(v, 0);
}

/* A solution name that does not fit the 518-character buffer is counted
 * and skipped; the others are written. */
TEST_F(FinishPoolTest, AFailingSolutionIsCountedAndSkipped) {
  add(std::string(600, 'n').c_str(), 1, 1);
  add("b", 2, 0);
  slp_ic(p, FN_ANALYZE) = 0x22;
  int traps = slp_ia(p, FN_ERRORTRAP);
  ASSERT_EQ(slp_solution_pool_report(p), 0);
  EXPECT_EQ(slp_ia(p, FN_ERRORTRAP), traps + 1);
  EXPECT_TRUE(exists("p_b.slx"));
  EXPECT_EQ(said("Solutions in pool have been saved\n"), 1);
}

/* Every solve ends through the loop's common ending, which reports the
 * pool when TSLP_ANALYZE asks for it: here a linear problem solved
 * directly by the optimizer. */
TEST_F(FinishPoolTest, TheExitOfASolveReportsThePool) {
  slp_ic(p, FN_ANALYZE) = 0x1;
  ASSERT_EQ(TSLPminim(p, ""), 0);
  EXPECT_EQ(said("Solution pool contains 0 solutions"), 1) << messages();
  EXPECT_NE(pool(), nullptr);
  msgs.clear();
  slp_ic(p, FN_ANALYZE) = 0;
  ASSERT_EQ(TSLPminim(p, ""), 0);
  EXPECT_EQ(said("Solution pool contains"), 0);
}
