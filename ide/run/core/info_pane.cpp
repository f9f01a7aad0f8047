/*
** The info pane's build and search lists: the lines they show, the jumps
** to the editor, the help key of a message and the clipboard text.
*/
#include "info_pane.h"

#include <cstdio>

#include "sinks.h"

namespace qen {

// For 800 x 200, bottom is 194, tabs end at x 550 and inner is {4, 4, 546, 169}. The build list is
// then {0, 4, 546, 174}, with the button directly below it from 174 to 192, and the matrix is
// {551, 2, 796, 194}. The watch columns come to 543 / 4 - 15 = 120 and 1629 / 4 - 15 = 392 in
// integer division.
InfoPaneLayout layoutInfoPane(int width, int height) {
  InfoPaneLayout l;
  const int bottom = height - 6; /* a 6-pixel strip stays below the tabs */
  l.tabs = {0, 0, width - 250, bottom};
  const PaneRect inner{l.tabs.left + 4, l.tabs.top + 4, l.tabs.right - 4, l.tabs.bottom - 25};
  l.matrix = {inner.right + 5, inner.top - 2, inner.right + 250, bottom};
  const PaneRect work{0, inner.top, inner.right, bottom - 20};
  l.buildList = work;
  l.button = {inner.right - 150, work.bottom, inner.right, work.bottom + 18};
  l.searchList = work;
  l.watchList = {3, inner.top, inner.right, bottom - 25};
  l.watchColumn0 = (inner.right - 3) / 4 - 15;
  l.watchColumn1 = (inner.right - 3) * 3 / 4 - 15;
  return l;
}

std::string formatCompilerMessage(const CompilerMessage &m) {
  if (m.kind == 'M') return m.text;
  char nums[64];
  std::snprintf(nums, sizeof nums, "(Line: %3d, Col: %3d) : ", m.line, m.column);
  return m.file + nums + (m.kind == 'E' ? "error " : "warning ") + std::to_string(m.number) +
         ": " + m.text;
}

std::string helpKeyOfLine(const std::string &line) {
  static const std::string err = ") : error ", warn = ") : warning ";
  size_t e = line.find(err), w = line.find(warn);
  if (e == std::string::npos && w == std::string::npos) return "";
  // The marker found first decides, so a message text that happens to quote the other marker does
  // not change the key.
  bool isError = e != std::string::npos && (w == std::string::npos || e < w);
  size_t from = isError ? e + err.size() : w + warn.size();
  std::string number = line.substr(from);
  // Cuts at the colon after the number: "17: text" leaves "17".
  number = number.substr(0, number.find(':'));
  return (isError ? "E-" : "W-") + number;
}

std::string helpMenuText(const std::string &key) {
  return (!key.empty() && key[0] == 'E' ? "Help on error " : "Help on warning ") + key;
}

void InfoPane::addBuildMessage(const std::string &text) {
  if (!sink_.hasWindow()) return;
  std::string line = text;
  for (char &c : line)
    if (c == 7 || c == 9 || c == 10 || c == 13) c = ' ';
  sink_.buildListAdd(line);
  sink_.buildListSelect(sink_.buildListCount() - 1);
}

// Tabs have to be widened here, before addBuildMessage would turn each into a single blank.
void InfoPane::writeBuildMessage(const std::string &text, bool quitting) {
  if (quitting) return;
  std::string line;
  for (char c : text) {
    if (c == '\t') line += "      ";
    else line += c;
  }
  addBuildMessage(line);
}

// The records go together with the lines, because selectBuildLine finds a record by its row. The
// highlight is removed even when the pane has no window.
void InfoPane::clearBuild() {
  records_.clear();
  if (sink_.hasWindow()) sink_.buildListClear();
  /* the line a message of the list highlighted goes with the list */
  if (DocumentViewSink *view = sink_.activeView()) view->clearHighlightedLine();
}

void InfoPane::jumpTo(const CompilerMessage &m, const std::string &activePath, bool setColumn) {
  if (!m.file.empty() && m.file != activePath) sink_.openDocument(m.file);
  // Asked for only after openDocument, which may have changed the active editor. A message without
  // a positive line number still opens its file but moves nothing.
  DocumentViewSink *view = sink_.activeView();
  if (!view || m.line <= 0) return;
  view->gotoLine(m.line - 1);
  if (setColumn) {
    Selection s = view->selection();
    int col = m.column > 0 ? m.column - 1 : 0; /* the compiler counts columns from 1 */
    s.startLine = s.endLine = m.line - 1;
    s.startCol = s.endCol = col;
    view->setSelection(s);
  }
  sink_.highlightLine(view, m.line - 1, kBuildLineColour);
}

void InfoPane::showCompilerMessages(const std::vector<CompilerMessage> &records,
                                    const std::string &activePath, bool quitting) {
  // Stored before the empty check, so an empty result also drops the records of the previous
  // compile.
  records_ = records;
  if (records.empty()) return;
  bool hide = records.size() > 100;
  if (hide) sink_.buildListShow(false);
  for (const CompilerMessage &m : records) writeBuildMessage(formatCompilerMessage(m), quitting);
  if (hide) sink_.buildListShow(true);
  // Each added line selected itself, which left the last one selected; this returns to the first,
  // matching the jump below.
  if (sink_.hasWindow() && sink_.buildListCount() > 0) sink_.buildListSelect(0);
  if (records.front().fromCompiler) jumpTo(records.front(), activePath, true);
}

void InfoPane::selectBuildLine(int index, const std::string &activePath) {
  // The row is used directly as an index into records_, so the records' lines must start at row 0;
  // rows past the last record do nothing.
  if (index < 0 || static_cast<size_t>(index) >= records_.size() || !sink_.activeView()) return;
  const CompilerMessage &m = records_[static_cast<size_t>(index)];
  if (!m.fromCompiler) {
    if (!m.file.empty() && m.file != activePath) sink_.openDocument(m.file);
    return;
  }
  // No column is set here, so the jump leaves setting the selection out and only goes to the line
  // and highlights it.
  jumpTo(m, activePath, false);
}

void InfoPane::selectSearchLine(int index, const std::vector<int> &findLines,
                                const std::string &searchedFile, const std::string &activePath) {
  if (findLines.empty() || !sink_.activeView()) return;
  // Line numbers mean nothing in another file, so the user is told to switch and no document is
  // opened. This comes before the range check, so the box appears even for a row without an entry.
  if (searchedFile != activePath) {
    sink_.showInfoBox("This location is only valid in\n\n" + searchedFile +
                      "\n\nSwitch to that file before selecting a line");
    return;
  }
  if (index < 0 || static_cast<size_t>(index) >= findLines.size()) return;
  DocumentViewSink *view = sink_.activeView();
  int line = findLines[static_cast<size_t>(index)];
  // These lines are already 0-based, so nothing is subtracted as it is in jumpTo.
  view->gotoLine(line);
  sink_.highlightLine(view, line, kSearchLineColour);
}

std::string InfoPane::copyBuildList(const std::string &versionText,
                                    const std::string &runtimeVersion,
                                    const std::string &optimizerVersion) {
  std::string text = "The following text will be copied to the clipboard:\r\n\r\n";
  text += "====versions====\r\n" + versionText + "\r\n" + runtimeVersion + "\r\n" +
          optimizerVersion + "\r\n====messages====\r\n";
  for (const std::string &l : sink_.buildListLines()) text += l + "\r\n";
  text += "======end=======\r\n";
  // The box and the clipboard get the same string, introductory sentence included, and the box is
  // asked for first.
  sink_.showInfoBox(text);
  sink_.copyToClipboard(text);
  return text;
}

} // namespace qen
