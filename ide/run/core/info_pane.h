/*
** The info pane's "Build" and "Search" lists without the toolkit: the
** lines the build list shows for status texts and compiler messages, the
** jump to a message's place in the editor, the help key of a message line,
** the clipboard text, and the jump of a search result. The window (a
** notebook with the two lists and the watch list) implements InfoPaneSink.
**
** GUI thread only.
*/
#ifndef QEN_RUN_INFO_PANE_H
#define QEN_RUN_INFO_PANE_H

#include <string>
#include <utility>
#include <vector>

#include "compile.h"

namespace qen {

class DocumentViewSink;

/* Tabs of the pane. */
enum InfoPaneTab { TabBuild = 0, TabSearch = 1, TabDebugWatch = 2 };

/* Highlighted-line colours (0x00BBGGRR). */
constexpr unsigned kBuildLineColour = 0xFFFF;  /* yellow */
constexpr unsigned kSearchLineColour = 0xFF00; /* green */

/* The pane's window and the editor it moves. */
class InfoPaneSink {
public:
  virtual ~InfoPaneSink() = default;
  virtual bool hasWindow() const = 0;        /* nothing is added while false */
  virtual void buildListClear() = 0;
  virtual void buildListAdd(const std::string &line) = 0;
  virtual int buildListCount() const = 0;
  virtual void buildListSelect(int index) = 0;
  virtual void buildListShow(bool shown) = 0; /* hidden while many lines are added */
  virtual std::vector<std::string> buildListLines() const = 0;
  virtual void selectTab(int tab) = 0;
  virtual int currentTab() const = 0;
  /* the documents: open a file through the document manager, the active editor */
  virtual void openDocument(const std::string &path) = 0;
  virtual DocumentViewSink *activeView() = 0;  /* null: no active child */
  /* highlights a 0-based line of an editor in a colour (0x00BBGGRR) */
  virtual void highlightLine(DocumentViewSink *view, int line, unsigned colour) = 0;
  virtual void showInfoBox(const std::string &text) = 0;
  virtual void copyToClipboard(const std::string &text) = 0;
};

/* A rectangle of the pane's client area in pixels (right and bottom
   exclusive). */
struct PaneRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PaneRect &o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

/* Where the pane's controls go for a client area of width x height: the
   tab strip, the matrix picture at the right, the list of each tab, the
   "Copy to clipboard" button under the build list, and the watch list's
   two column widths. */
struct InfoPaneLayout {
  PaneRect tabs, matrix, buildList, button, searchList, watchList;
  int watchColumn0 = 0, watchColumn1 = 0;
};
InfoPaneLayout layoutInfoPane(int width, int height);

/* The build list's text of one compiler message. */
std::string formatCompilerMessage(const CompilerMessage &m);
/* The help key of a build-list line ("E-17", "W-17"), empty when the line
   names no error or warning. */
std::string helpKeyOfLine(const std::string &line);
/* The context-menu item for a help key: "Help on error E-17". */
std::string helpMenuText(const std::string &key);

class InfoPane {
public:
  explicit InfoPane(InfoPaneSink &sink) : sink_(sink) {}

  /* appends a line to the build list and selects it (characters 7, 9, 10
     and 13 become blanks) */
  void addBuildMessage(const std::string &text);
  /* the frame's form: nothing while quitting; tabs become six blanks */
  void writeBuildMessage(const std::string &text, bool quitting = false);
  void clearBuild();
  void showBuildTab() { sink_.selectTab(TabBuild); }

  /* lists the records and jumps to the first one's place; the records are
     kept for the selection of a line; activePath: the active document */
  void showCompilerMessages(const std::vector<CompilerMessage> &records,
                            const std::string &activePath, bool quitting = false);
  /* a line of the build list was selected */
  void selectBuildLine(int index, const std::string &activePath);
  /* a line of the search list was selected: findLines are the 0-based lines
     of the entries, searchedFile the file they were found in */
  void selectSearchLine(int index, const std::vector<int> &findLines,
                        const std::string &searchedFile, const std::string &activePath);
  /* "Copy to clipboard": the text shown and copied */
  std::string copyBuildList(const std::string &versionText, const std::string &runtimeVersion,
                            const std::string &optimizerVersion);

  const std::vector<CompilerMessage> &records() const { return records_; }

private:
  void jumpTo(const CompilerMessage &m, const std::string &activePath, bool setColumn);
  InfoPaneSink &sink_;
  std::vector<CompilerMessage> records_;
};

/* CompileHost's build-list part on an InfoPane: a host derives from it. */
class InfoPaneCompileHost : public CompileHost {
public:
  InfoPaneCompileHost(InfoPane &pane, std::string activePath)
      : pane_(pane), activePath_(std::move(activePath)) {}
  void clearBuildList() override { pane_.clearBuild(); }
  void writeBuildMessage(const std::string &line) override { pane_.writeBuildMessage(line); }
  void showCompilerMessages(const std::vector<CompilerMessage> &records) override {
    pane_.showCompilerMessages(records, activePath_);
  }
  void showBuildTab() override { pane_.showBuildTab(); }
  void setActivePath(const std::string &p) { activePath_ = p; }

protected:
  InfoPane &pane_;
  std::string activePath_;
};

} // namespace qen

#endif
