#include "text_view_dialog.h"

#include <cstdio>
#include <sstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/fdrepdlg.h>
#include <wx/filedlg.h>
#include <wx/settings.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>
#include <wx/utils.h>

#include "distribution_view.h"
#include "file_replace.h"
#include "run_context.h"
#include "value_text.h"
#include "vlintrospect.h"
#include "shell/wx/text_control_menu.h"
#include "shell/wx/wx_text.h"
#include "dialogs.h"

namespace qen {

namespace {
enum { MenuCopyCsv = 1, MenuSaveCsv = 2, MenuFind = 3 };
} // namespace

const char *const kCsvFormat = "Csv";

namespace {
bool g_csvCopied = false; /* the window tests read the clipboard only after a copy */
} // namespace

wxDataObject *csvDataObject(const std::string &csv) {
  auto *o = new wxCustomDataObject(wxDataFormat(kCsvFormat));
  // the text as readers of the format take it: ended by a zero byte
  o->SetData(csv.size() + 1, csv.c_str());
  return o;
}

/* the window's last rectangle, kept for the next window made (empty until
   it was first placed) */
wxRect &TextViewDialog::rememberedRect() {
  static wxRect r;
  return r;
}

TextViewSources &TextViewDialog::sources() {
  static TextViewSources s;
  return s;
}

/* ---- the sortable table ---- */

SortListCtrl::SortListCtrl(wxWindow *parent)
    : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxLC_SINGLE_SEL) {
  Bind(wxEVT_LIST_COL_CLICK, &SortListCtrl::onColumnClick, this);
}

void SortListCtrl::setContent(std::unique_ptr<ListContent> content) {
  content_ = std::move(content);
  DeleteAllColumns();
  if (!content_) {
    widen_.clear();
    SetItemCount(0);
    sort_.reset(0);
    Refresh();
    return;
  }
  sort_.reset(content_->rowCount());
  InsertColumn(0, "", wxLIST_FORMAT_LEFT, 0);
  for (int c = 0; c < content_->columnCount(); ++c) {
    std::string title;
    int code = 0;
    content_->columnInfo(c, &title, &code);
    // as wide as its title; a cell shown later widens it (OnGetItemText)
    InsertColumn(c + 1, wxs(title), wxLIST_FORMAT_RIGHT, GetTextExtent(wxs(title)).x + 20);
  }
  widen_.assign(static_cast<size_t>(content_->columnCount() + 1), 0);
  SetItemCount(content_->rowCount());
  Refresh();
}

wxString SortListCtrl::OnGetItemText(long item, long column) const {
  if (!content_ || column < 1 || item < 0 || item >= static_cast<long>(sort_.rows().size()))
    return wxString();
  wxString text = wxs(content_->cellText(sort_.rows()[static_cast<size_t>(item)], static_cast<int>(column - 1)));
  fitColumn(static_cast<int>(column), text);
  return text;
}

/* A column narrower than a cell it shows (its text and 15 pixels) is
   widened to fit it, once the list is done painting: every row shown
   counts, wherever it lies in the table. */
void SortListCtrl::fitColumn(int column, const wxString &text) const {
  if (column < 1 || column >= static_cast<int>(widen_.size())) return;
  int need = GetTextExtent(text).x + 15;
  int &pending = widen_[static_cast<size_t>(column)];
  if (need <= std::max(pending, GetColumnWidth(column))) return;
  bool queued = pending > 0;
  pending = need;
  if (queued) return;
  auto *self = const_cast<SortListCtrl *>(this);
  self->CallAfter([self, column] {
    if (column >= static_cast<int>(self->widen_.size())) return;
    int &want = self->widen_[static_cast<size_t>(column)];
    if (column < self->GetColumnCount() && want > self->GetColumnWidth(column)) self->SetColumnWidth(column, want);
    want = 0;
  });
}

void SortListCtrl::sortBy(int column) {
  if (!content_ || column < 0 || column >= content_->columnCount()) return;
  wxBusyCursor wait;
  sort_.click(*content_, column);
  Refresh();
}

void SortListCtrl::onColumnClick(wxListEvent &e) { sortBy(e.GetColumn() - 1); }

bool SortListCtrl::copyCsvToClipboard() {
  wxBusyCursor wait;
  std::string text = csv();
  if (text.empty() || !wxTheClipboard->Open()) return false;
  wxTheClipboard->SetData(csvDataObject(text));
  g_csvCopied = true;
  wxTheClipboard->Close();
  return true;
}

/* ---- the dialog ---- */

TextViewDialog::TextViewDialog(wxWindow *parent, RunContext &rc)
    : wxDialog(parent, wxID_ANY, "View/Edit/Explore", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      rc_(rc) {
  book_ = new wxNotebook(this, wxID_ANY);
  text_ = new wxStyledTextCtrl(book_, wxID_ANY);
  text_->StyleSetFont(wxSTC_STYLE_DEFAULT, wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
  text_->StyleClearAll();
  text_->SetMarginWidth(1, 0);
  table_ = new SortListCtrl(book_);
  book_->AddPage(text_, "Text view", true);
  book_->AddPage(table_, "Table view");
  hideZero_ = new wxCheckBox(this, wxID_ANY, "Hide &zero-value decision variables");
  auto *ok = new wxButton(this, wxID_OK, "OK");
  auto *bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->Add(hideZero_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
  bottom->Add(ok, 0, wxTOP | wxBOTTOM | wxLEFT, 5);
  // the size grip's corner stays free of the button
  bottom->AddSpacer(gripSize().x);
  auto *top = new wxBoxSizer(wxVERTICAL);
  top->Add(book_, 1, wxEXPAND | wxALL, 2);
  top->Add(bottom, 0, wxEXPAND);
  SetSizer(top);
  // over the editor and the controls below it, outside the sizer: made
  // last, it lies above its siblings
  dist_ = new DistributionView(this);
  // the default place: 250 pixels into the work area, at most 500 by 500
  // (the last window's rectangle when there was one)
  wxRect area = wxGetClientDisplayRect();
  if (!rememberedRect().IsEmpty())
    SetSize(rememberedRect());
  else
    SetSize(area.x + 250, area.y + 250, std::min(area.GetRight() - 500, area.x + 500),
            std::max(area.GetBottom() - 500, area.y + 500));
  SetEscapeId(wxID_OK);
  SetAffirmativeId(wxID_OK);

  text_->Bind(wxEVT_STC_UPDATEUI, [this](wxStyledTextEvent &e) {
    if (e.GetUpdated() & wxSTC_UPDATE_SELECTION) caretLine();
    e.Skip();
  });
  // a click on the line the caret is on already shows it again
  text_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent &e) {
    caretLine_ = -1;
    CallAfter([this] { caretLine(); });
    e.Skip();
  });
  // OK and Escape close the window; the distribution view goes with it
  Bind(wxEVT_BUTTON, [this](wxCommandEvent &e) {
    if (e.GetId() == wxID_OK) {
      rememberedRect() = GetRect();
      hideDistribution();
    }
    e.Skip();
  });
  // while the text page shows, the window's rectangle is kept
  Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    if (book_->GetSelection() == 0) rememberedRect() = GetRect();
    Refresh(false);
    e.Skip();
  });
  Bind(wxEVT_MOVE, [this](wxMoveEvent &e) {
    if (book_->GetSelection() == 0) rememberedRect() = GetRect();
    e.Skip();
  });
  bindSizeGrip();
  Bind(wxEVT_FIND, &TextViewDialog::onFind, this);
  Bind(wxEVT_FIND_NEXT, &TextViewDialog::onFind, this);
  Bind(wxEVT_FIND_CLOSE, [this](wxFindDialogEvent &) {
    if (findDlg_) findDlg_->Destroy();
    findDlg_ = nullptr;
    text_->SetFocus();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &e) {
    hideDistribution();
    e.Skip();
  });
  hideZero_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { fillTable(); });
  book_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent &e) {
    // back on the text: written anew (changes made in it are dropped)
    if (e.GetSelection() == 0 && !name_.empty()) writeText();
    e.Skip();
  });
  table_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &TextViewDialog::onTableMenu, this);
  text_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent &) {
    wxMenu m;
    m.Append(wxID_CUT, "Cu&t");
    m.Append(wxID_COPY, "&Copy");
    m.Append(wxID_PASTE, "&Paste");
    m.Append(MenuFind, "&Find...");
    m.Append(wxID_SELECTALL, "&Select All");
    m.Append(wxID_SAVEAS, "Save &As...");
    bool sel = text_->GetSelectionStart() != text_->GetSelectionEnd();
    m.Enable(wxID_CUT, sel);
    m.Enable(wxID_COPY, sel);
    m.Enable(wxID_PASTE, canPasteInto(*text_));
    switch (popupTextMenu(*this, m)) {
    case wxID_CUT: text_->Cut(); break;
    case wxID_COPY: text_->Copy(); break;
    case wxID_PASTE: text_->Paste(); break;
    case MenuFind: openFind(); break;
    case wxID_SELECTALL: text_->SelectAll(); break;
    case wxID_SAVEAS: saveContents(); break;
    default: break;
    }
  });
}

/* ---- the size grip: drawn in the bottom right corner, and a drag on it
   sizes the window ---- */

wxSize TextViewDialog::gripSize() {
  return wxSize(wxSystemSettings::GetMetric(wxSYS_VSCROLL_X), wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y));
}

wxRect TextViewDialog::gripRect() const {
  wxSize c = GetClientSize(), g = gripSize();
  return wxRect(c.x - g.x, c.y - g.y, g.x, g.y);
}

void TextViewDialog::bindSizeGrip() {
  Bind(wxEVT_PAINT, [this](wxPaintEvent &) {
    wxPaintDC dc(this);
    wxRect r = gripRect();
    wxPen light(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)),
        dark(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    // three pairs of diagonal strokes toward the corner
    for (int k = 0; k < 3; ++k) {
      int off = 3 + 4 * k;
      dc.SetPen(dark);
      dc.DrawLine(r.GetRight() - off, r.GetBottom(), r.GetRight() + 1, r.GetBottom() - off - 1);
      dc.DrawLine(r.GetRight() - off + 1, r.GetBottom(), r.GetRight() + 1, r.GetBottom() - off);
      dc.SetPen(light);
      dc.DrawLine(r.GetRight() - off - 1, r.GetBottom(), r.GetRight() + 1, r.GetBottom() - off - 2);
    }
  });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent &e) {
    if (!gripRect().Contains(e.GetPosition())) {
      e.Skip();
      return;
    }
    gripFrom_ = ClientToScreen(e.GetPosition());
    gripStart_ = GetSize();
    CaptureMouse();
  });
  Bind(wxEVT_MOTION, [this](wxMouseEvent &e) {
    if (HasCapture() && e.LeftIsDown()) {
      wxPoint now = ClientToScreen(e.GetPosition());
      wxSize min = GetMinSize();
      SetSize(std::max(gripStart_.x + now.x - gripFrom_.x, std::max(min.x, 200)),
              std::max(gripStart_.y + now.y - gripFrom_.y, std::max(min.y, 150)));
      return;
    }
    SetCursor(gripRect().Contains(e.GetPosition()) ? wxCursor(wxCURSOR_SIZENWSE) : wxNullCursor);
    e.Skip();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent &e) {
    if (HasCapture()) ReleaseMouse();
    e.Skip();
  });
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent &) {});
}

/* ---- Find in the text ---- */

void TextViewDialog::openFind() {
  text_->SetFocus();
  if (findDlg_) {
    findDlg_->Raise();
    return;
  }
  if (text_->GetSelectionStart() != text_->GetSelectionEnd() &&
      text_->LineFromPosition(text_->GetSelectionStart()) == text_->LineFromPosition(text_->GetSelectionEnd()))
    findData_.SetFindString(text_->GetSelectedText());
  findData_.SetFlags(wxFR_DOWN);
  findDlg_ = new wxFindReplaceDialog(this, &findData_, "Find");
  findDlg_->Show();
}

/* the next occurrence from the selection (forward from its end, backward
   from its start, then once round from the other end), selected and
   scrolled to; false when there is none */
bool TextViewDialog::findText(const wxString &what, int flags) {
  if (what.empty()) return false;
  int stc = 0;
  if (flags & wxFR_MATCHCASE) stc |= wxSTC_FIND_MATCHCASE;
  if (flags & wxFR_WHOLEWORD) stc |= wxSTC_FIND_WHOLEWORD;
  bool down = (flags & wxFR_DOWN) != 0;
  int from = down ? text_->GetSelectionEnd() : text_->GetSelectionStart();
  int at = text_->FindText(from, down ? text_->GetLength() : 0, what, stc);
  if (at < 0) at = text_->FindText(down ? 0 : text_->GetLength(), from, what, stc);
  if (at < 0) return false;
  text_->SetSelection(at, at + static_cast<int>(what.length()));
  text_->EnsureCaretVisible();
  return true;
}

void TextViewDialog::onFind(wxFindDialogEvent &e) {
  if (!findText(e.GetFindString(), e.GetFlags()))
    Dialogs::showMessageBox(findDlg_ ? static_cast<wxWindow *>(findDlg_) : this,
                            "Cannot find \"" + std::string(e.GetFindString().utf8_str()) + "\"", BoxInfo, ButtonsOk);
}

void TextViewDialog::modelGone() {
  table_->setContent(nullptr);
  // the lines' values live in the model: the lines keep their text only
  for (TextViewLine &l : lines_) l.item = StochItem();
  hideDistribution();
}

void TextViewDialog::hideDistribution() {
  caretLine_ = -1;
  if (dist_) dist_->clearDistribution();
}

void TextViewDialog::caretLine() {
  int line = text_->GetCurrentLine();
  if (line == caretLine_) return;
  caretLine_ = line;
  const ScenarioTree *tree = sources().scenarios;
  if (!tree || line < 0 || line >= static_cast<int>(lines_.size())) return;
  // a module's values go when its run ends: data of lines written in another
  // run state than the present one is not used
  if (rc_.runStartTick.load() != writtenTick_ || rc_.executing.load() != writtenExecuting_) return;
  LineDistribution d;
  if (!lineDistribution(*tree, utf8(text_->GetLine(line)), lines_[static_cast<size_t>(line)].item, &d))
    return;
  // 240 by 240 at the dialog's client right - 258 and bottom - 259, over
  // the editor's bottom right corner
  wxSize c = GetClientSize();
  dist_->SetSize(c.x - 258, c.y - 259, DistributionView::kSize, DistributionView::kSize);
  dist_->showDistribution(d);
}

int TextViewDialog::page() const { return book_->GetSelection(); }

void TextViewDialog::showEmpty() {
  SetTitle("View/Edit/Explore");
  hideZero_->SetValue(false);
  hideZero_->Enable(false);
  book_->SetSelection(0);
  Show();
  Raise();
}

void TextViewDialog::showText(const std::string &text) {
  showEmpty();
  hideDistribution();
  name_.clear();
  lines_.clear();
  table_->setContent(nullptr);
  text_->SetReadOnly(false);
  text_->ClearAll();
  text_->AddText(wxs(text));
  text_->GotoPos(0);
  caretLine_ = 0;
}

std::string TextViewDialog::shownText() const {
  if (!IsShown() || !name_.empty()) return std::string();
  return std::string(text_->GetText().utf8_str());
}

void TextViewDialog::showEntity(const std::string &name) {
  showEmpty();
  hideZero_->Enable(true);
  text_->ClearAll();
  SetTitle(wxs(name));
  name_ = name;
  table_->setContent(nullptr);
  book_->SetSelection(fillTable() ? 1 : 0);
}

void TextViewDialog::writeText() {
  hideDistribution();
  ValueTextContext ctx;
  ctx.model = rc_.model.load();
  ctx.zeroTolerance = rc_.zeroTolerance;
  ctx.executing = rc_.executing;
  ctx.inBreak = rc_.inBreak;
  ctx.hideZeroVariables = hideZero_->GetValue();
  const ScenarioTree *tree = sources().scenarios;
  ctx.scenarioCount = tree && tree->table.valid() ? tree->scenarios : 0;
  // the listing's lines end in "\r\n"; the text view shows this system's line ends
  lines_ = textViewLines(ctx, name_);
  writtenTick_ = rc_.runStartTick.load();
  writtenExecuting_ = rc_.executing.load();
  text_->SetReadOnly(false);
  text_->ClearAll();
  text_->AddText(wxs(textViewText(lines_)));
  text_->GotoPos(0);
  caretLine_ = 0;
}

bool TextViewDialog::fillTable() {
  writeText();
  TRNMmodel *m = rc_.model.load();
  table_->setContent(nullptr);
  if (!m || (rc_.executing && !rc_.inBreak)) return false;
  vlcell v;
  v.r = 0;
  int t = TRNMfindident(m, name_.c_str(), &v);
  if ((t & 0x1F000) != 0x2000 || !v.p) return false;
  ValueTextContext ctx;
  ctx.model = m;
  ctx.zeroTolerance = rc_.zeroTolerance;
  // the index columns are titled with the index sets' names the compile recorded
  std::vector<std::string> sets;
  if (sources().indexSetNames) sets = sources().indexSetNames(name_);
  table_->setContent(std::unique_ptr<ListContent>(
      new ArrayListContent(ctx, name_, v.p, sets, hideZero_->GetValue())));
  return true;
}

void TextViewDialog::saveContents() {
  bool table = page() == 1;
  wxFileDialog dlg(this, "Save As", "", "", table ? "Comma Separated Values Files (*.csv)|*.csv"
                                                  : "Text Files (*.txt)|*.txt",
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (!table) {
    if (dlg.ShowModal() != wxID_OK) return;
    if (!text_->SaveFile(dlg.GetPath()))
      Dialogs::showMessageBox(this, "Could not save. Selected file is read only.", BoxError, ButtonsOk);
    return;
  }
  if (!table_->content() || table_->content()->rowCount() == 0) {
    Dialogs::showMessageBox(this, "Nothing to save.", BoxWarning, ButtonsOk);
    return;
  }
  if (dlg.ShowModal() != wxID_OK) return;
  std::string path = utf8(dlg.GetPath());
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".csv") != 0) path += ".csv";
  std::string text = table_->csv();
  if (text.empty() || replaceFile(path, text) != 0)
    Dialogs::showMessageBox(this, "Could not save to file:\n\n" + path, BoxError, ButtonsOk);
}

void TextViewDialog::copyTableCsv() {
  if (!table_->content() || table_->content()->rowCount() == 0) {
    Dialogs::showMessageBox(this, "Nothing to copy.", BoxWarning, ButtonsOk);
    return;
  }
  if (Dialogs::showMessageBox(this,
                              "Copy the contents of the array to a comma-separated list\nwhich can be pasted "
                              "into Excel, etc.",
                              BoxInfo, ButtonsOkCancel) == AnswerOk)
    table_->copyCsvToClipboard();
}

void TextViewDialog::onTableMenu(wxListEvent &) {
  wxMenu m;
  m.Append(MenuCopyCsv, "&Copy CSV");
  m.Append(MenuSaveCsv, "Save CSV &As...");
  switch (GetPopupMenuSelectionFromUser(m)) {
  case MenuCopyCsv: copyTableCsv(); break;
  case MenuSaveCsv: saveContents(); break;
  default: break;
  }
}

std::string TextViewDialog::testState() const {
  std::ostringstream o;
  o << "textview=" << (IsShown() ? 1 : 0) << " " << page() << " " << name_ << "\n";
  // the box: enabled, ticked, a point on it
  {
    wxPoint c = hideZero_->GetScreenPosition() + wxPoint(8, hideZero_->GetSize().y / 2);
    o << "hidezero=" << (hideZero_->IsEnabled() ? 1 : 0) << " " << (hideZero_->GetValue() ? 1 : 0) << " " << c.x
      << " " << c.y << "\n";
  }
  {
    wxRect r = GetScreenRect();
    wxRect g = gripRect();
    wxPoint gc = ClientToScreen(wxPoint(g.x + g.width / 2, g.y + g.height / 2));
    o << "textrect=" << r.x << " " << r.y << " " << r.width << " " << r.height << "\n";
    o << "textgrip=" << gc.x << " " << gc.y << "\n";
    // a point on the tab "Text view", the first tab at the book's top left
    wxPoint tab = book_->GetScreenPosition() + wxPoint(30, 12);
    o << "texttab=" << tab.x << " " << tab.y << "\n";
    o << "textfind=" << (findDlg_ ? 1 : 0) << " " << text_->GetSelectionStart() << " "
      << utf8(text_->GetSelectedText()) << "\n";
  }
  o << "tableheads=";
  if (const ListContent *c = table_->content())
    for (int k = 0; k < c->columnCount(); ++k) {
      std::string h;
      int code = 0;
      c->columnInfo(k, &h, &code);
      o << h << "|";
    }
  o << "\n";
  o << "tablerows=";
  if (const ListContent *c = table_->content())
    for (int r : table_->sort().rows()) {
      for (int k = 0; k < c->columnCount(); ++k) o << (k ? "," : "") << c->cellText(r, k);
      o << ";";
    }
  o << "\n";
  // the sort the headers' clicks made: its column (-1 none) and direction
  o << "tablesort=" << table_->sort().column() << " " << (table_->sort().descending() ? 1 : 0) << "\n";
  o << "tablewidths=";
  for (int k = 1; k < table_->GetColumnCount(); ++k) o << table_->GetColumnWidth(k) << "|";
  o << "\n";
  // the screen centre of each content column's header
  o << "tablecols=";
  if (table_->IsShownOnScreen()) {
    wxPoint p = table_->GetScreenPosition();
    int x = p.x;
    for (int k = 0; k < table_->GetColumnCount(); ++k) {
      int w = table_->GetColumnWidth(k);
      if (k > 0) o << (x + w / 2) << " " << (p.y + 10) << "|";
      x += w;
    }
  }
  o << "\n";
  o << "textlines=" << lines_.size() << " data:";
  for (size_t k = 0; k < lines_.size(); ++k)
    if (lines_[k].item.present()) o << " " << k;
  o << "\n";
  o << "distview=" << (dist_ ? dist_->testState() : std::string("0")) << "\n";
  // the clipboard's "Csv" data, when it holds that format
  o << "clipcsv=";
  if (g_csvCopied && wxTheClipboard->Open()) {
    wxDataFormat f(kCsvFormat);
    if (wxTheClipboard->IsSupported(f)) {
      wxCustomDataObject data(f);
      if (wxTheClipboard->GetData(data)) {
        std::string t(static_cast<const char *>(data.GetData()), data.GetSize());
        while (!t.empty() && t.back() == 0) t.pop_back();
        for (char &ch : t)
          if (ch == '\n') ch = ';';
        o << "1 " << t;
      }
    }
    wxTheClipboard->Close();
  }
  o << "\n";
  return o.str();
}

} // namespace qen
