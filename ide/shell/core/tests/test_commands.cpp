// Every update rule on a table of run states and document kinds; the active
// file's names; the form-resource list; the fatal-error text.
#include <gtest/gtest.h>

#include <map>

#include "commands.h"

using namespace qen;

namespace {
// Drives updateCommand() with made-up interface states and checks whether each command is known,
// enabled and checked. Most commands are covered by a table over run states and document kinds,
// whose enumerators serve as indexes into the table, so their order must match its strings. Rules
// that depend on other fields, such as an open project, the location history or the clipboard, are
// tested by changing those fields one step at a time. Two further tests check how a path is split
// into base and extension, and the text of a fatal error.
enum RunState { Idle, Executing, Paused, InBreak, MatrixOpt };
// The order is shared with paths[] in state() and with the letters of each rule string; a new kind
// needs an entry in both.
enum Doc { NoDoc, Model, ModelCaps, DataFile, FormFile, Untitled };

// Fills in the run flags and the active document, and leaves the other fields at their UiState
// defaults.
UiState state(RunState run, Doc doc) {
  UiState s;
  // Matrix optimisation counts as idle with matrixOptBusy set on top. That is why CmdCompile stays
  // enabled in the last column of the table, while CmdProjNew, which also looks at the busy flag,
  // does not.
  s.idle = run == Idle || run == MatrixOpt;
  // A paused run and one stopped in a break are still executing, so CmdStop stays enabled in both.
  s.executing = run == Executing || run == Paused || run == InBreak;
  s.paused = run == Paused;
  s.inBreak = run == InBreak;
  s.matrixOptBusy = run == MatrixOpt;
  static const char *paths[] = {"", "/w/m.vrl", "/w/M.VRL", "/w/d.dat", "/w/f.rsc", "Untitled"};
  s.childActive = doc != NoDoc;
  s.editorActive = doc != NoDoc;
  s.activePath = paths[doc];
  return s;
}
}  // namespace

TEST(UpdateRules, RunStatesAndDocumentKinds) {
  // per command: the enabled state for each (run state, document) pair, as a string of
  // one letter per document kind (NoDoc Model ModelCaps DataFile FormFile Untitled),
  // one string per run state (Idle Executing Paused InBreak MatrixOpt); 1 enabled
  struct Rule { int id; const char *runs[5]; } rules[] = {
      {CmdCompile,      {"011000", "000000", "000000", "000000", "011000"}},
      {CmdProfile,      {"011000", "000000", "000000", "000000", "011000"}},
      {CmdRun,          {"011000", "000000", "000000", "000000", "011000"}},
      {CmdDebugStart,   {"011000", "000000", "000000", "011000", "011000"}},
      {CmdStepOver,     {"011000", "000000", "000000", "011000", "011000"}},
      {CmdStepInto,     {"011000", "000000", "000000", "011000", "011000"}},
      {CmdRunToCursor,  {"000000", "000000", "000000", "111111", "000000"}},
      {CmdSelfExec,     {"011000", "011000", "011000", "011000", "011000"}},
      {CmdStop,         {"000000", "111111", "111111", "111111", "000000"}},
      {CmdPause,        {"000000", "111111", "111111", "111111", "000000"}},
      {CmdMatrixOpt,    {"111101", "000000", "000000", "000000", "111101"}},
      {CmdRepairInfeas, {"111101", "000000", "000000", "000000", "111101"}},
      {CmdNBest,        {"111101", "000000", "000000", "000000", "111101"}},
      {CmdListModules,  {"111111", "000000", "000000", "000000", "111111"}},
      {CmdNeos,         {"000000", "000000", "000000", "000000", "000000"}},
      {CmdRunParams,    {"000000", "000000", "000000", "000000", "000000"}},
      {CmdProjNew,      {"111111", "000000", "000000", "000000", "000000"}},
      {CmdProjOpen,     {"111111", "000000", "000000", "000000", "000000"}},
      {CmdNextSameIndent, {"011111", "011111", "011111", "011111", "011111"}},
      {CmdPrevSameIndent, {"011111", "011111", "011111", "011111", "011111"}},
      {CmdFind,         {"011111", "011111", "011111", "011111", "011111"}},
      {CmdOptions,      {"111111", "111111", "111111", "111111", "111111"}},
      {CmdRepairLayout, {"111111", "111111", "111111", "111111", "111111"}},
      {CmdOpenFileWizard, {"111111", "111111", "111111", "111111", "111111"}},
      {CmdPrint,        {"111111", "111111", "111111", "111111", "111111"}},
      {CmdSaveHtml,     {"111111", "111111", "111111", "111111", "111111"}},
  };
  for (auto &r : rules)
    for (int run = 0; run < 5; ++run)
      for (int doc = 0; doc < 6; ++doc) {
        // For CmdDebugStart, run 3 (InBreak) picks "011000", where doc 1 (Model) is '1' and doc 3
        // (DataFile) is '0'.
        CommandUpdate u = updateCommand(r.id, state(RunState(run), Doc(doc)));
        // Tested apart from enabled, since a command such as CmdNeos is disabled in every state
        // and yet must have a rule.
        EXPECT_TRUE(u.known) << r.id;
        EXPECT_EQ(u.enabled, r.runs[run][doc] == '1') << "command " << r.id << " run " << run
                                                      << " doc " << doc;
      }
}

TEST(UpdateRules, ChecksAndStateDependentRules) {
  UiState s = state(Paused, Model);
  EXPECT_TRUE(updateCommand(CmdPause, s).checked);
  // Executing alone leaves the check off; the paused flag sets it.
  EXPECT_FALSE(updateCommand(CmdPause, state(Executing, Model)).checked);
  // project close/save need a project and no run
  s = state(Idle, Model);
  EXPECT_FALSE(updateCommand(CmdProjSave, s).enabled);
  s.projectOpen = true;
  for (int id : {CmdProjClose, CmdProjSave, CmdProjSaveAs}) EXPECT_TRUE(updateCommand(id, s).enabled);
  // idle is still true here, so the busy flag alone must disable saving.
  s.matrixOptBusy = true;
  EXPECT_FALSE(updateCommand(CmdProjSave, s).enabled);
  // export needs model information and no run
  s = state(Idle, Model);
  EXPECT_FALSE(updateCommand(CmdExportMatrix, s).enabled);
  s.modelInfo = true;
  EXPECT_TRUE(updateCommand(CmdExportMatrix, s).enabled);
  // Again idle stays true, which shows that executing by itself blocks the export.
  s.executing = true;
  EXPECT_FALSE(updateCommand(CmdExportMatrix, s).enabled);
  // location history: back above index 0, forward below count - 1
  struct H { bool editor; int count, index; bool back, fwd; } hs[] = {
      {true, 0, 0, false, false}, {true, 3, 0, false, true}, {true, 3, 1, true, true},
      {true, 3, 2, true, false}, {false, 3, 1, false, false}};
  // With 3 entries at index 1, back is possible as 1 > 0 and forward as 1 < 2. An empty history
  // allows neither, and without an active editor both are off whatever the index.
  for (auto &h : hs) {
    UiState t;
    t.editorActive = h.editor;
    t.historyCount = h.count;
    t.historyIndex = h.index;
    EXPECT_EQ(updateCommand(CmdPrevLocation, t).enabled, h.back) << h.count << h.index;
    EXPECT_EQ(updateCommand(CmdNextLocation, t).enabled, h.fwd) << h.count << h.index;
  }
  // dashboards
  UiState d;
  EXPECT_FALSE(updateCommand(CmdScheduling, d).enabled);
  d.schedulingExists = d.schedulingVisible = true;
  EXPECT_TRUE(updateCommand(CmdScheduling, d).enabled);
  EXPECT_TRUE(updateCommand(CmdScheduling, d).checked);
  // Scenarios are enough to enable the stochastic dashboard. It stays unchecked, as nothing here
  // marks it visible.
  d.scenarios = true;
  EXPECT_TRUE(updateCommand(CmdStochastic, d).enabled);
  EXPECT_FALSE(updateCommand(CmdStochastic, d).checked);
  // editing commands follow the control's abilities
  UiState e = state(Idle, Model);
  // state() sets none of the ability flags and no bookmarks, so an active model alone must not
  // enable these.
  for (int id : {CmdCopy, CmdCut, CmdPaste, CmdUndo, CmdRedo, CmdEraseBookmarks})
    EXPECT_FALSE(updateCommand(id, e).enabled) << id;
  e.canCopy = e.canCut = e.canPaste = e.canUndo = e.canRedo = true;
  // A single bookmark is enough for CmdEraseBookmarks.
  e.bookmarks = 1;
  for (int id : {CmdCopy, CmdCut, CmdPaste, CmdUndo, CmdRedo, CmdEraseBookmarks})
    EXPECT_TRUE(updateCommand(id, e).enabled) << id;
  // pane toggles: checked while shown
  UiState p;
  p.infoBarShown = true;
  EXPECT_TRUE(updateCommand(CmdInfoBar, p).checked);
  EXPECT_FALSE(updateCommand(CmdRunBar, p).checked);
  // A command without an update rule is reported as not known, which differs from known but
  // disabled.
  EXPECT_FALSE(updateCommand(CmdAbout, p).known);
}

TEST(ActiveFileNames, TheLastDotDecides) {
  struct Case { const char *path, *ext, *base; bool model; } cases[] = {
      {"/w/m.vrl", ".vrl", "/w/m", true}, {"/w/m.VRL", ".VRL", "/w/m", true},
      {"/w/a.b/model", ".b/model", "/w/a", false}, {"/w/model", "", "/w/model", false},
      {"", "", "", false}, {"/w/m.vrl.bak", ".bak", "/w/m.vrl", false},
  };
  // The last dot of the whole path counts, even one in a directory name: "/w/a.b/model" gives the
  // extension ".b/model" and the base "/w/a". Without a dot the base is the full path. The model
  // test ignores case, but ext keeps the case as written.
  for (auto &c : cases) {
    ActiveFileNames n(c.path);
    EXPECT_EQ(n.ext, c.ext) << c.path;
    EXPECT_EQ(n.base, c.base) << c.path;
    EXPECT_EQ(n.isModelSource(), c.model) << c.path;
  }
}

TEST(FatalError, Text) {
  std::string t = fatalErrorText(12, "out of memory");
  // rfind() with position 0 can match only at the start, so this compares the beginning of the
  // text, blank lines included, and leaves the rest open.
  EXPECT_EQ(t.rfind("Fatal error: 12\n\nout of memory\n\n\n\nThe application is in an unstable", 0), 0u);
  EXPECT_NE(t.find("If this is not an \"Out of memory\" error, please contact technical support."),
            std::string::npos);
}
