/*
** The scheduling dashboard on a real display, fed by the scripted
** schedule of the core tests: the Gantt chart's bars probed in the
** screenshot, then the real pointer moved over a task's bar: the HTML
** description pops up with the task's name escaped. Screenshots go to the
** folder given as the first argument. Run under ide/shell/wx/tests/xvfb.sh.
*/
#include <functional>
#include <vector>

#include <wx/filename.h>
#include <wx/timer.h>

#include "../../core/tests/sched_module.h"
#include "probe_util.h"
#include "sched_dashboard_window.h"

using namespace qen;
using testing_sched::Schedule;

namespace {

class ProbeApp : public wxApp {
public:
  bool OnInit() override {
    if (argc < 2) return false;
    dir_ = argv[1].ToStdString();
    wxFileName::Mkdir(dir_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    schedule_ = Schedule::sample();
    dash_.reload(schedule_, 120, 3);
    window_ = new SchedDashboardWindow(nullptr, dash_);
    window_->showStatus();
    steps_ = {[this] { bars(); }, [this] { hover(); }, [this] { tooltip(); }};
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent &) { next(); });
    timer_.Start(900);
    return true;
  }
  int OnRun() override {
    wxApp::OnRun();
    return checks_.failed == 0 && done_ ? 0 : 1;
  }

private:
  void next() {
    if (step_ < steps_.size()) steps_[step_++]();
    if (step_ >= steps_.size()) {
      done_ = true;
      checks_.close();
      timer_.Stop();
      window_->Destroy();
      ExitMainLoop();
    }
  }
  int rowCentre(int i) { return i * dash_.chart.taskHeight + dash_.chart.taskOrigin + dash_.chart.taskHeight / 2; }
  void bars() {
    wxImage img = probe::shot(window_, dir_ + "/gantt.png");
    GanttChart &c = dash_.chart;
    std::string got;
    checks_.check(c.scale > 1, "the time scale fills the chart: " + std::to_string(c.scale));
    int x = (c.timeX(10) + c.timeX(25)) / 2;
    { bool ok = probe::pixelIs(img, window_->gantt(), x, rowCentre(1), 0, 0, 255, &got); checks_.check(ok, "fixed task bar blue: " + got); }
    x = (c.timeX(15) + c.timeX(20)) / 2;
    { bool ok = probe::pixelIs(img, window_->gantt(), x, rowCentre(2), 0, 180, 0, &got); checks_.check(ok, "open task thin green bar: " + got); }
    { bool ok = probe::pixelIs(img, window_->gantt(), x, rowCentre(2) - c.taskHeight / 2 + 1, 255, 255, 255, &got); checks_.check(ok, "open task bar is thin: " + got); }
  }
  void hover() {
    GanttChart &c = dash_.chart;
    probe::pointer(window_->gantt(), (c.timeX(0) + c.timeX(10)) / 2, rowCentre(0), false);
    /* Under the virtual display a pointer moved by xdotool reaches the
       toolkit as no motion event (clicks do arrive), so the motion is
       handed to the window at the pointer's real position, read back from
       the server. */
    wxPoint at = window_->gantt()->ScreenToClient(wxGetMousePosition());
    wxMouseEvent m(wxEVT_MOTION);
    m.SetPosition(at);
    m.SetEventObject(window_->gantt());
    window_->gantt()->GetEventHandler()->ProcessEvent(m);
  }
  void tooltip() {
    GanttWindow *g = window_->gantt();
    checks_.check(g->popupShown(), "the description pops up over the task (hovered task " +
                                       std::to_string(dash_.chart.hoveredTask) + ")");
    checks_.check(g->popupTitle() == "cut<1>", "its caption, the name as it is: " + g->popupTitle());
    checks_.check(g->popupHtml().find("<b>Task cut&lt;1&gt;</b>") != std::string::npos, "the name is escaped in the HTML");
    checks_.check(g->popupHtml().find("<td>steel &amp; co</td>") != std::string::npos, "resource names too");
    probe::shot(window_, dir_ + "/tooltip.png");
  }

  std::string dir_;
  Schedule schedule_;
  SchedDashboard dash_;
  SchedDashboardWindow *window_ = nullptr;
  wxTimer timer_;
  std::vector<std::function<void()>> steps_;
  size_t step_ = 0;
  probe::Checks checks_;
  bool done_ = false;
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
