#include <gtest/gtest.h>

#include "opt_stats.h"

using namespace qen;

namespace {
const StatsText *find(const StatsPage &p, const std::string &text) {
  for (const StatsText &t : p.texts)
    if (t.text == text) return &t;
  return nullptr;
}
/* the value painted beside a label */
std::string valueOf(const StatsPage &p, const std::string &label) {
  for (size_t i = 0; i + 1 < p.texts.size(); ++i)
    if (p.texts[i].text == label) return p.texts[i + 1].text;
  return "<none>";
}
} // namespace

TEST(OptStats, GapTexts) {
  struct { double s, b; const char *text; } cases[] = {
      {110, 100, "9.09091%"}, {0, 5, "500%"}, {-2, 3, "500%"}, {100, 100, "0%"}, {-50, -40, "20%"}};
  for (auto &c : cases) EXPECT_EQ(gapText(c.s, c.b), c.text) << c.s << " " << c.b;
}

TEST(OptStats, ClearKeepsTheReservedWords) {
  OptStatus s;
  s.reserved[2] = 7;
  s.displayMode = 1;
  s.overallStatus = "x";
  s.nonzeros = 9;
  s.graphsMs = 3;
  s.clear();
  EXPECT_EQ(s.reserved[2], 7);
  EXPECT_EQ(s.displayMode, 0);
  EXPECT_TRUE(s.overallStatus.empty());
  EXPECT_EQ(s.nonzeros, 0);
  EXPECT_EQ(s.graphsMs, 0);
}

TEST(OptStats, SmallWindowAndNothingLoaded) {
  OptStatus s;
  s.overallStatus = "Loading matrix...";
  StatsPage small = statsPage(s, 20, 0);
  ASSERT_EQ(small.texts.size(), 2u);
  EXPECT_EQ(small.texts[0].text, "Overall status:");
  EXPECT_EQ(small.texts[1].y, 2);
  EXPECT_TRUE(small.texts[1].bold);
  StatsPage page = statsPage(s, 400, 0);
  EXPECT_EQ(page.texts.size(), 2u);   /* display mode 0: the status line only */
  EXPECT_EQ(page.lines.size(), 2u);
}

TEST(OptStats, SectionsAndColours) {
  OptStatus s;
  s.displayMode = 1;
  s.rows = 12; s.columns = 30; s.nonzeros = 80;
  s.lpPage = 1; s.algorithm = 4; s.simplexIterations = 17; s.lpObjective = 2.5;
  s.lpTimeMs = 1250; s.lpStatus = "LP Optimal";
  /* an LP: no global-search section */
  StatsPage lp = statsPage(s, 300, 0);
  EXPECT_EQ(valueOf(lp, "Rows(constraints):"), "12");
  EXPECT_EQ(valueOf(lp, "Algorithm:"), "Simplex dual");
  EXPECT_EQ(valueOf(lp, "Time:"), "1.2s");
  EXPECT_EQ(find(lp, "Global search:"), nullptr);
  EXPECT_EQ(find(lp, "Time overheads:"), nullptr);
  EXPECT_FALSE(find(lp, "LP relaxation:")->grey);
  /* a MIP before the search: the global section grey */
  s.entities = 5;
  s.bestSolution = 110; s.bestBound = 100;
  StatsPage before = statsPage(s, 300, 0);
  ASSERT_NE(find(before, "Global search:"), nullptr);
  EXPECT_TRUE(find(before, "Global search:")->grey);
  EXPECT_EQ(valueOf(before, "Gap:"), "9.09091%");
  /* during the search: the LP page grey, the search black */
  s.globalActive = 1;
  StatsPage during = statsPage(s, 400, 2500);
  EXPECT_TRUE(find(during, "LP relaxation:")->grey);
  EXPECT_FALSE(find(during, "Global search:")->grey);
  EXPECT_EQ(find(during, "Time overheads:")->y, 400 - 80);
  EXPECT_EQ(valueOf(during, "Updating status:"), "2.5s");
  /* presolved figures: the loaded ones grey */
  s.presolvedKnown = 1;
  s.presolvedRows = 10;
  StatsPage pre = statsPage(s, 300, 0);
  EXPECT_TRUE(find(pre, "Matrix:")->grey);
  EXPECT_FALSE(find(pre, "Presolved:")->grey);
  /* barrier page */
  s.lpPage = 2; s.barrierIterations = 9;
  StatsPage bar = statsPage(s, 300, 0);
  EXPECT_EQ(valueOf(bar, "Algorithm:"), "Newton Barrier");
  EXPECT_EQ(valueOf(bar, "Iterations:"), "9");
}

// A font that needs more room than the fixed columns give: each value starts
// 6 pixels right of the widest label of its block, no value under a label.
TEST(OptStats, ValuesStartRightOfTheirWidestLabel) {
  OptStatus s;
  s.displayMode = 1;
  s.lpPage = 1; s.simplexIterations = 7; s.lpStatus = "LP Optimal";
  auto wide = [](const std::string &label) { return 8 * static_cast<int>(label.size()); };
  StatsPage page = statsPage(s, 300, 0, 0.0, wide);
  for (size_t i = 0; i + 1 < page.texts.size(); ++i) {
    const StatsText &label = page.texts[i], &value = page.texts[i + 1];
    if (label.bold || value.y != label.y || label.text.back() != ':') continue;
    EXPECT_GE(value.x, label.x + wide(label.text) + 6) << label.text;
  }
  const StatsText *it = find(page, "Simplex iterations:");
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(valueOf(page, "Simplex iterations:"), "7");
  /* without a measure the page's own columns */
  EXPECT_EQ(statsPage(s, 300, 0).texts.size(), page.texts.size());
}

TEST(OptStats, OverheadsReadAsUnsigned) {
  OptStatus s;
  s.displayMode = 1;
  s.graphsMs = -1;
  StatsPage p = statsPage(s, 500, 0);
  EXPECT_EQ(valueOf(p, "Progress graphs:"), secondsText(4294967295u));
  EXPECT_EQ(algorithmText(6), "");
  EXPECT_EQ(algorithmText(3), "Simplex primal");
  EXPECT_EQ(algorithmText(5), "Barrier");
}
