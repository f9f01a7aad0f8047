#include "main_frame.h"

#include "clipboard_watch.h"

#include "editor_analysis.h"
#include "editor_assist.h"
#include "editor_settings.h"
#include "new_file.h"
#include "views/wx/entities_pane.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <wx/artprov.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <wx/checkbox.h>

#include "dialogs.h"
#include "document.h"
#include "editor.h"
#include "ids.h"
#include "panes.h"
#include "run_pane_strip.h"
#include "printing.h"
#include "file_filters.h"
#include "preview_file_dialog.h"
#include "module_browser_window.h"
#include "project_pane.h"
#include "run/core/project_options.h"
#include "run/wx/info_pane_window.h"
#include "run/wx/matrix_optimise_dialog.h"
#include "views/wx/matrix_pages.h"
#include "views/wx/matrix_window.h"
#include "views/wx/matrix_thumbnail_window.h"
#include "tool_dialogs.h"
#include "views/wx/text_view_dialog.h"
#include "run/wx/export_dialog_window.h"
#include "run/wx/run_driver.h"
#include "run_options.h"
#include "regexp.h"
#include "command_bars.h"
#include "send_mail_window.h"
#include "settings_bridge.h"
#include "wizards/wx/wizard_dialogs.h"
#include "form_document.h"

namespace qen {

MainFrame *MainFrame::instance_ = nullptr;

namespace {

// The find and replace dialog with a "Regular expression" switch: the pattern is
// then searched with the IDE's own engine.
class FindDialog : public wxFindReplaceDialog {
public:
  FindDialog(wxWindow *parent, wxFindReplaceData *data, const wxString &title, int style, bool regex)
      : wxFindReplaceDialog(parent, data, title, style) {
    regex_ = new wxCheckBox(this, wxID_ANY, "Regular e&xpression");
    regex_->SetValue(regex);
    if (wxSizer *s = m_chkWord ? m_chkWord->GetContainingSizer() : nullptr) s->Add(regex_, 0, wxALL, 3);
    widenLabels();
    if (GetSizer()) GetSizer()->SetSizeHints(this);
  }
  wxCheckBox *regexSwitch() const { return regex_; }
  wxWindow *findField() const { return m_textFind; }

private:
  /* the toolkit gives the "Search for:" and "Replace with:" labels a fixed
     width that a wider font overruns (the second read "Replace"): each
     label is at least as wide as its text */
  void widenLabels() {
    for (wxWindow *c : GetChildren())
      if (auto *label = wxDynamicCast(c, wxStaticText)) {
        wxSize fits = label->GetTextExtent(label->GetLabelText());
        wxSize least = label->GetMinSize();
        if (least.x < fits.x) label->SetMinSize(wxSize(fits.x, least.y));
      }
  }
  wxCheckBox *regex_;
};

const char *kTitle = "Tarnel-QEN";

wxString paneName(int id) { return wxString::Format("pane%d", id); }
const char *const kRunStripPane = "runstrip";
// the pixels a status field holds beyond its text
constexpr int kStatusTextMargin = 12;

// A toolbar picture: the theme's icon when it has one, else a small square
// with the command's letter (a display without an icon theme still shows
// distinct buttons).
wxBitmap toolBitmap(const wxArtID &art, const char *letter, const wxColour &colour) {
  wxBitmap bmp = wxArtProvider::GetBitmap(art, wxART_TOOLBAR, wxSize(16, 16));
  if (bmp.IsOk() && bmp.GetWidth() == 16) return bmp;
  wxBitmap b(16, 16, 24);
  wxMemoryDC dc(b);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetBrush(wxBrush(colour));
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawRectangle(1, 1, 14, 14);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(7).Bold());
  wxSize ext = dc.GetTextExtent(letter);
  dc.DrawText(letter, (16 - ext.x) / 2, (16 - ext.y) / 2);
  dc.SelectObject(wxNullBitmap);
  return b;
}

struct ToolDef { int id; wxArtID art; const char *letter; const char *tip; wxItemKind kind = wxITEM_NORMAL; };
} // namespace

static wxAcceleratorTable acceleratorTable(bool withDocument);

static void addTools(wxAuiToolBar *tb, const std::vector<ToolDef> &tools) {
  for (auto &t : tools) {
    if (t.id == 0) tb->AddSeparator();
    else tb->AddTool(t.id, t.tip, toolBitmap(t.art, t.letter, wxColour(40, 80, 160)), t.tip, t.kind);
  }
}

// The execution toolbar's buttons: with a document open (the "file" layout)
// Compile, Run, Pause and Stop come first; with none they are left out.
static void fillExecutionBar(wxAuiToolBar *tb, bool fileLayout) {
  tb->ClearTools();
  if (fileLayout)
    addTools(tb, {{ids::BuildCompile, "", "C", "Compile"},
                  {ids::BuildRun, "", "R", "Run"},
                  {ids::BuildPause, "", "P", "Pause", wxITEM_CHECK},   /* shown pressed while paused */
                  {ids::BuildStop, "", "S", "Stop"},
                  {0, "", "", ""}});
  addTools(tb, {{ids::WizardMore, wxART_TIP, "W", "Wizards"},
                {0, "", "", ""},
                {ids::Deploy, wxART_HARDDISK, "D", "Deploy"},
                {0, "", "", ""},
                {ids::BuildOptions, wxART_REPORT_VIEW, "O", "Options"},
                {0, "", "", ""},
                {ids::OptMatrix, wxART_FILE_OPEN, "M", "Optimize matrix file"},
                {ids::OptRepair, wxART_WARNING, "R", "Repair infeasible problem"},
                {ids::OptNBest, wxART_LIST_VIEW, "B", "Find N best solutions"},
                {0, "", "", ""},
                {ids::ModuleList, wxART_FOLDER, "L", "List available modules"},
                {ids::ModuleNew, wxART_NEW_DIR, "+", "New module"}});
}

MainFrame::MainFrame(wxDocManager *manager, const LanguageDef &vorla)
    : wxDocParentFrame(manager, nullptr, wxID_ANY, kTitle, wxDefaultPosition, wxSize(1200, 800)),
      lexer_(new Lexer(vorla)), statusTimer_(this) {
  instance_ = this;
  setModelLexer(lexer_.get());
  help_.reset(new HelpBooks(this));
  mgr_.SetManagedWindow(this);
  SetMenuBar(buildMenus(false));
  SetAcceleratorTable(acceleratorTable(false));
  buildStatusBar();
  buildToolbars();
  buildPanes();
  defaultLayout_ = fromWx(mgr_.SavePerspective());
  mgr_.Update();

  manager->FileHistoryUseMenu(recentMenu_);
  manager->FileHistoryAddFilesToMenu(recentMenu_);

  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::onClose, this);
  Bind(wxEVT_MENU, &MainFrame::onCommand, this);
  // a menu that opens shows the state of now, not the one of up to 200 ms ago
  Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent &e) {
    forgetUiState();
    ++menusOpen_;
    e.Skip();
  });
  Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent &e) {
    if (menusOpen_ > 0) --menusOpen_;
    e.Skip();
  });
  Bind(wxEVT_MENU, &MainFrame::onRecent, this, ids::RecentFirst, ids::RecentFirst + 9);
  Bind(wxEVT_UPDATE_UI, &MainFrame::onUpdateUi, this);
  Bind(wxEVT_FIND, &MainFrame::onFind, this);
  Bind(wxEVT_FIND_NEXT, &MainFrame::onFind, this);
  Bind(wxEVT_FIND_REPLACE, &MainFrame::onFind, this);
  Bind(wxEVT_FIND_REPLACE_ALL, &MainFrame::onFind, this);
  Bind(wxEVT_FIND_CLOSE, [this](wxFindDialogEvent &) {
    if (findDlg_) findDlg_->Destroy();
    findDlg_ = nullptr;
  });
  book_->Bind(wxEVT_AUINOTEBOOK_PAGE_CLOSE, &MainFrame::onPageClose, this);
  book_->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &MainFrame::onPageChanged, this);
  Bind(wxEVT_TIMER, &MainFrame::onStatusTimer, this);
  // a form window of the studio reports its size changes (message 40001)
  studio::bindFormSized(this);
  statusTimer_.Start(250);
  run_.reset(new RunDriver(this, runPane_, static_cast<InfoPaneWindow *>(info_)));
  // the tool dialogs' windows belong to this frame and show this run's views
  ToolDialogs &tools = ToolDialogs::held();
  tools.attach(this, run_->runContext());
  // the matrix views' row, column and objective texts go to the text and table view dialog
  matrixTextViewer().show = [&tools](const std::string &text) { tools.showMatrixText(text); };
  matrixTextViewer().showRow = [&tools](int row, void *problem) { tools.buildRowText(row, problem); };
  matrixTextViewer().showColumn = [&tools](int column, void *problem) { tools.buildColumnText(column, problem); };
  matrixTextViewer().shown = [&tools] {
    TextViewDialog *d = tools.textViewIfMade();
    return d ? d->shownText() : std::string();
  };
  // the entities pane shows the loaded model once a run ended
  entities_->setRunContext(&run_->runContext());
  run_->onRunState = [this](bool ended) {
    if (ended) entities_->fill();
    else entities_->clear();
  };
  run_->onModelCompiled = [this](TRNMmodel *m, const ModelInformation &info, const std::string &file) {
    entities_->fillFrom(m, info, file);
  };
  // and at a debugger's stop or a paused search, with the values the model's thread copied
  run_->onEntitySnapshot = [this](const EntitySnapshot *s) {
    if (s) entities_->showSnapshot(*s);
    else entities_->releaseSnapshot();
  };
  // the model's "zerotol", read with its information, for the statistics
  // page and the tree's texts too
  entities_->onZeroTolerance = [this](double tolerance) {
    runPane_->statsPage()->setZeroTolerance(tolerance);
    runPane_->progress().tree.setZeroTolerance(tolerance);
    runPane_->refresh();
  };
  // a run's density grid: the info pane's "Last matrix" picture
  runPane_->onDensityGrid = [this](const DensityGrid &g) { thumbnail_->showGrid(g); };
  // the run pane's output clicked or left: the search box works on it next
  auto outputUsed = [this](wxEvent &ev) {
    if (run_) run_->runContext().runTime = searchClock();
    ev.Skip();
  };
  runPane_->output()->Bind(wxEVT_LEFT_DOWN, [outputUsed](wxMouseEvent &ev) { outputUsed(ev); });
  runPane_->output()->Bind(wxEVT_KILL_FOCUS, [outputUsed](wxFocusEvent &ev) { outputUsed(ev); });
  entities_->declaration = [](const std::string &name) { return editorAnalysis().description(name); };
  entities_->snapshots = [this] { return &runPane_->progress().snapshots; };
  entities_->solutionHandles = [this](void *p) { return runPane_->progress().callbacks.solutionHandles(p); };
  // a solution chosen in the navigator: the run pane shows the solutions anew
  entities_->onSolutionsChanged = [this] { runPane_->progress().handle(PM_SOLUTIONS_CHANGED, 0); };
  entities_->onFindName = [this](const std::string &name) {
    // run directly: the menu command is greyed while the focus is in the pane
    if (EditorCtrl *ed = activeEditor()) findAll_ = findAllOccurrences(name, ed, this, recent_, ed->path(), ed->lexer());
  };
  projectOptions_.reset(new RunOptionsOfProject(run_->runOptions()));
  EditorCtrl::propertiesDialog() = runEditorProperties;
  EditorCtrl::printSelection() = [this](EditorCtrl *e) {
    printEditor(this, e, wxFileName(toWx(e->path())).GetFullName(), true);
  };
  // "Show value of" an array, set or list of the loaded model: its text and table view
  EditorCtrl::hasValueToShow() = [this](const std::string &word) {
    return run_ && !run_->runContext().executing && hasValueToShow(word, modelLookup(run_->runContext()));
  };
  EditorCtrl::showValueOf() = [this](const std::string &word) {
    if (TextViewDialog *d = ToolDialogs::held().textView()) d->showEntity(word);
  };
  // a mouse move over an editor collapses the run pane while the auto-hide mode is on
  EditorCtrl::mouseMoved() = [this] { setAutoHideState(RunPaneAutoHide::EditorMouseMove); };
  EditorCtrl::stoppedInDebugger() = [this] {
    RunContext &rc = run_->runContext();
    return rc.debugging && rc.inBreak;
  };
  // the matrix lists show a row's or column's text only with "Show original matrix" on
  setShowOriginalMatrixQuery([this] { return run_ && run_->runOptions().showMatrix != 0; });
  setMatrixOptionHints([this](int what) {
    if (!run_) return true;
    const RunOptionValues &o = run_->runOptions();
    return (what == 0 ? o.showMatrix : what == 1 ? o.showPresolvedMatrix : o.thumbMatrix) != 0;
  });
  setExecutingQuery([this] { return run_ && run_->runContext().executing.load(); });
  setDisplayToleranceQuery([this] { return run_ ? run_->runContext().zeroTolerance : 1e-13; });
  setSketchSearch([this](const std::string &name) {
    if (EditorCtrl *ed = activeEditor()) findAllOccurrences(name, ed, this, recent_, ed->path(), ed->lexer());
  });
  project_->setOptions(projectOptions_.get());
  wizards_ = &tools.wizards(this);
  // F1: help on the current word; Ctrl+H: the editor's replace dialog (the menu's
  // Ctrl+Alt+F3 switches the console here)
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &k) {
    if (k.GetKeyCode() == WXK_F1 && k.GetModifiers() == wxMOD_NONE) {
      noteEditorLeft();
      helpOnCurrentWord();
    } else if (k.GetKeyCode() == WXK_ESCAPE && wxWindow::FindFocus() == searchEdit_) {
      // swallowed while the search box is being edited
    } else if (k.GetKeyCode() == 'H' && k.GetModifiers() == wxMOD_CONTROL && activeEditor())
      ProcessCommand(ids::EditReplace);  // as the menu item: not on a read-only document
    else k.Skip();
  });
}

void MainFrame::setHelpFiles(const HelpPaths &paths) { help_->setFiles(paths); }

// The search box's text, joined into one line, stays in the box with the
// focus; the next occurrence is found in the model editor or, when the run
// pane's output was used last, in the output.
void MainFrame::searchFromBox() {
  std::string text = searchBoxText(fromWx(searchEdit_->GetValue()));
  if (!text.empty()) {
    searchEdit_->ChangeValue(toWx(text));
    searchEdit_->SetFocus();
  }
  EditorCtrl *e = activeEditor();
  if (!e) return;
  RunContext *rc = run_ ? &run_->runContext() : nullptr;
  if (rc && searchTarget(rc->editTime, rc->runTime) == SearchTarget::RunOutput) {
    runPane_->outputSetSearchText(text);
    runPane_->outputFindNext();
    return;
  }
  e->setSearchText(text);
  e->findNext();
}

void MainFrame::noteEditorLeft() {
  if (run_) run_->runContext().editTime = searchClock();
}

void MainFrame::helpOnCurrentWord() {
  // the selected text of the active editor, as the search box takes its editor
  std::string word;
  if (EditorCtrl *ed = activeEditor()) word = helpKeyword(fromWx(ed->GetSelectedText()));
  helpOnKeyword(word);
}

void MainFrame::helpOnKeyword(const std::string &keyword) {
  HelpBooks::Result r = help_->keywordSearch(HelpBook::Documentation, keyword);
  if (r != HelpBooks::Shown) showMessageBox(help_->message(HelpBook::Documentation, r), BoxError, ButtonsOk);
}

MainFrame::~MainFrame() {
  statusTimer_.Stop();
  setShowOriginalMatrixQuery(nullptr);
  matrixTextViewer() = MatrixTextViewer();
  EditorCtrl::stoppedInDebugger() = nullptr;
  EditorCtrl::mouseMoved() = nullptr;
  EditorCtrl::hasValueToShow() = nullptr;
  EditorCtrl::printSelection() = nullptr;
  EditorCtrl::showValueOf() = nullptr;
  // the tool dialogs' windows go before the run's views they show
  if (run_) run_->shutdown();
  ToolDialogs::held().releaseWindows();
  wizards_ = nullptr;
  run_.reset();
  mgr_.UnInit();
  instance_ = nullptr;
}

wxMenuBar *MainFrame::buildMenus(bool doc) {
  auto *bar = new wxMenuBar;
  auto *file = new wxMenu;
  file->Append(ids::FileNew, "&New...\tCtrl+N");
  file->Append(ids::FileNewResource, "New &Resource...");
  file->Append(ids::FileOpen, "&Open...\tCtrl+O");
  if (doc) {
    file->Append(ids::FileClose, "&Close");
    file->Append(ids::FileSave, "&Save\tCtrl+S");
    file->Append(ids::FileSaveAs, "Save &As...");
    file->Append(ids::FileSaveHtml, "Save As &HTML...");
    file->Append(ids::FilePrint, "&Print...\tCtrl+P");
  }
  file->Append(ids::FilePrintSetup, "P&rint Setup...");
  if (doc) file->Append(ids::FileSendMail, "S&end by Email...");
  recentMenu_ = new wxMenu;
  file->AppendSubMenu(recentMenu_, "Recent File");
  file->AppendSeparator();
  file->Append(ids::AppExit, "E&xit");
  bar->Append(file, "&File");

  auto *project = new wxMenu;
  project->Append(ids::ProjectNew, "&New...");
  project->Append(ids::ProjectOpen, "&Open...");
  project->Append(ids::ProjectClose, "&Close");
  project->Append(ids::ProjectSave, "&Save");
  project->Append(ids::ProjectSaveAs, "Save &As...");
  bar->Append(project, "&Project");

  if (doc) {
    auto *edit = new wxMenu;
    edit->Append(ids::EditUndo, "&Undo\tCtrl+Z");
    edit->Append(ids::EditRedo, "&Redo\tCtrl+Y");
    edit->AppendSeparator();
    edit->Append(ids::EditCut, "Cu&t\tCtrl+X");
    edit->Append(ids::EditCopy, "&Copy\tCtrl+C");
    edit->Append(ids::EditPaste, "&Paste\tCtrl+V");
    edit->AppendSeparator();
    edit->Append(ids::EditFind, "&Find...\tCtrl+F");
    edit->Append(ids::EditReplace, "R&eplace...\tCtrl+Alt+F3");
    edit->Append(ids::EditGotoLine, "&Go To Line...\tCtrl+G");
    edit->Append(ids::EditEraseBookmarks, "&Erase Bookmarks");
    edit->Append(ids::EditSelectAll, "&Select All\tCtrl+A");
    bar->Append(edit, "&Edit");
  }

  auto *view = new wxMenu;
  view->AppendCheckItem(ids::ViewToolbar, "&Toolbar");
  view->AppendCheckItem(ids::ViewModelExplorer, doc ? "&Project Bar" : "&Model Explorer Bar");
  if (!doc) view->AppendCheckItem(ids::ViewProjectExplorer, "&Project Explorer Bar");
  view->AppendCheckItem(ids::ViewInfoBar, "&Info Bar");
  view->AppendCheckItem(ids::ViewRunBar, "&Run Bar");
  if (doc) {
    view->AppendCheckItem(ids::ViewLineNumbers, "&Line Numbers");
    view->AppendCheckItem(ids::ViewLeftMargin, "Left &Margin");
  }
  view->Append(ids::ViewRepairLayout, "Repair Window La&yout");
  if (doc) {
    view->AppendCheckItem(ids::ViewStochastic, "&Stochastic dashboard");
    view->AppendCheckItem(ids::ViewScheduling, "&Scheduling dashboard");
  }
  bar->Append(view, "&View");

  auto *build = new wxMenu;
  if (doc) {
    build->Append(ids::BuildCompile, "&Compile\tF7");
    build->Append(ids::BuildRun, "&Run\tCtrl+F5");
    build->Append(ids::BuildRunParams, "&Run with parameters...\tF4");
  }
  build->AppendCheckItem(ids::BuildPause, "&Pause");
  build->Append(ids::BuildStop, "&Stop");
  build->Append(ids::BuildOptions, "&Options...");
  if (doc) build->Append(ids::BuildExportMatrix, "E&xport matrix...");
  bar->Append(build, "&Build");

  if (doc) {
    auto *debug = new wxMenu;
    debug->Append(ids::DebugBreakpoint, "Re/Set Breakpoint\tF9");
    debug->Append(ids::DebugCondition, "Set/Remove breakpoint condition");
    debug->Append(ids::DebugStart, "Start / Continue\tF5");
    debug->Append(ids::DebugStepOver, "Step over\tF10");
    debug->Append(ids::DebugStepInto, "Step into\tF11");
    debug->Append(ids::DebugRunToCursor, "Run to cursor\tF12");
    debug->Append(ids::DebugOptions, "Debug Options...");
    debug->Append(ids::DebugProfile, "Profile");
    bar->Append(debug, "Debu&g");
  }

  auto *deploy = new wxMenu;
  deploy->Append(ids::Deploy, "&Deploy...");
  if (doc) deploy->Append(ids::DeploySelfRun, "Self E&xecuting Model");
  bar->Append(deploy, "&Deploy");

  auto *modules = new wxMenu;
  modules->Append(ids::ModuleNew, "Create a &new module...");
  modules->Append(ids::ModuleList, "&List available modules");
  bar->Append(modules, "&Modules");

  auto *wizards = new wxMenu;
  static const char *wizardNames[] = {"&1. Name && Type", "&2. Parameters", "&3. Data Input",
                                      "&4. Variables", "&5. Objective", "&6. Constraints",
                                      "&7. Results && tuning", "&8. Text Output", "&9. Graphing",
                                      "10. &Programming etc.", "11. &Debugging", "12. &Complete models"};
  for (int i = 0; i < 12; ++i) wizards->Append(ids::WizardFirst + i, wizardNames[i]);
  wizards->Append(doc ? ids::WizardMore : ids::WizardMore128, doc ? "13. More wizards..." : "13. &More wizards...");
  wizards->AppendSeparator();
  wizards->Append(ids::Deploy, "Deploy...");
  if (doc) wizards->Append(ids::DeploySelfRun, "Self E&xecuting Model...");
  wizards->Append(ids::ModuleNew, "&New Module...");
  bar->Append(wizards, "Wi&zards");

  if (doc) {
    auto *window = new wxMenu;
    window->Append(ids::WindowCascade, "&Cascade");
    window->Append(ids::WindowTile, "&Tile");
    window->Append(ids::WindowArrange, "&Arrange Icons");
    bar->Append(window, "&Window");
  }

  auto *opt = new wxMenu;
  opt->Append(ids::OptMatrix, "Optimize &matrix file...");
  opt->Append(ids::OptRepair, "&Repair infeasible problem...");
  opt->Append(ids::OptNBest, "Find &N best solutions...");
  bar->Append(opt, "&Optimizer");

  auto *help = new wxMenu;
  help->Append(ids::HelpQen, "Tarnel-&QEN Help...");
  help->Append(ids::HelpMain, "Tarnel &Help...");
  help->Append(ids::HelpAbout, "&About Tarnel-QEN...");
  bar->Append(help, "&Help");
  return bar;
}

void MainFrame::buildToolbars() {
  const long style = wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT;
  auto make = [&](const std::vector<ToolDef> &tools) {
    auto *tb = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    tb->SetToolBitmapSize(wxSize(16, 16));
    addTools(tb, tools);
    return tb;
  };
  navBar_ = make({{ids::FileNew, wxART_NEW, "N", "New"},
                  {ids::FileOpen, wxART_FILE_OPEN, "O", "Open"},
                  {ids::FileSave, wxART_FILE_SAVE, "S", "Save"},
                  {0, "", "", ""},
                  {ids::EditCut, wxART_CUT, "X", "Cut"},
                  {ids::EditCopy, wxART_COPY, "C", "Copy"},
                  {ids::EditPaste, wxART_PASTE, "P", "Paste"},
                  {0, "", "", ""},
                  {ids::NavBack, wxART_GO_BACK, "<", "Back"},
                  {ids::NavForward, wxART_GO_FORWARD, ">", "Forward"},
                  {0, "", "", ""},
                  {ids::NavBlockUp, wxART_GO_UP, "^", "Previous line of the same indentation"},
                  {ids::NavBlockDown, wxART_GO_DOWN, "v", "Next line of the same indentation"},
                  {0, "", "", ""},
                  {ids::EditUndo, wxART_UNDO, "U", "Undo"},
                  {ids::EditRedo, wxART_REDO, "R", "Redo"},
                  {0, "", "", ""},
                  {ids::EditEraseBookmarks, wxART_DELETE, "E", "Erase Bookmarks"},
                  {0, "", "", ""},
                  {ids::EditFind, wxART_FIND, "F", "Find"},
                  {0, "", "", ""},
                  {ids::ViewRepairLayout, wxART_REFRESH, "L", "Repair Window Layout"},
                  {0, "", "", ""},
                  {ids::HelpQen, wxART_HELP, "?", "Help"},
                  {ids::HelpWebSite, wxART_GO_HOME, "W", "Go to documentation website..."},
                  {0, "", "", ""}});
  navBar_->AddLabel(wxID_ANY, "Search:", 50);
  searchEdit_ = new wxTextCtrl(navBar_, ids::SearchEdit, "", wxDefaultPosition, wxSize(140, -1),
                               wxTE_PROCESS_ENTER);
  navBar_->AddControl(searchEdit_);
  navBar_->AddLabel(wxID_ANY, "File Position:", 80);
  filePos_ = new wxGauge(navBar_, wxID_ANY, 100, wxDefaultPosition, wxSize(87, 12));
  navBar_->AddControl(filePos_);
  navBar_->Realize();
  searchEdit_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent &) { searchFromBox(); });

  toolsBar_ = make({{ids::DebugOptions, wxART_EXECUTABLE_FILE, "D", "Debug Options"}});
  toolsBar_->Realize();
  execBar_ = make({});
  fillExecutionBar(execBar_, fileMenus_);
  execBar_->Realize();
  mgr_.AddPane(navBar_, wxAuiPaneInfo().Name("NavigationToolbar").Caption("Navigation Toolbar")
                            .ToolbarPane().Top().Row(0).Position(0));
  mgr_.AddPane(toolsBar_, wxAuiPaneInfo().Name("ToolsToolbar").Caption("Tools Toolbar")
                              .ToolbarPane().Top().Row(1).Position(0));
  mgr_.AddPane(execBar_, wxAuiPaneInfo().Name("ExecutionToolbar").Caption("Execution Toolbar")
                             .ToolbarPane().Top().Row(1).Position(1));
}

void MainFrame::buildPanes() {
  book_ = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxAUI_NB_DEFAULT_STYLE | wxAUI_NB_CLOSE_ON_ACTIVE_TAB | wxAUI_NB_WINDOWLIST_BUTTON);
  mgr_.AddPane(book_, wxAuiPaneInfo().Name("documents").CenterPane().PaneBorder(false));

  // the model explorer and the project explorer: two tabs of one pane
  // the explorer starts at its docked size, so that its pages are first laid
  // out with room for their tab bars (laid out at the toolkit's default size,
  // a notebook inside gets less room than it needs)
  explorer_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(250, 600));
  entities_ = new EntitiesPane(explorer_);
  recentEntities_ = entities_->recentEntities();
  explorer_->AddPage(entities_, "Model Explorer", true);
  project_ = new ProjectPaneWindow(explorer_, this);
  explorer_->AddPage(project_, "Project Explorer");
  mgr_.AddPane(explorer_, wxAuiPaneInfo().Name(paneName(ids::PaneEntity)).Caption("Model Explorer")
                              .Left().BestSize(250, 600).FloatingSize(250, 600));

  runPane_ = new RunPane(this);
  mgr_.AddPane(runPane_, wxAuiPaneInfo().Name(paneName(ids::PaneRun)).Caption("Run")
                             .Right().BestSize(400, 600).FloatingSize(400, 600));
  // the collapsed run pane: a strip outside every other right-hand dock
  strip_ = new RunPaneStrip(this, mgr_.GetArtProvider()->GetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR));
  strip_->onPointer = [this](int x, int screenRight, int stripRight) {
    if (RunPaneAutoHide::pointerAtEdge(x, screenRight, stripRight)) setAutoHideState(RunPaneAutoHide::PointerAtEdge);
  };
  mgr_.AddPane(strip_, wxAuiPaneInfo().Name(kRunStripPane).CaptionVisible(false).PaneBorder(false).Gripper(false)
                           .Right().Layer(10).Fixed().Floatable(false).Movable(false).DockFixed()
                           .BestSize(RunPaneStrip::kWidth, 100).MinSize(RunPaneStrip::kWidth, 10).Hide());

  // the info pane: its notebook of lists beside the "Last matrix" picture
  auto *infoHost = new wxPanel(this, wxID_ANY);
  auto *info = new InfoPaneWindow(infoHost);
  info_ = info;
  thumbnail_ = new MatrixThumbnailWindow(infoHost);
  thumbnail_->SetFont(info->copyButton()->GetFont());
  infoHost->Bind(wxEVT_SIZE, [this, infoHost](wxSizeEvent &) {
    wxSize c = infoHost->GetClientSize();
    InfoPaneLayout l = layoutInfoPane(c.x, c.y);
    auto place = [](wxWindow *w, const PaneRect &r) {
      w->SetSize(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
    };
    // a pane too narrow for both keeps its lists whole and drops the picture
    if (c.x < 2 * (l.matrix.right - l.matrix.left)) {
      l.tabs = {0, 0, c.x, c.y};
      l.matrix = {};
    }
    place(info_, l.tabs);
    place(thumbnail_, l.matrix);
  });
  buildList_ = info->buildList();
  searchList_ = info->searchList();
  mgr_.AddPane(infoHost, wxAuiPaneInfo().Name(paneName(ids::PaneInfo)).Caption("Info")
                          .Bottom().BestSize(750, 160).FloatingSize(750, 160));

  // the GUI builder's panes exist closed until a form file is edited
  struct Closed { int id; const char *caption; int w, h; int side; };
  for (const Closed &c : {Closed{ids::PaneForm, "Form Editor", 800, 600, wxAUI_DOCK_BOTTOM},
                          Closed{ids::PaneProperties, "Properties", 200, 600, wxAUI_DOCK_RIGHT},
                          Closed{ids::PanePalette, "Palette", 132, 600, wxAUI_DOCK_LEFT}}) {
    auto *p = new wxPanel(this, wxID_ANY);
    mgr_.AddPane(p, wxAuiPaneInfo().Name(paneName(c.id)).Caption(c.caption).Direction(c.side)
                        .BestSize(c.w, c.h).FloatingSize(c.w, c.h).Hide());
  }
}

// A status field keeps its template's width and widens to a longer text:
// the free memory of a machine with 10 GB and more free was cut to "..."
void MainFrame::widenStatusField(int field) {
  wxStatusBar *sb = GetStatusBar();
  int need = sb->GetTextExtent(sb->GetStatusText(field)).x + kStatusTextMargin;
  if (need <= sb->GetStatusWidth(field)) return;
  std::vector<int> widths((size_t)sb->GetFieldsCount());
  for (size_t i = 0; i < widths.size(); ++i) widths[i] = sb->GetStatusWidth((int)i);
  widths[(size_t)field] = need;
  SetStatusWidths((int)widths.size(), widths.data());
}

void MainFrame::buildStatusBar() {
  static const char *templ[] = {"", "Procedure", "Optimizer Running", "Free Memory: 9,999 Mb",
                                "Line: 999999/999999", "Col: 9999", "Modified", "READ ONLY", "OVR"};
  CreateStatusBar(9);
  int widths[9];
  widths[0] = -1;
  for (int i = 1; i < 9; ++i) widths[i] = GetStatusBar()->GetTextExtent(templ[i]).x + kStatusTextMargin;
  SetStatusWidths(9, widths);
  SetStatusText("  ", 1);
}

EditorCtrl *MainFrame::activeEditor() const {
  int page = book_->GetSelection();
  if (page == wxNOT_FOUND) return nullptr;
  return dynamic_cast<EditorCtrl *>(book_->GetPage(page));
}

// The document of the page in front. The document manager's current view can
// be another one: a hidden model's editor that gets the focus back (when the
// frame is activated again) makes its view current while a form is in front.
wxDocument *MainFrame::frontDocument() const {
  int page = book_->GetSelection();
  if (page == wxNOT_FOUND) return GetDocumentManager()->GetCurrentDocument();
  wxWindow *w = book_->GetPage(page);
  if (studio::FormPage *f = studio::formPageOf(w)) return f->document;
  for (wxDocument *d : GetDocumentManager()->GetDocumentsVector())
    if (auto *qd = dynamic_cast<QenDocument *>(d))
      if (qd->editor() == w) return d;
  return GetDocumentManager()->GetCurrentDocument();
}

void MainFrame::showEditor(EditorCtrl *e) {
  int page = book_->GetPageIndex(e);
  if (page != wxNOT_FOUND) book_->SetSelection(page);
}

// The frame's accelerator tables: one while no document is open, one while
// one is. Keys that the menus' labels also name are listed again, since a
// label carries only its first key.
static wxAcceleratorTable acceleratorTable(bool withDocument) {
  std::vector<wxAcceleratorEntry> keys = {
      {wxACCEL_NORMAL, WXK_F7, ids::BuildCompile},   {wxACCEL_CTRL, WXK_F7, ids::BuildCompile},
      {wxACCEL_CTRL, WXK_F5, ids::BuildRun},         {wxACCEL_NORMAL, WXK_F6, ids::BuildRun},
      {wxACCEL_NORMAL, WXK_F5, ids::DebugStart},     {wxACCEL_NORMAL, WXK_F12, ids::DebugRunToCursor},
      {wxACCEL_NORMAL, WXK_F9, ids::DebugBreakpoint}, {wxACCEL_NORMAL, WXK_F11, ids::DebugStepInto},
      {wxACCEL_NORMAL, WXK_F10, ids::DebugStepOver},
  };
  if (withDocument) {
    keys.insert(keys.end(), {{wxACCEL_CTRL | wxACCEL_ALT, WXK_DOWN, ids::NavBlockDown},
                             {wxACCEL_CTRL | wxACCEL_ALT, WXK_RIGHT, ids::NavForward},
                             {wxACCEL_CTRL | wxACCEL_ALT, WXK_UP, ids::NavBlockUp},
                             {wxACCEL_CTRL | wxACCEL_ALT, WXK_LEFT, ids::NavBack}});
  } else {
    keys.insert(keys.end(), {{wxACCEL_NORMAL, WXK_F4, ids::BuildRunParams},
                             {wxACCEL_CTRL, 'N', ids::FileNew},
                             {wxACCEL_CTRL, 'O', ids::FileOpen},
                             {wxACCEL_CTRL, 'P', ids::FilePrint},
                             {wxACCEL_CTRL, 'S', ids::FileSave}});
    // the model wizard's steps: Ctrl+1 ... Ctrl+9, then Ctrl+Shift+0 ... 2
    for (int i = 0; i < 9; ++i) keys.push_back({wxACCEL_CTRL, '1' + i, ids::WizardFirst + i});
    for (int i = 0; i < 3; ++i) keys.push_back({wxACCEL_CTRL | wxACCEL_SHIFT, '0' + i, ids::WizardFirst + 9 + i});
  }
  return wxAcceleratorTable(static_cast<int>(keys.size()), keys.data());
}

// The execution toolbar laid out again with or without its run buttons.
void MainFrame::layExecutionBar(bool runTools) {
  fillExecutionBar(execBar_, runTools);
  execBar_->Realize();
  mgr_.GetPane(execBar_).BestSize(execBar_->GetBestSize());
  mgr_.Update();
}

// A matrix optimisation shows the run buttons (Pause and Stop act on it)
// with no document open too; at its end the bar is the documents' again.
void MainFrame::showRunTools(bool on) {
  layExecutionBar(on || fileMenus_);
}

void MainFrame::documentsChanged() {
  bool any = book_->GetPageCount() > 0;
  if (any != fileMenus_) {
    // the menus of an open document, or of none; the recent-file list moves along
    wxDocManager *dm = GetDocumentManager();
    dm->FileHistoryRemoveMenu(recentMenu_);
    fileMenus_ = any;
    wxMenuBar *old = GetMenuBar();
    SetMenuBar(buildMenus(any));
    SetAcceleratorTable(acceleratorTable(any));
    delete old;
    dm->FileHistoryUseMenu(recentMenu_);
    dm->FileHistoryAddFilesToMenu(recentMenu_);
    // the execution toolbar of an open document, or of none
    layExecutionBar(any || (run_ && run_->matrixOptBusy()));
    switchCommandBars(any);
    // the new menu bar changes the client area: lay the panes and the
    // document tabs out again once the toolkit has sized it (on a busy
    // machine the first layout can come before the bar has its height)
    SendSizeEvent(wxSEND_EVENT_POST);
  }
  std::vector<OpenDocument> open;
  for (size_t i = 0; i < book_->GetPageCount(); ++i)
    if (auto *e = dynamic_cast<EditorCtrl *>(book_->GetPage(i)))
      open.push_back(OpenDocument{fromWx(book_->GetPageText(i)), e->path(), e});
    else if (studio::FormPage *f = studio::formPageOf(book_->GetPage(i)))
      open.push_back(OpenDocument{fromWx(book_->GetPageText(i)), f->path, nullptr});
  // a form page has no editor view: the table does not select it again
  int before = book_->GetSelection();
  // the table selects each tab it adds and then the active one: those
  // selections are no page changes of the user's (each would refresh the
  // table again, without end once two documents are open)
  refreshingTabs_ = true;
  docTable_.refresh(open, activeEditor());
  if (before != wxNOT_FOUND && book_->GetSelection() != before) book_->SetSelection(before);
  refreshingTabs_ = false;
  // the caption carries the active document's title
  int page = book_->GetSelection();
  SetTitle(page == wxNOT_FOUND ? wxString(kTitle) : wxString(kTitle) + " - " + book_->GetPageText(page));
  updateStatus();
  // the studio's panes follow the active document
  std::string activePath;
  if (page != wxNOT_FOUND) {
    if (EditorCtrl *e = activeEditor()) activePath = e->path();
    else if (studio::FormPage *f = studio::formPageOf(book_->GetPage(page))) activePath = f->path;
  }
  studio::studioDocumentActivated(activePath);
}

bool MainFrame::paneShown(int id) {
  // the run pane collapsed to its strip is open
  if (id == ids::PaneRun && mgr_.GetPane(kRunStripPane).IsShown()) return true;
  wxAuiPaneInfo &p = mgr_.GetPane(paneName(id));
  return p.IsOk() && p.IsShown();
}

void MainFrame::showPane(int id, bool show) {
  wxAuiPaneInfo &p = mgr_.GetPane(paneName(id));
  if (!p.IsOk()) return;
  if (id != ids::PaneRun) {
    p.Show(show);
    return;
  }
  RunPaneLook look = autoHide_.look(show);
  // a hidden pane's dock goes with it: its width comes back from its best size
  if (look != RunPaneLook::Full && p.IsShown() && p.IsDocked()) p.BestSize(runPane_->GetSize());
  p.Show(look == RunPaneLook::Full);
  mgr_.GetPane(kRunStripPane).Show(look == RunPaneLook::Strip);
}

void MainFrame::applyAutoHide(const IDESettingsRecord &record) {
  autoHide_.apply(record);
  applyRunPaneLook();
}

// the look is applied on every report while the mode is on: a run pane that
// a layout loaded anew showed or hid takes the state's look again
void MainFrame::setAutoHideState(RunPaneAutoHide::State state) {
  autoHide_.setState(state);
  if (autoHide_.mode()) applyRunPaneLook();
}

void MainFrame::applyRunPaneLook() {
  wxAuiPaneInfo &pane = mgr_.GetPane(paneName(ids::PaneRun));
  bool open = paneShown(ids::PaneRun);
  RunPaneLook look = autoHide_.look(open);
  if (pane.IsShown() == (look == RunPaneLook::Full) &&
      mgr_.GetPane(kRunStripPane).IsShown() == (look == RunPaneLook::Strip))
    return;
  showPane(ids::PaneRun, open);
  mgr_.Update();
}

void MainFrame::togglePane(int id) {
  wxAuiPaneInfo &p = mgr_.GetPane(paneName(id));
  if (!p.IsOk()) return;
  if (id == ids::PaneRun) {
    // open (collapsed or not): closed; closed: opened in full
    bool open = paneShown(id);
    if (!open) autoHide_.opened();
    showPane(id, !open);
    mgr_.Update();
    return;
  }
  p.Show(!p.IsShown());
  mgr_.Update();
}

// Whether a pane read from a kept layout stands on a side the docking manager
// has: a toolbar on one of the four edges (or floating), any other pane there
// or in the centre.
static bool dockSideValid(const wxAuiPaneInfo &p) {
  int last = p.IsToolbar() ? wxAUI_DOCK_LEFT : wxAUI_DOCK_CENTER;
  return p.dock_direction >= wxAUI_DOCK_NONE && p.dock_direction <= last;
}

std::string MainFrame::layoutText() {
  wxRect r = GetRect();
  std::ostringstream o;
  o << "frame " << r.x << " " << r.y << " " << r.width << " " << r.height << "\n";
  // a collapsed run pane is kept as shown: the next start collapses it again
  // only while the auto-hide mode is on
  wxAuiPaneInfo &pane = mgr_.GetPane(paneName(ids::PaneRun));
  wxAuiPaneInfo &strip = mgr_.GetPane(kRunStripPane);
  bool collapsed = strip.IsShown();
  if (collapsed) {
    pane.Show();
    strip.Hide();
  }
  o << fromWx(mgr_.SavePerspective());
  if (collapsed) {
    pane.Hide();
    strip.Show();
  }
  return o.str();
}

bool MainFrame::applyLayout(const std::string &text) {
  std::istringstream in(text);
  std::string word;
  int x, y, w, h;
  if (!(in >> word >> x >> y >> w >> h) || word != "frame" || w < 200 || h < 150 || w > 20000 || h > 20000)
    return false;
  std::string rest;
  std::getline(in, rest);
  std::getline(in, rest);
  // laid out at once: until the manager's next update its parts point into the
  // docks the load freed, and a size event in between writes into them
  if (rest.empty() || !mgr_.LoadPerspective(toWx(rest), true)) return false;
  // a damaged layout (a pane on a side that is none) gives the built-in one
  wxAuiPaneInfoArray &panes = mgr_.GetAllPanes();
  for (size_t i = 0; i < panes.GetCount(); ++i)
    if (!dockSideValid(panes.Item(i))) {
      mgr_.LoadPerspective(toWx(defaultLayout_), true);
      return false;
    }
  // the document area is always there; the saved captions are the current ones
  mgr_.GetPane("documents").Show();
  // the execution toolbar as wide as the buttons it holds now
  mgr_.GetPane(execBar_).BestSize(execBar_->GetBestSize());
  SetSize(x, y, w, h);
  mgr_.Update();
  return true;
}

namespace {
const std::vector<std::string> kToolbarPanes = {"NavigationToolbar", "ToolsToolbar", "ExecutionToolbar"};
} // namespace

std::string MainFrame::commandBarLayout() {
  std::string layout;
  for (const std::string &name : kToolbarPanes) layout += fromWx(mgr_.SavePaneInfo(mgr_.GetPane(name))) + "\n";
  return layout;
}

void MainFrame::applyCommandBarLayout(const std::string &layout) {
  std::vector<std::string> lines = commandBarLines(layout, kToolbarPanes);
  if (lines.empty()) return;
  for (const std::string &line : lines) {
    wxAuiPaneInfo kept;
    mgr_.LoadPaneInfo(toWx(line), kept);
    wxAuiPaneInfo &pane = mgr_.GetPane(kept.name);
    // a damaged line (no toolbar's, a side that is none) is passed over
    if (!pane.IsOk() || !pane.IsToolbar() || !kept.IsToolbar() || !dockSideValid(kept)) continue;
    // the place and the look; the pane keeps its window, its buttons and its caption
    kept.caption = pane.caption;
    pane.SafeSet(kept);
  }
  // the execution toolbar as wide as the buttons it holds now
  mgr_.GetPane(execBar_).BestSize(execBar_->GetBestSize());
  mgr_.Update();
}

// Leaving one state for the other (the first document opened, the last one
// closed), the toolbars as the user left them in the state left are kept
// under its name, and those kept for the state entered are put back.
void MainFrame::switchCommandBars(bool withDocument) {
  saveCommandBars(!withDocument, commandBarLayout());
  applyCommandBarLayout(loadCommandBars(withDocument));
}

// "Repair Window Layout": the built-in layout of the panes and toolbars.
void MainFrame::repairLayout() {
  if (paneShown(ids::PaneForm)) return;
  mgr_.LoadPerspective(toWx(defaultLayout_), true);
  explorer_->SetSelection(0);
  mgr_.Update();
  applyRunPaneLook();
}

int MainFrame::showMessageBox(const std::string &text, int kind, int buttons) {
  return Dialogs::showMessageBox(this, text, kind, buttons);
}

void MainFrame::writeBuildMessage(const std::string &line) { buildList_->Append(toWx(line)); }

wxString MainFrame::lastBuildMessage() const {
  unsigned n = buildList_->GetCount();
  return n ? buildList_->GetString(n - 1) : wxString();
}
void MainFrame::searchListReset(const std::string &tabTitle) {
  searchList_->Clear();
  info_->SetPageText(1, toWx(tabTitle));
}
void MainFrame::searchListShow(bool shown) {
  if (shown && !paneShown(ids::PaneInfo)) togglePane(ids::PaneInfo);
}
void MainFrame::searchListAdd(const std::string &line) { searchList_->Append(toWx(line)); }
InfoPaneWindow *MainFrame::infoPane() const { return static_cast<InfoPaneWindow *>(info_); }
void MainFrame::searchListBringForward() { info_->SetSelection(1); }
void MainFrame::setRecentEntities(const std::vector<std::string> &items, int selected) {
  entities_->setRecentEntities(items, selected);
}

// The notebook's tabs are the document tab bar: one page per document.
void MainFrame::tabInsert(int, const std::string &) {}
void MainFrame::tabDelete(int) {}
void MainFrame::tabSelect(int index) {
  // selecting the page that is selected already would take the editor's focus
  if (index >= 0 && index < static_cast<int>(book_->GetPageCount()) && book_->GetSelection() != index)
    book_->SetSelection(index);
}

DocumentViewSink *MainFrame::activeView() const { return activeEditor(); }

void MainFrame::activateView(DocumentViewSink *view) {
  for (size_t i = 0; i < book_->GetPageCount(); ++i)
    if (static_cast<DocumentViewSink *>(dynamic_cast<EditorCtrl *>(book_->GetPage(i))) == view) {
      book_->SetSelection(i);
      return;
    }
}

void MainFrame::updateStatus() {
  EditorCtrl *e = activeEditor();
  if (run_) {
    const RunContext &rc = run_->runContext();
    SetStatusText(runStateText(rc.matrixOptBusy, rc.profiling, rc.debugging, rc.executing), 2);
  }
  wxMemorySize freeMem = wxGetFreeMemory();
  SetStatusText(freeMem.GetValue() > 0
                    ? wxString::Format("Free Memory: %d MB", static_cast<int>(freeMem.GetValue() >> 20))
                    : wxString(),
                3);
  widenStatusField(3);
  if (!e) {
    SetStatusText("", 1);
    for (int i = 4; i < 9; ++i) SetStatusText("", i);
    filePos_->SetValue(0);
    return;
  }
  int line = e->LineFromPosition(e->GetCurrentPos()), lines = e->GetLineCount();
  SetStatusText(toWx(procedureHeaderAt(editorAnalysis().procedures, e->path(), line)), 1);
  SetStatusText(wxString::Format("Line: %d/%d", line + 1, lines), 4);
  SetStatusText(wxString::Format("Col: %d", e->GetColumn(e->GetCurrentPos())), 5);
  SetStatusText(e->GetModify() ? "Modified" : "", 6);
  SetStatusText(e->GetReadOnly() ? "READ ONLY" : "", 7);
  SetStatusText(e->GetOvertype() ? "OVR" : "", 8);
  filePos_->SetValue(lines > 0 ? std::min(100, (line + 1) * 100 / lines) : 0);
}

void MainFrame::onStatusTimer(wxTimerEvent &) { updateStatus(); }

// The state the update rules look at, taken at most every 200 ms: every menu
// and toolbar item asks for it. Whether Paste can paste is the clipboard
// watch's last answer (asking the clipboard itself would wait for its owner
// with the user's input held back). A command and a menu's opening take it
// afresh.
void MainFrame::forgetUiState() { uiCacheTime_ = 0; }

UiState MainFrame::uiState() {
  wxLongLong now = wxGetLocalTimeMillis();
  if (uiCacheTime_ != 0 && now - uiCacheTime_ < 200 && now >= uiCacheTime_) return uiCache_;
  uiCacheTime_ = now;
  UiState &u = uiCache_;
  u = UiState();
  EditorCtrl *ed = activeEditor();
  u.childActive = u.editorActive = ed != nullptr;
  int page = book_->GetSelection();
  if (studio::FormPage *f = page == wxNOT_FOUND ? nullptr : studio::formPageOf(book_->GetPage(page))) {
    u.childActive = true;
    u.activePath = f->path;
  }
  if (ed) {
    u.activePath = ed->path();
    u.canUndo = ed->CanUndo();
    u.canRedo = ed->CanRedo();
    u.canCopy = ed->GetSelectionStart() != ed->GetSelectionEnd();
    u.canCut = u.canCopy && !ed->GetReadOnly();
    u.canPaste = !ed->GetReadOnly() && ClipboardWatch::held().hasText();
    u.bookmarks = static_cast<int>(ed->bookmarks().size());
    u.lineNumbers = ed->GetMarginWidth(0) > 0;
    u.leftMargin = ed->GetMarginWidth(1) > 0;
  }
  u.historyCount = history_.count();
  u.historyIndex = history_.index();
  /* a matrix optimisation executes; a loaded model can export its problem */
  u.matrixOptBusy = matrixOptimiseRunning();
  u.executing = u.executing || u.matrixOptBusy;
  u.modelInfo = run_ && run_->loadedModel() != nullptr;
  u.modelBarShown = paneShown(ids::PaneEntity);
  u.projectBarShown = paneShown(ids::PaneEntity);
  u.projectOpen = project_ && project_->pane().hasProject();
  u.infoBarShown = paneShown(ids::PaneInfo);
  u.runBarShown = paneShown(ids::PaneRun);
  u.toolsBarShown = mgr_.GetPane("NavigationToolbar").IsShown();
  return u;
}

// Whether this window layer carries out a command yet; the others stay greyed
// whatever their rule says, so that no menu item does nothing.
static bool carriedOut(int id) {
  switch (id) {
  case ids::FileNew: case ids::FileNewResource: case ids::FileOpen: case ids::FileClose: case ids::FileSave: case ids::FileSaveAs:
  case ids::AppExit: case ids::HelpAbout: case ids::HelpMain: case ids::HelpQen: case ids::HelpWebSite:
  case ids::EditUndo: case ids::EditRedo: case ids::EditCut:
  case ids::EditCopy: case ids::EditPaste: case ids::EditFind: case ids::EditReplace:
  case ids::EditGotoLine: case ids::EditEraseBookmarks: case ids::EditSelectAll: case ids::ViewToolbar:
  case ids::ViewModelExplorer: case ids::ViewProjectExplorer: case ids::ViewInfoBar: case ids::ViewRunBar:
  case ids::ViewLineNumbers: case ids::ViewLeftMargin: case ids::ViewRepairLayout: case ids::NavBack:
  case ids::NavForward: case ids::NavBlockUp: case ids::NavBlockDown: case ids::FindAllWord:
  case ids::ProjectNew: case ids::ProjectOpen: case ids::ProjectClose: case ids::ProjectSave:
  case ids::ProjectSaveAs: case ids::ModuleList:
  case ids::OptMatrix: case ids::OptRepair: case ids::OptNBest: case ids::BuildExportMatrix:
  case ids::FilePrint: case ids::FileSaveHtml: case ids::FilePrintSetup: case ids::WindowCascade: case ids::WindowTile:
  case ids::FileSendMail:
    return true;
  default:
    return RunDriver::handles(id) || WizardDriver::handles(id) || (id >= ids::RecentFirst && id < ids::RecentFirst + 10);
  }
}

void MainFrame::onUpdateUi(wxUpdateUIEvent &e) {
  int id = e.GetId();
  // only the commands' own ids: other windows' update events are not ours
  bool command = (id >= 6768 && id < 8000) || (id >= 10000 && id < 13000) ||
                 (id >= ids::RecentFirst && id < ids::RecentFirst + 10);
  if (!command || id == ids::SearchEdit) {
    e.Skip();
    return;
  }
  if (id == ids::BuildStop && matrixOptimiseRunning()) {
    e.Enable(true);
    return;
  }
  if (run_ && run_->updateUi(e)) return;
  if (wizards_ && wizards_->updateUi(e)) return;
  EditorCtrl *ed = activeEditor();
  CommandUpdate u = updateCommand(ids::ideCommand(id), uiState());
  bool enabled = u.known ? u.enabled : true;
  switch (id) {
  // commands on the active editor need one
  case ids::FileSave: case ids::FileClose: case ids::FileSaveAs:
    // a form document is saved and closed as a model is
    enabled = enabled && (ed != nullptr || uiState().childActive);
    break;
  case ids::EditFind: case ids::EditReplace:
  case ids::EditGotoLine: case ids::EditSelectAll: case ids::EditEraseBookmarks:
  case ids::FilePrint: case ids::FileSaveHtml:
    enabled = enabled && ed != nullptr;
    break;
  case ids::FileSendMail: enabled = enabled && ed != nullptr && sendMailAvailable(); break;
  case ids::ViewRepairLayout: enabled = enabled && !paneShown(ids::PaneForm); break;
  // the project is neither replaced nor closed while a model runs
  case ids::ProjectNew: case ids::ProjectOpen: case ids::ProjectClose: case ids::ProjectSave:
  case ids::ProjectSaveAs:
    enabled = enabled && !(run_ && run_->executing());
    break;
  default: break;
  }
  e.Enable(enabled && carriedOut(id));
  // a check item shows the rule's state (the toolkit's own toggle on a click says nothing)
  if (u.known && e.IsCheckable()) e.Check(u.checked);
  switch (id) {
  case ids::ViewModelExplorer: e.Check(paneShown(ids::PaneEntity)); break;
  case ids::ViewProjectExplorer: e.Check(paneShown(ids::PaneEntity) && explorer_->GetSelection() == 1); break;
  case ids::ViewInfoBar: e.Check(paneShown(ids::PaneInfo)); break;
  case ids::ViewRunBar: e.Check(paneShown(ids::PaneRun)); break;
  case ids::ViewToolbar: e.Check(mgr_.GetPane("NavigationToolbar").IsShown()); break;
  default: break;
  }
}

// Window > Cascade: the documents are the tabs of one notebook, so the
// cascade puts them back on top of one another in one tab set, in their order,
// the front one staying in front.
void MainFrame::stackDocuments() {
  size_t n = book_->GetPageCount();
  if (n < 2) return;
  struct Page {
    wxWindow *window;
    wxString text;
    wxBitmap bitmap;
  };
  std::vector<Page> pages;
  for (size_t k = 0; k < n; ++k) pages.push_back({book_->GetPage(k), book_->GetPageText(k), book_->GetPageBitmap(k)});
  wxWindow *front = book_->GetCurrentPage();
  book_->Freeze();
  for (size_t k = n; k-- > 0;) book_->RemovePage(k);
  for (const Page &p : pages) book_->AddPage(p.window, p.text, p.window == front, p.bitmap);
  book_->Thaw();
  documentsChanged();
}

// Window > Tile: each document in a place of its own, side by side in their order.
void MainFrame::tileDocuments() {
  size_t n = book_->GetPageCount();
  if (n < 2) return;
  stackDocuments();
  // each split goes to the right of the ones before
  for (size_t k = 1; k < n; ++k) book_->Split(k, wxRIGHT);
  documentsChanged();
}

void MainFrame::noteSelection(EditorCtrl *e, bool initial) {
  if (initial) history_.append(e->path(), e->selection());
  else history_.noteSelection(e->path(), e->selection(), navigating_);
}

void MainFrame::onCommand(wxCommandEvent &e) {
  forgetUiState();   // what the command changes shows at the next update
  EditorCtrl *ed = activeEditor();
  switch (e.GetId()) {
  case ids::ProjectNew: case ids::ProjectOpen: case ids::ProjectClose: case ids::ProjectSave:
  case ids::ProjectSaveAs:
    project_->command(e.GetId());
    break;
  case ids::ModuleList: showModuleBrowser(this); break;
  case ids::WindowTile: tileDocuments(); break;
  case ids::WindowCascade: stackDocuments(); break;
  case ids::FileNew: newFile(this, NewFileKind::Model); break;
  case ids::FileNewResource: newFile(this, NewFileKind::Form); break;
  case ids::FileOpen: {
    // in the folder of the document in front
    wxString dir = ed ? wxPathOnly(toWx(ed->path())) : wxString();
    wxString path = chooseFile(*sharedFileDialogs().plainOpen, "Open", toWx(wildcardOf(fileFilters(true))), dir, "");
    if (!path.empty()) GetDocumentManager()->CreateDocument(path, wxDOC_SILENT);
    break;
  }
  case ids::FileClose:
    if (wxDocument *d = frontDocument()) GetDocumentManager()->CloseDocument(d);
    break;
  case ids::FileSave:
    if (wxDocument *d = frontDocument()) d->Save();
    break;
  case ids::FileSaveAs:
    if (wxDocument *d = frontDocument()) d->SaveAs();
    break;
  case ids::AppExit: Close(false); break;
  case ids::HelpAbout: runAboutBox(this, about_); break;
  case ids::FilePrintSetup: runPageSetup(this); break;
  case ids::FilePrint:
    if (ed) printEditor(this, ed, wxFileName(toWx(ed->path())).GetFullName());
    break;
  case ids::FileSaveHtml:
    if (ed) saveEditorAsHtml(this, ed, fromWx(wxFileName(toWx(ed->path())).GetFullName()));
    break;
  case ids::HelpWebSite:
    openDocumentationWebSite([this](const std::string &t) { showMessageBox(t, BoxError, ButtonsOk); });
    break;
  case ids::FileSendMail:
    sendDocumentByEmail(ed, [this](const std::string &t) { showMessageBox(t, BoxError, ButtonsOk); });
    break;
  case ids::BuildExportMatrix:
    runExportDialog(this, run_ ? run_->loadedModel() : nullptr,
                    [this](const std::string &t) { showMessageBox(t, BoxError, ButtonsOk); });
    break;
  case ids::OptMatrix:
  case ids::OptRepair:
  case ids::OptNBest: {
    wxDocument *d = GetDocumentManager()->GetCurrentDocument();
    MatrixDialogHost host;
    host.buildMessage = [this](const std::string &t) { writeBuildMessage(t); };
    host.clearBuildMessages = [this] { buildList_->Clear(); };
    host.resetViews = [this] {
      runPane_->userGraph()->resetGraph();
      runPane_->clearOutput();
      entities_->clear();
      if (!paneShown(ids::PaneRun)) togglePane(ids::PaneRun);
    };
    host.output = [this](const std::string &t, int style) {
      int line = runPane_->outputLineCount() - 1;
      runPane_->outputAppend(t + "\n");
      runPane_->outputMarkLine(line, lineLook(style).markerBits, style);
    };
    host.showResults = [this](bool infeasible) {
      std::vector<std::string> tabs = runTabs("", true);
      runPane_->setTabs(tabs, reselectTab(tabs, infeasible ? "IIS" : "Matrix"));
    };
    host.progress = runPane_->progressShared();
    if (run_) host.runOptions = [this] { return run_->runOptions(); };
    host.helpOnKeyword = [this](const std::string &name) { helpOnKeyword(name); };
    host.runOptionsDialog = [this] { if (run_) run_->command(ids::BuildOptions); };
    host.executing = [this](bool on) {
      if (run_) run_->setMatrixOptBusy(on);
      showRunTools(on);
    };
    host.errorBox = [this](const std::string &t) { showMessageBox(t, BoxError, ButtonsOk); };
    host.openFile = [this](const std::string &path) { openFreshDocument(path); };
    int mode = e.GetId() == ids::OptRepair ? 1 : e.GetId() == ids::OptNBest ? 2 : 0;
    runMatrixOptimiseDialog(this, mode, d ? std::string(d->GetFilename().utf8_str()) : std::string(), host);
    break;
  }
  case ids::HelpMain:
  case ids::HelpQen: {
    // the help books; a missing one is reported with where it should be
    HelpBook book = e.GetId() == ids::HelpQen ? HelpBook::Qen : HelpBook::Documentation;
    HelpBooks::Result r = help_->showContents(book);
    if (r != HelpBooks::Shown) showMessageBox(help_->message(book, r), BoxError, ButtonsOk);
    break;
  }
  case ids::EditUndo: if (ed) ed->Undo(); break;
  case ids::EditRedo: if (ed) ed->Redo(); break;
  case ids::EditCut: if (ed) ed->Cut(); break;
  case ids::EditCopy: if (ed) ed->Copy(); break;
  case ids::EditPaste: if (ed) ed->Paste(); break;
  case ids::EditSelectAll: if (ed) ed->SelectAll(); break;
  case ids::EditEraseBookmarks: if (ed) ed->clearBookmarks(); break;
  case ids::EditFind:
  case ids::EditReplace:
    if (!ed) break;
    if (findDlg_) findDlg_->Destroy();
    if (ed->GetSelectionStart() != ed->GetSelectionEnd() &&
        ed->LineFromPosition(ed->GetSelectionStart()) == ed->LineFromPosition(ed->GetSelectionEnd()))
      findData_.SetFindString(ed->GetSelectedText());
    findData_.SetFlags(wxFR_DOWN);
    findDlg_ = new FindDialog(this, &findData_, e.GetId() == ids::EditFind ? "Find" : "Replace",
                              e.GetId() == ids::EditFind ? 0 : wxFR_REPLACEDIALOG, findRegex_);
    findDlg_->Show();
    break;
  case ids::EditGotoLine: {
    if (!ed) break;
    wxTextEntryDialog dlg(this, wxString::Format("Line number (1 - %d):", ed->GetLineCount()), "Go To Line");
    gotoOpen_ = true;
    int r = dlg.ShowModal();
    gotoOpen_ = false;
    long n = 0;
    if (r == wxID_OK && dlg.GetValue().Trim().Trim(false).ToLong(&n) && n >= 1) {
      ed->gotoLine(static_cast<int>(n) - 1);
      ed->SetFocus();
    }
    break;
  }
  case ids::FindAllWord:
    if (ed) findAll_ = findAllOccurrences(ed->searchText(), ed, this, recent_, ed->path(), ed->lexer());
    break;
  case ids::NavBack:
  case ids::NavForward:
    history_.go(e.GetId() == ids::NavBack ? -1 : 1, docTable_, this, navigating_);
    break;
  case ids::NavBlockUp:
  case ids::NavBlockDown:
    if (ed) moveSameIndent(ed, e.GetId() == ids::NavBlockUp ? -1 : 1);
    break;
  case ids::ViewToolbar: {
    bool shown = mgr_.GetPane("NavigationToolbar").IsShown();
    for (const char *n : {"NavigationToolbar", "ToolsToolbar", "ExecutionToolbar"}) mgr_.GetPane(n).Show(!shown);
    mgr_.Update();
    break;
  }
  case ids::ViewModelExplorer:
    if (paneShown(ids::PaneEntity) && explorer_->GetSelection() != 0) explorer_->SetSelection(0);
    else togglePane(ids::PaneEntity);
    break;
  case ids::ViewProjectExplorer:
    if (paneShown(ids::PaneEntity) && explorer_->GetSelection() != 1) explorer_->SetSelection(1);
    else {
      togglePane(ids::PaneEntity);
      explorer_->SetSelection(1);
    }
    break;
  case ids::ViewInfoBar: togglePane(ids::PaneInfo); break;
  case ids::ViewRunBar: togglePane(ids::PaneRun); break;
  case ids::ViewLineNumbers:
    if (ed) ed->SetMarginWidth(0, ed->GetMarginWidth(0) ? 0 : ed->TextWidth(wxSTC_STYLE_LINENUMBER, "_99999"));
    break;
  case ids::ViewLeftMargin: if (ed) ed->SetMarginWidth(1, ed->GetMarginWidth(1) ? 0 : 16); break;
  case ids::ViewRepairLayout: repairLayout(); break;
  default:
    if (wizards_ && wizards_->command(e.GetId())) break;
    if (!run_ || !run_->command(e.GetId())) e.Skip();
    break;
  }
}

void MainFrame::openFreshDocument(const std::string &path) {
  wxDocManager *dm = GetDocumentManager();
  for (wxDocument *d : dm->GetDocumentsVector())
    if (wxFileName(d->GetFilename()).SameAs(wxFileName(toWx(path))) && !d->IsModified()) {
      dm->CloseDocument(d, true);
      break;
    }
  dm->CreateDocument(toWx(path), wxDOC_SILENT);
}

void MainFrame::onRecent(wxCommandEvent &e) {
  forgetUiState();
  wxDocManager *dm = GetDocumentManager();
  size_t n = static_cast<size_t>(e.GetId() - ids::RecentFirst);
  if (n >= dm->GetHistoryFilesCount()) return;
  wxString path = dm->GetHistoryFile(n);
  if (!wxFileExists(path)) {
    showMessageBox("File '" + fromWx(path) + "' could not be opened: No such file or directory.", BoxError, ButtonsOk);
    dm->RemoveFileFromHistory(n);
    return;
  }
  dm->CreateDocument(path, wxDOC_SILENT);
}

namespace {

// Find, replace and replace-all with the regular-expression engine. The editor's
// positions are bytes of its UTF-8 text, as the engine's offsets are. Returns the
// status text.
wxString regexFind(EditorCtrl *ed, wxFindDialogEvent &e) {
  std::string pattern = fromWx(e.GetFindString());
  wxEventType t = e.GetEventType();
  auto problem = [&](RegexSearch r) -> wxString {
    if (r == RegexSearch::BadPattern) return "Invalid regular expression \"" + e.GetFindString() + "\"";
    if (r == RegexSearch::GaveUp) return "The regular expression takes too long on this text";
    return "Cannot find \"" + e.GetFindString() + "\"";
  };
  if (pattern.empty()) return problem(RegexSearch::NotFound);
  std::string text = ed->GetTextRaw().data();
  if (t == wxEVT_FIND_REPLACE_ALL) {
    std::vector<TextMatch> all;
    RegexSearch r = findAllRegex(text, pattern, all);
    if (r == RegexSearch::NotFound) return "0 replaced";
    if (r != RegexSearch::Found) return problem(r);
    ed->BeginUndoAction();
    for (auto m = all.rbegin(); m != all.rend(); ++m) {  // from the end: earlier offsets hold
      ed->SetTargetStart(static_cast<int>(m->start));
      ed->SetTargetEnd(static_cast<int>(m->start + m->length));
      ed->ReplaceTarget(e.GetReplaceString());
    }
    ed->EndUndoAction();
    return wxString::Format("%d replaced", static_cast<int>(all.size()));
  }
  size_t selStart = ed->GetSelectionStart(), selEnd = ed->GetSelectionEnd();
  TextMatch m;
  if (t == wxEVT_FIND_REPLACE) {
    // the selection is replaced when it is the match that starts there
    RegexSearch r = findRegex(text, pattern, selStart, true, false, m);
    if (r == RegexSearch::BadPattern || r == RegexSearch::GaveUp) return problem(r);
    if (r == RegexSearch::Found && m.start == selStart && m.start + m.length == selEnd) {
      ed->ReplaceSelection(e.GetReplaceString());
      text = ed->GetTextRaw().data();
      selStart = selEnd = ed->GetCurrentPos();
    }
  }
  bool forward = (e.GetFlags() & wxFR_DOWN) != 0;
  RegexSearch r = findRegex(text, pattern, forward ? selEnd : selStart, forward, true, m);
  // an empty match where the caret already is: the next one is looked for a byte further
  if (r == RegexSearch::Found && forward && m.length == 0 && selStart == selEnd && m.start == selEnd &&
      selEnd < text.size())
    r = findRegex(text, pattern, selEnd + 1, true, true, m);
  if (r != RegexSearch::Found) return problem(r);
  ed->SetSelection(static_cast<int>(m.start), static_cast<int>(m.start + m.length));
  ed->EnsureCaretVisible();
  return wxString();
}

} // namespace

wxWindow *MainFrame::findRegexSwitch() const {
  auto *d = dynamic_cast<FindDialog *>(findDlg_);
  return d ? d->regexSwitch() : nullptr;
}

wxWindow *MainFrame::findField() const {
  auto *d = dynamic_cast<FindDialog *>(findDlg_);
  return d ? d->findField() : nullptr;
}

void MainFrame::onFind(wxFindDialogEvent &e) {
  EditorCtrl *ed = activeEditor();
  if (!ed) return;
  std::string what = fromWx(e.GetFindString());
  ed->setSearchText(what);
  if (!what.empty()) recent_.add(what, this);
  if (auto *d = dynamic_cast<FindDialog *>(findDlg_)) findRegex_ = d->regexSwitch()->GetValue();
  if (findRegex_) {
    SetStatusText(regexFind(ed, e), 0);
    return;
  }
  wxEventType t = e.GetEventType();
  if (t == wxEVT_FIND_REPLACE_ALL) {
    int n = 0;
    ed->BeginUndoAction();
    ed->SetTargetStart(0);
    ed->SetTargetEnd(ed->GetLength());
    ed->SetSearchFlags(0);
    while (!what.empty() && ed->SearchInTarget(toWx(what)) >= 0) {
      ed->ReplaceTarget(e.GetReplaceString());
      ed->SetTargetStart(ed->GetTargetEnd());
      ed->SetTargetEnd(ed->GetLength());
      ++n;
    }
    ed->EndUndoAction();
    SetStatusText(wxString::Format("%d replaced", n), 0);
    return;
  }
  if (t == wxEVT_FIND_REPLACE && ed->GetSelectedText() == e.GetFindString()) ed->ReplaceSelection(e.GetReplaceString());
  bool found = ed->findFrom(what, (e.GetFlags() & wxFR_DOWN) != 0);
  SetStatusText(found ? wxString() : "Cannot find \"" + e.GetFindString() + "\"", 0);
}

bool MainFrame::refuseCloseDuringRun() {
  if (quitting_ || !run_ || !run_->executing() || paneShown(ids::PaneForm)) return false;
  showMessageBox("Cannot close a file before execution stops.", BoxWarning, ButtonsOk);
  return true;
}

void MainFrame::onPageClose(wxAuiNotebookEvent &e) {
  // closing a tab closes its document by the document's rules (it may ask)
  e.Veto();
  if (studio::FormPage *f = studio::formPageOf(book_->GetPage(e.GetSelection()))) {
    GetDocumentManager()->CloseDocument(f->document);
    return;
  }
  auto *ed = dynamic_cast<EditorCtrl *>(book_->GetPage(e.GetSelection()));
  wxDocVector docs = GetDocumentManager()->GetDocumentsVector();
  for (wxDocument *d : docs)
    if (auto *qd = dynamic_cast<QenDocument *>(d))
      if (qd->editor() == ed) {
        GetDocumentManager()->CloseDocument(d);
        return;
      }
}

void MainFrame::onPageChanged(wxAuiNotebookEvent &e) {
  if (refreshingTabs_) {
    e.Skip();
    return;
  }
  wxDocVector docs = GetDocumentManager()->GetDocumentsVector();
  EditorCtrl *ed = activeEditor();
  for (wxDocument *d : docs)
    if (auto *qd = dynamic_cast<QenDocument *>(d))
      if (qd->editor() == ed && d->GetFirstView()) d->GetFirstView()->Activate(true);
  int page = book_->GetSelection();
  if (studio::FormPage *f = page == wxNOT_FOUND ? nullptr : studio::formPageOf(book_->GetPage(page)))
    if (wxView *v = f->document->GetFirstView()) v->Activate(true);
  documentsChanged();
  e.Skip();
}

// Asks each modified document, the one in front first, whether to save it,
// until an answer is Cancel (false): no document has closed yet. A document
// the user chose not to save then closes without a second question.
bool MainFrame::askModifiedDocuments() {
  std::vector<wxDocument *> docs;
  if (wxDocument *front = frontDocument()) docs.push_back(front);
  for (wxDocument *d : GetDocumentManager()->GetDocumentsVector())
    if (std::find(docs.begin(), docs.end(), d) == docs.end()) docs.push_back(d);
  for (wxDocument *d : docs)
    if (d->IsModified() && !d->OnSaveModified()) return false;
  for (wxDocument *d : docs)
    if (d->IsModified()) d->Modify(false);
  return true;
}

void MainFrame::onClose(wxCloseEvent &e) {
  // the layout and the recent files are kept first, as the frame looks now
  // (with the normal panes, not the studio's)
  studio::studioDocumentActivated(std::string());
  settings::saveLayout(layoutText());
  saveCommandBars(fileMenus_, commandBarLayout());
  settings::saveRecentFiles(GetDocumentManager()->GetFileHistory());
  keepEditorAppearance(activeEditor());
  settings::saveAutoHideMode(autoHide_);
  if (findDlg_) {
    findDlg_->Destroy();
    findDlg_ = nullptr;
  }
  // a running model is asked about first; Cancel leaves it running
  if (run_ && run_->executing() && e.CanVeto() &&
      showMessageBox("Execution is in progress. Are you sure you want to exit?", BoxWarning, ButtonsOkCancel) !=
          AnswerOk) {
    e.Veto();
    return;
  }
  quitting_ = true;
  // a modified project is asked next; a Cancel keeps the IDE open
  project_->setQuitting(true);
  if (!project_->pane().saveModifiedProject() && e.CanVeto()) {
    project_->setQuitting(false);
    quitting_ = false;
    e.Veto();
    documentsChanged();  // the studio's panes again, when a form is active
    return;
  }
  // every modified document is asked before any closes; a Cancel keeps the
  // IDE open with all its documents
  if ((e.CanVeto() && !askModifiedDocuments()) || !GetDocumentManager()->Clear(!e.CanVeto())) {
    project_->setQuitting(false);
    quitting_ = false;
    e.Veto();
    documentsChanged();  // the studio's panes again, when a form is active
    return;
  }
  statusTimer_.Stop();
  // a running model is stopped and its thread left before the windows go
  if (run_) run_->shutdown();
  Destroy();
}

} // namespace qen
