/*
** The run pane's pages of two progress charts: "Objective" (the simplex
** chart above the barrier chart) and "MIP search" (the MIP gap chart, the
** button "Accept current best solution and continue" on the split line,
** the MIP objective chart below). Each page has the split slider at its
** left edge (the upper chart's share of the height, 0 to 100: releasing it
** moves the split) and the chart history selector at its top. The charts
** are the core's; where everything goes is the core's twoChartLayout. GUI
** thread only.
*/
#ifndef QEN_VIEWS_WX_PROGRESS_PAGES_H
#define QEN_VIEWS_WX_PROGRESS_PAGES_H

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/slider.h>

#include "chart_window.h"
#include "user_graph_window.h"

namespace qen {

class TwoChartPage : public wxPanel {
public:
  /* withButton: the MIP search page's accept button between the charts */
  TwoChartPage(wxWindow *parent, bool withButton);
  ChartWindow *upper() const { return upper_; }
  ChartWindow *lower() const { return lower_; }
  wxButton *acceptButton() const { return accept_; }
  wxSlider *splitSlider() const { return slider_; }
  wxComboBox *historyBox() const { return history_; }
  /* the "SLP" page: no slider and no selector, the two charts in halves */
  void showHalves();
  /* the split and the slider's position */
  void setSplit(int percent);
  int split() const { return split_; }
  /* the selector's entries anew (historyEntries), the first one selected */
  void refillHistory();
  /* the accept button was pressed */
  std::function<void()> onAccept;
  /* the selector's entries (the run pane's history selector) */
  std::function<std::vector<std::string>()> historyEntries;
  /* an entry was chosen: its index and text */
  std::function<void(int, const std::string &)> onHistoryChosen;
  /* the slider was released at a new split */
  std::function<void(int)> onSplitReleased;

private:
  void layout();
  void sliderReleased();
  ChartWindow *upper_, *lower_;
  wxButton *accept_ = nullptr;
  wxSlider *slider_;
  wxComboBox *history_;
  int split_ = 50;
  bool halves_ = false;
};

/* The "User graph" page: the chart history selector at its top and the
   user graph below it. */
class UserGraphPage : public wxPanel {
public:
  explicit UserGraphPage(wxWindow *parent);
  UserGraphWindow *graph() const { return graph_; }
  wxComboBox *historyBox() const { return history_; }
  void refillHistory();
  std::function<std::vector<std::string>()> historyEntries;
  std::function<void(int, const std::string &)> onHistoryChosen;

private:
  void layout();
  UserGraphWindow *graph_;
  wxComboBox *history_;
};

} // namespace qen

#endif
