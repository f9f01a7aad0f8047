// The run pane's chart history selector on its three tabs, the split
// percentages in the settings record and the two-chart pages' layout.
#include <gtest/gtest.h>

#include "chart_history.h"
#include "progress_charts.h"

namespace qen {
namespace {

/* a chart set up as a progress chart with one point, saved under title */
void fillAndSave(Chart &c, const std::string &name, double y, const std::string &title) {
  c.reset();
  c.setTitle(name);
  c.addPlot("Objective", 1, 0xff);
  c.getPlot(0)->flags = 9;
  c.addPoint(0, 1.0, y);
  if (!title.empty()) c.saveHistory(title);
}

double firstY(const Chart &c) { return c.getPlot(0) ? c.getPlot(0)->y(0) : -1; }

struct Pane {
  Chart simplex, barrier, gap, objective;
  UserGraph graph;
  ChartHistorySelector sel;
  std::vector<std::string> said;
  Pane() {
    graph.availableMiB = [] { return 4096.0; };
    sel.simplex = &simplex;
    sel.barrier = &barrier;
    sel.mipGap = &gap;
    sel.mipObjective = &objective;
    sel.userGraph = &graph;
    for (Chart *c : {&simplex, &barrier, &gap, &objective})
      c->message = [this](const std::string &t) { said.push_back(t); };
    /* two LP saves (kind 2 keeps the simplex and barrier charts), one MIP
       save, then live charts of the next run */
    const char *lp[] = {"10:00:00.001     a.vrl", "10:00:07.500     b.vrl"};
    for (int k = 0; k < 2; ++k) {
      fillAndSave(simplex, "simplex", 10 + k, lp[k]);
      fillAndSave(barrier, "barrier", 20 + k, lp[k]);
    }
    fillAndSave(gap, "gap", 30, "10:00:09.250     b.vrl");
    fillAndSave(objective, "objective", 40, "10:00:09.250     b.vrl");
    fillAndSave(simplex, "simplex", 99, "");
    fillAndSave(barrier, "barrier", 98, "");
    fillAndSave(gap, "gap", 97, "");
    fillAndSave(objective, "objective", 96, "");
    graph.saveHistory("");   /* an empty title is listed nowhere */
    graph.saveHistory("10:00:12.000     b.vrl");
    graph.resetData();   /* the next run's graph */
  }
};

TEST(ChartHistory, EachTabListsTheTitlesOfItsFirstChart) {
  Pane p;
  const std::string head = "Click for graph history", rule = "=========================";
  struct Case {
    const char *tab;
    std::vector<std::string> entries;
    bool shown;
  };
  const Case cases[] = {
      {"Objective", {head, rule, "10:00:00.001     a.vrl", "10:00:07.500     b.vrl  (most recent)"}, true},
      {"MIP search", {head, rule, "10:00:09.250     b.vrl  (most recent)"}, true},
      {"User graph", {head, rule, "10:00:12.000     b.vrl  (most recent)"}, true},
      {"Stats", {head, rule}, false},
      {"BB tree", {head, rule}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tab);
    EXPECT_EQ(p.sel.entries(c.tab), c.entries);
    EXPECT_EQ(ChartHistorySelector::shownOn(c.tab), c.shown);
  }
  ChartHistorySelector none;   /* no charts attached: only the headers */
  EXPECT_EQ(none.entries("Objective"), (std::vector<std::string>{head, rule}));
}

TEST(ChartHistory, ChoosingATitleSwitchesTheChartsOfTheTab) {
  Pane p;
  /* the header entries do nothing */
  for (int i : {0, 1}) {
    std::vector<std::string> e = p.sel.entries("Objective");
    EXPECT_EQ(p.sel.choose("Objective", i, e[static_cast<size_t>(i)], false), ChartHistorySelector::Nothing);
  }
  EXPECT_EQ(firstY(p.simplex), 99);
  /* while a run executes the live charts stay */
  EXPECT_EQ(p.sel.choose("Objective", 2, "10:00:00.001     a.vrl", true), ChartHistorySelector::Refused);
  EXPECT_EQ(firstY(p.simplex), 99);
  EXPECT_EQ(firstY(p.barrier), 98);
  /* both charts of the tab switch to their saved data; the other tab's stay */
  EXPECT_EQ(p.sel.choose("Objective", 2, "10:00:00.001     a.vrl", false), ChartHistorySelector::Switched);
  EXPECT_EQ(firstY(p.simplex), 10);
  EXPECT_EQ(firstY(p.barrier), 20);
  EXPECT_EQ(firstY(p.gap), 97);
  EXPECT_EQ(p.simplex.historyShown(), 0);
  EXPECT_EQ(p.gap.historyShown(), -1);
  /* the most recent entry, with its suffix, selects the later save */
  EXPECT_EQ(p.sel.choose("Objective", 3, p.sel.entries("Objective")[3], false), ChartHistorySelector::Switched);
  EXPECT_EQ(firstY(p.simplex), 11);
  EXPECT_EQ(firstY(p.barrier), 21);
  EXPECT_EQ(p.sel.choose("MIP search", 2, p.sel.entries("MIP search")[2], false), ChartHistorySelector::Switched);
  EXPECT_EQ(firstY(p.gap), 30);
  EXPECT_EQ(firstY(p.objective), 40);
  EXPECT_TRUE(p.said.empty());
  /* the saved data is the same object the history holds: it stays shared */
  EXPECT_EQ(p.simplex.historySize(), 2u);
  /* a title no chart holds keeps the chart and says so */
  EXPECT_EQ(p.sel.choose("MIP search", 2, "11:11:11.111     c.vrl", false), ChartHistorySelector::Switched);
  EXPECT_EQ(firstY(p.gap), 30);
  ASSERT_EQ(p.said.size(), 2u);
  EXPECT_EQ(p.said[0], "Could not load\r\n\r\n11:11:11.111     c.vrl");
  /* the user graph's tab switches the user graph */
  auto live = p.graph.current();
  EXPECT_EQ(p.sel.choose("User graph", 2, p.sel.entries("User graph")[2], false), ChartHistorySelector::Switched);
  EXPECT_NE(p.graph.current(), live);
  /* other tabs have no history to choose */
  EXPECT_EQ(p.sel.choose("Stats", 2, "10:00:00.001     a.vrl", false), ChartHistorySelector::Nothing);
}

TEST(ChartHistory, SplitsAreKeptInTheSettingsRecord) {
  IDESettingsRecord r;
  r.setDefaults();
  EXPECT_EQ(storedSplit(r, "Objective"), 50);
  EXPECT_EQ(storedSplit(r, "MIP search"), 50);
  struct Case {
    const char *tab;
    int stored, read;
  };
  const Case cases[] = {
      {"Objective", 0, 0}, {"Objective", 100, 100}, {"Objective", 37, 37}, {"MIP search", 73, 73},
      {"MIP search", 150, 100}, {"MIP search", -3, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.tab) + " " + std::to_string(c.stored));
    storeSplit(r, c.tab, c.stored);
    EXPECT_EQ(storedSplit(r, c.tab), c.read);
  }
  EXPECT_EQ(r.get(IDESettingsRecord::OffSplitObjective), 37);
  EXPECT_EQ(r.get(IDESettingsRecord::OffSplitMip), 0);
  EXPECT_EQ(r.get(IDESettingsRecord::OffSplitMatrix), 66);   /* the matrix split stays */
  storeSplit(r, "Stats", 10);
  EXPECT_EQ(storedSplit(r, "Stats"), 50);
  /* a record holding a value out of range reads as the nearer end */
  r.set(IDESettingsRecord::OffSplitObjective, 250);
  EXPECT_EQ(storedSplit(r, "Objective"), 100);
  /* and the record keeps them through its stored image */
  storeSplit(r, "Objective", 42);
  IDESettingsRecord back;
  back.bytes() = r.bytes();
  EXPECT_EQ(storedSplit(back, "Objective"), 42);
}

TEST(ChartHistory, TheTwoChartLayout) {
  auto R = [](int l, int t, int r, int b) { return std::vector<int>{l, t, r, b}; };
  auto V = [](const ChartRect &c) { return std::vector<int>{c.left, c.top, c.right, c.bottom}; };
  /* a 400 by 325 page: charts from 25 down, 300 pixels to share */
  TwoChartLayout a = twoChartLayout(400, 325, 50, false, 22);
  EXPECT_EQ(V(a.slider), R(0, 20, 23, 320));
  EXPECT_EQ(V(a.selector), R(31, 0, 395, 22));
  EXPECT_EQ(V(a.upper), R(26, 25, 400, 175));
  EXPECT_EQ(V(a.lower), R(26, 177, 400, 325));
  EXPECT_TRUE(a.button.empty());
  struct Case {
    int split;
    bool button;
    std::vector<int> upper, lower, accept;
  };
  const Case cases[] = {
      {0, false, R(26, 25, 400, 25), R(26, 27, 400, 325), R(0, 0, 0, 0)},
      {100, false, R(26, 25, 400, 325), R(26, 327, 400, 327), R(0, 0, 0, 0)},
      {20, false, R(26, 25, 400, 85), R(26, 87, 400, 325), R(0, 0, 0, 0)},
      {50, true, R(26, 25, 400, 163), R(26, 189, 400, 325), R(108, 165, 318, 187)},
      {0, true, R(26, 25, 400, 25), R(26, 39, 400, 325), R(108, 15, 318, 37)},
      {100, true, R(26, 25, 400, 313), R(26, 339, 400, 339), R(108, 315, 318, 337)},
      {140, false, R(26, 25, 400, 325), R(26, 327, 400, 327), R(0, 0, 0, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.split) + (c.button ? " with the button" : ""));
    TwoChartLayout l = twoChartLayout(400, 325, c.split, c.button, 22);
    EXPECT_EQ(V(l.upper), c.upper);
    EXPECT_EQ(V(l.lower), c.lower);
    EXPECT_EQ(V(l.button), c.accept);
  }
  /* a taller selector (this toolkit's drop-down list) keeps the charts below it */
  TwoChartLayout t = twoChartLayout(400, 325, 50, false, 34);
  EXPECT_EQ(V(t.selector), R(31, 0, 395, 34));
  EXPECT_EQ(V(t.upper), R(26, 36, 400, 180));
  EXPECT_EQ(V(t.lower), R(26, 182, 400, 325));
  /* a wider slider (this toolkit's needs 34 pixels) moves the charts right */
  TwoChartLayout wide = twoChartLayout(400, 325, 50, false, 22, 34);
  EXPECT_EQ(V(wide.slider), R(0, 20, 34, 320));
  EXPECT_EQ(V(wide.selector), R(42, 0, 395, 22));
  EXPECT_EQ(V(wide.upper), R(37, 25, 400, 175));
  EXPECT_EQ(V(twoChartLayout(400, 325, 50, false, 22, 10).slider), R(0, 20, 23, 320));
  /* a page narrower than the button: the button takes the area's width */
  TwoChartLayout n = twoChartLayout(150, 325, 50, true, 22);
  EXPECT_EQ(V(n.button), R(26, 165, 150, 187));
  /* a label that needs more room (the toolkit's button of 304 by 34): the
     button gets it, the charts keep clear of it */
  TwoChartLayout big = twoChartLayout(400, 325, 50, true, 22, 23, 304, 34);
  EXPECT_EQ(V(big.button), R(61, 159, 365, 193));
  EXPECT_LE(big.upper.bottom, big.button.top - 2);
  EXPECT_GE(big.lower.top, big.button.bottom + 2);
}

} // namespace
} // namespace qen
