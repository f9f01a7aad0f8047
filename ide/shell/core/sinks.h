/*
** The windows of the IDE as the headless core sees them.
**
** The core (controllers, buffers, update rules, the document table) never
** includes the toolkit. It reaches windows only through the three small
** interfaces below: the wx classes implement them, the headless tests replace
** them with recorders. Every call runs on the GUI thread; a worker that wants
** something shown goes through a synchronous call to that thread first.
**
** Lines and columns are 0-based throughout; a "view" is one editor view of a
** document (its identity also identifies the child window that shows it).
*/
#ifndef QEN_CORE_SINKS_H
#define QEN_CORE_SINKS_H

#include <string>
#include <vector>

namespace qen {

/* A selection of an editor: the caret is at (endLine, endCol). */
struct Selection {
  int startLine = 0, startCol = 0, endLine = 0, endCol = 0;
  int columnMode = 0; /* 1: a rectangular (column) selection */
  bool operator==(const Selection &o) const {
    return startLine == o.startLine && startCol == o.startCol && endLine == o.endLine &&
           endCol == o.endCol && columnMode == o.columnMode;
  }
};

/* Message-box kinds (icon) and button sets, as the IDE's message-box routine takes them. */
enum BoxKind { BoxInfo = 0, BoxWarning = 1, BoxError = 2, BoxQuestion = 3 };
enum BoxButtons { ButtonsOk = 0, ButtonsOkCancel = 1, ButtonsYesNo = 4, ButtonsYesNoCancel = 3 };
enum BoxAnswer { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

/* One editor view (a model or form document's editor control). */
class DocumentViewSink {
public:
  virtual ~DocumentViewSink() = default;
  virtual std::string path() const = 0;          /* full path of its document; empty: untitled */
  virtual int lineCount() const = 0;
  virtual std::string lineText(int line) const = 0; /* without its line end */
  virtual int tabSize() const = 0;
  virtual Selection selection() const = 0;
  virtual void setSelection(const Selection &s) = 0;
  virtual void gotoLine(int line) = 0;           /* brings the line into view, caret at its start */
  virtual void setCaret(int line, int col) = 0;
  virtual void setFocus() = 0;
  virtual int firstVisibleLine() const = 0;
  virtual int visibleLineCount() const = 0;      /* whole lines only */
  /* bookmarks (one per line) and the highlighted line */
  virtual void clearBookmarks() = 0;
  virtual void setBookmarks(const std::vector<int> &lines) = 0;
  virtual std::vector<int> bookmarks() const = 0;
  virtual void clearHighlightedLine() = 0;
  /* the control's search text and "find next" (selects the next occurrence) */
  virtual void setSearchText(const std::string &text) = 0;
  virtual void findNext() = 0;
};

/* The output editor of the run pane and the few run-pane controls the frame drives. */
class RunPaneSink {
public:
  virtual ~RunPaneSink() = default;
  virtual int outputLineCount() const = 0;       /* an empty editor has 1 line */
  virtual void outputAppend(const std::string &text) = 0; /* at the end of the editor */
  /* marks an output line: the marker byte for the margin, the style code as the line's data */
  virtual void outputMarkLine(int line, unsigned markerByte, int style) = 0;
  virtual void outputScrollToEnd() = 0;          /* after each flush */
  virtual void outputSetSearchText(const std::string &text) = 0;
  virtual void outputFindNext() = 0;
  virtual void enableTreeHighlighter(bool on) = 0;
  virtual void refresh() = 0;                    /* repaint the pane now */
};

/* What the stop dialog answered. */
struct StopChoice {
  bool cancelled = true;
  int option = 0;           /* 1 stop, 2 accept the MIP solution, 3 apply controls */
  std::string controlText;  /* option 3 */
};

/* The main frame: boxes, the info pane's lists, the document tab bar, the MDI children. */
class FrameSink {
public:
  virtual ~FrameSink() = default;
  /* kind: BoxKind; buttons: BoxButtons; returns a BoxAnswer */
  virtual int showMessageBox(const std::string &text, int kind, int buttons) = 0;
  virtual void writeBuildMessage(const std::string &line) = 0; /* info pane "Build" list */
  /* info pane "Search" list */
  virtual void searchListReset(const std::string &tabTitle) = 0;
  virtual void searchListShow(bool shown) = 0;
  virtual void searchListAdd(const std::string &line) = 0;
  virtual void searchListBringForward() = 0;
  /* the "Most recent entities" combo of the entity browser: its items, the selected one */
  virtual void setRecentEntities(const std::vector<std::string> &items, int selected) = 0;
  /* document tab bar; hasTabBar false: the bar could not be created */
  virtual bool hasTabBar() const = 0;
  virtual void tabInsert(int index, const std::string &title) = 0;
  virtual void tabDelete(int index) = 0;
  virtual void tabSelect(int index) = 0;
  /* MDI children, named by their view */
  virtual DocumentViewSink *activeView() const = 0; /* null: no active child */
  virtual void activateView(DocumentViewSink *view) = 0;
};

} // namespace qen

#endif
