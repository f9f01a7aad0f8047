/*
** The chart window: paints a chart of the core (title in blue, legend with
** check boxes, the bottom, left and right axes with "%g" ticks, the plot
** frame, the series as lines with point ticks, squares or triangles, the
** rubber band) through a buffered DC, forwards the mouse to the core's
** rules and shows the tooltip the core gives. GUI thread only: workers
** reach a chart through the run pane's messages.
*/
#ifndef QEN_VIEWS_WX_CHART_WINDOW_H
#define QEN_VIEWS_WX_CHART_WINDOW_H

#include <wx/window.h>

#include "chart.h"

class wxDC;

#include <string>
#include <utility>
#include <vector>

namespace qen {

class ChartWindow : public wxWindow {
public:
  explicit ChartWindow(wxWindow *parent);
  Chart &chart() { return chart_; }
  /* paints the chart into a DC of the given client size */
  void paintInto(wxDC &dc, const wxSize &client);
  /* where the last paint put the vertical axes' titles and numbers (for the
     window tests): "left title's right edge, left numbers' left edge, right
     numbers' right edge, right title's left edge", -1 for a side not drawn */
  std::string axesTestState() const;
  /* the bottom axis's numbers as drawn: "left,right|" of each */
  std::string bottomLabelsTestState() const;

private:
  void onPaint(wxPaintEvent &);
  void onMouse(wxMouseEvent &e);
  void drawAxes(wxDC &dc, bool measure);
  void drawMarker(wxDC &dc, int style, uint32_t colour, int x, int y);
  Chart chart_;
  wxColour background_;
  int axisEdges_[4] = {-1, -1, -1, -1};
  std::vector<std::pair<int, int>> bottomLabels_;
};

} // namespace qen

#endif
