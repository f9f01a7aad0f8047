/*
** The stochastic dashboard's window: a resizable frame over the core's
** StochDashboard (stoch_dashboard.h) with the entity lists on four tabs,
** the scenario list (extended selection), the scenario tree
** (StochTreeWindow) with its mode, zoom and pan buttons, the six counts,
** the user expression with its history and "Plot", the distribution's
** statistics and cumulative chart (its DistributionView), the text view (in the
** language's colouring, with its menu Copy, Find... and Select All), and the buttons shown while the run is
** paused for scenario-tree manipulation. Controls sit where the core's
** layout puts them. GUI thread only.
*/
#ifndef QEN_VIEWS_WX_STOCH_DASHBOARD_WINDOW_H
#define QEN_VIEWS_WX_STOCH_DASHBOARD_WINDOW_H

#include <functional>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/fdrepdlg.h>
#include <wx/stc/stc.h>

#include "chart_window.h"
#include "stoch_dashboard.h"
#include "stoch_tree_window.h"

namespace qen {

class DistributionView;

class StochDashboardWindow : public wxFrame {
public:
  StochDashboardWindow(wxWindow *parent, StochDashboard &dash);
  /* the refresh after new scenario data: lists, counts, tree */
  void refresh();
  StochTreeWindow *tree() { return tree_; }
  wxListBox *scenarioList() { return scenarios_; }
  wxListBox *entityList(int k) { return lists_[k]; }
  wxStyledTextCtrl *textView() { return text_; }
  /* the text view's find dialog while it is open */
  wxFindReplaceDialog *findDialog() { return findDlg_; }
  /* the distribution view the dashboard holds and places */
  DistributionView *distributionView() { return distView_; }
  /* the items of the text view's menu while it is open ("" when closed) */
  const std::string &openMenu() const { return openMenu_; }
  /* the model information's labels and their counts (the window tests' view) */
  wxStaticText *infoLabel(int k) const { return labels_[k]; }
  wxStaticText *infoCount(int k) const { return counts_[k]; }
  /* the user expression's combo box (a drop target of the entity lists) */
  wxComboBox *expression() { return expr_; }
  /* a message box (the IDE's ShowMessageBox) */
  std::function<void(const Box &)> showBox;
  /* the main frame's re-read of the scenario data after an operation and
     the resume of a paused run */
  std::function<void()> scenarioDataChanged, resumeRun;

private:
  void layoutControls();
  void syncSelection();
  void showText();
  void setText(const std::string &t);
  void makeTextView();
  void textMenu(wxPoint at);
  void findInText();
  /* the distribution view over the dashboard's distribution; report: a
     failed probability read is reported (not at a mere refresh) */
  void showDistribution(bool report = true);
  void boxes(const std::vector<Box> &b);
  /* a press and a move on an entity list drag the item under the mouse */
  void makeDragSource(wxListBox *list);

  StochDashboard &dash_;
  StochTreeView view_;
  wxPanel *panel_;
  StochTreeWindow *tree_;
  wxNotebook *tabs_;
  wxListBox *lists_[4];
  wxListBox *scenarios_;
  wxStyledTextCtrl *text_;
  wxFindReplaceDialog *findDlg_ = nullptr;
  wxFindReplaceData findData_{wxFR_DOWN};
  std::string openMenu_;
  wxComboBox *expr_;
  wxButton *plot_, *aggregate_, *delete_, *resume_;
  wxStaticText *exprLabel_, *aggText_, *delText_, *counts_[6], *labels_[6], *caption_, *scenLabel_;
  wxRadioButton *pie_, *blocks_;
  DistributionView *distView_;
};

}  // namespace qen

#endif
