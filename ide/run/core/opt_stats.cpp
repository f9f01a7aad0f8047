#include "opt_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qen {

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

std::string gapText(double s, double b) { return fmt("%g%%", statsRelativeGap(s, b) * 100.0); }

std::string algorithmText(int a) {
  switch (a & 7) {
  case 0: case 3: return "Simplex primal";
  case 1: case 4: return "Simplex dual";
  case 2: case 5: return "Barrier";
  default: return std::string();
  }
}

std::string secondsText(unsigned ms) { return fmt("%.1lfs", ms / 1000.0); }

StatsPage statsPage(const OptStatus &s, int height, unsigned updatingMs, double tol,
                    const std::function<int(const std::string &)> &labelWidth) {
  StatsPage page;
  auto z = [tol](double v) { return std::fabs(v) <= std::fabs(tol) ? 0.0 : v; };
  auto g = [&](double v) { return fmt("%g", z(v)); };
  auto text = [&page](int x, int y, const std::string &t, bool bold, bool grey) {
    page.texts.push_back(StatsText{x, y, t, bold, grey});
  };
  const int overallX = labelWidth ? std::max(100, 10 + labelWidth("Overall status:") + 6) : 100;
  if (height < 22) {
    text(10, 2, "Overall status:", false, false);
    text(overallX, 2, s.overallStatus, true, false);
    return page;
  }
  page.lines.push_back({120});
  page.lines.push_back({140});
  text(10, 123, "Overall status:", false, false);
  text(overallX, 123, s.overallStatus, true, false);
  if (s.displayMode == 0) return page;
  typedef std::pair<const char *, std::string> Row;
  auto rows = [&](int x, int y, int valueX, const std::vector<Row> &r, bool grey) {
    if (labelWidth)
      for (const Row &row : r) valueX = std::max(valueX, x + 10 + labelWidth(row.first) + 6);
    for (size_t i = 0; i < r.size(); ++i) {
      int yy = y + 15 * static_cast<int>(i + 1);
      text(x + 10, yy, r[i].first, false, grey);
      text(valueX, yy, r[i].second, false, grey);
    }
  };
  if (s.displayMode == 1) {
    const int x = 10, y = 10;
    bool grey = s.presolvedKnown != 0;
    text(x, y, "Matrix:", true, grey);
    rows(x, y, x + 130,
         {{"Rows(constraints):", num(s.rows)}, {"Columns(variables):", num(s.columns)},
          {"Nonzero elements:", num(s.nonzeros)}, {"Global entities:", num(s.entities)},
          {"Sets:", num(s.sets)}, {"Set members:", num(s.setMembers)}},
         grey);
    if (s.presolvedKnown) {
      text(x + 180, y, "Presolved:", true, false);
      rows(x + 180, y, x + 310,
           {{"Rows(constraints):", num(s.presolvedRows)},
            {"Columns(variables):", num(s.presolvedColumns)},
            {"Nonzero elements:", num(s.presolvedNonzeros)},
            {"Global entities:", num(s.presolvedEntities)}, {"Sets:", num(s.presolvedSets)},
            {"Set members:", num(s.presolvedSetMembers)}},
           false);
    }
  }
  bool lpGrey = s.globalActive || s.globalDone;
  const int lx = 10, ly = 150;
  if (s.lpPage == 1) {
    text(lx, ly, "LP relaxation:", true, lpGrey);
    rows(lx, ly, lx + 120,
         {{"Algorithm:", algorithmText(s.algorithm)},
          {"Simplex iterations:", num(s.simplexIterations)},
          {"Objective:", g(s.lpObjective)}, {"Status:", s.lpStatus},
          {"Time:", secondsText(s.lpTimeMs)}},
         lpGrey);
  } else if (s.lpPage == 2) {
    text(lx, ly, "LP relaxation:", true, lpGrey);
    rows(lx, ly, lx + 120,
         {{"Algorithm:", "Newton Barrier"}, {"Iterations:", num(s.barrierIterations)},
          {"Primal objective:", g(s.barrierPrimalObj)},
          {"Dual objective:", g(s.barrierDualObj)}, {"Status:", s.lpStatus},
          {"Time:", secondsText(s.barrierTimeMs)}},
         lpGrey);
  }
  bool globalGrey = !(s.globalDone || s.globalActive);
  if (s.entities || s.presolvedEntities || s.sets || s.presolvedSets) {
    const int gx = 220, gy = 150;
    text(gx, gy, "Global search:", true, globalGrey);
    rows(gx, gy, gx + 120,
         {{"Current node:", num(s.currentNode)}, {"Depth:", num(s.depth)},
          {"Active nodes:", num(s.activeNodes)}, {"Best bound:", g(s.bestBound)},
          {"Best solution:", g(s.bestSolution)},
          {"Gap:", gapText(z(s.bestSolution), z(s.bestBound))}, {"Status:", s.globalStatus},
          {"Time:", secondsText(s.globalTimeMs)}},
         globalGrey);
  }
  if (height > 380) {
    const int bottom = height, x = 10, y = bottom - 80;
    page.lines.push_back({bottom - 90});
    text(x, y, "Time overheads:", true, false);
    rows(x, y, x + 160,
         {{"Progress graphs:", secondsText(static_cast<unsigned>(s.graphsMs))},
          {"Writing output:", secondsText(static_cast<unsigned>(s.outputMs))},
          {"Pausing:", secondsText(static_cast<unsigned>(s.pausingMs))},
          {"Updating status:", secondsText(updatingMs)}},
         false);
  }
  return page;
}

} // namespace qen
