/*
** The constraint-programming search views' data path on a scripted
** module: the status record and its guarded branch path, the search tree
** stored by node id with its walk order, growth, highlights and texts,
** the picture's glyphs, the statistics page and the module's callback.
*/
#include <gtest/gtest.h>

#include <map>

#include "cp_search.h"

namespace qen {
namespace {

TEST(CpStatus, PathPopsNeverUnderflowAndPushesStopAtTheEnd) {
  CpStatus s;
  EXPECT_EQ(s.pathLength, 1);
  EXPECT_EQ(s.pathTop(), 1);
  s.popPath();
  s.popPath();
  s.popPath();
  EXPECT_EQ(s.pathLength, 0);
  EXPECT_EQ(s.pathTop(), 0);
  s.pushPath(5);
  EXPECT_EQ(s.pathTop(), 5);
  for (int i = 0; i < kCpPathSize + 10; ++i) s.pushPath(i);
  EXPECT_EQ(s.pathLength, kCpPathSize);
  s.nodes = 9;
  s.reset();
  EXPECT_EQ(s.pathLength, 1);
  EXPECT_EQ(s.path[0], 1);
  EXPECT_EQ(s.nodes, 0);
}

TEST(CpTree, NodesSitAtTheSlotOfTheirIdInWalkOrder) {
  CpTree t;
  std::string err;
  ASSERT_TRUE(t.addNode(0, 1, "ROOT", {}, &err));
  ASSERT_TRUE(t.addNode(1, 2, "x=1", {}, &err));
  ASSERT_TRUE(t.addNode(2, 3, "y=2", {}, &err));
  ASSERT_TRUE(t.addNode(1, 5, "x=2", {}, &err)); /* id 4 never reported */
  EXPECT_EQ(t.node(5)->label, "x=2");
  EXPECT_EQ(t.node(4), nullptr);
  EXPECT_EQ(t.node(5)->depth, 2);
  EXPECT_EQ(t.node(5)->childIndex, 1);
  EXPECT_EQ(t.node(1)->childCount, 2);
  EXPECT_EQ(t.nodeCount(), 5);
  EXPECT_EQ(t.maximumDepth(), 3);
  /* every subtree before its root, children in the order added */
  t.paint(400, 300, 0);   /* the picture numbers the nodes in walk order */
  std::vector<int> orders;
  for (int id : {3, 2, 5, 1, 0}) orders.push_back(t.node(id)->order);
  EXPECT_EQ(orders, (std::vector<int>{0, 1, 2, 3, 4}));
  /* a missing parent: the node is dropped with the error text */
  EXPECT_FALSE(t.addNode(4, 6, "z", {}, &err));
  EXPECT_EQ(err, "Parent node does not exist. Contact technical support to report problem.");
  EXPECT_EQ(t.node(6), nullptr);
  /* labels are cut to 127 characters */
  ASSERT_TRUE(t.addNode(5, 7, std::string(300, 'a'), {}, &err));
  EXPECT_EQ(t.node(7)->label.size(), 127u);
}

TEST(CpTree, TheTableGrowsTenSlotsBeforeItsEnd) {
  CpTree t;
  std::string err;
  ASSERT_TRUE(t.addNode(0, 1, "ROOT", {}, &err));
  ASSERT_TRUE(t.addNode(1, 32758, "a", {}, &err));
  EXPECT_EQ(t.tableSize(), 32768);
  ASSERT_TRUE(t.addNode(1, 32759, "b", {}, &err));
  EXPECT_EQ(t.tableSize(), 65536);
  EXPECT_EQ(t.node(32759)->label, "b");
  /* an id the table cannot reach: dropped, nothing drawn until a reset */
  EXPECT_FALSE(t.addNode(1, 1 << 30, "c", {}, &err));
  EXPECT_EQ(t.nodeCount(), 0);
  EXPECT_FALSE(t.addNode(1, 40000, "d", {}, &err));
  t.reset();
  EXPECT_EQ(t.nodeCount(), 1);
  EXPECT_EQ(t.tableSize(), 32768);
  auto shapes = t.paint(300, 200, 0x0000FF);
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[1].text, "No CP search tree is available");
}

TEST(CpTree, HighlightsTextsAndGlyphs) {
  CpTree t;
  std::string err;
  t.addNode(0, 1, "ROOT", {}, &err);
  int parent = 1;
  for (int id = 2; id <= 16; ++id) {
    t.addNode(parent, id, id % 2 ? "x<3  " : "y>1", {"x=[1..3]\r\n", "y=[2,5]\r\n"}, &err);
    parent = id;
  }
  EXPECT_TRUE(t.highlightNodes("y>1"));
  EXPECT_EQ(t.node(2)->kind, 4);
  EXPECT_EQ(t.node(3)->kind, 0);
  EXPECT_FALSE(t.highlightNodes(""));
  EXPECT_EQ(t.node(2)->kind, 0);
  EXPECT_EQ(t.highlighterLabels(), (std::vector<std::string>{"ROOT", "y>1", "x<3  "}));
  /* node 16 has depth 16 (shown 15); node 15 depth 15 (shown 14): the
     tooltip lists the 9 ancestors deeper than 5 under "..." */
  std::string tip = t.nodeInfo(15, false);
  EXPECT_EQ(tip.rfind("Node 15, Depth: 14, branches on x<3\n\nPredecessors:\n...", 0), 0u) << tip;
  size_t lines = 0;
  for (size_t p = tip.find("\nNode "); p != std::string::npos; p = tip.find("\nNode ", p + 1)) ++lines;
  EXPECT_EQ(lines, 9u);
  EXPECT_NE(tip.find("\nNode 6, Depth: 5, y>1"), std::string::npos);
  EXPECT_EQ(tip.find("\nNode 5, Depth: 4"), std::string::npos);
  std::string det = t.nodeInfo(3, true);
  EXPECT_EQ(det, "Node 3, Depth: 2, branches on x<3\r\n\r\nDomains of variables:\r\n\r\nx=[1..3]\r\ny=[2,5]\r\n"
                 "\r\n\r\nPredecessors:\r\n\r\nNode 1, Depth: 0, ROOT\r\nNode 2, Depth: 1, y>1");
  t.setKind(16, 1, 1);
  t.solutionCount = 1;
  bool show = false;
  EXPECT_NE(t.nodeInfo(16, false, &show).find("\nCP Solution"), std::string::npos);
  EXPECT_TRUE(show);
  t.setKind(14, 2, 0);
  EXPECT_NE(t.nodeInfo(14, false).find("Node 14, Depth: 13\n--Cutoff--"), std::string::npos);

  /* the picture: 16 nodes under 20 newest, so every node rings; the
     latest solution is a 12-pixel green square */
  auto shapes = t.paint(190, 180, 0x0000FF);
  int frames = 0, green = 0, lines2 = 0;
  for (auto &s : shapes) {
    if (s.kind == CpShape::Frame && s.pen == 3) ++frames;
    if (s.kind == CpShape::Block && s.colour == (255u << 8)) {
      ++green;
      EXPECT_EQ(s.x2 - s.x1, 12);
    }
    if (s.kind == CpShape::Line) ++lines2;
  }
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(green, 1);
  EXPECT_EQ(lines2, 15);          /* every node but the root to its parent */
  /* the node under the mouse is found where it was drawn */
  const CpTreeNode *n9 = t.node(9);
  EXPECT_EQ(t.nodeAt(n9->x + 1, n9->y - 2), 9);
  EXPECT_EQ(t.nodeAt(n9->x + 5, n9->y + 40), 0);
}

TEST(CpStats, PageLines) {
  CpStatus s;
  s.variables = 12;
  s.nodes = 340;
  s.time = 1500;
  s.lastSolutionTime = 0;
  auto lines = cpStatsLines(s, 1e-13);
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[1].label, "Variables:");
  EXPECT_EQ(lines[1].value, "12");
  EXPECT_EQ(lines[1].valueX, 110);
  EXPECT_EQ(lines[4].value, "340");
  EXPECT_EQ(lines[7].value, "1.5 s");
  EXPECT_EQ(lines[17].value, "0 s");
  EXPECT_EQ(lines[17].y, 345);
}

/* a scripted module: variables with domains, a search reported event by event */
struct Module {
  CpInterface iface;
  std::vector<std::string> names = {"x", "y"};
  std::map<std::string, std::vector<std::pair<int, int>>> doms = {{"x", {{1, 3}}}, {"y", {{2, 2}, {5, 7}}}};
  Module() {
    iface.variableCount = [](void *) { return 2; };
    iface.constraintCount = [](void *) { return 1; };
    iface.firstVariable = [](void *s) -> void * { return &static_cast<Module *>(s)->names[0]; };
    iface.nextVariable = [](void *s, void *v) -> void * {
      auto *m = static_cast<Module *>(s);
      return v == &m->names[0] ? &m->names[1] : nullptr;
    };
    iface.variableName = [](void *, void *v) { return static_cast<std::string *>(v)->c_str(); };
    iface.domainInterval = [](void *s, void *v, int k, int *lo, int *hi) {
      auto &d = static_cast<Module *>(s)->doms[*static_cast<std::string *>(v)];
      if (k >= static_cast<int>(d.size())) return 0;
      *lo = d[k].first;
      *hi = d[k].second;
      return 1;
    };
  }
};

struct Sink : CpSearchSink {
  std::vector<int> sent;
  std::vector<std::string> out;
  int pauses = 0, tasks = 0;
  bool shown = false;
  void send(int m) override { sent.push_back(m); }
  void pause() override { ++pauses; }
  void output(const std::string &t, int) override { out.push_back(t); }
  bool schedulingShown() override { return shown; }
  int scheduleTasks() override { return tasks; }
};

TEST(CpSearchCallbacks, ASearchGrowsTheTreeAndTheCounters) {
  Module m;
  CpStatus status;
  CpTree tree;
  Sink sink;
  CpSearchCallbacks cb(status, tree, sink);
  cb.options.drawTree = true;
  cb.options.storeDomains = true;
  cb.options.domainNodeLimit = 3;
  std::atomic<int> style{0};
  cb.outputStyle = &style;
  auto ev = [&](int event, int node, void *branch = nullptr, int kind = 0) {
    m.iface.node = node;
    m.iface.branchVariable = branch;
    cb.callback(m.iface, &m, event, kind);
  };
  ev(9, 0);
  EXPECT_EQ(sink.sent, std::vector<int>{CM_RESET_CP_TREE});
  ev(6, 2, &m.names[0]);           /* the root's first child branches on x */
  EXPECT_EQ(status.variables, 2);
  EXPECT_EQ(tree.node(1)->label, "ROOT");
  ASSERT_NE(tree.node(2), nullptr);
  EXPECT_EQ(tree.node(2)->label, "x");
  EXPECT_EQ(tree.node(2)->domains, (std::vector<std::string>{"x=[1..3]\r\n", "y=[2,5..7]\r\n"}));
  ev(8, 2);                        /* enter node 2 */
  ev(6, 3, &m.names[1]);
  EXPECT_EQ(tree.node(3)->parent, 2);
  ev(8, 3);
  ev(6, 4, &m.names[0]);           /* past the domain limit */
  EXPECT_TRUE(tree.node(4)->domains.empty());
  m.iface.solutions = 1;
  ev(4, 4);                        /* a solution at node 4 */
  EXPECT_EQ(tree.node(4)->kind, 1);
  EXPECT_EQ(status.solutions, 1);
  ev(7, 3);
  ev(7, 2);
  ev(6, 5, &m.names[1]);           /* back under the root */
  EXPECT_EQ(tree.node(5)->parent, 1);
  /* more leaves than entries: the path stays at its root, nothing breaks */
  for (int i = 0; i < 5; ++i) ev(7, 5);
  EXPECT_EQ(status.pathLength, 0);
  ev(6, 6, &m.names[1]);           /* parent 0: under the top node */
  EXPECT_TRUE(sink.out.empty());
  /* beyond 131071 nodes the counters go on but the tree stops */
  int before = tree.nodeCount();
  m.iface.backtracks = 77;
  ev(6, kCpPathSize + 5, &m.names[0]);
  EXPECT_EQ(tree.nodeCount(), before);
  EXPECT_EQ(status.nodes, kCpPathSize + 5);
  EXPECT_EQ(status.backtracks, 77);
  ev(10, 0, nullptr, 1);
  EXPECT_EQ(style, 18);
  ev(12, 0, nullptr, 1);
  EXPECT_EQ(style, 20);
  ev(11, 0, nullptr, 3);
  EXPECT_EQ(style, 0);
}

TEST(CpSearchCallbacks, TheSchedulingDashboardsOptions) {
  Module m;
  CpStatus status;
  CpTree tree;
  Sink sink;
  CpSearchCallbacks cb(status, tree, sink);
  bool upSol = true, upNode = false, pauseSol = false, pauseNode = false;
  cb.updateOnSolution = [&] { return upSol; };
  cb.updateOnNode = [&] { return upNode; };
  cb.pauseOnSolution = [&] { return pauseSol; };
  cb.pauseOnNode = [&] { return pauseNode; };
  cb.callback(m.iface, &m, 4, 0);
  EXPECT_TRUE(sink.sent.empty());   /* the dashboard is not in use */
  sink.shown = true;
  cb.callback(m.iface, &m, 4, 0);
  EXPECT_EQ(sink.sent, std::vector<int>{CM_CP_STATS}); /* no tasks: no status */
  sink.tasks = 3;
  pauseSol = true;
  cb.callback(m.iface, &m, 4, 0);
  EXPECT_EQ(sink.sent, (std::vector<int>{CM_CP_STATS, CM_CP_STATS, CM_CP_STATUS}));
  EXPECT_EQ(sink.pauses, 1);
  sink.sent.clear();
  cb.callback(m.iface, &m, 6, 0);
  EXPECT_TRUE(sink.sent.empty());
  upNode = pauseNode = true;
  cb.callback(m.iface, &m, 6, 0);
  EXPECT_EQ(sink.sent, (std::vector<int>{CM_CP_STATS, CM_CP_STATUS}));
  EXPECT_EQ(sink.pauses, 2);
}

/* A column of values starts clear of its widest label, or at its own place
   when that lies further right; headings stay where they are. */
TEST(CpStatsPlacement, ValuesStartAfterTheirWidestLabel) {
  std::vector<CpStatsLine> lines = {
      {10, "Heading", 0, ""},
      {30, "Short:", 190, "1"},
      {45, "A label far wider than its column:", 190, "2"},
      {70, "Also short:", 140, "3"},
  };
  auto width = [](const std::string &t) { return static_cast<int>(t.size()) * 7; };
  placeCpStatsValues(lines, 20, 8, width);
  const int wide = 20 + width("A label far wider than its column:") + 8;
  EXPECT_EQ(lines[0].valueX, 0);
  EXPECT_EQ(lines[1].valueX, wide);
  EXPECT_EQ(lines[2].valueX, wide);
  EXPECT_EQ(lines[3].valueX, 140);
}

} // namespace
} // namespace qen
