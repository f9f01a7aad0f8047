/*
** The run pane's window: the tab bar (tabs at the bottom) whose
** "Output/Input" tab holds the output editor (read-only; each line drawn in
** its output style's colours with its marker bits in the margin), the
** console input line with its "Type here: " label and the "Clear" button.
** It is the core's RunPaneSink (what the frame's output buffer writes) and
** RunPaneWindowSink (what the run pane's core does at run start and end).
**
** A click or caret move on an error or trace line of the output jumps to
** that line of the source (through the jump handler the frame sets).
*/
#ifndef QEN_VIEWS_WX_RUN_PANE_WINDOW_H
#define QEN_VIEWS_WX_RUN_PANE_WINDOW_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "bb_tree_window.h"
#include "chart_history.h"
#include "progress_pages.h"
#include "run_output.h"
#include "run_pane.h"
#include "run_progress.h"
#include "sinks.h"
#include "stats_window.h"
#include "user_graph_window.h"

namespace qen {

class RunPaneWindow : public wxPanel, public RunPaneSink, public RunPaneWindowSink, public ProgressViewsSink {
public:
  explicit RunPaneWindow(wxWindow *parent);
  ~RunPaneWindow() override;

  /* RunPaneSink */
  int outputLineCount() const override;
  void outputAppend(const std::string &text) override;
  void outputMarkLine(int line, unsigned markerByte, int style) override;
  void outputScrollToEnd() override;
  void outputSetSearchText(const std::string &text) override { search_ = text; }
  void outputFindNext() override;
  void enableTreeHighlighter(bool on) override { treeHighlighter(on); }
  void refresh() override;

  /* RunPaneWindowSink */
  void setTabs(const std::vector<std::string> &tabs, int selected) override;
  int selectedTab() const override;
  std::string tabText(int index) const override;
  void showTab(int index) override;
  void startRunTimers() override;
  void stopRunTimers() override;
  void enableConsoleInput(bool on) override;
  bool consoleInputEnabled() const override;
  void focusActiveEditor() override { if (onFocusEditor) onFocusEditor(); }
  void openResultFile(const std::string &path) override { if (onOpenFile) onOpenFile(path); }
  void clearOutput() override;
  void repaint() override { refresh(); }
  void saveUserGraph(const std::string &title) override;

  wxStyledTextCtrl *output() const { return out_; }
  wxTextCtrl *inputLine() const { return input_; }
  wxNotebook *tabBar() const { return book_; }
  UserGraphWindow *userGraph() const { return userGraph_; }
  UserGraphPage *userGraphPage() const { return userGraphPage_; }
  /* the optimizer's progress of the runs and its pages ("Stats",
     "Objective", "MIP search", "BB tree"), kept across runs */
  RunProgress &progress() { return *progress_; }
  /* shared with run control, which keeps it while a worker may still report */
  std::shared_ptr<RunProgress> progressShared() const { return progress_; }
  StatsWindow *statsPage() const { return stats_; }
  TwoChartPage *objectivePage() const { return objective_; }
  TwoChartPage *mipSearchPage() const { return mipSearch_; }
  TwoChartPage *slpPage() const { return slp_; }
  BbTreeWindow *treePage() const { return tree_; }
  BbTreePage *bbTreePage() const { return treePage_; }

  /* ProgressViewsSink */
  void repaintChart(int control) override;
  void repaintTree() override;
  void repaintStats() override;
  void statusMessage(const std::string &text) override { if (onStatusText) onStatusText(text); }
  void treeHighlighter(bool on) override;
  /* the tree highlighter enabled or disabled by the run options dialog */
  void enableHighlighterControl(bool on);
  void solutionsChanged(const ProblemSnapshot &run) override;
  void matrixChanged() override;
  void densityGridChanged(const DensityGrid &grid) override { if (onDensityGrid) onDensityGrid(grid); }
  /* the source files that output lines name (the position bar of trace lines) */
  SourceFileTable &sourceFiles() { return files_; }
  /* the page of a tab of the outside modules' views ("SP", "CP search",
     "CP stats"); null: an empty page */
  std::function<wxWindow *(wxWindow *book, const std::string &tab)> makeModulePage;

  /* set by the frame: Enter in the input line (true: taken), a caret move on
     an output line (its text and style), the frame's output timer of a run,
     the focus and the result file */
  std::function<bool(const std::string &)> onEnter;
  std::function<void(const std::string &, int)> onOutputLine;
  std::function<void(bool)> onRunTimers;
  std::function<void()> onFocusEditor, onRepaintTimer;
  std::function<void(const std::string &)> onOpenFile;
  /* the run's density grid, for the info pane's "Last matrix" picture */
  std::function<void(const DensityGrid &)> onDensityGrid;
  /* a status-bar text of the progress callbacks */
  std::function<void(const std::string &)> onStatusText;
  /* true while a run or a matrix optimisation executes: the chart history
     cannot be chosen then */
  std::function<bool()> executing;
  /* the history selector of the chart tabs */
  ChartHistorySelector &chartHistory() { return history_; }

private:
  void onInputEnter(wxCommandEvent &);
  void onOutputUpdate(wxStyledTextEvent &e);
  void onOutputMenu(wxContextMenuEvent &e);
  void onTimer(wxTimerEvent &);
  void styleLine(int line, int style);
  /* an entry of a tab's history selector was chosen */
  void chooseHistory(const std::string &tab, int index, const std::string &text);
  /* the split of a two-chart tab was released: kept in the settings record */
  void keepSplit(const std::string &tab, int percent);
  ChartHistorySelector history_;

  wxNotebook *book_;
  wxPanel *outPage_;
  UserGraphPage *userGraphPage_; /* the "User graph" page, kept across runs */
  UserGraphWindow *userGraph_;    /* its graph */
  std::shared_ptr<RunProgress> progress_;
  StatsWindow *stats_;
  TwoChartPage *objective_, *mipSearch_, *slp_;
  BbTreePage *treePage_;  /* the "BB tree" page: the highlighter over the tree */
  BbTreeWindow *tree_;
  /* the context-help control (RunPaneHelpControl) a focused window is */
  int helpControlOf(wxWindow *w) const;
  /* the page a tab shows when it is one of the kept ones, else null */
  wxWindow *keptPage(const std::string &tab) const;
  wxStyledTextCtrl *out_;
  wxStaticText *typeHere_;
  wxTextCtrl *input_;
  wxButton *clear_;
  wxTimer repaintTimer_;   /* timer 1 of a run: 500 ms */
  std::string search_;
  SourceFileTable files_;
  int lastCaretLine_ = -1;
  bool treeHighlighter_ = false;
};

} // namespace qen

#endif
