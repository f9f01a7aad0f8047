/*
 * The chart window's logic without the toolkit: a chart of at most three
 * series plotted against a bottom axis and a left and a right axis, its
 * ranges, tick values, value-to-pixel mapping, zoom and pan, the mouse
 * rules, the tooltip text and a history of earlier charts. The window
 * (ide/views/wx/chart_window.*) paints what this holds and forwards its
 * mouse events; everything here runs on the GUI thread.
 */
#ifndef QEN_VIEWS_CHART_H
#define QEN_VIEWS_CHART_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plot_area.h"

namespace qen {

/* One axis range: the extent of the data added and what is on screen. */
struct ChartRange {
  int shown = 0;
  double dataMin = 1e30, dataMax = -1e30;
  double viewMin = 1e30, viewMax = -1e30;
  std::string label;
  /* widens the data range by v; unless zoomed the view follows it */
  void widen(double v, bool zoomed);
  /* the view shows the data range again */
  void unzoom() {
    viewMin = dataMin;
    viewMax = dataMax;
  }
};

/* Which ranges a series uses (Plot::flags). */
enum PlotFlag { PlotLeftY = 1, PlotRightY = 2, PlotSecondX = 4, PlotBottomX = 8 };

/* A series of points. Storage grows by growStep points at a time. */
class Plot {
 public:
  Plot() { reset(); }
  virtual ~Plot() = default;
  /* appends a point; its index, or -1 when storage cannot grow */
  virtual int addPoint(double x, double y);
  /* empty series: no name, flags, style, colour or points; value kind
     and label are left as they are */
  void reset();
  int count() const { return count_; }
  int capacity() const { return capacity_; }
  double x(int i) const { return xs_[i]; }
  double y(int i) const { return ys_[i]; }
  /* the tooltip line of point i: label formatted with the value the value
     kind selects (0 number, 1 y, 2 y as integer, 3 y * 100) */
  std::string tooltipLine(int i) const;

  std::string name;
  int flags = 0;
  int style = 0;      /* 1 line, 2 squares, 4 triangles, 10 by kind */
  int valueKind = 0;  /* see tooltipLine */
  std::string label;  /* printf format of the tooltip line */
  uint32_t colour = 0; /* red in the low byte */

 protected:
  /* makes room for one more point in every per-point array */
  virtual bool grow();
  std::vector<double> xs_, ys_;
  int count_ = 0, capacity_ = 0, growStep_ = 4096;
};

/* Tick values for the view range [a, b] with n divisions. */
std::vector<double> chartTicks(double a, double b, int n);
/* Of labels laid out left to right as pixel spans (left, right), those
   drawn: the first, then each that starts more than `gap` pixels after the
   last one drawn ends, so that in a narrow plot no number runs into the
   next (the grid lines stay at every tick). */
std::vector<bool> labelsApart(const std::vector<std::pair<int, int>> &spans, int gap);
/* The position of the decimal point of v: v = 0.d1d2... * 10^E (E(250) = 3,
   E(0.05) = -1); of 0 it is 0. */
int decimalExponent(double v);

/* Zoom of a view range mapped on [p0, p1] to the pixel span [r0, r1]. */
void zoomRangeX(ChartRange &r, const ChartRect &P, const ChartRect &R);
void zoomRangeY(ChartRange &r, const ChartRect &P, const ChartRect &R);

enum ChartRangeIndex { RangeBottomX = 0, RangeSecondX = 1, RangeLeftY = 2, RangeRightY = 3 };

/* One chart's content. */
struct ChartData : PlotArea {
  virtual ~ChartData() = default;
  std::string title;
  int count = 0;
  std::unique_ptr<Plot> series[3];
  int visible[3] = {0, 0, 0};
  ChartRange ranges[4];
};

/* The chart: current data, history, mouse rules. */
class Chart : public PlotView {
 public:
  Chart();
  /* called with "Could not load\r\n\r\n" + text (the window's message box) */
  std::function<void(const std::string &)> message;

  void reset();
  void setTitle(const std::string &t) { data_->title = t; }
  Plot *getPlot(int i) const { return i >= 0 && i < 3 ? data_->series[i].get() : nullptr; }
  int addPlot(const std::string &name, int style, uint32_t colour);
  void addPoint(int index, double x, double y);
  bool isPointVisible(int index, int point) const;
  void saveHistory(const std::string &title);
  bool selectHistory(const std::string &text);
  size_t historySize() const { return history_.size(); }
  const std::string &historyTitle(size_t i) const { return history_[i].first; }
  /* the last history entry whose data is shown, -1 when none is */
  int historyShown() const {
    for (size_t i = history_.size(); i-- > 0;)
      if (history_[i].second == data_) return static_cast<int>(i);
    return -1;
  }

  ChartData &data() { return *data_; }
  const ChartData &data() const { return *data_; }
  /* the data object currently shown (shared with history entries) */
  const std::shared_ptr<ChartData> &current() const { return data_; }

  /* a value of a series with no x (or y) range maps to pixel 0; one
     distinct value in the view, to the middle of the plot area */
  int xPixel(const Plot &p, double x) const override;
  int yPixel(const Plot &p, double y) const override;
  void zoomTo(const ChartRect &R) override;
  void unzoomAll() override;

  int legendShown = 1;
  int tickDivisions = 12;

 protected:
  PlotArea &area() override { return *data_; }
  int seriesCount() const override { return data_->count; }
  const Plot *shownSeries(int s) const override {
    return data_->visible[s] ? data_->series[s].get() : nullptr;
  }
  void toggleRow(int row) override { data_->visible[row] = !data_->visible[row]; }
  /* "Time: 1.5s" on a time axis, else "label: 1.5" */
  std::string tooltipHead(double x) const override;

 private:
  ChartRange &xRange(const Plot &p);
  ChartRange &yRange(const Plot &p);
  const ChartRange *xView(const Plot &p) const;
  const ChartRange *yView(const Plot &p) const;
  std::shared_ptr<ChartData> data_;
  std::vector<std::pair<std::string, std::shared_ptr<ChartData>>> history_;
};

/* History entries kept at most after a save. */
constexpr size_t kChartHistoryLimit = 5000;

/* printf of one double or int into a string (formats come from owners) */
std::string formatDouble(const std::string &fmt, double v);
std::string formatInt(const std::string &fmt, int v);

}  // namespace qen

#endif
