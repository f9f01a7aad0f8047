/*
** The run pane without the toolkit: the private messages it receives from
** the run's threads, its tab set and which tab stays selected, and what it
** does at run start and run end (timers, console input, the output flush,
** the focus, the result file). The window implements RunPaneWindowSink.
*/
#ifndef QEN_VIEWS_RUN_PANE_H
#define QEN_VIEWS_RUN_PANE_H

#include <ctime>
#include <string>
#include <vector>

#include "frame_output.h"
#include "run_context.h"
#include "run_output.h"
#include "sinks.h"

namespace qen {

/* Private messages to the run pane (the data is in the run context). */
enum RunPaneMessage {
  UWM_OPEN_RESULT_FILE = 33656, UWM_MIP_POINT = 33657, UWM_BARRIER_POINT = 33658,
  UWM_RUN_STARTED = 33659, UWM_RUN_ENDED = 33660, UWM_SELECT_TAB = 33661,
  UWM_SETUP_PROGRESS = 33662, UWM_RESET_USER_GRAPH = 33663, UWM_INTEGER_SOLUTION = 33664,
  UWM_SIMPLEX_POINT = 33665, UWM_STOCH_REFRESH = 33666, UWM_SOLUTION_SNAPSHOT = 33671,
  UWM_SHOW_MESSAGE = 33672, UWM_SOLUTIONS_CHANGED = 33674, UWM_TREE_HIGHLIGHTER = 33684,
  UWM_MATRIX_SIZE = 33689, UWM_SAVE_PROGRESS = 33690, UWM_RESET_BB_TREE = 33691,
  UWM_SLP_POINT = 33693, UWM_QEN_FIRST = 34001, UWM_QEN_LAST = 34011, UWM_QEN_IGNORED = 34008,
  UWM_IGNORED = 34100, UWM_CP_STATUS = 35000, UWM_CP_STATS = 35002,
  UWM_MATRIX_PROBLEM = 37000, UWM_MATRIX_PRESOLVED = 37001, UWM_RESET_RUN_VIEWS = 37002,
  UWM_CONSOLE_INPUT = 37003, UWM_RESET_CP_TREE = 38000
};

/* The tabs of the pane before the first run. */
std::vector<std::string> initialRunTabs();
/* The tabs of a run: from the "Module(s) in use: ..." text and whether a
   matrix optimisation runs. */
std::vector<std::string> runTabs(const std::string &modulesInUse, bool matrixOpt);
/* The index of the tab whose text is remembered; -1 when it is gone. */
int reselectTab(const std::vector<std::string> &tabs, const std::string &remembered);
/* The tab that UWM_SELECT_TAB names: 1000 and -1 stand for the selected one. */
int selectTabArgument(int wparam, int selected);
/* The title under which a run's user graph is kept: "%H:%M:%S" of the local
   time, ".%03d     " of the milliseconds, then the model's name. */
std::string runHistoryTitle(const std::tm &local, unsigned long tickMs, const std::string &model);

/* The run pane's controls that have a context-help text. */
enum RunPaneHelpControl {
  HelpNone = 0, HelpOutput = 1, HelpInput = 1015, HelpInputLabel = 1079, HelpTabs = 1041, HelpClear = 1049,
  HelpMatrix = 1103
};
/* the context help of a control (F1 while it has the focus); selectedTab
   counts for the tab bar; empty for a control without one */
std::string runPaneHelpText(int control, int selectedTab);

/* What the run pane's window does for the core. */
class RunPaneWindowSink {
public:
  virtual ~RunPaneWindowSink() = default;
  /* replaces the tab bar; selected -1: no tab selected */
  virtual void setTabs(const std::vector<std::string> &tabs, int selected) = 0;
  virtual int selectedTab() const = 0;
  virtual std::string tabText(int index) const = 0;
  virtual void showTab(int index) = 0;        /* lays that tab out */
  /* the pane's repaint timer 1 (500 ms) and the frame's output timer 10 (200 ms) */
  virtual void startRunTimers() = 0;
  virtual void stopRunTimers() = 0;
  /* the console input line and its label; on: emptied and focused */
  virtual void enableConsoleInput(bool on) = 0;
  virtual bool consoleInputEnabled() const = 0;
  virtual void focusActiveEditor() = 0;
  virtual void openResultFile(const std::string &path) = 0;
  virtual void clearOutput() = 0;
  virtual void repaint() = 0;
  /* the user graph saved into its history under title (a run that ended
     with results) */
  virtual void saveUserGraph(const std::string &title) { (void)title; }
};

class RunPaneCore {
public:
  RunPaneCore(RunContext &rc, RunPaneWindowSink &win, OutputBuffer &out)
      : rc_(rc), win_(win), out_(out) {}
  void init();                      /* the initial tabs, the first one laid out */
  /* a message from a run's thread (already on the GUI thread); returns its result */
  long handle(int msg, long wparam, long lparam);
  void onRunStarted();
  /* results: the run ended without an error (its user graph is kept) */
  void onRunEnded();
  void onConsoleInputRequest();
  /* Enter in the input line; false: ignored, the typed text stays */
  bool onEnter(const std::string &text);
  void onClear() { win_.clearOutput(); }
  void rebuildTabs();
  /* the result file written after the run (empty: none) */
  void setResultFile(const std::string &path) { resultFile_ = path; }
  const std::string &lastHistoryTitle() const { return historyTitle_; }
  void setResultsAvailable(bool on) { results_ = on; }
  /* the frame that shows the boxes a run asks for (UWM_SHOW_MESSAGE) */
  void setFrame(FrameSink *frame) { frame_ = frame; }

private:
  RunContext &rc_;
  RunPaneWindowSink &win_;
  OutputBuffer &out_;
  std::string resultFile_, historyTitle_;
  bool results_ = false;
  FrameSink *frame_ = nullptr;
};

} // namespace qen

#endif
