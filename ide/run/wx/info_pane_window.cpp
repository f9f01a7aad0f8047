/*
 * Builds the three-page notebook and passes what the user does in it to callbacks that the frame
 * sets, each tested before it is called because it may be unset. Run control works in the other
 * direction through the sink methods, which fill the build list, switch pages and show watch
 * values. The watch table keeps no data of its own: an edit, a drop or a deletion is only
 * reported, and the rows are brought up to date when showWatches is called. Changes to the watch
 * names are reported through CallAfter, so that the control has finished its own event first.
 */
#include "info_pane_window.h"

#include <wx/clipbrd.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "editor_bridge.h"
#include "text_drops.h"
#include "shell/wx/wx_drops.h"
#include "shell/wx/wx_text.h"

namespace qen {

namespace {
} // namespace

InfoPaneWindow::InfoPaneWindow(wxWindow *parent) : wxNotebook(parent, wxID_ANY) {
  buildPage_ = new wxPanel(this, wxID_ANY);
  build_ = new wxListBox(buildPage_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_HSCROLL);
  copy_ = new wxButton(buildPage_, wxID_ANY, "Copy to clipboard");
  auto *bs = new wxBoxSizer(wxVERTICAL);
  bs->Add(build_, 1, wxEXPAND);
  bs->Add(copy_, 0, wxALIGN_RIGHT | wxTOP, 2);
  buildPage_->SetSizer(bs);
  search_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_HSCROLL);
  watch_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(100, 100),
                          wxLC_REPORT | wxLC_EDIT_LABELS | wxLC_HRULES | wxLC_VRULES);
  watch_->InsertColumn(0, "Identifier", wxLIST_FORMAT_LEFT, 200);
  watch_->InsertColumn(1, "Value", wxLIST_FORMAT_LEFT, 300);
  // All rows are made here and showWatches only rewrites existing ones, so a table row number is
  // also the watch's index.
  for (int i = 0; i < WatchList::kRows; ++i) watch_->InsertItem(i, "");
  // The page order has to match the Tab constants: selectTab and the page-changed handler use them
  // as page indexes.
  AddPage(buildPage_, "Build", true);
  AddPage(search_, "Search");
  AddPage(watch_, "Debug Watch");

  // a chosen build or search line moves the editor there
  build_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &e) { if (onBuildLine) onBuildLine(e.GetSelection()); });
  build_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent &e) { if (onBuildLine) onBuildLine(e.GetSelection()); });
  build_->Bind(wxEVT_RIGHT_UP, &InfoPaneWindow::onBuildRightUp, this);
  search_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent &e) { if (onSearchLine) onSearchLine(e.GetSelection()); });
  search_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent &e) { if (onSearchLine) onSearchLine(e.GetSelection()); });
  copy_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { if (onCopy) onCopy(); });
  // a click or double click edits the identifier of the first selected row
  // a text dropped on the watch list: its first line into the first row without a name
  struct WatchListDrop : wxTextDropTarget {
    // Not owned. The watch table owns this drop target and is itself a child of the window, so the
    // pointer does not outlive it.
    InfoPaneWindow *w;
    explicit WatchListDrop(InfoPaneWindow *o) : w(o) {}
    wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override { return dragResultOf(watchListAnswer(false)); }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult) override {
      // GetData has to come first: it copies the dragged data into the data object that the next
      // line reads.
      if (!GetData()) return wxDragNone;
      return OnDropText(x, y, static_cast<wxTextDataObject *>(GetDataObject())->GetText()) ? dragResultOf(watchListAnswer(true))
                                                                                               : wxDragNone;
    }
    bool OnDropText(wxCoord, wxCoord, const wxString &text) override {
      std::vector<std::string> names;
      // The names are read from the table at the moment of the drop, and watchDrop picks the row
      // from them; a negative row refuses the drop.
      for (long k = 0; k < w->watchTable()->GetItemCount(); ++k) names.push_back(utf8(w->watchTable()->GetItemText(k, 0)));
      qen::WatchDrop d = watchDrop(names, utf8(text));
      if (d.row < 0 || !w->onWatchEdited) return false;
      // The callback is tested again because it runs later and may have been cleared by then.
      w->CallAfter([this, d] { if (w->onWatchEdited) w->onWatchEdited(d.row, d.name); });
      return true;
    }
  };
  watch_->SetDropTarget(new WatchListDrop(this));
  watch_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent &e) { watch_->EditLabel(e.GetIndex()); });
  watch_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent &e) {
    e.Skip();
    // Put off until the list has handled the click, so that the selection read here is the new
    // one.
    CallAfter([this] {
      long first = watch_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
      if (first >= 0) watch_->EditLabel(first);
    });
  });
  watch_->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent &e) {
    if (e.IsEditCancelled()) return;
    int row = static_cast<int>(e.GetIndex());
    std::string text = utf8(e.GetLabel());
    // the edit is always accepted; the values follow once the label is in
    CallAfter([this, row, text] { if (onWatchEdited) onWatchEdited(row, text); });
  });
  watch_->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent &e) {
    if (e.GetKeyCode() == WXK_DELETE && onWatchDelete) {
      std::vector<int> rows;
      // The selected rows are gathered in ascending order before the call, so a table changed by
      // the callback cannot disturb the walk.
      for (long i = watch_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
           i = watch_->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(static_cast<int>(i));
      onWatchDelete(rows);
    } else {
      if (onWatchRefresh) onWatchRefresh();
      e.Skip();   /* the frame's menu keys (Alt+F) still reach the menu bar */
    }
  });
  Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent &e) {
    e.Skip();
    if (e.GetSelection() == TabDebugWatch && onWatchRefresh) onWatchRefresh();
  });
}

void InfoPaneWindow::buildListAdd(const std::string &line) {
  build_->Append(wxs(line));
}

void InfoPaneWindow::buildListSelect(int index) {
  // An index out of range is ignored, which for an empty list means every index.
  if (index >= 0 && index < static_cast<int>(build_->GetCount())) {
    build_->SetSelection(index);
    build_->EnsureVisible(index);
  }
}

void InfoPaneWindow::buildListShow(bool shown) {
  // Freeze and Thaw are counted by wx, so each call with true needs an earlier one with false.
  if (shown) build_->Thaw();
  else build_->Freeze();
}

std::vector<std::string> InfoPaneWindow::buildListLines() const {
  std::vector<std::string> out;
  for (unsigned i = 0; i < build_->GetCount(); ++i) out.push_back(utf8(build_->GetString(i)));
  return out;
}

void InfoPaneWindow::selectTab(int tab) {
  // Selecting the page already shown is skipped, as is a tab number out of range.
  if (tab >= 0 && tab < static_cast<int>(GetPageCount()) && GetSelection() != tab) SetSelection(static_cast<size_t>(tab));
}

void InfoPaneWindow::highlightLine(DocumentViewSink *view, int line, unsigned colour) {
  if (EditorCtrl *e = edit::fromView(view)) edit::highlightLine(e, line, colour);
}

void InfoPaneWindow::copyToClipboard(const std::string &text) {
  // When the clipboard cannot be opened, the text is dropped without a message. After SetData the
  // clipboard owns the data object.
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(wxs(text)));
    wxTheClipboard->Close();
  }
}

void InfoPaneWindow::showWatches(const std::vector<WatchRow> &rows) {
  // Stops at the shorter of the two: with 3 rows given for a table of 50, rows 0 to 2 are updated
  // and the rest keep their text.
  for (size_t i = 0; i < rows.size() && i < static_cast<size_t>(watch_->GetItemCount()); ++i) {
    long row = static_cast<long>(i);
    if (watch_->GetItemText(row, 0) != wxs(rows[i].identifier)) watch_->SetItemText(row, wxs(rows[i].identifier));
    if (watch_->GetItemText(row, 1) != wxs(rows[i].value)) watch_->SetItem(row, 1, wxs(rows[i].value));
  }
  watch_->Refresh();
}

/* The build list's context menu: a line naming an error or a warning offers
   its help ("Help on error E-17"), looked up in the documentation book. */
void InfoPaneWindow::onBuildRightUp(wxMouseEvent &e) {
  int line = build_->HitTest(e.GetPosition());
  if (line == wxNOT_FOUND) return;
  // Selecting from code sends no list box event, so a right click marks the line without calling
  // onBuildLine.
  build_->SetSelection(line);
  std::string key = helpKeyOfLine(utf8(build_->GetString(static_cast<unsigned>(line))));
  if (key.empty()) return;
  wxMenu menu;
  menu.Append(100, wxs(helpMenuText(key)));
  int choice = build_->GetPopupMenuSelectionFromUser(menu, e.GetPosition() + wxPoint(5, 5));
  if (choice == 100 && onHelpKey) onHelpKey(key);
}

} // namespace qen
