/*
** Recorders standing in for the windows: each keeps what the core asked of
** it, so that a test reads the calls back.
*/
#ifndef QEN_CORE_TEST_RECORDERS_H
#define QEN_CORE_TEST_RECORDERS_H

#include <sstream>
#include <string>
#include <vector>

#include "sinks.h"

namespace qen {

// Keeps the state and the calls of a run pane, an editor view and a main frame in public fields,
// which a test fills beforehand and reads afterwards. The core reaches them through the sink
// interfaces. Text given to the pane or the view is split at line breaks into a list that starts
// with one empty line, and line numbers index that list from 0. The view and the frame also log
// some calls as short words in the order they came, so a test can check the sequence. The pane's
// search calls leave no trace.
struct OutputLine {
  unsigned marker = 0;
  int style = -1;
};

/* The run pane's output editor as a list of lines (an empty editor has one). */
class RecordingRunPane : public RunPaneSink {
public:
  std::vector<std::string> lines{""};
  // Runs parallel to lines: outputAppend adds to both at each line break, so marks[i] belongs to
  // lines[i].
  std::vector<OutputLine> marks{OutputLine()};
  std::vector<std::string> appends;
  int scrolls = 0, refreshes = 0;
  std::vector<bool> highlighter;
  int outputLineCount() const override { return static_cast<int>(lines.size()); }
  void outputAppend(const std::string &text) override {
    appends.push_back(text);
    // Text continues the last line until a line break. Appending "a\nb" and then "c\n" to an empty
    // editor gives "a", "bc" and an empty third line, so outputLineCount() returns 3.
    for (char c : text) {
      if (c == '\n') { lines.emplace_back(); marks.emplace_back(); }
      else lines.back() += c;
    }
  }
  void outputMarkLine(int line, unsigned m, int style) override {
    // at() throws for a line that does not exist, so a wrong line number fails the test instead of
    // writing outside the list.
    marks.at(line).marker = m;
    marks.at(line).style = style;
  }
  void outputScrollToEnd() override { ++scrolls; }
  void outputSetSearchText(const std::string &) override {}
  void outputFindNext() override {}
  void enableTreeHighlighter(bool on) override { highlighter.push_back(on); }
  void refresh() override { ++refreshes; }
};

/* An editor view over a list of lines. */
class RecordingView : public DocumentViewSink {
public:
  std::string file;
  std::vector<std::string> text{""};
  int tab = 4;
  Selection sel;
  std::vector<int> marks;
  std::string searchText;
  std::vector<std::string> calls;
  RecordingView() = default;
  RecordingView(std::string path, const std::string &body) : file(std::move(path)) { setText(body); }
  void setText(const std::string &body) {
    // One empty line must be there before the loop, since text.back() needs an element. An empty
    // body thus still counts as one line.
    text.assign(1, "");
    for (char c : body) {
      if (c == '\n') text.emplace_back(); else text.back() += c;
    }
  }
  std::string path() const override { return file; }
  int lineCount() const override { return static_cast<int>(text.size()); }
  std::string lineText(int l) const override { return text.at(l); }
  int tabSize() const override { return tab; }
  Selection selection() const override { return sel; }
  // The log holds the bare word; a test reads the range itself from sel.
  void setSelection(const Selection &s) override { sel = s; calls.push_back("select"); }
  void gotoLine(int l) override { calls.push_back("goto " + std::to_string(l)); }
  void setCaret(int l, int c) override {
    sel = Selection{l, c, l, c, 0};
    calls.push_back("caret " + std::to_string(l) + "," + std::to_string(c));
  }
  void setFocus() override { calls.push_back("focus"); }
  int firstVisibleLine() const override { return 0; }
  int visibleLineCount() const override { return 40; }
  void clearBookmarks() override { marks.clear(); calls.push_back("clearmarks"); }
  // Replaces the whole set without a log entry, unlike clearBookmarks().
  void setBookmarks(const std::vector<int> &l) override { marks = l; }
  std::vector<int> bookmarks() const override { return marks; }
  void clearHighlightedLine() override { calls.push_back("unhighlight"); }
  void setSearchText(const std::string &t) override { searchText = t; }
  void findNext() override { calls.push_back("findnext"); }
};

/* The main frame: boxes answer with a scripted answer. */
class RecordingFrame : public FrameSink {
public:
  struct Box { std::string text; int kind, buttons; };
  std::vector<Box> boxes;
  // Every box gets this same answer until the test changes it.
  int answer = AnswerOk;
  std::vector<std::string> build, search, events;
  std::string searchTitle;
  std::vector<std::string> tabs;
  int selectedTab = -1;
  bool tabBar = true;
  std::vector<std::string> recent;
  // Not owned: the test keeps the view alive while it is set here. Null means that no view is
  // active.
  DocumentViewSink *active = nullptr;

  int showMessageBox(const std::string &t, int kind, int buttons) override {
    boxes.push_back({t, kind, buttons});
    return answer;
  }
  void writeBuildMessage(const std::string &l) override { build.push_back(l); }
  // Clearing here means search holds just the lines added since the latest reset.
  void searchListReset(const std::string &title) override { search.clear(); searchTitle = title; }
  void searchListShow(bool s) override { events.push_back(s ? "show" : "hide"); }
  void searchListAdd(const std::string &l) override { search.push_back(l); }
  void searchListBringForward() override { events.push_back("forward"); }
  void setRecentEntities(const std::vector<std::string> &items, int) override { recent = items; }
  bool hasTabBar() const override { return tabBar; }
  // The index may run from 0 to tabs.size(), the latter adding at the end, while tabDelete() needs
  // an existing tab. Neither moves selectedTab; that follows tabSelect() alone.
  void tabInsert(int i, const std::string &t) override { tabs.insert(tabs.begin() + i, t); }
  void tabDelete(int i) override { tabs.erase(tabs.begin() + i); }
  void tabSelect(int i) override { selectedTab = i; }
  DocumentViewSink *activeView() const override { return active; }
  void activateView(DocumentViewSink *v) override { active = v; events.push_back("activate"); }
};

} // namespace qen

#endif
