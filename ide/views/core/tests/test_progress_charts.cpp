/*
 * Checks the logic behind the run pane's charts: when a MIP point may be sent, how the charts are
 * set up and titled, and which points a message adds to which series. A sender writes a point's
 * values into shared slots and sends a message number; a handler later turns the slots into points
 * of named series. The throttle sits between them and remembers the time of the last point sent,
 * which an integer solution moves too. Times come from the tests, so the results do not depend on
 * the real clock.
 */
#include <gtest/gtest.h>


#include "chart_setups.h"
#include "progress_charts.h"

using namespace qen;

TEST(ProgressCharts, MipThrottle) {
  // The wait between points grows with the run: 0.1 s is enough at the start, while after 6.0 the
  // point at 6.99 is still refused and 7.0 passes. Refused points do not move the reference,
  // otherwise 7.0 would be refused as well.
  struct { double t; bool sent; } script[] = {
      {0.0, true},  {0.05, false}, {0.1, true},  {2.0, true}, {2.05, false}, {2.2, true},
      {6.0, true},  {6.5, false},  {6.99, false}, {7.0, true}, {9.0, true}};
  MipThrottle th;
  for (auto &s : script) EXPECT_EQ(th.admit(s.t), s.sent) << s.t;
  /* a run start lets the next point through at once */
  th.restart();
  // Without the restart the reference would still be 9.0, later than the new run's first time.
  EXPECT_TRUE(th.admit(0.0));
  /* an integer solution's time becomes the reference */
  th.sentAt(3.0);
  EXPECT_FALSE(th.admit(3.05));
  EXPECT_TRUE(th.admit(3.1));
}

TEST(ProgressCharts, BarrierDualityGap) {
  // Small values give the plain difference, larger ones are divided by the larger magnitude: 100
  // and 90 give 10/100, -4 and 6 give 10/6.
  struct { double primal, dual, gap; } cases[] = {
      {0.5, 0.2, 0.3}, {-0.5, 0.25, 0.75}, {100, 90, 0.1}, {-4, 6, 10.0 / 6.0}, {2, 2, 0}};
  for (auto &c : cases) EXPECT_NEAR(barrierDualityGap(c.primal, c.dual), c.gap, 1e-12);
}

TEST(ProgressCharts, SixChartsInSetUpOrder) {
  const auto &charts = progressChartSetups();
  std::vector<int> controls;
  for (auto &c : charts) controls.push_back(c.control);
  EXPECT_EQ(controls, (std::vector<int>{1182, 1183, 1184, 1181, 1179, 1180}));
  const ChartSetup *gap = chartSetup(1179);
  ASSERT_NE(gap, nullptr);
  ASSERT_EQ(gap->series.size(), 3u);
  EXPECT_EQ(gap->series[0].valueKind, VK_Y_PERCENT);
  EXPECT_EQ(gap->series[1].style, CS_SQUARES);
  EXPECT_EQ(gap->series[2].flags, SF_RIGHT);
  EXPECT_EQ(gap->series[2].colour, 0xFF0000);
  EXPECT_EQ(gap->rightY, "Depth");
  EXPECT_EQ(chartSetup(1180)->series[1].colour, 0x00BEE6);
  EXPECT_EQ(chartSetup(1181)->series[1].label, "Iteration: %d");
  // An unknown control number gives null, so a caller has to check before using the setup.
  EXPECT_EQ(chartSetup(1234), nullptr);
}

TEST(ProgressCharts, TitlesTakeTheSettingsText) {
  const ChartSetup &simplex = *chartSetup(1181);
  const ChartSetup &slp = *chartSetup(1183);
  EXPECT_EQ(chartTitle(simplex, ""), "Simplex Objective variation");
  // Line breaks at both ends go, the three in the middle become one, and the tab turns into a
  // blank.
  EXPECT_EQ(chartTitle(simplex, "\r\n\r\nPRESOLVE=0\r\n\r\n\r\n\tCUTS=2\r\n"),
            "Simplex Objective variation\nPRESOLVE=0\n CUTS=2");
  EXPECT_EQ(chartTitle(slp, "PRESOLVE=0"), "SLP: Unconverged variables");
}

TEST(ProgressCharts, SavesAndHistoryEntries) {
  EXPECT_EQ(chartsSavedBy(0), (std::vector<int>{1179, 1180}));
  EXPECT_EQ(chartsSavedBy(2), (std::vector<int>{1181, 1182}));
  EXPECT_TRUE(chartsSavedBy(1).empty());
  EXPECT_TRUE(chartsSavedBy(3).empty());
  EXPECT_EQ(historyEntries({}),
            (std::vector<std::string>{"Click for graph history", "========================="}));
  // The empty entry is skipped, and only the last one carries the mark.
  EXPECT_EQ(historyEntries({"a", "", "b"}),
            (std::vector<std::string>{"Click for graph history", "=========================", "a",
                                      "b  (most recent)"}));
}

TEST(ProgressCharts, SendersFillTheSlotsAndThrottleMipPoints) {
  ProgressSender sender;
  // The clock starts at a value other than 0 to show that times count from runStarted: 52000 gives
  // 2.0 seconds.
  int64_t tick = 50000;
  std::vector<int> sent;
  sender.nowMs = [&tick] { return tick; };
  sender.send = [&sent](int m) { sent.push_back(m); };
  sender.runStarted();
  tick += 2000;
  sender.addSimplexPoint(7, 12.5);
  EXPECT_EQ(sender.points.simplex.time, 2.0);
  EXPECT_EQ(sender.lastSimplexObjective, 12.5);
  EXPECT_TRUE(sender.addMipPoint(1, 3, 0.5, 10, 10, 5));
  tick += 50;   /* 0.05 s later, two seconds into the run */
  EXPECT_FALSE(sender.addMipPoint(1, 3, 0.4, 10, 10, 6));
  EXPECT_EQ(sender.points.mip.bound, 6);   /* the slots hold the last point */
  tick = 50000 + 6000;
  EXPECT_TRUE(sender.addMipPoint(0, 3, 0.4, 10, 10, 6));
  tick += 900;
  // 900 ms would have been enough early in the run, but not at 6.9 seconds.
  EXPECT_FALSE(sender.addMipPoint(0, 3, 0.4, 10, 10, 6));
  sender.addIntegerSolution(4, 0.25, 9, 9, 7);
  sender.addBarrierPoint(3, 1.5, 1.0);
  // Two of the four MIP points were refused and sent no message. The integer solution went out
  // although it followed a refused point directly.
  EXPECT_EQ(sent, (std::vector<int>{33665, 33657, 33657, 33664, 33658}));
  /* a new run lets the first point through at once */
  sender.runStarted();
  EXPECT_TRUE(sender.addMipPoint(0, 0, 0, 0, 0, 0));
}

TEST(ProgressCharts, HandlersAddPointsToTheirSeries) {
  ProgressPoints p;
  p.mip = {0, 3.0, 2, 0.1, 8, 8, 7};
  // Without a solution only the bound is drawn, as there is no gap or objective to show yet.
  EXPECT_EQ(mipPointAdds(p), (std::vector<ChartPointAdd>{{1180, "Best bound", 3.0, 7}}));
  p.mip.hasSolution = 1;
  EXPECT_EQ(mipPointAdds(p).size(), 3u);
  p.barrier = {1.0, 4, 0.5, 0.2};
  EXPECT_NEAR(barrierPointAdds(p)[0].y, 0.3, 1e-12);
  p.barrier = {1.0, 4, 100, 90};
  EXPECT_NEAR(barrierPointAdds(p)[0].y, 0.1, 1e-12);
  p.simplex = {2.0, 11, 5.5};
  EXPECT_EQ(simplexPointAdds(p), (std::vector<ChartPointAdd>{{1181, "Objective", 2.0, 5.5},
                                                             {1181, "Iteration", 2.0, 11}}));
  // The SLP time is in milliseconds, unlike the others: 2500 is drawn at 2.5.
  p.slp = {2500, 6, 1.25};
  EXPECT_EQ(slpPointAdds(p), (std::vector<ChartPointAdd>{{1183, "Unconverged variables", 2.5, 6},
                                                         {1184, "Objective", 2.5, 1.25}}));
  /* an integer solution: every series at its own time, the MIP slots and
     the throttle's reference follow it */
  MipThrottle th;
  p.solution = {0, 5, 0.2, 9, 9, 7.5};
  // The call also changes its arguments: p.mip takes over the solution's values and th its time,
  // so a MIP point 0.05 s later is refused.
  auto adds = integerSolutionAdds(p, th, 4.0);
  ASSERT_EQ(adds.size(), 6u);
  for (auto &a : adds) EXPECT_EQ(a.x, 4.0);
  EXPECT_EQ(adds[2].series, "Depth");
  EXPECT_EQ(adds[2].y, 5);
  EXPECT_EQ(p.mip.hasSolution, 1);
  EXPECT_EQ(p.mip.bound, 7.5);
  EXPECT_EQ(th.last(), 4.0);
  EXPECT_FALSE(th.admit(4.05));
}
