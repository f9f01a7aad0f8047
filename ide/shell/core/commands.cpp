/*
** The command update rules, the active file's names and the form list.
**
** One departure from the rule table as written: Pause is enabled while a
** model executes (and checked while paused). Enabled only while paused,
** the command could never start a pause, so a run could never be paused
** from the menu or the toolbar.
*/
#include "commands.h"

#include <cctype>

namespace qen {

// Lengths are compared first, so the loop can index both strings with one counter. The casts
// matter because tolower is undefined for negative values, which a plain char can hold for bytes
// above 127.
static bool equalNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Splits at the last dot: "lib/model.VRL" gives ext ".VRL" and base "lib/model". Without a dot ext
// stays empty and base is the whole path, so base + ext equals file in both cases.
ActiveFileNames::ActiveFileNames(const std::string &path) : file(path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) {
    base = path;
  } else {
    ext = path.substr(dot);
    base = path.substr(0, dot);
  }
}

bool ActiveFileNames::isModelSource() const { return equalNoCase(ext, ".vrl"); }

// A case assigns only what differs from the CommandUpdate defaults. As enabled starts true, the
// pane and toolbar cases set just checked and remain clickable.
CommandUpdate updateCommand(int id, const UiState &s) {
  CommandUpdate u;
  u.known = true;
  // Without an active child the path is empty, so ext is empty too: model is false and the
  // compile, run and debug start commands go grey. The ".rsc" test of the matrix commands still
  // passes, so those stay enabled with no document.
  ActiveFileNames names(s.childActive ? s.activePath : std::string());
  bool model = names.isModelSource();
  bool project = !s.executing && !s.matrixOptBusy;
  switch (id) {
  case CmdCompile: case CmdProfile: u.enabled = model && s.idle; break;
  case CmdRun: u.enabled = model && s.idle && !s.executing; break;
  // Start and the step commands share a rule since each can begin a run from idle or carry on from
  // a break.
  case CmdDebugStart: case CmdStepOver: case CmdStepInto:
    u.enabled = model && (s.idle || s.inBreak); break;
  case CmdRunToCursor: u.enabled = s.inBreak; break;
  case CmdSelfExec: u.enabled = model; break;
  case CmdStop: u.enabled = s.executing; break;
  case CmdPause: u.enabled = s.executing || s.paused; u.checked = s.paused; break;
  case CmdMatrixOpt: case CmdRepairInfeas: case CmdNBest:
    u.enabled = !equalNoCase(names.ext, ".rsc") && !s.executing; break;
  case CmdExportMatrix: u.enabled = !s.executing && s.modelInfo; break;
  case CmdListModules: u.enabled = !s.executing; break;
  case CmdNeos: case CmdRunParams: u.enabled = false; break;
  case CmdProjNew: case CmdProjOpen: u.enabled = project; break;
  case CmdProjClose: case CmdProjSave: case CmdProjSaveAs: u.enabled = project && s.projectOpen; break;
  // historyIndex counts from 0. With three entries, index 0 allows only Next, 1 allows both and 2
  // only Previous. An empty history disables both: the signed count - 1 is -1, so 0 < -1 fails.
  case CmdPrevLocation: u.enabled = s.editorActive && s.historyCount > 0 && s.historyIndex > 0; break;
  case CmdNextLocation: u.enabled = s.editorActive && s.historyIndex < s.historyCount - 1; break;
  case CmdNextSameIndent: case CmdPrevSameIndent: u.enabled = s.editorActive; break;
  case CmdFind: u.enabled = s.childActive; break;
  case CmdScheduling: u.enabled = s.schedulingExists; u.checked = s.schedulingExists && s.schedulingVisible; break;
  // Enabling depends on scenarios, not on the pane, so the command can be available before the
  // pane exists; the check mark needs the pane both to exist and to be visible.
  case CmdStochastic: u.enabled = s.scenarios; u.checked = s.stochasticExists && s.stochasticVisible; break;
  case CmdOptions: case CmdRepairLayout: case CmdOpenFileWizard: case CmdPrint: case CmdSaveHtml:
    u.enabled = true; break;
  /* editing commands act on the active editor */
  case CmdCopy: u.enabled = s.editorActive && s.canCopy; break;
  case CmdCut: u.enabled = s.editorActive && s.canCut; break;
  case CmdPaste: u.enabled = s.editorActive && s.canPaste; break;
  case CmdUndo: u.enabled = s.editorActive && s.canUndo; break;
  case CmdRedo: u.enabled = s.editorActive && s.canRedo; break;
  case CmdEraseBookmarks: u.enabled = s.editorActive && s.bookmarks > 0; break;
  case CmdLineNumbers: u.enabled = s.editorActive; u.checked = s.lineNumbers; break;
  case CmdLeftMargin: u.enabled = s.editorActive; u.checked = s.leftMargin; break;
  /* panes and toolbars: checked while shown */
  case CmdModelBar: u.checked = s.modelBarShown; break;
  case CmdInfoBar: u.checked = s.infoBarShown; break;
  case CmdRunBar: u.checked = s.runBarShown; break;
  case CmdProjectBar: u.checked = s.projectBarShown; break;
  case CmdToolsBar: u.checked = s.toolsBarShown; break;
  // Ids without a case, such as CmdSave, end here with enabled still true, so a caller has to look
  // at known to tell them from a command that a rule enabled.
  default: u.known = false; break;
  }
  return u;
}

std::string fatalErrorText(int code, const std::string &text) {
  return "Fatal error: " + std::to_string(code) + "\n\n" + text +
         "\n\n\n\nThe application is in an unstable state due to an unrecoverable error in "
         "Vorla.\n\nAfter clicking OK please save your work and immediately exit QEN.\n\n"
         "Do not try to stop the execution - this may cause a crash.\n\nIf this is not an "
         "\"Out of memory\" error, please contact technical support.";
}

// The order of the tests is the priority when several flags are set: debugging and executing
// together give "Vorla debugging". The results are string literals, so the caller must not free
// them.
const char *runStateText(bool matrixOptBusy, bool profiling, bool debugging, bool executing) {
  if (matrixOptBusy) return "Optimizer running";
  if (profiling) return "Vorla profiling";
  if (debugging) return "Vorla debugging";
  if (executing) return "Vorla running";
  return "Idle";
}

} // namespace qen
