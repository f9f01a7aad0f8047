/* The node-LP-solved callback: called once for every node whose LP
 * relaxation was solved to optimality, before optnode, in both the CBC
 * search and the library's own branch and bound. */
#include "trns_test_util.h"

#include <vector>

namespace {

struct Counts {
  int lpSolved = 0, optnode = 0, order = 0, outOfOrder = 0;
  std::vector<int> nodes;
  int lastLpStatus = -1;
};

void on_lpsolved(TRNSprob p, void *data) {
  Counts *c = static_cast<Counts *>(data);
  ++c->lpSolved;
  c->order = 1;
  int node = 0;
  TRNSgetintattrib(p, TRNS_CURRENTNODE, &node);
  c->nodes.push_back(node);
}

void on_optnode(TRNSprob, void *data, int *) {
  Counts *c = static_cast<Counts *>(data);
  ++c->optnode;
  if (c->order != 1) ++c->outOfOrder;
  c->order = 0;
}

int own_solve(TRNSprob, void *, int *, int *, double *, double *, double *, double *) {
  return 0;  /* leaves *status 0: the library solves the node itself */
}

} // namespace

TEST_F(TrnsTest, NodeLpSolvedComesBeforeEveryOptnode) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  for (bool ownSearch : {false, true}) {
    Counts c;
    ASSERT_EQ(TRNSaddcbnodelpsolved(p, on_lpsolved, &c, 0), 0);
    ASSERT_EQ(TRNSaddcboptnode(p, on_optnode, &c, 0), 0);
    if (ownSearch) {
      ASSERT_EQ(TRNSsetintcontrol(p, 8079, 1), 0);  /* one worker: the order is seen */
      ASSERT_EQ(TRNSsetcbsolvenode(p, own_solve, nullptr), 0);
    }
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    double obj = 0;
    TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
    EXPECT_NEAR(obj, 3089, 1e-6) << ownSearch;
    EXPECT_GT(c.lpSolved, 0) << ownSearch;
    EXPECT_EQ(c.lpSolved, c.optnode) << ownSearch;
    EXPECT_EQ(c.outOfOrder, 0) << ownSearch;
    for (int n : c.nodes) EXPECT_GE(n, 1);
    ASSERT_EQ(TRNSremovecbnodelpsolved(p, on_lpsolved, &c), 0);
    ASSERT_EQ(TRNSremovecboptnode(p, on_optnode, &c), 0);
    if (ownSearch) TRNSsetcbsolvenode(p, nullptr, nullptr);
    /* removed: no more calls */
    int before = c.lpSolved;
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    EXPECT_EQ(c.lpSolved, before);
  }
}

/* A node-LP-solved handler alone (no other node callback) is called too:
 * it is a node callback of its own. */
TEST_F(TrnsTest, NodeLpSolvedAloneIsCalled) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  Counts c;
  ASSERT_EQ(TRNSaddcbnodelpsolved(p, on_lpsolved, &c, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 3089, 1e-6);
  EXPECT_GT(c.lpSolved, 0);
  ASSERT_EQ(TRNSremovecbnodelpsolved(p, on_lpsolved, &c), 0);
}
