/*
** The matrix optimisation dialog; see matrix_optimise_dialog.h.
*/
#include "matrix_optimise_dialog.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "deploy_codegen.h"
#include "matrix_optimise.h"
#include "matrix_progress.h"
#include "strategy_editor.h"
#include "strategy_editor_ctrl.h"
#include "views/wx/matrix_pages.h"
#include "shell/wx/preview_file_dialog.h"
#include "shell/wx/wait_window.h"
#include "shell/wx/popups.h"
#include "shell/wx/wx_text.h"
#include "dialogs.h"
#include "shell/wx/tool_dialogs.h"

namespace qen {

namespace {


// The size test comes first because the subtraction would wrap round for a string shorter than the
// ending. With "A.LP" and ".lp", the last three characters ".LP" are compared without regard to
// case.
bool endsWithNoCase(const std::string &s, const std::string &e) {
  return s.size() >= e.size() && wxString(s.substr(s.size() - e.size())).IsSameAs(wxString(e), false);
}

/* the dialog's choices, kept by the tool-dialog holder */
MatrixDialogState &state() { return ToolDialogs::held().optimizer; }

/* the worker's sink: every report goes to the GUI thread */
struct WorkerSink : MatrixRunSink {
  // The reports below copy the host and their text into the queued call, so a call still waiting
  // in the queue needs neither this sink nor the caller's string.
  MatrixDialogHost host;
  /* the running strategy's problem: an interrupt asked from the GUI thread
     holds the lock, so the problem cannot be destroyed under it (the run
     gives the problem back before it destroys it) */
  std::mutex currentLock;
  // Read and written only under currentLock; null while no problem can be interrupted.
  TRNSprob current = nullptr;
  // True only when there was a problem and the call on it returned 0. The lock is held during that
  // call, so currentProblem waits until it is over.
  bool interrupt() {
    std::lock_guard<std::mutex> g(currentLock);
    return current && TRNSinterrupt(current, 9) == 0;
  }
  /* the run pane's charts follow the strategy that starts */
  std::function<void(int)> strategyStarted;
  // Unlike the reports below, this is not queued: the function runs at once on the thread that
  // calls it.
  void runStarted(int i) override {
    if (strategyStarted) strategyStarted(i);
  }
  void statusMessage(const std::string &t) override {
    auto h = host;
    wxTheApp->CallAfter([h, t] { if (h.buildMessage) h.buildMessage(t); });
  }
  void outputText(const std::string &t, int style) override {
    auto h = host;
    wxTheApp->CallAfter([h, t, style] { if (h.output) h.output(t, style); });
  }
  /* in order with the reports: the dialog is up while the summary is written */
  void showWait(const std::string &t) override {
    wxTheApp->CallAfter([t] { showFrameWait(t); });
  }
  void closeWait() override {
    wxTheApp->CallAfter([] { closeFrameWait(); });
  }
  void currentProblem(TRNSprob p) override {
    std::lock_guard<std::mutex> g(currentLock);
    current = p;
  }
  void errorBox(const std::string &t) override {
    auto h = host;
    wxTheApp->CallAfter([h, t] { if (h.errorBox) h.errorBox(t); });
  }
};

// The one optimiser run of the program. runMatrixOptimiseDialog fills it, and the sink stays here
// after the run until the next one replaces it.
struct Worker {
  std::thread thread;
  // Set before the thread starts and cleared by the final call queued to the GUI thread, so it
  // also covers the time in which the results are taken over.
  std::atomic<bool> running{false};
  std::unique_ptr<WorkerSink> sink;
  ~Worker() { stop(); }
  // Interrupts first so that the join need not wait for the whole run; the caller is blocked until
  // the thread has ended. With no thread left to join, it does nothing more.
  void stop() {
    if (sink) sink->interrupt();
    if (thread.joinable()) thread.join();
  }
};
Worker &worker() {
  static Worker w;
  return w;
}

class MatrixOptimiseDialog;
// Set as the last step of the dialog's constructor and cleared in its destructor, so the window
// tests reach only a fully built dialog.
MatrixOptimiseDialog *g_open = nullptr;

class MatrixOptimiseDialog : public wxDialog {
public:
  ~MatrixOptimiseDialog() override {
    g_open = nullptr;
    closeTextPopup();
  }
  void setHelpOnKeyword(std::function<void(const std::string &)> f) { helpOnKeyword_ = std::move(f); }
  void setRunOptionsDialog(std::function<void()> f) { runOptions_ = std::move(f); }
  // Writes one "name=value" line per item. Line breaks inside a text are turned into '|', since
  // they would otherwise split an item over several lines.
  std::string testState() const {
    std::ostringstream o;
    wxRect m = more_->GetScreenRect();
    o << "mxmore=" << m.x << " " << m.y << " " << m.width << " " << m.height << "\n";
    wxRect c = checks_[1]->GetScreenRect();
    o << "mxcheck2=" << c.x << " " << c.y << " " << c.width << " " << c.height << " "
      << (checks_[1]->GetValue() ? 1 : 0) << " " << (editors_[1]->IsEnabled() ? 1 : 0) << "\n";
    wxRect f = file_->GetScreenRect();
    o << "mxfile=" << f.x << " " << f.y << " " << f.width << " " << f.height << "\n";
    wxRect p = solFile_->GetScreenRect();
    o << "mxprt=" << p.x << " " << p.y << " " << p.width << " " << p.height << " " << (solFile_->GetValue() ? 1 : 0)
      << "\n";
    o << "mxkeyword=";
    // Reports the first keyword found in a visible editor; hidden editors have no useful screen
    // position.
    for (StrategyEditorCtrl *e : editors_) {
      if (!e->IsShown()) continue;
      std::string t = keywordRect(e);
      if (!t.empty()) {
        o << t;
        break;
      }
    }
    o << "\n";
    std::string tip = strategyTipShown();
    for (char &c : tip)
      if (c == '\n' || c == '\r') c = '|';
    o << "mxtip=" << tip << "\n";
    o << "mxlist=" << controls_->GetCount() << "\n";
    std::string help = helpShown_;
    for (char &ch : help)
      if (ch == '\n' || ch == '\r') ch = '|';
    o << "mxhelp=" << help << "\n";
    o << "mxhelpopen=" << (textPopupRect().IsEmpty() ? 0 : 1) << "\n";
    o << "mxhelpkey=" << helpLookedUp_ << "\n";
    /* the first name of the list, and the first editor with its text */
    wxRect l = controls_->GetScreenRect();
    // The list's rectangle is cut down to its first row: a list at 100 200 with a width of 150
    // gives 104 202 142 16, followed by the first name if there is one.
    o << "mxlistfirst=" << l.x + 4 << " " << l.y + 2 << " " << l.width - 8 << " 16 "
      << (controls_->GetCount() ? utf8(controls_->GetString(0)) : std::string()) << "\n";
    wxRect e = editors_[0]->GetScreenRect();
    std::string t = editors_[0]->text();
    for (char &ch : t)
      if (ch == '\n' || ch == '\r') ch = '|';
    o << "mxeditor1=" << e.x << " " << e.y << " " << e.width << " " << e.height << " " << t << "\n";
    return o.str();
  }

  MatrixOptimiseDialog(wxWindow *parent, int mode, const std::string &active)
      : wxDialog(parent, wxID_ANY, "Optimize a matrix from a file", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    MatrixDialogState &st = state();
    MatrixRunSettings &s = st.settings;
    auto *top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Matrix filename:"), 0, wxLEFT | wxTOP, 6);
    auto *fileRow = new wxBoxSizer(wxHORIZONTAL);
    file_ = new wxTextCtrl(this, 1015, "", wxDefaultPosition, wxSize(480, -1));
    file_->SetMaxLength(4096);
    file_->SetToolTip("The matrix file to be processed by the Optimizer. An absolute path is required.");
    auto *browse = new wxButton(this, 1054, "Browse...");
    fileRow->Add(file_, 1, wxALL, 4);
    fileRow->Add(browse, 0, wxALL, 4);
    top->Add(fileRow, 0, wxEXPAND);
    auto *choices = new wxBoxSizer(wxHORIZONTAL);
    const wxString algos[] = {"Primal", "Dual", "Barrier", "Network"};
    // The selected index is stored as the algorithm in the settings, so the order of the labels is
    // part of the saved value. The same goes for the sense and the kind.
    algorithm_ = new wxRadioBox(this, 1112, "Algorithm", wxDefaultPosition, wxDefaultSize, 4, algos, 1);
    algorithm_->SetSelection(s.algorithm);
    const wxString senses[] = {"Minimize", "Maximize"};
    sense_ = new wxRadioBox(this, 1111, "Sense", wxDefaultPosition, wxDefaultSize, 2, senses, 1);
    sense_->SetSelection(s.sense);
    const wxString kinds[] = {"Relaxed (LP,QP)", "Perform global search (MIP, MIQP)", "NONE - only load matrix"};
    kind_ = new wxRadioBox(this, 1113, "Optimization", wxDefaultPosition, wxDefaultSize, 3, kinds, 1);
    kind_->SetSelection(s.kind);
    choices->Add(algorithm_, 0, wxALL, 4);
    choices->Add(sense_, 0, wxALL, 4);
    choices->Add(kind_, 0, wxALL, 4);
    top->Add(choices);
    auto *opts = new wxStaticBoxSizer(wxVERTICAL, this, "Solution options");
    directives_ = new wxCheckBox(opts->GetStaticBox(), 1356, "Load directives file (<filename>.dir)");
    solution_ = new wxCheckBox(opts->GetStaticBox(), 1358, "Load solution file (<filename>.slx)");
    auto *nRow = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP opens a new group and findN_, created next, joins it, so choosing one clears the
    // other.
    findBest_ = new wxRadioButton(opts->GetStaticBox(), 1501, "Find best solution", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    findN_ = new wxRadioButton(opts->GetStaticBox(), 1502, "Find");
    nEdit_ = new wxTextCtrl(opts->GetStaticBox(), 1503, "5", wxDefaultPosition, wxSize(50, -1));
    nRow->Add(findBest_, 0, wxALL, 2);
    nRow->Add(findN_, 0, wxALL, 2);
    nRow->Add(nEdit_, 0, wxALL, 2);
    nRow->Add(new wxStaticText(opts->GetStaticBox(), wxID_ANY, "best solutions"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    analyze_ = new wxCheckBox(opts->GetStaticBox(), 1114, "Analyze if infeasible");
    repair_ = new wxCheckBox(opts->GetStaticBox(), 1115, "REPAIR/Relax if infeasible");
    summary_ = new wxCheckBox(opts->GetStaticBox(), 1109, "Write solution summary to screen");
    solFile_ = new wxCheckBox(opts->GetStaticBox(), 1110, "Write solution to formatted ASCII file");
    (mode == 2 ? findN_ : findBest_)->SetValue(true);
    // These presets come from mode and not from the last run: 2 starts on "Find" n best, 1 ticks
    // the repair box, and other values start on "Find best solution" with repair off.
    repair_->SetValue(mode == 1);
    summary_->SetValue(s.writeSummary);
    solFile_->SetValue(s.writeSolutionFile);
    analyze_->SetToolTip("Runs the \"iis\" command to diagnose infeasibilities\nin the problem.\nMay be time consuming.\nCheck the Output window for results.");
    for (wxWindow *w : std::initializer_list<wxWindow *>{directives_, solution_}) opts->Add(w, 0, wxALL, 2);
    opts->Add(nRow);
    for (wxWindow *w : std::initializer_list<wxWindow *>{analyze_, repair_, summary_, solFile_}) opts->Add(w, 0, wxALL, 2);
    top->Add(opts, 0, wxEXPAND | wxALL, 4);
    group_ = new wxStaticBoxSizer(wxVERTICAL, this, "");
    Strategy loaded[kStrategies];
    for (int i = 0; i < kStrategies; ++i) loaded[i] = s.strategies[i];
    for (int i = 0; i < kStrategies; ++i) {
      auto *row = new wxBoxSizer(wxHORIZONTAL);
      checks_[i] = new wxCheckBox(group_->GetStaticBox(), 29888 + i, "");
      editors_[i] = new StrategyEditorCtrl(group_->GetStaticBox(), 27888 + i, loaded[i].text);
      checks_[i]->SetValue(loaded[i].run);
      // The first editor is enabled even when its strategy is not ticked, because the short form
      // shows that editor without its check box.
      editors_[i]->Enable(loaded[i].run || i == 0);
      checks_[i]->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent &) { editors_[i]->Enable(!editors_[i]->IsEnabled()); });
      row->Add(checks_[i], 0, wxALL, 2);
      row->Add(editors_[i], 1, wxEXPAND | wxALL, 2);
      group_->Add(row, 0, wxEXPAND);
    }
    /* the control names beside the strategies: dragged into an editor */
    auto *lower = new wxBoxSizer(wxHORIZONTAL);
    auto *listCol = new wxBoxSizer(wxVERTICAL);
    listCol->Add(new wxStaticText(this, wxID_ANY, "Parameters (F1 for Help)"), 0, wxALL, 2);
    controls_ = new ControlNameList(this, 1357);
    listCol->Add(controls_, 1, wxEXPAND | wxALL, 2);
    lower->Add(listCol, 0, wxEXPAND);
    lower->Add(group_, 1, wxEXPAND | wxALL, 4);
    top->Add(lower, 1, wxEXPAND);
    more_ = new wxButton(this, 1499, "More options...");
    auto *qenOptions = new wxButton(this, 1118, "QEN Options...");
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(more_, 0, wxALL, 4);
    buttons->Add(qenOptions, 0, wxALL, 4);
    buttons->AddStretchSpacer();
    auto *start = new wxButton(this, wxID_OK, "Start");
    start->SetDefault();
    start->SetToolTip("Optimize specified matrix file with the current settings.");
    buttons->Add(start, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    top->Add(buttons, 0, wxEXPAND);
    SetSizerAndFit(top);
    // Has to follow the creation of all strategy rows and of more_, whose labels and visibility it
    // sets.
    layoutStrategies();
    more_->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      // The flag lives in the held state and not in the dialog, so the form opens the same way
      // next time, even after Cancel.
      state().moreOptions = !state().moreOptions;
      layoutStrategies();
    });
    qenOptions->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      if (runOptions_) runOptions_();
    });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
      /* the shared matrix dialog, with the preview of the file chosen */
      wxString path = chooseFile(*sharedFileDialogs().matrixOpen, "Matrix file", "", "", "");
      // An empty path means that no file was chosen; the name already entered then stays.
      if (!path.empty()) {
        file_->SetValue(path);
        detectSense();
      }
    });
    // onStart does not skip the event, so the dialog stays open until it calls EndModal itself.
    Bind(wxEVT_BUTTON, &MatrixOptimiseDialog::onStart, this, wxID_OK);
    // The active document is filled in only if its name ends like a matrix file; otherwise the
    // field starts empty.
    if (endsWithNoCase(active, ".lp") || endsWithNoCase(active, ".mps") || endsWithNoCase(active, ".mat")) {
      file_->SetValue(wxs(active));
      detectSense();
    }
    /* the context help of each control as its tool tip */
    for (int id : {1, 1015, 1054, 1112, 1111, 1113, 1109, 1110, 1114, 1356, 1357})
      if (wxWindow *w = id == 1 ? FindWindow(wxID_OK) : FindWindow(id)) w->SetToolTip(wxs(matrixDialogHelp(id)));
    /* the editors show their control descriptions instead */
    for (int i = 0; i < kStrategies; ++i) checks_[i]->SetToolTip(wxs(matrixDialogHelp(29888 + i)));
    if (wxWindow *w = FindWindow(wxID_CANCEL)) w->SetToolTip(wxs(matrixDialogHelp(2)));
    /* F1: the help text of the control that has the focus, near the mouse */
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &e) {
      // The char hook gets keys before the focused control does, so everything but F1 has to be
      // passed on or typing would stop working.
      if (e.GetKeyCode() != WXK_F1) {
        e.Skip();
        return;
      }
      wxWindow *w = wxWindow::FindFocus();
      int id = w ? w->GetId() : wxID_ANY;
      // The help texts number Start as 1 and Cancel as 2, whereas the buttons carry the wx ids.
      if (id == wxID_OK) id = 1;
      else if (id == wxID_CANCEL) id = 2;
      /* a radio box's buttons, a static box's children: the id of the group */
      for (wxWindow *p = w; p && p != this && matrixDialogHelp(id).empty(); p = p->GetParent()) id = p->GetId();
      std::string selected;
      if (id == 1357 && controls_->GetSelection() != wxNOT_FOUND)
        selected = std::string(controls_->GetString(controls_->GetSelection()).utf8_str());
      MatrixDialogHelpRequest req = matrixDialogHelpRequest(id, selected);
      // Looking up a keyword and showing a text are independent: a request can lead to either, to
      // both or to neither.
      if (req.lookUp && helpOnKeyword_) {
        helpLookedUp_ = req.keyword;
        helpOnKeyword_(req.keyword);
      }
      helpShown_ = req.text;
      if (helpShown_.empty()) return;
      showTextPopup(this, wxs(helpShown_), wxGetMousePosition());
    });
    file_->SetFocus();
    g_open = this;
  }

private:
  /* the screen rectangle and text of the first control name an editor shows */
  static std::string keywordRect(StrategyEditorCtrl *e) {
    // Scintilla styles text as it is needed, so the whole text is styled first; otherwise the
    // search below could miss keywords not yet drawn.
    e->Colourise(0, -1);
    for (int p = 0; p < e->GetLength(); ++p) {
      if (e->GetStyleAt(p) != TokKeyword) continue;
      int q = p;
      while (q < e->GetLength() && e->GetStyleAt(q) == TokKeyword) ++q;
      // The range runs from p up to but not including q, so the keyword's width is the distance
      // between the two positions on screen.
      wxPoint a = e->ClientToScreen(e->PointFromPosition(p)), b = e->ClientToScreen(e->PointFromPosition(q));
      std::ostringstream o;
      o << a.x << " " << a.y << " " << (b.x - a.x) << " " << e->TextHeight(e->LineFromPosition(p)) << " "
        << utf8(e->GetTextRange(p, q));
      return o.str();
    }
    return std::string();
  }

  // A negative result means that no sense was detected, and the user's choice then stays. This
  // runs when a path is filled in by the dialog, not while one is typed.
  void detectSense() {
    int sense = detectLpSense(utf8(file_->GetValue()));
    if (sense >= 0) sense_->SetSelection(sense);
  }

  // Switches between the short form, which has the first editor alone, and the full list of
  // strategies. Editors are only hidden, so their texts survive the switch and are still read by
  // onStart.
  void layoutStrategies() {
    bool more = state().moreOptions;
    group_->GetStaticBox()->SetLabel(more ? "Check one or more strategies to run. A strategy is a set of integer "
                                            "and double control parameter settings."
                                          : "Apply optional control parameters to this run...");
    more_->SetLabel(more ? "Fewer options..." : "More options...");
    for (int i = 0; i < kStrategies; ++i) {
      checks_[i]->Show(more);
      editors_[i]->Show(more || i == 0);
      // The lone editor of the short form gets a height of 200; in the full list each one gets 60.
      editors_[i]->SetMinSize(wxSize(480, !more && i == 0 ? 200 : 60));
    }
    // Fit follows so that the dialog itself grows or shrinks with the editors shown.
    Layout();
    Fit();
  }

  void onStart(wxCommandEvent &) {
    // Checked before anything is written, so a refused count leaves the held settings as they were
    // and the dialog open.
    std::string n = utf8(nEdit_->GetValue());
    if (!bestCountValid(n)) {
      Dialogs::showMessageBox(this, kBestCountMessage, BoxError, ButtonsOk);
      return;
    }
    MatrixDialogState &st = state();
    MatrixRunSettings &s = st.settings;
    // The ticks are collected apart from the strategies and passed on with moreOptions, because in
    // the short form the boxes are hidden from the user.
    bool checked[kStrategies];
    for (int i = 0; i < kStrategies; ++i) {
      s.strategies[i].text = editors_[i]->text();
      checked[i] = checks_[i]->GetValue();
    }
    confirmStrategies(s.strategies, checked, st.moreOptions);
    st.storedStrategies = storeStrategies(s.strategies);
    s.matrixFile = utf8(file_->GetValue());
    s.algorithm = algorithm_->GetSelection();
    s.sense = sense_->GetSelection();
    s.kind = kind_->GetSelection();
    s.loadDirectives = directives_->GetValue();
    s.loadSolution = solution_->GetValue();
    s.findNBest = findN_->GetValue();
    s.bestCount = bestCountValue(n);
    s.analyze = analyze_->GetValue();
    s.repair = repair_->GetValue();
    s.writeSummary = summary_->GetValue();
    s.writeSolutionFile = solFile_->GetValue();
    // Written before the dialog closes, so the choices are kept whether or not the run then
    // succeeds.
    st.save();
    EndModal(wxID_OK);
  }

  wxTextCtrl *file_, *nEdit_;
  wxRadioBox *algorithm_, *sense_, *kind_;
  wxCheckBox *directives_, *solution_, *analyze_, *repair_, *summary_, *solFile_;
  wxRadioButton *findBest_, *findN_;
  wxStaticBoxSizer *group_;
  wxCheckBox *checks_[kStrategies];
  StrategyEditorCtrl *editors_[kStrategies];
  std::string helpShown_;       /* the last F1 help text */
  std::string helpLookedUp_;    /* the last name F1 looked up in the main help */
  std::function<void(const std::string &)> helpOnKeyword_;
  std::function<void()> runOptions_;
  ControlNameList *controls_;
  wxButton *more_;
};

} // namespace

const char *const kUnexpectedOptimizerException =
    "An unexpected exception occurred in the Optimizer.\nIt is unsafe to continue: please save your work and restart.";

bool matrixOptimiseRunning() { return worker().running.load(); }

namespace {
bool g_debugMode = false;   /* GUI thread: set at start-up, read when a run starts */
}
void setMatrixDebugMode(bool on) { g_debugMode = on; }
bool matrixDebugMode() { return g_debugMode; }

std::string matrixDialogTestState() { return g_open ? g_open->testState() : std::string(); }

// Blocks until the worker thread has ended.
void stopMatrixOptimise() { worker().stop(); }

// Calls the host directly and not through CallAfter, so it belongs on the GUI thread. True means
// that a run was on, not that the Optimizer accepted the interrupt.
bool interruptMatrixOptimise() {
  Worker &w = worker();
  if (!w.running || !w.sink) return false;
  if (w.sink->host.buildMessage) w.sink->host.buildMessage("QEN: Execution interrupted");
  if (w.sink->host.output) w.sink->host.output("QEN: Execution interrupted", 3);
  w.sink->interrupt();
  return true;
}

bool askMatrixOptimiseToStop() {
  Worker &w = worker();
  // Tested here as well as in interruptMatrixOptimise, so that the "Attempting to stop" line is
  // not written when nothing runs.
  if (!w.running || !w.sink) return false;
  if (w.sink->host.output) w.sink->host.output("Attempting to stop the Optimizer. Please wait...", 3);
  return interruptMatrixOptimise();
}

MatrixDialogState::MatrixDialogState() {
  // The built-in texts go in first and the stored choices on top of them, so without a stored
  // record the dialog starts with these texts and the first strategy ticked.
  for (int i = 0; i < kStrategies; ++i) settings.strategies[i].text = kInitialStrategyTexts[i];
  settings.strategies[0].run = true;
  /* the choices and strategies of the last start, from the settings record */
  IDESettingsRecord r;
  if (r.loadFrom(settingsStore())) storedStrategies = applyMatrixChoices(r, &settings);
}

/* the record keeps its other fields; a missing one starts from the defaults */
void MatrixDialogState::save() const {
  // The same store is read, changed and written back, which is what keeps the settings that belong
  // to others.
  SettingsStore s = settingsStore();
  IDESettingsRecord r;
  if (!r.loadFrom(s)) r.setDefaults();
  captureMatrixChoices(settings, &r);
  r.saveTo(s);
  s.save();
}

// Reads the key file anew on each call, so save() starts from its present contents and not from an
// older copy.
SettingsStore MatrixDialogState::settingsStore() {
  SettingsStore s(SettingsStore::keyFile(SettingsStore::kAppKey));
  s.load();
  return s;
}

// Shows the dialog and, after Start, launches the run on a worker thread and returns without
// waiting for it. Results reach the host later on the GUI thread. While a run is still on, the
// call does nothing.
void runMatrixOptimiseDialog(wxWindow *parent, int mode, const std::string &active, const MatrixDialogHost &host) {
  if (matrixOptimiseRunning()) return;
  deployCandidate().noteMatrixCommand(active);   /* Deploy's candidate once no document is active */
  MatrixOptimiseDialog dlg(parent, mode, active);
  dlg.setHelpOnKeyword(host.helpOnKeyword);
  dlg.setRunOptionsDialog(host.runOptionsDialog);
  if (dlg.ShowModal() != wxID_OK) return;
  // A copy, which the thread copies again, so later changes to the held settings do not reach a
  // run under way.
  const MatrixRunSettings s = state().settings;
  deployCandidate().noteMatrixCommand(s.matrixFile);   /* the file the run starts on */
  bool any = false;
  for (const Strategy &k : s.strategies) any = any || k.run;
  if (host.clearBuildMessages) host.clearBuildMessages();
  if (!any) {
    if (host.buildMessage) host.buildMessage("Nothing to run. Please select at least one strategy");
    return;
  }
  if (host.resetViews) host.resetViews();
  Worker &w = worker();
  // A thread that has finished stays joinable until it is joined, and assigning a new one over it
  // would terminate the program.
  if (w.thread.joinable()) w.thread.join();
  // Replaced only after the join, because the previous thread worked with a plain pointer to the
  // old sink.
  w.sink.reset(new WorkerSink);
  w.sink->host = host;
  // Set before the thread exists, so there is no moment at which a second command could start
  // another run.
  w.running = true;
  if (host.executing) host.executing(true);
  WorkerSink *sink = w.sink.get();
  std::shared_ptr<RunProgress> progress = host.progress;
  /* the charts set up afresh for the run, on this thread */
  if (progress) {
    matrixProgressStarted(*progress, host.runOptions ? host.runOptions() : RunOptionValues(), s);
  }
  // Read here and passed by value, since the flag belongs to the GUI thread.
  const bool trapExceptions = !matrixDebugMode();
  w.thread = std::thread([s, sink, host, progress, trapExceptions] {
    // The store, the infeasibility data and the kept problem are shared pointers because the final
    // queued call uses them after this thread's function has returned.
    auto store = std::make_shared<SnapshotStore>(trnsAccess());
    store->sketchMatrix = true;
    store->output = [sink](const std::string &text) { sink->outputText(text, 1); };
    auto iis = std::make_shared<IisData>();
    auto kept = std::make_shared<TRNSprob>(nullptr);
    MatrixOptimiser opt(*sink, *store, *iis);
    // Declared after opt and so destroyed before it, as the charts object is built on opt.
    std::unique_ptr<MatrixProgress> charts;
    if (progress) {
      charts.reset(new MatrixProgress(*progress, opt));
      MatrixProgress *c = charts.get();
      // Has to be in place before runAllTrapped, or the first strategy would start without its
      // charts.
      sink->strategyStarted = [c, s](int i) { c->beginStrategy(s, i); };
    }
    // Holds one problem at a time. With strategies giving A, B and C in turn, A is destroyed when
    // B arrives and B when C does; C is left for the results.
    opt.keepProblem = [kept](TRNSprob p) {
      if (*kept) TRNSdestroyprob(*kept);
      *kept = p;
      return true;
    };
    int status = 0;
    std::string printFile;   /* the last strategy's solution print */
    bool failed = false;
    /* after a trapped exception no further strategy runs and the IDE says
       it is unsafe to go on; the debug mode has no trap */
    opt.trapExceptions = trapExceptions;
    MatrixRunResult r = opt.runAllTrapped(s, &failed);
    status = r.lpStatus;
    printFile = r.solutionFile;
    // The takeover runs on the GUI thread, where the results are read, and captures what it needs
    // by value, since the worker may be gone by then.
    wxTheApp->CallAfter([store, iis, kept, status, host, progress, printFile, failed] {
      if (progress) matrixProgressEnded(*progress);
      MatrixResults &r = matrixResults();
      r.snapshot = store->snapshot;
      r.summary = store->summary;
      r.iis = *iis;
      r.keep(*kept);
      r.recorded = true;
      // Cleared first, so that no figures of an earlier run remain when there is no problem to
      // compute from.
      r.stats[0] = MatrixStatistics();
      if (r.problem) computeMatrixStatistics(trnsAccess(), r.problem, &r.stats[0]);
      // Cleared only now that the results are filled in, so a new run cannot start while they are
      // being replaced.
      worker().running = false;
      if (host.executing) host.executing(false);
      // After a trapped exception the results gathered so far stay recorded, but neither the
      // results view nor the solution file is opened.
      if (failed) {
        if (host.errorBox) host.errorBox(kUnexpectedOptimizerException);
        return;
      }
      if (host.showResults) host.showResults(status == 2);
      if (!printFile.empty() && host.openFile) host.openFile(printFile);
    });
  });
}

} // namespace qen
