#include "editor.h"

#include <wx/app.h>
#include <wx/menu.h>

#include "clipboard_watch.h"
#include "editor_assist.h"
#include "extension_languages.h"
#include "ids.h"
#include "symbol_popup.h"

namespace qen {

wxString toWx(const std::string &s) { return wxString::FromUTF8(s.data(), s.size()); }
std::string fromWx(const wxString &s) {
  wxScopedCharBuffer b = s.utf8_str();
  return std::string(b.data(), b.length());
}

namespace {
// Marker numbers: a bit of the marker byte is the marker of the same number;
// bookmarks use a marker above the byte.
constexpr int BookmarkMarker = 8;
constexpr int ConditionMarkerNo = 2;   // bit 0x04
constexpr int HighlightMarker = 9;     // the highlighted line's background

// the items of the right-click menu
enum { MenuCut = 1, MenuCopy = 2, MenuPaste = 3, MenuFind = 4, MenuReplace = 5, MenuUndo = 9,
       MenuRedo = 10, MenuProperties = 11, MenuShowValue = 20, MenuBreakpoint = 21,
       MenuRunToCursor = 22, MenuCondition = 23, MenuPrintSel = 30, MenuFindAll = 111 };
} // namespace

const Lexer *lexerByExtension(const std::string &path, std::string *name) {
  static const std::vector<Lexer> lexers = [] {
    std::vector<Lexer> l;
    for (const LanguageDef &d : extensionLanguages()) l.emplace_back(d);
    return l;
  }();
  int k = extensionLanguageOf(path);
  if (k < 0) return nullptr;
  if (name) *name = extensionLanguages()[size_t(k)].name;
  return &lexers[size_t(k)];
}

std::function<void(EditorCtrl *)> &EditorCtrl::propertiesDialog() {
  static std::function<void(EditorCtrl *)> dialog;
  return dialog;
}

std::function<bool()> &EditorCtrl::stoppedInDebugger() {
  static std::function<bool()> query;
  return query;
}

std::function<void()> &EditorCtrl::mouseMoved() {
  static std::function<void()> report;
  return report;
}

std::function<void(EditorCtrl *)> &EditorCtrl::printSelection() {
  static std::function<void(EditorCtrl *)> print;
  return print;
}

std::function<bool(const std::string &)> &EditorCtrl::hasValueToShow() {
  static std::function<bool(const std::string &)> query;
  return query;
}

std::function<void(const std::string &)> &EditorCtrl::showValueOf() {
  static std::function<void(const std::string &)> show;
  return show;
}

EditorCtrl::EditorCtrl(wxWindow *parent, const Lexer *lexer, wxWindowID id)
    : wxStyledTextCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      lexer_(lexer) {
  applyVorlaStyles(this);
  SetTabWidth(4);
  SetUseTabs(false);
  SetCodePage(wxSTC_CP_UTF8);
  UsePopUp(wxSTC_POPUP_NEVER);
  // margin 0: line numbers; margin 1: the markers
  SetMarginType(0, wxSTC_MARGIN_NUMBER);
  SetMarginWidth(0, TextWidth(wxSTC_STYLE_LINENUMBER, "_99999"));
  SetMarginType(1, wxSTC_MARGIN_SYMBOL);
  SetMarginWidth(1, 16);
  SetMarginMask(1, (1 << 1) | (1 << ConditionMarkerNo) | (1 << 4) | (1 << BookmarkMarker));
  SetMarginSensitive(1, true);
  MarkerDefine(1, wxSTC_MARK_CIRCLE, wxColour(128, 0, 0), wxColour(220, 0, 0));
  MarkerDefine(ConditionMarkerNo, wxSTC_MARK_CIRCLE, wxColour(128, 64, 0), wxColour(255, 160, 0));
  MarkerDefine(4, wxSTC_MARK_SHORTARROW, wxColour(0, 0, 0), wxColour(255, 255, 0));
  MarkerDefine(BookmarkMarker, wxSTC_MARK_ROUNDRECT, wxColour(0, 0, 128), wxColour(128, 192, 255));
  MarkerDefine(HighlightMarker, wxSTC_MARK_BACKGROUND);
  // an edit (or an undo back to the saved text) ends the highlighted line;
  // the document's handlers ran before (bound later) and the event ends here
  for (auto kind : {wxEVT_STC_SAVEPOINTLEFT, wxEVT_STC_SAVEPOINTREACHED})
    Bind(kind, [this](wxStyledTextEvent &) { clearHighlightedLine(); });
  Bind(wxEVT_STC_STYLENEEDED, &EditorCtrl::onStyleNeeded, this);
  Bind(wxEVT_CONTEXT_MENU, &EditorCtrl::onContextMenu, this);
  Bind(wxEVT_LEFT_DOWN, &EditorCtrl::onLeftPress, this);
  Bind(wxEVT_LEFT_DCLICK, &EditorCtrl::onLeftPress, this);
  Bind(wxEVT_MOTION, [](wxMouseEvent &e) {
    if (mouseMoved()) mouseMoved()();
    e.Skip();
  });
  attachEditorAssist(this);
}

/* The control tells a double click by the time between the moments it
   handles the two presses, read from its own clock. A window thread busy
   between them (a repaint, the model's analysis on a loaded machine) made
   two single clicks of a double click that the toolkit had recognised by
   the display server's stamps. When the toolkit reports a double click, the
   clock is set back so that the control sees the time that passed between
   the presses by those stamps; a later press reads the clock as set. */
void EditorCtrl::onLeftPress(wxMouseEvent &e) {
  long stamp = static_cast<long>(e.GetTimestamp());
  if (e.ButtonDClick() && pressed_ && stamp >= pressStamp_) {
    long wanted = pressClock_ + (stamp - pressStamp_);
    if (wanted < m_stopWatch.Time()) m_stopWatch.Start(wanted);
  }
  pressed_ = true;
  pressStamp_ = stamp;
  pressClock_ = m_stopWatch.Time();
  e.Skip();
}

void EditorCtrl::setLexer(const Lexer *lexer) {
  lexer_ = lexer;
  Colourise(0, -1);
}

std::string EditorCtrl::lineText(int line) const {
  if (line < 0 || line >= GetLineCount()) return std::string();
  int a = PositionFromLine(line), b = GetLineEndPosition(line);
  wxCharBuffer raw = const_cast<EditorCtrl *>(this)->GetTextRangeRaw(a, b);
  return std::string(raw.data(), raw.length());
}

Selection EditorCtrl::selection() const {
  Selection s;
  int anchor = GetAnchor(), caret = GetCurrentPos();
  s.startLine = LineFromPosition(anchor);
  s.startCol = GetColumn(anchor);
  s.endLine = LineFromPosition(caret);
  s.endCol = GetColumn(caret);
  s.columnMode = SelectionIsRectangle() ? 1 : 0;
  return s;
}

void EditorCtrl::setSelection(const Selection &s) {
  int a = FindColumn(s.startLine, s.startCol), c = FindColumn(s.endLine, s.endCol);
  SetSelection(a, c);
  EnsureCaretVisible();
}

void EditorCtrl::gotoLine(int line) {
  if (line < 0) line = 0;
  if (line >= GetLineCount()) line = GetLineCount() - 1;
  GotoLine(line);
  EnsureVisible(line);
  // bring the line to the middle when it was off screen
  int first = GetFirstVisibleLine(), n = LinesOnScreen();
  if (line < first || line >= first + n) SetFirstVisibleLine(std::max(0, line - n / 2));
}

void EditorCtrl::setCaret(int line, int col) {
  GotoPos(FindColumn(line, col));
}

void EditorCtrl::clearBookmarks() { MarkerDeleteAll(BookmarkMarker); }

void EditorCtrl::setBookmarks(const std::vector<int> &lines) {
  for (int l : lines)
    if (l >= 0 && l < GetLineCount() && !(MarkerGet(l) & (1 << BookmarkMarker)))
      MarkerAdd(l, BookmarkMarker);
}

std::vector<int> EditorCtrl::bookmarks() const {
  std::vector<int> out;
  auto *self = const_cast<EditorCtrl *>(this);
  for (int l = self->MarkerNext(0, 1 << BookmarkMarker); l >= 0;
       l = self->MarkerNext(l + 1, 1 << BookmarkMarker))
    out.push_back(l);
  return out;
}

void EditorCtrl::clearHighlightedLine() { MarkerDeleteAll(HighlightMarker); }

void EditorCtrl::highlightLine(int line, unsigned colour) {
  clearHighlightedLine();
  if (line < 0 || line >= GetLineCount()) return;
  MarkerSetBackground(HighlightMarker, wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  MarkerAdd(line, HighlightMarker);
}

int EditorCtrl::highlightedLine() const {
  return const_cast<EditorCtrl *>(this)->MarkerNext(0, 1 << HighlightMarker);
}

bool EditorCtrl::findFrom(const std::string &text, bool forward) {
  if (text.empty()) return false;
  wxString w = toWx(text);
  int len = GetLength();
  int from = forward ? GetSelectionEnd() : GetSelectionStart();
  SetSearchFlags(0);
  SetTargetStart(from);
  SetTargetEnd(forward ? len : 0);
  int at = SearchInTarget(w);
  if (at < 0) { // wrap once
    SetTargetStart(forward ? 0 : len);
    SetTargetEnd(from);
    at = SearchInTarget(w);
  }
  if (at < 0) return false;
  SetSelection(GetTargetStart(), GetTargetEnd());
  EnsureCaretVisible();
  return true;
}

void EditorCtrl::findNext() { findFrom(search_, true); }

unsigned EditorCtrl::markerByte(int line) const {
  return static_cast<unsigned>(const_cast<EditorCtrl *>(this)->MarkerGet(line)) & 0xFFu;
}

void EditorCtrl::setMarkerByte(int line, unsigned byte) {
  if (line < 0 || line >= GetLineCount()) return;
  unsigned old = markerByte(line);
  for (int bit = 0; bit < 8; ++bit) {
    unsigned m = 1u << bit;
    if ((old & m) == (byte & m)) continue;
    if (byte & m) {
      int h = MarkerAdd(line, bit);
      (void)h;
    } else {
      if (bit == ConditionMarkerNo) setLineCondition(line, std::string());
      MarkerDelete(line, bit);
    }
  }
}

std::string EditorCtrl::lineCondition(int line) const {
  auto *self = const_cast<EditorCtrl *>(this);
  for (auto &c : conditions_)
    if (self->MarkerLineFromHandle(c.first) == line) return c.second;
  return std::string();
}

void EditorCtrl::setLineCondition(int line, const std::string &cond) {
  // the condition lives on a handle of its own marker, which follows the line
  for (auto it = conditions_.begin(); it != conditions_.end();) {
    int l = MarkerLineFromHandle(it->first);
    if (l == line || l < 0) {
      if (l >= 0) MarkerDeleteHandle(it->first);
      it = conditions_.erase(it);
    } else {
      ++it;
    }
  }
  if (cond.empty()) return;
  // the handle of the condition marker itself carries the text
  if (MarkerGet(line) & (1 << ConditionMarkerNo)) MarkerDelete(line, ConditionMarkerNo);
  conditions_[MarkerAdd(line, ConditionMarkerNo)] = cond;
}

bool EditorCtrl::isModelFile() const {
  if (path_.size() < 4) return path_.empty();
  std::string ext = path_.substr(path_.size() - 4);
  for (auto &ch : ext) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  return ext == ".vrl";
}

void EditorCtrl::styleFromLine(int line, int endPos) { styleLines(this, lexer_, line, endPos); }

void EditorCtrl::onStyleNeeded(wxStyledTextEvent &e) {
  int line = LineFromPosition(GetEndStyled());
  styleFromLine(line, e.GetPosition());
}

void EditorCtrl::onContextMenu(wxContextMenuEvent &e) {
  wxPoint screen = e.GetPosition();
  if (screen == wxDefaultPosition) screen = ClientToScreen(PointFromPosition(GetCurrentPos()));
  wxPoint client = ScreenToClient(screen);
  int pos = PositionFromPointClose(client.x, client.y);
  // a click beyond the end of its line names no word
  bool onText = pos >= 0 && pos < GetLineEndPosition(LineFromPosition(pos));
  if (pos < 0) {
    // beyond the end of a line: the line's end still counts as text
    int p = PositionFromPoint(client);
    int line = LineFromPosition(p);
    if (client.y < 0 || line < 0 || PointFromPosition(PositionFromLine(line)).y > client.y + TextHeight(line))
      return;
    pos = p;
  }
  int line = LineFromPosition(pos);
  unsigned bits = markerByte(line);
  int wordStart = WordStartPosition(pos, true), wordEnd = WordEndPosition(pos, true);
  std::string word = fromWx(GetTextRange(wordStart, wordEnd));

  wxMenu menu;
  if (isModelFile()) {
    if (onText && !word.empty() && hasValueToShow() && showValueOf() && hasValueToShow()(word)) {
      menu.Append(MenuShowValue, "Show value of " + toWx(word));
      menu.AppendSeparator();
    }
    menu.Append(MenuFindAll, "Find All Occurrences");
    menu.AppendSeparator();
    menu.Append(MenuBreakpoint, (bits & (MarkBreakpoint | MarkCondition)) ? "Remove Breakpoint" : "Set Breakpoint");
    if (bits & MarkBreakpoint) {
      menu.Append(MenuCondition, "Set Breakpoint Condition ...");
    } else if (bits & MarkCondition) {
      menu.Append(MenuCondition, "Remove existing breakpoint condition");
    }
    if (stoppedInDebugger() && stoppedInDebugger()()) menu.Append(MenuRunToCursor, "Run to cursor");
    menu.AppendSeparator();
  }
  menu.Append(MenuCut, "Cut");
  menu.Append(MenuCopy, "Copy");
  menu.Append(MenuPaste, "Paste");
  menu.AppendSeparator();
  menu.Append(MenuFind, "Find...");
  if (!GetReadOnly()) menu.Append(MenuReplace, "Replace...");
  menu.AppendSeparator();
  menu.Append(MenuUndo, "Undo");
  menu.Append(MenuRedo, "Redo");
  menu.AppendSeparator();
  menu.Append(MenuPrintSel, "Print selected text...");
  menu.AppendSeparator();
  menu.Append(MenuProperties, "Properties...");
  bool hasSel = GetSelectionStart() != GetSelectionEnd();
  menu.Enable(MenuCut, hasSel && !GetReadOnly());
  menu.Enable(MenuCopy, hasSel);
  menu.Enable(MenuPrintSel, hasSel && static_cast<bool>(printSelection()));
  menu.Enable(MenuProperties, static_cast<bool>(propertiesDialog()));
  menu.Enable(MenuPaste, !GetReadOnly() && ClipboardWatch::held().hasText());
  menu.Enable(MenuUndo, CanUndo());
  menu.Enable(MenuRedo, CanRedo());

  // the items are reported once the menu is on the screen
  wxString items;
  for (auto *item : menu.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (!items.empty()) items += "|";
    items += item->GetItemLabelText() + (item->IsEnabled() ? "" : "(off)");
  }
  openMenu_.clear();
  menu.Bind(wxEVT_MENU_OPEN, [this, items](wxMenuEvent &ev) {
    openMenu_ = items;
    ev.Skip();
  });
  // the hover pop-up would be drawn over the menu: it goes, and none is
  // shown while the menu is open
  hideSymbolPopup();
  menuShowing_ = true;
  int choice = GetPopupMenuSelectionFromUser(menu, client + wxPoint(10, 0));
  menuShowing_ = false;
  openMenu_.clear();

  auto frameCommand = [](int id) {
    wxCommandEvent ev(wxEVT_MENU, id);
    if (wxWindow *top = wxTheApp->GetTopWindow()) top->GetEventHandler()->ProcessEvent(ev);
  };
  switch (choice) {
  case MenuCut: Cut(); break;
  case MenuCopy: Copy(); break;
  case MenuPaste: Paste(); break;
  case MenuFind: frameCommand(ids::EditFind); break;
  case MenuReplace: frameCommand(ids::EditReplace); break;
  case MenuUndo: Undo(); break;
  case MenuRedo: Redo(); break;
  case MenuFindAll:
    search_ = word;
    frameCommand(ids::FindAllWord);
    break;
  case MenuBreakpoint:
    if (bits & MarkBreakpoint) setMarkerByte(line, bits & ~MarkBreakpoint);
    else if (bits & MarkCondition) setMarkerByte(line, bits & ~MarkCondition);
    else setMarkerByte(line, bits | MarkBreakpoint);
    break;
  case MenuProperties:
    if (propertiesDialog()) propertiesDialog()(this);
    break;
  case MenuPrintSel:
    if (printSelection()) printSelection()(this);
    break;
  case MenuShowValue:
    // looked up again: the model may have gone while the menu was open
    if (hasValueToShow() && hasValueToShow()(word) && showValueOf()) showValueOf()(word);
    break;
  case MenuRunToCursor:
    // the stopped run goes on to the clicked line
    GotoLine(line);
    frameCommand(ids::DebugRunToCursor);
    break;
  case MenuCondition:
    // the debugger's condition command on the clicked line (its dialog, or the
    // condition removed, a plain breakpoint left)
    GotoLine(line);
    frameCommand(ids::DebugCondition);
    break;
  default: break;
  }
}

} // namespace qen
