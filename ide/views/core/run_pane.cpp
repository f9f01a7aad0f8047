/*
** The run pane's messages, tab set and run start and end, without the
** toolkit. The views that hang off the other tabs (statistics, matrix,
** solutions, charts, trees, IIS) live in files of their own and take their
** data by their own paths (the optimizer's progress, the module views); a
** message of theirs that reaches this handler is accepted and dropped, so
** that a sender never waits on a missing handler.
*/
#include "run_pane.h"

#include <cstdio>

namespace qen {

namespace {

bool lists(const std::string &modules, const char *what) {
  return modules.find(what) != std::string::npos;
}

} // namespace

std::vector<std::string> initialRunTabs() {
  return {"Output/Input", "Stats", "Matrix", "Solutions", "Objective", "MIP search", "BB tree",
          "User graph", "IIS"};
}

std::vector<std::string> runTabs(const std::string &modules, bool matrixOpt) {
  std::vector<std::string> tabs{"Output/Input"};
  if (matrixOpt || lists(modules, "vltrns version") || lists(modules, "vlsp version"))
    for (const char *t : {"Stats", "Matrix", "Solutions", "Objective", "MIP search", "BB tree"})
      tabs.emplace_back(t);
  if (lists(modules, "vltslp version")) tabs.emplace_back("SLP");
  if (lists(modules, "vlsp version")) tabs.emplace_back("SP");
  if (lists(modules, "tulvo version")) {
    tabs.emplace_back("CP stats");
    tabs.emplace_back("CP search");
  }
  if (!matrixOpt) tabs.emplace_back("User graph");
  tabs.emplace_back("IIS");
  return tabs;
}

int reselectTab(const std::vector<std::string> &tabs, const std::string &remembered) {
  for (size_t i = 0; i < tabs.size(); ++i)
    if (tabs[i] == remembered) return static_cast<int>(i);
  return -1;
}

int selectTabArgument(int wparam, int selected) {
  return (wparam == 1000 || wparam == -1) ? selected : wparam;
}

std::string runHistoryTitle(const std::tm &t, unsigned long tickMs, const std::string &model) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03lu     ", t.tm_hour, t.tm_min, t.tm_sec, tickMs % 1000);
  return buf + model;
}

void RunPaneCore::init() {
  win_.setTabs(initialRunTabs(), 0);
  win_.enableConsoleInput(false);
  win_.showTab(0);
}

void RunPaneCore::rebuildTabs() {
  int sel = win_.selectedTab();
  std::string remembered = sel >= 0 ? win_.tabText(sel) : std::string();
  std::vector<std::string> tabs = runTabs(rc_.moduleVersions, rc_.matrixOptBusy.load());
  int now = reselectTab(tabs, remembered);
  win_.setTabs(tabs, now);
  if (now >= 0) win_.showTab(now);
}

void RunPaneCore::onRunStarted() {
  resultFile_.clear();
  results_ = false;
  rebuildTabs();
  win_.startRunTimers();
}

void RunPaneCore::onRunEnded() {
  win_.stopRunTimers();
  out_.flush();
  if (!rc_.matrixOptBusy.load()) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned long ms = static_cast<unsigned long>(ts.tv_nsec / 1000000);
    if (results_) {
      historyTitle_ = runHistoryTitle(local, ms, rc_.modelFile);
      win_.saveUserGraph(historyTitle_);
    }
  }
  win_.repaint();
  win_.enableConsoleInput(false);
  win_.focusActiveEditor();
  if (!resultFile_.empty()) handle(UWM_OPEN_RESULT_FILE, 1, 27);
}

void RunPaneCore::onConsoleInputRequest() { win_.enableConsoleInput(true); }

bool RunPaneCore::onEnter(const std::string &text) {
  if (!ConsoleInput::enter(text, win_.consoleInputEnabled(), rc_, out_)) return false;
  win_.enableConsoleInput(false);
  return true;
}

long RunPaneCore::handle(int msg, long wparam, long lparam) {
  switch (msg) {
  case UWM_SHOW_MESSAGE:
    /* lparam: the text (a std::string of the sender, which waits) */
    if (frame_ && lparam) frame_->showMessageBox(*reinterpret_cast<const std::string *>(lparam),
                                                 static_cast<int>(wparam), ButtonsOk);
    break;
  case UWM_RUN_STARTED: onRunStarted(); break;
  case UWM_RUN_ENDED: onRunEnded(); break;
  case UWM_CONSOLE_INPUT: onConsoleInputRequest(); break;
  case UWM_SELECT_TAB: {
    int tab = selectTabArgument(static_cast<int>(wparam), win_.selectedTab());
    if (tab >= 0) win_.showTab(tab);
    break;
  }
  case UWM_OPEN_RESULT_FILE:
    if (!resultFile_.empty()) win_.openResultFile(resultFile_);
    break;
  default: break;  /* the other tabs' views take their data by their own paths */
  }
  return 0;
}

std::string runPaneHelpText(int control, int selectedTab) {
  switch (control) {
  case HelpOutput: return "This is the Output window. Text written out in Vorla or by the Optimizer appears here.";
  case HelpInput:
  case HelpInputLabel: return "When console user input is required, type text and press Enter.";
  case HelpTabs: return "Help on the tab # " + std::to_string(selectedTab);
  case HelpClear: return "Clear the contents of the Output.";
  case HelpMatrix:
    return "Shows a summary of the matrix contents. \n\nRed regions indicate negative values, blue regions "
           "indicate positive values.";
  default: return std::string();
  }
}

} // namespace qen
