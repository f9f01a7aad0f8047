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

namespace {
/* a MIP during its search, with a presolved matrix and long values */
OptStatus searchStatus() {
  OptStatus s;
  s.displayMode = 1;
  s.presolvedKnown = 1;
  s.rows = 1234567; s.presolvedRows = 1234000;
  s.entities = 52; s.presolvedEntities = 52;
  s.lpPage = 1; s.algorithm = 1; s.lpStatus = "LP Optimal"; s.lpObjective = 1110.27;
  s.globalActive = 1; s.bestSolution = 1632.2; s.bestBound = 1632.04;
  s.globalStatus = "Solution is optimal."; s.overallStatus = "Finished global search.";
  return s;
}
int textWidth(const std::string &t) { return 7 * static_cast<int>(t.size()); }
struct Box { int x, y, w, h; };
bool overlap(const Box &a, const Box &b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
} // namespace

// A window narrower than the page's two columns: a right-hand section that
// would pass its edge stands below its left-hand one, every text inside the
// window and apart from every other; wide enough, the sections stand side by
// side at their own columns or clear of the left-hand texts.
TEST(OptStats, PageFitsTheWindowsWidth) {
  struct Case { int width, height; bool presolvedBelow, globalBelow; } cases[] = {
      {2000, 700, false, false}, {560, 700, false, false}, {440, 700, false, true},
      {330, 700, true, true}, {330, 480, true, true},
  };
  OptStatus s = searchStatus();
  for (const Case &c : cases) {
    StatsPage page = statsPage(s, c.height, 0, 0.0, textWidth, c.width);
    const StatsText *matrix = find(page, "Matrix:"), *presolved = find(page, "Presolved:");
    const StatsText *lp = find(page, "LP relaxation:"), *global = find(page, "Global search:");
    ASSERT_TRUE(matrix && presolved && lp && global) << c.width;
    EXPECT_EQ(presolved->y > matrix->y, c.presolvedBelow) << c.width;
    EXPECT_EQ(global->y > lp->y, c.globalBelow) << c.width;
    if (c.presolvedBelow) {
      EXPECT_EQ(presolved->x, matrix->x) << c.width;
    }
    if (c.globalBelow) {
      EXPECT_EQ(global->x, lp->x) << c.width;
    }
    /* the status line and the LP section move down with what stands above them */
    const StatsText *status = find(page, "Overall status:");
    EXPECT_GT(status->y, presolved->y) << c.width;
    EXPECT_GT(lp->y, status->y + 15) << c.width;
    std::vector<Box> boxes;
    for (const StatsText &t : page.texts) boxes.push_back(Box{t.x, t.y, textWidth(t.text), 13});
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (c.width < 2000) {
        EXPECT_LE(boxes[i].x + boxes[i].w, c.width) << c.width << " " << page.texts[i].text;
      }
      /* a window too low for the moved sections scrolls (the window's part) */
      if (c.height == 700) {
        EXPECT_LE(boxes[i].y + boxes[i].h, c.height) << c.width << " " << page.texts[i].text;
      }
      for (size_t j = i + 1; j < boxes.size(); ++j)
        EXPECT_FALSE(overlap(boxes[i], boxes[j])) << c.width << ": " << page.texts[i].text << " / " << page.texts[j].text;
    }
    /* the overheads only where they fit below the moved sections */
    const StatsText *overheads = find(page, "Time overheads:");
    if (overheads) {
      EXPECT_GT(overheads->y - 10, global->y + 15 * 8) << c.width;
    }
    EXPECT_EQ(overheads != nullptr, c.height == 700) << c.width;
  }
}

// Without a width the page keeps its own columns: the presolved matrix
// at x 190, the global search at x 220, both beside their neighbours.
TEST(OptStats, WithoutAWidthTheColumnsStay) {
  OptStatus s = searchStatus();
  StatsPage page = statsPage(s, 500, 0);
  EXPECT_EQ(find(page, "Presolved:")->x, 190);
  EXPECT_EQ(find(page, "Presolved:")->y, 10);
  EXPECT_EQ(find(page, "Global search:")->x, 220);
  EXPECT_EQ(find(page, "Global search:")->y, 150);
  EXPECT_EQ(find(page, "Overall status:")->y, 123);
  EXPECT_EQ(find(page, "Time overheads:")->y, 420);
}
