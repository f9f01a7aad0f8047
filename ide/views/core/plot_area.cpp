/*
 * The mouse rules and pixel arithmetic the chart and the user graph share;
 * see plot_area.h.
 */
#include "plot_area.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chart.h"

namespace qen {

// Converting a NaN or an out-of-range double to int is undefined, so those cases are settled
// before the cast. The 1e9 limits stay well inside a 32-bit int, leaving room to subtract a mouse
// coordinate. The cast truncates towards zero: -2.7 gives -2.
int pixelOf(double v) {
  if (std::isnan(v)) return -1000000000;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return int(v);
}

// Both corners are clamped before they are sorted, so a drag in any direction gives left <= right.
// With P from 10 to 100, a drag from x 120 to 40 gives 40 to 100.
ChartRect bandOf(const ChartRect &P, int x0, int y0, int x1, int y1) {
  auto cx = [&](int x) { return std::min(std::max(x, P.left), P.right); };
  auto cy = [&](int y) { return std::min(std::max(y, P.top), P.bottom); };
  x0 = cx(x0), x1 = cx(x1), y0 = cy(y0), y1 = cy(y1);
  return ChartRect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

int legendRow(const ChartRect &L, int count, int x, int y) {
  if (x < L.left || x >= L.right) return -1;
  for (int i = 0; i < count; ++i) {
    int top = L.top + 3 + 19 * i;
    if (y >= top && y < top + 13) return i;
  }
  return -1;
}

ChartMouseResult PlotView::leftDown(int x, int y) {
  ChartMouseResult r;
  PlotArea &d = area();
  if (!d.legend.empty() && d.legend.contains(x, y)) {
    int row = legendRow(d.legend, seriesCount(), x, y);
    if (row >= 0) {
      toggleRow(row);
      r.repaint = true;
    }
  } else {
    d.dragging = 1;
    d.startX = x;
    d.startY = y;
    d.band = bandOf(d.plot, x, y, x, y);
  }
  d.lastX = x;
  d.lastY = y;
  if (r.repaint) requestRepaint();
  return r;
}

ChartMouseResult PlotView::mouseMove(int x, int y) {
  ChartMouseResult r;
  PlotArea &d = area();
  if (d.dragging) {
    d.band = bandOf(d.plot, d.startX, d.startY, x, y);
    r.repaint = true;
  } else if (d.panning) {
    int dx = x - d.lastX, dy = y - d.lastY;
    // The rectangle moves against the mouse so that the data follows it. lastX and lastY advance
    // on every move, so dx and dy are one step, not the whole drag.
    zoomTo(ChartRect{d.plot.left - dx, d.plot.top - dy, d.plot.right - dx, d.plot.bottom - dy});
    r.repaint = true;
  } else if (x != d.lastX || y != d.lastY) {
    r.tooltip = tooltipAt(x, y);
    r.showTooltip = !r.tooltip.empty();
    r.hideTooltips = !r.showTooltip;
  }
  d.lastX = x;
  d.lastY = y;
  if (r.repaint) requestRepaint();
  return r;
}

ChartMouseResult PlotView::leftUp(int x, int y) {
  ChartMouseResult r;
  PlotArea &d = area();
  d.band = bandOf(d.plot, d.startX, d.startY, x, y);
  if (d.dragging && !d.plot.empty() && d.band.right - d.band.left > 5 && d.band.bottom - d.band.top > 5) {
    zoomTo(d.band);
    d.zoomed = 1;
  } else if (d.legend.empty() || !d.legend.contains(x, y)) {
    // Releasing over the legend must not unzoom, because the press there has already toggled a
    // row.
    unzoomAll();  // a plain click shows all data
  }
  d.dragging = 0;
  r.repaint = true;
  requestRepaint();
  return r;
}

ChartMouseResult PlotView::rightDown(int x, int y) {
  PlotArea &d = area();
  if (!d.dragging) {
    d.panning = 1;
    // The first pan step is measured from this press.
    d.lastX = x;
    d.lastY = y;
  }
  return {};
}

ChartMouseResult PlotView::rightUp(int, int) {
  area().panning = 0;
  return {};
}

std::string PlotView::tooltipAt(int mx, int my) const {
  std::string lines;
  double lastX = 0;
  bool any = false;
  for (int s = 0; s < seriesCount(); ++s) {
    const Plot *p = shownSeries(s);
    if (!p || p->count() == 0) continue;
    for (int i = 0; i < p->count(); ++i) {
      if (std::abs(xPixel(*p, p->x(i)) - mx) <= 2 && std::abs(yPixel(*p, p->y(i)) - my) <= 2) {
        if (any) lines += "\r\n";
        lines += p->tooltipLine(i);
        lastX = p->x(i);
        any = true;
        // One line per series: the first point in range wins.
        break;
      }
    }
  }
  if (!any) return "";
  return tooltipHead(lastX) + "\r\n" + lines;
}

}  // namespace qen
