/*
 * Shows a completion list in a popup beside an editor that keeps the keyboard focus. The shared
 * list object holds the items, the selection and the top row; clicks change it first, and sync
 * then copies its state into the row control. Painting asks the describer for each visible row's
 * description and reports the row's full width, which may bring up the horizontal scroll bar.
 * showAt must run after the items change, since it sets the row count and the widest text that
 * painting relies on.
 */
#include "completion_window.h"

#include <algorithm>
#include <unordered_map>

#include <wx/dcclient.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/vlbox.h>

#include "editor.h"

namespace qen {

namespace {
const wxColour kRowLine(200, 200, 200);
const wxColour kDescriptionBack(240, 240, 240);
} // namespace

/* The owner-drawn rows: the item text, a light line along the row's top
   and bottom, and the description over a light grey ground. */
class CompletionWindow::Rows : public wxVListBox {
public:
  explicit Rows(CompletionWindow *w)
      : wxVListBox(w, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), w_(w) {
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    SetBackgroundColour(*wxWHITE);
    // the clicks are handled here, without the list's own, which would take
    // the focus from the editor (and so close the list)
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent &e) {
      // The hit test gives wxNOT_FOUND for a click below the last row, which leaves the selection
      // as it is.
      int row = VirtualHitTest(e.GetY());
      if (row == wxNOT_FOUND) return;
      w_->list_.select(row);
      w_->sync();
    });
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent &e) {
      int row = VirtualHitTest(e.GetY());
      if (row == wxNOT_FOUND) return;
      w_->list_.select(row);
      // A copy of the text is handed on, so it stays valid even if the callback changes the list.
      std::string item = w_->list_.selectedItem();
      if (!item.empty() && w_->doubleClicked_) w_->doubleClicked_(item);
    });
    // the keys stay with the editor
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent &e) {
      e.Skip();
      wxWindow *ed = w_->editor_;
      // The focus goes back only after the current focus event has been dealt with; setting it
      // inside the handler would nest one focus change in another.
      CallAfter([ed] { ed->SetFocus(); });
    });
  }

  /* the background is the item's own; the selection's is drawn in OnDrawItem */
  void OnDrawBackground(wxDC &, const wxRect &, size_t) const override {}

  void OnDrawItem(wxDC &dc, const wxRect &rect, size_t n) const override {
    const std::vector<std::string> &items = w_->list_.items();
    // The control's row count is set in showAt, so a paint may still ask for a row that the list
    // no longer has.
    if (n >= items.size()) return;
    const std::string &item = items[n];
    bool selected = IsSelected(n) && IsEnabled();
    wxColour back = selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT) : *wxWHITE;
    wxColour fore = selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT) : *wxBLACK;
    dc.SetFont(GetFont());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(back));
    dc.DrawRectangle(rect);
    // the rows scrolled to the left by the horizontal offset
    const int left = rect.x - w_->hscroll_.offset();
    wxSize ext = dc.GetTextExtent(toWx(item));
    dc.SetTextForeground(fore);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int ty = rect.y + (rect.height - ext.y) / 2;
    dc.DrawText(toWx(item), left + 2, ty);
    int end = 2 + ext.x;
    // A disabled window draws the bare item text in black on white, with neither selection colours
    // nor descriptions.
    if (IsEnabled()) {
      CompletionRow row = w_->describe_(item, ext.x, w_->widest_);
      // The end is counted from the row's unscrolled left edge, so the scrolled width does not
      // depend on the current offset.
      if (!row.description.empty()) end = completionRowEnd(row, ext.x, dc.GetTextExtent(toWx(row.description)).x);
      int x = left + 2 + row.descriptionX;
      if (!row.description.empty() && x < rect.GetRight()) {
        dc.SetBrush(wxBrush(kDescriptionBack));
        // The grey ground runs to the row's last pixel and also covers the selection colour there.
        // GetRight is inclusive, hence the + 1: with a right edge of 199 and x at 120, the width
        // is 80.
        dc.DrawRectangle(x, rect.y, rect.GetRight() - x + 1, rect.height);
        dc.SetTextForeground(wxColour(static_cast<unsigned char>(row.colour.r),
                                      static_cast<unsigned char>(row.colour.g),
                                      static_cast<unsigned char>(row.colour.b)));
        dc.DrawText(toWx(row.description), x + 2, ty);
      }
    }
    dc.SetPen(wxPen(kRowLine, 1));
    // DrawLine leaves out its end point, so the line ends one pixel past the right edge.
    dc.DrawLine(rect.x, rect.y, rect.GetRight() + 1, rect.y);
    dc.DrawLine(rect.x, rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
    // a row wider than any drawn before widens the scrolled width (the
    // scroll bar changes after the paint)
    if (w_->hscroll_.widen(end)) {
      CompletionWindow *w = w_;
      w->CallAfter([w] { w->updateHBar(); });
    }
  }

  // rowRect computes positions from this same fixed height, so the two must change together.
  wxCoord OnMeasureItem(size_t) const override { return kRowHeight; }

private:
  CompletionWindow *w_;
};

CompletionWindow::CompletionWindow(wxWindow *owner, wxWindow *editor, CompletionList &list,
                                   Describer describe,
                                   std::function<void(const std::string &)> doubleClicked)
    : wxPopupWindow(owner, wxBORDER_SIMPLE), editor_(editor), list_(list),
      describe_(std::move(describe)), doubleClicked_(std::move(doubleClicked)) {
  rows_ = new Rows(this);
  hbar_ = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL);
  hbar_->Hide();
  auto *s = new wxBoxSizer(wxVERTICAL);
  s->Add(rows_, 1, wxEXPAND);
  s->Add(hbar_, 0, wxEXPAND);
  SetSizer(s);
  hbar_->Bind(wxEVT_SCROLL_CHANGED, &CompletionWindow::onHScroll, this);
  hbar_->Bind(wxEVT_SCROLL_THUMBTRACK, &CompletionWindow::onHScroll, this);
  hbar_->Bind(wxEVT_SCROLL_LINEUP, &CompletionWindow::onHScroll, this);
  hbar_->Bind(wxEVT_SCROLL_LINEDOWN, &CompletionWindow::onHScroll, this);
  hbar_->Bind(wxEVT_SCROLL_PAGEUP, &CompletionWindow::onHScroll, this);
  hbar_->Bind(wxEVT_SCROLL_PAGEDOWN, &CompletionWindow::onHScroll, this);
  // the keys stay with the editor
  hbar_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent &e) {
    e.Skip();
    wxWindow *ed = editor_;
    CallAfter([ed] { ed->SetFocus(); });
  });
  // The new width is recorded at once, but the bar is updated later, because updateHBar may call
  // Layout and so resize the rows again during this event.
  rows_->Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    e.Skip();
    hscroll_.setClient(rows_->GetClientSize().x);
    CallAfter([this] { updateHBar(); });
  });
}

void CompletionWindow::onHScroll(wxScrollEvent &e) {
  hscroll_.scrollTo(e.GetPosition());
  rows_->Refresh();
}

void CompletionWindow::updateHBar() {
  bool bar = hscroll_.bar();
  // The arguments are position, thumb, range and page. A client width of 300 and an extent of 500
  // give a thumb of 300 and pages of 225, so a quarter of the view stays visible from page to
  // page.
  if (bar) hbar_->SetScrollbar(hscroll_.offset(), hscroll_.client(), hscroll_.extent(), hscroll_.client() * 3 / 4);
  // The layout is redone only when the bar appears or disappears. The resize this causes leads
  // back here, and the check stops the cycle.
  if (bar != hbar_->IsShown()) {
    hbar_->Show(bar);
    Layout();
  }
  rows_->Refresh();
}

bool CompletionWindow::hbarShown() const { return hbar_->IsShown(); }

// The rectangle is in screen coordinates, and empty when the bar is hidden.
bool CompletionWindow::hbarRect(wxRect *r) const {
  if (!hbar_->IsShown()) {
    *r = wxRect();
    return false;
  }
  *r = wxRect(hbar_->GetScreenPosition(), hbar_->GetSize());
  return true;
}

int CompletionWindow::textWidth(const std::string &s) {
  // the widths of the IDE's words, measured once each
  static std::unordered_map<std::string, int> widths;
  // The cache is keyed by the text alone and shared by all instances, so its widths hold only
  // while the rows keep the font set in their constructor.
  auto it = widths.find(s);
  if (it != widths.end()) return it->second;
  wxClientDC dc(rows_);
  dc.SetFont(rows_->GetFont());
  int w = dc.GetTextExtent(toWx(s)).x;
  widths.emplace(s, w);
  return w;
}

void CompletionWindow::showAt(const Rect &r) {
  // the widest item text: measured among the longest texts only (thousands
  // of items measured one by one would hold up the first opening)
  widest_ = 0;
  const std::vector<std::string> &items = list_.items();
  std::vector<size_t> longest(items.size());
  for (size_t k = 0; k < longest.size(); ++k) longest[k] = k;
  const size_t kMeasured = 48;
  if (longest.size() > kMeasured) {
    // This moves the 48 longest texts to the front in no particular order, without a full sort. Of
    // 3000 items 48 are measured; with 48 or fewer, all are.
    std::nth_element(longest.begin(), longest.begin() + kMeasured, longest.end(),
                     [&](size_t a, size_t b) { return items[a].size() > items[b].size(); });
    longest.resize(kMeasured);
  }
  for (size_t k : longest) widest_ = std::max(widest_, textWidth(items[k]));
  rows_->SetItemCount(list_.items().size());
  SetSize(r.x, r.y, r.width, r.height);
  // The bar is hidden before the layout so that the rows get the full height; reset then needs the
  // client width which that layout produced.
  hbar_->Hide();
  Layout();
  hscroll_.reset(rows_->GetClientSize().x);
  if (!IsShown()) Show();
  // This comes last because selecting and scrolling need the new row count and size.
  sync();
}

void CompletionWindow::sync() {
  if (list_.selected() >= 0) rows_->SetSelection(list_.selected());
  else rows_->SetSelection(wxNOT_FOUND);
  // A negative top would become a huge row number in the cast, so it is raised to 0 first.
  rows_->ScrollToRow(static_cast<size_t>(std::max(0, list_.top())));
  rows_->Refresh();
}

bool CompletionWindow::rowRect(int item, wxRect *r) const {
  if (!IsShown() || item < 0 || static_cast<size_t>(item) >= list_.items().size()) return false;
  // Only a row on screen has a rectangle. With row 10 as the first visible one, item 12 lies two
  // row heights below the control's top.
  if (!rows_->IsRowVisible(static_cast<size_t>(item))) return false;
  int first = static_cast<int>(rows_->GetVisibleRowsBegin());
  wxPoint o = rows_->GetScreenPosition();
  *r = wxRect(o.x, o.y + (item - first) * kRowHeight, rows_->GetClientSize().x, kRowHeight);
  return true;
}

std::string CompletionWindow::selectedRowText() {
  std::string item = list_.selectedItem();
  if (item.empty()) return std::string();
  // The describer gets the same kind of arguments as in painting, so the result reflects the drawn
  // row, in the form item|description|r,g,b|x.
  CompletionRow row = describe_(item, textWidth(item), widest_);
  return item + "|" + row.description + "|" + std::to_string(row.colour.r) + "," +
         std::to_string(row.colour.g) + "," + std::to_string(row.colour.b) + "|" +
         std::to_string(row.descriptionX);
}

} // namespace qen
