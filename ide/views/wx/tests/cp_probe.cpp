/*
** The constraint-programming search views on a real display: a scripted
** search reported through the module's callback grows the tree; the
** screenshot is probed at the latest solution's green square, a solution's
** black frame and a plain node's white mark, and the statistics page is
** shown beside it. Screenshots go to the folder given as the first
** argument. Run under ide/shell/wx/tests/xvfb.sh.
*/
#include <functional>
#include <vector>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include "cp_search_window.h"
#include "probe_util.h"

using namespace qen;

namespace {

struct Sink : CpSearchSink {
  void send(int) override {}
  void pause() override {}
  void output(const std::string &, int) override {}
  bool schedulingShown() override { return false; }
  int scheduleTasks() override { return 0; }
};

class ProbeApp : public wxApp {
public:
  bool OnInit() override {
    if (argc < 2) return false;
    dir_ = argv[1].ToStdString();
    wxFileName::Mkdir(dir_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    search();
    frame_ = new wxFrame(nullptr, wxID_ANY, "CP search", wxPoint(0, 0), wxSize(900, 420));
    tree_ = new CpTreeWindow(frame_, tree);
    stats_ = new CpStatsWindow(frame_, status);
    auto *sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(tree_, 1, wxEXPAND);
    sizer->Add(stats_, 0, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent &) { step(); });
    timer_.Start(900);
    return true;
  }
  int OnRun() override {
    wxApp::OnRun();
    return checks_.failed == 0 && done_ ? 0 : 1;
  }

  CpStatus status;
  CpTree tree;

private:
  /* 40 nodes: a chain with side branches, solutions at nodes 12 and 40 */
  void search() {
    Sink sink;
    CpSearchCallbacks cb(status, tree, sink);
    cb.options.drawTree = true;
    CpInterface f;
    auto ev = [&](int event, int node) {
      f.node = node;
      cb.callback(f, nullptr, event, 0);
    };
    ev(9, 0);
    for (int n = 2; n <= 40; ++n) {
      ev(6, n);
      if (n % 3) ev(8, n);
      else ev(7, n);
      if (n == 12 || n == 40) {
        ++f.solutions;
        ev(4, n);
      }
    }
  }
  void step() {
    timer_.Stop();
    wxImage img = probe::shot(frame_, dir_ + "/cp-tree.png");
    std::string got;
    const CpTreeNode *last = tree.node(40), *first = tree.node(12), *plain = tree.node(5);
    bool ok = probe::pixelIs(img, tree_, last->x + 4, last->y + 4, 0, 255, 0, &got);
    checks_.check(ok, "the latest solution's square: " + got);
    ok = probe::pixelIs(img, tree_, first->x - 4, first->y + 2, 0, 0, 0, &got);
    checks_.check(ok, "an earlier solution's black frame: " + got);
    /* the mark's upper right pixel: its children's lines come in from below */
    ok = probe::pixelIs(img, tree_, plain->x, plain->y - 1, 255, 255, 255, &got);
    checks_.check(ok, "a plain node's white mark: " + got);
    ok = probe::pixelIs(img, tree_, 3, 3, 188, 188, 188, &got);
    checks_.check(ok, "the grey background: " + got);
    checks_.check(status.nodes == 40 && status.solutions == 2, "the counters");
    done_ = true;
    checks_.close();
    frame_->Destroy();
    ExitMainLoop();
  }

  std::string dir_;
  wxFrame *frame_ = nullptr;
  CpTreeWindow *tree_ = nullptr;
  CpStatsWindow *stats_ = nullptr;
  wxTimer timer_;
  probe::Checks checks_;
  bool done_ = false;
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
