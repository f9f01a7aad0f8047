/*
 * Resets the optimizer statistics record and turns it into a page: a list of positioned texts and
 * the heights of its rules, with nothing drawn here. statsPage fills sections from the record,
 * places them in two bands with the status line between, and emits the visible ones. Each band
 * reports the extra height it took when its second section had to go below the first, and that sum
 * shifts what follows. The record is only read while a page is built, so a page depends on its
 * arguments alone.
 */
#include "opt_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qen {

// The reset goes field by field, so a field added to the record needs its own line here or it
// carries its value past the reset.
void OptStatus::clear() {
  /* every field but the reserved words */
  displayMode = 0;
  presolvedKnown = globalDone = 0;
  barrierTimeMs = globalTimeMs = lpTimeMs = 0;
  algorithm = 0;
  aux.clear();
  barrierPrimalObj = barrierDualObj = 0;
  barrierIterations = 0;
  lpPage = 0;
  bestSolution = bestBound = reservedDbl = lpObjective = 0;
  lpStatus.clear();
  globalStatus.clear();
  aux2.clear();
  overallStatus.clear();
  activeNodes = currentNode = depth = 0;
  setMembers = sets = 0;
  presolvedSetMembers = presolvedSets = presolvedEntities = presolvedNonzeros = 0;
  entities = nonzeros = columns = rows = 0;
  presolvedColumns = presolvedRows = 0;
  simplexIterations = 0;
  presolveOn = globalActive = 0;
  pausingMs = outputMs = graphsMs = 0;
}

// The gap is relative to s, except where s is nearly zero or the two signs differ; there the plain
// distance is returned, which also avoids dividing by zero. For s = 200 and b = 210 it is 0.05,
// for s = 0 and b = 3 it is 3.
double statsRelativeGap(double s, double b) {
  if ((s < 0 && b > 0) || (s > 0 && b < 0) || std::fabs(s) < 1e-9) return std::fabs(b - s);
  return std::fabs((b - s) / s);
}

namespace {
std::string fmt(const char *f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}
std::string num(int v) { return std::to_string(v); }
} // namespace

// The fraction becomes a percentage, so 0.05 reads "5%"; a plain distance is scaled likewise, and
// 3 reads "300%".
std::string gapText(double s, double b) { return fmt("%g%%", statsRelativeGap(s, b) * 100.0); }

std::string algorithmText(int a) {
  // Only the low three bits choose the name: 12 gives 4, "Simplex dual". The values 6 and 7 give
  // an empty text.
  switch (a & 7) {
  case 0: case 3: return "Simplex primal";
  case 1: case 4: return "Simplex dual";
  case 2: case 5: return "Barrier";
  default: return std::string();
  }
}

std::string secondsText(unsigned ms) { return fmt("%.1lfs", ms / 1000.0); }

namespace {
// One section of the page: its title and rows, where it stands and where its
// values start.
struct StatsSection {
  std::string title;
  bool titleGrey = false, grey = false;
  std::vector<std::pair<std::string, std::string>> rows;
  int x = 0, y = 0, valueX = 0;
  bool shown = false;
  // from its title to its last row, and the gap before what follows below
  int height() const { return 15 * static_cast<int>(rows.size() + 1) + 10; }
};

typedef std::function<int(const std::string &)> TextWidth;

// The value column moved clear of the widest label (6 pixels), x following.
void placeSection(StatsSection &sec, int x, int y, int valueOffset, const TextWidth &width) {
  sec.x = x;
  sec.y = y;
  // valueOffset is the least distance from x to the values. The 10 added to a label's width below
  // is the indent emit gives the labels, so the two must change together. Without a width function
  // the offset stands as it is.
  sec.valueX = x + valueOffset;
  if (width)
    for (const auto &row : sec.rows) sec.valueX = std::max(sec.valueX, x + 10 + width(row.first) + 6);
}

// The right edge of the section's widest text.
int sectionRight(const StatsSection &sec, const TextWidth &width) {
  // The width function is called untested here, and an empty std::function would throw, so callers
  // check it first.
  int right = sec.x + width(sec.title);
  for (const auto &row : sec.rows) right = std::max(right, sec.valueX + width(row.second));
  return right;
}

// The second section of a band beside the first, at its own column or clear
// of the first's texts; below the first when the window is too narrow for
// both side by side. The band's extra height (0 side by side).
int placeBeside(const StatsSection &first, StatsSection &second, int x, int valueOffset, const TextWidth &width,
                int pageWidth) {
  placeSection(second, x, first.y, valueOffset, width);
  // Without text measurement the fixed columns are kept, and a hidden second section needs no
  // room.
  if (!width || !second.shown) return 0;
  if (first.shown) {
    int clear = sectionRight(first, width) + 12;
    // The value offset already widened for long labels is passed on, so the section moves as a
    // whole.
    if (clear > second.x) placeSection(second, clear, first.y, second.valueX - second.x, width);
  }
  // A pageWidth of zero or less means no limit. With the first section hidden there is nothing to
  // go below, so the second stays where it is even if it is too wide.
  if (pageWidth <= 0 || sectionRight(second, width) + 6 <= pageWidth || !first.shown) return 0;
  placeSection(second, first.x, first.y + first.height(), valueOffset, width);
  return second.height();
}

void emit(StatsPage &page, const StatsSection &sec) {
  if (!sec.shown) return;
  page.texts.push_back(StatsText{sec.x, sec.y, sec.title, true, sec.titleGrey});
  for (size_t i = 0; i < sec.rows.size(); ++i) {
    int y = sec.y + 15 * static_cast<int>(i + 1);
    page.texts.push_back(StatsText{sec.x + 10, y, sec.rows[i].first, false, sec.grey});
    page.texts.push_back(StatsText{sec.valueX, y, sec.rows[i].second, false, sec.grey});
  }
}
} // namespace

StatsPage statsPage(const OptStatus &s, int height, unsigned updatingMs, double tol, const TextWidth &labelWidth,
                    int pageWidth) {
  StatsPage page;
  // Values within the tolerance, whatever its sign, show as 0 instead of rounding noise such as
  // 1e-12.
  auto z = [tol](double v) { return std::fabs(v) <= std::fabs(tol) ? 0.0 : v; };
  auto g = [&](double v) { return fmt("%g", z(v)); };
  auto text = [&page](int x, int y, const std::string &t, bool bold, bool grey) {
    page.texts.push_back(StatsText{x, y, t, bold, grey});
  };
  const int overallX = labelWidth ? std::max(100, 10 + labelWidth("Overall status:") + 6) : 100;
  // A window this low has room for the status line alone.
  if (height < 22) {
    text(10, 2, "Overall status:", false, false);
    text(overallX, 2, s.overallStatus, true, false);
    return page;
  }
  if (s.displayMode == 0) {
    page.lines.push_back({120});
    page.lines.push_back({140});
    text(10, 123, "Overall status:", false, false);
    text(overallX, 123, s.overallStatus, true, false);
    return page;
  }
  // the loaded matrix and, once known, the presolved one
  StatsSection matrix, presolved;
  matrix.shown = s.displayMode == 1;
  matrix.title = "Matrix:";
  matrix.titleGrey = matrix.grey = s.presolvedKnown != 0;
  matrix.rows = {{"Rows(constraints):", num(s.rows)}, {"Columns(variables):", num(s.columns)},
                 {"Nonzero elements:", num(s.nonzeros)}, {"Global entities:", num(s.entities)},
                 {"Sets:", num(s.sets)}, {"Set members:", num(s.setMembers)}};
  // The presolved figures appear only beside the loaded ones, which turn grey once these are
  // known.
  presolved.shown = matrix.shown && s.presolvedKnown;
  presolved.title = "Presolved:";
  presolved.rows = {{"Rows(constraints):", num(s.presolvedRows)}, {"Columns(variables):", num(s.presolvedColumns)},
                    {"Nonzero elements:", num(s.presolvedNonzeros)}, {"Global entities:", num(s.presolvedEntities)},
                    {"Sets:", num(s.presolvedSets)}, {"Set members:", num(s.presolvedSetMembers)}};
  placeSection(matrix, 10, 10, 130, labelWidth);
  // below is 0 side by side; stacked, it is the presolved section's 115, which puts the rules at
  // 235 and 255.
  int below = placeBeside(matrix, presolved, 10 + 180, 130, labelWidth, pageWidth);
  // the status line between its two rules
  page.lines.push_back({120 + below});
  page.lines.push_back({140 + below});
  text(10, 123 + below, "Overall status:", false, false);
  text(overallX, 123 + below, s.overallStatus, true, false);
  // the LP relaxation, the global search beside it
  StatsSection lp, global;
  lp.shown = s.lpPage == 1 || s.lpPage == 2;
  lp.title = "LP relaxation:";
  lp.titleGrey = lp.grey = s.globalActive || s.globalDone;
  // Any page but 1 gets the barrier rows, which stay unseen unless lpPage is 2, as emit skips a
  // hidden section.
  if (s.lpPage == 1)
    lp.rows = {{"Algorithm:", algorithmText(s.algorithm)}, {"Simplex iterations:", num(s.simplexIterations)},
               {"Objective:", g(s.lpObjective)}, {"Status:", s.lpStatus}, {"Time:", secondsText(s.lpTimeMs)}};
  else
    lp.rows = {{"Algorithm:", "Newton Barrier"}, {"Iterations:", num(s.barrierIterations)},
               {"Primal objective:", g(s.barrierPrimalObj)}, {"Dual objective:", g(s.barrierDualObj)},
               {"Status:", s.lpStatus}, {"Time:", secondsText(s.barrierTimeMs)}};
  // Entities or sets in either matrix are enough, so a pure LP shows no search section.
  global.shown = s.entities || s.presolvedEntities || s.sets || s.presolvedSets;
  global.title = "Global search:";
  global.titleGrey = global.grey = !(s.globalDone || s.globalActive);
  // The gap is taken from the cleaned values, to agree with the two rows above it. With a
  // tolerance of 1e-6, a solution of 1e-7 and a bound of 0.5 give "50%" rather than a huge ratio.
  global.rows = {{"Current node:", num(s.currentNode)}, {"Depth:", num(s.depth)},
                 {"Active nodes:", num(s.activeNodes)}, {"Best bound:", g(s.bestBound)},
                 {"Best solution:", g(s.bestSolution)}, {"Gap:", gapText(z(s.bestSolution), z(s.bestBound))},
                 {"Status:", s.globalStatus}, {"Time:", secondsText(s.globalTimeMs)}};
  placeSection(lp, 10, 150 + below, 120, labelWidth);
  // The second band's extra height is added to the first's, so below now covers both for the
  // height test further down.
  below += placeBeside(lp, global, 220, 120, labelWidth, pageWidth);
  emit(page, matrix);
  emit(page, presolved);
  emit(page, lp);
  emit(page, global);
  // the overheads at the bottom, when the window is high enough for them
  // below whatever the narrow window's page moved down
  if (height > 380 + below) {
    StatsSection overheads;
    overheads.shown = true;
    overheads.title = "Time overheads:";
    overheads.rows = {{"Progress graphs:", secondsText(static_cast<unsigned>(s.graphsMs))},
                      {"Writing output:", secondsText(static_cast<unsigned>(s.outputMs))},
                      {"Pausing:", secondsText(static_cast<unsigned>(s.pausingMs))},
                      {"Updating status:", secondsText(updatingMs)}};
    // This block hangs from the window's bottom edge, unlike the sections above, which are placed
    // from the top.
    page.lines.push_back({height - 90});
    placeSection(overheads, 10, height - 80, 160, labelWidth);
    emit(page, overheads);
  }
  return page;
}

} // namespace qen
