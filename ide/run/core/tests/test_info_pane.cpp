/*
** The info pane's build and search lists on a recording window: the lines
** of compiler messages, the jumps to the editor, the help key of a line,
** the clipboard text and the search results.
*/
#include <gtest/gtest.h>

#include <algorithm>

#include "compile_recorders.h"

using namespace qen;

namespace {

CompilerMessage msg(char kind, int number, int line, int col, const std::string &file,
                    const std::string &text, bool fromCompiler = true) {
  CompilerMessage m;
  m.kind = kind;
  m.number = number;
  m.line = line;
  m.column = col;
  m.file = file;
  m.text = text;
  m.fromCompiler = fromCompiler;
  return m;
}

TEST(InfoPaneFormat, MessageLines) {
  struct Case { CompilerMessage m; const char *line; };
  const std::vector<Case> cases = {
      {msg('E', 124, 12, 3, "/m/a.vrl", "End of statement expected."),
       "/m/a.vrl(Line:  12, Col:   3) : error 124: End of statement expected."},
      {msg('W', 17, 1234, 56, "b.vrl", "Unused."), "b.vrl(Line: 1234, Col:  56) : warning 17: Unused."},
      {msg('X', 3, 0, 0, "", "odd letter"), "(Line:   0, Col:   0) : warning 3: odd letter"},
      {msg('M', 5, 4, 4, "c.vrl", "just text"), "just text"},
      {msg(0, 0, 0, 0, "", "Too many errors. Stopped.", false),
       "(Line:   0, Col:   0) : warning 0: Too many errors. Stopped."},
  };
  for (const Case &c : cases) EXPECT_EQ(formatCompilerMessage(c.m), c.line);
}

TEST(InfoPaneFormat, HelpKeysOfLines) {
  struct Case { std::string line, key, menu; };
  const std::vector<Case> cases = {
      {formatCompilerMessage(msg('W', 17, 2, 2, "a.vrl", "x")), "W-17", "Help on warning W-17"},
      {formatCompilerMessage(msg('E', 17, 2, 2, "a.vrl", "x")), "E-17", "Help on error E-17"},
      {formatCompilerMessage(msg('M', 17, 2, 2, "a.vrl", "plain")), "", ""},
      {"/m/x.vrl compiled successfully.", "", ""},
      /* the first marker counts, whatever the text holds */
      {formatCompilerMessage(msg('E', 9, 1, 1, "a.vrl", "see ) : warning 3: here")), "E-9",
       "Help on error E-9"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(helpKeyOfLine(c.line), c.key) << c.line;
    if (!c.key.empty()) { EXPECT_EQ(helpMenuText(c.key), c.menu); }
  }
}

TEST(InfoPaneLayoutTest, ControlsOfEachTab) {
  InfoPaneLayout l = layoutInfoPane(1000, 300);
  EXPECT_EQ(l.tabs, (PaneRect{0, 0, 750, 294}));
  /* inner area: the tabs less 4 at the left, top and right, 25 at the bottom */
  EXPECT_EQ(l.matrix, (PaneRect{751, 2, 996, 294}));
  EXPECT_EQ(l.buildList, (PaneRect{0, 4, 746, 274}));
  EXPECT_EQ(l.button, (PaneRect{596, 274, 746, 292}));
  EXPECT_EQ(l.searchList, l.buildList);
  EXPECT_EQ(l.watchList, (PaneRect{3, 4, 746, 269}));
  EXPECT_EQ(l.watchColumn0, 743 / 4 - 15);
  EXPECT_EQ(l.watchColumn1, 743 * 3 / 4 - 15);
}

struct InfoPaneLists : ::testing::Test {
  RecordingInfoPane window;
  InfoPane pane{window};
  RecordingView view{"/m/a.vrl", "l1\nl2\nl3\nl4\nl5\n"};
};

TEST_F(InfoPaneLists, BuildMessagesAreCleanedAndSelected) {
  pane.writeBuildMessage("a\tb");
  pane.addBuildMessage(std::string("x\ay\nz\rw"));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"a      b", "x y z w"}));
  EXPECT_EQ(window.selected, 1);
  pane.writeBuildMessage("not while quitting", true);
  EXPECT_EQ(window.lines.size(), 2u);
  window.window = false; /* no window: nothing added */
  pane.writeBuildMessage("lost");
  pane.clearBuild();
  window.window = true;
  EXPECT_EQ(window.lines.size(), 2u);
  pane.clearBuild();
  EXPECT_TRUE(window.lines.empty());
}

TEST_F(InfoPaneLists, CompilerMessagesJumpToTheFirstPlace) {
  window.view = &view;
  std::vector<CompilerMessage> recs = {msg('E', 200, 3, 7, "/m/a.vrl", "Unknown identifier `q'."),
                                       msg('M', 0, 0, 0, "", "a plain line"),
                                       msg('E', 1, 5, 1, "/m/inc.vrl", "in the include")};
  pane.showCompilerMessages(recs, "/m/a.vrl");
  ASSERT_EQ(window.lines.size(), 3u);
  EXPECT_EQ(window.lines[1], "a plain line");
  EXPECT_EQ(window.selected, 0);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"goto 2", "select"}));
  EXPECT_EQ(view.sel, (Selection{2, 6, 2, 6, 0}));
  EXPECT_EQ(window.events, (std::vector<std::string>{"highlight 2 0xffff"}));
  /* no hiding for a short list */

  /* selecting a line: one in another file opens it first */
  window.events.clear();
  view.calls.clear();
  pane.selectBuildLine(2, "/m/a.vrl");
  EXPECT_EQ(window.events, (std::vector<std::string>{"open /m/inc.vrl", "highlight 4 0xffff"}));
  EXPECT_EQ(view.calls, (std::vector<std::string>{"goto 4"}));
  /* a line without a place, or beyond the list, moves nothing */
  window.events.clear();
  view.calls.clear();
  for (int i : {1, 3, -1, 100}) pane.selectBuildLine(i, "/m/a.vrl");
  EXPECT_TRUE(view.calls.empty());
  EXPECT_TRUE(window.events.empty());
  /* without an active editor nothing happens */
  window.view = nullptr;
  pane.selectBuildLine(0, "/m/a.vrl");
  EXPECT_TRUE(window.events.empty());
}

TEST_F(InfoPaneLists, TheClosingRecordDoesNotJump) {
  window.view = &view;
  pane.showCompilerMessages({msg(0, 0, 0, 0, "", "Too many errors. Stopped.", false)}, "/m/a.vrl");
  EXPECT_TRUE(view.calls.empty());
  pane.showCompilerMessages({}, "/m/a.vrl");
  EXPECT_EQ(window.lines.size(), 1u);
}

TEST_F(InfoPaneLists, SearchResults) {
  window.view = &view;
  std::vector<int> found = {0, 3};
  pane.selectSearchLine(1, found, "/m/a.vrl", "/m/a.vrl");
  EXPECT_EQ(view.calls, (std::vector<std::string>{"goto 3"}));
  EXPECT_EQ(window.events, (std::vector<std::string>{"highlight 3 0xff00"}));
  /* found in another file: the box, and the caret stays */
  view.calls.clear();
  pane.selectSearchLine(0, found, "/m/other.vrl", "/m/a.vrl");
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0], "This location is only valid in\n\n/m/other.vrl\n\nSwitch to that file before "
                             "selecting a line");
  EXPECT_TRUE(view.calls.empty());
  /* nothing found, or a position beyond the results */
  pane.selectSearchLine(0, {}, "/m/a.vrl", "/m/a.vrl");
  pane.selectSearchLine(5, found, "/m/a.vrl", "/m/a.vrl");
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(InfoPaneLists, CopyToClipboard) {
  pane.writeBuildMessage("first");
  pane.writeBuildMessage("second");
  std::string t = pane.copyBuildList("QEN 1.0", "Runtime 2.0", "Optimizer 3.0");
  EXPECT_EQ(t, "The following text will be copied to the clipboard:\r\n\r\n"
               "====versions====\r\nQEN 1.0\r\nRuntime 2.0\r\nOptimizer 3.0\r\n====messages====\r\n"
               "first\r\nsecond\r\n======end=======\r\n");
  EXPECT_EQ(window.boxes, std::vector<std::string>{t});
  EXPECT_EQ(window.clips, std::vector<std::string>{t});
}

} // namespace
