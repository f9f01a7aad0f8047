/*
 * Builds the run pane's notebook and keeps it in step with a run. Output text arrives through
 * outputAppend and is then styled and marked line by line, while a timer repaints the progress
 * pages from the shared RunProgress object, which the charts and views are attached to. Pages with
 * state live as long as the pane and are moved in and out of the notebook by setTabs; the others
 * are made anew there. User actions leave through callbacks the owner sets, and most of these are
 * tested before use. The destructor detaches the views and charts before it deletes the pages.
 */
#include "run_pane_window.h"
#include "matrix_lists.h"
#include "matrix_pages.h"
#include "matrix_window.h"
#include "progress_charts.h"
#include "settings.h"
#include "shell/wx/popups.h"
#include "shell/wx/wx_text.h"
#include "dialogs.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

namespace qen {

namespace {

// Converts the core's colour record to the toolkit's.
wxColour colourOf(const Rgb &c) { return wxColour(c.r, c.g, c.b); }

/* Output styles are the editor's style numbers 0..20; the value parts of
   trace lines have their own; the position bar is two indicators. */
constexpr int kStyles = 21;
// One past the last line style: the style loop does not overwrite it, and styleLine turns a line
// style of 21 into 0.
constexpr int kValueStyle = 21;
constexpr int kBarRed = 8, kBarGrey = 9;

} // namespace

// The order matters: the progress object exists before the windows that take references to its
// status and tree, and the six charts are attached before setViews and setupCharts run.
RunPaneWindow::RunPaneWindow(wxWindow *parent)
    : wxPanel(parent, wxID_ANY), repaintTimer_(this, 1) {
  book_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM | wxNB_MULTILINE);
  outPage_ = new wxPanel(book_, wxID_ANY);
  clear_ = new wxButton(outPage_, wxID_ANY, "Clear", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  out_ = new wxStyledTextCtrl(outPage_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
  wxFont mono(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE).FaceName("DejaVu Sans Mono"));
  out_->StyleSetFont(wxSTC_STYLE_DEFAULT, mono);
  out_->StyleSetBackground(wxSTC_STYLE_DEFAULT, *wxWHITE);
  // Copies the default style to the others, so the font and background must be set before it and
  // the individual colours after it, or they would be lost.
  out_->StyleClearAll();
  for (int s = 0; s < kStyles; ++s) {
    LineLook l = lineLook(s);
    out_->StyleSetForeground(s, colourOf(l.text));
    out_->StyleSetBackground(s, colourOf(l.background));
  }
  LineLook trace = lineLook(16);
  out_->StyleSetForeground(kValueStyle, colourOf(trace.valueText));
  out_->StyleSetBackground(kValueStyle, *wxWHITE);
  out_->StyleSetBold(kValueStyle, true);
  out_->IndicatorSetStyle(kBarRed, wxSTC_INDIC_COMPOSITIONTHICK);
  out_->IndicatorSetForeground(kBarRed, wxColour(0xC0, 0, 0));
  out_->IndicatorSetStyle(kBarGrey, wxSTC_INDIC_COMPOSITIONTHICK);
  out_->IndicatorSetForeground(kBarGrey, wxColour(0xC8, 0xC8, 0xC8));
  out_->SetCodePage(wxSTC_CP_UTF8);
  // With the container lexer the control colours nothing by itself; styleLine does it, and the
  // style request event is bound to an empty handler below.
  out_->SetLexer(wxSTC_LEX_CONTAINER);   /* styles are ours, set as lines arrive */
  out_->SetTabWidth(8);
  out_->SetUseTabs(true);
  out_->SetMarginWidth(0, 0);
  out_->SetMarginType(1, wxSTC_MARGIN_SYMBOL);
  out_->SetMarginWidth(1, 12);
  // The mask lets markers 0 to 7 into this margin, one for each bit of the marker byte.
  out_->SetMarginMask(1, 0xFF);
  out_->SetReadOnly(true);
  /* a double click takes an error code such as "E-1100" whole */
  out_->SetWordChars("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
  out_->SetWrapMode(wxSTC_WRAP_NONE);
  // Output only grows or is cleared, so no undo history piles up during long runs.
  out_->SetUndoCollection(false);
  // the marker byte of an output line: one small mark per bit
  static const unsigned char kMarkColours[8][3] = {
    {0, 0, 0}, {220, 0, 0}, {0, 0, 220}, {0, 160, 0}, {90, 90, 90}, {140, 90, 0}, {0, 140, 140}, {120, 0, 160}};
  for (int bit = 0; bit < 8; ++bit) {
    const unsigned char *c = kMarkColours[bit];
    // The marker number equals the bit number, which outputMarkLine relies on.
    out_->MarkerDefine(bit, wxSTC_MARK_SMALLRECT, wxColour(c[0], c[1], c[2]), wxColour(c[0], c[1], c[2]));
  }
  typeHere_ = new wxStaticText(outPage_, wxID_ANY, "Type here: ");
  input_ = new wxTextCtrl(outPage_, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  auto *row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(typeHere_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  row->Add(input_, 1, wxEXPAND | wxLEFT, 2);
  auto *col = new wxBoxSizer(wxVERTICAL);
  col->Add(clear_, 0, wxALL, 2);
  col->Add(out_, 1, wxEXPAND);
  col->Add(row, 0, wxEXPAND | wxTOP, 2);
  outPage_->SetSizer(col);
  book_->AddPage(outPage_, "Output/Input", true);
  userGraphPage_ = new UserGraphPage(book_);
  userGraph_ = userGraphPage_->graph();
  // A child of the notebook but not yet a tab: it stays hidden until setTabs adds it. The progress
  // pages below are treated the same way.
  userGraphPage_->Hide();
  // the optimizer's progress pages, kept across runs like the user graph
  progress_ = std::make_shared<RunProgress>();
  stats_ = new StatsWindow(book_, progress_->status);
  objective_ = new TwoChartPage(book_, false);
  mipSearch_ = new TwoChartPage(book_, true);
  slp_ = new TwoChartPage(book_, false);
  slp_->showHalves();
  treePage_ = new BbTreePage(book_, progress_->tree);
  tree_ = treePage_->tree();
  for (wxWindow *w : {static_cast<wxWindow *>(stats_), static_cast<wxWindow *>(objective_),
                      static_cast<wxWindow *>(mipSearch_), static_cast<wxWindow *>(slp_), static_cast<wxWindow *>(treePage_)})
    w->Hide();
  // Which chart is upper and which lower has to agree with repaintChart, which finds the window to
  // repaint from the same control number.
  progress_->attachChart(ChartSimplex, &objective_->upper()->chart());
  progress_->attachChart(ChartBarrier, &objective_->lower()->chart());
  progress_->attachChart(ChartMipGap, &mipSearch_->upper()->chart());
  progress_->attachChart(ChartMipObjective, &mipSearch_->lower()->chart());
  progress_->attachChart(ChartSlp1, &slp_->upper()->chart());
  progress_->attachChart(ChartSlp2, &slp_->lower()->chart());
  progress_->setViews(this);
  progress_->setupCharts();
  // the chart history of the two-chart tabs and their kept splits
  history_.simplex = &objective_->upper()->chart();
  history_.barrier = &objective_->lower()->chart();
  history_.mipGap = &mipSearch_->upper()->chart();
  history_.mipObjective = &mipSearch_->lower()->chart();
  history_.userGraph = &userGraph_->graph();
  {
    SettingsStore store(SettingsStore::keyFile(SettingsStore::kAppKey));
    store.load();
    IDESettingsRecord r;
    if (!r.loadFrom(store)) r.setDefaults();
    for (auto tab : {std::make_pair(objective_, "Objective"), std::make_pair(mipSearch_, "MIP search")}) {
      TwoChartPage *page = tab.first;
      // A string of its own, copied into each lambda, since the callbacks run long after this loop
      // has ended.
      std::string name = tab.second;
      page->setSplit(storedSplit(r, name));
      page->historyEntries = [this, name] { return history_.entries(name); };
      page->onHistoryChosen = [this, name](int i, const std::string &text) { chooseHistory(name, i, text); };
      page->onSplitReleased = [this, name](int percent) { keepSplit(name, percent); };
      // The page's constructor filled the selector before historyEntries was set, so it is filled
      // again with the real titles.
      page->refillHistory();
    }
  }
  userGraphPage_->historyEntries = [this] { return history_.entries("User graph"); };
  userGraphPage_->onHistoryChosen = [this](int i, const std::string &text) { chooseHistory("User graph", i, text); };
  userGraphPage_->refillHistory();
  auto *s = new wxBoxSizer(wxVERTICAL);
  s->Add(book_, 1, wxEXPAND);
  SetSizer(s);
  enableConsoleInput(false);

  input_->Bind(wxEVT_TEXT_ENTER, &RunPaneWindow::onInputEnter, this);
  clear_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { clearOutput(); });
  out_->Bind(wxEVT_STC_UPDATEUI, &RunPaneWindow::onOutputUpdate, this);
  out_->Bind(wxEVT_CONTEXT_MENU, &RunPaneWindow::onOutputMenu, this);
  out_->UsePopUp(wxSTC_POPUP_NEVER);
  // the output is read-only and its styles are set as lines arrive
  out_->Bind(wxEVT_STC_STYLENEEDED, [](wxStyledTextEvent &) {});
  // The id 1 is the one given to repaintTimer_ in the initializer list.
  Bind(wxEVT_TIMER, &RunPaneWindow::onTimer, this, 1);
  // F1: the context help of the focused control at the mouse
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &k) {
    // Other keys, and F1 with a modifier, are skipped so that they still reach the focused
    // control. Plain F1 is consumed even where there is no help text.
    if (k.GetKeyCode() != WXK_F1 || k.GetModifiers() != wxMOD_NONE) {
      k.Skip();
      return;
    }
    std::string text = runPaneHelpText(helpControlOf(wxWindow::FindFocus()), selectedTab());
    if (!text.empty()) showTextPopup(this, wxs(text), wxGetMousePosition());
  });
  // a chart tab shown lists the titles saved so far
  book_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent &e) {
    e.Skip();
    int at = e.GetSelection();
    // The event can carry no selection (-1), so the index is checked before the page is fetched.
    wxWindow *page = at >= 0 && at < static_cast<int>(book_->GetPageCount()) ? book_->GetPage(static_cast<size_t>(at)) : nullptr;
    if (page == objective_) objective_->refillHistory();
    if (page == mipSearch_) mipSearch_->refillHistory();
    if (page == userGraphPage_) userGraphPage_->refillHistory();
  });
}

void RunPaneWindow::chooseHistory(const std::string &tab, int index, const std::string &text) {
  // Without an executing callback the pane counts as not running.
  switch (history_.choose(tab, index, text, executing && executing())) {
  case ChartHistorySelector::Refused:
    Dialogs::showMessageBox(this, kHistoryDuringRun, BoxError, ButtonsOk);
    break;
  case ChartHistorySelector::Switched:
    // The switch may concern either two-chart tab, so the four charts are offered for repainting;
    // repaintChart passes over those not on screen.
    for (int c : {ChartSimplex, ChartBarrier, ChartMipGap, ChartMipObjective}) repaintChart(c);
    if (tab == "User graph") userGraph_->Refresh(false);
    break;
  case ChartHistorySelector::Nothing: break;
  }
}

void RunPaneWindow::saveUserGraph(const std::string &title) {
  userGraph_->graph().saveHistory(title);
  // Lists the new title at once instead of at the next drop-down.
  userGraphPage_->refillHistory();
}

// Reads the whole record, changes one split and writes it back, so settings saved elsewhere since
// the pane was built are not overwritten with old values.
void RunPaneWindow::keepSplit(const std::string &tab, int percent) {
  // the record keeps its other fields; a missing one starts from the defaults
  SettingsStore store(SettingsStore::keyFile(SettingsStore::kAppKey));
  store.load();
  IDESettingsRecord r;
  if (!r.loadFrom(store)) r.setDefaults();
  storeSplit(r, tab, percent);
  r.saveTo(store);
  store.save();
}

RunPaneWindow::~RunPaneWindow() {
  repaintTimer_.Stop();
  // The progress object is shared and may outlive the pane, so it must drop its pointers to the
  // pane and to the charts before these are destroyed.
  progress_->setViews(nullptr);
  for (int c : {ChartSimplex, ChartBarrier, ChartMipGap, ChartMipObjective, ChartSlp1, ChartSlp2})
    progress_->attachChart(c, nullptr);
  // the pages go before the progress object they paint
  for (wxWindow *w : {static_cast<wxWindow *>(stats_), static_cast<wxWindow *>(objective_),
                      static_cast<wxWindow *>(mipSearch_), static_cast<wxWindow *>(slp_), static_cast<wxWindow *>(treePage_)}) {
    // RemovePage only detaches the window, hence the explicit delete. Left to the base class, the
    // pages would be destroyed after the members, with progress_ already released.
    if (book_->FindPage(w) != wxNOT_FOUND) book_->RemovePage(static_cast<size_t>(book_->FindPage(w)));
    delete w;
  }
}

int RunPaneWindow::helpControlOf(wxWindow *w) const {
  if (w == out_) return HelpOutput;
  if (w == input_) return HelpInput;
  if (w == typeHere_) return HelpInputLabel;
  if (w == clear_) return HelpClear;
  if (w == book_) return HelpTabs;
  // Focus may sit on a child deep inside a matrix page, so the parents are searched up to the pane
  // itself. With no focused window the result is HelpNone.
  for (; w && w != this; w = w->GetParent())
    if (dynamic_cast<MatrixWindow *>(w)) return HelpMatrix;
  return HelpNone;
}

// Maps a tab title to its permanent page. Null tells setTabs to have a page made.
wxWindow *RunPaneWindow::keptPage(const std::string &tab) const {
  if (tab == "Output/Input") return outPage_;
  if (tab == "User graph") return userGraphPage_;
  if (tab == "Stats") return stats_;
  if (tab == "Objective") return objective_;
  if (tab == "MIP search") return mipSearch_;
  if (tab == "SLP") return slp_;
  if (tab == "BB tree") return treePage_;
  return nullptr;
}

void RunPaneWindow::repaintChart(int control) {
  // An unknown control number gives no page and is ignored.
  TwoChartPage *page = control == ChartSimplex || control == ChartBarrier ? objective_
                       : control == ChartMipGap || control == ChartMipObjective ? mipSearch_
                       : control == ChartSlp1 || control == ChartSlp2 ? slp_ : nullptr;
  if (!page) return;
  ChartWindow *w = control == ChartSimplex || control == ChartMipGap || control == ChartSlp1 ? page->upper() : page->lower();
  // Repaints without erasing first, which avoids flicker; a chart on an unselected tab is left
  // alone and paints when it is shown.
  if (w->IsShownOnScreen()) w->Refresh(false);
}

void RunPaneWindow::repaintTree() {
  if (tree_->IsShownOnScreen()) tree_->Refresh(false);
}

void RunPaneWindow::repaintStats() {
  if (stats_->IsShownOnScreen()) stats_->Refresh(false);
}

int RunPaneWindow::outputLineCount() const { return out_->GetLineCount(); }

void RunPaneWindow::outputAppend(const std::string &text) {
  // Read-only blocks changes made by the program too, so it is lifted just for the append.
  out_->SetReadOnly(false);
  // The raw call takes UTF-8 bytes as they are, matching the code page set in the constructor.
  out_->AppendTextRaw(text.data(), static_cast<int>(text.size()));
  out_->SetReadOnly(true);
}

// Colours a line that is already in the control. The control's positions count bytes, and the text
// is parsed as UTF-8, so offsets found in it can be added to the line's start.
void RunPaneWindow::styleLine(int line, int style) {
  int from = out_->PositionFromLine(line), to = out_->GetLineEndPosition(line);
  if (to <= from) return;
  // An unknown style is painted as style 0.
  int s = style >= 0 && style < kStyles ? style : 0;
  out_->StartStyling(from);
  out_->SetStyling(to - from, s);
  // Only these two styles can have a position bar, and only 16 has value parts.
  if (style != 16 && style != 17) return;
  std::string text = utf8(out_->GetLine(line));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (style == 16)
    for (const TextPart &p : traceParts(text))
      if (p.value) {
        // Painted over the line's base style, so this has to follow the SetStyling of the whole
        // line.
        out_->StartStyling(from + static_cast<int>(p.start));
        out_->SetStyling(static_cast<int>(p.length), kValueStyle);
      }
  TraceBar bar = traceBar(text, style, files_);
  if (!bar.shown) return;
  // For a line at 100 with nameStart 4, nameLength 10 and redLength 3, red covers positions 104 to
  // 106 and grey 107 to 113.
  int at = from + static_cast<int>(bar.nameStart);
  out_->SetIndicatorCurrent(kBarRed);
  out_->IndicatorFillRange(at, static_cast<int>(bar.redLength));
  out_->SetIndicatorCurrent(kBarGrey);
  out_->IndicatorFillRange(at + static_cast<int>(bar.redLength), static_cast<int>(bar.nameLength - bar.redLength));
}

void RunPaneWindow::outputMarkLine(int line, unsigned markerByte, int style) {
  if (line < 0 || line >= out_->GetLineCount()) return;
  // A marker byte of 5 sets markers 0 and 2.
  for (int bit = 0; bit < 8; ++bit)
    if (markerByte & (1u << bit)) out_->MarkerAdd(line, bit);
  // the style code is the line's data
  out_->SetLineState(line, style);
  styleLine(line, style);
}

void RunPaneWindow::outputScrollToEnd() {
  int last = out_->GetLineCount() - 1;
  out_->ScrollToLine(std::max(0, last - out_->LinesOnScreen() + 1));
}

void RunPaneWindow::outputFindNext() {
  if (search_.empty()) return;
  // Starts behind the selection, so repeating the search moves on to the next match. It does not
  // wrap, and without a match the selection stays.
  out_->SetTargetStart(out_->GetSelectionEnd());
  out_->SetTargetEnd(out_->GetLength());
  // No flags: case is ignored and parts of words match.
  out_->SetSearchFlags(0);
  // A successful search moves the target to the match, which is then selected.
  if (out_->SearchInTarget(wxs(search_)) >= 0) {
    out_->SetSelection(out_->GetTargetStart(), out_->GetTargetEnd());
    out_->EnsureCaretVisible();
  }
}

void RunPaneWindow::refresh() {
  Refresh();
  // Paints now instead of waiting for the event loop.
  Update();
}

// Rebuilds the notebook: pages are detached, the temporary ones destroyed, and the wanted tabs
// added in the given order. Pointers to matrix or module pages from before the call are not to be
// used after it.
void RunPaneWindow::setTabs(const std::vector<std::string> &tabs, int selected) {
  // the output, progress and user-graph pages are kept; the pages of the
  // other tabs are made anew
  while (book_->GetPageCount() > 0) book_->RemovePage(0);
  std::vector<wxWindow *> spare;
  for (wxWindow *w : book_->GetChildren())
    if (w != outPage_ && w != userGraphPage_ && w != stats_ && w != objective_ && w != mipSearch_ && w != slp_ && w != treePage_)
      spare.push_back(w);
  // Collected first and destroyed here, because destroying a child changes the list being walked.
  for (wxWindow *w : spare) w->Destroy();
  for (size_t i = 0; i < tabs.size(); ++i) {
    wxWindow *page = keptPage(tabs[i]);
    // The kept page comes first, then the module views' page, then a matrix page. An empty panel
    // is the last resort, so that tab numbers always match the positions in `tabs`.
    if (!page && makeModulePage) page = makeModulePage(book_, tabs[i]);
    if (!page) page = makeMatrixPage(book_, tabs[i]);
    if (!page) page = new wxPanel(book_, wxID_ANY);
    book_->AddPage(page, wxs(tabs[i]), static_cast<int>(i) == selected);
  }
  // a page's window stays shown, whichever tab is selected (the toolkit hides
  // the tab of a hidden page)
  for (wxWindow *w : {static_cast<wxWindow *>(outPage_), static_cast<wxWindow *>(userGraphPage_), static_cast<wxWindow *>(stats_),
                      static_cast<wxWindow *>(objective_), static_cast<wxWindow *>(mipSearch_),
                      static_cast<wxWindow *>(slp_), static_cast<wxWindow *>(treePage_)})
    w->Show(book_->FindPage(w) != wxNOT_FOUND);
}

int RunPaneWindow::selectedTab() const { return book_->GetSelection(); }

std::string RunPaneWindow::tabText(int index) const {
  // Covers the -1 selectedTab gives when no tab is selected; the text is then empty.
  if (index < 0 || index >= static_cast<int>(book_->GetPageCount())) return std::string();
  return utf8(book_->GetPageText(static_cast<size_t>(index)));
}

void RunPaneWindow::solutionsChanged(const ProblemSnapshot &run) {
  // the run's snapshot becomes the one the matrix and solutions pages show
  if (&run != &matrixResults().snapshot) matrixResults().showSolutions(run);
  for (size_t i = 0; i < book_->GetPageCount(); ++i) solutionsShown(book_->GetPage(i));
}

void RunPaneWindow::treeHighlighter(bool on) {
  treeHighlighter_ = on;
  if (on) treePage_->refreshHighlighter();
  else treePage_->disableHighlighter();
}

void RunPaneWindow::enableHighlighterControl(bool on) { treePage_->enableHighlighter(on); }

void RunPaneWindow::matrixChanged() {
  for (size_t i = 0; i < book_->GetPageCount(); ++i) matrixShown(book_->GetPage(i));
}

void RunPaneWindow::showTab(int index) {
  // Only lays the page out again; it does not select the tab.
  if (index >= 0 && index < static_cast<int>(book_->GetPageCount())) book_->GetPage(index)->Layout();
}

void RunPaneWindow::startRunTimers() {
  userGraph_->resetGraph();  // every run starts with a fresh user graph
  // Twice a second; each tick goes to onTimer.
  repaintTimer_.Start(500);
  if (onRunTimers) onRunTimers(true);
}

void RunPaneWindow::stopRunTimers() {
  // The timer stops first, and the repaints below then show what changed since its last tick.
  repaintTimer_.Stop();
  userGraph_->runEnded();
  // the progress pages as the run left them
  repaintStats();
  repaintTree();
  for (int c : {ChartSimplex, ChartBarrier, ChartMipGap, ChartMipObjective, ChartSlp1, ChartSlp2}) repaintChart(c);
  // the charts the run saved are listed
  objective_->refillHistory();
  mipSearch_->refillHistory();
  // Told last, when the pane already shows the final state.
  if (onRunTimers) onRunTimers(false);
}

void RunPaneWindow::onTimer(wxTimerEvent &) {
  // the progress pages follow the run: the one shown repaints
  repaintStats();
  repaintTree();
  for (int c : {ChartSimplex, ChartBarrier, ChartMipGap, ChartMipObjective, ChartSlp1, ChartSlp2}) repaintChart(c);
  if (onRepaintTimer) onRepaintTimer();
}

void RunPaneWindow::enableConsoleInput(bool on) {
  typeHere_->Enable(on);
  input_->Enable(on);
  // Old text is cleared and the focus moved only when input is wanted, and after Enable, since a
  // disabled control cannot take the focus.
  if (on) {
    input_->Clear();
    input_->SetFocus();
  }
}

bool RunPaneWindow::consoleInputEnabled() const { return input_->IsEnabled(); }

void RunPaneWindow::clearOutput() {
  out_->SetReadOnly(false);
  out_->ClearAll();
  out_->MarkerDeleteAll(-1);
  out_->SetReadOnly(true);
  // Forgets the line last reported, so that a click on a line with the same number in new output
  // is reported again.
  lastCaretLine_ = -1;
}

void RunPaneWindow::onOutputMenu(wxContextMenuEvent &e) {
  // "Copy" (greyed without a selection), "Find..." and "Select All"
  enum { Copy = 1, Find, SelectAll };
  wxMenu menu;
  menu.Append(Copy, "&Copy");
  menu.Append(Find, "&Find...");
  menu.Append(SelectAll, "&Select All");
  menu.Enable(Copy, out_->GetSelectionStart() != out_->GetSelectionEnd());
  // A menu opened from the keyboard has no mouse position and appears at the control's top left
  // corner.
  wxPoint at = e.GetPosition() == wxDefaultPosition ? wxPoint(0, 0) : out_->ScreenToClient(e.GetPosition());
  // Closing the menu without a choice gives none of the three ids and ends in the default case.
  int chosen = out_->GetPopupMenuSelectionFromUser(menu, at + wxPoint(5, 5));
  switch (chosen) {
  case Copy: out_->Copy(); break;
  case SelectAll: out_->SelectAll(); break;
  case Find: {
    out_->SetFocus();
    wxString what = wxGetTextFromUser("Find what:", "Find", wxs(search_), this);
    if (!what.empty()) {
      // Remembered as the proposal for the next search; a cancelled or empty entry keeps the
      // former one.
      search_ = utf8(what);
      outputFindNext();
    }
    out_->SetFocus();
    break;
  }
  default: break;
  }
}

void RunPaneWindow::onInputEnter(wxCommandEvent &) {
  // taken: the core echoed it, woke the model and disabled the line, which empties
  if (onEnter && onEnter(utf8(input_->GetValue()))) input_->Clear();
}

void RunPaneWindow::onOutputUpdate(wxStyledTextEvent &e) {
  e.Skip();
  // This event also comes for scrolling and content changes, which do not move the caret by
  // themselves.
  if (!(e.GetUpdated() & wxSTC_UPDATE_SELECTION)) return;
  int line = out_->LineFromPosition(out_->GetCurrentPos());
  // Moving within a line reports nothing; the handler hears of a line once until the caret goes to
  // another.
  if (line == lastCaretLine_) return;
  lastCaretLine_ = line;
  if (!onOutputLine) return;
  std::string text = utf8(out_->GetLine(line));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // the handler may activate an editor: not from inside the control's own update
  int style = out_->GetLineState(line);
  // Text and style are copied because the output may have changed by then, and the callback is
  // tested again because it may have been removed meanwhile.
  CallAfter([this, text, style] { if (onOutputLine) onOutputLine(text, style); });
}

} // namespace qen
