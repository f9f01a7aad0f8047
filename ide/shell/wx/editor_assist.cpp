/*
 * Binds an editor's key, character, focus, dwell and update events to completion, the code tip and
 * the hover text, and asks the core for every decision about them. One EditorAssist hangs on each
 * attached control as its client object, and the free functions at the end find it again by a
 * cast. Events pass from the control through a handler to CompletionList or CodeTip, and the
 * result goes back as text, a popup or a call tip. All editors share one EditorAnalysis and one
 * AssistSources, so setAssistSources has to run before symbols or the model can be found.
 */
#include "editor_assist.h"

#include <sstream>

#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/display.h>

#include "analysis.h"
#include "completion.h"
#include "completion_window.h"
#include "editor.h"
#include "editor_analysis.h"
#include "run_context.h"
#include "symbol_popup.h"
#include "symbol_tips.h"
#include "value_text.h"

namespace qen {

namespace {

// Holds the symbols as a bare pointer: the map stays the caller's and must live as long as any
// editor asks for help.
AssistSources g_sources;
// symbols() returns a reference, so the empty fallback needs static storage.
const std::map<std::string, std::string> kNoSymbols;

const std::map<std::string, std::string> &symbols() {
  return g_sources.symbols ? *g_sources.symbols : kNoSymbols;
}
RunContext *runContext() { return g_sources.runContext ? g_sources.runContext() : nullptr; }

// Compares the last four characters without regard to case, so "A.VRL" passes and "vrl" is too
// short. The cast to unsigned char is needed because tolower is undefined for negative values
// other than EOF.
bool modelPath(const std::string &path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (auto &c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext == ".vrl";
}

// Belongs to the control, which deletes it as its client object; e_ is therefore a plain back
// pointer and must never be deleted here.
class EditorAssist : public wxClientData {
public:
  explicit EditorAssist(EditorCtrl *e) : e_(e) {
    e_->SetMouseDwellTime(500);
    e_->Bind(wxEVT_KEY_DOWN, &EditorAssist::onKey, this);
    e_->Bind(wxEVT_STC_CHARADDED, &EditorAssist::onChar, this);
    e_->Bind(wxEVT_CHAR, &EditorAssist::onCharEvent, this);
    e_->Bind(wxEVT_STC_UPDATEUI, &EditorAssist::onUpdateUi, this);
    e_->Bind(wxEVT_STC_DWELLSTART, &EditorAssist::onDwell, this);
    e_->Bind(wxEVT_STC_DWELLEND, &EditorAssist::onDwellEnd, this);
    e_->Bind(wxEVT_STC_CALLTIP_CLICK, &EditorAssist::onTipClick, this);
    e_->Bind(wxEVT_SET_FOCUS, &EditorAssist::onFocus, this);
    e_->Bind(wxEVT_KILL_FOCUS, &EditorAssist::onLoseFocus, this);
    // a click, the wheel, the right-click menu or a scroll close the list
    auto closer = [this](wxMouseEvent &ev) {
      // Without Skip the control would not get the click or wheel turn, and the caret or the view
      // would stay put.
      ev.Skip();
      closeList();
    };
    e_->Bind(wxEVT_LEFT_DOWN, closer);
    e_->Bind(wxEVT_RIGHT_DOWN, closer);
    e_->Bind(wxEVT_MOUSEWHEEL, closer);
    e_->Bind(wxEVT_STC_UPDATEUI, [this](wxStyledTextEvent &ev) {
      // This is a second handler for the same event. It runs before onUpdateUi, since wxWidgets
      // tries the latest binding first, and Skip lets the event go on to it.
      ev.Skip();
      if (ev.GetUpdated() & (wxSTC_UPDATE_V_SCROLL | wxSTC_UPDATE_H_SCROLL)) closeList();
    });
    // the procedures' line ranges follow the lines an edit adds or removes,
    // until the next analysis lists them afresh
    e_->Bind(wxEVT_STC_MODIFIED, [this](wxStyledTextEvent &ev) {
      ev.Skip();
      // The count is negative for a deletion. Edits that leave the number of lines alone, and
      // changes that are not text such as styling, end here.
      int kind = ev.GetModificationType(), added = ev.GetLinesAdded();
      if (!added || !(kind & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT))) return;
      // The line handed on is the one where the edit ends in the new text. 40 bytes inserted at
      // position 100 end at 140; a deletion at 100 has nothing left to span, so it ends at 100.
      int end = ev.GetPosition() + ((kind & wxSTC_MOD_INSERTTEXT) ? ev.GetLength() : 0);
      followLineCountChange(editorAnalysis().procedures, e_->path(), e_->LineFromPosition(end), added);
    });
  }
  // The list window is a child of the top-level window, not of the editor, so it would outlive the
  // editor with callbacks that point here. The weak reference is null when the frame has destroyed
  // it already.
  ~EditorAssist() override {
    if (window_) window_->Destroy();
  }

  bool listOpen() const { return list_.isOpen(); }
  // Only hides the window; show() uses the same one again. Does nothing when the list is closed,
  // so callers need not check.
  void closeList() {
    if (!list_.isOpen()) return;
    list_.close();
    if (window_) window_->Hide();
  }

  // Writes one "key=value" row for each item. Rows about the list keep their key but lose their
  // value while it is closed, so a reader can count on the key.
  std::string state() const {
    std::ostringstream o;
    o << "codetip=" << (e_->CallTipActive() ? 1 : 0) << " " << tip_.argument << " " << marked_ << "|"
      << oneLine(tip_.text) << "\n";
    o << "codetipoverload=" << tip_.overload << " " << tip_.overloads << "\n";
    wxRect hr;
    std::string hover = shownSymbolPopup(&hr);
    o << "hovertip=" << oneLine(hover) << "\n";
    o << "hoverrect=";
    if (!hover.empty()) o << hr.x << " " << hr.y << " " << hr.width << " " << hr.height;
    o << "\n";
    o << "autocomp=" << (list_.isOpen() ? 1 : 0) << " " << list_.items().size() << "\n";
    wxRect r;
    std::string row = list_.isOpen() && window_ ? window_->selectedRowText() : std::string();
    o << "autocompsel=" << list_.selected() << " " << row << "\n";
    if (list_.isOpen() && window_ && window_->rowRect(list_.selected(), &r))
      o << "autocomprow=" << r.x << " " << r.y << " " << r.width << " " << r.height << "\n";
    else
      o << "autocomprow=\n";
    if (list_.isOpen() && window_) {
      const CompletionHScroll &h = window_->hscroll();
      wxRect b;
      window_->hbarRect(&b);
      o << "autocomphscroll=" << (window_->hbarShown() ? 1 : 0) << " " << h.extent() << " " << h.client() << " "
        << h.offset() << " " << b.x << " " << b.y << " " << b.width << " " << b.height << "\n";
    } else {
      o << "autocomphscroll=\n";
    }
    wxPoint c = e_->ClientToScreen(e_->PointFromPosition(e_->GetCurrentPos()));
    o << "caretpoint=" << c.x << " " << c.y << " " << e_->TextHeight(0) << "\n";
    o << "analysed=" << editorAnalysis().analysedFile << " " << editorAnalysis().model.symbols.size()
      << "\n";
    return o.str();
  }

private:
  static std::string oneLine(const std::string &s) {
    std::string t = s;
    for (auto &c : t)
      if (c == '\n' || c == '\r') c = ' ';
    return t;
  }
  int caretLine() const { return e_->LineFromPosition(e_->GetCurrentPos()); }
  // A byte offset, as the control's positions are, so it can index the std::string of the line
  // directly. A tab counts as one and a two-byte UTF-8 character as two.
  int caretColumn() const { return e_->GetCurrentPos() - e_->PositionFromLine(caretLine()); }

  /* lines from..to of the text at their indexes (the others empty) */
  std::vector<std::string> lines(int from, int to) const {
    // Indexes are the document's own line numbers: lines(7, 9) gives ten entries of which 0 to 6
    // are empty. Callers keep "to" at or above "from".
    std::vector<std::string> v(static_cast<size_t>(to + 1));
    for (int l = std::max(0, from); l <= to; ++l) v[static_cast<size_t>(l)] = e_->lineText(l);
    return v;
  }

  // With onlyWhenNew the analysis object compares paths and may do nothing; without it the text is
  // analysed anew. Files that are not models leave the shared analysis as it was.
  void analyse(bool onlyWhenNew) {
    RunContext *rc = runContext();
    if (!rc || !modelPath(e_->path())) return;
    EditorAnalysis &a = editorAnalysis();
    std::string text = fromWx(e_->GetText());
    if (onlyWhenNew) a.analyseOnActivate(*rc, text, e_->path());
    else a.analyse(*rc, text, e_->path());
  }

  void onFocus(wxFocusEvent &ev) {
    ev.Skip();
    // a view becomes the active one: analysed when its path is not the one analysed last
    e_->CallAfter([this] { analyse(true); });
  }

  void onLoseFocus(wxFocusEvent &ev) {
    ev.Skip();
    if (!list_.isOpen()) return;
    // a click on the list gives the focus back to the editor: the list stays
    e_->CallAfter([this] {
      if (window_ && window_->IsShown() && window_->GetScreenRect().Contains(wxGetMousePosition()))
        return;
      wxWindow *f = wxWindow::FindFocus();
      // Walks up from the focused window, so a child of the list or of the editor counts as well.
      // When the focus went to another application, f is null, the loop does not run and the list
      // closes.
      for (wxWindow *w = f; w; w = w->GetParent())
        if (w == window_.get() || w == e_) return;
      closeList();
    });
  }

  /* While the list is open, the keys that move its selection and the
     keys that insert its item go to it. */
  bool listKey(wxKeyEvent &ev) {
    // Ctrl and Alt combinations are left alone so that Ctrl+Space still reaches onKey while the
    // list is open.
    if (!list_.isOpen() || ev.ControlDown() || ev.AltDown()) return false;
    switch (ev.GetKeyCode()) {
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: {
      // Copied before closing, because closeList() resets the list the item comes from.
      std::string item = list_.selectedItem();
      closeList();
      if (!item.empty()) insert(item, InsertMode::TabOrReturn);
      return true;
    }
    case WXK_UP: list_.move(CompletionList::Up); break;
    case WXK_DOWN: list_.move(CompletionList::Down); break;
    case WXK_PAGEUP: list_.move(CompletionList::PageUp); break;
    case WXK_PAGEDOWN: list_.move(CompletionList::PageDown); break;
    case WXK_ESCAPE: closeList(); return true;
    // Other keys, such as letters and the left and right arrows, go on to the editor with the list
    // still open.
    default: return false;
    }
    // The moves above change only the list's data; the window has to be told to show the new
    // selection.
    if (window_) window_->sync();
    return true;
  }

  void onKey(wxKeyEvent &ev) {
    // Returning without Skip is what keeps a key from the control: Return picks an item here and
    // does not also break the line.
    if (listKey(ev)) return;
    if (ev.GetKeyCode() == WXK_SPACE && ev.ControlDown() && !ev.AltDown()) {
      if (ev.ShiftDown()) showTip();
      else complete();
      return;
    }
    ev.Skip();
  }

  /* Before the control: "(" while the completion list is open closes the
     list, is not inserted and opens the code tip. */
  void onCharEvent(wxKeyEvent &ev) {
    if (ev.GetUnicodeKey() == '(' && list_.isOpen()) {
      closeList();
      // As the "(" is not inserted, no CHARADDED event follows, so the tip has to be opened here
      // and not in onChar.
      showTip();
      return;
    }
    ev.Skip();
  }

  void onChar(wxStyledTextEvent &ev) {
    int c = ev.GetKey();
    // The rules take a single char; a larger code would be cut by the cast and could pass for
    // another character.
    if (c > 255) return;
    TypedCharActions a = typedCharActions(static_cast<char>(c), list_.isOpen(), caretColumn());
    // Closing comes first, and the test for an open list is made again after it, so a list just
    // closed is not synchronised.
    if (a.destroyList) closeList();
    if (a.syncSelection && list_.isOpen()) syncList();
    if (a.showCodeTip) showTip();
    if (a.clearTipFlag) tip_.openedByParen = false;
    if (a.openCompletion) complete();
  }

  /* Ctrl+Space: the fields after "." of a record identifier, else every
     symbol and model identifier; a prefix that only one item fits is
     completed at once. */
  void complete() {
    if (e_->GetReadOnly()) return;
    int line = caretLine(), col = caretColumn();
    std::string text = e_->lineText(line);
    EditorAnalysis &a = editorAnalysis();
    // Only a dot directly before the caret leads to fields: in "rec." with the caret at column 4,
    // text[3] is the dot. An identifier without known fields opens nothing and does not fall back
    // to the full list.
    if (!text.empty() && col > 0 && text[static_cast<size_t>(col) - 1] == '.') {
      std::string ident = recordIdentifierBeforeDot(text, col);
      std::vector<std::string> fields =
          recordFieldItems(a.model.identRecordTypes, a.model.recordFields, ident);
      if (fields.empty()) return;
      show(std::move(fields), true);
      return;
    }
    std::vector<std::string> items = completionItems(symbols(), a.model.symbols);
    if (items.empty()) return;
    std::string word;
    int s = 0, end = 0;
    // The word counts only when it ends at the caret; otherwise it stays empty and the whole list
    // is offered.
    if (wordSelectionBeforeCaret(text, col, &s, &end) && end == col)
      word = text.substr(static_cast<size_t>(s), static_cast<size_t>(end - s));
    int unique = word.empty() ? -1 : uniquePrefixItem(items, word);
    if (unique >= 0) {
      closeList();
      insert(items[static_cast<size_t>(unique)], InsertMode::DoubleClick);
      return;
    }
    show(std::move(items), false);
    syncList();
  }

  /* the word before the caret selects the first item it begins */
  void syncList() {
    int col = caretColumn();
    std::string word = wordBeforeCaret(e_->lineText(caretLine()), col);
    // Keeps the present selection when there is no word to go by, for example after a space.
    if (word.empty() || !isIdentifierChar(word.back())) return;
    list_.sync(word);
    if (window_) window_->sync();
  }

  /* Opens the list beside the caret (an open list keeps its place; a
     list of fields is as high as its items). */
  void show(std::vector<std::string> items, bool fields) {
    bool wasOpen = list_.isOpen() && window_ && window_->IsShown();
    int visible = fields ? static_cast<int>(items.size()) : 200 / kCompletionItemHeight;
    // Has to be worked out before the move below, which takes the items out of this vector.
    int itemsHeight = static_cast<int>(items.size()) * kCompletionItemHeight;
    list_.open(std::move(items), fields, visible);
    // Made at the first use, and again if the frame destroyed the earlier one. The callbacks hold
    // this object, so the window must not outlive it.
    if (!window_) {
      window_ = new CompletionWindow(
          wxGetTopLevelParent(e_), e_, list_,
          [this](const std::string &item, int width, int widest) {
            EditorAnalysis &an = editorAnalysis();
            return completionRow(item, width, widest, an.model.symbols, symbols(), an.text);
          },
          [this](const std::string &item) {
            closeList();
            e_->SetFocus();
            insert(item, InsertMode::DoubleClick);
          });
    }
    Rect r;
    if (wasOpen) {
      wxRect w = window_->GetScreenRect();
      r = Rect{w.x, w.y, w.width, fields ? itemsHeight + 5 : w.height};
    } else {
      wxPoint c = e_->ClientToScreen(e_->PointFromPosition(e_->GetCurrentPos()));
      // The display is not found when the editor lies on none; display 0 then serves.
      int d = wxDisplay::GetFromWindow(e_);
      wxRect screen = wxDisplay(d == wxNOT_FOUND ? 0u : static_cast<unsigned>(d)).GetGeometry();
      // Placement reckons from the screen's own corner. On a second screen that starts at x 1920,
      // a caret at 2000 goes in as 80, and 1920 is added back afterwards.
      r = completionPlacement(c.x - screen.x, c.y - screen.y, screen.width, screen.height, fields,
                              itemsHeight);
      r.x += screen.x;
      r.y += screen.y;
    }
    window_->showAt(r);
    // The editor must keep the focus, since the list is driven by the editor's key events.
    e_->SetFocus();
  }

  /* The item replaces the word before the caret; "|" places the caret,
     "@" breaks the line (the editor's own line end). */
  void insert(const std::string &item, InsertMode mode) {
    int line = caretLine(), col = caretColumn();
    std::string text = e_->lineText(line);
    int s = col, end = col;
    // With no word before the caret the range is empty and the item is purely inserted.
    if (!wordSelectionBeforeCaret(text, col, &s, &end)) s = end = col;
    Insertion ins = prepareInsertion(item, mode, text.substr(0, static_cast<size_t>(s)));
    std::string out;
    size_t caret = ins.caretOffset;
    bool crlf = e_->GetEOLMode() == wxSTC_EOL_CRLF;
    for (size_t i = 0; i < ins.text.size(); ++i) {
      // Outside CRLF mode the "\r" of each pair is dropped, and the caret moves back by one for
      // each dropped before it. "a\r\nb" with caret offset 4 becomes "a\nb" with offset 3.
      if (!crlf && ins.text[i] == '\r' && i + 1 < ins.text.size() && ins.text[i + 1] == '\n') {
        if (i < ins.caretOffset) --caret;
        continue;
      }
      out += ins.text[i];
    }
    int base = e_->PositionFromLine(line);
    e_->SetTargetStart(base + s);
    e_->SetTargetEnd(base + end);
    // The raw form takes bytes and a byte count, which matches s, end and the caret offset. A
    // target replacement does not place the caret, hence GotoPos.
    e_->ReplaceTargetRaw(out.data(), static_cast<int>(out.size()));
    e_->GotoPos(base + s + static_cast<int>(caret));
  }

  void showTip() {
    EditorAnalysis &a = editorAnalysis();
    int line = caretLine(), col = caretColumn();
    // On failure a tip still on show is taken down, so that it does not describe a call the caret
    // has left.
    if (!tip_.start(lines(line, line), line, col, a.model.symbols, symbols(), a.text)) {
      if (e_->CallTipActive()) e_->CallTipCancel();
      marked_.clear();
      return;
    }
    // Kept so that later redraws appear at the same place while the caret moves on through the
    // arguments.
    tipPos_ = e_->GetCurrentPos();
    hover_.clear();
    hideSymbolPopup();
    e_->CallTipShow(tipPos_, toWx(shownTip()));
    mark();
  }

  /* the tip as the control shows it: with the arrows that step through the
     overloads when the name has more than one */
  std::string shownTip() const { return arrows() + tip_.text; }
  // Bytes 1 and 2 are drawn by Scintilla as an up and a down arrow. overloads counts those beyond
  // the first, so 0 means a single form and no arrows.
  std::string arrows() const { return tip_.overloads > 0 ? "\001\002 " : ""; }

  /* a click on the tip's arrows: the previous or the next overload (round) */
  void onTipClick(wxStyledTextEvent &ev) {
    // The control reports 1 for the up arrow, 2 for the down arrow and 0 for a click elsewhere on
    // the tip.
    if (!tip_.open || tip_.overloads <= 0 || (ev.GetPosition() != 1 && ev.GetPosition() != 2)) return;
    int n = tip_.overloads + 1;
    // Adding n - 1 steps back without going negative. With n = 3, up from 0 gives 2 % 3 = 2, and
    // down from 2 gives 3 % 3 = 0.
    int shown = (tip_.overload + (ev.GetPosition() == 1 ? n - 1 : 1)) % n;
    EditorAnalysis &a = editorAnalysis();
    int line = caretLine(), col = caretColumn();
    if (!tip_.update(lines(tip_.anchorLine, std::max(line, tip_.anchorLine)), line, col, shown,
                     a.model.symbols, symbols(), a.text)) {
      e_->CallTipCancel();
      marked_.clear();
      return;
    }
    e_->CallTipShow(tipPos_, toWx(shownTip()));
    mark();
  }

  void mark() {
    size_t a = 0, b = 0;
    // The span is in bytes of the tip without arrows. With arrows, three characters come first, so
    // an ASCII span of 5 to 8 is highlighted at 8 to 11.
    if (argumentSpan(tip_.text, tip_.argument, &a, &b)) {
      // the control counts characters of the tip
      int ca = static_cast<int>(toWx(arrows() + tip_.text.substr(0, a)).length());
      int cb = static_cast<int>(toWx(arrows() + tip_.text.substr(0, b)).length());
      e_->CallTipSetHighlight(ca, cb);
      marked_ = tip_.text.substr(a, b - a);
    } else {
      e_->CallTipSetHighlight(0, 0);
      marked_.clear();
    }
  }

  void onUpdateUi(wxStyledTextEvent &ev) {
    ev.Skip();
    if (!tip_.open) return;
    // The control can cancel its tip by itself; the tip's own state is brought into line here.
    if (!e_->CallTipActive()) {
      tip_.close();
      marked_.clear();
      return;
    }
    EditorAnalysis &a = editorAnalysis();
    int line = caretLine(), col = caretColumn();
    std::string before = tip_.text;
    if (!tip_.update(lines(tip_.anchorLine, std::max(line, tip_.anchorLine)), line, col, tip_.overload,
                     a.model.symbols, symbols(), a.text)) {
      e_->CallTipCancel();
      marked_.clear();
      return;
    }
    // Shown again only when the text differs, but marked each time, because a typed comma changes
    // the argument and not the text.
    if (tip_.text != before) e_->CallTipShow(tipPos_, toWx(shownTip()));
    mark();
  }

  /* the hover text of the word under the mouse */
  void onDwell(wxStyledTextEvent &ev) {
    int pos = ev.GetPosition();
    // The position is negative when the mouse is not over text. The hover text also gives way to
    // the list, the code tip and the right-click menu.
    if (pos < 0 || list_.isOpen() || e_->CallTipActive() || e_->contextMenuShowing()) return;
    int a = e_->WordStartPosition(pos, true), b = e_->WordEndPosition(pos, true);
    if (a >= b) return;
    std::string word = fromWx(e_->GetTextRange(a, b));
    EditorAnalysis &an = editorAnalysis();
    SymbolTipSources src;
    src.symbols = &symbols();
    src.modelSymbols = &an.model.symbols;
    src.analysisText = &an.text;
    ModelLookup lookup;
    // Without run control the lookup stays empty and the text can come only from the symbols and
    // the analysis.
    if (RunContext *rc = runContext()) {
      lookup = modelLookup(*rc);
      // The model is loaded when the text is asked for, not when the lambda is made.
      lookup.typeText = [rc](int type) { return typeToString(rc->model.load(), type); };
      lookup.valueText = [rc](const std::string &w) {
        RunValueTexts values(*rc);
        return values.evaluateText(w, TextSummary);
      };
    }
    std::string text = symbolPopupText(word, src, lookup);
    if (text.empty()) return;
    // shown without taking the focus or the keys, with the picture of the
    // word's kind when the loaded model knows it
    showSymbolPopup(e_, text, popupPicture(text, lookup), wxGetMousePosition());
    hover_ = text;
  }

  void onDwellEnd(wxStyledTextEvent &ev) {
    ev.Skip();
    // The popup is shared, so it is hidden only when this editor put it up.
    if (!hover_.empty()) hideSymbolPopup();
    hover_.clear();
  }

  EditorCtrl *e_;
  CodeTip tip_;
  int tipPos_ = 0;
  CompletionList list_;
  wxWeakRef<CompletionWindow> window_; /* null once the frame destroyed it */
  std::string marked_, hover_; /* hover_: the text of the hover tip shown */
};

} // namespace

void setAssistSources(const AssistSources &s) { g_sources = s; }

// Built at the first call. Each analysis replaces what all editors complete from, whichever of
// them asked for it.
EditorAnalysis &editorAnalysis() {
  static EditorAnalysis analysis;
  return analysis;
}

// The control takes ownership and deletes any client object it had before.
void attachEditorAssist(EditorCtrl *e) { e->SetClientObject(new EditorAssist(e)); }

// Analyses even when the path is the one analysed last, since the text may have changed since
// then.
void analyseBeforeSave(EditorCtrl *e) {
  if (!e) return;
  RunContext *rc = runContext();
  if (!rc || !modelPath(e->path())) return;
  editorAnalysis().analyse(*rc, fromWx(e->GetText()), e->path());
}

bool completionListOpen(EditorCtrl *e) {
  // The cast gives null for an editor without the helps, which counts as a closed list.
  auto *a = e ? dynamic_cast<EditorAssist *>(e->GetClientObject()) : nullptr;
  return a && a->listOpen();
}

void closeCompletionList(EditorCtrl *e) {
  auto *a = e ? dynamic_cast<EditorAssist *>(e->GetClientObject()) : nullptr;
  if (a) a->closeList();
}

std::string assistTestState(EditorCtrl *active) {
  if (!active) return std::string();
  auto *a = dynamic_cast<EditorAssist *>(active->GetClientObject());
  return a ? a->state() : std::string();
}

} // namespace qen
