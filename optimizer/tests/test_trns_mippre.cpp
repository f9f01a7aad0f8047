/* Searches without watchers run preprocessed through CBC's solver driver;
 * they must end as the plain search on the problem itself does (PRESOLVE
 * 0): the same optimum with an integral incumbent in the problem's own
 * columns, infeasibility proven, limits reported as stops. */
#include "trns_test_util.h"

#include <cmath>
#include <cstdio>

class TrnsMipPre : public TrnsTest {
 protected:
  /* The MIP status and objective of a search with PRESOLVE at pre. */
  std::pair<int, double> search(const std::string &file, int pre) {
    EXPECT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
    TRNSsetintcontrol(p, TRNS_PRESOLVE, pre);
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    return {intattr(TRNS_MIPSTATUS), intattr(TRNS_MIPSTATUS) == TRNS_MIP_OPTIMAL
                                         ? dblattr(TRNS_MIPOBJVAL) : NAN};
  }
  std::string writeLp(const char *text) {
    std::string dir = trns_tempdir(), file = dir + "/m.lp";
    FILE *f = fopen(file.c_str(), "w");
    fputs(text, f);
    fclose(f);
    return file;
  }
};

TEST_F(TrnsMipPre, BothWaysReachTheSameIntegralOptimum) {
  for (const char *name : {"p0033.mps", "p0548.mps"}) {
    std::string file = std::string(TRNS_SAMPLES) + name;
    auto plain = search(file, 0);
    auto pre = search(file, 1);
    EXPECT_EQ(plain.first, TRNS_MIP_OPTIMAL) << name;
    EXPECT_EQ(pre.first, TRNS_MIP_OPTIMAL) << name;
    EXPECT_NEAR(pre.second, plain.second, 1e-6) << name;
    std::vector<double> x(intattr(TRNS_COLS)), slack(intattr(TRNS_ROWS));
    ASSERT_EQ(TRNSgetmipsol(p, x.data(), slack.data()), 0);
    for (double v : x) EXPECT_EQ(v, std::round(v)) << name;
  }
}

/* 2x + 2y = 3 has fractional solutions only: the relaxation is feasible,
 * the MIP is not. */
TEST_F(TrnsMipPre, IntegerInfeasibleEitherWay) {
  std::string file = writeLp("maximize\n obj: x + y\nsubject to\n c: 2 x + 2 y = 3\n"
                             "bounds\n 0 <= x <= 10\n 0 <= y <= 10\ngenerals\n x\n y\nend\n");
  EXPECT_EQ(search(file, 0).first, TRNS_MIP_INFEAS);
  EXPECT_EQ(search(file, 1).first, TRNS_MIP_INFEAS);
}

/* A node limit stops the preprocessed search as it stops the plain one:
 * never reported optimal, the stop reason kept. */
TEST_F(TrnsMipPre, NodeLimitIsAStop) {
  std::string file = std::string(TRNS_SAMPLES) + "lseu.mps";
  ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0);
  TRNSsetintcontrol(p, TRNS_MAXNODE, 1);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  int st = intattr(TRNS_MIPSTATUS);
  EXPECT_TRUE(st == TRNS_MIP_SOLUTION || st == TRNS_MIP_NO_SOL_FOUND) << st;
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_NODELIMIT);
}
