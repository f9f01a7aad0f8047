/*
** The user graph's window; see user_graph_window.h.
*/
#include "user_graph_window.h"

#include <cmath>
#include <future>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/thread.h>

#include "plot_canvas.h"

namespace qen {

namespace {

// Paints a user graph's legend, title, axes and shape series, and answers the drawing requests
// that reach the window from other threads. The constructor ties the graph and its drawing to
// repaints and to a timer; a reset starts the timer and its ticks go to the graph while the window
// is on screen. send() takes requests over to the GUI thread and hands back their result. A paint
// settles the plot rectangle in the graph's data first, as the axes, the clipping and the shapes
// all work from it.
constexpr int kRepaintTimer = 22;


} // namespace

UserGraphWindow::UserGraphWindow(wxWindow *parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      drawing_(graph_), timer_(this, kRepaintTimer) {
  // wxAutoBufferedPaintDC in onPaint needs this style; it also keeps the system from erasing the
  // background first, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  background_ = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  graph_.repaint = [this] { Refresh(false); };
  // A reset starts a repeating timer of 300 milliseconds, which runs until runEnded() or the
  // destructor stops it.
  drawing_.onReset = [this] { timer_.Start(300); };
  drawing_.onZoom = [this] {
    if (IsShownOnScreen()) Refresh(false);
  };
  Bind(wxEVT_PAINT, &UserGraphWindow::onPaint, this);
  Bind(wxEVT_TIMER, &UserGraphWindow::onTimer, this, kRepaintTimer);
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    graph_.resized();
    e.Skip();
  });
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION})
    Bind(type, &UserGraphWindow::onMouse, this);
  // Comes after the callbacks are set, so that whatever the reset calls finds them in place.
  drawing_.resetGraph();
}

UserGraphWindow::~UserGraphWindow() {
  releaseDrawingSink(this);
  timer_.Stop();
}

void UserGraphWindow::receiveModelDrawing() { setDrawingSink(this); }

// Blocks a worker thread until the request is dealt with; on the GUI thread it is handled at once,
// as waiting there for a queued call would never end.
long UserGraphWindow::send(int message) {
  if (wxIsMainThread()) return drawing_.handle(message, qenDrawRequest());
  if (postToGui) {
    // a request the closed queue did not run sees no plots
    long result = 0;
    // The lambda writes to this frame's locals, so postToGui may return only when it has run or
    // never will.
    postToGui([&] { result = drawing_.handle(message, qenDrawRequest()); });
    return result;
  }
  std::promise<long> done;
  CallAfter([this, message, &done] { done.set_value(drawing_.handle(message, qenDrawRequest())); });
  return done.get_future().get();
}

void UserGraphWindow::pause(const std::string &text) {
  if (onPause) onPause(text);
}

// With the timer stopped no further tick comes, so one last repaint is asked for here.
void UserGraphWindow::runEnded() {
  timer_.Stop();
  Refresh(false);
}

void UserGraphWindow::onTimer(wxTimerEvent &) {
  if (IsShownOnScreen()) graph_.timerTick();
}

void UserGraphWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  paintInto(dc, GetClientSize());
}

std::string UserGraphWindow::bottomLabelsTestState() const {
  std::string o;
  for (const auto &l : bottomLabels_) o += std::to_string(l.first) + "," + std::to_string(l.second) + "|";
  return o;
}

void UserGraphWindow::onMouse(wxMouseEvent &e) { forwardPlotMouse(*this, graph_, e); }

// Called twice in a paint: the measuring pass only shrinks the plot rectangle to make room for the
// numbers, the second draws with the rectangle that results. Both passes must choose the same
// ticks, or the room would not fit the labels.
void UserGraphWindow::drawAxes(wxDC &dc, bool measure) {
  UserGraphData &d = graph_.data();
  ChartRect &P = d.plot;
  wxPen grid(wxColour(0x78, 0x78, 0x78), 1, wxPENSTYLE_DOT);
  // Holds no data, just the axis flags for the pixel conversions; the x axis below uses it too.
  Plot yplot;
  yplot.flags = PlotBottomX | PlotLeftY;
  if (d.y.shown && d.y.viewMax - d.y.viewMin > 1e-30) {
    std::vector<double> ticks = chartTicks(d.y.viewMin, d.y.viewMax, 12);
    if (measure) {
      int w = 0;
      for (double v : ticks) w = std::max(w, dc.GetTextExtent(wxString::Format("%g", v)).GetWidth());
      // With a widest number of 30 pixels the left edge moves by 48: the numbers start 14 pixels
      // in, end at 44 and leave 4 free.
      if (!ticks.empty()) P.left += w + 14 + 4;
    } else {
      dc.SetPen(grid);
      for (double v : ticks) {
        int y = graph_.yPixel(yplot, v);
        dc.DrawLine(P.left - 2, y, P.right, y);
        dc.DrawText(wxString::Format("%g", v), d.outer.left + 14, y - 6);
      }
      if (!d.y.label.empty()) {
        wxString l = wxString::FromUTF8(d.y.label.c_str());
        // Text turned by 90 degrees runs upward from its start, so it begins half its width below
        // the middle: a label 60 wide in a plot from 20 to 220 runs from 150 up to 90.
        dc.DrawRotatedText(l, 5, P.top + (P.bottom - P.top) / 2 + dc.GetTextExtent(l).GetWidth() / 2, 90);
      }
    }
  }
  if (d.x.shown && d.x.viewMax - d.x.viewMin > 1e-30) {
    std::vector<double> ticks = chartTicks(d.x.viewMin, d.x.viewMax, 12);
    if (measure) {
      if (!ticks.empty()) P.bottom -= 27 + 4;
    } else {
      bottomLabels_.clear();
      paintBottomNumbers(dc, P, ticks, [&](double v) { return graph_.xPixel(yplot, v); }, &bottomLabels_);
      if (!d.x.label.empty()) {
        wxString l = wxString::FromUTF8(d.x.label.c_str());
        dc.DrawText(l, P.left + (P.right - P.left - dc.GetTextExtent(l).GetWidth()) / 2, P.bottom + 15);
      }
    }
  }
}

void UserGraphWindow::paintInto(wxDC &dc, const wxSize &client) {
  UserGraphData &d = graph_.data();
  beginPlotPaint(dc, background_);
  dc.SetTextForeground(*wxBLACK);
  // legend: every series marked by a square of its colour
  paintLegend(
      dc, d, client, graph_.legendShown, d.count, [&](int i) -> const Plot & { return *d.series[i]; }, d.visible,
      [&](const Plot &p, int x, int y) {
        dc.SetPen(wxPen(plotColour(p.colour)));
        dc.SetBrush(wxBrush(plotColour(p.colour)));
        dc.DrawRectangle(x - 4, y - 4, 9, 9);
      });
  ChartRect &P = d.plot;
  P = plotRectBeside(d.legend, client, d.title.empty() ? 10 : 30);
  if (!d.title.empty()) {
    wxString t = wxString::FromUTF8(d.title.c_str());
    wxSize e = dc.GetTextExtent(t);
    dc.SetTextForeground(*wxBLUE);
    dc.DrawText(t, P.left + (P.right - P.left - e.GetWidth()) / 2, 5);
    dc.SetTextForeground(*wxBLACK);
    P.top = std::max(P.top, 5 + e.GetHeight() + 10);
  }
  // Kept before the axes take their room, because the y numbers are placed from this outer left
  // edge.
  d.outer = P;
  drawAxes(dc, true);
  // Between the two passes: the frame needs the final rectangle, and the grid lines must lie over
  // it.
  paintPlotFrame(dc, P, background_);
  drawAxes(dc, false);
  if (P.left < P.right) {
    // The right and bottom edges belong to the plot, hence the + 1. The clipping ends with this
    // block, before the band is painted.
    wxDCClipper clip(dc, wxRect(P.left, P.top, P.right - P.left + 1, P.bottom - P.top + 1));
    for (int s = 0; s < d.count; ++s) {
      const UserPlot &p = *d.series[s];
      if (!d.visible[s] || p.style != kUserShapeStyle) continue;
      wxColour c = plotColour(p.colour);
      // The pen the lines, arrows and ellipses rely on; a case that sets another one puts this
      // back before it ends.
      dc.SetPen(wxPen(c, 2));
      dc.SetBrush(wxBrush(c));
      for (int i = 0; i < p.count(); ++i) {
        int x = graph_.xPixel(p, p.x(i)), y = graph_.yPixel(p, p.y(i));
        int x2 = graph_.xPixel(p, p.x2(i)), y2 = graph_.yPixel(p, p.y2(i));
        switch (p.kind(i)) {
        case KindPoint:
          if (insidePlot(P, x, y)) {
            dc.SetPen(wxPen(c, 1));
            dc.DrawRectangle(x - 2, y - 2, 5, 5);
            dc.SetPen(wxPen(c, 2));
          }
          break;
        case KindLine:
        case KindArrow:
          if (!shapeDrawn(P, x, y, x2, y2, true)) break;
          dc.DrawLine(x, y, x2, y2);
          if (p.kind(i) == KindArrow) {
            int h[6];
            // Fills three corners as x, y pairs; when it returns false the line stays without a
            // head.
            if (arrowHead(x, y, x2, y2, h)) {
              wxPoint tri[3] = {{h[0], h[1]}, {h[2], h[3]}, {h[4], h[5]}};
              dc.DrawPolygon(3, tri);
            }
          }
          break;
        case KindLabel:
          if (insidePlot(P, x, y)) {
            wxString t = wxString::FromUTF8(p.text(i).c_str());
            wxSize e = dc.GetTextExtent(t);
            dc.SetPen(*wxBLACK_PEN);
            // The box sits above its point: a text of 40 by 12 at (100, 50) gives a box from 77 to
            // 122 across and 37 to 50 down.
            dc.DrawRectangle(x - e.GetWidth() / 2 - 3, y - e.GetHeight() - 1, e.GetWidth() + 6, e.GetHeight() + 2);
            dc.SetTextForeground(labelTextWhite(p.colour) ? *wxWHITE : *wxBLACK);
            dc.DrawText(t, x - e.GetWidth() / 2 + 2, y - e.GetHeight());
            dc.SetTextForeground(*wxBLACK);
            dc.SetPen(wxPen(c, 2));
          }
          break;
        case KindEllipse:
        case KindRectangle:
          if (!shapeDrawn(P, x, y, x2, y2, false)) break;
          {
            // The corners may come in either order, and both are included: (100, 80) and (60, 120)
            // give a rectangle at (60, 80) of 41 by 41.
            wxRect r(wxPoint(std::min(x, x2), std::min(y, y2)), wxPoint(std::max(x, x2), std::max(y, y2)));
            if (p.kind(i) == KindEllipse) dc.DrawEllipse(r);
            else {
              dc.SetPen(wxPen(c, 1));
              dc.DrawRectangle(r);
              dc.SetPen(wxPen(c, 2));
            }
          }
          break;
        default: break;
        }
      }
    }
  }
  paintBand(dc, d);
  graph_.painted();
}

} // namespace qen
