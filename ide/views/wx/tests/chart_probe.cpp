/*
** The chart window on a real display: a chart with a line series on the
** left axis and a square-marker series on the right axis is painted in a
** frame, a screenshot of the screen is taken (ImageMagick's import) and its
** pixels are probed where the chart maps the points: the red square, the
** blue line, the background of the plot area. Then a zoom to a rectangle
** moves the square to where the zoomed ranges put it. Screenshots go to the
** folder given as the first argument (chart.png, zoomed.png). Exit status
** 0 when every probe holds. Run under ide/shell/wx/tests/xvfb.sh.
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

#include "chart_window.h"

using namespace qen;

namespace {

struct Rgb {
  int r, g, b;
};

class ProbeApp : public wxApp {
public:
  bool OnInit() override {
    if (argc < 2) return false;
    dir_ = argv[1].ToStdString();
    wxFileName::Mkdir(dir_, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    frame_ = new wxFrame(nullptr, wxID_ANY, "chart", wxPoint(0, 0), wxSize(640, 420));
    window_ = new ChartWindow(frame_);
    Chart &c = window_->chart();
    c.setTitle("Objective");
    ChartData &d = c.data();
    d.ranges[RangeBottomX].shown = 1;
    d.ranges[RangeBottomX].label = "Time";
    d.ranges[RangeLeftY].shown = 1;
    d.ranges[RangeRightY].shown = 1;
    line_ = c.addPlot("Objective", 1, 0xff0000);  // blue
    c.getPlot(line_)->flags = PlotBottomX | PlotLeftY;
    squares_ = c.addPlot("Solutions", 2, 0x0000ff);  // red
    c.getPlot(squares_)->flags = PlotBottomX | PlotRightY;
    for (int i = 0; i <= 10; ++i) c.addPoint(line_, i, 10 * i);
    c.addPoint(squares_, 0, 0);
    c.addPoint(squares_, 6, 2);
    c.addPoint(squares_, 10, 4);
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window_, 1, wxEXPAND);
    frame_->SetSizer(sizer);
    frame_->Show();
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent &) { step(); });
    timer_.Start(700);
    return true;
  }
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

  /* every pixel of the 3 x 3 block at p (client coordinates) near want */
  void probe(const wxImage &img, int x, int y, Rgb want, const char *what, bool equal = true) {
    bool ok = img.IsOk();
    Rgb got{-1, -1, -1};
    for (int dx = -1; dx <= 1 && ok; ++dx)
      for (int dy = -1; dy <= 1 && ok; ++dy) {
        wxPoint at = window_->ClientToScreen(wxPoint(x + dx, y + dy));
        if (at.x < 0 || at.y < 0 || at.x >= img.GetWidth() || at.y >= img.GetHeight()) {
          ok = false;
          break;
        }
        got = Rgb{img.GetRed(at.x, at.y), img.GetGreen(at.x, at.y), img.GetBlue(at.x, at.y)};
        bool near = std::abs(got.r - want.r) <= 40 && std::abs(got.g - want.g) <= 40 && std::abs(got.b - want.b) <= 40;
        ok = near == equal;
      }
    std::printf("%s %s at (%d,%d): %02x%02x%02x, %s %02x%02x%02x\n", ok ? "ok  " : "FAIL", what, x, y, got.r, got.g,
                got.b, equal ? "want" : "not", want.r, want.g, want.b);
    failures_ += !ok;
  }

  void step() {
    timer_.Stop();
    Chart &c = window_->chart();
    wxImage img = shot("chart.png");
    const Plot &sq = *c.getPlot(squares_), &ln = *c.getPlot(line_);
    probe(img, c.xPixel(sq, 6), c.yPixel(sq, 2), Rgb{255, 0, 0}, "red square at (6, 2)");
    // the line's pixels between two points: a third of the way from (2, 20) to (3, 30)
    int x0 = c.xPixel(ln, 2), y0 = c.yPixel(ln, 20), x1 = c.xPixel(ln, 3), y1 = c.yPixel(ln, 30);
    bool blue = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        wxPoint s = window_->ClientToScreen(wxPoint(x0 + (x1 - x0) / 3 + dx, y0 + (y1 - y0) / 3 + dy));
        if (img.IsOk() && s.x >= 0 && s.y >= 0 && s.x < img.GetWidth() && s.y < img.GetHeight())
          blue |= img.GetBlue(s.x, s.y) > 200 && img.GetRed(s.x, s.y) < 60;
      }
    std::printf("%s blue line between (2, 20) and (3, 30)\n", blue ? "ok  " : "FAIL");
    failures_ += !blue;
    const ChartRect &P = c.data().plot;
    probe(img, P.left + (P.right - P.left) * 3 / 4, P.top + (P.bottom - P.top) * 3 / 4, Rgb{255, 0, 0},
          "plot area away from the series", false);
    // zoom to the right half and the upper half of the plot area
    int half = P.left + (P.right - P.left) / 2;
    double want = 10.0 * (half - P.left) / (P.right - P.left);
    c.zoomTo(ChartRect{half, P.top, P.right, P.top + (P.bottom - P.top) / 2});
    wxImage zoomed = shot("zoomed.png");
    const ChartRange &bx = c.data().ranges[RangeBottomX];
    bool zoomOk = bx.viewMin == want && bx.viewMax == 10;
    std::printf("%s zoomed x view %g..%g\n", zoomOk ? "ok  " : "FAIL", bx.viewMin, bx.viewMax);
    failures_ += !zoomOk;
    probe(zoomed, c.xPixel(sq, 10), c.yPixel(sq, 4), Rgb{255, 0, 0}, "red square at (10, 4) when zoomed");
    done_ = true;
    std::printf("%d passed, %d failed\n", failures_ == 0 ? 1 : 0, failures_ > 0 ? 1 : 0);
    frame_->Destroy();
    ExitMainLoop();
  }

  std::string dir_;
  wxFrame *frame_ = nullptr;
  ChartWindow *window_ = nullptr;
  int line_ = 0, squares_ = 0;
  wxTimer timer_;
  int failures_ = 0;
  bool done_ = false;
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
