/*
** The scaling histograms: how the magnitudes of a problem's numbers spread
** over the decades, one picture for the problem as handed to the optimizer
** and one for the presolved problem. The layout (texts, axis lines, bars
** with their colours and counts) is computed here for a window of a given
** size; the window only draws it.
*/
#ifndef QEN_VIEWS_HISTOGRAMS_H
#define QEN_VIEWS_HISTOGRAMS_H

#include <cstdint>
#include <string>
#include <vector>

#include "snapshots.h"

namespace qen {

/* which kinds are counted: matrix coefficients, right-hand sides,
   objective coefficients, bounds */
struct HistogramInclude {
  bool kinds[4] = {true, true, false, false};
  bool any() const { return kinds[0] || kinds[1] || kinds[2] || kinds[3]; }
};

struct HistogramText {
  int x, y;
  std::string text;
  bool bold = false;
  /* right-aligned and vertically centred in (x, y)-(right, bottom) */
  bool rightAligned = false;
  int right = 0, bottom = 0;
};
struct HistogramLine {
  int x0, y0, x1, y1;  /* dotted, light grey (0xC8C8C8) */
};
struct HistogramBar {
  int bin;                     /* 0..40: decade bin - 20 */
  int left, top, right, bottom;
  uint8_t red, green, blue;    /* fill; the frame is black */
  int count;
  int countX;                  /* where "%d" of the count is drawn */
};
struct HistogramLayout {
  std::vector<HistogramText> texts;
  std::vector<HistogramLine> lines;
  std::vector<HistogramBar> bars;
};

/* kind 0 "Original", 1 "Presolved"; stats null or not computed: frame only */
HistogramLayout layoutHistogram(const MatrixStatistics *stats, int kind, const HistogramInclude &inc,
                                int width, int height);
/* the count of a bin over the included kinds */
int histogramCount(const MatrixStatistics &s, const HistogramInclude &inc, int bin);

} // namespace qen

#endif
