/*
** The distribution view: how one value is distributed over the scenarios
** of a stochastic run, 240 by 240 with a border: its title in bold, a
** separator, "Min", "Median", "Max" and "Exp. value", and the cumulative
** chart (setupDistributionChart) in the lowest 145 pixels. The text view
** places it over its editor when a line with per-scenario data is
** clicked; the stochastic dashboard holds one as a child and places it
** (its chart then from y 90 down). GUI thread only.
*/
#ifndef QEN_VIEWS_WX_DISTRIBUTION_VIEW_H
#define QEN_VIEWS_WX_DISTRIBUTION_VIEW_H

#include <string>

#include <wx/panel.h>

#include "text_view.h"

class wxStaticText;

namespace qen {

class ChartWindow;

class DistributionView : public wxPanel {
public:
  static constexpr int kSize = 240, kChartHeight = 145;
  explicit DistributionView(wxWindow *parent);
  /* the texts and the chart of a distribution; shown when d.shown, else
     hidden. A scenario whose probability could not be read is reported. */
  void showDistribution(const LineDistribution &d);
  /* hidden and emptied */
  void clearDistribution();
  /* the chart fills the view from y down (the dashboard's place for it);
     by default it takes the lowest kChartHeight pixels */
  void setChartTop(int y);
  ChartWindow *chart() const { return chart_; }
  /* the state the window tests read: shown (and where), the texts, the
     chart points, the bottom axis's view range */
  std::string testState() const;

private:
  void placeChart();

  wxStaticText *title_, *texts_[4];
  ChartWindow *chart_;
  int chartTop_ = -1;
};

} // namespace qen

#endif
