/*
 * Lays out one histogram as texts, axis lines and bars in window coordinates. The frame and labels
 * are always produced; the extremes and bars need computed statistics, and the extremes also need
 * an included kind. Each bar's length and printed count come from histogramCount, which sums the
 * included kinds for one decade.
 */
#include "histograms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qen {

int histogramCount(const MatrixStatistics &s, const HistogramInclude &inc, int bin) {
  if (bin < 0 || bin > 40) return 0;
  const int *k[4] = {s.coefDecades, s.rhsDecades, s.objDecades, s.boundDecades};
  int n = 0;
  for (int i = 0; i < 4; ++i)
    if (inc.kinds[i]) n += k[i][bin];
  return n;
}

HistogramLayout layoutHistogram(const MatrixStatistics *stats, int kind, const HistogramInclude &inc,
                                int width, int height) {
  HistogramLayout L;
  bool valid = stats && stats->computed;
  L.texts.push_back({width / 2 - 30, 5, kind ? "Presolved" : "Original", true});
  L.texts.push_back({10, 20, "Minimum:"});
  L.texts.push_back({10, 37, "Maximum:"});
  if (valid && inc.any()) {
    const double mins[4] = {stats->minCoef, stats->minRhs, stats->minObj, stats->minBound};
    const double maxs[4] = {stats->maxCoef, stats->maxRhs, stats->maxObj, stats->maxBound};
    // The starting values lie outside the usual range, so the first included kind replaces both;
    // any() above guarantees there is one.
    double mn = 1e300, mx = -1e300;
    for (int i = 0; i < 4; ++i)
      if (inc.kinds[i]) {
        mn = std::min(mn, mins[i]);
        mx = std::max(mx, maxs[i]);
      }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%g", mn);
    L.texts.push_back({64, 20, buf});
    std::snprintf(buf, sizeof buf, "%g", mx);
    L.texts.push_back({64, 37, buf});
  }
  L.texts.push_back({65, height - 469, "Number of coefficients in range"});
  for (int k = 0; k < 8; ++k) {
    int x = 64 + 30 * k;
    L.lines.push_back({x, height - 24, x, height - 456});
    L.texts.push_back({x - 6, height - 12, "10"});
    L.texts.push_back({x + 2, height - 24, std::to_string(k)});
  }
  // This line runs along the lower edge of bin 20, the decade [1e0,1e1), and so parts magnitudes
  // below 1 from the rest.
  L.lines.push_back({0, height - 205, width, height - 205});
  for (int b = 40; b >= 5; --b) {
    int top = height - 456 + (40 - b) * 12;
    char label[40];
    std::snprintf(label, sizeof label, "[1e%d,1e%d)", b - 20, b - 19);
    HistogramText t{0, top, label};
    t.rightAligned = true;
    t.right = 62;
    t.bottom = top + 13;
    L.texts.push_back(t);
    if (!valid) continue;
    int n = histogramCount(*stats, inc, b);
    // An empty bin must be skipped, since log10(0) is minus infinity and has no int value.
    if (n <= 0) continue;
    // 30 pixels per power of ten matches the vertical lines: a count of 1000 gives length 90,
    // ending beside the line labelled 3.
    int len = (int)(30 * std::log10((double)n));
    // Bin 20 is pure green and the colour reddens by 20 per decade either way, reaching full red
    // from 13 decades off.
    int c = std::min(255, 20 * std::abs(b - 20));
    HistogramBar bar{b, 65, top, 65 + len, top + 12, (uint8_t)c, (uint8_t)(255 - c), 0, n, 65 + len + 3};
    L.bars.push_back(bar);
  }
  return L;
}

} // namespace qen
