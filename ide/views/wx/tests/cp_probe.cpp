/*
** The constraint-programming search views on a real display: a scripted
** search reported through the module's callback grows the tree; the
** screenshot is probed at the latest solution's green square, a solution's
** black frame and a plain node's white mark, and the statistics page is
** shown beside it. Then a real drag with the left button over the right
** half of the tree zooms in: the nodes under the band spread over the
** drawing and the overview box appears in the bottom-left corner. Screenshots go to the folder given as the first
** argument. Run under ide/shell/wx/tests/xvfb.sh.
*/
#include <cstdio>
#include <cstdlib>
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
    if (stage_ == 0) {
      first();
      stage_ = 1;
      /* a band from the middle of the drawing to its lower right corner */
      wxSize c = tree_->GetClientSize();
      wxPoint a = tree_->ClientToScreen(wxPoint(c.x / 2, 5)), b = tree_->ClientToScreen(wxPoint(c.x - 5, c.y - 5));
      std::string cmd = "xdotool mousemove --sync " + std::to_string(a.x) + " " + std::to_string(a.y) +
                        " mousedown 1 sleep 0.2 mousemove --sync " + std::to_string(b.x) + " " + std::to_string(b.y) +
                        " sleep 0.2 mouseup 1";
      if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
      return;
    }
    timer_.Stop();
    zoomed();
    done_ = true;
    checks_.close();
    frame_->Destroy();
    ExitMainLoop();
  }
  void zoomed() {
    wxImage img = probe::shot(frame_, dir_ + "/cp-zoomed.png");
    std::string got;
    checks_.check(tree.view.zoomed, "the band zoomed in");
    wxSize c = tree_->GetClientSize();
    /* the latest solution (node 40) lay under the band: its distance from
       the band's left edge grows by the zoom factor (the band's width to
       the drawing area's) */
    const CpTreeNode *last = tree.node(40);
    double factor = (c.x - 20.0) / (c.x - 5 - c.x / 2);
    int want = 10 + static_cast<int>((lastX_ - c.x / 2) * factor);
    /* the window starts at a whole node order: up to one order's width off */
    int slack = static_cast<int>(factor * (c.x - 20) / tree.nodeCount()) + 2;
    checks_.check(last->drawn && std::abs(last->x - want) <= slack,
                  "the last node moved out by the zoom: at " + std::to_string(last->x) + ", about " +
                      std::to_string(want) + " wanted (unzoomed " + std::to_string(lastX_) + ")");
    bool ok = probe::pixelIs(img, tree_, last->x + 4, last->y + 4, 0, 255, 0, &got);
    checks_.check(ok, "the latest solution's square, zoomed: " + got);
    ok = probe::pixelIs(img, tree_, 2, c.y - 45, 168, 168, 168, &got);
    checks_.check(ok, "the overview box: " + got);
    ok = probe::pixelIs(img, tree_, 0, c.y - 60, 255, 255, 255, &got);
    checks_.check(ok, "its white frame: " + got);
    ok = probe::pixelIs(img, tree_, 120, c.y - 88, 188, 188, 188, &got);
    checks_.check(ok, "the zoom window in the box's right half: " + got);
  }
  void first() {
    wxImage img = probe::shot(frame_, dir_ + "/cp-tree.png");
    std::string got;
    const CpTreeNode *last = tree.node(40), *first = tree.node(12), *plain = tree.node(5);
    lastX_ = last->x;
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
  }

  std::string dir_;
  wxFrame *frame_ = nullptr;
  CpTreeWindow *tree_ = nullptr;
  CpStatsWindow *stats_ = nullptr;
  wxTimer timer_;
  probe::Checks checks_;
  bool done_ = false;
  int stage_ = 0, lastX_ = 0;
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
