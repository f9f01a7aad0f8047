/*
** The strategy editors and the control name list; see
** strategy_editor_ctrl.h.
*/
#include "strategy_editor_ctrl.h"

#include <cctype>

#include <wx/dnd.h>

#include "strategy_editor.h"
#include "shell/wx/text_control_menu.h"
#include "shell/wx/wx_text.h"

namespace qen {

namespace {

/* colours by token class: control names blue, comments green, numbers purple */
const wxColour kColours[TokClassCount] = {
    wxColour(0, 0, 0),     wxColour(0, 0, 255), wxColour(0, 0, 255), wxColour(128, 0, 0),
    wxColour(0, 128, 0),   wxColour(128, 0, 128), wxColour(128, 0, 128), wxColour(0, 0, 255)};

/* the hover state of the five editors and the module's control table, once per process */
StrategyHover &hoverState() {
  static StrategyHover h;
  return h;
}
const ModuleControlTable &controlTable() {
  static const ModuleControlTable t = loadModuleControlTable();
  return t;
}
std::string &lastShown() {
  static std::string s;
  return s;
}

} // namespace

std::string strategyTipShown() { return lastShown(); }

StrategyEditorCtrl::StrategyEditorCtrl(wxWindow *parent, wxWindowID id, const std::string &text)
    : wxStyledTextCtrl(parent, id, wxDefaultPosition, wxSize(480, 60), wxBORDER_SUNKEN) {
  wxFont mono(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName("DejaVu Sans Mono"));
  StyleSetFont(wxSTC_STYLE_DEFAULT, mono);
  StyleClearAll();
  for (int c = 0; c < TokClassCount; ++c) StyleSetForeground(c, kColours[c]);
  SetLexer(wxSTC_LEX_CONTAINER);
  SetCodePage(wxSTC_CP_UTF8);
  /* no margins: the text starts at the left border */
  for (int m = 0; m < 5; ++m) SetMarginWidth(m, 0);
  SetMarginLeft(0);
  SetUseHorizontalScrollBar(false);
  SetUseVerticalScrollBar(true);
  SetTabWidth(8);
  SetEOLMode(wxSTC_EOL_CRLF);
  useTextControlMenu(*this);
  SetMouseDwellTime(500);
  SetText(wxs(text));
  EmptyUndoBuffer();
  Bind(wxEVT_STC_STYLENEEDED, &StrategyEditorCtrl::onStyleNeeded, this);
  Bind(wxEVT_STC_DWELLSTART, &StrategyEditorCtrl::onDwellStart, this);
  Bind(wxEVT_LEAVE_WINDOW, &StrategyEditorCtrl::onLeave, this);
  Bind(wxEVT_ENTER_WINDOW, &StrategyEditorCtrl::onEnter, this);
  Bind(wxEVT_STC_CHARADDED, &StrategyEditorCtrl::onCharAdded, this);
}

/* a control name typed in any case takes its own case once a character
   that ends the word follows it */
void StrategyEditorCtrl::onCharAdded(wxStyledTextEvent &e) {
  int ch = e.GetKey();
  if (ch < 0 || ch > 127 || std::isalnum(ch) || ch == '_') return;
  int end = GetCurrentPos() - 1;
  if (end <= 0) return;
  int start = WordStartPosition(end, true);
  if (start >= end) return;
  std::string word = utf8(GetTextRange(start, end)), fixed = normaliseControlCase(word);
  if (fixed == word) return;
  int caret = GetCurrentPos();
  SetTargetStart(start);
  SetTargetEnd(end);
  ReplaceTarget(wxs(fixed));
  GotoPos(caret);
}

std::string StrategyEditorCtrl::text() const { return utf8(GetText()); }

void StrategyEditorCtrl::onStyleNeeded(wxStyledTextEvent &e) {
  /* from the start of the first unstyled line: a comment may run on from
     the line before, whose end state is kept as its line state */
  int line = LineFromPosition(GetEndStyled());
  int start = PositionFromLine(line), end = e.GetPosition();
  int state = line > 0 ? GetLineState(line - 1) : LexNormal;
  int last = LineFromPosition(end);
  for (int l = line; l <= last && l < GetLineCount(); ++l) {
    int a = PositionFromLine(l), b = l + 1 < GetLineCount() ? PositionFromLine(l + 1) : GetLength();
    wxCharBuffer raw = GetTextRangeRaw(a, b);
    std::string t(raw.data(), raw.length());
    int endState = state;
    std::vector<StyleRun> runs = strategyStyleRuns(strategyLexer(), t, state, &endState);
    StartStyling(a);
    for (const StyleRun &r : runs) SetStyling((int)r.length, r.cls);
    int old = GetLineState(l);
    SetLineState(l, endState);
    if (l == last && old != endState && l + 1 < GetLineCount()) ++last;
    state = endState;
  }
  (void)start;
}

void StrategyEditorCtrl::hideTip() {
  if (CallTipActive()) CallTipCancel();
  shown_.clear();
  lastShown().clear();
}

void StrategyEditorCtrl::onDwellStart(wxStyledTextEvent &e) {
  int pos = PositionFromPointClose(e.GetX(), e.GetY());
  bool before = false;
  std::string word;
  if (pos >= 0) {
    int line = LineFromPosition(pos);
    int a = PositionFromLine(line), b = GetLineEndPosition(line);
    before = pos < b;
    wxCharBuffer raw = GetTextRangeRaw(a, b);
    strategyWordAt(std::string(raw.data(), raw.length()), pos - a, &word);
  }
  std::string text;
  StrategyHover::Action act = hoverState().hover(
      before, word, 0, [](const std::string &w) { return strategyWordDescription(w, controlTable()); }, &text);
  if (act == StrategyHover::Show) {
    CallTipShow(pos, wxs(text));
    shown_ = text;
    lastShown() = text;
  } else if (act == StrategyHover::Hide) {
    hideTip();
  }
}

/* a pointer that comes in with one move brings no motion, only its entry:
   the editor takes the entry as the move, so that the rest that follows
   describes the name the pointer landed on */
void StrategyEditorCtrl::onEnter(wxMouseEvent &e) {
  e.Skip();
  OnMouseMove(e);
}

void StrategyEditorCtrl::onLeave(wxMouseEvent &e) {
  e.Skip();
  hoverState().lastWord.clear();
  hideTip();
}

ControlNameList::ControlNameList(wxWindow *parent, wxWindowID id)
    : wxListBox(parent, id, wxDefaultPosition, wxSize(200, -1), 0, nullptr, wxLB_SINGLE | wxLB_SORT) {
  for (const std::string &n : strategyControlNames(strategyControls())) Append(wxs(n));
  Bind(wxEVT_LEFT_DOWN, &ControlNameList::onDown, this);
  Bind(wxEVT_LEFT_UP, &ControlNameList::onUp, this);
  Bind(wxEVT_MOTION, &ControlNameList::onMove, this);
}

void ControlNameList::onDown(wxMouseEvent &e) {
  start_.press(e.GetX(), e.GetY());
  e.Skip();
}

void ControlNameList::onUp(wxMouseEvent &e) {
  start_.release();
  e.Skip();
}

void ControlNameList::onMove(wxMouseEvent &e) {
  if (start_.move(e.GetX(), e.GetY(), e.LeftIsDown())) {
    int sel = GetSelection();
    if (sel != wxNOT_FOUND) {
      /* the name travels as plain text; the list keeps its item */
      wxTextDataObject data(GetString((unsigned)sel));
      wxDropSource source(data, this);
      source.DoDragDrop(wxDrag_AllowMove);
    }
  }
  e.Skip();
}

} // namespace qen
