/*
** The run pane's "SP" page: "View as:" List, Pie or Blocks over the
** scenarios of the model's scenario tree. The list is an owner-data report
** list (one line per scenario: number, probability and the random values
** along its path, stage by stage, with a separator column after each
** stage), shown while List is chosen and scenarios exist; Pie and Blocks
** show the scenario tree (StochTreeWindow) in that mode, fitted to the
** page. GUI thread only.
*/
#ifndef QEN_VIEWS_WX_SCENARIO_PANE_H
#define QEN_VIEWS_WX_SCENARIO_PANE_H

#include <functional>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>

#include "scenario_tree.h"
#include "stoch_tree_window.h"

namespace qen {

class ScenarioListCtrl : public wxListCtrl {
public:
  ScenarioListCtrl(wxWindow *parent, const ScenarioTree &tree);
  std::vector<int> boundaries;
  double zeroTolerance = 1e-13;

private:
  wxString OnGetItemText(long item, long column) const override;
  const ScenarioTree &tree_;
};

class ScenarioPane : public wxPanel {
public:
  /* choice: 0 List, 1 Pie, 2 Blocks (kept by the owner across pages) */
  ScenarioPane(wxWindow *parent, ScenarioTree &tree, StochTreeView &view, int *choice);
  /* after new scenario data: the list's columns and lines, the tree fitted */
  void refresh(const std::function<std::string(void *)> &nameOf);
  ScenarioListCtrl *list() { return list_; }
  StochTreeWindow *treeWindow() { return tree_; }
  wxRadioButton *radio(int k) { return radios_[k]; }

private:
  void choose(int k);
  void layoutPage();
  ScenarioTree &data_;
  StochTreeView &view_;
  int *choice_;
  wxRadioButton *radios_[3];
  ScenarioListCtrl *list_;
  StochTreeWindow *tree_;
};

}  // namespace qen

#endif
