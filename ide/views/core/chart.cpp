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

bool Plot::grow() {
  try {
    xs_.resize(size_t(capacity_) + size_t(growStep_), 0.0);
    ys_.resize(size_t(capacity_) + size_t(growStep_), 0.0);
  } catch (const std::bad_alloc &) {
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

/* a pixel coordinate of a computed value: truncated, far away when the
   value is not a number or beyond the int range */
int toPixel(double v) {
  if (std::isnan(v)) return -1000000000;
  if (v > 1e9) return 1000000000;
  if (v < -1e9) return -1000000000;
  return int(v);
}

}  // namespace

std::string formatDouble(const std::string &fmt, double v) {
  char buf[512];
  switch (conversionOf(fmt)) {
    case 'g': std::snprintf(buf, sizeof buf, fmt.c_str(), v); return buf;
    case 'd': std::snprintf(buf, sizeof buf, fmt.c_str(), int(toPixel(v))); return buf;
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
    case 2: return formatInt(label, toPixel(y(i)));
    case 3: return formatDouble(label, y(i) * 100);
    default: return label;
  }
}

int decimalExponent(double v) {
  v = std::fabs(v);
  if (v == 0 || !std::isfinite(v)) return 0;
  return int(std::floor(std::log10(v))) + 1;
}

std::vector<double> chartTicks(double a, double b, int n) {
  std::vector<double> out;
  if (!(b - a > 1e-30) || n <= 0 || !std::isfinite(a) || !std::isfinite(b)) return out;
  double s = a > 0 ? std::pow(10.0, decimalExponent(a) - 1) : a < 0 ? -std::pow(10.0, decimalExponent(a)) : 0.0;
  double e = std::pow(10.0, decimalExponent((b - a) / n));
  if (e > std::fabs(s)) s = 0;
  double k0 = std::floor((a - s) / e) - 10, k1 = std::floor((b - s) / e) + 10;
  for (double k = k0; k < k1; k += 1) {
    double v = s + k * e;
    if (std::fabs(v) < 1e-10) v = 0;
    if (v >= a && v <= b) out.push_back(v);
  }
  return out;
}

void zoomRangeX(ChartRange &r, const ChartRect &P, const ChartRect &R) {
  double m = r.viewMin, M = r.viewMax, w = P.right - P.left;
  r.viewMin = m + (M - m) * (R.left - P.left) / w;
  r.viewMax = m + (M - m) * (R.right - P.left) / w;
}

void zoomRangeY(ChartRange &r, const ChartRect &P, const ChartRect &R) {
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

void Chart::toggleSeries(int index) {
  if (index < 0 || index >= data_->count) return;
  data_->visible[index] = !data_->visible[index];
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
  return toPixel(P.left + (x - r->viewMin) / w * (P.right - P.left));
}

int Chart::yPixel(const Plot &p, double y) const {
  const ChartRange *r = yView(p);
  if (!r) return 0;
  const ChartRect &P = data_->plot;
  double h = r->viewMax - r->viewMin;
  if (std::fabs(h) <= 1e-9) return P.bottom - (P.bottom - P.top) / 2;
  return toPixel(P.bottom - (y - r->viewMin) / h * (P.bottom - P.top));
}

void Chart::zoomTo(const ChartRect &R) {
  const ChartRect &P = data_->plot;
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

namespace {

ChartRect bandOf(const ChartRect &P, int x0, int y0, int x1, int y1) {
  auto cx = [&](int x) { return std::min(std::max(x, P.left), P.right); };
  auto cy = [&](int y) { return std::min(std::max(y, P.top), P.bottom); };
  x0 = cx(x0), x1 = cx(x1), y0 = cy(y0), y1 = cy(y1);
  return ChartRect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

/* the legend row under (x, y), or -1 */
int legendRow(const ChartRect &L, int count, int x, int y) {
  if (x < L.left || x >= L.right) return -1;
  for (int i = 0; i < count; ++i) {
    int top = L.top + 3 + 19 * i;
    if (y >= top && y < top + 13) return i;
  }
  return -1;
}

}  // namespace

ChartMouseResult Chart::leftDown(int x, int y) {
  ChartMouseResult r;
  ChartData &d = *data_;
  if (!d.legend.empty() && d.legend.contains(x, y)) {
    int row = legendRow(d.legend, d.count, x, y);
    if (row >= 0) toggleSeries(row);
    r.repaint = row >= 0;
  } else {
    d.dragging = 1;
    d.startX = x;
    d.startY = y;
    d.band = bandOf(d.plot, x, y, x, y);
  }
  d.lastX = x;
  d.lastY = y;
  return r;
}

ChartMouseResult Chart::mouseMove(int x, int y) {
  ChartMouseResult r;
  ChartData &d = *data_;
  if (d.dragging) {
    d.band = bandOf(d.plot, d.startX, d.startY, x, y);
    r.repaint = true;
  } else if (d.panning) {
    int dx = x - d.lastX, dy = y - d.lastY;
    ChartRect R{d.plot.left - dx, d.plot.top - dy, d.plot.right - dx, d.plot.bottom - dy};
    zoomTo(R);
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

ChartMouseResult Chart::leftUp(int x, int y) {
  ChartMouseResult r;
  ChartData &d = *data_;
  d.band = bandOf(d.plot, d.startX, d.startY, x, y);
  if (d.dragging && !d.plot.empty() && d.band.right - d.band.left > 5 && d.band.bottom - d.band.top > 5) {
    zoomTo(d.band);
    d.zoomed = 1;
  } else if (d.legend.empty() || !d.legend.contains(x, y)) {
    unzoomAll();  // a plain click shows all data
  }
  d.dragging = 0;
  r.repaint = true;
  requestRepaint();
  return r;
}

ChartMouseResult Chart::rightDown(int x, int y) {
  ChartData &d = *data_;
  if (!d.dragging) {
    d.panning = 1;
    d.lastX = x;
    d.lastY = y;
  }
  return {};
}

ChartMouseResult Chart::rightUp(int, int) {
  data_->panning = 0;
  return {};
}

std::string Chart::tooltipAt(int mx, int my) const {
  std::string lines;
  double lastX = 0;
  bool any = false;
  for (int s = 0; s < data_->count; ++s) {
    const Plot *p = data_->series[s].get();
    if (!p || !data_->visible[s] || p->count() == 0) continue;
    for (int i = 0; i < p->count(); ++i) {
      int px = xPixel(*p, p->x(i)), py = yPixel(*p, p->y(i));
      if (std::abs(px - mx) <= 2 && std::abs(py - my) <= 2) {
        if (any) lines += "\r\n";
        lines += p->tooltipLine(i);
        lastX = p->x(i);
        any = true;
        break;
      }
    }
  }
  if (!any) return "";
  const std::string &axis = data_->ranges[RangeBottomX].label;
  char head[600];
  std::snprintf(head, sizeof head, axis == "Time" ? "%s: %3.1lfs" : "%s: %3.1lf", axis.c_str(), lastX);
  return std::string(head) + "\r\n" + lines;
}

}  // namespace qen
