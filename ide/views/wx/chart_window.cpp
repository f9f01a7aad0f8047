/*
** The chart window; see chart_window.h.
*/
#include "chart_window.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "plot_canvas.h"
#include "dialogs.h"

namespace qen {

// Paints a Chart and sends mouse events back to it. paintInto() lays out and draws in one go: the
// legend, the title, the axes in two passes around the plot's frame, then the series and the
// rubber band. The layout is written into the chart's own data, and later steps read what earlier
// ones left there, so their order matters. The chart asks for repaints and message boxes through
// callbacks set in the constructor.
ChartWindow::ChartWindow(wxWindow *parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  background_ = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  chart_.repaint = [this] {
    if (IsShownOnScreen()) Refresh(false);
  };
  chart_.message = [this](const std::string &text) {
    Dialogs::showMessageBox(this, text, BoxInfo, ButtonsOk);
  };
  Bind(wxEVT_PAINT, &ChartWindow::onPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    Refresh(false);
    e.Skip();
  });
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION})
    Bind(type, &ChartWindow::onMouse, this);
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent &e) {
    UnsetToolTip();
    e.Skip();
  });
}

void ChartWindow::onPaint(wxPaintEvent &) {
  wxAutoBufferedPaintDC dc(this);
  paintInto(dc, GetClientSize());
}

void ChartWindow::onMouse(wxMouseEvent &e) { forwardPlotMouse(*this, chart_, e); }

void ChartWindow::drawMarker(wxDC &dc, int style, uint32_t colour, int x, int y) {
  wxColour c = plotColour(colour);
  switch (style) {
  case 1:
    dc.SetPen(wxPen(c, 2));
    dc.DrawLine(x - 7, y, x + 5, y);
    dc.DrawLine(x, y - 2, x, y + 2);
    break;
  case 2:
    dc.SetPen(wxPen(c));
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(x - 4, y - 4, 9, 9);
    break;
  case 4: {
    dc.SetPen(wxPen(c));
    dc.SetBrush(wxBrush(c));
    wxPoint tri[3] = {{x - 4, y + 4}, {x, y - 4}, {x + 4, y + 4}};
    dc.DrawPolygon(3, tri);
    break;
  }
  case 10:
    dc.SetPen(wxPen(c));
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(x - 4, y - 4, 9, 9);
    break;
  default: break;
  }
}

std::string ChartWindow::axesTestState() const {
  return std::to_string(axisEdges_[0]) + " " + std::to_string(axisEdges_[1]) + " " + std::to_string(axisEdges_[2]) +
         " " + std::to_string(axisEdges_[3]);
}

std::string ChartWindow::bottomLabelsTestState() const {
  std::string o;
  for (const auto &l : bottomLabels_) o += std::to_string(l.first) + "," + std::to_string(l.second) + "|";
  return o;
}

// Called twice per paint. With measure set it only moves P's sides inwards to make room for the
// axes, and it does so in place, so P has to be set afresh before each measuring call. Without it,
// the axes are drawn around the P that resulted. The ticks come from the view ranges, not from
// pixels, so both passes get the same ones.
void ChartWindow::drawAxes(wxDC &dc, bool measure) {
  ChartData &d = chart_.data();
  ChartRect &P = d.plot;
  wxPen grid(wxColour(0x78, 0x78, 0x78), 1, wxPENSTYLE_DOT);
  auto ticksOf = [&](const ChartRange &r) {
    return r.shown && r.viewMax - r.viewMin > 1e-30 ? chartTicks(r.viewMin, r.viewMax, chart_.tickDivisions)
                                                      : std::vector<double>();
  };
  auto widest = [&](const std::vector<double> &t) {
    int w = 0;
    for (double v : t) w = std::max(w, dc.GetTextExtent(wxString::Format("%g", v)).GetWidth());
    return t.empty() ? 0 : w + 14;
  };
  // Three plots with just their axis flag set, so that xPixel and yPixel convert a tick by the
  // right axis.
  Plot left, right, bottom;
  left.flags = PlotLeftY;
  right.flags = PlotRightY;
  bottom.flags = PlotBottomX;
  const ChartRange &ly = d.ranges[RangeLeftY], &ry = d.ranges[RangeRightY], &bx = d.ranges[RangeBottomX];
  std::vector<double> lt = ticksOf(ly), rt = ticksOf(ry), bt = ticksOf(bx);
  /* a vertical axis: its title (rotated, as wide as a line is high) at the
     window's edge, its numbers in a column of their own between the title
     and the plot */
  const wxString leftTitle = wxString::FromUTF8(ly.label.c_str()), rightTitle = wxString::FromUTF8(ry.label.c_str());
  auto titleWidth = [&](const wxString &t) { return t.empty() ? 0 : dc.GetTextExtent(t).GetHeight() + 4; };
  const int leftNumbers = d.outer.left + 2 + titleWidth(leftTitle);
  if (measure) {
    /* numbers 4 pixels clear of the plot (widest() holds 14 pixels of room) */
    if (ly.shown && ly.viewMax - ly.viewMin > 1e-30) P.left += std::max(0, titleWidth(leftTitle) + widest(lt) - 8);
    if (ry.shown && ry.viewMax - ry.viewMin > 1e-30) P.right -= std::max(0, titleWidth(rightTitle) + widest(rt) - 10);
    if (bx.shown && bx.viewMax - bx.viewMin > 1e-30) P.bottom -= (bt.empty() ? 0 : 27) + 4;
    return;
  }
  dc.SetTextForeground(*wxBLACK);
  for (int &e : axisEdges_) e = -1;
  bottomLabels_.clear();
  auto widestNumber = [&](const std::vector<double> &t) { return std::max(0, widest(t) - 14); };
  if (ly.shown && ly.viewMax - ly.viewMin > 1e-30) {
    axisEdges_[0] = leftTitle.empty() ? d.outer.left : d.outer.left + 2 + dc.GetTextExtent(leftTitle).GetHeight();
    axisEdges_[1] = leftNumbers;
  }
  if (ry.shown && ry.viewMax - ry.viewMin > 1e-30) {
    axisEdges_[2] = P.right + 4 + widestNumber(rt);
    axisEdges_[3] = rightTitle.empty() ? d.outer.right : d.outer.right - 2 - dc.GetTextExtent(rightTitle).GetHeight();
  }
  if (ly.shown && ly.viewMax - ly.viewMin > 1e-30) {
    for (double v : lt) {
      int y = chart_.yPixel(left, v);
      dc.SetPen(grid);
      dc.DrawLine(P.left - 2, y, P.right, y);
      dc.DrawText(wxString::Format("%g", v), leftNumbers, y - 6);
    }
    // Text at 90 degrees runs upwards, so it starts half its length below the plot's middle: for a
    // plot from 40 to 240 and a title 60 long, it starts at 170 and ends at 110.
    dc.DrawRotatedText(leftTitle, d.outer.left + 2,
                       P.top + (P.bottom - P.top) / 2 + dc.GetTextExtent(leftTitle).GetWidth() / 2, 90);
  }
  if (ry.shown && ry.viewMax - ry.viewMin > 1e-30) {
    for (double v : rt) {
      int y = chart_.yPixel(right, v);
      dc.SetPen(*wxBLACK_PEN);
      dc.DrawLine(P.right, y, P.right + 2, y);
      dc.DrawText(wxString::Format("%g", v), P.right + 4, y - 6);
    }
    // At 270 degrees the text runs downwards and its body lies left of the anchor, hence the start
    // above the middle.
    dc.DrawRotatedText(rightTitle, d.outer.right - 2,
                       P.top + (P.bottom - P.top) / 2 - dc.GetTextExtent(rightTitle).GetWidth() / 2, 270);
  }
  if (bx.shown && bx.viewMax - bx.viewMin > 1e-30) {
    paintBottomNumbers(dc, P, bt, [&](double v) { return chart_.xPixel(bottom, v); }, &bottomLabels_);
    wxString l = wxString::FromUTF8(bx.label.c_str());
    dc.DrawText(l, P.left + (P.right - P.left - dc.GetTextExtent(l).GetWidth()) / 2, P.bottom + 15);
  }
}

void ChartWindow::paintInto(wxDC &dc, const wxSize &client) {
  ChartData &d = chart_.data();
  beginPlotPaint(dc, background_);
  // The legend comes first because the plot's rectangle is worked out from d.legend.
  paintLegend(
      dc, d, client, chart_.legendShown, d.count, [&](int i) -> const Plot & { return *d.series[i]; }, d.visible,
      [&](const Plot &p, int x, int y) { drawMarker(dc, p.style, p.colour, x, y); });
  ChartRect &P = d.plot;
  P = plotRectBeside(d.legend, client, 30);
  wxString title = wxString::FromUTF8(d.title.c_str());
  // An empty title is measured as an X, so the plot keeps the top margin of a one-line title.
  wxSize te = dc.GetTextExtent(title.empty() ? wxString("X") : title);
  dc.SetTextForeground(*wxBLUE);
  // centred over the plot; a title wider than the plot starts at the window's
  // left edge, so that its start is not cut off
  int tx = P.left + (P.right - P.left - te.GetWidth()) / 2;
  // A title 420 wide over a plot from 100 to 300 gives tx = -10; in a client area 500 wide it then
  // starts at 78 and ends 2 pixels short of the edge.
  if (tx < 2) tx = std::max(2, std::min(P.left, client.x - te.GetWidth() - 2));
  dc.DrawText(title, tx, 5);
  P.top = std::max(P.top, 5 + te.GetHeight() + 10);
  // outer keeps the rectangle as it was before the axes took their room; the axis titles are
  // placed against it.
  d.outer = P;
  drawAxes(dc, true);
  paintPlotFrame(dc, P, background_);
  drawAxes(dc, false);
  if (P.left < P.right) {
    for (int s = 0; s < d.count; ++s) {
      const Plot &p = *d.series[s];
      if (!d.visible[s]) continue;
      wxColour c = plotColour(p.colour);
      if (p.style == 1) {
        wxDCClipper clip(dc, wxRect(P.left, P.top, P.right - P.left + 1, P.bottom - P.top + 1));
        dc.SetPen(wxPen(c, 2));
        int px = 0, py = 0;
        // The line ends at the first point isPointVisible turns down; later points are not looked
        // at.
        for (int i = 0; i < p.count() && chart_.isPointVisible(s, i); ++i) {
          int x = chart_.xPixel(p, p.x(i)), y = chart_.yPixel(p, p.y(i));
          bool same = i > 0 && x == px && y == py;
          if (i > 0 && !same) dc.DrawLine(px, py, x, y);
          if (!same) dc.DrawLine(x, y - 3, x, y + 2);
          px = x;
          py = y;
        }
      } else if (p.style == 2 || p.style == 4) {
        dc.SetPen(wxPen(c));
        dc.SetBrush(wxBrush(c));
        for (int i = 0; i < p.count(); ++i) {
          int x = chart_.xPixel(p, p.x(i)), y = chart_.yPixel(p, p.y(i));
          // Squares and triangles are not clipped: the test is on the centre, so one near the edge
          // may reach a few pixels past the frame.
          if (!insidePlot(P, x, y)) continue;
          if (p.style == 2) dc.DrawRectangle(x - 4, y - 4, 9, 9);
          else {
            wxPoint tri[3] = {{x - 4, y + 3}, {x, y - 5}, {x + 4, y + 3}};
            dc.DrawPolygon(3, tri);
          }
        }
      }
    }
  }
  // Last, so that the band lies over the series.
  paintBand(dc, d);
}

} // namespace qen
