/*
** The run pane's pages of two progress charts: "Objective" (the simplex
** chart above the barrier chart) and "MIP search" (the MIP gap chart, the
** button "Accept current best solution and continue" on the split line,
** the MIP objective chart below). The charts are the core's; the split is
** a share of the height (50 % until changed). GUI thread only.
*/
#ifndef QEN_VIEWS_WX_PROGRESS_PAGES_H
#define QEN_VIEWS_WX_PROGRESS_PAGES_H

#include <functional>

#include <wx/button.h>
#include <wx/panel.h>

#include "chart_window.h"

namespace qen {

class TwoChartPage : public wxPanel {
public:
  /* withButton: the MIP search page's accept button between the charts */
  TwoChartPage(wxWindow *parent, bool withButton);
  ChartWindow *upper() const { return upper_; }
  ChartWindow *lower() const { return lower_; }
  wxButton *acceptButton() const { return accept_; }
  void setSplit(int percent);
  int split() const { return split_; }
  /* the accept button was pressed */
  std::function<void()> onAccept;

private:
  void layout();
  ChartWindow *upper_, *lower_;
  wxButton *accept_ = nullptr;
  int split_ = 50;
};

} // namespace qen

#endif
