/*
** What the chart window and the user graph's window paint alike and how
** both hand the mouse to their core's rules: the background, the legend
** (a shadowed white box with a check box, a marker and the name of each
** series), the plot rectangle beside it, the plot frame, the rubber band,
** and the mouse events turned into the core's results and tooltips.
** GUI thread only.
*/
#ifndef QEN_VIEWS_WX_PLOT_CANVAS_H
#define QEN_VIEWS_WX_PLOT_CANVAS_H

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "plot_area.h"

class wxDC;
class wxMouseEvent;
class wxWindow;

namespace qen {

class Plot;

/* an RGB value with red in the low byte */
inline wxColour plotColour(uint32_t c) { return wxColour(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
/* whether a pixel lies in P, its right and bottom edges included */
inline bool insidePlot(const ChartRect &P, int x, int y) {
  return x >= P.left && x <= P.right && y >= P.top && y <= P.bottom;
}

/* clears to the background, the GUI font, text drawn without background */
void beginPlotPaint(wxDC &dc, const wxColour &background);

/* Lays out a.legend at the right of the client area (empty when not shown
   or there are no series) and paints it: series i is series(i), ticked
   when visible[i]; marker paints its marker centred on (x, y). */
void paintLegend(wxDC &dc, PlotArea &a, const wxSize &client, bool shown, int count,
                 const std::function<const Plot &(int)> &series, const int *visible,
                 const std::function<void(const Plot &, int, int)> &marker);

/* The plot rectangle left of the legend from `top` down; below the legend,
   the whole width, where less than 240 pixels are left beside it. */
ChartRect plotRectBeside(const ChartRect &legend, const wxSize &client, int top);

/* the plot area's black frame filled with the background */
void paintPlotFrame(wxDC &dc, const ChartRect &P, const wxColour &background);

/* the dotted rubber band while the mouse drags one */
void paintBand(wxDC &dc, const PlotArea &a);

/* The bottom axis: a dotted grid line from below the plot to its top at
   each tick's x, and the tick's "%g" number centred under it where it
   stands apart from the last one drawn (`labelsApart`); the spans of the
   numbers drawn are added to `drawn` when given. */
void paintBottomNumbers(wxDC &dc, const ChartRect &P, const std::vector<double> &ticks,
                        const std::function<int(double)> &xOf, std::vector<std::pair<int, int>> *drawn = nullptr);

/* Hands a mouse event to the view's rules and shows or hides the tooltip
   they give on the window. */
void forwardPlotMouse(wxWindow &w, PlotView &view, wxMouseEvent &e);

} // namespace qen

#endif
