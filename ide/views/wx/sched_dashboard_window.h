/*
** The scheduling dashboard's window: a frame over the core's
** SchedDashboard (sched_dashboard.h) with the five counts, the Gantt chart
** (GanttWindow) and its three scroll bars, the time-unit and row-height
** sliders, the chart's three options and the four update and pause
** options that the CP callbacks read. GUI thread only.
*/
#ifndef QEN_VIEWS_WX_SCHED_DASHBOARD_WINDOW_H
#define QEN_VIEWS_WX_SCHED_DASHBOARD_WINDOW_H

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "gantt_window.h"
#include "sched_dashboard.h"

namespace qen {

class SchedDashboardWindow : public wxFrame {
public:
  SchedDashboardWindow(wxWindow *parent, SchedDashboard &dash);
  /* the status refresh (message 35000): creates the settings on first use */
  void showStatus();
  GanttWindow *gantt() { return gantt_; }
  /* the right edge the left panel's controls need, in panel pixels (the
     window tests' view: the chart must start right of it) */
  int leftPanelNeeds() const;

private:
  int panelWidth_ = 200;  /* the left panel's width: at least 200, as its widest control needs */
  void layoutAll();
  void syncOptions();
  SchedDashboard &dash_;
  wxPanel *panel_;
  GanttWindow *gantt_;
  wxStaticText *counts_[5];
  wxSlider *timeSlider_, *heightSlider_;
  wxChoice *heightChoice_;
  wxCheckBox *precedences_, *popups_, *namesNear_, *upSol_, *upNode_, *pauseSol_, *pauseNode_;
  wxScrollBar *hbar_, *tbar_, *rbar_;
};

}  // namespace qen

#endif
