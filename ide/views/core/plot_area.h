/*
 * What the chart and the user graph share: the plot area's rectangles and
 * mouse state, the pixel of a computed value, and the mouse rules (drag a
 * band to zoom, a plain click unzooms, right drag pans, a click on a legend
 * row toggles its series, the tooltip of the points under the mouse).
 * Everything here runs on the GUI thread.
 */
#ifndef QEN_VIEWS_PLOT_AREA_H
#define QEN_VIEWS_PLOT_AREA_H

#include <functional>
#include <string>

namespace qen {

struct ChartRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

/* The window's rectangles (outer, plot area, legend), the zoom band and
   what the mouse is doing. */
struct PlotArea {
  ChartRect outer, plot, legend, band;
  int panning = 0, zoomed = 0, dragging = 0;
  int lastX = 0, lastY = 0;
  int startX = 0, startY = 0; /* where the drag began */
};

/* What a mouse event asks of the window. */
struct ChartMouseResult {
  bool repaint = false;
  bool hideTooltips = false;
  bool showTooltip = false;
  std::string tooltip; /* when showTooltip: the text, shown at the mouse + 20 */
};

/* A pixel coordinate of a computed value: truncated, far away when the
   value is not a number or beyond the int range. */
int pixelOf(double v);

/* The zoom band of a drag from (x0, y0) to (x1, y1), clamped to P. */
ChartRect bandOf(const ChartRect &P, int x0, int y0, int x1, int y1);

/* The legend row under (x, y) of a legend of `count` rows, or -1. */
int legendRow(const ChartRect &L, int count, int x, int y);

class Plot;

/* A view of series in a plot area with the mouse rules both windows use. */
class PlotView {
 public:
  virtual ~PlotView() = default;
  /* called whenever the view wants a repaint (the window's Refresh) */
  std::function<void()> repaint;

  /* pixel of a value of series p in the plot rectangle */
  virtual int xPixel(const Plot &p, double x) const = 0;
  virtual int yPixel(const Plot &p, double y) const = 0;
  /* zooms every range to R within the plot rectangle */
  virtual void zoomTo(const ChartRect &R) = 0;
  /* every view range back to its data range, zoomed cleared */
  virtual void unzoomAll() = 0;

  ChartMouseResult leftDown(int x, int y);
  ChartMouseResult leftUp(int x, int y);
  ChartMouseResult rightDown(int x, int y);
  ChartMouseResult rightUp(int x, int y);
  ChartMouseResult mouseMove(int x, int y);
  /* the tooltip at (mx, my): the head of the x value of the last point
     found, then one line per shown series with a point within 2 pixels;
     empty when nothing is under the mouse */
  std::string tooltipAt(int mx, int my) const;

 protected:
  virtual PlotArea &area() = 0;
  /* series (and legend rows) in use */
  virtual int seriesCount() const = 0;
  /* series s when it exists and is shown, else null */
  virtual const Plot *shownSeries(int s) const = 0;
  /* flips whether series `row` is shown (no repaint: the caller asks) */
  virtual void toggleRow(int row) = 0;
  /* the tooltip's first line for the x value of the last point found */
  virtual std::string tooltipHead(double x) const = 0;
  void requestRepaint() {
    if (repaint) repaint();
  }
};

}  // namespace qen

#endif
