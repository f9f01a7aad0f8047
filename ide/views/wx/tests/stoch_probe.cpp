/*
** The stochastic dashboard on a real display, fed by the scripted
** stochastic module of the core tests: the scenario tree as blocks (each
** node's fill probed in the screenshot), a real click on a node selecting
** its scenarios in the scenario list, a random parameter's values in the
** text view, and the tree as pies. Screenshots go to the folder given as
** the first argument. Run under ide/shell/wx/tests/xvfb.sh.
*/
#include <functional>
#include <vector>

#include <wx/filename.h>
#include <wx/timer.h>

#include "../../core/tests/stoch_module.h"
#include "probe_util.h"
#include "stoch_dashboard_window.h"

using namespace qen;
using testing_stoch::Entity;
using testing_stoch::Module;

namespace {

class ProbeApp : public wxApp {
public:
  bool OnInit() override {
    if (argc < 2) return false;
    dir_ = argv[1].ToStdString();
    wxFileName::Mkdir(dir_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    module_ = Module::threeStage();
    module_.entities[&xi_] = Entity{0, 2, {10, 10, 20, 20, 20}};
    tree_.update(module_.table(), 0);
    tree_.scenarioFlag = true;
    dash_ = std::make_unique<StochDashboard>(tree_);
    dash_->addEntity("xi", "sprand", &xi_);
    window_ = new StochDashboardWindow(nullptr, *dash_);
    window_->Show();
    window_->refresh();
    steps_ = {[this] { blocks(); }, [this] { clickNode(); }, [this] { afterClick(); }, [this] { pies(); }};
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
  void centre(int s, int k, int *x, int *y) {
    double cx, cy;
    window_->tree()->view().nodeCentre(s, k, &cx, &cy);
    *x = static_cast<int>(cx);
    *y = static_cast<int>(cy);
  }
  void blocks() {
    wxImage img = probe::shot(window_, dir_ + "/dashboard.png");
    std::string got;
    int x, y;
    /* beside the node's circle: the block's own fill */
    centre(1, 1, &x, &y);
    { bool ok = probe::pixelIs(img, window_->tree(), x, y + 20, 0x00, 0xAF, 0x00, &got); checks_.check(ok, "root block green 0x00AF00: " + got); }
    centre(3, 5, &x, &y);
    { bool ok = probe::pixelIs(img, window_->tree(), x - 20, y + 8, 0x00, 0xFF, 0x00, &got); checks_.check(ok, "last child block 255: " + got); }
    centre(3, 3, &x, &y);
    { bool ok = probe::pixelIs(img, window_->tree(), x - 20, y + 4, 0x00, 185, 0x00, &got); checks_.check(ok, "first of three 185: " + got); }
    checks_.check(window_->scenarioList()->GetCount() == 5, "five scenarios listed");
  }
  void clickNode() {
    int x, y;
    centre(2, 2, &x, &y);
    probe::pointer(window_->tree(), x - 20, y, true);
  }
  void afterClick() {
    wxArrayInt sel;
    window_->scenarioList()->GetSelections(sel);
    bool selected = sel.size() == 3 && sel[0] == 2 && sel[2] == 4;
    /* the click's effect is awaited over the timer's ticks (at most 20), the
       click given again every fifth: a loaded display can lose it */
    if (!selected && ++clickWaits_ < 20) {
      if (clickWaits_ % 5 == 0) clickNode();
      --step_;
      return;
    }
    checks_.check(selected, "a click on stage 2 node 2 selects scenarios 3 to 5");
    window_->entityList(0)->SetSelection(0);
    wxCommandEvent e(wxEVT_LISTBOX, window_->entityList(0)->GetId());
    e.SetInt(0);
    e.SetEventObject(window_->entityList(0));
    window_->entityList(0)->GetEventHandler()->ProcessEvent(e);
    std::string text = window_->textView()->GetText().utf8_string();
    checks_.check(text == "[3,12%] 20\n[4,18%] 20\n[5,30%] 20\n" || text == "[3,12%] 20\r\n[4,18%] 20\r\n[5,30%] 20\r\n",
                  "values of xi in the selected scenarios: " + text);
    probe::shot(window_, dir_ + "/selected.png");
  }
  void pies() {
    window_->tree()->view().setMode(1);
    window_->tree()->Refresh();
    wxImage img = probe::shot(window_, dir_ + "/pie.png");
    std::string got;
    StochTreeView &v = window_->tree()->view();
    /* inside the inner disc, beside the centre's circle */
    { bool ok = probe::pixelIs(img, window_->tree(), static_cast<int>(v.originX) + 6,
                                 static_cast<int>(v.originY) + 6, 0x00, 0xAF, 0x00, &got); checks_.check(ok, "pie root disc: " + got); }
  }

  std::string dir_;
  Module module_;
  int xi_ = 0;
  ScenarioTree tree_;
  std::unique_ptr<StochDashboard> dash_;
  StochDashboardWindow *window_ = nullptr;
  wxTimer timer_;
  std::vector<std::function<void()>> steps_;
  size_t step_ = 0;
  int clickWaits_ = 0;
  probe::Checks checks_;
  bool done_ = false;
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
