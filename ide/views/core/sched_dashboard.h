/*
** The scheduling dashboard's logic: its four options (read by the CP
** callbacks without a lock), the hidden flag, the counts, the height
** slider and its choice, the layout of the chart and its scroll bars, the
** time scale, and the reload of the schedule on a reported solution.
** The window (ide/views/wx) only mirrors this state.
*/
#ifndef QEN_VIEWS_SCHED_DASHBOARD_H
#define QEN_VIEWS_SCHED_DASHBOARD_H

#include <atomic>
#include <string>

#include "gantt.h"

namespace qen {

struct ScrollRange {
  int maximum = 0, page = 1, position = 0;
  bool shown = false;
};

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

class SchedDashboard {
public:
  std::atomic<bool> updateOnSolution{true}, updateOnNode{false}, pauseOnSolution{false}, pauseOnNode{false};
  bool updateOnSolutionEnabled = true, updateOnNodeEnabled = true;
  bool hidden = false, created = false;
  GanttChart chart;
  /* task, resource, span, node and solution counts */
  std::string taskText = "0", resourceText = "0", spanText = "0", nodeText = "0", solutionText = "0";
  int timeSlider = 1;                     /* 1 to 50 */
  int heightSlider = 24, heightMin = 5, heightMax = 120;
  std::string heightChoice = "Resource height";
  ScrollRange timeBar, taskBar, resourceBar;
  Rect chartRect;
  int chartClientWidth = 0;

  /* the first status report: the window's settings */
  void firstShow();
  /* every status report: true when the window is to be shown */
  bool showStatus();
  void refreshCounts();
  void clearStatistics();
  /* the menu command: hides a shown dashboard or shows a hidden one */
  void toggleShown(bool visible);
  void setPauseOnSolution(bool on);
  void setPauseOnNode(bool on);
  void setUpdateOnSolution(bool on) { updateOnSolution = on; }
  void setUpdateOnNode(bool on) { updateOnNode = on; }
  void selectHeightChoice(const std::string &text);
  void heightSliderDragged(int position);
  void timeSliderMoved(int position);
  /* scroll codes: 0 line up, 1 line down, 2 page up, 3 page down, 4 top,
     5 bottom, 6 thumb (with the position) */
  void scrollTime(int code, int thumb = 0);
  void scrollTasks(int code, int thumb = 0);
  void scrollResources(int code, int thumb = 0);
  /* lays the chart and its bars out for a client area; panel: the left
     panel's width in pixels */
  void layout(int clientW, int clientH, int panel);
  /* (chart width - name width - 15) / span * the time slider; a span of 0
     or less leaves the scale */
  void recomputeScale();
  /* the run pane's reload on a reported solution */
  void reload(CpScheduleSource &src, int nodes, int solutions);

private:
  void scroll(ScrollRange &bar, int code, int thumb);
};

} // namespace qen

#endif
