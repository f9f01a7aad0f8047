/* The best bound (2004) of a MIP search is a proven bound at every moment:
 * inside the search's log callback, after a stop on the gap, on a node
 * limit and after an interrupt, it is at most the published optimum of
 * the minimisation bell5 (MIPLIB 3) and at least its LP relaxation; after
 * a complete search it is the optimum itself. */
#include "trns_test_util.h"

#include <algorithm>
#include <cmath>

namespace {

const char *kBell5 = VORLA_SOURCE_DIR "/optimizer/tests/data/bell5.mps.gz";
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
  EXPECT_LE(w.highestBound, bound + kSlack);  /* a bound never falls back */
  if (c.control == TRNS_MIPRELSTOP) {
    EXPECT_LT(bound, kOptimum - kSlack);  /* the nodes left were below it */
    EXPECT_LE(incumbent - bound, c.value * incumbent + kSlack);
  }
  if (c.status == TRNS_MIP_OPTIMAL && c.control != TRNS_MIPRELSTOP) {
    EXPECT_NEAR(incumbent, kOptimum, kSlack);
    EXPECT_DOUBLE_EQ(bound, incumbent);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, TrnsBestBound,
    ::testing::Values(Stop{"complete search", 0, 0, 0, TRNS_MIP_OPTIMAL},
                      Stop{"gap of 1%", TRNS_MIPRELSTOP, 0.01, 0, TRNS_MIP_OPTIMAL},
                      Stop{"node limit", TRNS_MAXNODE, 300, 0, TRNS_MIP_SOLUTION},
                      Stop{"interrupt", 0, 0, 10, TRNS_MIP_SOLUTION}));
