/* A node or time limit set while the search runs, from its global-log
 * callback on the search's thread (as a host applies the settings a user
 * types during a search), stops the search soon after, on each
 * path a search of bell5 (MIPLIB 3) takes: preprocessed, preprocessed and
 * watched by a tree observer, and without preprocessing. The gap targets
 * and the cutoff set during the search end it as soon as the same setting
 * made before the search ends that. */
#include "test_paths.h"
#include "trns_test_util.h"

#include <cstdio>
#include <ctime>

namespace {

const std::string kBell5Path = std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/bell5.mps.gz";
const char *const kBell5 = kBell5Path.c_str();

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

namespace {

/* A double control and a value that ends a search of bell5 (optimum
 * 8966406.49, root bound about 8.6e6) within a few nodes. */
struct Target {
  const char *name;
  int control;
  double value;
};

struct DblChange {
  Target target;
  int nodesAt;
  int setNodes = -1;
};

int changeTarget(TRNSprob p, void *data) {
  DblChange *c = (DblChange *)data;
  int nodes = 0;
  TRNSgetintattrib(p, TRNS_NODES, &nodes);
  if (c->setNodes >= 0 || nodes < c->nodesAt) return 0;
  c->setNodes = nodes;
  TRNSsetdblcontrol(p, c->target.control, c->target.value);
  return 0;
}

class TrnsTargets : public TrnsTest, public ::testing::WithParamInterface<std::tuple<Path, Target>> {
 protected:
  /* The nodes of a search of bell5 on the path, with the callback given. */
  int searchNodes(const Path &path, DblChange *change) {
    EXPECT_EQ(TRNSreadprob(p, kBell5, ""), 0) << lasterror();
    EXPECT_EQ(TRNSsetintcontrol(p, TRNS_PRESOLVE, path.presolve), 0);
    EXPECT_EQ(TRNSsetintcontrol(p, TRNS_MIPLOG, -1), 0);
    if (change) {
      EXPECT_EQ(TRNSaddcbgloballog(p, changeTarget, change, 0), 0);
    }
    if (path.observed) {
      EXPECT_EQ(TRNSaddcbchgbranch(p, observeBranch, nullptr, 0), 0);
    }
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    return intattr(TRNS_NODES);
  }
};

}  // namespace

TEST_P(TrnsTargets, ATargetSetDuringTheSearchEndsItAsSetBefore) {
  const Path &path = std::get<0>(GetParam());
  const Target &t = std::get<1>(GetParam());
  ASSERT_EQ(TRNSsetdblcontrol(p, t.control, t.value), 0);
  int before = searchNodes(path, nullptr);
  ASSERT_LE(before, 40) << path.what << ", " << t.name << " set before the search";
  TRNSdestroyprob(p);
  ASSERT_EQ(TRNScreateprob(&p), 0);
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  /* the preprocessed search's log callbacks come from the small searches at
     its root first; without preprocessing the main search has 2000 nodes */
  DblChange c{t, path.presolve ? 200 : 2000};
  int nodes = searchNodes(path, &c);
  ASSERT_GE(c.setNodes, c.nodesAt) << path.what << ": the search ended before " << t.name << " was set, "
                                    << nodes << " nodes, status " << intattr(TRNS_MIPSTATUS);
  std::printf("%s, %s: %d nodes set before, set at node %d: %d nodes\n", path.what, t.name, before,
              c.setNodes, nodes);
  EXPECT_LE(nodes, c.setNodes + before + 20)
      << path.what << ": the search went on after " << t.name << " was set at node " << c.setNodes;
  /* an incumbent found before the cutoff is not proven optimal by it */
  if (t.control == TRNS_MIPABSCUTOFF && intattr(TRNS_MIPSOLS) > 0) {
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_SOLUTION) << path.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TrnsTargets,
    ::testing::Combine(::testing::Values(Path{"preprocessed", false, 1},
                                         Path{"preprocessed and watched", true, 1},
                                         Path{"without preprocessing", false, 0}),
                       ::testing::Values(Target{"MIPRELSTOP", TRNS_MIPRELSTOP, 0.5},
                                         Target{"MIPABSSTOP", TRNS_MIPABSSTOP, 3e6},
                                         Target{"MIPABSCUTOFF", TRNS_MIPABSCUTOFF, 8.4e6})));
