/* Iteration saves (file names, the save counter, the LP written read back
 * by the clp command line to the objective of the LP solved here, the
 * basis file, the time limit applied at every call) and the infeasibility
 * analysis of an infeasible linearization (its report and the output log
 * left as found). */
#include "tools_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

int g_limits = 0;
int count_limit(TSLPprob, TRNSprob) { return ++g_limits, 0; }
TRNSprob g_mip = nullptr;
TRNSprob the_mip(TSLPprob) { return g_mip; }
int node12(TSLPprob, TRNSprob, int *node) { return *node = 12, 0; }

bool exists(const std::string &f) { return access(f.c_str(), F_OK) == 0; }

class Saves : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    char tmpl[] = "/tmp/tl_save_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(getcwd(old, sizeof old) != nullptr, true);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    /* min x + 2y: x + y >= 2, x <= 1.5: x = 1.5, y = 0.5, objective 2.5 */
    make("x y", "GL", {{0, 0, 1}, {0, 1, 1}, {1, 0, 1}}, {1, 2}, {2, 1.5});
    ASSERT_EQ(TRNSsetprobname(o, "p"), 0);
    TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
    ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
    ASSERT_EQ(lpstatus(), 1);
    g_limits = 0;
    g_mip = nullptr;
    slp_tools_ops().time_limit = count_limit;
    slp_tools_ops().secondary = the_mip;
  }
  void TearDown() override {
    if (chdir(old) != 0) ADD_FAILURE();
    std::string cmd = "rm -rf " + dir;
    if (system(cmd.c_str()) != 0) ADD_FAILURE();
    ToolsTest::TearDown();
  }
  void at(int iter) { slp_ia(p, TL_ITER) = iter; }
  std::string dir;
  char old[4096];
};

double clp_objective(const std::string &file) {
  std::string cmd = "clp -import " + file + " -solve -quit 2>/dev/null";
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return NAN;
  char line[512];
  double v = NAN;
  while (fgets(line, sizeof line, f)) {
    const char *k = strstr(line, "Optimal objective ");
    if (k) v = atof(k + strlen("Optimal objective "));
  }
  pclose(f);
  return v;
}

}  // namespace

TEST_F(Saves, EveryThirdIterationFromIterationZeroWithCountedNames) {
  ASSERT_EQ(TSLPsetintcontrol(p, TL_AUTOSAVE, 3), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, TL_ANALYZE, 0x40 | 0x80), 0);
  int first = slp_save_counter() + 1;
  for (int k = 0; k <= 6; ++k) {
    at(k);
    ASSERT_EQ(slp_observer_save_iteration(p, 0), 0);
  }
  EXPECT_EQ(g_limits, 7);   /* the time limit at every call */
  EXPECT_EQ(slp_save_counter(), first + 2);
  for (int k = 0; k <= 6; ++k) {
    int id = first + k / 3;
    std::string base = "p_ID" + std::to_string(id) + "_iter" + std::to_string(k);
    EXPECT_EQ(exists(base + ".mat"), k % 3 == 0) << base;
    EXPECT_EQ(exists(base + ".bss"), k % 3 == 0) << base;
  }
  std::string mat = "p_ID" + std::to_string(first + 2) + "_iter6.mat";
  EXPECT_EQ(count("Iteration saved as: " + mat + "\n") + count("Iteration saved as: " + mat), 1);
  /* the controls the matrix save sets stay set */
  int exact = 0;
  double tol = -1;
  TRNSgetintcontrol(o, TL_O_WRITEEXACT, &exact);
  TRNSgetdblcontrol(o, TL_O_OUTPUTTOL, &tol);
  EXPECT_EQ(exact, 1);
  EXPECT_EQ(tol, 0.0);
  /* the saved LP is the LP of the iteration: clp reaches its objective */
  EXPECT_NEAR(clp_objective(mat), 2.5, 1e-9);
  /* the basis file is read back into a fresh copy and gives that optimum
   * without a simplex iteration */
  TRNSprob q = nullptr;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
  ASSERT_EQ(TRNSreadprob(q, mat.c_str(), ""), 0);
  std::string bss = "p_ID" + std::to_string(first + 2) + "_iter6.bss";
  ASSERT_EQ(TRNSreadbasis(q, bss.c_str(), ""), 0);
  ASSERT_EQ(TRNSlpoptimize(q, ""), 0);
  double v = 0;
  int iters = -1;
  TRNSgetdblattrib(q, 2001, &v);
  TRNSgetintattrib(q, 1009, &iters);
  EXPECT_NEAR(v, 2.5, 1e-9);
  EXPECT_EQ(iters, 0);
  TRNSdestroyprob(q);
}

TEST_F(Saves, NoAutosaveStillLimitsTimeAndTheCounterMovesWithoutFiles) {
  ASSERT_EQ(TSLPsetintcontrol(p, TL_ANALYZE, 0x40), 0);
  int first = slp_save_counter();
  at(0);
  ASSERT_EQ(slp_observer_save_iteration(p, 0), 0);
  EXPECT_EQ(g_limits, 1);
  EXPECT_EQ(slp_save_counter(), first);
  /* a save iteration without either file bit still takes a number */
  ASSERT_EQ(TSLPsetintcontrol(p, TL_AUTOSAVE, 2), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, TL_ANALYZE, 0), 0);
  at(4);
  ASSERT_EQ(slp_observer_save_iteration(p, 0), 0);
  at(5);
  ASSERT_EQ(slp_observer_save_iteration(p, 0), 0);
  EXPECT_EQ(slp_save_counter(), first + 1);
  EXPECT_FALSE(said("Iteration saved as"));
  EXPECT_EQ(g_limits, 3);
}

TEST_F(Saves, InsideTheSearchTheNameCarriesTheNodeAndFourDigits) {
  g_mip = o;   /* the secondary problem is the same optimizer problem here */
  slp_tools_ops().current_node = node12;
  ASSERT_EQ(TSLPsetintcontrol(p, TL_AUTOSAVE, 3), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, TL_ANALYZE, 0x40), 0);
  at(6);
  ASSERT_EQ(slp_observer_save_iteration(p, 1), 0);
  char want[64];
  snprintf(want, sizeof want, "p_ID%.4i_node12_iter6.mat", slp_save_counter());
  EXPECT_TRUE(exists(want)) << want;
  EXPECT_TRUE(said(std::string("Iteration saved as: ") + want));
}

TEST_F(Saves, SecondaryFlagWithoutASecondaryProblemIsRefused) {
  ASSERT_EQ(TSLPsetintcontrol(p, TL_AUTOSAVE, 1), 0);
  EXPECT_EQ(slp_observer_save_iteration(p, 1), 32);
  EXPECT_EQ(g_limits, 0);
}

TEST_F(Saves, AFailingBasisWriteIsReturnedAndCounted) {
  ASSERT_EQ(TSLPsetintcontrol(p, TL_AUTOSAVE, 1), 0);
  ASSERT_EQ(TSLPsetintcontrol(p, TL_ANALYZE, 0x80), 0);
  ASSERT_EQ(TRNSsetprobname(o, "no_such_dir/p"), 0);
  int traps = ia(TSLP_ERRORTRAP);
  at(1);
  EXPECT_NE(slp_observer_save_iteration(p, 0), 0);
  EXPECT_EQ(ia(TSLP_ERRORTRAP), traps + 1);
}

namespace {

class Iis : public ToolsTest {
 protected:
  /* x >= 2 (r1) and x <= 1 (r2) cannot both hold; r3: y <= 5 is free of it */
  void infeasible() {
    make("x y", "GLL", {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}}, {1, 1}, {2, 1, 5});
    TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 3);
    ASSERT_EQ(TSLPsetintcontrol(p, TSLP_ECHOTRNSMESSAGES, 1), 0);   /* see the listing */
  }
  int outlog() {
    int v = -1;
    TRNSgetintcontrol(o, TRNS_OUTPUTLOG, &v);
    return v;
  }
};

}  // namespace

TEST_F(Iis, ReportTablesAndListsTheSubsetAndRestoresTheOutputLog) {
  infeasible();
  ASSERT_EQ(slp_iis_of_linearization(p), 0);
  EXPECT_EQ(outlog(), 3);
  auto at = [&](const std::string &t) {
    for (size_t k = 0; k < msgs.size(); ++k)
      if (msgs[k] == t) return (int)k;
    return -1;
  };
  int head = at("Infeasibility analysis of the approximation (IIS):");
  ASSERT_GE(head, 1);
  EXPECT_EQ(msgs[(size_t)head - 1], "");
  EXPECT_EQ(msgs[(size_t)head + 1], "IIS count  rows    columns      sum of infeasibility   numinf");
  /* one subset of two rows and no column */
  const std::string &line = msgs[(size_t)head + 2];
  EXPECT_EQ(line.substr(0, 25), "     1       2          0") << line;
  ASSERT_EQ(line.size(), 25u + 10 + 12 + 8 + 4) << line;
  EXPECT_EQ(atof(line.substr(35, 12).c_str()), 1.0) << line;   /* 2 - 1 */
  EXPECT_EQ(line.substr(55), "   1") << line;
  int list = at("IIS listing:");
  ASSERT_EQ(list, head + 4);
  EXPECT_EQ(msgs[(size_t)list - 1], "");
  /* the optimizer's listing names both rows, then an empty line */
  bool r1 = false, r2 = false;
  for (size_t k = (size_t)list + 1; k < msgs.size(); ++k) {
    r1 |= msgs[k].find("r1") != std::string::npos;
    r2 |= msgs[k].find("r2") != std::string::npos;
  }
  EXPECT_TRUE(r1 && r2);
  EXPECT_EQ(msgs.back(), "");
  EXPECT_FALSE(said("r3 "));
}

TEST_F(Iis, AFeasibleLinearizationGivesOnlyTheHeadings) {
  make("x y", "GL", {{0, 0, 1}, {1, 0, 1}}, {1, 1}, {1, 2});
  TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
  msgs.clear();
  ASSERT_EQ(slp_iis_of_linearization(p), 0);
  std::vector<std::string> want = {"", "Infeasibility analysis of the approximation (IIS):", "",
                                   "IIS listing:"};
  EXPECT_EQ(msgs, want);
  EXPECT_EQ(outlog(), 0);
}
