/* The run pane's two-chart pages; see progress_pages.h. */
#include "progress_pages.h"

#include <algorithm>

namespace qen {

TwoChartPage::TwoChartPage(wxWindow *parent, bool withButton) : wxPanel(parent, wxID_ANY) {
  upper_ = new ChartWindow(this);
  lower_ = new ChartWindow(this);
  if (withButton) {
    accept_ = new wxButton(this, wxID_ANY, "Accept current best solution and continue");
    accept_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      if (onAccept) onAccept();
    });
  }
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    layout();
    e.Skip();
  });
}

void TwoChartPage::setSplit(int percent) {
  split_ = std::max(0, std::min(100, percent));
  layout();
}

void TwoChartPage::layout() {
  wxSize s = GetClientSize();
  int top = 2, height = std::max(0, s.y - top);
  int line = top + height * split_ / 100;
  if (!accept_) {
    upper_->SetSize(0, top, s.x, std::max(0, line - top));
    lower_->SetSize(0, line + 2, s.x, std::max(0, s.y - line - 2));
    return;
  }
  /* the button 210 pixels wide (narrower when the page is) centred on the
     split line, from 10 above it to 12 below */
  int w = std::min(210, s.x);
  accept_->SetSize((s.x - w) / 2, line - 10, w, 22);
  upper_->SetSize(0, top, s.x, std::max(0, line - 12 - top));
  lower_->SetSize(0, line + 14, s.x, std::max(0, s.y - line - 14));
}

} // namespace qen
