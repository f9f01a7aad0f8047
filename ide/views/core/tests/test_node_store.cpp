/* The branch-and-bound node store: linking, the in-order list, counters,
   updates, growth and streams in and out of order. */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "node_store.h"
#include "node_streams.h"

using namespace qen;

namespace {

// Builds the report of a node that is still open. The firstBranch given here decides the side on
// which this node's own children will hang, so a test that wants to steer a child sets it on the
// parent.
NodeReport branch(int parent, int node, int firstBranch, const std::string &label = "x") {
  NodeReport r;
  r.parent = parent;
  r.node = node;
  r.type = kNodeOpen;
  r.firstBranch = firstBranch;
  r.label = label;
  r.gap = -12345678;
  return r;
}

// Builds the report of a finished node. It leaves firstBranch at the report's default, so a node
// reported below such a leaf has no side to go to.
NodeReport leaf(int parent, int node, int type, double gap = -12345678) {
  NodeReport r;
  r.parent = parent;
  r.node = node;
  r.type = type;
  r.gap = gap;
  if (type == kNodeSolution) r.solutionNumber = 1;
  return r;
}

// Follows the next links from the head to -1. The bound on the size ends the walk even if a wrong
// link closes a circle, so a broken list fails a comparison instead of hanging the test.
std::vector<int> listOrder(const NodeStore &s) {
  std::vector<int> out;
  for (int n = s.head(); n != -1 && out.size() <= s.capacity(); n = s.record(n).next) out.push_back(n);
  return out;
}

/* in-order of the store's own child links, from the sentinel */
std::vector<int> inOrder(const NodeStore &s) {
  // An independent walk that reads just the child links, to be compared with the list the store
  // keeps by its next links. The flag in each pair tells whether the node's children are already
  // on the stack; the explicit stack also copes with deep trees without recursion.
  std::vector<int> out;
  std::vector<std::pair<int, bool>> stack{{0, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (n == -1) continue;
    if (expanded) {
      out.push_back(n);
      continue;
    }
    // Pushed in reverse, because the last entry is taken first: the down side comes out before the
    // node and the up side after it. Node 1 with 2 down and 3 up gives 2, 1, 3, and the sentinel 0
    // follows.
    stack.push_back({s.record(n).upChild, false});
    stack.push_back({n, true});
    stack.push_back({s.record(n).downChild, false});
  }
  return out;
}

}  // namespace

TEST(NodeStore, FreshStore) {
  NodeStore s;
  EXPECT_EQ(s.capacity(), 32768u);
  EXPECT_EQ(s.highestNumber(), 1);
  EXPECT_EQ(s.maximumDepth(), 1);
  EXPECT_EQ(s.listLength(), 1);
  EXPECT_EQ(s.head(), 0);
  // Number 5 was never reported. Its record can be read and holds the defaults, so stored() is
  // what tells it from a real node; the sentinel 0 counts as stored from the start.
  const NodeRecord &r = s.record(5);
  EXPECT_EQ(r.parent, -1);
  EXPECT_EQ(r.firstBranch, -1);
  EXPECT_EQ(r.solutionNumber, -1);
  EXPECT_EQ(r.gap, 1e20);
  EXPECT_EQ(r.estimatedDegradation, 1e40);
  EXPECT_EQ(r.screenX, -10);
  EXPECT_FALSE(s.stored(5));
  EXPECT_TRUE(s.stored(0));
}

TEST(NodeStore, RootWithAnyParentHangsBelowTheSentinel) {
  NodeStore s;
  // Parent 77 does not exist, yet node 1 does not wait for it: its parent becomes the sentinel 0.
  s.add(branch(77, 1, 0));
  EXPECT_EQ(s.record(1).parent, 0);
  EXPECT_EQ(s.record(0).downChild, 1);
  EXPECT_EQ(s.record(1).depth, 1);
  EXPECT_EQ(listOrder(s), (std::vector<int>{1, 0}));
  EXPECT_EQ(s.highestNumber(), 1);
}

TEST(NodeStore, ChildrenGoToTheFirstBranchSideFirst) {
  // The parent's values 0 and 2 send its first reported child down, 1 and 3 send it up, and the
  // second child takes the free side. With 1, node 2 goes up and 3 down, so the list reads 3, 1,
  // 2, 0.
  struct Case { int firstBranch; std::vector<int> order; int down, up; } cases[] = {
    {0, {2, 1, 3, 0}, 2, 3}, {2, {2, 1, 3, 0}, 2, 3},
    {1, {3, 1, 2, 0}, 3, 2}, {3, {3, 1, 2, 0}, 3, 2},
  };
  for (const Case &k : cases) {
    NodeStore s;
    s.add(branch(0, 1, k.firstBranch));
    s.add(branch(1, 2, 0));
    s.add(branch(1, 3, 0));
    EXPECT_EQ(listOrder(s), k.order) << k.firstBranch;
    EXPECT_EQ(s.record(1).downChild, k.down);
    EXPECT_EQ(s.record(1).upChild, k.up);
    EXPECT_EQ(s.record(2).depth, 2);
    // A node is not counted among its own descendants: two are below node 1, and three below the
    // sentinel.
    EXPECT_EQ(s.record(1).descendants, 2);
    EXPECT_EQ(s.record(0).descendants, 3);
    EXPECT_EQ(s.maximumDepth(), 2);
    EXPECT_EQ(s.highestNumber(), 3);
  }
}

TEST(NodeStore, NoFirstBranchLeavesTheChildUnlinkedAndTheListWhole) {
  NodeStore s;
  s.add(branch(0, 1, 0));
  s.add(leaf(1, 2, kNodeSolution, 0.5));  /* first branch -1 */
  s.add(branch(2, 3, 0));                 /* stored, not linked */
  s.add(branch(3, 4, 0));                 /* below an unlinked node */
  // Being stored and being linked are separate: nodes 3 and 4 count as stored, but 3 keeps the
  // parent -1 and neither appears in the list.
  EXPECT_TRUE(s.stored(3));
  EXPECT_TRUE(s.stored(4));
  EXPECT_EQ(s.record(3).parent, -1);
  /* the list still starts at the leftmost linked node */
  EXPECT_EQ(listOrder(s), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(listOrder(s), inOrder(s));
}

TEST(NodeStore, ThirdChildTakesTheOtherSideAndTheListStaysWhole) {
  NodeStore s;
  s.add(branch(0, 1, 0));
  s.add(branch(1, 2, 0));
  s.add(branch(1, 3, 0));
  s.add(branch(1, 4, 0));
  // Node 4 finds both sides taken and replaces 3 as the up child. Node 3 loses that link but keeps
  // its place in the list, right after 4, and still counts as a descendant.
  EXPECT_EQ(s.record(1).downChild, 2);
  EXPECT_EQ(s.record(1).upChild, 4);
  EXPECT_EQ(listOrder(s), (std::vector<int>{2, 1, 4, 3, 0}));
  EXPECT_EQ(s.record(1).descendants, 3);
}

TEST(NodeStore, CountersReachEveryAncestor) {
  NodeStore s;
  s.add(branch(0, 1, 0));
  s.add(branch(1, 2, 1));
  s.add(leaf(2, 3, kNodeSolution, 0.1));
  s.add(leaf(2, 4, kNodeCutoff));
  s.add(leaf(1, 5, kNodeInfeasible));
  // Node 2 has the solution 3 and the cutoff 4 below it. Node 1 repeats both counts and adds the
  // infeasible node 5, which hangs directly below it.
  EXPECT_EQ(s.record(2).solutions, 1);
  EXPECT_EQ(s.record(2).cutoff, 1);
  EXPECT_EQ(s.record(1).solutions, 1);
  EXPECT_EQ(s.record(1).cutoff, 1);
  EXPECT_EQ(s.record(1).infeasible, 1);
  EXPECT_EQ(s.record(1).descendants, 4);
  EXPECT_FALSE(s.record(3).open);
  EXPECT_TRUE(s.record(2).open);
  EXPECT_EQ(s.storedCount(), 5);
}

TEST(NodeStore, SolutionReportedAgainUpdatesOnlyWithABetterGap) {
  NodeStore s;
  s.add(branch(0, 1, 0));
  NodeReport r = leaf(1, 2, kNodeSolution, 0.5);
  r.bestSolution = 10;
  s.add(r);
  // A smaller gap is better. The report with 0.7 is dropped as a whole, so its bestSolution of 11
  // does not get in either; the one with 0.2 replaces the values.
  NodeReport worse = r;
  worse.gap = 0.7;
  worse.bestSolution = 11;
  s.add(worse);
  EXPECT_EQ(s.record(2).bestSolution, 10);
  EXPECT_EQ(s.record(2).gap, 0.5);
  NodeReport better = r;
  better.gap = 0.2;
  better.bestSolution = 9;
  better.solutionNumber = 3;
  s.add(better);
  EXPECT_EQ(s.record(2).bestSolution, 9);
  EXPECT_EQ(s.record(2).solutionNumber, 3);
  EXPECT_EQ(s.record(2).type, kNodeSolution);
  EXPECT_FALSE(s.record(2).open);
  /* a node reported again keeps its type and its place */
  s.add(leaf(1, 2, kNodeCutoff));
  EXPECT_EQ(s.record(2).type, kNodeSolution);
  EXPECT_EQ(listOrder(s), (std::vector<int>{2, 1, 0}));
  // Five reports came in for two nodes; a repeat does not raise the count.
  EXPECT_EQ(s.storedCount(), 2);
}

TEST(NodeStore, LabelsAreCutAndTrimmed) {
  // The label is cut to 63 characters before the blanks at its end go. In the last case the cut
  // leaves 62 letters and one blank, and trimming then leaves 62; trimming first would leave that
  // blank at the end.
  struct Case { std::string in, out; } cases[] = {
    {"x(3)   ", "x(3)"}, {"   ", ""}, {std::string(70, 'a'), std::string(63, 'a')},
    {std::string(62, 'b') + "  c", std::string(62, 'b')},
  };
  for (const Case &k : cases) EXPECT_EQ(nodeLabel(k.in), k.out);
  NodeStore s;
  s.add(branch(0, 1, 0, "y  "));
  EXPECT_EQ(s.record(1).label, "y");
}

TEST(NodeStore, ProblemsAreColouredInTheOrderOfTheirFirstReport) {
  // The variables serve only as distinct addresses that identify the problems. The one given to
  // startSearch takes the first colour; b is reported before a and so gets the second.
  int main = 0, a = 0, b = 0;
  NodeStore s;
  s.startSearch(&main);
  NodeReport r = branch(0, 1, 0);
  r.problem = &main;
  s.add(r);
  r = branch(1, 2, 0);
  r.problem = &b;
  s.add(r);
  r = branch(1, 3, 0);
  r.problem = &a;
  s.add(r);
  EXPECT_EQ(s.record(1).colour, (Rgb{0, 0, 0}));
  EXPECT_EQ(s.record(2).colour, (Rgb{0xff, 0xff, 0xff}));
  EXPECT_EQ(s.record(3).colour, (Rgb{0, 0, 0xff}));
  EXPECT_EQ(NodeStore::paletteColour(8), NodeStore::paletteColour(0));
}

TEST(NodeStore, NumbersBeyondTheArrayGrowIt) {
  NodeStore s;
  s.add(branch(0, 1, 0));
  s.add(branch(1, 32760, 0));
  // 32760 would still fit into 32768 records, but the store grows already, as it keeps some room
  // above the highest number.
  EXPECT_EQ(s.capacity(), 65536u);
  s.add(branch(32760, 200000, 0));
  EXPECT_GE(s.capacity(), 200010u);
  EXPECT_EQ(s.capacity() % 32768, 0u);
  // Depth 3 needs the records of nodes 1 and 32760 to have survived the growth.
  EXPECT_EQ(s.record(200000).depth, 3);
  EXPECT_EQ(s.highestNumber(), 200000);
  s.reset();
  EXPECT_EQ(s.capacity(), 32768u);
  EXPECT_EQ(s.highestNumber(), 1);
  EXPECT_FALSE(s.stored(200000));
}

TEST(NodeStore, AGrowthThatFailsShowsNoTreeAndDropsTheReport) {
  NodeStore s;
  s.add(branch(0, 1, 0));
  s.add(branch(1, 2, 0));
  s.add(branch(1, NodeStore::kMaxNodeNumber + 1, 0));
  EXPECT_EQ(s.highestNumber(), 1);
  // A fresh store has a list of length 1 for its sentinel, so 0 is a different state from an empty
  // tree. The two nodes placed before still count as stored.
  EXPECT_EQ(s.listLength(), 0);
  EXPECT_EQ(s.storedCount(), 2);
}

TEST(NodeStore, NumbersBelowOneAreIgnored) {
  NodeStore s;
  // Number 0 belongs to the sentinel, so a report must not overwrite it. Such reports are not kept
  // waiting either.
  s.add(branch(0, 0, 0));
  s.add(branch(0, -3, 0));
  EXPECT_EQ(s.storedCount(), 0);
  EXPECT_EQ(s.pendingCount(), 0u);
  EXPECT_EQ(s.record(0).downChild, -1);
}

TEST(NodeStore, ChildBeforeItsParentWaitsThenIsPlaced) {
  NodeStore s;
  s.add(branch(0, 1, 1));
  s.add(branch(2, 4, 0));   /* grandchild first */
  s.add(branch(2, 5, 0));
  EXPECT_EQ(s.pendingCount(), 2u);
  EXPECT_FALSE(s.stored(4));
  s.add(branch(1, 3, 0));   /* a lower number than the waiting ones */
  s.add(branch(1, 2, 0));
  // The arrival of node 2 releases both waiting children at once; node 3 did not, since neither
  // names it as parent.
  EXPECT_EQ(s.pendingCount(), 0u);
  EXPECT_EQ(s.record(4).parent, 2);
  EXPECT_EQ(s.record(5).parent, 2);
  EXPECT_EQ(s.record(4).depth, 3);
  EXPECT_EQ(listOrder(s), inOrder(s));
  EXPECT_EQ(s.storedCount(), 5);
}

TEST(NodeStore, ChainReportedDeepestFirstIsPlacedWhenTheRootArrives) {
  NodeStore s;
  // Each report names a parent that has not come yet, so all 49 wait, and the root then releases
  // the whole chain. Each node hangs on the down side, which makes the deepest one, 50, the head.
  for (int i = 50; i >= 2; --i) s.add(branch(i - 1, i, 0));
  EXPECT_EQ(s.pendingCount(), 49u);
  s.add(branch(0, 1, 0));
  EXPECT_EQ(s.pendingCount(), 0u);
  EXPECT_EQ(s.storedCount(), 50);
  EXPECT_EQ(s.maximumDepth(), 50);
  EXPECT_EQ(s.head(), 50);
  EXPECT_EQ(listOrder(s).size(), 51u);
}

TEST(NodeStore, MissingParentStaysWaitingAndTheRestIsPlaced) {
  NodeStore s;
  s.add(branch(0, 1, 0));
  s.add(branch(1, 2, 0));
  s.add(branch(9, 10, 0));   /* 9 never comes */
  s.add(branch(10, 11, 0));
  s.add(branch(1, 3, 0));
  // Node 11 waits for 10, which itself waits for 9, so one missing parent holds back two reports.
  EXPECT_EQ(s.pendingCount(), 2u);
  EXPECT_EQ(s.storedCount(), 3);
  EXPECT_FALSE(s.stored(10));
  EXPECT_EQ(listOrder(s), (std::vector<int>{2, 1, 3, 0}));
  /* waiting reports live across a reset, and a new search drops them */
  s.reset();
  EXPECT_EQ(s.pendingCount(), 2u);
  s.startSearch(nullptr);
  EXPECT_EQ(s.pendingCount(), 0u);
}

/* Whatever the order of the reports, every node is placed below the parent
   the stream gives it, the list is the in-order walk of the tree and the
   counters equal the stream's. */
TEST(NodeStore, RandomTreesInAnyOrder) {
  struct Case { int nodes; unsigned seed; bool shuffle; } cases[] = {
    {1, 1, false}, {2, 2, true}, {300, 3, false}, {300, 4, true}, {5000, 5, true},
  };
  for (const Case &k : cases) {
    GeneratedTree t = randomTree(k.nodes, k.seed);
    std::vector<NodeReport> stream = k.shuffle ? shuffled(t.reports, k.seed) : t.reports;
    NodeStore s;
    for (const NodeReport &r : stream) s.add(r);
    SCOPED_TRACE(k.nodes);
    EXPECT_EQ(s.pendingCount(), 0u);
    EXPECT_EQ(s.storedCount(), k.nodes);
    int solutions = 0, cutoff = 0, infeasible = 0;
    for (int i = 1; i <= k.nodes; ++i) {
      const NodeRecord &r = s.record(i);
      ASSERT_TRUE(s.stored(i));
      ASSERT_EQ(r.parent, t.parent[i]) << i;
      ASSERT_EQ(r.depth, t.depth[i]) << i;
      // The generator's size includes the node itself, hence the minus one.
      ASSERT_EQ(r.descendants, t.size[i] - 1) << i;
      std::vector<int> kids;
      for (int c : {r.downChild, r.upChild}) if (c != -1) kids.push_back(c);
      std::vector<int> want = t.children[i];
      // Which child comes first decides the sides, and a shuffled stream changes that, so the
      // children are compared as a set.
      std::sort(kids.begin(), kids.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(kids, want) << i;
      if (i == 1) continue; /* the root's counters are of the nodes below it */
      solutions += r.type == kNodeSolution, cutoff += r.type == kNodeCutoff, infeasible += r.type == kNodeInfeasible;
    }
    EXPECT_EQ(s.record(1).solutions, solutions);
    EXPECT_EQ(s.record(1).cutoff, cutoff);
    EXPECT_EQ(s.record(1).infeasible, infeasible);
    std::vector<int> order = listOrder(s);
    EXPECT_EQ(order.size(), (size_t)k.nodes + 1);
    EXPECT_EQ(order, inOrder(s));
  }
}

TEST(NodeStore, HundredThousandNodesInRandomOrderStayFast) {
  const int n = 100000;
  GeneratedTree t = randomTree(n, 42);
  std::vector<NodeReport> stream = shuffled(t.reports, 7);
  NodeStore s;
  // Only the adding is timed; generating and shuffling the tree happen before the clock starts.
  auto t0 = std::chrono::steady_clock::now();
  for (const NodeReport &r : stream) s.add(r);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(s.storedCount(), n);
  EXPECT_EQ(s.pendingCount(), 0u);
  EXPECT_EQ(s.record(1).descendants, n - 1);
  EXPECT_EQ(listOrder(s).size(), (size_t)n + 1);
  /* a scan of all records per report would take minutes here */
  EXPECT_LT(seconds, 5.0);
}
