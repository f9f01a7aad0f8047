#include <gtest/gtest.h>

#include <thread>

#include "progress_charts.h"

using namespace qen;

TEST(ProgressCharts, MipThrottle) {
  struct { double t; bool sent; } script[] = {
      {0.0, true},  {0.05, false}, {0.1, true},  {2.0, true}, {2.05, false}, {2.2, true},
      {6.0, true},  {6.5, false},  {6.99, false}, {7.0, true}, {9.0, true}};
  MipThrottle th;
  for (auto &s : script) EXPECT_EQ(th.admit(s.t), s.sent) << s.t;
  /* a run start lets the next point through at once */
  th.restart();
  EXPECT_TRUE(th.admit(0.0));
  /* an integer solution's time becomes the reference */
  th.sentAt(3.0);
  EXPECT_FALSE(th.admit(3.05));
  EXPECT_TRUE(th.admit(3.1));
}

TEST(ProgressCharts, BarrierDualityGap) {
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
  EXPECT_EQ(chartSetup(1234), nullptr);
}

TEST(ProgressCharts, TitlesTakeTheSettingsText) {
  const ChartSetup &simplex = *chartSetup(1181);
  const ChartSetup &slp = *chartSetup(1183);
  EXPECT_EQ(chartTitle(simplex, ""), "Simplex Objective variation");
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
  EXPECT_EQ(historyEntries({"a", "", "b"}),
            (std::vector<std::string>{"Click for graph history", "=========================", "a",
                                      "b  (most recent)"}));
}

TEST(ProgressCharts, RelayDropsEarlierRunsByGeneration) {
  ChartRelay relay;
  relay.newGeneration();
  relay.post({34006, 1, 1, 1, 0, 0, "", 0});
  relay.post({34005, 1, 0, 0, 1, 1, "", 0});
  /* a new run starts before the pane has worked these off */
  relay.newGeneration();
  relay.post({34006, 2, 5, 5, 0, 0, "", 0});
  auto got = relay.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].handle, 2);
  EXPECT_EQ(relay.dropped(), 2u);
  /* an erase drops what the same run queued before it, not what follows */
  relay.post({34006, 3, 0, 0, 0, 0, "", 0});
  relay.post({34001, 0, 0, 0, 0, 0, "", 0});
  relay.post({34004, 4, 0, 0, 0, 0, std::string(300, 'a'), 0});
  got = relay.take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, 34001);
  EXPECT_EQ(got[1].message, 34004);
  EXPECT_EQ(got[1].text.size(), 255u);
  EXPECT_EQ(relay.dropped(), 3u);
  EXPECT_TRUE(relay.take().empty());
}

TEST(ProgressCharts, RelayFromSeveralThreads) {
  ChartRelay relay;
  relay.newGeneration();
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t)
    senders.emplace_back([&relay, t] {
      for (int i = 0; i < 250; ++i) relay.post({34006, t, double(i), 0, 0, 0, "", 0});
    });
  size_t taken = 0;
  while (taken < 1000) {
    taken += relay.take().size();
    std::this_thread::yield();
  }
  for (auto &s : senders) s.join();
  EXPECT_EQ(taken, 1000u);
  EXPECT_EQ(relay.dropped(), 0u);
}
