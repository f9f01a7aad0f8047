/*
** The IDE's main frame: the document notebook in the middle, the docking
** panes around it (the model and project explorers share one pane as two
** tabs of a notebook), three toolbars, the menus of "no document" and of
** "a document open", the status bar and the window layout that persists.
** It is the core's FrameSink.
*/
#ifndef QEN_WX_MAIN_FRAME_H
#define QEN_WX_MAIN_FRAME_H

#include <memory>
#include <string>

#include <wx/aui/aui.h>
#include <wx/docview.h>
#include <wx/fdrepdlg.h>
#include <wx/notebook.h>

#include "about.h"
#include "auto_hide.h"
#include "commands.h"
#include "documents.h"
#include "help_window.h"
#include "lexer.h"
#include "sinks.h"

class wxComboBox;
class wxGauge;
class wxListBox;
class wxTextCtrl;

namespace qen {

class EditorCtrl;
class EntitiesPane;
class InfoPaneWindow;
class MatrixThumbnailWindow;
class RunDriver;
class WizardDriver;
class RunPane;
class RunPaneStrip;
class IDESettingsRecord;
class ProjectPaneWindow;
class ProjectOptions;

class MainFrame : public wxDocParentFrame, public FrameSink {
public:
  MainFrame(wxDocManager *manager, const LanguageDef &vorla);
  ~MainFrame() override;
  static MainFrame *get() { return instance_; }

  wxAuiNotebook *docBook() const { return book_; }
  const Lexer *vorlaLexer() const { return lexer_.get(); }
  EditorCtrl *activeEditor() const;
  wxAuiToolBar *navigationBar() const { return navBar_; }
  /* the document of the notebook page in front (Close and Save act on it) */
  wxDocument *frontDocument() const;
  void showEditor(EditorCtrl *e);
  /* opens a file written anew (its unmodified document, when open, is read again) */
  void openFreshDocument(const std::string &path);
  /* documents opened or closed or renamed: menus, tabs, status */
  void documentsChanged();
  /* the window layout: the frame's rectangle and the panes */
  std::string layoutText();
  bool applyLayout(const std::string &text);
  void repairLayout();
  /* where the toolbars stand and whether they show: the command-bar layout
     of the state shown now (a document open or none), one line per toolbar */
  std::string commandBarLayout();
  /* the toolbars placed as a kept command-bar layout says (its lines that
     name no toolbar are passed over) */
  void applyCommandBarLayout(const std::string &layout);
  RunPane *runPane() const { return runPane_; }
  /* the run pane's auto-hide: the mode from the settings at start, the
     state an editor (0) or the collapsed pane's strip (1) reports */
  void applyAutoHide(const IDESettingsRecord &record);
  void setAutoHideState(RunPaneAutoHide::State state);
  const RunPaneAutoHide &autoHide() const { return autoHide_; }
  RunPaneStrip *runPaneStrip() const { return strip_; }
  /* the info pane's notebook and its "Last matrix" picture */
  InfoPaneWindow *infoPane() const;
  MatrixThumbnailWindow *matrixThumbnail() const { return thumbnail_; }
  RunDriver *runDriver() const { return run_.get(); }
  WizardDriver *wizardDriver() const { return wizards_; }
  ProjectPaneWindow *projectPane() const { return project_; }
  wxListBox *buildList() const { return buildList_; }
  wxAuiManager &panes() { return mgr_; }
  bool paneShown(int id);
  /* shows or hides a pane for the next layout (the run pane shown in the
     look its auto-hide gives, hidden with its strip) */
  void showPane(int id, bool show);
  /* while a model runs and the IDE is not quitting, a document stays open
     ("Cannot close a file before execution stops."); true when it was refused */
  bool refuseCloseDuringRun();
  bool findDialogOpen() const { return findDlg_ != nullptr; }
  /* the find dialog's "Regular expression" switch (null without the dialog) */
  wxWindow *findRegexSwitch() const;
  wxWindow *findField() const;  /* its "Search for" field */
  bool gotoDialogOpen() const { return gotoOpen_; }
  /* a menu of the menu bar is open (for the window tests) */
  bool menuOpen() const { return menusOpen_ > 0; }
  int menuKind() const { return fileMenus_ ? 129 : 128; }
  /* the caret history of the editors: a view reports its selection changes */
  void noteSelection(EditorCtrl *e, bool initial);
  void setAboutTexts(const AboutTexts &t) { about_ = t; }
  const AboutTexts &aboutTexts() const { return about_; }
  /* the last find-all: the lines its "Search" list shows and their file */
  const FindAllResult &lastFindAll() const { return findAll_; }
  /* the document table behind the tab bar */
  DocumentTable &documentTable() { return docTable_; }
  /* the help books found at start-up; an empty path: none */
  void setHelpFiles(const HelpPaths &paths);
  /* help on the word selected in the active editor (F1) */
  void helpOnCurrentWord();
  /* the search box's Enter: the next occurrence of its text in the editor it works on */
  void searchFromBox();
  /* a model editor lost the focus (or help was asked for): the search box works on it */
  void noteEditorLeft();
  /* Window > Cascade and Tile on the document notebook */
  void stackDocuments();
  void tileDocuments();
  /* the documentation book's index entry of a keyword (the index when it has none) */
  void helpOnKeyword(const std::string &keyword);
  const HelpBooks &helpBooks() const { return *help_; }
  /* the status-bar panes from the active editor */
  void updateStatus();

  /* FrameSink */
  int showMessageBox(const std::string &text, int kind, int buttons) override;
  void writeBuildMessage(const std::string &line) override;
  wxString lastBuildMessage() const;
  void searchListReset(const std::string &tabTitle) override;
  void searchListShow(bool shown) override;
  void searchListAdd(const std::string &line) override;
  void searchListBringForward() override;
  void setRecentEntities(const std::vector<std::string> &items, int selected) override;
  bool hasTabBar() const override { return true; }
  void tabInsert(int index, const std::string &title) override;
  void tabDelete(int index) override;
  void tabSelect(int index) override;
  DocumentViewSink *activeView() const override;
  void activateView(DocumentViewSink *view) override;

private:
  wxMenuBar *buildMenus(bool withDocument);
  void buildToolbars();
  /* the execution toolbar with its run buttons (Compile, Run, Pause, Stop) or without */
  void layExecutionBar(bool runTools);
  /* the command-bar layout of the state left kept, the entered one's taken */
  void switchCommandBars(bool withDocument);
  void showRunTools(bool on);
  void buildPanes();
  void buildStatusBar();
  void widenStatusField(int field);
  bool askModifiedDocuments();
  void togglePane(int id);
  /* shows the run pane in full, as its strip or not at all, as the auto-hide says */
  void applyRunPaneLook();
  void onClose(wxCloseEvent &e);
  void onCommand(wxCommandEvent &e);
  void onRecent(wxCommandEvent &e);
  void onFind(wxFindDialogEvent &e);
  void onPageClose(wxAuiNotebookEvent &e);
  void onPageChanged(wxAuiNotebookEvent &e);
  void onUpdateUi(wxUpdateUIEvent &e);
  void onStatusTimer(wxTimerEvent &);

  static MainFrame *instance_;
  wxAuiManager mgr_;
  std::unique_ptr<Lexer> lexer_;
  wxAuiNotebook *book_ = nullptr;
  wxNotebook *explorer_ = nullptr, *info_ = nullptr;
  MatrixThumbnailWindow *thumbnail_ = nullptr;
  wxListBox *buildList_ = nullptr, *searchList_ = nullptr;
  wxComboBox *recentEntities_ = nullptr;
  RunPane *runPane_ = nullptr;
  RunPaneStrip *strip_ = nullptr;
  RunPaneAutoHide autoHide_;
  EntitiesPane *entities_ = nullptr;
  wxAuiToolBar *navBar_ = nullptr, *toolsBar_ = nullptr, *execBar_ = nullptr;
  wxTextCtrl *searchEdit_ = nullptr;
  wxGauge *filePos_ = nullptr;
  wxFindReplaceData findData_;
  wxFindReplaceDialog *findDlg_ = nullptr;
  bool findRegex_ = false;  /* the last state of the dialog's regular-expression switch */
  wxMenu *recentMenu_ = nullptr;
  wxTimer statusTimer_;
  std::string defaultLayout_;
  bool fileMenus_ = false;
  int menusOpen_ = 0;   /* menus opened and not yet closed */
  bool quitting_ = false; /* the close of the frame is under way */
  bool navigating_ = false;
  bool refreshingTabs_ = false; /* the document table is being rebuilt */
  AboutTexts about_;
  std::unique_ptr<HelpBooks> help_;
  DocumentTable docTable_{this};
  LocationHistory history_;
  RecentEntities recent_;
  FindAllResult findAll_;
  UiState uiState();
  void forgetUiState();
  UiState uiCache_;
  wxLongLong uiCacheTime_ = 0;
  bool gotoOpen_ = false;
  std::unique_ptr<RunDriver> run_;
  ProjectPaneWindow *project_ = nullptr;        /* the project explorer */
  std::unique_ptr<ProjectOptions> projectOptions_;   /* compile, run, debug */
  WizardDriver *wizards_ = nullptr; /* the Wizards menu (the tool-dialog holder's) */
};

} // namespace qen

#endif
