/*
** The run pane: its message table, the tab set per module mix, the tab that
** stays selected, and run start and end as the window sees them.
*/
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorders.h"
#include "run_pane.h"

using namespace qen;

namespace {

// Stands in for the window: actions are logged in calls in the order they arrive, while the
// queries answer from the stored state and leave no entry. Tests can thus compare whole call
// sequences.
class RecordingPaneWindow : public RunPaneWindowSink {
public:
  std::vector<std::string> tabs;
  // Index into tabs, with -1 for no selection. Tests set it directly to act as the user's click.
  int selected = -1;
  std::vector<std::string> calls;
  bool input = false;
  void setTabs(const std::vector<std::string> &t, int sel) override { tabs = t; selected = sel; calls.push_back("tabs"); }
  int selectedTab() const override { return selected; }
  // With -1 the cast gives a huge index and at() throws, so asking for the text of no selection
  // fails the test instead of reading outside the vector.
  std::string tabText(int i) const override { return tabs.at(static_cast<size_t>(i)); }
  // Logs only and leaves selected alone, so the selection seen by tests is the one from setTabs or
  // from the test itself.
  void showTab(int i) override { calls.push_back("show " + std::to_string(i)); }
  void startRunTimers() override { calls.push_back("start timers"); }
  void stopRunTimers() override { calls.push_back("stop timers"); }
  void enableConsoleInput(bool on) override { input = on; calls.push_back(on ? "input on" : "input off"); }
  bool consoleInputEnabled() const override { return input; }
  void focusActiveEditor() override { calls.push_back("focus editor"); }
  void openResultFile(const std::string &p) override { calls.push_back("open " + p); }
  void clearOutput() override { calls.push_back("clear"); }
  void repaint() override { calls.push_back("repaint"); }
  void saveUserGraph(const std::string &title) override { calls.push_back("save graph " + title); }
};

// The order matters, since tab lists are compared element by element.
const char *kOpt[] = {"Stats", "Matrix", "Solutions", "Objective", "MIP search", "BB tree"};

// Joins the groups in the order given, so a single tab is written as a group of one.
std::vector<std::string> tabsOf(std::initializer_list<std::vector<std::string>> groups) {
  std::vector<std::string> out;
  for (const auto &g : groups) out.insert(out.end(), g.begin(), g.end());
  return out;
}

} // namespace

// The optimizer tabs come with an optimizer or solver module or with the matrix flag; vlsys alone
// does not bring them. The matrix flag also removes "User graph", even when modules are named.
// Output stays first and IIS last.
TEST(RunPaneTabs, TabSetFollowsTheModulesInUse) {
  std::vector<std::string> opt(std::begin(kOpt), std::end(kOpt));
  struct Case {
    std::string modules;
    bool matrix;
    std::vector<std::string> tabs;
  } cases[] = {
    {"", false, {"Output/Input", "User graph", "IIS"}},
    {"Module(s) in use: vlsys version 1.0.0.", false, {"Output/Input", "User graph", "IIS"}},
    {"", true, tabsOf({{"Output/Input"}, opt, {"IIS"}})},
    {"Module(s) in use: vltrns version 2.1.0.", false, tabsOf({{"Output/Input"}, opt, {"User graph", "IIS"}})},
    {"Module(s) in use: vlsp version 1.2.3.", false, tabsOf({{"Output/Input"}, opt, {"SP", "User graph", "IIS"}})},
    {"Module(s) in use: vltrns version 2.1.0, vltslp version 1.0.0, tulvo version 4.0.1.", false,
     tabsOf({{"Output/Input"}, opt, {"SLP", "CP stats", "CP search", "User graph", "IIS"}})},
    {"Module(s) in use: tulvo version 4.0.1.", true,
     tabsOf({{"Output/Input"}, opt, {"CP stats", "CP search", "IIS"}})},
  };
  for (const Case &k : cases) EXPECT_EQ(runTabs(k.modules, k.matrix), k.tabs) << k.modules << k.matrix;
  // The tabs before any run are the same as for vltrns alone.
  EXPECT_EQ(initialRunTabs(), tabsOf({{"Output/Input"}, opt, {"User graph", "IIS"}}));
}

TEST(RunPaneTabs, SelectionSurvivesARebuildWhenTheTabStays) {
  RunContext rc;
  RecordingRunPane pane;
  OutputBuffer out(&pane);
  RecordingPaneWindow win;
  RunPaneCore core(rc, win, out);
  core.init();
  EXPECT_EQ(win.tabs, initialRunTabs());
  EXPECT_EQ(win.selected, 0);
  // Output/Input is 0 and the six optimizer tabs are 1 to 6, which puts this one at 7.
  win.selected = 7;   /* "User graph" */
  rc.moduleVersions = "Module(s) in use: vltrns version 2.1.0.";
  core.rebuildTabs();
  EXPECT_EQ(win.tabText(win.selected), "User graph");
  win.selected = 1;   /* "Stats" goes with the optimizer module */
  rc.moduleVersions = "";
  // Drops the entries of init and the first rebuild, so that the comparison below sees this
  // rebuild alone.
  win.calls.clear();
  core.rebuildTabs();
  EXPECT_EQ(win.selected, -1);
  EXPECT_EQ(win.calls, std::vector<std::string>{"tabs"});   /* nothing laid out */
  // The second argument is the fallback, returned for 1000 and for -1; a usable index such as 4
  // wins over it.
  EXPECT_EQ(selectTabArgument(1000, 2), 2);
  EXPECT_EQ(selectTabArgument(-1, 2), 2);
  EXPECT_EQ(selectTabArgument(4, 2), 4);
}

// Plays one run with results and one without through the same core, to show also what must not
// carry over from the first to the second.
TEST(RunPaneRun, StartAndEndDriveTimersInputAndFocus) {
  RunContext rc;
  RecordingRunPane pane;
  OutputBuffer out(&pane);
  RecordingPaneWindow win;
  RecordingFrame frame;
  RunPaneCore core(rc, win, out);
  core.setFrame(&frame);
  core.init();
  rc.modelFile = "transport.vrl";
  win.calls.clear();
  core.handle(UWM_RUN_STARTED, 0, 0);
  EXPECT_EQ(win.calls, (std::vector<std::string>{"tabs", "show 0", "start timers"}));
  // Set by hand because no model thread runs here; without it the line entered below would be
  // refused.
  rc.executing = true;
  /* the model asks for a line: the input opens; Enter takes it once */
  EXPECT_FALSE(core.onEnter("early"));
  core.handle(UWM_CONSOLE_INPUT, 0, 0);
  EXPECT_TRUE(win.input);
  // Taking a line closes the input again, so "8" is refused and cannot replace the "7" that the
  // model has yet to read.
  EXPECT_TRUE(core.onEnter("7"));
  EXPECT_FALSE(win.input);
  EXPECT_FALSE(core.onEnter("8"));
  EXPECT_EQ(rc.takeConsoleInput(), "7");
  out.writeOutput("partial line", 0);
  core.setResultsAvailable(true);
  core.setResultFile("/tmp/sol.txt");
  win.calls.clear();
  core.handle(UWM_RUN_ENDED, 0, 0);
  const std::string &title = core.lastHistoryTitle();
  /* a run with results saves the user graph under the run's title */
  EXPECT_EQ(win.calls, (std::vector<std::string>{"stop timers", "save graph " + title, "repaint", "input off",
                                                 "focus editor", "open /tmp/sol.txt"}));
  EXPECT_EQ(pane.lines[1], "partial line");   /* flushed at the end */
  // The title holds the time of day, so only its shape can be checked: twelve characters of time
  // with the dot at index 8, then five blanks and the model file. A wrong size stops the test
  // before the substr calls.
  ASSERT_EQ(title.size(), std::string("00:00:00.000     transport.vrl").size());
  EXPECT_EQ(title.substr(8, 1), ".");
  EXPECT_EQ(title.substr(12), "     transport.vrl");
  /* a run that ended without results saves no user graph */
  core.handle(UWM_RUN_STARTED, 0, 0);
  win.calls.clear();
  core.handle(UWM_RUN_ENDED, 0, 0);
  // Neither "save graph" nor "open" appears: the results flag and the result file of the first run
  // are gone once the second has started.
  EXPECT_EQ(win.calls, (std::vector<std::string>{"stop timers", "repaint", "input off", "focus editor"}));
  /* a box asked for by a run's thread */
  std::string text = "Solver stopped";
  // The message carries the address of the string, which therefore has to live until handle
  // returns.
  core.handle(UWM_SHOW_MESSAGE, 1, reinterpret_cast<long>(&text));
  ASSERT_FALSE(frame.boxes.empty());
  EXPECT_EQ(frame.boxes.back().text, "Solver stopped");
}

TEST(RunPaneRun, HistoryTitleFormat) {
  std::tm t{};
  t.tm_hour = 9; t.tm_min = 5; t.tm_sec = 7;
  // Only the remainder by 1000 of the count is shown, so 123456 gives .456 and 3 gives .003; the
  // seconds come from the tm. The five blanks stay even with an empty model name.
  EXPECT_EQ(runHistoryTitle(t, 123456, "m.vrl"), "09:05:07.456     m.vrl");
  EXPECT_EQ(runHistoryTitle(t, 3, ""), "09:05:07.003     ");
  // an erased user graph's title: the same time part, then the model's path
  t.tm_sec = 1;
  EXPECT_EQ(runHistoryTitle(t, 1042, "/m.vrl"), "09:05:01.042     /m.vrl");
}

// The tab number matters only for HelpTabs, where it is put into the text. An unknown control such
// as 4711 gets the same empty text as HelpNone.
TEST(RunPaneHelp, EachControlsText) {
  struct Case {
    int control, tab;
    const char *text;
  } cases[] = {
      {HelpOutput, 0, "This is the Output window. Text written out in Vorla or by the Optimizer appears here."},
      {HelpInput, 0, "When console user input is required, type text and press Enter."},
      {HelpInputLabel, 0, "When console user input is required, type text and press Enter."},
      {HelpTabs, 3, "Help on the tab # 3"},
      {HelpClear, 0, "Clear the contents of the Output."},
      {HelpMatrix, 0, "Shows a summary of the matrix contents. \n\nRed regions indicate negative values, blue "
                      "regions indicate positive values."},
      {HelpNone, 0, ""},
      {4711, 0, ""}};
  for (const Case &k : cases) EXPECT_EQ(runPaneHelpText(k.control, k.tab), k.text) << k.control;
}
