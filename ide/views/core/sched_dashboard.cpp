/*
** The scheduling dashboard's options, counts, layout and scrolling.
*/
#include "sched_dashboard.h"

#include <algorithm>
#include <cstdio>

namespace qen {
namespace {
std::string num(int v) {
  char b[32];
  snprintf(b, sizeof b, "%d", v);
  return b;
}
} // namespace

// Called from showStatus while created is still false. It overwrites the chart settings and the
// four options with the window's starting values, so whatever was set on them earlier is lost
// here.
void SchedDashboard::firstShow() {
  created = true;
  timeSlider = 1;
  heightMin = 5;
  heightMax = 120;
  if (chart.data) {
    int nr = chart.data->resourceCount();
    // One resource gets 80 pixels, two to four get 20, five or more get 16. A schedule without
    // resources also falls to 20.
    chart.resourceHeight = nr == 1 ? 80 : nr > 4 ? 16 : 20;
    heightSlider = chart.resourceHeight;
  } else {
    heightSlider = 24;
  }
  heightChoice = "Resource height";
  chart.showPrecedences = true;
  chart.popUpDescriptions = true;
  chart.namesNearTasks = false;
  updateOnSolution = true;
  updateOnNode = pauseOnSolution = pauseOnNode = false;
  updateOnSolutionEnabled = updateOnNodeEnabled = true;
}

bool SchedDashboard::showStatus() {
  if (!created) firstShow();
  refreshCounts();
  return !hidden;
}

void SchedDashboard::refreshCounts() {
  // Without a schedule the texts stay as they are, so the "-" of clearStatistics is not replaced
  // by numbers.
  if (!chart.data) return;
  const SchedulingData &d = *chart.data;
  taskText = num(d.taskCount());
  resourceText = num(d.resourceCount());
  spanText = num(d.span);
  nodeText = num(d.nodes);
  solutionText = num(d.solutions);
}

void SchedDashboard::clearStatistics() {
  chart.clearData();
  taskText = resourceText = spanText = nodeText = solutionText = "-";
}

// The argument is the window's present visibility, not the wanted one: true means it is on screen
// now, so hidden becomes true.
void SchedDashboard::toggleShown(bool visible) { hidden = visible; }

// Pausing on a solution implies updating on it, so the update option is forced on and its control
// locked. Turning the pause off unlocks the control but leaves the update option on.
void SchedDashboard::setPauseOnSolution(bool on) {
  pauseOnSolution = on;
  if (on) updateOnSolution = true;
  updateOnSolutionEnabled = !on;
}

void SchedDashboard::setPauseOnNode(bool on) {
  pauseOnNode = on;
  if (on) updateOnNode = true;
  updateOnNodeEnabled = !on;
}

// The slider serves two heights. Changing the choice swaps its upper limit (120 or 50) and loads
// the height the chart holds for that choice; the chart itself is not changed.
void SchedDashboard::selectHeightChoice(const std::string &text) {
  heightChoice = text;
  if (text == "Resource height") {
    heightMin = 5;
    heightMax = 120;
    heightSlider = chart.resourceHeight;
  } else {
    heightMin = 5;
    heightMax = 50;
    heightSlider = chart.taskHeight;
  }
}

void SchedDashboard::heightSliderDragged(int position) {
  heightSlider = std::max(heightMin, std::min(heightMax, position));
  if (heightChoice == "Resource height") chart.resourceHeight = heightSlider;
  else chart.taskHeight = heightSlider;
}

void SchedDashboard::timeSliderMoved(int position) {
  timeSlider = std::max(1, std::min(50, position));
  recomputeScale();
}

void SchedDashboard::recomputeScale() {
  if (!chart.data || chart.data->span <= 0) return;
  // The cast comes before the division, so fractions survive. With a width of 815, a name width of
  // 100, a span of 1400 and the slider at 2, the scale is 700 / 1400 * 2 = 1 pixel per time unit.
  chart.scale = static_cast<double>(chartClientWidth - chart.nameWidth - 15) / chart.data->span *
                std::max(1, timeSlider);
  // A chart narrower than its name column plus the margin gives a scale of zero or less; the
  // fallback draws the whole span one pixel wide.
  if (chart.scale <= 0) chart.scale = 1.0 / chart.data->span;
}

void SchedDashboard::scroll(ScrollRange &bar, int code, int thumb) {
  int p = bar.position;
  switch (code) {
  case 0: p -= 1; break;
  case 1: p += 1; break;
  case 2: p -= bar.page; break;
  case 3: p += bar.page; break;
  case 4: p = 0; break;
  case 5: p = bar.maximum; break;
  default: p = thumb; break;
  }
  // Steps may overshoot at both ends, so the clamp to 0 .. maximum is what keeps the position
  // valid, also for a thumb position from the caller.
  bar.position = std::max(0, std::min(bar.maximum, p));
}

void SchedDashboard::scrollTime(int code, int thumb) {
  scroll(timeBar, code, thumb);
  // The origin moves left as the position grows: position 30 at scale 2 gives 50 - 60 = -10.
  chart.timeOrigin = static_cast<int>(50 - timeBar.position * chart.scale);
}

void SchedDashboard::scrollTasks(int code, int thumb) {
  scroll(taskBar, code, thumb);
  chart.taskOrigin = chart.splitY - taskBar.position * chart.taskHeight;
}

void SchedDashboard::scrollResources(int code, int thumb) {
  scroll(resourceBar, code, thumb);
  chart.resourceOrigin = -resourceBar.position * chart.resourceHeight;
}

void SchedDashboard::layout(int clientW, int clientH, int panel) {
  if (!chart.data) {
    chartRect = {panel, 0, std::max(0, clientW - panel - 5), std::max(0, clientH - 5)};
    timeBar.shown = taskBar.shown = resourceBar.shown = false;
    chartClientWidth = chartRect.w;
    return;
  }
  const SchedulingData &d = *chart.data;
  chartRect = {panel, 0, std::max(0, clientW - 20 - panel), std::max(0, clientH - 20)};
  chartClientWidth = chartRect.w;
  // The maximum is never below 1: span 200 gives 1 + 198 = 199, span 0 gives 1, and the bar is
  // then not shown. Each bar is replaced whole with position 0, which is why the origins are reset
  // below.
  timeBar = {1 + static_cast<int>(0.99 * std::max(0, d.span)), 1, 0, false};
  timeBar.shown = timeBar.maximum > 1;
  // Heights below 1 count as 1, since both are divisors below.
  int th = std::max(1, chart.taskHeight), rh = std::max(1, chart.resourceHeight);
  // The maximum is the number of tasks that do not fit: 30 tasks, a client height of 420, splitY
  // 100 and height 20 give 30 - 300 / 20 = 15.
  taskBar = {std::max(0, d.taskCount() - (clientH - 20 - chart.splitY) / th), 1, 0, false};
  taskBar.shown = taskBar.maximum > 0;
  resourceBar = {std::max(0, d.resourceCount() - (chart.splitY - 10) / rh), 1, 0, false};
  resourceBar.shown = resourceBar.maximum > 0;
  chart.timeOrigin = chart.nameWidth;
  chart.taskOrigin = chart.splitY;
  chart.resourceOrigin = 0;
}

void SchedDashboard::reload(CpScheduleSource &src, int nodes, int solutions) {
  chart.clearData();
  chart.data = readSchedule(src, nodes, solutions);
  // The scale depends on the span, so this must follow the read. It uses the chart width of the
  // last layout.
  recomputeScale();
}

} // namespace qen
