/*
** The debugger file of an editor view: the view's lines reached through
** EditorBreakpoints, the record and its file from the debugger's core.
*/
#include "breakpoint_file.h"

#include <sys/stat.h>

#include "breakpoints.h"
#include "editor_bridge.h"
#include "editor_breakpoints.h"
#include "nls_strings.h"

namespace qen {

namespace {

/* the document path ends with ".vrl", in any case */
bool holdsModelSource(const std::string &path) {
  return path.size() >= 4 && isModelSourceExtension(path.substr(path.size() - 4));
}

} // namespace

std::string restoreDebuggerFile(EditorCtrl *e) {
  std::string path = edit::path(e);
  if (!holdsModelSource(path)) return std::string();
  DebugFileData data;
  data.modelPath = path;
  if (!data.loadFromFile()) return std::string();
  data.modelPath = path;   /* the file beside the model belongs to it, wherever it was written */
  EditorBreakpoints lines(e);
  return restoreBreakpoints(lines, data) ? std::string() : kBreakpointsNotRestored;
}

void writeDebuggerFile(EditorCtrl *e) {
  std::string path = edit::path(e);
  if (!holdsModelSource(path)) return;
  DebugFileData data;
  data.modelPath = path;
  EditorBreakpoints lines(e);
  collectBreakpoints(lines, &data);
  /* a model that never had breakpoints gets no file beside it; one that had
     them gets its empty record, so that they do not come back */
  struct stat st;
  if (data.lines.empty() && ::stat(FromNlsString(debuggerFileName(path)).c_str(), &st) != 0) return;
  data.saveToFile();
}

} // namespace qen
