/*
** The distribution view: how one value is distributed over the scenarios
** of a stochastic run, 240 by 240 with a border: its title in bold, a
** separator, "Min", "Median", "Max" and "Exp. value", and the cumulative
** chart (setupDistributionChart) in the lowest 145 pixels. The text view
** places it over its editor when a line with per-scenario data is
** clicked. GUI thread only.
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
  ChartWindow *chart() const { return chart_; }
  /* the state the window tests read: shown (and where), the texts, the
     chart points, the bottom axis's view range */
  std::string testState() const;

private:
  wxStaticText *title_, *texts_[4];
  ChartWindow *chart_;
};

} // namespace qen

#endif
