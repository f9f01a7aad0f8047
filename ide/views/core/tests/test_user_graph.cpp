/*
 * Tests of the user graph's logic: series of kinds and shapes, widening by
 * flags, the 101st series replacing the 100th, the coalesced repaint of the
 * 300 ms timer, the history that gives way when memory is short, and the
 * drawing rules that need no toolkit (culling, arrow heads, label colour).
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "user_graph.h"

using namespace qen;

namespace {

TEST(UserGraph, KindsShapesAndWideningByFlags) {
  UserGraph g;
  int a = g.addPlot("a", kUserShapeStyle, 0xff);
  g.getPlot(a)->flags = PlotBottomX | PlotLeftY;
  int none = g.addPlot("none", kUserShapeStyle, 0);
  g.addPoint(a, KindPoint, 1, 2);
  g.addShape(a, KindLine, -5, 0, 3, 10, "");
  g.addLabel(a, KindLabel, 2, 2, "depot");
  g.addShape(none, KindRectangle, 1000, 1000, 2000, 2000, "");  // no flag 8 or 1: widens nothing
  const UserGraphData &d = g.data();
  EXPECT_EQ(d.x.dataMin, -5);
  EXPECT_EQ(d.x.dataMax, 3);
  EXPECT_EQ(d.y.dataMin, 0);
  EXPECT_EQ(d.y.viewMax, 10);
  const UserPlot &p = *g.getPlot(a);
  ASSERT_EQ(p.count(), 3);
  EXPECT_EQ(p.kind(0), KindPoint);
  EXPECT_EQ(p.x2(0), 0);
  EXPECT_EQ(p.kind(1), KindLine);
  EXPECT_EQ(p.x2(1), 3);
  EXPECT_EQ(p.y2(1), 10);
  EXPECT_EQ(p.text(2), "depot");
  EXPECT_EQ(p.text(0), "");
  EXPECT_THROW(p.text(3), std::invalid_argument);
  g.data().plot = ChartRect{0, 0, 80, 100};
  EXPECT_EQ(g.xPixel(p, -1), 40);
  EXPECT_EQ(g.yPixel(p, 5), 50);
  EXPECT_EQ(g.xPixel(*g.getPlot(none), 1500), 0);
  // growth by 4096 keeps every per-point array in step
  UserPlot &q = *g.getPlot(none);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(q.addShapePoint(KindEllipse, i, i, i + 1, i + 2, ""), i + 1);
  EXPECT_EQ(q.capacity(), 8192);
  EXPECT_EQ(q.y2(5000), 4999 + 2);
}

TEST(UserGraph, The101stSeriesReplacesSlot99) {
  UserGraph g;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(g.addPlot("s" + std::to_string(i), kUserShapeStyle, i), i);
  EXPECT_EQ(g.addPlot("last", kUserShapeStyle, 7), 99);
  EXPECT_EQ(g.plotCount(), 100);
  EXPECT_EQ(g.getPlot(99)->name, "last");
  EXPECT_EQ(g.getPlot(98)->name, "s98");
  EXPECT_EQ(g.getPlot(100), nullptr);
}

TEST(UserGraph, RepaintsAreCoalescedByTheTimer) {
  UserGraph g;
  int repaints = 0;
  g.repaint = [&] {
    ++repaints;
    g.painted();
  };
  int a = g.addPlot("a", kUserShapeStyle, 0);
  g.getPlot(a)->flags = PlotBottomX | PlotLeftY;
  for (int i = 0; i < 100000; ++i) g.addPoint(a, KindPoint, i, i);
  EXPECT_EQ(repaints, 0);  // changes only mark the graph dirty
  EXPECT_TRUE(g.timerTick());
  EXPECT_EQ(repaints, 1);
  EXPECT_FALSE(g.timerTick());  // nothing changed since
  g.addShape(a, KindArrow, 0, 0, 1, 1, "");
  g.addShape(a, KindLine, 0, 0, 1, 1, "");
  EXPECT_TRUE(g.timerTick());
  EXPECT_EQ(repaints, 2);
  g.resized();
  EXPECT_TRUE(g.timerTick());
  EXPECT_EQ(repaints, 3);
}

TEST(UserGraph, HistoryGivesWayWhenMemoryIsShort) {
  UserGraph g;
  std::vector<double> memory;  // the measurements the graph will get, in order
  g.availableMiB = [&] {
    double m = memory.empty() ? 1000 : memory.front();
    if (!memory.empty()) memory.erase(memory.begin());
    return m;
  };
  for (int i = 0; i < 5; ++i) {
    g.resetData();
    g.setTitle("g" + std::to_string(i));
    g.saveHistory("t" + std::to_string(i));
  }
  EXPECT_EQ(g.historySize(), 5u);
  std::weak_ptr<UserGraphData> oldest;
  ASSERT_TRUE(g.selectHistory("xx t0 xx"));
  oldest = g.current();
  g.resetData();
  // short: 50 at the check, then 60 and 150 while dropping: two entries go
  memory = {50, 60, 150};
  g.saveHistory("t5");
  ASSERT_EQ(g.historySize(), 4u);
  EXPECT_EQ(g.historyTitle(0), "t2");
  EXPECT_EQ(g.historyTitle(3), "t5");
  EXPECT_TRUE(oldest.expired());
  // never short of memory for good: all but one go, then the save
  memory = std::vector<double>(20, 10);
  g.saveHistory("t6");
  ASSERT_EQ(g.historySize(), 2u);
  EXPECT_EQ(g.historyTitle(0), "t5");
  // a title that matches nothing leaves the graph as it is, silently
  auto before = g.current();
  EXPECT_FALSE(g.selectHistory("none"));
  EXPECT_EQ(g.current(), before);
  EXPECT_GT(systemAvailableMiB(), 0);
}

TEST(UserGraph, DrawingRulesWithoutTheToolkit) {
  ChartRect P{0, 0, 100, 100};
  struct Case {
    int x1, y1, x2, y2;
    bool limit, drawn;
  } cases[] = {
      {10, 10, 50, 50, true, true},     {-5, -5, -1, 50, true, false},  // both left
      {101, 0, 200, 50, true, false},   {0, -10, 50, -1, true, false},  // both right, both above
      {0, 101, 50, 300, true, false},   {-20000, 50, 50, 50, true, false},  // beyond 14999
      {-20000, 50, 50, 50, false, true}, {-14999, 50, 50, 14999, true, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(shapeDrawn(P, c.x1, c.y1, c.x2, c.y2, c.limit), c.drawn) << c.x1 << "," << c.y1;
  int pts[6];
  ASSERT_TRUE(arrowHead(0, 0, 20, 0, pts));
  EXPECT_EQ(pts[0], 20);
  // base (10, 0); the corners 5 pixels off at a -/+ 1.5708, truncated
  // (1.5708 is a little more than a right angle)
  EXPECT_EQ(pts[1], 0);
  EXPECT_EQ(pts[2], 9);
  EXPECT_EQ(pts[3], 4);
  EXPECT_EQ(pts[4], 9);
  EXPECT_EQ(pts[5], -4);
  EXPECT_FALSE(arrowHead(3, 3, 3, 3, pts));
  EXPECT_NEAR(colourLuma(16711680), 29.07, 0.01);  // pure blue
  EXPECT_TRUE(labelTextWhite(16711680));
  EXPECT_NEAR(colourLuma(65535), 225.93, 0.01);  // yellow
  EXPECT_FALSE(labelTextWhite(65535));
}

TEST(UserGraph, MouseZoomAndTooltip) {
  UserGraph g;
  int a = g.addPlot("a", kUserShapeStyle, 0);
  UserPlot &p = *g.getPlot(a);
  p.flags = PlotBottomX | PlotLeftY;
  p.valueKind = 1;
  p.label = "%g";
  g.addPoint(a, KindPoint, 0, 0);
  g.addPoint(a, KindPoint, 100, 100);
  g.data().plot = ChartRect{0, 0, 100, 100};
  EXPECT_EQ(g.tooltipAt(100, 0), "100:\r\n100");
  g.leftDown(10, 10);
  g.leftUp(60, 40);
  EXPECT_EQ(g.data().zoomed, 1);
  EXPECT_DOUBLE_EQ(g.data().x.viewMin, 10);
  EXPECT_DOUBLE_EQ(g.data().x.viewMax, 60);
  EXPECT_DOUBLE_EQ(g.data().y.viewMin, 60);
  EXPECT_DOUBLE_EQ(g.data().y.viewMax, 90);
  g.leftDown(10, 10);
  g.leftUp(10, 10);
  EXPECT_EQ(g.data().zoomed, 0);
  EXPECT_EQ(g.data().x.viewMax, 100);
}

}  // namespace
