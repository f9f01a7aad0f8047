/*
** The painting and mouse forwarding both plot windows share; see
** plot_canvas.h.
*/
#include "plot_canvas.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/event.h>
#include <wx/settings.h>
#include <wx/window.h>

#include "chart.h"

namespace qen {

void beginPlotPaint(wxDC &dc, const wxColour &background) {
  dc.SetBackground(wxBrush(background));
  dc.Clear();
  dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void paintLegend(wxDC &dc, PlotArea &a, const wxSize &client, bool shown, int count,
                 const std::function<const Plot &(int)> &series, const int *visible,
                 const std::function<void(const Plot &, int, int)> &marker) {
  // Emptied before the early return, so a hidden legend leaves no stale box behind and
  // plotRectBeside can tell from empty() that there is nothing to avoid.
  a.legend = ChartRect{};
  if (!shown || count <= 0) return;
  int w = 0;
  for (int i = 0; i < count; ++i)
    w = std::max(w, dc.GetTextExtent(wxString::FromUTF8(series(i).name.c_str())).GetWidth());
  ChartRect &L = a.legend;
  // With a 600 pixel wide client, a widest name of 80 pixels and three series, the box runs from x
  // 475 to 595 and from y 20 to 77: 19 pixels a row and 40 beside the name.
  L = ChartRect{client.x - w - 45, 20, client.x - 5, 20 + 19 * count};
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  // The black shadow is painted first, 3 pixels right and down, so that the white box leaves only
  // its right and bottom strips visible.
  dc.DrawRectangle(L.left + 3, L.top + 3, w + 40, 19 * count);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(L.left, L.top, L.right - L.left, L.bottom - L.top);
  for (int i = 0; i < count; ++i) {
    const Plot &p = series(i);
    int top = L.top + 3 + 19 * i, left = L.left;
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(left + 4, top, 13, 13);
    if (visible[i]) {
      dc.DrawLine(left + 6, top + 6, left + 9, top + 10);
      dc.DrawLine(left + 9, top + 10, left + 15, top + 2);
    }
    marker(p, left + 21, top + 6);
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(wxString::FromUTF8(p.name.c_str()), left + 30, top);
  }
}

ChartRect plotRectBeside(const ChartRect &legend, const wxSize &client, int top) {
  // The right edge ends up 10 pixels plus the legend's right margin short of its left edge: for a
  // legend from 475 to 595 in a width of 600 it is 470.
  ChartRect P{5, top, legend.left + client.x - legend.right - 10, client.y - 5};
  /* too narrow beside the legend (its axes take some 70 pixels of it): the
     plot goes below the legend, the full width, so that the legend covers
     none of it */
  if (P.right - P.left < 240 && !legend.empty()) {
    // In a 300 pixel wide client a legend from 175 to 295 leaves only 165 pixels, so the plot
    // moves down and ends at x 295.
    P.top = std::max(top, legend.bottom + 10);
    P.right = client.x - 5;
  } else if (P.right - P.left < 150) {
    // Reached only without a legend: a tiny window asks for 150 pixels but stops 5 short of the
    // client's edge.
    P.right = std::min(P.left + 150, client.x - 5);
  }
  return P;
}

void paintPlotFrame(wxDC &dc, const ChartRect &P, const wxColour &background) {
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(background));
  // The edges of P belong to the plot, as in insidePlot, while DrawRectangle takes a size: hence
  // the 1 added.
  dc.DrawRectangle(P.left, P.top, P.right + 1 - P.left, P.bottom + 1 - P.top);
}

void paintBand(wxDC &dc, const PlotArea &a) {
  if (!a.dragging) return;
  dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(a.band.left, a.band.top, a.band.right - a.band.left, a.band.bottom - a.band.top);
}

void forwardPlotMouse(wxWindow &w, PlotView &view, wxMouseEvent &e) {
  int x = e.GetX(), y = e.GetY();
  ChartMouseResult r;
  // Whatever is not one of the four press and release events counts as a move.
  if (e.LeftDown()) r = view.leftDown(x, y);
  else if (e.LeftUp()) r = view.leftUp(x, y);
  else if (e.RightDown()) r = view.rightDown(x, y);
  else if (e.RightUp()) r = view.rightUp(x, y);
  else r = view.mouseMove(x, y);
  // Showing wins when both flags are set; with neither, the present tooltip stays.
  if (r.showTooltip) w.SetToolTip(wxString::FromUTF8(r.tooltip.c_str()));
  else if (r.hideTooltips) w.UnsetToolTip();
  e.Skip();
}

void paintBottomNumbers(wxDC &dc, const ChartRect &P, const std::vector<double> &ticks,
                        const std::function<int(double)> &xOf, std::vector<std::pair<int, int>> *drawn) {
  std::vector<wxString> texts;
  std::vector<std::pair<int, int>> spans;
  std::vector<int> xs;
  for (double v : ticks) {
    texts.push_back(wxString::Format("%g", v));
    xs.push_back(xOf(v));
    const int w = dc.GetTextExtent(texts.back()).GetWidth();
    // Adding the whole width to the rounded start keeps odd widths exact: x 100 and width 25 give
    // 88 to 113.
    spans.emplace_back(xs.back() - w / 2, xs.back() - w / 2 + w);
  }
  dc.SetPen(wxPen(wxColour(0x78, 0x78, 0x78), 1, wxPENSTYLE_DOT));
  const std::vector<bool> shown = labelsApart(spans, 4);
  for (size_t i = 0; i < ticks.size(); ++i) {
    // A tick whose number is dropped for lack of room still gets its grid line.
    dc.DrawLine(xs[i], P.bottom + 2, xs[i], P.top);
    if (!shown[i]) continue;
    dc.DrawText(texts[i], spans[i].first, P.bottom + 4);
    // Spans are appended and the vector is not cleared here, so a caller reusing one has to empty
    // it first.
    if (drawn) drawn->push_back(spans[i]);
  }
}

} // namespace qen
