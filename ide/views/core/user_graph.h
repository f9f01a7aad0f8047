/*
 * The user graph's logic without the toolkit: the graph a running model
 * draws into (series of points, lines, arrows, rectangles, ellipses and
 * labels in data coordinates) with one x and one y range, the dirty flag
 * behind the coalesced repaint, and a history that gives way when the
 * machine runs short of memory. The window (ide/views/wx/user_graph_window.*)
 * paints it; everything here runs on the GUI thread.
 */
#ifndef QEN_VIEWS_USER_GRAPH_H
#define QEN_VIEWS_USER_GRAPH_H

#include <functional>

#include "chart.h"

namespace qen {

/* What a point of a user series is. */
enum UserPointKind {
  KindPoint = 5,
  KindLine = 6,
  KindArrow = 7,
  KindLabel = 8,
  KindEllipse = 9,
  KindRectangle = 11,
};

/* The style of the series the drawing functions make: points by kind. */
constexpr int kUserShapeStyle = 10;
constexpr int kUserGraphMaxSeries = 100;

class UserPlot : public Plot {
 public:
  int addKindPoint(int kind, double x, double y, const std::string &text);
  int addShapePoint(int kind, double x1, double y1, double x2, double y2, const std::string &text);
  int kind(int i) const { return kinds_[i]; }
  double x2(int i) const { return x2s_[i]; }
  double y2(int i) const { return y2s_[i]; }
  /* throws std::invalid_argument for an index outside the texts */
  const std::string &text(int i) const;

 protected:
  bool grow() override;

 private:
  std::vector<int> kinds_;
  std::vector<double> x2s_, y2s_;
  std::vector<std::string> texts_;
};

struct UserGraphData : PlotArea {
  virtual ~UserGraphData() = default;
  std::unique_ptr<UserPlot> series[kUserGraphMaxSeries];
  int count = 0;
  int visible[kUserGraphMaxSeries] = {};
  ChartRange y, x;
  std::string title;
  int dirty = 0;
};

/* Its repaint is called only by the timer tick and the mouse rules, never
   by a change. */
class UserGraph : public PlotView {
 public:
  UserGraph();
  /* megabytes of physical memory available (read from the system unless
     set, as tests do) */
  std::function<double()> availableMiB;

  void resetData();
  void setTitle(const std::string &t) { data_->title = t; }
  int addPlot(const std::string &name, int style, uint32_t colour);
  UserPlot *getPlot(int i) const {
    return i >= 0 && i < data_->count ? data_->series[i].get() : nullptr;
  }
  int plotCount() const { return data_->count; }
  void addPoint(int index, int kind, double x, double y);
  void addLabel(int index, int kind, double x, double y, const std::string &text);
  void addShape(int index, int kind, double x1, double y1, double x2, double y2,
                const std::string &text);
  void saveHistory(const std::string &title);
  bool selectHistory(const std::string &text);
  size_t historySize() const { return history_.size(); }
  const std::string &historyTitle(size_t i) const { return history_[i].first; }

  /* timer 22: repaints when the graph changed since it was last painted */
  bool timerTick();
  /* the window painted the graph */
  void painted() { data_->dirty = 0; }
  /* the window was resized */
  void resized() { data_->dirty = 1; }

  UserGraphData &data() { return *data_; }
  const UserGraphData &data() const { return *data_; }
  const std::shared_ptr<UserGraphData> &current() const { return data_; }

  /* pixel 0 for a series without flag 8 (x) or 1 (y), or an empty view */
  int xPixel(const Plot &p, double x) const override;
  int yPixel(const Plot &p, double y) const override;
  /* zoom and unzoom mark the graph dirty */
  void zoomTo(const ChartRect &R) override;
  void unzoomAll() override;

  int legendShown = 1;

 protected:
  PlotArea &area() override { return *data_; }
  int seriesCount() const override { return data_->count; }
  const Plot *shownSeries(int s) const override {
    return data_->visible[s] ? data_->series[s].get() : nullptr;
  }
  void toggleRow(int row) override {
    data_->visible[row] = !data_->visible[row];
    data_->dirty = 1;
  }
  /* the x value as by %g, then ':' */
  std::string tooltipHead(double x) const override;

 private:
  void widen(const Plot &p, double x, double y);
  std::shared_ptr<UserGraphData> data_;
  std::vector<std::pair<std::string, std::shared_ptr<UserGraphData>>> history_;
};

/* MemAvailable of /proc/meminfo in megabytes (1e9 when it cannot be read) */
double systemAvailableMiB();

/* Luma of an RGB value (red in the low byte) by the BT.601 weights, and
   whether a label on that colour is written in white. */
double colourLuma(uint32_t colour);
inline bool labelTextWhite(uint32_t colour) { return colourLuma(colour) < 127; }

/* Whether a line or arrow between two pixels is drawn: not when both ends
   lie on one side outside P, nor (withLimit) when a coordinate lies beyond
   14999 in magnitude. */
bool shapeDrawn(const ChartRect &P, int x1, int y1, int x2, int y2, bool withLimit);

/* The arrow head of an arrow from (x1, y1) to (x2, y2): the end and the two
   base corners; false when the ends fall on one pixel (no head). */
bool arrowHead(int x1, int y1, int x2, int y2, int pts[6]);

}  // namespace qen

#endif
