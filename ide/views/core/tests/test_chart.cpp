/*
 * Tests of the chart's logic: tick values and the numbers drawn of them, the value-to-pixel mapping,
 * widening and zoom, the mouse rules (drag to zoom, click to unzoom, pan,
 * legend toggles), the tooltip text, series replacement and the history,
 * whose shared data objects are freed exactly once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "chart.h"

using namespace qen;

namespace {

TEST(ChartTicks, DecimalExponentAndTickTables) {
  EXPECT_EQ(decimalExponent(250), 3);
  EXPECT_EQ(decimalExponent(0.05), -1);
  EXPECT_EQ(decimalExponent(100), 3);
  EXPECT_EQ(decimalExponent(1), 1);
  EXPECT_EQ(decimalExponent(-250), 3);
  struct Case {
    double a, b;
    int n;
    std::vector<double> ticks;
  } cases[] = {
      // raw step 10/12 < 1: step 1 (E(0.83) = 0)
      {0, 10, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      // raw step 1 is a power of ten: step 10
      {0, 12, 12, {0, 10}},
      // start 10^(E(250)-1) = 100, step 10^E(25) = 100
      {250, 550, 12, {300, 400, 500}},
      // negative start -10^E(-3) = -10; raw step 1 gives step 10
      {-3, 2, 5, {0}},
      // start -10^E(-30) = -100, step 10^E(50/12) = 10
      {-30, 20, 12, {-30, -20, -10, 0, 10, 20}},
      // start 0.01, raw step 0.01 a power of ten: step 0.1 > start, so start 0
      {0.05, 0.1, 5, {0.1}},
      {0.05, 0.2, 12, {0.1, 0.2}},
      // ranges never set (1e30 .. -1e30) and empty ranges: nothing
      {1e30, -1e30, 12, {}},
      {5, 5, 12, {}},
  };
  for (const Case &c : cases) {
    std::vector<double> t = chartTicks(c.a, c.b, c.n);
    ASSERT_EQ(t.size(), c.ticks.size()) << c.a << ".." << c.b;
    for (size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.ticks[i], 1e-9) << c.a << ".." << c.b;
  }
}

TEST(ChartTicks, NumbersThatWouldTouchAreLeftOut) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, int>> spans;
    std::vector<bool> drawn;
  } cases[] = {
      {"wide apart", {{0, 10}, {30, 40}, {60, 70}}, {true, true, true}},
      // each overlaps the one before: every second one, measured from the last drawn
      {"overlapping", {{39, 47}, {52, 80}, {76, 104}, {99, 127}, {123, 151}}, {true, true, false, true, false}},
      // a gap of exactly 4 pixels is too close, 5 is enough
      {"at the gap", {{0, 10}, {14, 20}, {25, 30}}, {true, false, true}},
      {"one", {{5, 9}}, {true}},
      {"none", {}, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(labelsApart(c.spans, 4), c.drawn) << c.what;
}

/* a chart with a plot rectangle of 100 x 100 pixels at (10, 20) */
struct Fixture {
  Chart chart;
  int repaints = 0;
  Fixture() {
    chart.repaint = [this] { ++repaints; };
    chart.data().plot = ChartRect{10, 20, 110, 120};
  }
};

TEST(Chart, WideningMappingAndFlags) {
  Fixture f;
  Chart &c = f.chart;
  int a = c.addPlot("Objective", 1, 0xff);
  c.getPlot(a)->flags = PlotBottomX | PlotLeftY;
  int b = c.addPlot("Bound", 2, 0xff00);
  c.getPlot(b)->flags = PlotSecondX | PlotRightY;
  c.addPoint(a, 0, 0);
  c.addPoint(a, 10, 50);
  c.addPoint(b, -1, 7);
  const ChartData &d = c.data();
  EXPECT_EQ(d.ranges[RangeBottomX].dataMin, 0);
  EXPECT_EQ(d.ranges[RangeBottomX].viewMax, 10);
  EXPECT_EQ(d.ranges[RangeLeftY].dataMax, 50);
  EXPECT_EQ(d.ranges[RangeSecondX].dataMin, -1);
  EXPECT_EQ(d.ranges[RangeRightY].dataMin, 7);
  EXPECT_EQ(f.repaints, 3);  // one per point (the constructor's reset ran before the hook)
  const Plot &p = *c.getPlot(a);
  EXPECT_EQ(c.xPixel(p, 5), 60);
  EXPECT_EQ(c.yPixel(p, 25), 70);
  EXPECT_EQ(c.yPixel(p, 50), 20);
  // a one-valued y range maps to the middle of the area
  EXPECT_EQ(c.yPixel(*c.getPlot(b), 7), 70);
  // no flag for a range: pixel 0
  Plot none;
  EXPECT_EQ(c.xPixel(none, 5), 0);
  EXPECT_EQ(c.yPixel(none, 5), 0);
  // visibility within the data ranges, bounds included, NaN never
  EXPECT_TRUE(c.isPointVisible(a, 0));
  EXPECT_TRUE(c.isPointVisible(a, 1));
  c.getPlot(a)->addPoint(NAN, 1);
  EXPECT_FALSE(c.isPointVisible(a, 2));
  EXPECT_EQ(c.xPixel(p, NAN), -1000000000);  // far away, not undefined
}

TEST(Chart, FourthSeriesReplacesTheThirdAndStorageGrowsBy4096) {
  Chart c;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.addPlot("s" + std::to_string(i), 1, 0), i);
  Plot *third = c.getPlot(2);
  (void)third;
  EXPECT_EQ(c.addPlot("new", 2, 5), 2);
  EXPECT_EQ(c.data().count, 3);
  EXPECT_EQ(c.getPlot(2)->name, "new");
  Plot &p = *c.getPlot(0);
  EXPECT_EQ(p.capacity(), 0);
  for (int i = 0; i < 4097; ++i) ASSERT_EQ(p.addPoint(i, i), i);
  EXPECT_EQ(p.capacity(), 8192);
  p.valueKind = 3;
  p.label = "Gap: %g%%";
  p.reset();
  EXPECT_EQ(p.count(), 0);
  EXPECT_EQ(p.capacity(), 0);
  EXPECT_EQ(p.valueKind, 3);  // reset keeps value kind and label
  EXPECT_EQ(p.label, "Gap: %g%%");
}

TEST(Chart, DragZoomsClickUnzoomsAndNewPointsKeepTheZoomedView) {
  Fixture f;
  Chart &c = f.chart;
  int a = c.addPlot("a", 1, 0);
  c.getPlot(a)->flags = PlotBottomX | PlotLeftY;
  c.addPoint(a, 0, 0);
  c.addPoint(a, 100, 100);
  // a drag of 5 pixels in height does not zoom; it unzooms
  c.leftDown(30, 30);
  c.mouseMove(60, 35);
  EXPECT_EQ(c.data().band.right, 60);
  c.leftUp(60, 35);
  EXPECT_EQ(c.data().zoomed, 0);
  EXPECT_EQ(c.data().ranges[RangeBottomX].viewMax, 100);
  // a drag beyond the plot area is clamped to it, then zooms
  c.leftDown(35, 45);
  c.leftUp(500, 70);
  EXPECT_EQ(c.data().zoomed, 1);
  const ChartRange &x = c.data().ranges[RangeBottomX], &y = c.data().ranges[RangeLeftY];
  EXPECT_DOUBLE_EQ(x.viewMin, 25);
  EXPECT_DOUBLE_EQ(x.viewMax, 100);
  EXPECT_DOUBLE_EQ(y.viewMin, 50);
  EXPECT_DOUBLE_EQ(y.viewMax, 75);
  EXPECT_EQ(c.data().dragging, 0);
  // new points widen the data but leave the zoomed view
  c.addPoint(a, 200, -100);
  EXPECT_EQ(x.dataMax, 200);
  EXPECT_EQ(y.dataMin, -100);
  EXPECT_DOUBLE_EQ(x.viewMin, 25);
  // a plain click shows all data
  c.leftDown(50, 50);
  c.leftUp(50, 50);
  EXPECT_EQ(c.data().zoomed, 0);
  EXPECT_EQ(x.viewMin, 0);
  EXPECT_EQ(x.viewMax, 200);
  EXPECT_EQ(y.viewMin, -100);
}

TEST(Chart, RightDragPansWithTheMouseAndLegendClicksToggle) {
  Fixture f;
  Chart &c = f.chart;
  int a = c.addPlot("a", 1, 0);
  int b = c.addPlot("b", 1, 0);
  c.getPlot(a)->flags = PlotBottomX | PlotLeftY;
  c.addPoint(a, 0, 0);
  c.addPoint(a, 100, 100);
  c.rightDown(50, 50);
  c.mouseMove(60, 40);  // content follows: the view moves left and down
  c.rightUp(60, 40);
  const ChartRange &x = c.data().ranges[RangeBottomX], &y = c.data().ranges[RangeLeftY];
  EXPECT_DOUBLE_EQ(x.viewMin, -10);
  EXPECT_DOUBLE_EQ(x.viewMax, 90);
  EXPECT_DOUBLE_EQ(y.viewMin, -10);
  EXPECT_DOUBLE_EQ(y.viewMax, 90);
  EXPECT_EQ(c.data().panning, 0);
  // legend rows: top + 3 + 19 i, 13 high; a click there toggles and keeps the view
  c.data().legend = ChartRect{120, 20, 200, 58};
  c.leftDown(150, 20 + 3 + 19 + 5);
  EXPECT_EQ(c.data().visible[b], 0);
  EXPECT_EQ(c.data().visible[a], 1);
  c.leftUp(150, 20 + 3 + 19 + 5);
  EXPECT_DOUBLE_EQ(x.viewMin, -10);
  c.leftDown(150, 20 + 1);  // between rows: nothing toggles
  EXPECT_EQ(c.data().visible[a], 1);
}

TEST(Chart, TooltipTextByValueKindAndTimeHeader) {
  Fixture f;
  Chart &c = f.chart;
  int a = c.addPlot("Objective", 1, 0);
  Plot &p = *c.getPlot(a);
  p.flags = PlotBottomX | PlotLeftY;
  p.valueKind = 1;
  p.label = "Objective: %g";
  int b = c.addPlot("Solutions", 2, 0);
  Plot &q = *c.getPlot(b);
  q.flags = PlotBottomX | PlotRightY;
  q.valueKind = 0;
  q.label = "Solution #%d";
  c.addPoint(a, 0, 0);
  c.addPoint(a, 10, 4.5);
  c.addPoint(b, 0, 1);
  c.addPoint(b, 10, 2);
  c.data().ranges[RangeBottomX].label = "Time";
  // (10, 4.5) is at (110, 20); point 2 of b is there too
  EXPECT_EQ(c.tooltipAt(109, 21), "Time: 10.0s\r\nObjective: 4.5\r\nSolution #2");
  c.data().ranges[RangeBottomX].label = "Time (s)";
  EXPECT_EQ(c.tooltipAt(110, 20), "Time (s): 10.0\r\nObjective: 4.5\r\nSolution #2");
  EXPECT_EQ(c.tooltipAt(60, 60), "");
  c.data().visible[b] = 0;   // its legend row switched off
  EXPECT_EQ(c.tooltipAt(110, 20), "Time (s): 10.0\r\nObjective: 4.5");
  // value kinds 2 and 3
  p.valueKind = 2;
  p.label = "Nodes: %d";
  EXPECT_EQ(p.tooltipLine(1), "Nodes: 4");
  p.valueKind = 3;
  p.label = "Gap: %g%%";
  EXPECT_EQ(p.tooltipLine(1), "Gap: 450%");
  // a format that does not hold one conversion is shown as it is
  p.label = "%s %s";
  EXPECT_EQ(p.tooltipLine(1), "%s %s");
  // a mouse move shows it or asks to hide the tooltips
  ChartMouseResult r = c.mouseMove(110, 20);
  EXPECT_TRUE(r.showTooltip);
  r = c.mouseMove(60, 60);
  EXPECT_TRUE(r.hideTooltips);
}

TEST(ChartHistory, SharedDataIsFreedOnceAndTheOldestEntryGoesAt5000) {
  std::vector<std::weak_ptr<ChartData>> seen;
  {
    Chart c;
    std::weak_ptr<ChartData> first = c.current();
    c.setTitle("run 1");
    c.saveHistory("run 1");
    c.saveHistory("run 1 again");  // one data object held by two entries and the current pointer
    c.reset();                     // still held by the history
    EXPECT_FALSE(first.expired());
    EXPECT_EQ(c.historySize(), 2u);
    EXPECT_TRUE(c.selectHistory("12:00 run 1 again"));  // the later matching entry
    EXPECT_EQ(c.data().title, "run 1");
    std::string shown;
    c.message = [&](const std::string &m) { shown = m; };
    EXPECT_FALSE(c.selectHistory("nothing"));
    EXPECT_EQ(shown, "Could not load\r\n\r\nnothing");
    EXPECT_EQ(c.data().title, "run 1");
  }
  // data held by the current pointer and several entries goes with the
  // chart, once (a second free would stop this test under the address checker)
  {
    Chart c;
    for (int i = 0; i < 3; ++i) {
      c.reset();
      seen.push_back(c.current());
      c.saveHistory("a" + std::to_string(i));
      c.saveHistory("b" + std::to_string(i));
    }
    EXPECT_EQ(c.historySize(), 6u);
    for (auto &w : seen) EXPECT_FALSE(w.expired());
  }
  for (auto &w : seen) EXPECT_TRUE(w.expired());
  Chart c;
  for (size_t i = 1; i <= 4999; ++i) c.saveHistory("t" + std::to_string(i));
  EXPECT_EQ(c.historySize(), 4999u);
  EXPECT_EQ(c.historyTitle(0), "t1");
  c.saveHistory("t5000");
  EXPECT_EQ(c.historySize(), 4999u);
  EXPECT_EQ(c.historyTitle(0), "t2");
  EXPECT_EQ(c.historyTitle(4998), "t5000");
}

}  // namespace
