/*
** Command, pane and indicator ids of the IDE. The numbers are the IDE's own
** command numbers, so that menus, toolbars, accelerators and the update
** rules all speak of one command by one number.
*/
#ifndef QEN_WX_IDS_H
#define QEN_WX_IDS_H

namespace qen {
namespace ids {
/* The toolkit takes menu ids below 32767 only: a command's number moves by a
   fixed amount within its block (32768-33999 and 57000-59999), and
   ideCommand() gives the number back. */
constexpr int W(int n) {
  return n >= 57000 ? n - 47000 : n >= 32768 ? n - 26000 : n;
}
constexpr int ideCommand(int id) {
  return id >= 10000 && id < 13000 ? id + 47000 : id >= 6768 && id < 8000 ? id + 26000 : id;
}
enum {
  // application and file
  FileNew = W(57600), FileNewResource = W(33166), FileOpen = W(57601), FileClose = W(57602),
  FileSave = W(57603), FileSaveAs = W(57604), FilePrintSetup = W(57606), FileSaveHtml = W(33088),
  FilePrint = W(33087), FileSendMail = W(57612), FileRecent = W(57616), AppExit = W(57665),
  HelpQen = W(32881), HelpMain = W(32880), HelpAbout = W(57664), HelpWebSite = W(32884),
  // project
  ProjectNew = W(33183), ProjectOpen = W(33168), ProjectClose = W(33171), ProjectSave = W(33169),
  ProjectSaveAs = W(33170),
  // edit
  EditUndo = W(57643), EditRedo = W(57644), EditCut = W(57635), EditCopy = W(57634), EditPaste = W(57637),
  EditFind = W(57636), EditReplace = W(57641), EditGotoLine = W(32785), EditEraseBookmarks = W(32841),
  EditSelectAll = W(57642),
  // view
  ViewToolbar = W(59392), ViewModelExplorer = W(32781), ViewProjectExplorer = W(33194),
  ViewInfoBar = W(32782), ViewRunBar = W(32852), ViewLineNumbers = W(32802), ViewLeftMargin = W(32801),
  ViewRepairLayout = W(32931), ViewStochastic = W(32897), ViewScheduling = W(33013),
  // build, debug
  BuildCompile = W(32790), BuildRun = W(32791), BuildRunParams = W(33106), BuildPause = W(32843),
  BuildStop = W(32842), BuildOptions = W(32850), BuildExportMatrix = W(32862),
  DebugBreakpoint = W(33073), DebugCondition = W(33083), DebugStart = W(33075), DebugStepOver = W(33071),
  DebugStepInto = W(33078), DebugRunToCursor = W(33072), DebugOptions = W(33080), DebugProfile = W(33081),
  // deploy, modules, wizards, optimizer, window
  Deploy = W(32901), DeploySelfRun = W(33160), ModuleNew = W(32894), ModuleList = W(32896),
  Neos = W(32920), /* carried by no menu, toolbar or accelerator; kept disabled */
  WizardFirst = W(33001), WizardLast = W(33012), WizardMore = W(33000), WizardMore128 = W(33085),
  OptMatrix = W(32853), OptRepair = W(33145), OptNBest = W(33149),
  WindowCascade = W(57650), WindowTile = W(57651), WindowArrange = W(57649),
  // navigation
  NavBack = W(33089), NavForward = W(33090), NavBlockUp = W(33142), NavBlockDown = W(33141),
  SearchEdit = W(32888), DocTabBar = W(32887),
  // panes and status-bar indicators keep their numbers: they are no menu ids
  PaneRun = 61216, PaneEntity = 510, PaneInfo = 61217, PaneProject = 511, PaneForm = 61219,
  PaneProperties = 61218, PanePalette = 61220,
  // status-bar indicators
  IndProcedure = 127, IndState = 212, IndMemory = 211, IndLine = 130, IndCol = 131,
  IndModified = 132, IndReadOnly = 134, IndOverwrite = 59140,
  // first id of the recent-file entries (10 of them)
  RecentFirst = 14000,
  // the right-click menu's "Find All Occurrences" of the editor's search text
  FindAllWord = 14100
};
} // namespace ids
} // namespace qen

#endif
