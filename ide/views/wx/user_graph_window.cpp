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

namespace qen {

namespace {

constexpr int kRepaintTimer = 22;

wxColour rgb(uint32_t c) { return wxColour(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
wxRect toWx(const ChartRect &r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
bool inside(const ChartRect &P, int x, int y) { return x >= P.left && x <= P.right && y >= P.top && y <= P.bottom; }

} // namespace

UserGraphWindow::UserGraphWindow(wxWindow *parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      drawing_(graph_), timer_(this, kRepaintTimer) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  background_ = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  graph_.repaint = [this] { Refresh(false); };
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
  drawing_.resetGraph();
  setDrawingSink(this);
}

UserGraphWindow::~UserGraphWindow() {
  setDrawingSink(nullptr);
  timer_.Stop();
}

long UserGraphWindow::send(int message) {
  if (wxIsMainThread()) return drawing_.handle(message, qenDrawRequest());
  if (postToGui) {
    // a request the closed queue did not run sees no plots
    long result = 0;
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

void UserGraphWindow::onTimer(wxTimerEvent &) {
  if (IsShownOnScreen()) graph_.timerTick();
}

void UserGraphWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  paintInto(dc, GetClientSize());
}

void UserGraphWindow::onMouse(wxMouseEvent &e) {
  int x = e.GetX(), y = e.GetY();
  ChartMouseResult r;
  if (e.LeftDown()) r = graph_.leftDown(x, y);
  else if (e.LeftUp()) r = graph_.leftUp(x, y);
  else if (e.RightDown()) r = graph_.rightDown(x, y);
  else if (e.RightUp()) r = graph_.rightUp(x, y);
  else r = graph_.mouseMove(x, y);
  if (r.showTooltip) SetToolTip(wxString::FromUTF8(r.tooltip.c_str()));
  else if (r.hideTooltips) UnsetToolTip();
  e.Skip();
}

void UserGraphWindow::drawAxes(wxDC &dc, bool measure) {
  UserGraphData &d = graph_.data();
  ChartRect &P = d.plot;
  wxPen grid(wxColour(0x78, 0x78, 0x78), 1, wxPENSTYLE_DOT);
  Plot yplot;
  yplot.flags = PlotBottomX | PlotLeftY;
  if (d.y.shown && d.y.viewMax - d.y.viewMin > 1e-30) {
    std::vector<double> ticks = chartTicks(d.y.viewMin, d.y.viewMax, 12);
    if (measure) {
      int w = 0;
      for (double v : ticks) w = std::max(w, dc.GetTextExtent(wxString::Format("%g", v)).GetWidth());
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
        dc.DrawRotatedText(l, 5, P.top + (P.bottom - P.top) / 2 + dc.GetTextExtent(l).GetWidth() / 2, 90);
      }
    }
  }
  if (d.x.shown && d.x.viewMax - d.x.viewMin > 1e-30) {
    std::vector<double> ticks = chartTicks(d.x.viewMin, d.x.viewMax, 12);
    if (measure) {
      if (!ticks.empty()) P.bottom -= 27 + 4;
    } else {
      dc.SetPen(grid);
      for (double v : ticks) {
        int x = graph_.xPixel(yplot, v);
        wxString t = wxString::Format("%g", v);
        dc.DrawLine(x, P.bottom + 2, x, P.top);
        dc.DrawText(t, x - dc.GetTextExtent(t).GetWidth() / 2, P.bottom + 4);
      }
      if (!d.x.label.empty()) {
        wxString l = wxString::FromUTF8(d.x.label.c_str());
        dc.DrawText(l, P.left + (P.right - P.left - dc.GetTextExtent(l).GetWidth()) / 2, P.bottom + 15);
      }
    }
  }
}

void UserGraphWindow::paintInto(wxDC &dc, const wxSize &client) {
  UserGraphData &d = graph_.data();
  dc.SetBackground(wxBrush(background_));
  dc.Clear();
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(*wxBLACK);
  // legend
  d.legend = ChartRect{};
  if (graph_.legendShown && d.count > 0) {
    int a = 0;
    for (int i = 0; i < d.count; ++i)
      a = std::max(a, dc.GetTextExtent(wxString::FromUTF8(d.series[i]->name.c_str())).GetWidth());
    d.legend = ChartRect{client.x - a - 45, 20, client.x - 5, 20 + 19 * d.count};
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(d.legend.left + 3, d.legend.top + 3, a + 40, 19 * d.count);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(toWx(d.legend));
    for (int i = 0; i < d.count; ++i) {
      const UserPlot &p = *d.series[i];
      int top = d.legend.top + 3 + 19 * i, left = d.legend.left;
      dc.SetPen(*wxBLACK_PEN);
      dc.SetBrush(*wxWHITE_BRUSH);
      dc.DrawRectangle(left + 4, top, 13, 13);
      if (d.visible[i]) {
        dc.DrawLine(left + 6, top + 6, left + 9, top + 10);
        dc.DrawLine(left + 9, top + 10, left + 15, top + 2);
      }
      dc.SetPen(wxPen(rgb(p.colour)));
      dc.SetBrush(wxBrush(rgb(p.colour)));
      dc.DrawRectangle(left + 21 - 4, top + 6 - 4, 9, 9);
      dc.DrawText(wxString::FromUTF8(p.name.c_str()), left + 30, top);
    }
  }
  ChartRect &P = d.plot;
  P = ChartRect{5, d.title.empty() ? 10 : 30, d.legend.left + client.x - d.legend.right - 10, client.y - 5};
  if (P.right - P.left < 150) P.right = std::min(P.left + 150, client.x - 5);
  if (!d.title.empty()) {
    wxString t = wxString::FromUTF8(d.title.c_str());
    wxSize e = dc.GetTextExtent(t);
    dc.SetTextForeground(*wxBLUE);
    dc.DrawText(t, P.left + (P.right - P.left - e.GetWidth()) / 2, 5);
    dc.SetTextForeground(*wxBLACK);
    P.top = 5 + e.GetHeight() + 10;
  }
  d.outer = P;
  drawAxes(dc, true);
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(background_));
  dc.DrawRectangle(P.left, P.top, P.right + 1 - P.left, P.bottom + 1 - P.top);
  drawAxes(dc, false);
  if (P.left < P.right) {
    wxDCClipper clip(dc, wxRect(P.left, P.top, P.right - P.left + 1, P.bottom - P.top + 1));
    for (int s = 0; s < d.count; ++s) {
      const UserPlot &p = *d.series[s];
      if (!d.visible[s] || p.style != kUserShapeStyle) continue;
      wxColour c = rgb(p.colour);
      dc.SetPen(wxPen(c, 2));
      dc.SetBrush(wxBrush(c));
      for (int i = 0; i < p.count(); ++i) {
        int x = graph_.xPixel(p, p.x(i)), y = graph_.yPixel(p, p.y(i));
        int x2 = graph_.xPixel(p, p.x2(i)), y2 = graph_.yPixel(p, p.y2(i));
        switch (p.kind(i)) {
        case KindPoint:
          if (inside(P, x, y)) {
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
            if (arrowHead(x, y, x2, y2, h)) {
              wxPoint tri[3] = {{h[0], h[1]}, {h[2], h[3]}, {h[4], h[5]}};
              dc.DrawPolygon(3, tri);
            }
          }
          break;
        case KindLabel:
          if (inside(P, x, y)) {
            wxString t = wxString::FromUTF8(p.text(i).c_str());
            wxSize e = dc.GetTextExtent(t);
            dc.SetPen(*wxBLACK_PEN);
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
  if (d.dragging) {
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(toWx(d.band));
  }
  graph_.painted();
}

} // namespace qen
