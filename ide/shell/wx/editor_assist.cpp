#include "editor_assist.h"

#include <sstream>

#include <wx/app.h>

#include "completion.h"
#include "editor.h"
#include "editor_analysis.h"
#include "run_context.h"
#include "symbol_tips.h"
#include "value_text.h"

namespace qen {

namespace {

AssistSources g_sources;
const std::map<std::string, std::string> kNoSymbols;

const std::map<std::string, std::string> &symbols() {
  return g_sources.symbols ? *g_sources.symbols : kNoSymbols;
}
RunContext *runContext() { return g_sources.runContext ? g_sources.runContext() : nullptr; }

bool modelPath(const std::string &path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (auto &c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return ext == ".vrl";
}

/* The completion list separates its items with a character no item holds. */
constexpr char kItemSeparator = '\x1e';
constexpr char kTypeSeparator = '\x1f';

class EditorAssist : public wxClientData {
public:
  explicit EditorAssist(EditorCtrl *e) : e_(e) {
    e_->AutoCompSetSeparator(kItemSeparator);
    e_->AutoCompSetTypeSeparator(kTypeSeparator);
    e_->AutoCompSetIgnoreCase(true);
    e_->AutoCompSetOrder(wxSTC_ORDER_PERFORMSORT);
    e_->AutoCompSetAutoHide(true);
    e_->AutoCompSetDropRestOfWord(false);
    e_->AutoCompSetMaxHeight(12);
    e_->SetMouseDwellTime(500);
    e_->Bind(wxEVT_KEY_DOWN, &EditorAssist::onKey, this);
    e_->Bind(wxEVT_STC_CHARADDED, &EditorAssist::onChar, this);
    e_->Bind(wxEVT_CHAR, &EditorAssist::onCharEvent, this);
    e_->Bind(wxEVT_STC_UPDATEUI, &EditorAssist::onUpdateUi, this);
    e_->Bind(wxEVT_STC_DWELLSTART, &EditorAssist::onDwell, this);
    e_->Bind(wxEVT_STC_DWELLEND, &EditorAssist::onDwellEnd, this);
    e_->Bind(wxEVT_STC_CALLTIP_CLICK, &EditorAssist::onTipClick, this);
    e_->Bind(wxEVT_STC_AUTOCOMP_SELECTION, &EditorAssist::onListChoice, this);
    e_->Bind(wxEVT_SET_FOCUS, &EditorAssist::onFocus, this);
  }

  std::string state() const {
    std::ostringstream o;
    o << "codetip=" << (e_->CallTipActive() ? 1 : 0) << " " << tip_.argument << " " << marked_ << "|"
      << oneLine(tip_.text) << "\n";
    o << "codetipoverload=" << tip_.overload << " " << tip_.overloads << "\n";
    o << "hovertip=" << (!hover_.empty() && e_->CallTipActive() ? oneLine(hover_) : std::string()) << "\n";
    o << "autocomp=" << (e_->AutoCompActive() ? 1 : 0) << " " << listItems_ << "\n";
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
  int caretColumn() const { return e_->GetCurrentPos() - e_->PositionFromLine(caretLine()); }

  /* lines from..to of the text at their indexes (the others empty) */
  std::vector<std::string> lines(int from, int to) const {
    std::vector<std::string> v(static_cast<size_t>(to + 1));
    for (int l = std::max(0, from); l <= to; ++l) v[static_cast<size_t>(l)] = e_->lineText(l);
    return v;
  }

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

  void onKey(wxKeyEvent &ev) {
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
    if (ev.GetUnicodeKey() == '(' && e_->AutoCompActive()) {
      e_->AutoCompCancel();
      showTip();
      return;
    }
    ev.Skip();
  }

  void onChar(wxStyledTextEvent &ev) {
    int c = ev.GetKey();
    if (c > 255) return;
    TypedCharActions a = typedCharActions(static_cast<char>(c), e_->AutoCompActive(), caretColumn());
    if (a.destroyList && e_->AutoCompActive()) e_->AutoCompCancel();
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
    if (!text.empty() && col > 0 && text[static_cast<size_t>(col) - 1] == '.') {
      std::string ident = recordIdentifierBeforeDot(text, col);
      std::vector<std::string> fields =
          recordFieldItems(a.model.identRecordTypes, a.model.recordFields, ident);
      if (fields.empty()) return;
      show(fields, 0);
      return;
    }
    std::vector<std::string> items = completionItems(symbols(), a.model.symbols);
    if (items.empty()) return;
    int start = col;
    std::string word;
    int s = 0, end = 0;
    if (wordSelectionBeforeCaret(text, col, &s, &end) && end == col) {
      start = s;
      word = text.substr(static_cast<size_t>(s), static_cast<size_t>(end - s));
    }
    int unique = word.empty() ? -1 : uniquePrefixItem(items, word);
    if (unique >= 0) {
      insert(items[static_cast<size_t>(unique)], InsertMode::DoubleClick);
      return;
    }
    show(items, col - start);
  }

  void show(const std::vector<std::string> &items, int typed) {
    std::string list;
    for (const std::string &i : items) {
      if (i.empty() || i.find(kItemSeparator) != std::string::npos) continue;
      if (!list.empty()) list += kItemSeparator;
      list += i;
    }
    listItems_ = std::to_string(items.size());
    e_->AutoCompShow(typed, toWx(list));
  }

  void onListChoice(wxStyledTextEvent &ev) {
    std::string item = fromWx(ev.GetText());
    e_->AutoCompCancel();
    int how = ev.GetListCompletionMethod();
    InsertMode mode = how == wxSTC_AC_TAB || how == wxSTC_AC_NEWLINE ? InsertMode::TabOrReturn
                                                                      : InsertMode::DoubleClick;
    insert(item, mode);
  }

  /* The item replaces the word before the caret; "|" places the caret,
     "@" breaks the line (the editor's own line end). */
  void insert(const std::string &item, InsertMode mode) {
    int line = caretLine(), col = caretColumn();
    std::string text = e_->lineText(line);
    int s = col, end = col;
    if (!wordSelectionBeforeCaret(text, col, &s, &end)) s = end = col;
    Insertion ins = prepareInsertion(item, mode, text.substr(0, static_cast<size_t>(s)));
    std::string out;
    size_t caret = ins.caretOffset;
    bool crlf = e_->GetEOLMode() == wxSTC_EOL_CRLF;
    for (size_t i = 0; i < ins.text.size(); ++i) {
      if (!crlf && ins.text[i] == '\r' && i + 1 < ins.text.size() && ins.text[i + 1] == '\n') {
        if (i < ins.caretOffset) --caret;
        continue;
      }
      out += ins.text[i];
    }
    int base = e_->PositionFromLine(line);
    e_->SetTargetStart(base + s);
    e_->SetTargetEnd(base + end);
    e_->ReplaceTargetRaw(out.data(), static_cast<int>(out.size()));
    e_->GotoPos(base + s + static_cast<int>(caret));
  }

  void showTip() {
    EditorAnalysis &a = editorAnalysis();
    int line = caretLine(), col = caretColumn();
    if (!tip_.start(lines(line, line), line, col, a.model.symbols, symbols(), a.text)) {
      if (e_->CallTipActive()) e_->CallTipCancel();
      marked_.clear();
      return;
    }
    tipPos_ = e_->GetCurrentPos();
    hover_.clear();
    e_->CallTipShow(tipPos_, toWx(shownTip()));
    mark();
  }

  /* the tip as the control shows it: with the arrows that step through the
     overloads when the name has more than one */
  std::string shownTip() const { return arrows() + tip_.text; }
  std::string arrows() const { return tip_.overloads > 0 ? "\001\002 " : ""; }

  /* a click on the tip's arrows: the previous or the next overload (round) */
  void onTipClick(wxStyledTextEvent &ev) {
    if (!tip_.open || tip_.overloads <= 0 || (ev.GetPosition() != 1 && ev.GetPosition() != 2)) return;
    int n = tip_.overloads + 1;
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
    if (tip_.text != before) e_->CallTipShow(tipPos_, toWx(shownTip()));
    mark();
  }

  /* the hover text of the word under the mouse */
  void onDwell(wxStyledTextEvent &ev) {
    int pos = ev.GetPosition();
    if (pos < 0 || e_->AutoCompActive() || e_->CallTipActive()) return;
    int a = e_->WordStartPosition(pos, true), b = e_->WordEndPosition(pos, true);
    if (a >= b) return;
    std::string word = fromWx(e_->GetTextRange(a, b));
    EditorAnalysis &an = editorAnalysis();
    SymbolTipSources src;
    src.symbols = &symbols();
    src.modelSymbols = &an.model.symbols;
    src.analysisText = &an.text;
    ModelLookup lookup;
    if (RunContext *rc = runContext()) {
      lookup = modelLookup(*rc);
      lookup.typeText = [rc](int type) { return typeToString(rc->model.load(), type); };
      lookup.valueText = [rc](const std::string &w) {
        RunValueTexts values(*rc);
        return values.evaluateText(w, TextSummary);
      };
    }
    std::string text = symbolPopupText(word, src, lookup);
    if (text.empty()) return;
    // the control's tip window: shown without taking the focus or the keys
    e_->CallTipShow(a, toWx(text));
    hover_ = text;
  }

  void onDwellEnd(wxStyledTextEvent &ev) {
    ev.Skip();
    if (!hover_.empty() && !tip_.open && e_->CallTipActive()) e_->CallTipCancel();
    hover_.clear();
  }

  EditorCtrl *e_;
  CodeTip tip_;
  int tipPos_ = 0;
  std::string marked_, listItems_, hover_; /* hover_: the text of the hover tip shown */
};

} // namespace

void setAssistSources(const AssistSources &s) { g_sources = s; }

EditorAnalysis &editorAnalysis() {
  static EditorAnalysis analysis;
  return analysis;
}

void attachEditorAssist(EditorCtrl *e) { e->SetClientObject(new EditorAssist(e)); }

void analyseBeforeSave(EditorCtrl *e) {
  if (!e) return;
  RunContext *rc = runContext();
  if (!rc || !modelPath(e->path())) return;
  editorAnalysis().analyse(*rc, fromWx(e->GetText()), e->path());
}

std::string assistTestState(EditorCtrl *active) {
  if (!active) return std::string();
  auto *a = dynamic_cast<EditorAssist *>(active->GetClientObject());
  return a ? a->state() : std::string();
}

} // namespace qen
