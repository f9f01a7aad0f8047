/*
** The scheduling dashboard's window.
*/
#include "sched_dashboard_window.h"

#include <algorithm>

#include <wx/panel.h>
#include <wx/sizer.h>

namespace qen {
namespace {

int scrollCode(const wxScrollEvent &e) {
  wxEventType t = e.GetEventType();
  if (t == wxEVT_SCROLL_LINEUP) return 0;
  if (t == wxEVT_SCROLL_LINEDOWN) return 1;
  if (t == wxEVT_SCROLL_PAGEUP) return 2;
  if (t == wxEVT_SCROLL_PAGEDOWN) return 3;
  if (t == wxEVT_SCROLL_TOP) return 4;
  if (t == wxEVT_SCROLL_BOTTOM) return 5;
  return 6;
}

}  // namespace

// Builds the controls at fixed positions in one panel and connects them to dash, which is kept by
// reference and must outlive the window. The values given to the sliders here are only
// placeholders until the first showStatus. Without a parent the float style is left out, as it
// needs a window to float on.
SchedDashboardWindow::SchedDashboardWindow(wxWindow *parent, SchedDashboard &dash)
    : wxFrame(parent, wxID_ANY, "Tarnel-Tulvo Scheduling Dashboard", wxPoint(30, 50), wxSize(720, 550),
              wxDEFAULT_FRAME_STYLE | (parent ? wxFRAME_FLOAT_ON_PARENT : 0)),
      dash_(dash) {
  panel_ = new wxPanel(this);
  auto *sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel_, 1, wxEXPAND);
  SetSizer(sizer);
  static const char *const labels[5] = {"Resources (cpresource):", "Tasks (cptask):", "Makespan:", "Nodes:",
                                        "Solutions:"};
  new wxStaticText(panel_, wxID_ANY, "Scheduling elements", wxPoint(5, 2));
  /* the counts right of the widest label in this toolkit's font */
  int countX = 150;
  // The counts share one column, so its position is the maximum over all labels and is final only
  // after this loop. A label 160 pixels wide gives 6 + 160 + 6 = 172; labels up to 138 pixels
  // leave it at 150.
  for (int i = 0; i < 5; ++i) {
    auto *label = new wxStaticText(panel_, wxID_ANY, labels[i], wxPoint(6, 22 + 20 * i));
    countX = std::max(countX, 6 + label->GetBestSize().x + 6);
  }
  for (int i = 0; i < 5; ++i)
    counts_[i] = new wxStaticText(panel_, wxID_ANY, "0", wxPoint(countX, 22 + 20 * i), wxSize(40, -1), wxALIGN_RIGHT);
  new wxStaticText(panel_, wxID_ANY, "Gantt chart aspect", wxPoint(5, 130));
  new wxStaticText(panel_, wxID_ANY, "Time unit length", wxPoint(6, 150));
  timeSlider_ = new wxSlider(panel_, wxID_ANY, 1, 1, 50, wxPoint(6, 166), wxSize(180, -1));
  heightChoice_ = new wxChoice(panel_, wxID_ANY, wxPoint(6, 200), wxSize(180, -1));
  heightChoice_->Append("Resource height");
  heightChoice_->Append("Task height");
  heightSlider_ = new wxSlider(panel_, wxID_ANY, 24, 5, 120, wxPoint(6, 236), wxSize(180, -1));
  precedences_ = new wxCheckBox(panel_, wxID_ANY, "Show precedences", wxPoint(6, 270));
  popups_ = new wxCheckBox(panel_, wxID_ANY, "Pop up descriptions", wxPoint(6, 292));
  namesNear_ = new wxCheckBox(panel_, wxID_ANY, "Position name near task", wxPoint(6, 314));
  new wxStaticText(panel_, wxID_ANY, "Gantt chart behavior", wxPoint(5, 342));
  upSol_ = new wxCheckBox(panel_, wxID_ANY, "Update when solution found", wxPoint(6, 362));
  upNode_ = new wxCheckBox(panel_, wxID_ANY, "Update after every node", wxPoint(6, 384));
  pauseSol_ = new wxCheckBox(panel_, wxID_ANY, "Pause when solution found", wxPoint(6, 406));
  pauseNode_ = new wxCheckBox(panel_, wxID_ANY, "Pause after every node", wxPoint(6, 428));
  /* the left panel as wide as its widest control (the chart starts right of it) */
  for (wxWindow *w : panel_->GetChildren())
    panelWidth_ = std::max(panelWidth_, w->GetPosition().x + w->GetBestSize().x + 8);
  // Created after the panel width was measured, as are the scroll bars, so that the chart's own
  // windows do not count as controls of the left panel.
  gantt_ = new GanttWindow(panel_, dash_.chart);
  gantt_->onLayout = [this] { layoutAll(); };
  hbar_ = new wxScrollBar(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
  tbar_ = new wxScrollBar(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);
  rbar_ = new wxScrollBar(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL);

  timeSlider_->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent &) {
    dash_.timeSliderMoved(timeSlider_->GetValue());
    layoutAll();
  });
  // Follows the thumb during a drag, while the handler above takes the final value of a change.
  timeSlider_->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent &) {
    dash_.timeSliderMoved(timeSlider_->GetValue());
    layoutAll();
  });
  heightSlider_->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent &) {
    dash_.heightSliderDragged(heightSlider_->GetValue());
    layoutAll();
  });
  // The one height slider serves both choices, so a new choice reloads its range and value from
  // dash_. The range goes first because the slider keeps its value within the current range.
  heightChoice_->Bind(wxEVT_CHOICE, [this](wxCommandEvent &) {
    dash_.selectHeightChoice(heightChoice_->GetStringSelection().utf8_string());
    heightSlider_->SetRange(dash_.heightMin, dash_.heightMax);
    heightSlider_->SetValue(dash_.heightSlider);
  });
  // Ties a check box to a bool of the chart through a member pointer. The inner handler copies box
  // and flag, since it runs long after this local function is gone.
  auto chartOption = [this](wxCheckBox *box, bool GanttChart::*flag) {
    box->Bind(wxEVT_CHECKBOX, [this, box, flag](wxCommandEvent &) {
      dash_.chart.*flag = box->GetValue();
      // Switching the descriptions on or off also ends the current hover state, so the chart does
      // not carry it into the new setting.
      if (flag == &GanttChart::popUpDescriptions) dash_.chart.hovering = false;
      gantt_->Refresh(false);
    });
  };
  chartOption(precedences_, &GanttChart::showPrecedences);
  chartOption(popups_, &GanttChart::popUpDescriptions);
  chartOption(namesNear_, &GanttChart::namesNearTasks);
  upSol_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { dash_.setUpdateOnSolution(upSol_->GetValue()); });
  upNode_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { dash_.setUpdateOnNode(upNode_->GetValue()); });
  pauseSol_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
    dash_.setPauseOnSolution(pauseSol_->GetValue());
    // Reads all options back from dash_, so that whatever the pause setting did to the update
    // options shows in their boxes and their enabled state.
    syncOptions();
  });
  pauseNode_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) {
    dash_.setPauseOnNode(pauseNode_->GetValue());
    syncOptions();
  });
  hbar_->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent &e) {
    dash_.scrollTime(scrollCode(e), hbar_->GetThumbPosition());
    gantt_->Refresh(false);
  });
  tbar_->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent &e) {
    dash_.scrollTasks(scrollCode(e), tbar_->GetThumbPosition());
    gantt_->Refresh(false);
  });
  rbar_->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent &e) {
    dash_.scrollResources(scrollCode(e), rbar_->GetThumbPosition());
    gantt_->Refresh(false);
  });
  // layoutAll goes first because it stores the chart's new client width in dash_ before the scale
  // is recomputed. Skip lets the default size handling run too.
  panel_->Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    layoutAll();
    dash_.recomputeScale();
    e.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &e) {
    // A close by the user only hides the frame and notes that in dash_, so the window and its
    // settings survive for a later showStatus. A close that cannot be vetoed goes on to the
    // default handler, which destroys the frame.
    if (e.CanVeto()) {
      dash_.hidden = true;
      Hide();
      e.Veto();
    } else {
      e.Skip();
    }
  });
}

// Copies the options from dash_ to the boxes. SetValue sends no check box event, so this does not
// call the handlers again. Only the two update boxes can be disabled.
void SchedDashboardWindow::syncOptions() {
  precedences_->SetValue(dash_.chart.showPrecedences);
  popups_->SetValue(dash_.chart.popUpDescriptions);
  namesNear_->SetValue(dash_.chart.namesNearTasks);
  upSol_->SetValue(dash_.updateOnSolution);
  upNode_->SetValue(dash_.updateOnNode);
  pauseSol_->SetValue(dash_.pauseOnSolution);
  pauseNode_->SetValue(dash_.pauseOnNode);
  upSol_->Enable(dash_.updateOnSolutionEnabled);
  upNode_->Enable(dash_.updateOnNodeEnabled);
}

// Leaves out the chart and its bars and adds no margin: a widest control at x 6 with a best width
// of 210 gives 216, where the constructor made the panel 224 wide.
int SchedDashboardWindow::leftPanelNeeds() const {
  int right = 0;
  for (wxWindow *w : panel_->GetChildren())
    if (w != gantt_ && w != hbar_ && w != tbar_ && w != rbar_)
      right = std::max(right, w->GetPosition().x + w->GetBestSize().x);
  return right;
}

// dash_.layout works out the chart rectangle, the split and the bar states from the panel size;
// the rest applies them to the windows. Sizes are held at 1 or more, so a very small frame gives
// no zero or negative size.
void SchedDashboardWindow::layoutAll() {
  wxSize c = panel_->GetClientSize();
  int panel = panelWidth_;
  dash_.layout(c.x, c.y, panel);
  const Rect &r = dash_.chartRect;
  gantt_->SetSize(r.x, r.y, std::max(1, r.w), std::max(1, r.h));
  // Handed back after SetSize, since the usable width is known only once the chart window has its
  // new size.
  dash_.chartClientWidth = gantt_->GetClientSize().x;
  hbar_->SetSize(panel, c.y - 20, std::max(1, r.w), 17);
  // The two vertical bars share the right edge, divided at the split. With a panel height of 500
  // and splitY 200, the resource bar covers 0 to 190 and the task bar 200 to 480, where the
  // horizontal bar begins.
  rbar_->SetSize(panel + r.w, 0, 17, std::max(1, dash_.chart.splitY - 10));
  tbar_->SetSize(panel + r.w, dash_.chart.splitY, 17, std::max(1, c.y - 20 - dash_.chart.splitY));
  // With a thumb of 1 the last position is the range minus 1, hence maximum + 1: a maximum of 9
  // gives a range of 10 and positions 0 to 9.
  hbar_->SetScrollbar(dash_.timeBar.position, 1, dash_.timeBar.maximum + 1, 1);
  tbar_->SetScrollbar(dash_.taskBar.position, 1, dash_.taskBar.maximum + 1, 1);
  rbar_->SetScrollbar(dash_.resourceBar.position, 1, dash_.resourceBar.maximum + 1, 1);
  hbar_->Show(dash_.timeBar.shown);
  tbar_->Show(dash_.taskBar.shown);
  rbar_->Show(dash_.resourceBar.shown);
  gantt_->Refresh(false);
}

void SchedDashboardWindow::showStatus() {
  // Must be read before dash_.showStatus, which creates the settings on first use.
  bool first = !dash_.created;
  bool show = dash_.showStatus();
  if (first) {
    timeSlider_->SetValue(dash_.timeSlider);
    // Setting the selection from code sends no choice event, so the height slider is loaded by
    // hand below.
    heightChoice_->SetSelection(0);
    heightSlider_->SetRange(dash_.heightMin, dash_.heightMax);
    heightSlider_->SetValue(dash_.heightSlider);
    syncOptions();
  }
  layoutAll();
  dash_.recomputeScale();
  wxString texts[5] = {dash_.resourceText, dash_.taskText, dash_.spanText, dash_.nodeText, dash_.solutionText};
  for (int i = 0; i < 5; ++i) counts_[i]->SetLabel(texts[i]);
  // A description popped up for the earlier state must not stay over the refreshed chart.
  gantt_->destroyPopup();
  // When dash_ answers false the contents are still updated, but the frame's visibility is left as
  // it was.
  if (show) Show();
}

}  // namespace qen
