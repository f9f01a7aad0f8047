/* The run pane's two-chart pages; see progress_pages.h. */
#include "progress_pages.h"

#include <algorithm>

#include "chart_history.h"
#include "shell/wx/wx_text.h"

namespace qen {

namespace {

void place(wxWindow *w, const ChartRect &r) {
  w->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

TwoChartPage::TwoChartPage(wxWindow *parent, bool withButton) : wxPanel(parent, wxID_ANY) {
  upper_ = new ChartWindow(this);
  lower_ = new ChartWindow(this);
  if (withButton) {
    accept_ = new wxButton(this, wxID_ANY, "Accept current best solution and continue");
    accept_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      if (onAccept) onAccept();
    });
  }
  // the upper chart's share of the height: 0 at the top, 100 at the bottom
  slider_ = new wxSlider(this, wxID_ANY, split_, 0, 100, wxDefaultPosition, wxDefaultSize,
                         wxSL_VERTICAL);
  slider_->Bind(wxEVT_SCROLL_THUMBRELEASE, [this](wxScrollEvent &e) {
    sliderReleased();
    e.Skip();
  });
  slider_->Bind(wxEVT_SCROLL_CHANGED, [this](wxScrollEvent &e) {
    sliderReleased();
    e.Skip();
  });
  history_ = new wxComboBox(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                            wxCB_READONLY);
  refillHistory();
  history_->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent &e) {
    // the titles saved since the page was shown
    int chosen = history_->GetSelection();
    refillHistory();
    if (chosen > 0 && chosen < static_cast<int>(history_->GetCount())) history_->SetSelection(chosen);
    e.Skip();
  });
  history_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent &e) {
    int i = history_->GetSelection();
    if (i >= 0 && onHistoryChosen) onHistoryChosen(i, utf8(history_->GetString(static_cast<unsigned>(i))));
    e.Skip();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    layout();
    e.Skip();
  });
}

void TwoChartPage::refillHistory() {
  std::vector<std::string> entries =
      historyEntries ? historyEntries() : std::vector<std::string>{"Click for graph history",
                                                                   "========================="};
  history_->Clear();
  for (const std::string &e : entries) history_->Append(wxs(e));
  if (!entries.empty()) history_->SetSelection(0);
}

void TwoChartPage::setSplit(int percent) {
  split_ = std::max(0, std::min(100, percent));
  if (slider_->GetValue() != split_) slider_->SetValue(split_);
  layout();
}

void TwoChartPage::sliderReleased() {
  int v = slider_->GetValue();
  if (v == split_) return;
  setSplit(v);
  if (onSplitReleased) onSplitReleased(split_);
}

void TwoChartPage::layout() {
  wxSize s = GetClientSize();
  TwoChartLayout l = twoChartLayout(s.x, s.y, split_, accept_ != nullptr, history_->GetBestSize().y,
                                    slider_->GetBestSize().x);
  place(slider_, l.slider);
  place(history_, l.selector);
  place(upper_, l.upper);
  place(lower_, l.lower);
  if (accept_) place(accept_, l.button);
}

} // namespace qen
