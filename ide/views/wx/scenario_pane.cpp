/*
 * Shows the scenarios either as a virtual list or as a drawn tree, two windows that take turns in
 * the same space below a row of radio buttons. The choice lives in an int the caller owns, so it
 * outlasts the page. New data comes in through refresh and a click through choose; both call
 * layoutPage before they fit the tree to its window.
 */
#include "scenario_pane.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace qen {

ScenarioListCtrl::ScenarioListCtrl(wxWindow *parent, const ScenarioTree &tree)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES),
      tree_(tree) {}

// Called by the virtual list when it needs a cell, so no text is stored here; boundaries must
// belong to the columns refresh last built.
wxString ScenarioListCtrl::OnGetItemText(long item, long column) const {
  return wxString::FromUTF8(scenarioListCell(tree_, boundaries, static_cast<int>(item), static_cast<int>(column),
                                             zeroTolerance));
}

ScenarioPane::ScenarioPane(wxWindow *parent, ScenarioTree &tree, StochTreeView &view, int *choice)
    : wxPanel(parent, wxID_ANY), data_(tree), view_(view), choice_(choice) {
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "View as:"), 0, wxALIGN_CENTRE_VERTICAL | wxALL, 4);
  static const char *const labels[3] = {"List", "Pie", "Blocks"};
  for (int k = 0; k < 3; ++k) {
    radios_[k] = new wxRadioButton(this, wxID_ANY, labels[k], wxDefaultPosition, wxDefaultSize,
                                   k == 0 ? wxRB_GROUP : 0);
    radios_[k]->Bind(wxEVT_RADIOBUTTON, [this, k](wxCommandEvent &) { choose(k); });
    row->Add(radios_[k], 0, wxALIGN_CENTRE_VERTICAL | wxALL, 4);
  }
  radios_[*choice_]->SetValue(true);
  list_ = new ScenarioListCtrl(this, data_);
  tree_ = new StochTreeWindow(this, view_);
  auto *col = new wxBoxSizer(wxVERTICAL);
  col->Add(row, 0);
  col->Add(list_, 1, wxEXPAND);
  col->Add(tree_, 1, wxEXPAND);
  SetSizer(col);
  refresh(nullptr);
}

void ScenarioPane::choose(int k) {
  *choice_ = k;
  if (k > 0) view_.setMode(k);
  // Must come before the fit: the tree window may have been hidden until now, and its client size
  // is right only after the layout.
  layoutPage();
  if (k > 0) {
    wxSize s = tree_->GetClientSize();
    view_.setClientSize(s.x, s.y);
    view_.fitToWindow();
    tree_->Refresh(false);
  }
}

void ScenarioPane::layoutPage() {
  bool list = *choice_ == 0;
  list_->Show(list && data_.scenarios > 0);
  tree_->Show(!list);
  Layout();
}

void ScenarioPane::refresh(const std::function<std::string(void *)> &nameOf) {
  std::vector<std::string> cols;
  {
    std::lock_guard<std::recursive_mutex> g(data_.lock);
    // Also refills the list's boundaries, so headings and cells are worked out from the same state
    // of the tree.
    cols = scenarioListColumns(data_, nameOf, &list_->boundaries);
  }
  list_->ClearAll();
  // A column with an empty heading is a separator, 16 pixels wide instead of 80.
  for (size_t c = 0; c < cols.size(); ++c)
    list_->AppendColumn(wxString::FromUTF8(cols[c]), wxLIST_FORMAT_LEFT, cols[c].empty() ? 16 : 80);
  list_->SetItemCount(data_.table.valid() ? data_.scenarios : 0);
  list_->Refresh();
  if (*choice_ > 0) view_.setMode(*choice_);
  layoutPage();
  wxSize s = tree_->GetClientSize();
  view_.setClientSize(s.x, s.y);
  view_.fitToWindow();
  tree_->Refresh(false);
}

}  // namespace qen
