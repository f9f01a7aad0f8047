/*
 * Turns solver progress into chart points and holds the fixed set-up of the charts that show them.
 * A sender method writes its slots in ProgressPoints, stamps the time and then sends a message
 * number; the PointAdds functions read the same slots back and return what to add to which chart
 * control. Because the slots are overwritten by the next report, they have to be read before it
 * arrives, which the synchronous send provides for. runStarted has to come before a run's first
 * point, since times and the throttle count from it.
 */
#include "progress_charts.h"

#include <cmath>

namespace qen {

// A refused point leaves last_ alone, so the wait runs from the last accepted one. The rate
// depends on t itself: after a point at 4.95, one at 5.5 is refused because the wait is now 1.0.
// After restart, last_ is -2.0, so a point at time 0 passes.
bool MipThrottle::admit(double t) {
  double wait = t < 5.0 ? 0.1 : 1.0;
  if (t - last_ < wait) return false;
  last_ = t;
  return true;
}

// The divisor is never below 1 for ordinary numbers, so values near zero neither divide by zero
// nor inflate the gap. 100 and 90 give 10 / 100 = 0.1; 0.5 and 0.2 give 0.3.
double barrierDualityGap(double primal, double dual) {
  double ap = std::fabs(primal), ad = std::fabs(dual);
  double d = (ap < 1 && ad < 1) ? 1.0 : (ap > ad ? ap : ad);
  return std::fabs(dual - primal) / d;
}

void ProgressSender::runStarted() {
  startTick = nowMs ? nowMs() : 0;
  throttle.restart();
}

// Without a clock every time is 0, matching the start tick of 0 that runStarted then sets.
double ProgressSender::now() const {
  return nowMs ? static_cast<double>(nowMs() - startTick) / 1000.0 : 0.0;
}

void ProgressSender::addSimplexPoint(int iteration, double objective) {
  lastSimplexObjective = objective;
  points.simplex.time = now();
  points.simplex.iteration = iteration;
  points.simplex.objective = objective;
  if (send) send(33665);
}

void ProgressSender::addBarrierPoint(int iteration, double primal, double dual) {
  points.barrier.time = now();
  points.barrier.iteration = iteration;
  points.barrier.primal = primal;
  points.barrier.dual = dual;
  if (send) send(33658);
}

bool ProgressSender::addMipPoint(int hasSolution, int depth, double gap, double last, double best,
                                 double bound) {
  double t = now();
  points.mip.hasSolution = hasSolution;
  points.mip.time = t;
  points.mip.depth = depth;
  points.mip.gap = gap;
  points.mip.last = last;
  points.mip.best = best;
  points.mip.bound = bound;
  // The slots are filled before this test, so they hold the newest figures even when the message
  // is held back.
  if (!throttle.admit(t)) return false;
  if (send) send(33657);
  return true;
}

// This path skips the throttle, so no solution is dropped. It fills only the solution slots;
// integerSolutionAdds copies them to the MIP slots later.
void ProgressSender::addIntegerSolution(int depth, double gap, double objective, double best,
                                        double bound) {
  points.solution.time = now();
  points.solution.depth = depth;
  points.solution.gap = gap;
  points.solution.objective = objective;
  points.solution.best = best;
  points.solution.bound = bound;
  if (send) send(33664);
}

std::vector<ChartPointAdd> simplexPointAdds(const ProgressPoints &p) {
  return {{1181, "Objective", p.simplex.time, p.simplex.objective},
          {1181, "Iteration", p.simplex.time, static_cast<double>(p.simplex.iteration)}};
}

std::vector<ChartPointAdd> barrierPointAdds(const ProgressPoints &p) {
  return {{1182, "Duality gap", p.barrier.time, barrierDualityGap(p.barrier.primal, p.barrier.dual)}};
}

std::vector<ChartPointAdd> mipPointAdds(const ProgressPoints &p) {
  std::vector<ChartPointAdd> out;
  // Until a solution exists, only the bound is plotted.
  if (p.mip.hasSolution == 1) {
    out.push_back({1179, "Gap", p.mip.time, p.mip.gap});
    out.push_back({1180, "Best solution", p.mip.time, p.mip.best});
  }
  out.push_back({1180, "Best bound", p.mip.time, p.mip.bound});
  return out;
}

std::vector<ChartPointAdd> integerSolutionAdds(ProgressPoints &p, MipThrottle &throttle, double t) {
  p.solution.time = t;
  // Ordinary MIP points now wait from this solution: after one at 12.0, a point at 12.4 is refused
  // and one at 13.0 passes.
  throttle.sentAt(t);
  p.mip.hasSolution = 1;
  p.mip.time = t;
  p.mip.depth = p.solution.depth;
  p.mip.gap = p.solution.gap;
  p.mip.last = p.solution.objective;
  p.mip.best = p.solution.best;
  p.mip.bound = p.solution.bound;
  return {{1179, "Integer solution", t, p.solution.gap},
          {1180, "Integer solutions", t, p.solution.objective},
          {1179, "Depth", t, static_cast<double>(p.solution.depth)},
          {1180, "Best solution", t, p.solution.best},
          {1180, "Best bound", t, p.solution.bound},
          {1179, "Gap", t, p.solution.gap}};
}

std::vector<ChartPointAdd> slpPointAdds(const ProgressPoints &p) {
  double t = p.slp.elapsedMs / 1000.0;
  return {{1183, "Unconverged variables", t, static_cast<double>(p.slp.unconverged)},
          {1184, "Objective", t, p.slp.objective}};
}

// Built once, on the first call. The control numbers and series names repeat those in the
// PointAdds functions, so change both together. With red in the low byte, 0x0000FF is red and
// 0xFF0000 is blue.
const std::vector<ChartSetup> &progressChartSetups() {
  static const std::vector<ChartSetup> charts = {
      {1182, "Newton Barrier Objective variation",
       {{"Duality gap", CS_LINE, 0x0000FF, SF_LEFT, VK_Y, "Duality gap: %g"}},
       "Time", "Duality gap", "", false, false, true},
      {1183, "SLP: Unconverged variables",
       {{"Unconverged variables", CS_LINE, 0xFF0000, SF_LEFT, VK_Y_INT,
         "Unconverged variables: %d"}},
       "Time", "Unconverged variables", "", true, false, false},
      {1184, "SLP: Evolution of objective",
       {{"Objective", CS_LINE, 0x0000FF, SF_LEFT, VK_Y, "Objective: %g"}},
       "Time", "Objective", "", false, false, false},
      {1181, "Simplex Objective variation",
       {{"Objective", CS_LINE, 0x0000FF, SF_LEFT, VK_Y, "Objective: %g"},
        {"Iteration", CS_LINE, 0x007F00, SF_RIGHT, VK_Y_INT, "Iteration: %d"}},
       "Time", "Objective", "Iteration", false, true, true},
      {1179, "MIP gap",
       {{"Gap", CS_LINE, 0x0000FF, SF_LEFT, VK_Y_PERCENT, "Gap: %g%%"},
        {"Integer solution", CS_SQUARES, 0x00FF00, SF_LEFT, VK_NUMBER, "Solution #%d"},
        {"Depth", CS_TRIANGLES, 0xFF0000, SF_RIGHT, VK_Y_INT, "Depth: %d"}},
       "Time", "Gap", "Depth", true, true, true},
      {1180, "MIP Objective",
       {{"Best solution", CS_LINE, 0x0000FF, SF_LEFT, VK_Y, "Best solution so far: %g"},
        {"Best bound", CS_LINE, 0x00BEE6, SF_LEFT, VK_Y, "Best bound so far: %g"},
        {"Integer solutions", CS_SQUARES, 0x00FF00, SF_LEFT, VK_NUMBER, "Solution: #%d"}},
       "Time", "Objective", "", false, false, true},
  };
  return charts;
}

namespace {
void replaceAll(std::string &s, const std::string &from, const std::string &to) {
  // The search resumes after the inserted text, so it ends even if `to` contains `from`. One pass
  // therefore only halves a run of newlines: four become two.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}
} // namespace

std::string chartTitle(const ChartSetup &chart, const std::string &settings) {
  if (!chart.takesSettings || settings.empty()) return chart.title;
  std::string t = settings;
  // Line ends come first, as a carriage return between two newlines would hide the blank line from
  // the next step.
  replaceAll(t, "\r\n", "\n");
  // Six halvings reduce a run of up to 64 newlines to one.
  for (int i = 0; i < 6; ++i) replaceAll(t, "\n\n", "\n");
  replaceAll(t, "\t", " ");
  size_t b = t.find_first_not_of('\n');
  // Settings made only of newlines still add a line break to the title, whereas empty settings add
  // nothing.
  if (b == std::string::npos) return chart.title + "\n";
  size_t e = t.find_last_not_of('\n');
  return chart.title + "\n" + t.substr(b, e - b + 1);
}

// Kinds other than 0 and 2 keep no chart.
std::vector<int> chartsSavedBy(int kind) {
  if (kind == 0) return {1179, 1180};
  if (kind == 2) return {1181, 1182};
  return {};
}

const char *const kHistoryDuringRun =
    "Cannot navigate chart history during execution.\n\nPlease try again after the execution stops.";

std::vector<std::string> historyEntries(const std::vector<std::string> &titles) {
  std::vector<std::string> out = {"Click for graph history", "========================="};
  // Empty titles are dropped first so that the mark lands on the last real one: "A", "", "B", ""
  // lists A and then B as most recent. Entries start at index 2, after the two heading lines.
  std::vector<std::string> kept;
  for (const std::string &t : titles)
    if (!t.empty()) kept.push_back(t);
  for (size_t i = 0; i < kept.size(); ++i)
    out.push_back(i + 1 == kept.size() ? kept[i] + "  (most recent)" : kept[i]);
  return out;
}

} // namespace qen
