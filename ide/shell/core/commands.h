/*
** The main frame's command ids, their update rules, the active file's names,
** the list of open form resources and the text of a fatal runtime error.
**
** The update rules are a pure function of the run state and the active
** document: the toolkit layer asks it for every menu and toolbar item.
*/
#ifndef QEN_CORE_COMMANDS_H
#define QEN_CORE_COMMANDS_H

#include <string>

namespace qen {

enum CommandId {
  CmdNew = 57600, CmdNewResource = 33166, CmdOpen = 57601, CmdClose = 57602, CmdSave = 57603,
  CmdSaveAs = 57604, CmdPrintSetup = 57606, CmdRecentFile = 57616, CmdExit = 57665,
  CmdUndo = 57643, CmdRedo = 57644, CmdCut = 57635, CmdCopy = 57634, CmdPaste = 57637,
  CmdFind = 57636, CmdReplace = 57641, CmdGotoLine = 32785, CmdEraseBookmarks = 32841,
  CmdSelectAll = 57642, CmdLineNumbers = 32802, CmdLeftMargin = 32801,
  CmdModelBar = 32781, CmdInfoBar = 32782, CmdRunBar = 32852, CmdProjectBar = 33194,
  CmdToolsBar = 32860, CmdToolbar = 59392, CmdRepairLayout = 32931,
  CmdCompile = 32790, CmdProfile = 33081, CmdRun = 32791, CmdRunParams = 33106,
  CmdDebugStart = 33075, CmdStepOver = 33071, CmdStepInto = 33078, CmdRunToCursor = 33072,
  CmdSelfExec = 33160, CmdStop = 32842, CmdPause = 32843, CmdOptions = 32850,
  CmdMatrixOpt = 32853, CmdRepairInfeas = 33145, CmdNBest = 33149, CmdExportMatrix = 32862,
  CmdListModules = 32896, CmdNewModule = 32894, CmdNeos = 32920, CmdDeploy = 32901,
  CmdProjNew = 33183, CmdProjOpen = 33168, CmdProjClose = 33171, CmdProjSave = 33169,
  CmdProjSaveAs = 33170, CmdPrevLocation = 33089, CmdNextLocation = 33090,
  CmdNextSameIndent = 33141, CmdPrevSameIndent = 33142, CmdScheduling = 33013,
  CmdStochastic = 32897, CmdOpenFileWizard = 32941, CmdPrint = 33087, CmdSaveHtml = 33088,
  CmdDebugOptions = 33080, CmdHelpCurrentWord = 32928, CmdSearchBox = 32888,
  CmdQenHelp = 32881, CmdHelp = 32880, CmdAbout = 57664
};

/* What the rules look at. */
struct UiState {
  /* run context */
  bool idle = true, executing = false, paused = false, inBreak = false;
  bool matrixOptBusy = false, modelInfo = false;
  /* documents and windows */
  bool childActive = false;   /* an MDI child is active */
  bool editorActive = false;  /* its view is an editor view */
  std::string activePath;     /* the active document's path */
  bool projectOpen = false;
  int historyCount = 0, historyIndex = 0;
  bool schedulingExists = false, schedulingVisible = false;
  bool stochasticExists = false, stochasticVisible = false, scenarios = false;
  /* editor abilities (the control's can-undo and the like) */
  bool canUndo = false, canRedo = false, canCut = false, canCopy = false, canPaste = false;
  int bookmarks = 0;
  bool lineNumbers = false, leftMargin = false;
  /* panes and toolbars not closed */
  bool modelBarShown = false, infoBarShown = false, runBarShown = false,
       projectBarShown = false, toolsBarShown = false;
};

struct CommandUpdate {
  bool known = false;   /* false: the command has no rule here (always enabled) */
  bool enabled = true;
  bool checked = false;
};

CommandUpdate updateCommand(int id, const UiState &s);

/* The active file's names: the path, its extension from the last "." (the dot
   included, wherever it stands) and the path without it. */
struct ActiveFileNames {
  std::string file, ext, base;
  explicit ActiveFileNames(const std::string &path);
  bool isModelSource() const;   /* ".vrl", case ignored */
};

/* The box text of a fatal runtime error. */
std::string fatalErrorText(int code, const std::string &text);

/* The status bar's run-state pane: what runs, the matrix optimisation first,
   then profiling, debugging and a plain run; "Idle" when nothing does. */
const char *runStateText(bool matrixOptBusy, bool profiling, bool debugging, bool executing);

} // namespace qen

#endif
