/*
** The optimizer statistics: the figures the progress callbacks collect
** (`OptStatus`: the loaded and the presolved matrix, the LP relaxation, the
** global search, the status texts and the IDE's own overhead) and the
** layout of the statistics page that paints them (`statsPage`: the texts
** with their places, fonts and colours, so that the window only draws).
**
** The callbacks write the record under their lock; the page reads it on the
** GUI thread without one (a repaint may mix two callback moments; the next
** timer tick repaints).
*/
#ifndef QEN_RUN_OPT_STATS_H
#define QEN_RUN_OPT_STATS_H

#include <functional>
#include <string>
#include <vector>

namespace qen {

struct OptStatus {
  virtual ~OptStatus() = default;
  int reserved[5] = {};
  int displayMode = 0;               /* 1: a problem is loaded */
  int presolvedKnown = 0, globalDone = 0;
  unsigned barrierTimeMs = 0, globalTimeMs = 0, lpTimeMs = 0;
  int algorithm = 0;
  std::string aux;
  double barrierPrimalObj = 0, barrierDualObj = 0;
  int barrierIterations = 0;
  int lpPage = 0;                    /* 1 simplex, 2 barrier */
  double bestSolution = 0, bestBound = 0, reservedDbl = 0, lpObjective = 0;
  std::string lpStatus, globalStatus, aux2, overallStatus;
  int activeNodes = 0, currentNode = 0, depth = 0;
  int setMembers = 0, sets = 0;
  int presolvedSetMembers = 0, presolvedSets = 0, presolvedEntities = 0, presolvedNonzeros = 0;
  int entities = 0, nonzeros = 0, columns = 0, rows = 0;
  int presolvedColumns = 0, presolvedRows = 0;
  int simplexIterations = 0;
  int presolveOn = 0, globalActive = 0;
  int pausingMs = 0, outputMs = 0, graphsMs = 0;
  /* every field from displayMode on back to 0 or empty */
  void clear();
};

/* |b - s| when s and b have opposite signs or |s| < 1e-9, else |(b - s) / s| */
double statsRelativeGap(double bestSolution, double bestBound);
/* "%g%%" of the gap times 100 */
std::string gapText(double bestSolution, double bestBound);
/* "Simplex primal", "Simplex dual", "Barrier" by the low three bits, "" for 6, 7 */
std::string algorithmText(int algorithm);
/* "%.1lfs" of milliseconds, a negative int read as unsigned */
std::string secondsText(unsigned ms);

struct StatsText {
  int x = 0, y = 0;
  std::string text;
  bool bold = false, grey = false;
};
struct StatsLine {
  int y = 0;                         /* across the whole width */
};
struct StatsPage {
  std::vector<StatsText> texts;
  std::vector<StatsLine> lines;
};
/* The page for a client area of the given height; updatingMs is the total
   of the callbacks' own overhead timer; zeroTolerance applies to doubles.
   labelWidth, when given, is the drawn width of a text in pixels: a value
   column starts at least 6 pixels right of its widest label (the toolkit's
   font may need more room than the page's fixed columns give), and the
   right-hand section of a band (the presolved matrix, the global search)
   starts clear of the texts of the one on its left. With a width too, a
   right-hand section whose texts would pass the window's right edge goes
   below its left-hand one instead, and what follows moves down (the time
   overheads then need the window that much higher). */
StatsPage statsPage(const OptStatus &s, int height, unsigned updatingMs,
                    double zeroTolerance = 0.0,
                    const std::function<int(const std::string &)> &labelWidth = nullptr,
                    int width = 0);

} // namespace qen

#endif
