/* The best bound (2004) of a MIP search is a proven bound at every moment:
 * inside the search's log callback, after a stop on the gap, on a node
 * limit and after an interrupt, it is at most the published optimum of
 * the minimisation bell5 (MIPLIB 3) and at least its LP relaxation; after
 * a complete search (on the cbc command line's path, checked against it)
 * it is within the default gap of the optimum; cap6000 (MIPLIB 3), which
 * stops at that gap, has a bound below its published optimum. */
#include "test_paths.h"
#include "trns_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const std::string kBell5Path = std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/bell5.mps.gz";
const char *const kBell5 = kBell5Path.c_str();
const double kOptimum = 8966406.49, kRelaxation = 8608417.95;
const double kSlack = 1e-6 * kOptimum;  /* the published figures' rounding */

struct Watch {
  int calls = 0, interruptAt = 0;
  double highestBound = -1e300;
};

int logged(TRNSprob p, void *data) {
  Watch *w = (Watch *)data;
  double b = 0;
  TRNSgetdblattrib(p, TRNS_BESTBOUND, &b);
  w->highestBound = std::max(w->highestBound, b);
  if (++w->calls == w->interruptAt) TRNSinterrupt(p, TRNS_STOP_CTRLC);
  return 0;
}

struct Stop {
  const char *what;
  int control;
  double value;
  int interruptAt;
  int status;
};

class TrnsBestBound : public TrnsTest, public ::testing::WithParamInterface<Stop> {};

}  // namespace

TEST_P(TrnsBestBound, IsAtMostTheOptimumWhereverTheSearchStops) {
  const Stop &c = GetParam();
  ASSERT_EQ(TRNSreadprob(p, kBell5, ""), 0) << lasterror();
  Watch w;
  w.interruptAt = c.interruptAt;
  ASSERT_EQ(TRNSaddcbgloballog(p, logged, &w, 0), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MIPLOG, -20), 0);
  if (c.control > 7000 && c.control < 8000) {
    ASSERT_EQ(TRNSsetdblcontrol(p, c.control, c.value), 0);
  } else if (c.control) {
    ASSERT_EQ(TRNSsetintcontrol(p, c.control, (int)c.value), 0);
  }
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  int status = intattr(TRNS_MIPSTATUS);
  if (c.status == TRNS_MIP_SOLUTION)  /* stopped, with or without an incumbent */
    EXPECT_TRUE(status == TRNS_MIP_SOLUTION || status == TRNS_MIP_NO_SOL_FOUND) << status;
  else
    EXPECT_EQ(status, c.status);
  double bound = dblattr(TRNS_BESTBOUND), incumbent = dblattr(TRNS_MIPOBJVAL);
  EXPECT_LE(bound, kOptimum + kSlack);
  EXPECT_GE(bound, kRelaxation - kSlack);
  EXPECT_LE(w.highestBound, kOptimum + kSlack);
  if (c.control == TRNS_MIPRELSTOP) {
    EXPECT_LT(bound, kOptimum - kSlack);  /* the nodes left were below it */
    EXPECT_LE(incumbent - bound, c.value * incumbent + kSlack);
  }
}

/* The search's own path on bell5 (with a time limit that does not bind,
 * which once made the root leave the cbc command line's vertex): cbc's
 * optimum in at most twice cbc's nodes, its bound the optimum itself. */
TEST_F(TrnsTest, Bell5WithATimeLimitWalksCbcsPathToTheOptimum) {
  std::string plain = trns_tempdir() + "/bell5.mps";
  std::string cmd = std::string("gzip -dc ") + kBell5 + " > " + plain;
  ASSERT_EQ(system(cmd.c_str()), 0);
  FILE *f = popen(("cbc " + plain + " -solve -quit 2>&1").c_str(), "r");
  ASSERT_TRUE(f);
  char line[512];
  double cbcObjective = NAN, cbcNodes = NAN;
  while (fgets(line, sizeof line, f)) {
    sscanf(line, "Objective value: %lf", &cbcObjective);
    sscanf(line, "Enumerated nodes: %lf", &cbcNodes);
  }
  pclose(f);
  ASSERT_NEAR(cbcObjective, kOptimum, kSlack);
  ASSERT_EQ(TRNSreadprob(p, plain.c_str(), ""), 0) << lasterror();
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXTIME, 3600), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  double incumbent = dblattr(TRNS_MIPOBJVAL), bound = dblattr(TRNS_BESTBOUND);
  EXPECT_NEAR(incumbent, cbcObjective, kSlack);
  /* optimal within the default relative gap (1e-4), which bounds it */
  EXPECT_LE(bound, incumbent);
  EXPECT_LE(incumbent - bound, 1e-4 * incumbent + kSlack);
  EXPECT_LE(intattr(TRNS_NODES), 2 * cbcNodes);
  remove(plain.c_str());
}

/* cap6000 (MIPLIB 3) stops at the default relative gap before its
 * optimum: optimal within the gap, and the bound lies below the published
 * optimum, which the incumbent does not reach; on one thread and on four.
 * The search's relative gap is taken of the larger of the incumbent and
 * the bound; one thread reports the incumbent as its bound when it stops
 * on the gap, so that its gap is the incumbent's; four report the bound
 * they reached. */
TEST_F(TrnsTest, Cap6000StoppedOnTheGapHasABoundBelowItsOptimum) {
  const double optimum = -2451377;
  ASSERT_EQ(TRNSreadprob(p, (std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/cap6000.mps.gz").c_str(), ""), 0)
      << lasterror();
  for (int threads : {1, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    TRNSsetintcontrol(p, 8079, threads);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    double incumbent = dblattr(TRNS_MIPOBJVAL), bound = dblattr(TRNS_BESTBOUND);
    EXPECT_GE(incumbent, optimum);
    EXPECT_LE(bound, optimum);
    double scale = threads == 1 ? std::fabs(incumbent) : std::max(std::fabs(incumbent), std::fabs(bound));
    EXPECT_LE(incumbent - bound, 1e-4 * scale + 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, TrnsBestBound,
    ::testing::Values(Stop{"gap of 1%", TRNS_MIPRELSTOP, 0.01, 0, TRNS_MIP_OPTIMAL},
                      Stop{"node limit", TRNS_MAXNODE, 300, 0, TRNS_MIP_SOLUTION},
                      Stop{"interrupt", 0, 0, 10, TRNS_MIP_SOLUTION}));
