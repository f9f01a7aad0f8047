/*
** The data of the run pane's progress charts: the point slots the callback
** threads fill before they send, the MIP point throttle, the arithmetic of
** the points (duality gap), the set-up of the six charts (titles, series,
** axes), the settings suffix of the titles, which charts a save message
** keeps and the history selector's entries. (The user graph's drawing
** requests are carried out on the GUI thread while the model's thread
** waits: nothing of one run is left queued for the next.)
*/
#ifndef QEN_VIEWS_PROGRESS_CHARTS_H
#define QEN_VIEWS_PROGRESS_CHARTS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qen {

/* Point slots, written by the sender just before it sends. Times are
   seconds since the run's start. */
struct ProgressPoints {
  struct { double time = 0; int iteration = 0; double objective = 0; } simplex;
  struct { double time = 0; int iteration = 0; double primal = 0, dual = 0; } barrier;
  struct {
    int hasSolution = 0;
    double time = 0;
    int depth = 0;
    double gap = 0, last = 0, best = 0, bound = 0;
  } mip;
  struct { double time = 0; int depth = 0; double gap = 0, objective = 0, best = 0, bound = 0; } solution;
  struct { int elapsedMs = 0, unconverged = 0; double objective = 0; } slp;
};

/* MIP points: at most one a second, ten a second during the first five
   seconds of the run. */
class MipThrottle {
public:
  void restart() { last_ = -2.0; }   /* at every run start */
  /* true when a point at time t (seconds) is sent; it becomes the reference */
  bool admit(double t);
  /* an integer solution's time becomes the reference too */
  void sentAt(double t) { last_ = t; }
  double last() const { return last_; }

private:
  double last_ = -2.0;
};

/* |dual - primal| / d, d = 1 when both magnitudes are below 1, else the
   larger magnitude */
double barrierDualityGap(double primal, double dual);

/* The senders of the run pane, called on the callback threads: each fills
   its slots and the time, then sends synchronously (send returns once the
   pane has drawn the point). MIP points pass the throttle first. */
class ProgressSender {
public:
  ProgressPoints points;
  MipThrottle throttle;
  double lastSimplexObjective = 0;
  std::function<void(int message)> send;
  std::function<int64_t()> nowMs;    /* a millisecond tick */
  int64_t startTick = 0;             /* the run's start tick */

  void runStarted();                 /* start tick, throttle at -2 s */
  double now() const;                /* seconds since the run's start */
  void addSimplexPoint(int iteration, double objective);
  void addBarrierPoint(int iteration, double primal, double dual);
  /* false when the throttle held it back */
  bool addMipPoint(int hasSolution, int depth, double gap, double last, double best, double bound);
  void addIntegerSolution(int depth, double gap, double objective, double best, double bound);
};

/* What a handler adds to the charts: (chart control, series, x, y). */
struct ChartPointAdd {
  int control;
  std::string series;
  double x, y;
  bool operator==(const ChartPointAdd &o) const {
    return control == o.control && series == o.series && x == o.x && y == o.y;
  }
};
std::vector<ChartPointAdd> simplexPointAdds(const ProgressPoints &p);
std::vector<ChartPointAdd> barrierPointAdds(const ProgressPoints &p);
std::vector<ChartPointAdd> mipPointAdds(const ProgressPoints &p);
/* the integer solution at time t (recomputed by the handler): the MIP
   point slots take its figures with the has-solution flag, the throttle
   takes its time */
std::vector<ChartPointAdd> integerSolutionAdds(ProgressPoints &p, MipThrottle &throttle, double t);
std::vector<ChartPointAdd> slpPointAdds(const ProgressPoints &p);

/* The charts' series and axes. Colours are 0x00BBGGRR. */
enum ChartStyle { CS_LINE = 1, CS_SQUARES = 2, CS_TRIANGLES = 4 };
enum ValueKind { VK_NUMBER = 0, VK_Y = 1, VK_Y_INT = 2, VK_Y_PERCENT = 3 };
enum SeriesFlags { SF_LEFT = 9, SF_RIGHT = 10 };
struct SeriesSetup {
  std::string name;
  int style, colour, flags, valueKind;
  std::string label;
};
struct ChartSetup {
  int control;
  std::string title;
  std::vector<SeriesSetup> series;
  std::string bottomX, leftY, rightY;  /* axis labels; empty right: not shown */
  bool leftYDataMin0, rightYDataMin0;  /* bottom x data and view minima are always 0 */
  bool takesSettings;                  /* the settings text goes below the title */
};
/* the six charts in set-up order: barrier, SLP 1, SLP 2, simplex, MIP gap,
   MIP objective */
const std::vector<ChartSetup> &progressChartSetups();
/* the title with the matrix optimisation's settings text below it */
std::string chartTitle(const ChartSetup &chart, const std::string &settings);
/* controls of the charts a save message of this kind keeps (0 MIP, 2 LP) */
std::vector<int> chartsSavedBy(int kind);
/* the history selector's entries for saved titles, oldest first */
std::vector<std::string> historyEntries(const std::vector<std::string> &titles);
extern const char *const kHistoryDuringRun;

} // namespace qen

#endif
