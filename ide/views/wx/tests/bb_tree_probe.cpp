/*
** The tree window on a real display: a small known tree is painted in a
** frame, a screenshot of the screen is taken (ImageMagick's import) and its
** pixels are probed where the view placed the nodes: the background, the
** best solution's green box, the cut-off node's yellow and the infeasible
** node's red blocks, the newest node's blue frame and the parent line. Then a
** zoom drag shows the overview box. Screenshots go to the folder given as the
** first argument (full.png, zoomed.png). Exit status 0 when every probe
** holds. Run under ide/shell/wx/tests/xvfb.sh.
*/
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include "bb_tree_window.h"

using namespace qen;

namespace {

NodeReport report(int parent, int node, int type, int firstBranch) {
  NodeReport r;
  r.parent = parent;
  r.node = node;
  r.type = type;
  r.firstBranch = firstBranch;
  r.label = "x";
  r.gap = type == kNodeSolution ? 0.01 : -12345678;
  r.solutionNumber = type == kNodeSolution ? 1 : -1;
  r.bestSolution = 3;
  return r;
}

class ProbeApp : public wxApp {
public:
  bool OnInit() override {
    if (argc < 2) return false;
    dir_ = argv[1].ToStdString();
    wxFileName::Mkdir(dir_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    /* root, an open node and the best solution below it; below the open
       node a cut-off and an infeasible node */
    view_.addNode(report(0, 1, kNodeOpen, 0));
    view_.addNode(report(1, 2, kNodeOpen, 0));
    view_.addNode(report(1, 3, kNodeSolution, -1));
    view_.addNode(report(2, 4, kNodeCutoff, 0));
    view_.addNode(report(2, 5, kNodeInfeasible, 0));
    view_.setSolutionInfo(1, 3);
    frame_ = new wxFrame(nullptr, wxID_ANY, "tree", wxPoint(0, 0), wxSize(640, 420));
    window_ = new BbTreeWindow(frame_, view_);
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent &) { step(); });
    timer_.Start(700);
    return true;
  }
  int OnExit() override { return failures_ == 0 ? 0 : 1; }
  int OnRun() override {
    wxApp::OnRun();
    return failures_ == 0 && done_ ? 0 : 1;
  }

private:
  wxImage shot(const std::string &name) {
    window_->Refresh();
    window_->Update();
    wxYield();
    std::string path = dir_ + "/" + name;
    std::string cmd = "import -window root '" + path + "'";
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "import failed\n");
      ++failures_;
      return wxImage();
    }
    return wxImage(path, wxBITMAP_TYPE_PNG);
  }

  void probe(const wxImage &img, TreePoint p, Rgb want, const char *what) {
    wxPoint at = window_->ClientToScreen(wxPoint(p.x, p.y));
    if (!img.IsOk() || at.x < 0 || at.y < 0 || at.x >= img.GetWidth() || at.y >= img.GetHeight()) {
      std::fprintf(stderr, "FAIL %s: outside the screenshot\n", what);
      ++failures_;
      return;
    }
    Rgb got{img.GetRed(at.x, at.y), img.GetGreen(at.x, at.y), img.GetBlue(at.x, at.y)};
    bool ok = got == want;
    std::printf("%s %s at (%d,%d): %02x%02x%02x, want %02x%02x%02x\n", ok ? "ok  " : "FAIL", what, p.x, p.y,
                got.r, got.g, got.b, want.r, want.g, want.b);
    failures_ += !ok;
  }

  TreePoint at(int n) {
    return view_.withStore([n](NodeStore &s) { return TreePoint{s.record(n).screenX, s.record(n).screenY}; });
  }

  void step() {
    timer_.Stop();
    wxImage full = shot("full.png");
    TreePoint p1 = at(1), p2 = at(2), p3 = at(3), p4 = at(4), p5 = at(5);
    probe(full, {3, 3}, BbTreeView::kBackground, "background");
    probe(full, p3, Rgb{0, 255, 0}, "best solution box");
    probe(full, {p3.x - 6, p3.y}, BbTreeView::kBlack, "solution frame");
    probe(full, p4, BbTreeView::kYellow, "cut-off block");
    probe(full, p5, BbTreeView::kRed, "infeasible block");
    /* the newest node (5) is framed in blue 255, node 1 in blue 215 */
    probe(full, {p5.x - 3, p5.y}, Rgb{0, 0, 255}, "newest frame");
    probe(full, {p1.x - 3, p1.y}, Rgb{0, 0, 215}, "older frame");
    /* the line from node 2 to its parent, at a third of the way */
    TreePoint mid{p2.x + (p1.x - p2.x) / 3, p2.y + (p1.y - p2.y) / 3};
    bool line = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        wxPoint s = window_->ClientToScreen(wxPoint(mid.x + dx, mid.y + dy));
        if (full.IsOk() && s.x >= 0 && s.y >= 0 && s.x < full.GetWidth() && s.y < full.GetHeight())
          line |= full.GetRed(s.x, s.y) == 0 && full.GetGreen(s.x, s.y) == 0 && full.GetBlue(s.x, s.y) == 0;
      }
    std::printf("%s parent line near (%d,%d)\n", line ? "ok  " : "FAIL", mid.x, mid.y);
    failures_ += !line;

    /* a zoom drag around the lower nodes: the overview box appears */
    wxSize size = window_->GetClientSize();
    view_.leftDown({10, size.y / 3});
    view_.leftUp({size.x - 10, size.y - 5});
    wxImage zoomed = shot("zoomed.png");
    std::printf("%s zoom mode %d\n", view_.zoomMode() == 1 ? "ok  " : "FAIL", view_.zoomMode());
    failures_ += view_.zoomMode() != 1;
    probe(zoomed, {2, size.y - 85}, BbTreeView::kOverviewGrey, "overview box");
    probe(zoomed, {80, size.y - 91}, BbTreeView::kWhite, "overview frame");
    /* the zoom window inside it, light grey over the lower part */
    probe(zoomed, {80, size.y - 40}, BbTreeView::kBackground, "overview zoom window");
    done_ = true;
    std::printf("%d passed, %d failed\n", done_ ? 1 - (failures_ > 0) : 0, failures_ > 0 ? 1 : 0);
    frame_->Destroy();
    ExitMainLoop();
  }

  std::string dir_;
  BbTreeView view_;
  wxFrame *frame_ = nullptr;
  BbTreeWindow *window_ = nullptr;
  wxTimer timer_;
  int failures_ = 0;
  bool done_ = false;
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
