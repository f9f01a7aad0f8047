/* A node or time limit set while the search runs, from its global-log
 * callback on the search's thread (as a host applies the settings a user
 * types during a search), stops the search soon after, on each
 * path a search of bell5 (MIPLIB 3) takes: preprocessed, preprocessed and
 * watched by a tree observer, and without preprocessing. */
#include "trns_test_util.h"

#include <ctime>

namespace {

const char *kBell5 = VORLA_SOURCE_DIR "/optimizer/tests/data/bell5.mps.gz";

struct Change {
  int control;  /* TRNS_MAXNODE or TRNS_MAXTIME */
  int nodesAt;  /* the callback sets it once the search has this many nodes */
  int setNodes = -1;
  std::clock_t setAt = 0;
};

int changeLimit(TRNSprob p, void *data) {
  Change *c = (Change *)data;
  int nodes = 0;
  TRNSgetintattrib(p, TRNS_NODES, &nodes);
  if (c->setNodes >= 0 || nodes < c->nodesAt) return 0;
  c->setNodes = nodes;
  if (c->control == TRNS_MAXNODE) {
    TRNSsetintcontrol(p, TRNS_MAXNODE, nodes + 50);
  } else {
    /* the search has run for more than a second when the limit comes (the
       search counts the process's processor time: the wait is spent) */
    std::clock_t until = std::clock() + CLOCKS_PER_SEC * 11 / 10;
    while (std::clock() < until) {
    }
    TRNSsetintcontrol(p, TRNS_MAXTIME, 1);
  }
  c->setAt = std::clock();
  return 0;
}

void observeBranch(TRNSprob, void *, int *, int *, double *) {}

struct Path {
  const char *what;
  bool observed;
  int presolve;
};

class TrnsLimits : public TrnsTest, public ::testing::WithParamInterface<std::tuple<Path, int>> {};

}  // namespace

TEST_P(TrnsLimits, ALimitSetDuringTheSearchStopsIt) {
  const Path &path = std::get<0>(GetParam());
  Change c;
  c.control = std::get<1>(GetParam());
  c.nodesAt = 100;
  ASSERT_EQ(TRNSreadprob(p, kBell5, ""), 0) << lasterror();
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_PRESOLVE, path.presolve), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MIPLOG, -1), 0);
  ASSERT_EQ(TRNSaddcbgloballog(p, changeLimit, &c, 0), 0);
  if (path.observed) { ASSERT_EQ(TRNSaddcbchgbranch(p, observeBranch, nullptr, 0), 0); }
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  ASSERT_GE(c.setNodes, c.nodesAt) << path.what << ": the search ended before the limit was set";
  int nodes = intattr(TRNS_NODES), status = intattr(TRNS_MIPSTATUS);
  EXPECT_TRUE(status == TRNS_MIP_SOLUTION || status == TRNS_MIP_NO_SOL_FOUND)
      << path.what << ": not stopped, status " << status << " after " << nodes << " nodes";
  if (c.control == TRNS_MAXNODE) {
    EXPECT_LE(nodes, c.setNodes + 50 + 5) << path.what;
  } else {
    /* a second from the search's start (which may be a later search of
       the root than the one whose callback set it), with room for a loaded
       machine: the whole search takes ten times as long */
    double after = double(std::clock() - c.setAt) / CLOCKS_PER_SEC;
    EXPECT_LT(after, 5.0) << path.what << ": the search went on after its time limit";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TrnsLimits,
    ::testing::Combine(::testing::Values(Path{"preprocessed", false, 1},
                                         Path{"preprocessed and watched", true, 1},
                                         Path{"without preprocessing", false, 0}),
                       ::testing::Values(TRNS_MAXNODE, TRNS_MAXTIME)));
