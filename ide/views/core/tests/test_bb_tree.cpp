/* The branch-and-bound tree view: layout, painting, zoom, overview, hit
   tests, node texts, highlighting, thinning, and a writer thread adding
   nodes while the view lays out and paints. */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bb_tree.h"
#include "node_streams.h"

using namespace qen;

namespace {

// One recorded drawing call. Every kind shares the rectangle r: a line keeps its two end points in
// it unsorted, so right may be less than left, and a centred text keeps its point as an empty
// rectangle whose top is the text's y.
struct Op {
  enum Kind { kFill, kFrame, kDotted, kLine, kPixel, kText, kWrapped } kind;
  TreeRect r;
  Rgb c;
  std::string text;
  // Only frame() passes a width of its own; the other calls record 1.
  int pen = 1;
};

// Stands in for the screen and draws nothing. The list grows from one paint to the next, so a test
// that counts or indexes operations clears it before the paint it wants to look at.
class RecordingCanvas : public TreeCanvas {
public:
  std::vector<Op> ops;
  void fill(const TreeRect &r, Rgb c) override { ops.push_back({Op::kFill, r, c, "", 1}); }
  void frame(const TreeRect &r, Rgb c, int pen) override { ops.push_back({Op::kFrame, r, c, "", pen}); }
  void dottedFrame(const TreeRect &r, Rgb c) override { ops.push_back({Op::kDotted, r, c, "", 1}); }
  void line(TreePoint a, TreePoint b, Rgb c) override { ops.push_back({Op::kLine, {a.x, a.y, b.x, b.y}, c, "", 1}); }
  void pixel(TreePoint p, Rgb c) override { ops.push_back({Op::kPixel, {p.x, p.y, p.x + 1, p.y + 1}, c, "", 1}); }
  void textCentred(TreePoint p, const std::string &s, Rgb c) override {
    ops.push_back({Op::kText, {p.x, p.y, p.x, p.y}, c, s, 1});
  }
  void textWrapped(const TreeRect &r, const std::string &s, Rgb c) override {
    ops.push_back({Op::kWrapped, r, c, s, 1});
  }
  // Matches the exact rectangle as well as the colour, so a box that is off by one pixel counts as
  // missing.
  int countFill(const TreeRect &r, Rgb c) const {
    int n = 0;
    for (const Op &o : ops) n += o.kind == Op::kFill && o.r == r && o.c == c;
    return n;
  }
  int countFillColour(Rgb c) const {
    int n = 0;
    for (const Op &o : ops) n += o.kind == Op::kFill && o.c == c;
    return n;
  }
};

// Records what the view asks of its window. Timers are noted but do not run, so a test has to call
// timer() itself to play their expiry, and tooltipExists() answers true throughout.
class RecordingSink : public BbTreeSink {
public:
  int repaints = 0, focus = 0, hides = 0;
  std::vector<std::pair<int, int>> started;
  std::vector<int> stopped;
  std::string tip, detailsTitle, details;
  TreePoint tipAt;
  void repaint() override { ++repaints; }
  void takeFocus() override { ++focus; }
  void startTimer(int id, int ms) override { started.push_back({id, ms}); }
  void stopTimer(int id) override { stopped.push_back(id); }
  void showTooltip(const std::string &text, TreePoint mouse) override { tip = text, tipAt = mouse; }
  // Clearing the text lets tip hold what is on show now, while hides keeps the running count.
  void hideTooltip() override { ++hides; tip.clear(); }
  bool tooltipExists() override { return true; }
  void showDetails(const std::string &title, const std::string &text) override { detailsTitle = title, details = text; }
};

// Builds a report for an ordinary branching node. The type stays at the report's default, which
// the highlighting test reads back as kNodeOpen. A firstBranch of 1 shows up in the node texts as
// UP and 0 as DOWN.
NodeReport branch(int parent, int node, int firstBranch, const std::string &label = "x") {
  NodeReport r;
  r.parent = parent;
  r.node = node;
  r.firstBranch = firstBranch;
  r.label = label;
  r.gap = -12345678;
  return r;
}

// With a margin of 10 pixels on every side this leaves a drawing area of 200 by 100, which makes
// the steps between nodes round numbers.
const TreeRect kClient{0, 0, 220, 120};

// The coordinates are results of painting, so call this after a paint. They are copied out inside
// withStore, so no reference to a record leaves the callback.
TreePoint screen(BbTreeView &v, int n) {
  return v.withStore([n](NodeStore &s) { return TreePoint{s.record(n).screenX, s.record(n).screenY}; });
}

// Counts occurrences of the text anywhere, not just at line starts; callers get whole lines by
// putting the newline into the search text. The heading of a node text has no newline before it
// and so is not counted.
int countLines(const std::string &s, const std::string &start) {
  int n = 0;
  for (size_t at = s.find(start); at != std::string::npos; at = s.find(start, at + 1)) ++n;
  return n;
}

}  // namespace

// The message depends on the number of nodes and not on an empty store alone: a lone root still
// gives just the background and the text, and the second node makes the message go away. The very
// first paint covers a view without any node.
TEST(BbTree, OnlyTheRootShowsTheEmptyMessage) {
  BbTreeView v;
  RecordingCanvas c;
  v.paint(c, kClient);
  v.addNode(branch(0, 1, 0));
  c.ops.clear();
  v.paint(c, kClient);
  ASSERT_EQ(c.ops.size(), 2u);
  EXPECT_EQ(c.ops[0].kind, Op::kFill);
  EXPECT_EQ(c.ops[0].c, BbTreeView::kBackground);
  EXPECT_EQ(c.ops[1].kind, Op::kWrapped);
  EXPECT_EQ(c.ops[1].text, "No search tree is available");
  v.addNode(branch(1, 2, 0));
  c.ops.clear();
  v.paint(c, kClient);
  for (const Op &o : c.ops) EXPECT_NE(o.kind, Op::kWrapped);
}

TEST(BbTree, InOrderLayoutPlacesNodesByPositionAndDepth) {
  BbTreeView v;
  v.addNode(branch(0, 1, 0));
  v.addNode(branch(1, 2, 0));
  v.addNode(branch(1, 3, 0));
  RecordingCanvas c;
  v.paint(c, kClient);
  /* drawing area 200 x 100; list 2, 1, 3, sentinel: x step 50, y step 50 */
  struct Case { int node, position, x, y; } cases[] = {{2, 0, 10, 110}, {1, 1, 60, 60}, {3, 2, 110, 110}};
  // Position sets x and depth sets y: x = 10 + 50 * position and y = 60 + 50 * depth. Node 3 at
  // position 2 and depth 1 lands on (110, 110).
  for (const Case &k : cases) {
    EXPECT_EQ(v.withStore([&](NodeStore &s) { return s.record(k.node).position; }), k.position);
    TreePoint p = screen(v, k.node);
    EXPECT_EQ(p.x, k.x) << k.node;
    EXPECT_EQ(p.y, k.y) << k.node;
  }
  // Three nodes and the sentinel. The sentinel counts in the length, and so also in the x step of
  // 200 / 4 = 50.
  EXPECT_EQ(v.withStore([](NodeStore &s) { return s.listLength(); }), 4);
  /* parent lines, the newest nodes framed in fading blue */
  int lines = 0;
  for (const Op &o : c.ops) lines += o.kind == Op::kLine;
  EXPECT_EQ(lines, 2);
  bool frame1 = false, frame3 = false;
  for (const Op &o : c.ops) {
    // The pen width of 3 tells the frames of recent nodes from other frames. Each frame reaches
    // two pixels around its node's centre; node 1, two numbers older than node 3, has faded from
    // 255 to 235.
    if (o.kind != Op::kFrame || o.pen != 3) continue;
    if (o.r == TreeRect{58, 58, 62, 62}) frame1 = o.c == Rgb{0, 0, 235};
    if (o.r == TreeRect{108, 108, 112, 112}) frame3 = o.c == Rgb{0, 0, 255};
  }
  EXPECT_TRUE(frame1);
  EXPECT_TRUE(frame3);
}

// The first child to arrive goes to the left of its parent and the second to the right, whatever
// their numbers. Node 3 therefore comes before node 1 and the later node 2 ends at position 2. The
// paint in between matters, because it has already given out positions that the late node makes
// stale.
TEST(BbTree, NodesLinkedOutOfOrderAreLaidOutAgain) {
  BbTreeView v;
  v.addNode(branch(0, 1, 0));
  v.addNode(branch(1, 3, 0));
  RecordingCanvas c;
  v.paint(c, kClient);
  v.addNode(branch(1, 2, 0)); /* below the highest number */
  v.paint(c, kClient);
  EXPECT_EQ(v.withStore([](NodeStore &s) { return s.record(2).position; }), 2);
  EXPECT_EQ(v.withStore([](NodeStore &s) { return s.listLength(); }), 4);
}

TEST(BbTree, HitTestFindsDrawnNodesWithinTheirBox) {
  BbTreeView v;
  v.addNode(branch(0, 1, 0));
  v.addNode(branch(1, 2, 0));
  v.addNode(branch(1, 3, 0));
  // Hit testing works on the coordinates and drawn flags left by the last paint, so stored nodes
  // cannot be found before one.
  EXPECT_EQ(v.nodeAt({60, 60}), -1); /* nothing drawn yet */
  RecordingCanvas c;
  v.paint(c, kClient);
  struct Case { TreePoint p; int node; } cases[] = {
    {{60, 60}, 1}, {{61, 62}, 1}, {{59, 58}, 1}, {{62, 60}, -1}, {{60, 63}, -1}, {{110, 109}, 3}, {{10, 110}, 2},
  };
  // The box is narrower than it is high: one pixel sideways still hits and two miss, while two
  // pixels down still hit and three miss.
  for (const Case &k : cases) EXPECT_EQ(v.nodeAt(k.p), k.node) << k.p.x << "," << k.p.y;
}

// The tree is 1 with the children 2 and 3, and 4 below 3. The root branches UP first, so its first
// child 2 is reached by UP and its second child 3 by DOWN. Node 1 counts all three nodes below it,
// the grandchild included, and the text of each closed node leaves out the lines that do not apply
// to its kind.
TEST(BbTree, NodeTexts) {
  BbTreeView v;
  NodeReport root = branch(0, 1, 1, "y");
  root.branchingValue = 2.5;
  root.estimatedDegradation = 3;
  root.relaxedObjective = 4;
  root.bestBound = 5;
  root.bestSolution = 6;
  v.addNode(root);
  NodeReport sol;
  // The gap is stored as a signed fraction and shown as a percentage without its sign: -0.25
  // becomes 25%.
  sol.parent = 1, sol.node = 2, sol.type = kNodeSolution, sol.gap = -0.25, sol.solutionNumber = 2;
  sol.bestSolution = 7, sol.bestBound = 5, sol.relaxedObjective = 1e-9;
  v.addNode(sol);
  NodeReport cut = branch(1, 3, 0);
  cut.type = kNodeCutoff, cut.relaxedObjective = 8, cut.bestBound = 5, cut.bestSolution = 7;
  v.addNode(cut);
  NodeReport inf = branch(3, 4, 0);
  inf.type = kNodeInfeasible;
  v.addNode(inf);
  // Set after the nodes are in and still applied to them: node 2's relaxed objective of 1e-9 lies
  // below 1e-6 and is shown as 0.
  v.setZeroTolerance(1e-6);
  struct Case { int node; std::string text; } cases[] = {
    {1, "Node 1, Depth: 0, first branches UP on y=2.5\nEstimated degradation: 3\nRelaxed objective: 4\n"
        "Current best bound: 5\nCurrent best solution: 6\n3 descendants: 1 cutoff, 1 infeasible, 1 solution(s)."
        "\n\nPredecessors:\n"},
    {2, "Node 2, Depth: 1\nEstimated degradation: 1e+40\nRelaxed objective: 0\nCurrent best bound: 5\n"
        "Current best solution: 7\nSolution #2 = 7 (gap = 25%)\n\nPredecessors:\n\nNode 1, Depth: 0, UP on y=2.5"},
    {3, "Node 3, Depth: 1\nRelaxed objective: 8\nCurrent best bound: 5\nCurrent best solution: 7\n--Cutoff--"
        "\n\nPredecessors:\n\nNode 1, Depth: 0, DOWN on y=2.5"},
    {4, "Node 4, Depth: 2\n--Infeasible--\n\nPredecessors:\n\nNode 1, Depth: 0, DOWN on y=2.5"
        "\nNode 3, Depth: 1, DOWN on x=0"},
  };
  for (const Case &k : cases) EXPECT_EQ(v.nodeText(k.node, true), k.text) << k.node;
  // A number that was not stored gives an empty text, not an error.
  EXPECT_EQ(v.nodeText(99, true), "");
  /* a third child took the up link of node 1 from node 3: its path is unknown */
  v.addNode(branch(1, 5, 0));
  // Node 4 still finds node 1 through the parent numbers, but node 1 no longer links back to node
  // 3, so the direction that read DOWN above cannot be told any more.
  EXPECT_NE(v.nodeText(4, true).find("\nNode 1, Depth: 0, UNKNOWN on y=2.5"), std::string::npos);
}

// The root is itself an open node; the word comes from both its children being finished. The paint
// comes before the text is read: NodeTexts has a root whose descendants are finished too, but it
// does not paint and expects no such line.
TEST(BbTree, ClosedNodesSayInactive) {
  BbTreeView v;
  v.addNode(branch(0, 1, 0));
  NodeReport a = branch(1, 2, 0), b = branch(1, 3, 0);
  a.type = kNodeCutoff, b.type = kNodeInfeasible;
  v.addNode(a);
  v.addNode(b);
  RecordingCanvas c;
  v.paint(c, kClient);
  EXPECT_NE(v.nodeText(1, true).find("\nINACTIVE\n2 descendants: 1 cutoff, 1 infeasible, 0 solution(s)."),
            std::string::npos);
}

TEST(BbTree, TooltipListsNineRecentPredecessorsTheDetailsAll) {
  BbTreeView v;
  v.addNode(branch(0, 1, 0, "x(1)"));
  // A single chain, each node the child of the one before, so node i has depth i - 1 and i - 1
  // predecessors.
  for (int i = 2; i <= 15; ++i) v.addNode(branch(i - 1, i, 0, "x(" + std::to_string(i) + ")"));
  // The second argument asks for the shortened list. Of node 15's 14 predecessors the tooltip
  // keeps the nearest nine, 6 to 14, and puts dots in place of 1 to 5.
  std::string tip = v.nodeText(15, true), all = v.nodeText(15, false);
  EXPECT_EQ(tip.rfind("Node 15, Depth: 14, first branches DOWN on x(15)=0", 0), 0u);
  EXPECT_NE(tip.find("Predecessors:\n...\nNode 6, Depth: 5, DOWN on x(6)=0"), std::string::npos);
  EXPECT_EQ(countLines(tip, "\nNode "), 9);
  EXPECT_EQ(countLines(all, "\nNode "), 14);
  EXPECT_EQ(all.find("..."), std::string::npos);
  EXPECT_NE(all.find("Predecessors:\n\nNode 1, Depth: 0, DOWN on x(1)=0\nNode 2,"), std::string::npos);
  /* depth 10 and less: no dots, all listed */
  std::string short10 = v.nodeText(10, true);
  EXPECT_EQ(short10.find("..."), std::string::npos);
  EXPECT_EQ(countLines(short10, "\nNode "), 9);
}

TEST(BbTree, MouseShowsTooltipsAndDoubleClickShowsDetails) {
  RecordingSink sink;
  BbTreeView v(&sink);
  v.addNode(branch(0, 1, 0));
  v.addNode(branch(1, 2, 0));
  NodeReport sol;
  sol.parent = 1, sol.node = 3, sol.type = kNodeSolution, sol.gap = 0.1, sol.solutionNumber = 1;
  v.addNode(sol);
  // One solution is announced here, apart from the node that carries it.
  v.setSolutionInfo(1, 0);
  RecordingCanvas c;
  v.paint(c, kClient);
  v.mouseMove({60, 61}, false, false);
  EXPECT_EQ(v.tooltipNode(), 1);
  EXPECT_EQ(sink.tip.rfind("Node 1, Depth: 0", 0), 0u);
  EXPECT_EQ(sink.tipAt.x, 60);
  v.leftDouble({60, 61});
  EXPECT_EQ(sink.detailsTitle, "Node 1");
  EXPECT_NE(sink.details.find("\r\n"), std::string::npos);
  // The details use \r\n throughout. The node text has an empty line before its predecessors, so a
  // newline left unconverted there would show up as two in a row.
  EXPECT_EQ(sink.details.find("\n\n"), std::string::npos);
  /* a solution node's tooltip shows the solution numbers */
  v.mouseMove({110, 110}, false, false);
  EXPECT_EQ(v.tooltipNode(), 3);
  EXPECT_TRUE(v.solutionNumbersShown());
  c.ops.clear();
  v.paint(c, kClient);
  bool number = false;
  // The number is centred on a point 23 pixels above the node, here at y = 87.
  for (const Op &o : c.ops) number |= o.kind == Op::kText && o.text == "1" && o.r.top == 110 - 23;
  EXPECT_TRUE(number);
  /* a held button or nothing below hides it */
  v.mouseMove({150, 20}, false, false);
  EXPECT_EQ(v.tooltipNode(), -1);
  EXPECT_FALSE(v.solutionNumbersShown());
  EXPECT_GE(sink.hides, 1);
}

TEST(BbTree, SolutionBoxesAndColours) {
  BbTreeView v;
  v.addNode(branch(0, 1, 0));
  NodeReport a;
  a.parent = 1, a.node = 2, a.type = kNodeSolution, a.gap = 0.1, a.solutionNumber = 1, a.bestSolution = 20;
  // The second solution differs in node, number and value. Its value of 10 equals the best value
  // passed to setSolutionInfo below, which is what earns it the larger box.
  NodeReport b = a;
  b.node = 3, b.solutionNumber = 2, b.bestSolution = 10;
  v.addNode(a);
  v.addNode(b);
  v.setSolutionInfo(2, 10);
  RecordingCanvas c;
  v.paint(c, kClient);
  TreePoint pa = screen(v, 2), pb = screen(v, 3);
  /* the best solution 12 by 12, the other 8 by 8; green (k * 100 / n - 101) mod 256 */
  EXPECT_EQ(c.countFill({pa.x - 4, pa.y - 4, pa.x + 4, pa.y + 4}, Rgb{0, 205, 0}), 1);
  // Solution 2 of 2 gives 100 - 101 = -1, which wraps to 255; solution 1 of 2 gives 50 - 101 =
  // -51, which wraps to 205.
  EXPECT_EQ(c.countFill({pb.x - 6, pb.y - 6, pb.x + 6, pb.y + 6}, Rgb{0, 255, 0}), 1);
}

TEST(BbTree, HighlightMarksLabelsBlinksAndHidesFinishedNodes) {
  RecordingSink sink;
  BbTreeView v(&sink);
  v.addNode(branch(0, 1, 0, "x(1)"));
  v.addNode(branch(1, 2, 0, "x(2)"));
  NodeReport cut = branch(1, 3, 0, "x(2)");
  cut.type = kNodeCutoff;
  v.addNode(cut);
  v.highlight("x(2)");
  // The highlight is a flag added to the node's type, so the kind underneath survives and can be
  // restored. Code that compares types has to allow for it.
  EXPECT_EQ(v.withStore([](NodeStore &s) { return s.record(2).type; }), kNodeOpen + kHighlighted);
  EXPECT_EQ(v.withStore([](NodeStore &s) { return s.record(3).type; }), kNodeCutoff + kHighlighted);
  EXPECT_EQ(v.withStore([](NodeStore &s) { return s.record(1).type; }), kNodeOpen);
  ASSERT_EQ(sink.started.size(), 1u);
  EXPECT_EQ(sink.started[0], (std::pair<int, int>{BbTreeView::kHighlightTimer, 200}));
  RecordingCanvas c;
  v.paint(c, kClient);
  TreePoint p2 = screen(v, 2);
  // The highlight box alternates in size as well as in colour: 3 by 3 pixels in yellow, 5 by 5 in
  // blue.
  EXPECT_EQ(c.countFill({p2.x - 1, p2.y - 1, p2.x + 2, p2.y + 2}, BbTreeView::kYellow), 1);
  EXPECT_EQ(c.countFillColour(BbTreeView::kYellow), 1); /* the cut-off node is not drawn */
  // Plays one expiry of the 200 ms timer, which switches the colour; the new box appears with the
  // next paint.
  v.timer(BbTreeView::kHighlightTimer);
  EXPECT_EQ(v.highlightColour(), BbTreeView::kBlue);
  c.ops.clear();
  v.paint(c, kClient);
  EXPECT_EQ(c.countFill({p2.x - 2, p2.y - 2, p2.x + 3, p2.y + 3}, BbTreeView::kBlue), 1);
  /* an empty text removes every highlight and starts no timer */
  v.highlight("");
  EXPECT_EQ(v.withStore([](NodeStore &s) { return s.record(3).type; }), kNodeCutoff);
  EXPECT_EQ(sink.started.size(), 1u);
  EXPECT_GE(sink.stopped.size(), 2u);
}

// One gesture after another on the same view, so the order counts. A left button release either
// zooms, after a drag down and to the right, or starts the click timer; the zoom is left only when
// that timer expires without a double click.
TEST(BbTree, ZoomDragClickAndDoubleClick) {
  RecordingSink sink;
  BbTreeView v(&sink);
  GeneratedTree t = randomTree(200, 9);
  for (const NodeReport &r : t.reports) v.addNode(r);
  const TreeRect client{0, 0, 420, 320};
  RecordingCanvas c;
  v.paint(c, client);

  /* a drag up or to the left never zooms: it starts the click timer */
  v.leftDown({200, 200});
  v.mouseMove({100, 100}, true, false);
  v.leftUp({100, 100});
  EXPECT_EQ(v.zoomMode(), 0);
  EXPECT_EQ(sink.started.back(), (std::pair<int, int>{BbTreeView::kClickTimer, 500}));

  v.leftDown({50, 60});
  v.mouseMove({250, 200}, true, false);
  c.ops.clear();
  v.paint(c, client);
  bool dotted = false;
  // While the button is held, the selection is a dotted frame drawn by paint.
  for (const Op &o : c.ops) dotted |= o.kind == Op::kDotted && o.r == TreeRect{50, 60, 250, 200};
  EXPECT_TRUE(dotted);
  v.leftUp({250, 200});
  EXPECT_EQ(v.zoomMode(), 1);
  // From the full tree the selection is taken over pixel for pixel as the zoom window.
  EXPECT_EQ(v.zoomWindow(), (TreeRect{50, 60, 250, 200}));
  c.ops.clear();
  v.paint(c, client);
  EXPECT_EQ(v.zoomMode(), 1);
  // The overview is 160 by 90 pixels in the lower left corner. The zoom window of 200 by 140
  // shrinks to 200 * 160 / 400 = 80 by 140 * 90 / 300 = 42 inside it.
  EXPECT_EQ(c.countFill({0, 229, 160, 319}, BbTreeView::kOverviewGrey), 1);
  /* the zoom window in the overview: (40 * 160 / 400, 50 * 90 / 300) */
  EXPECT_EQ(c.countFill({16, 229 + 15, 16 + 80, 229 + 15 + 42}, BbTreeView::kBackground), 1);
  /* only nodes inside the window are drawn, and only they are hit */
  int drawn = v.withStore([](NodeStore &s) {
    int n = 0;
    for (int i = 1; i <= s.highestNumber(); ++i) n += s.record(i).drawn;
    return n;
  });
  EXPECT_GT(drawn, 0);
  EXPECT_LT(drawn, 200);

  /* a double click keeps the zoom */
  v.leftDown({100, 100});
  v.leftUp({100, 100});
  v.leftDouble({100, 100});
  // The click before the double click had started this timer. Playing its expiry afterwards must
  // not end the zoom, otherwise every double click on a node would also throw the user back to the
  // full tree.
  v.timer(BbTreeView::kClickTimer);
  EXPECT_EQ(v.zoomMode(), 1);
  /* a single click returns to the full tree */
  v.leftDown({100, 100});
  v.leftUp({100, 100});
  v.timer(BbTreeView::kClickTimer);
  EXPECT_EQ(v.zoomMode(), 0);
  EXPECT_EQ(sink.stopped.back(), BbTreeView::kClickTimer);
}

TEST(BbTree, ZoomingAgainNarrowsTheWindow) {
  RecordingSink sink;
  BbTreeView v(&sink);
  GeneratedTree t = randomTree(100, 3);
  for (const NodeReport &r : t.reports) v.addNode(r);
  const TreeRect client{0, 0, 420, 320};
  RecordingCanvas c;
  v.paint(c, client);
  /* zoomed into the whole drawing area, a selection picks itself */
  v.setZoomWindow({10, 10, 410, 310}, 1);
  v.leftDown({110, 60});
  v.leftUp({310, 210});
  // The window covers the whole drawing area of 400 by 300, so screen and tree coordinates agree
  // and the selection comes back unchanged.
  EXPECT_EQ(v.zoomWindow(), (TreeRect{110, 60, 310, 210}));
  /* and within that window, its left half's upper half */
  v.leftDown({10, 10});
  v.leftUp({210, 160});
  // Selections are now scaled by 200 / 400 and 150 / 300, that is by half: x runs from 110 to 110
  // + 200 / 2 = 210, y from 60 to 60 + 150 / 2 = 135.
  EXPECT_EQ(v.zoomWindow(), (TreeRect{110, 60, 210, 135}));
}

TEST(BbTree, TooNarrowAZoomFallsBackToTheFullTree) {
  BbTreeView v;
  v.addNode(branch(0, 1, 0));
  v.addNode(branch(1, 2, 0));
  v.addNode(branch(1, 3, 0));
  v.setZoomWindow({20, 10, 25, 110}, 1); /* narrower than one position (50 px) */
  RecordingCanvas c;
  v.paint(c, kClient);
  // The fallback happens during the paint, which also puts the root back at its x of the full
  // layout.
  EXPECT_EQ(v.zoomMode(), 0);
  EXPECT_EQ(screen(v, 1).x, 60);
}

TEST(BbTree, PanningAndArrowKeysMoveTheWindow) {
  RecordingSink sink;
  BbTreeView v(&sink);
  v.keyDown(BbTreeView::kRight);
  v.keyDown(BbTreeView::kDown);
  v.keyDown(BbTreeView::kDown);
  // Each key press moves both edges by one pixel, so the size stays the same, here zero.
  EXPECT_EQ(v.zoomWindow(), (TreeRect{1, 2, 1, 2})); /* even with nothing zoomed */
  EXPECT_EQ(sink.focus, 3);
  v.setZoomWindow({100, 100, 200, 200}, 1);
  v.rightDown({50, 50});
  v.mouseMove({50, 50}, false, true);   /* starts panning */
  v.mouseMove({20, 56}, false, true);   /* tenths 3 and -0 -> 3; -6 / 3 = -2 */
  // The window moves against the mouse, so the tree follows the hand: the mouse goes left and
  // down, the window right and up, and its size of 100 by 100 is kept.
  EXPECT_EQ(v.zoomWindow(), (TreeRect{103, 98, 203, 198}));
  v.rightUp({20, 56});
  v.mouseMove({0, 0}, false, false);
  // Once the right button is up, moving the mouse no longer pans.
  EXPECT_EQ(v.zoomWindow(), (TreeRect{103, 98, 203, 198}));
}

TEST(BbTree, ResetEmptiesTheTreeAndEndsTheZoom) {
  RecordingSink sink;
  BbTreeView v(&sink);
  v.addNode(branch(0, 1, 0));
  v.addNode(branch(1, 2, 0));
  v.setZoomWindow({10, 10, 200, 100}, 1);
  // Besides the nodes, a reset has to drop the zoom window, which belonged to the old tree, and
  // stop the highlight's blinking.
  v.resetTree();
  RecordingCanvas c;
  v.paint(c, kClient);
  EXPECT_EQ(v.zoomMode(), 0);
  EXPECT_EQ(c.ops.back().text, "No search tree is available");
  EXPECT_EQ(sink.stopped.back(), BbTreeView::kHighlightTimer);
}

TEST(BbTree, ThinningAboveTenThousandNodes) {
  struct Case { int nodes; bool thin; } cases[] = {{3000, false}, {25000, true}};
  for (const Case &k : cases) {
    BbTreeView v;
    GeneratedTree t = randomTree(k.nodes, 11);
    for (const NodeReport &r : t.reports) v.addNode(r);
    RecordingCanvas c;
    v.paint(c, {0, 0, 1200, 700});
    v.withStore([&](NodeStore &s) {
      // The list length includes the sentinel: 25001 / 10001 + 1 gives a sample of 3, and 3001 /
      // 10001 + 1 gives 1, which means no thinning.
      const int len = s.listLength(), sample = len / 10001 + 1, highest = s.highestNumber();
      int drawn = 0, deepHidden = 0;
      for (int i = 1; i <= k.nodes; ++i) {
        const NodeRecord &r = s.record(i);
        // The rule restated from the outside: above the limit a node is drawn if it is shallow, a
        // solution, or a multiple of the sample among the last 20 numbers.
        const bool keep = r.depth < 12 || r.type == kNodeSolution || (i % sample == 0 && i > highest - 20);
        drawn += r.drawn;
        if (k.thin) {
          EXPECT_EQ(r.drawn, keep) << i;
          deepHidden += !keep;
        } else {
          EXPECT_TRUE(r.drawn) << i;
        }
      }
      // Guards the test itself: without enough hidden nodes, the comparison above would prove
      // little about thinning.
      if (k.thin) EXPECT_GT(deepHidden, 1000);
      else EXPECT_EQ(drawn, k.nodes);
    });
  }
}

/* The callbacks add nodes on their own thread while the GUI thread lays out,
   paints, hit-tests and reads node texts; every node arrives. */
TEST(BbTree, WriterAddsNodesWhileTheViewPaints) {
  BbTreeView v;
  GeneratedTree t = randomTree(20000, 5);
  std::vector<NodeReport> stream = shuffled(t.reports, 6);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (const NodeReport &r : stream) v.addNode(r);
    v.setSolutionInfo(3, 1.5);
    // Set after the last node and the solution info, so the painting loop cannot end before
    // everything has been handed over.
    done = true;
  });
  int paints = 0;
  RecordingCanvas c;
  // At least three rounds run even if the writer finishes first.
  while (!done || paints < 3) {
    c.ops.clear();
    v.paint(c, {0, 0, 800, 600});
    // The results are ignored, since they depend on how far the writer has got; the calls are
    // there to read the tree while it changes.
    v.nodeAt({400, 100});
    v.nodeText(1, true);
    ++paints;
  }
  writer.join();
  // Exact counts hold only after the join and one more paint: all 20000 nodes are stored, the list
  // has the sentinel on top, and no report is left waiting.
  v.paint(c, {0, 0, 800, 600});
  EXPECT_EQ(v.withStore([](NodeStore &s) { return s.storedCount(); }), 20000);
  EXPECT_EQ(v.withStore([](NodeStore &s) { return s.listLength(); }), 20001);
  EXPECT_EQ(v.withStore([](NodeStore &s) { return s.pendingCount(); }), 0u);
}
