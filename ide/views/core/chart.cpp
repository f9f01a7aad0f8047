/*
 * The chart's arithmetic and mouse rules; see chart.h.
 */
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qen {

// Stores the points of up to three plots with their axis ranges, maps values to pixels, zooms, and
// formats tooltip texts. addPoint needs an index from addPlot; it stores the point, then widens
// the plot's x and y range. While zoomed is set, only the data limits move and the view stays.
// Plots, ranges and plot rectangle sit in one shared ChartData, so saving to the history copies
// only a pointer, and selecting an entry makes that same block current again.
void ChartRange::widen(double v, bool zoomed) {
  dataMin = std::min(dataMin, v);
  dataMax = std::max(dataMax, v);
  if (!zoomed) unzoom();
}

void Plot::reset() {
  name.clear();
  flags = 0;
  style = 0;
  colour = 0;
  count_ = 0;
  capacity_ = 0;
  growStep_ = 4096;
  xs_.clear();
  xs_.shrink_to_fit();
  ys_.clear();
  ys_.shrink_to_fit();
}

// Both vectors are kept at capacity_ elements, with count_ telling how many are in use; after
// reset they go from 0 to 4096, 8192 and so on.
bool Plot::grow() {
  try {
    xs_.resize(size_t(capacity_) + size_t(growStep_), 0.0);
    ys_.resize(size_t(capacity_) + size_t(growStep_), 0.0);
  } catch (const std::bad_alloc &) {
    // ys_ may have failed after xs_ grew, so both go back to the old size; shrinking needs no
    // memory.
    xs_.resize(size_t(capacity_));
    ys_.resize(size_t(capacity_));
    return false;
  }
  capacity_ += growStep_;
  return true;
}

int Plot::addPoint(double x, double y) {
  if (count_ == capacity_ && !grow()) return -1;
  xs_[count_] = x;
  ys_[count_] = y;
  return count_++;
}

namespace {

/* The conversion of a one-value printf format: 'd' for an integer
   conversion, 'g' for a floating one, 0 when the format does not hold
   exactly one conversion (it is then shown as it is). */
char conversionOf(const std::string &fmt) {
  char kind = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') continue;
    if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < fmt.size() && std::strchr("-+ #0123456789.", fmt[j])) ++j;
    while (j < fmt.size() && std::strchr("hlLqjzt", fmt[j])) ++j;
    // Gives 0 for a % with no conversion after it and for a second conversion, as in "%d of %d",
    // because the callers pass just one value.
    if (j >= fmt.size() || kind) return 0;
    char c = fmt[j];
    if (std::strchr("diouxXc", c))
      kind = 'd';
    else if (std::strchr("eEfFgGaA", c))
      kind = 'g';
    else
      return 0;
    i = j;
  }
  return kind;
}

}  // namespace

std::string formatDouble(const std::string &fmt, double v) {
  char buf[512];
  switch (conversionOf(fmt)) {
    case 'g': std::snprintf(buf, sizeof buf, fmt.c_str(), v); return buf;
    case 'd': std::snprintf(buf, sizeof buf, fmt.c_str(), int(pixelOf(v))); return buf;
    default: return fmt;
  }
}

std::string formatInt(const std::string &fmt, int v) {
  char buf[512];
  switch (conversionOf(fmt)) {
    case 'g': std::snprintf(buf, sizeof buf, fmt.c_str(), double(v)); return buf;
    case 'd': std::snprintf(buf, sizeof buf, fmt.c_str(), v); return buf;
    default: return fmt;
  }
}

std::string Plot::tooltipLine(int i) const {
  switch (valueKind) {
    case 0: return formatInt(label, i + 1);
    case 1: return formatDouble(label, y(i));
    case 2: return formatInt(label, pixelOf(y(i)));
    case 3: return formatDouble(label, y(i) * 100);
    default: return label;
  }
}

int decimalExponent(double v) {
  v = std::fabs(v);
  if (v == 0 || !std::isfinite(v)) return 0;
  // The first power of ten above |v| has this exponent: 250 gives 3, 1000 gives 4 and 0.05 gives
  // -1.
  return int(std::floor(std::log10(v))) + 1;
}

std::vector<double> chartTicks(double a, double b, int n) {
  std::vector<double> out;
  if (!(b - a > 1e-30) || n <= 0 || !std::isfinite(a) || !std::isfinite(b)) return out;
  // s is a round start at or below a; the step e is the first power of ten above (b - a) / n,
  // which keeps the ticks to at most n. For 120 to 480 with n = 5, s = 100 and e = 100 (above 72),
  // giving 200, 300 and 400.
  double s = a > 0 ? std::pow(10.0, decimalExponent(a) - 1) : a < 0 ? -std::pow(10.0, decimalExponent(a)) : 0.0;
  double e = std::pow(10.0, decimalExponent((b - a) / n));
  // With s = 1 and e = 10 the ticks would be 11, 21, 31; starting from 0 puts them on multiples of
  // e.
  if (e > std::fabs(s)) s = 0;
  double k0 = std::floor((a - s) / e) - 10, k1 = std::floor((b - s) / e) + 10;
  for (double k = k0; k < k1; k += 1) {
    double v = s + k * e;
    if (std::fabs(v) < 1e-10) v = 0;
    if (v >= a && v <= b) out.push_back(v);
  }
  return out;
}

std::vector<bool> labelsApart(const std::vector<std::pair<int, int>> &spans, int gap) {
  std::vector<bool> drawn(spans.size(), false);
  bool any = false;
  int lastRight = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    // Expects the spans from left to right. A skipped label does not move lastRight: with gap 4,
    // spans 0-30, 32-60 and 40-70 draw the first and third.
    if (any && spans[i].first <= lastRight + gap) continue;
    drawn[i] = true;
    any = true;
    lastRight = spans[i].second;
  }
  return drawn;
}

void zoomRangeX(ChartRange &r, const ChartRect &P, const ChartRect &R) {
  // The old limits are copied because viewMin is overwritten before viewMax is computed. View 0 to
  // 100, P 0 to 200 and R 50 to 150 give 25 to 75.
  double m = r.viewMin, M = r.viewMax, w = P.right - P.left;
  r.viewMin = m + (M - m) * (R.left - P.left) / w;
  r.viewMax = m + (M - m) * (R.right - P.left) / w;
}

void zoomRangeY(ChartRange &r, const ChartRect &P, const ChartRect &R) {
  // Pixels grow downward, so R.bottom gives the new minimum. View 0 to 10, P 0 to 100 and R 20 to
  // 70 give 3 to 8.
  double m = r.viewMin, M = r.viewMax, h = P.bottom - P.top;
  r.viewMin = m + (M - m) * (P.bottom - R.bottom) / h;
  r.viewMax = m + (M - m) * (P.bottom - R.top) / h;
}

Chart::Chart() { reset(); }

void Chart::reset() {
  legendShown = 1;
  data_ = std::make_shared<ChartData>();  // the old data goes unless a history entry holds it
  requestRepaint();
}

int Chart::addPlot(const std::string &name, int style, uint32_t colour) {
  // Indexes run 0, 1, 2; from then on a new plot takes index 2 and destroys the plot there with
  // its points.
  int index = data_->count == 3 ? 2 : data_->count;
  std::unique_ptr<Plot> p(new Plot);
  p->name = name;
  p->style = style;
  p->colour = colour;
  data_->series[index] = std::move(p);
  data_->visible[index] = 1;
  if (data_->count < 3) ++data_->count;
  return index;
}

ChartRange &Chart::xRange(const Plot &p) {
  return data_->ranges[p.flags & PlotBottomX ? RangeBottomX : RangeSecondX];
}
ChartRange &Chart::yRange(const Plot &p) {
  return data_->ranges[p.flags & PlotLeftY ? RangeLeftY : RangeRightY];
}

void Chart::addPoint(int index, double x, double y) {
  Plot *p = getPlot(index);
  if (!p) return;
  p->addPoint(x, y);  // a point that cannot be stored still widens the ranges
  xRange(*p).widen(x, data_->zoomed);
  yRange(*p).widen(y, data_->zoomed);
  requestRepaint();
}

bool Chart::isPointVisible(int index, int point) const {
  const Plot *p = getPlot(index);
  if (!p || point < 0 || point >= p->count()) return false;
  const ChartRange &xr = data_->ranges[p->flags & PlotBottomX ? RangeBottomX : RangeSecondX];
  const ChartRange &yr = data_->ranges[p->flags & PlotLeftY ? RangeLeftY : RangeRightY];
  double x = p->x(point), y = p->y(point);
  return x >= xr.dataMin && x <= xr.dataMax && y >= yr.dataMin && y <= yr.dataMax;
}

void Chart::saveHistory(const std::string &title) {
  history_.emplace_back(title, data_);
  // the oldest entry goes; its data is freed when nothing else holds it
  if (history_.size() >= kChartHistoryLimit) history_.erase(history_.begin());
}

bool Chart::selectHistory(const std::string &text) {
  for (size_t i = history_.size(); i-- > 0;) {
    const std::string &t = history_[i].first;
    // text need only contain the title, and the newest match wins. An empty title would be found
    // in any text, so it is skipped.
    if (!t.empty() && text.find(t) != std::string::npos) {
      data_ = history_[i].second;
      return true;
    }
  }
  if (message) message("Could not load\r\n\r\n" + text);
  return false;
}

const ChartRange *Chart::xView(const Plot &p) const {
  if (p.flags & PlotBottomX) return &data_->ranges[RangeBottomX];
  if (p.flags & PlotSecondX) return &data_->ranges[RangeSecondX];
  return nullptr;
}
const ChartRange *Chart::yView(const Plot &p) const {
  if (p.flags & PlotLeftY) return &data_->ranges[RangeLeftY];
  if (p.flags & PlotRightY) return &data_->ranges[RangeRightY];
  return nullptr;
}

int Chart::xPixel(const Plot &p, double x) const {
  const ChartRange *r = xView(p);
  if (!r) return 0;
  const ChartRect &P = data_->plot;
  double w = r->viewMax - r->viewMin;
  // one distinct x value: the middle of the area, as for y
  if (std::fabs(w) <= 1e-9) return P.left + (P.right - P.left) / 2;
  // View 0 to 50 over pixels 20 to 220 puts x = 10 at 60.
  return pixelOf(P.left + (x - r->viewMin) / w * (P.right - P.left));
}

int Chart::yPixel(const Plot &p, double y) const {
  const ChartRange *r = yView(p);
  if (!r) return 0;
  const ChartRect &P = data_->plot;
  double h = r->viewMax - r->viewMin;
  if (std::fabs(h) <= 1e-9) return P.bottom - (P.bottom - P.top) / 2;
  return pixelOf(P.bottom - (y - r->viewMin) / h * (P.bottom - P.top));
}

// Works from the current view, so zooms can be nested. It does not set zoomed; while that is 0,
// the next addPoint unzooms the ranges it widens.
void Chart::zoomTo(const ChartRect &R) {
  const ChartRect &P = data_->plot;
  // An empty P would make zoomRangeX or zoomRangeY divide by zero.
  if (P.empty()) return;
  zoomRangeX(data_->ranges[RangeBottomX], P, R);
  zoomRangeX(data_->ranges[RangeSecondX], P, R);
  zoomRangeY(data_->ranges[RangeLeftY], P, R);
  zoomRangeY(data_->ranges[RangeRightY], P, R);
}

void Chart::unzoomAll() {
  for (ChartRange &r : data_->ranges) r.unzoom();
  data_->zoomed = 0;
}

std::string Chart::tooltipHead(double lastX) const {
  const std::string &axis = data_->ranges[RangeBottomX].label;
  char head[600];
  // A Time axis gets an s after the value, as in Time: 12.3s. The label is an argument, so a % in
  // it prints unchanged.
  std::snprintf(head, sizeof head, axis == "Time" ? "%s: %3.1lfs" : "%s: %3.1lf", axis.c_str(), lastX);
  return head;
}

}  // namespace qen
