/*
 * The user graph's data, ranges, history and mouse rules; see user_graph.h.
 */
#include "user_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <stdexcept>

namespace qen {

// Keeps the user graph's series, axis ranges and history, and holds the pixel rules for drawing
// them. Adding to a series stores the point, widens the axes its flags name and marks the data
// dirty; a later timer tick turns any number of such changes into one repaint request. The current
// graph is a shared object: saving puts the same object into the history, a reset starts a new
// one, and selecting makes a saved one current again.
bool UserPlot::grow() {
  size_t n = size_t(capacity_) + size_t(growStep_);
  try {
    kinds_.resize(n, 0);
    x2s_.resize(n, 0.0);
    y2s_.resize(n, 0.0);
  } catch (const std::bad_alloc &) {
    // Back to the old size, which capacity_ still holds, so the three arrays stay equally long.
    kinds_.resize(size_t(capacity_));
    x2s_.resize(size_t(capacity_));
    y2s_.resize(size_t(capacity_));
    return false;
  }
  // Comes last, so a failure above leaves the base class's arrays untouched.
  return Plot::grow();
}

int UserPlot::addShapePoint(int kind, double x1, double y1, double x2, double y2,
                            const std::string &text) {
  // Must come first: it makes the room that the writes at index i rely on.
  int i = addPoint(x1, y1);
  if (i < 0) return -1;
  try {
    texts_.push_back(text);
  } catch (const std::bad_alloc &) {
    // Takes the point back, since texts_ gets exactly one entry per point and would otherwise fall
    // out of step.
    --count_;
    return -1;
  }
  kinds_[i] = kind;
  x2s_[i] = x2;
  y2s_[i] = y2;
  return i;
}

int UserPlot::addKindPoint(int kind, double x, double y, const std::string &text) {
  return addShapePoint(kind, x, y, 0, 0, text);
}

const std::string &UserPlot::text(int i) const {
  if (i < 0 || size_t(i) >= texts_.size()) throw std::invalid_argument("user plot: no text at this index");
  return texts_[i];
}

UserGraph::UserGraph() : availableMiB(systemAvailableMiB) { resetData(); }

void UserGraph::resetData() {
  legendShown = 1;
  // A new object instead of clearing the old one, which a history entry may still hold.
  data_ = std::make_shared<UserGraphData>();
  requestRepaint();
}

int UserGraph::addPlot(const std::string &name, int style, uint32_t colour) {
  UserGraphData &d = *data_;
  d.dirty = 1;
  // With 100 series present the next one takes index 99 and drops the series there, so a pointer
  // to that series must not be kept.
  int index = d.count == kUserGraphMaxSeries ? kUserGraphMaxSeries - 1 : d.count;
  std::unique_ptr<UserPlot> p(new UserPlot);
  p->name = name;
  p->style = style;
  p->colour = colour;
  d.series[index] = std::move(p);
  d.visible[index] = 1;
  if (d.count < kUserGraphMaxSeries) ++d.count;
  return index;
}

// Flags count at the time of the call: points added before the flags are set do not widen the
// axes.
void UserGraph::widen(const Plot &p, double x, double y) {
  if (p.flags & PlotBottomX) data_->x.widen(x, data_->zoomed);
  if (p.flags & PlotLeftY) data_->y.widen(y, data_->zoomed);
}

void UserGraph::addPoint(int index, int kind, double x, double y) { addLabel(index, kind, x, y, ""); }

void UserGraph::addLabel(int index, int kind, double x, double y, const std::string &text) {
  UserPlot *p = getPlot(index);
  if (!p) return;
  data_->dirty = 1;
  p->addKindPoint(kind, x, y, text);  // not stored when it cannot grow; the ranges widen all the same
  // Only the real point widens; the zero second corner stored with it must not.
  widen(*p, x, y);
}

void UserGraph::addShape(int index, int kind, double x1, double y1, double x2, double y2,
                         const std::string &text) {
  UserPlot *p = getPlot(index);
  if (!p) return;
  data_->dirty = 1;
  p->addShapePoint(kind, x1, y1, x2, y2, text);
  widen(*p, x1, y1);
  widen(*p, x2, y2);
}

void UserGraph::saveHistory(const std::string &title) {
  // short of memory: the oldest entries go (their data with them unless
  // held elsewhere) until memory is back or one entry is left
  if (availableMiB() < 100) {
    while (history_.size() > 1) {
      // Measured before the erase, so the reading that ends the loop still costs an entry: 50,
      // then 60 and 150, drops two.
      double now = availableMiB();
      history_.erase(history_.begin());
      if (!(now < 100)) break;
    }
  }
  // Shares the data, so additions made before the next reset also show in this entry.
  history_.emplace_back(title, data_);
}

bool UserGraph::selectHistory(const std::string &text) {
  // Newest first, so of equal titles the latest wins. The title has to occur within text: "xx t0
  // xx" finds "t0".
  for (size_t i = history_.size(); i-- > 0;) {
    const std::string &t = history_[i].first;
    // An empty title would be found in every text.
    if (!t.empty() && text.find(t) != std::string::npos) {
      data_ = history_[i].second;
      data_->dirty = 1;
      return true;
    }
  }
  return false;
}

bool UserGraph::timerTick() {
  // The flag is not cleared here; until something else clears it, each tick asks again.
  if (!data_->dirty) return false;
  requestRepaint();
  return true;
}

int UserGraph::xPixel(const Plot &p, double x) const {
  const ChartRange &r = data_->x;
  const ChartRect &P = data_->plot;
  double w = r.viewMax - r.viewMin;
  // Also avoids dividing by an empty range. With a range of -5..3 on pixels 0..80, x = -1 gives
  // 40.
  if (!(p.flags & PlotBottomX) || w == 0) return 0;
  return pixelOf(P.left + (P.right - P.left) * (x - r.viewMin) / w);
}

int UserGraph::yPixel(const Plot &p, double y) const {
  const ChartRange &r = data_->y;
  const ChartRect &P = data_->plot;
  double h = r.viewMax - r.viewMin;
  if (!(p.flags & PlotLeftY) || h == 0) return 0;
  // Pixels grow downwards, so the value is measured up from the bottom edge.
  return pixelOf(P.bottom - (P.bottom - P.top) * (y - r.viewMin) / h);
}

void UserGraph::zoomTo(const ChartRect &R) {
  const ChartRect &P = data_->plot;
  if (P.empty()) return;
  zoomRangeX(data_->x, P, R);
  zoomRangeY(data_->y, P, R);
  data_->dirty = 1;
}

void UserGraph::unzoomAll() {
  data_->x.unzoom();
  data_->y.unzoom();
  data_->zoomed = 0;
  data_->dirty = 1;
}

std::string UserGraph::tooltipHead(double lastX) const {
  char head[64];
  std::snprintf(head, sizeof head, "%g:", lastX);
  return head;
}

double systemAvailableMiB() {
  std::ifstream f("/proc/meminfo");
  std::string key;
  double kb;
  std::string unit;
  while (f >> key >> kb) {
    // Drops the rest of the line, so lines with and without a unit both parse.
    std::getline(f, unit);
    if (key == "MemAvailable:") return kb / 1024.0;
  }
  // Without a reading memory counts as plentiful, and no history is dropped.
  return 1e9;
}

double colourLuma(uint32_t c) {
  // Red is the lowest byte: 16711680 is pure blue, 255 * 0.114 = 29.07.
  return 0.299 * (c & 0xff) + 0.587 * ((c >> 8) & 0xff) + 0.114 * ((c >> 16) & 0xff);
}

// Rejects only shapes wholly beyond one side; one passing outside a corner may still be drawn.
bool shapeDrawn(const ChartRect &P, int x1, int y1, int x2, int y2, bool withLimit) {
  if (x1 < P.left && x2 < P.left) return false;
  if (x1 > P.right && x2 > P.right) return false;
  if (y1 < P.top && y2 < P.top) return false;
  if (y1 > P.bottom && y2 > P.bottom) return false;
  if (withLimit)
    for (int v : {x1, y1, x2, y2})
      if (v < -14999 || v > 14999) return false;
  return true;
}

bool arrowHead(int x1, int y1, int x2, int y2, int pts[6]) {
  double dx = x2 - x1, dy = y2 - y1, L = std::sqrt(dx * dx + dy * dy);
  if (L == 0) return false;  // both ends on one pixel: the line is a dot, no head
  // The head's base lies 10 pixels back from the tip, its corners 5 pixels to either side.
  double bx = x2 - dx * 10 / L, by = y2 - dy * 10 / L, a = std::atan2(dy, dx);
  pts[0] = x2;
  pts[1] = y2;
  pts[2] = pixelOf(bx + 5 * std::cos(a + 1.5708));
  pts[3] = pixelOf(by + 5 * std::sin(a + 1.5708));
  pts[4] = pixelOf(bx + 5 * std::cos(a - 1.5708));
  pts[5] = pixelOf(by + 5 * std::sin(a - 1.5708));
  return true;
}

}  // namespace qen
