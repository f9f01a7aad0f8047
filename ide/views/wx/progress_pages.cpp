/* The run pane's two-chart pages; see progress_pages.h. */
#include "progress_pages.h"

#include <algorithm>

#include "chart_history.h"
#include "shell/wx/wx_text.h"

namespace qen {

namespace {

// ChartRect holds edges, SetSize wants a position and a size.
void place(wxWindow *w, const ChartRect &r) {
  w->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

/* the selector's entries anew, the first one selected */
void refill(wxComboBox *box, const std::function<std::vector<std::string>()> &entries) {
  // The page constructors refill before their owner can set historyEntries, so these two fixed
  // entries stand in until the next refill.
  std::vector<std::string> e =
      entries ? entries() : std::vector<std::string>{"Click for graph history", "========================="};
  box->Clear();
  for (const std::string &t : e) box->Append(wxs(t));
  if (!e.empty()) box->SetSelection(0);
}

/* a read-only drop-down list refilled as it drops down; a choice goes to chosen */
wxComboBox *historySelector(wxWindow *parent, const std::function<void()> &refillIt,
                            const std::function<void(int, const std::string &)> *chosen) {
  auto *box = new wxComboBox(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                             wxCB_READONLY);
  box->Bind(wxEVT_COMBOBOX_DROPDOWN, [box, refillIt](wxCommandEvent &e) {
    // the titles saved since the page was shown
    int at = box->GetSelection();
    refillIt();
    // The refill selected entry 0; the former position, not the former text, is restored if the
    // list is still long enough.
    if (at > 0 && at < static_cast<int>(box->GetCount())) box->SetSelection(at);
    e.Skip();
  });
  // The callback is held by pointer because it is assigned after the page is built; a copy taken
  // here would stay empty.
  box->Bind(wxEVT_COMBOBOX, [box, chosen](wxCommandEvent &e) {
    int i = box->GetSelection();
    if (i >= 0 && *chosen) (*chosen)(i, utf8(box->GetString(static_cast<unsigned>(i))));
    e.Skip();
  });
  return box;
}

} // namespace

// The size handler is bound last, since layout() uses the charts, the slider and the selector
// without checking that they exist.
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
  history_ = historySelector(this, [this] { refillHistory(); }, &onHistoryChosen);
  refillHistory();
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    layout();
    e.Skip();
  });
}

void TwoChartPage::refillHistory() { refill(history_, historyEntries); }

// Clamps to 0 to 100 and lays out without calling onSplitReleased, so restoring a stored split
// does not save it again.
void TwoChartPage::setSplit(int percent) {
  split_ = std::max(0, std::min(100, percent));
  if (slider_->GetValue() != split_) slider_->SetValue(split_);
  layout();
}

// One drag can send both scroll events bound above. The first stores the new value through
// setSplit, so the second finds it equal to split_ and returns; the owner is told once.
void TwoChartPage::sliderReleased() {
  int v = slider_->GetValue();
  if (v == split_) return;
  setSplit(v);
  if (onSplitReleased) onSplitReleased(split_);
}

// Nothing switches back from halves. The slider and selector are hidden rather than destroyed, so
// setSplit and refillHistory still work on them.
void TwoChartPage::showHalves() {
  halves_ = true;
  slider_->Hide();
  history_->Hide();
  layout();
}

void TwoChartPage::layout() {
  wxSize s = GetClientSize();
  if (halves_) {
    // The lower chart takes the odd pixel: a height of 301 gives 150 and 151.
    int half = s.y / 2;
    upper_->SetSize(0, 0, s.x, half);
    lower_->SetSize(0, half, s.x, std::max(0, s.y - half));
    return;
  }
  wxSize button = accept_ ? accept_->GetBestSize() : wxSize(210, 22);
  TwoChartLayout l = twoChartLayout(s.x, s.y, split_, accept_ != nullptr, history_->GetBestSize().y,
                                    slider_->GetBestSize().x, button.x, button.y);
  place(slider_, l.slider);
  place(history_, l.selector);
  place(upper_, l.upper);
  place(lower_, l.lower);
  if (accept_) place(accept_, l.button);
}

UserGraphPage::UserGraphPage(wxWindow *parent) : wxPanel(parent, wxID_ANY) {
  graph_ = new UserGraphWindow(this);
  graph_->receiveModelDrawing();
  history_ = historySelector(this, [this] { refillHistory(); }, &onHistoryChosen);
  refillHistory();
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    layout();
    e.Skip();
  });
}

void UserGraphPage::refillHistory() { refill(history_, historyEntries); }

void UserGraphPage::layout() {
  // the selector as on the chart pages (no slider), the graph 25 pixels lower
  wxSize s = GetClientSize();
  // The graph starts at 25, or lower if the selector is tall: a height of 30 gives 32.
  int h = history_->GetBestSize().y, top = std::max(25, h + 2);
  history_->SetSize(5, 0, std::max(0, s.x - 10), h);
  // The heights are cut off at zero because a small pane can be shorter than the selector.
  graph_->SetSize(0, top, s.x, std::max(0, s.y - top));
}

} // namespace qen
