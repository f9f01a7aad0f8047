// The document table, the location history, find-all, recent entities and
// the same-indentation moves.
#include <gtest/gtest.h>

#include "documents.h"
#include "recorders.h"

using namespace qen;

// The table keeps its entries and the frame's tabs in step: each add or remove is checked on both
// sides. Entries are told apart by path, not by title or view.
TEST(DocumentTable, AddRemoveAndReopen) {
  RecordingFrame frame;
  DocumentTable docs(&frame);
  RecordingView a("/m/a.vrl", "x\ny\nz"), b("/m/b.dat", "1\n2"), c("/m/C.VRL", "q");
  EXPECT_TRUE(docs.add("a.vrl", a.path(), &a));
  EXPECT_TRUE(docs.add("b.dat", b.path(), &b));
  EXPECT_TRUE(docs.add("C.VRL", c.path(), &c));
  EXPECT_EQ(frame.tabs, (std::vector<std::string>{"a.vrl", "b.dat", "C.VRL"}));
  // Two line breaks make three lines; the count is taken from the view's text when the document is
  // added.
  EXPECT_EQ(docs.at(0).lineCount, 3);
  EXPECT_EQ(docs.at(1).lineCount, 0);  // not a model file
  EXPECT_EQ(docs.at(2).lineCount, 1);  // ".VRL": case ignored for the extension
  // -1 means that the debugger is not stopped in this document, as 0 would be its first line.
  EXPECT_EQ(docs.at(0).debugStopLine, -1);
  // the same file again only selects its tab
  EXPECT_TRUE(docs.add("a.vrl", a.path(), &a));
  EXPECT_EQ(docs.count(), 3);
  EXPECT_EQ(frame.selectedTab, 0);
  // paths keep their case: another file
  RecordingView a2("/m/A.vrl", "");
  EXPECT_TRUE(docs.add("A.vrl", a2.path(), &a2));
  EXPECT_EQ(docs.count(), 4);
  docs.remove("/m/A.vrl");
  // closing the second of three
  docs.remove(b.path());
  // The entry behind the removed one moves down from index 2 to 1. Its path, view and line count
  // must move together, or a tab would lead to another document's view.
  ASSERT_EQ(docs.count(), 2);
  EXPECT_EQ(docs.at(0).path, a.path());
  EXPECT_EQ(docs.at(1).path, c.path());
  EXPECT_EQ(docs.at(1).view, &c);
  EXPECT_EQ(docs.at(1).lineCount, 1);
  EXPECT_EQ(frame.tabs, (std::vector<std::string>{"a.vrl", "C.VRL"}));
  // Removing a path that is not in the table changes nothing.
  docs.remove("/m/none");
  EXPECT_EQ(docs.count(), 2);
}

TEST(DocumentTable, WithoutATabBarClosedDocumentsStillLeaveTheTable) {
  RecordingFrame frame;
  // The frame now has no tab bar, so removal cannot depend on finding a tab. A leftover entry
  // would keep a pointer to a view that is gone.
  frame.tabBar = false;
  DocumentTable docs(&frame);
  RecordingView a("/w/a.vrl", ""), b("/w/b.vrl", "");
  docs.add("a.vrl", a.path(), &a);
  docs.add("b.vrl", b.path(), &b);
  EXPECT_TRUE(frame.tabs.empty());
  docs.remove(a.path());  // its window is gone: no entry may name it any more
  ASSERT_EQ(docs.count(), 1);
  EXPECT_EQ(docs.find(a.path()), -1);
  EXPECT_EQ(docs.at(0).view, &b);
}

TEST(DocumentTable, HoldsTwoHundredFiftySixEntries) {
  RecordingFrame frame;
  DocumentTable docs(&frame);
  // Sized once at the start, because the table is given pointers to the elements and a growing
  // vector would move them.
  std::vector<RecordingView> views(257);
  for (int i = 0; i < 256; ++i)
    EXPECT_TRUE(docs.add("f", "/d/f" + std::to_string(i), &views[i]));
  EXPECT_FALSE(docs.add("f", "/d/f256", &views[256]));  // refused, no tab, nothing overwritten
  EXPECT_EQ(docs.count(), 256);
  EXPECT_EQ(frame.tabs.size(), 256u);
  // One removal frees one place. The new document is put at the end, so it gets index 255 and not
  // the place of the removed one.
  docs.remove("/d/f0");
  EXPECT_TRUE(docs.add("f", "/d/f256", &views[256]));
  EXPECT_EQ(docs.at(255).path, "/d/f256");
}

// A refresh builds the tabs anew from the given list and selects the tab of the active view. The
// empty path of the second entry ends the list, so "c" gets no tab although it has a path.
TEST(DocumentTable, RefreshStopsAtAnUntitledDocument) {
  RecordingFrame frame;
  DocumentTable docs(&frame);
  RecordingView a, b, c;
  docs.refresh({{"a", "/w/a.vrl", &a}, {"b", "/w/b.vrl", &b}, {"c", "/w/c.vrl", &c}}, &b);
  EXPECT_EQ(frame.tabs, (std::vector<std::string>{"a.vrl", "b.vrl", "c.vrl"}));
  EXPECT_EQ(frame.selectedTab, 1);
  docs.refresh({{"a", "/w/a.vrl", &a}, {"", "", &b}, {"c", "/w/c.vrl", &c}}, &a);
  EXPECT_EQ(frame.tabs, (std::vector<std::string>{"a.vrl"}));
  EXPECT_EQ(frame.selectedTab, 0);
}

// The tab shows the part after the last separator, "/" or "\", if that separator lies strictly
// inside the path. Otherwise the given title is used, as for "m.vrl", which has no separator.
TEST(DocumentTable, TabTitles) {
  struct Case { const char *path, *title, *want; } cases[] = {
      {"/home/u/m.vrl", "m.vrl", "m.vrl"}, {"m.vrl", "Model 1", "Model 1"},
      {"/m.vrl", "T", "T"},          // separator at the first character
      {"/home/", "T", "T"},          // separator at the last character
      {"a\\b.vrl", "T", "b.vrl"},
  };
  for (auto &c : cases) EXPECT_EQ(DocumentTable::tabTitle(c.path, c.title), c.want) << c.path;
}

TEST(LocationHistory, BackAndForwardMoveTheCaret) {
  RecordingFrame frame;
  DocumentTable docs(&frame);
  RecordingView a("/w/a.vrl", "1\n2\n3\n4\n5"), b("/w/b.vrl", "1\n2");
  docs.add("a.vrl", a.path(), &a);
  docs.add("b.vrl", b.path(), &b);
  LocationHistory h;
  // Passed on to each call: noteSelection drops what it is told while this is true, so that going
  // back does not record new locations. It must be false again after go, or later selections would
  // be lost.
  bool nav = false;
  h.noteSelection(a.path(), {0, 0, 3, 1, 0}, nav);
  h.noteSelection(a.path(), {0, 0, 3, 4, 0}, nav);  // same file, same end line: not kept
  h.noteSelection(b.path(), {0, 0, 1, 1, 0}, nav);
  h.noteSelection(b.path(), {0, 0, 9, 0, 0}, true);  // while navigating: not kept
  h.noteSelection(a.path(), {0, 0, 4, 0, 0}, nav);
  ASSERT_EQ(h.count(), 3);
  EXPECT_EQ(h.index(), 2);
  EXPECT_TRUE(h.canBack());
  EXPECT_FALSE(h.canForward());
  ASSERT_TRUE(h.go(-1, docs, &frame, nav));
  EXPECT_EQ(frame.active, &b);
  EXPECT_EQ(b.sel.endLine, 1);
  EXPECT_FALSE(nav);
  ASSERT_TRUE(h.go(-1, docs, &frame, nav));
  EXPECT_EQ(frame.active, &a);
  EXPECT_EQ(a.calls.back(), "caret 3,1");
  EXPECT_FALSE(h.canBack());
  // At the oldest entry go returns false and leaves the index at 0, so the step forward below
  // arrives at 1.
  EXPECT_FALSE(h.go(-1, docs, &frame, nav));
  EXPECT_TRUE(h.go(+1, docs, &frame, nav));
  EXPECT_EQ(h.index(), 1);
}

TEST(LocationHistory, AnEndLineBeyondTheTextOnlyActivates) {
  RecordingFrame frame;
  DocumentTable docs(&frame);
  RecordingView a("/w/a.vrl", "1\n2");
  docs.add("a.vrl", a.path(), &a);
  LocationHistory h;
  h.append(a.path(), {0, 0, 7, 0, 0});
  h.append(a.path(), {0, 0, 1, 0, 0});
  bool nav = false;
  a.calls.clear();
  EXPECT_TRUE(h.go(-1, docs, &frame, nav));
  EXPECT_EQ(a.calls, std::vector<std::string>{"focus"});
}

TEST(LocationHistory, KeepsAHundredAfterAHundredTen) {
  LocationHistory h;
  for (int i = 0; i < 109; ++i) h.append("/f", {0, 0, i, 0, 0});
  EXPECT_EQ(h.count(), 109);
  // The 110th entry triggers the cut to the newest hundred. Until then the list may grow past a
  // hundred, as the count of 109 above shows.
  h.append("/f", {0, 0, 109, 0, 0});
  EXPECT_EQ(h.count(), 100);
  EXPECT_EQ(h.index(), 99);
  RecordingFrame frame;
  DocumentTable docs(&frame);
  RecordingView v("/f", std::string(200, '\n'));
  docs.add("f", "/f", &v);
  bool nav = false;
  ASSERT_TRUE(h.go(-1, docs, &frame, nav));
  EXPECT_EQ(v.sel.endLine, 108);  // entries 10..109 moved to 0..99
}

TEST(SameIndent, MovesUpAndDown) {
  RecordingView v("/m.vrl",
                  "model m\n"        // 0: indent 0
                  "  x := 1\n"       // 1: 2
                  "\tif a then\n"    // 2: 4 (tab 4)
                  "    y := 2\n"     // 3: 4
                  "   \n"            // 4: blank
                  "  z := 3\n"       // 5: 2
                  "\n"               // 6: blank
                  "end-model");      // 7: 0
  struct Case { int from, dir, to, col; } cases[] = {
      {5, -1, 1, 2}, {1, +1, 5, 2}, {3, -1, 2, 1}, {2, +1, 3, 4},
      {0, +1, 7, 0}, {7, -1, 0, 0}, {4, +1, 6, 0}, {6, -1, 4, 3},
      {5, +1, -1, 0},  // the last line of its indentation: nothing
      {0, -1, -1, 0},
  };
  for (auto &c : cases) {
    v.sel = Selection{0, 0, c.from, 0, 0};
    bool moved = moveSameIndent(&v, c.dir);
    EXPECT_EQ(moved, c.to >= 0) << c.from << " " << c.dir;
    if (c.to >= 0) {
      EXPECT_EQ(v.sel, (Selection{c.to, c.col, c.to, c.col, 0})) << c.from << " " << c.dir;
    } else {
      // A move that finds no line leaves the caret where it was.
      EXPECT_EQ(v.sel.endLine, c.from);
    }
  }
  // Two tabs of eight and one blank make 17.
  EXPECT_EQ(lineIndentation("\t\t x", 8), 17);
  // A line of blanks alone gives a negative number, so it cannot equal the indentation of a line
  // with text.
  EXPECT_EQ(lineIndentation(" \t ", 4), -10);
}

TEST(RecentEntities, TopAndCut) {
  RecordingFrame frame;
  RecentEntities r;
  // The placeholder stands in the list only while it is empty; the first add replaces it.
  EXPECT_EQ(r.items(), std::vector<std::string>{"Most recent entities"});
  r.add("x", &frame);
  r.add("y", &frame);
  // Adding a known word moves it to the top instead of listing it twice.
  r.add("x", &frame);
  EXPECT_EQ(r.items(), (std::vector<std::string>{"x", "y"}));
  for (int i = 0; i < 109; ++i) r.add("w" + std::to_string(i), &frame);
  // Two entries and 109 new ones make 111, of which 100 are left after the cut.
  EXPECT_EQ(r.items().size(), 111u - 11u);
  EXPECT_EQ(r.items()[0], "w108");
  EXPECT_EQ(frame.recent, r.items());
}

TEST(FindAll, ListsBookmarkedLines) {
  RecordingFrame frame;
  RecentEntities recent;
  RecordingView v("/w/m.vrl", "x := cost\n\tcost(i) := 2\ncosts\nCOST");
  FindAllResult r = findAllOccurrences("cost", &v, &frame, recent, "/w/m.vrl");
  // "costs" and "COST" are passed over because the first search already found something; the
  // looser one runs only when it finds nothing.
  EXPECT_EQ(v.marks, (std::vector<int>{0, 1}));  // whole word, exact case first
  EXPECT_EQ(frame.searchTitle, "\"cost\" locations");
  ASSERT_EQ(frame.search.size(), 2u);
  // The shown line number starts at 1, while the marks and r.lines start at 0. The tab before the
  // text is shown as blanks.
  EXPECT_EQ(frame.search[1], "cost: /w/m.vrl (Line: 2)          cost(i) := 2");
  EXPECT_EQ(r.lines, (std::vector<int>{0, 1}));
  EXPECT_EQ(r.locationFile, "/w/m.vrl");
  EXPECT_EQ(frame.events, (std::vector<std::string>{"show", "forward"}));
  EXPECT_EQ(recent.items()[0], "cost");
  // no whole-word match: any case, inside words
  r = findAllOccurrences("ost", &v, &frame, recent, "/w/m.vrl");
  EXPECT_EQ(r.lines, (std::vector<int>{0, 1, 2, 3}));
  // no match at all: an empty list under the new title, nothing recent
  r = findAllOccurrences("zzz", &v, &frame, recent, "/w/m.vrl");
  EXPECT_TRUE(frame.search.empty());
  EXPECT_EQ(frame.searchTitle, "\"zzz\" locations");
  // The failed search for "zzz" leaves the last successful word on top.
  EXPECT_EQ(recent.items()[0], "ost");
}

TEST(FindAll, CommentsOfTheModelsLanguageHoldNoOccurrence) {
  // lines: a block comment over two lines, a line comment after code, a
  // string, code after the block comment's end on its last line
  const char *text =
      "(! ship is read\n"
      "   from ship.dat !) ship(1) := 2\n"
      "x := 1 ! ship here\n"
      "writeln(\"ship\")\n"
      "! only SHIP\n"
      "sum(i) ship(i)";
  // Given to the search, the lexer tells comments from code. With a null pointer the text is
  // searched as it stands.
  Lexer vorla(vorlaLanguage(""));
  struct Case { const char *word; bool lexed; std::vector<int> lines; } cases[] = {
      {"ship", true, {1, 3, 5}},        // whole word: comments skipped, the string kept
      {"ship", false, {0, 1, 2, 3, 5}},  // plain text: every line of the word
      {"hip", true, {1, 3, 5}},         // the substring fallback skips them too
      {"only", true, {}},               // a word found only in a comment
  };
  for (const Case &c : cases) {
    RecordingFrame frame;
    RecentEntities recent;
    RecordingView v("/w/m.vrl", text);
    FindAllResult r = findAllOccurrences(c.word, &v, &frame, recent, "/w/m.vrl", c.lexed ? &vorla : nullptr);
    EXPECT_EQ(r.lines, c.lines) << c.word << " lexed " << c.lexed;
    EXPECT_EQ(v.marks, c.lines) << c.word;
  }
}

TEST(FindAll, CapsAtFiveHundredAndHidesLongLists) {
  struct Case { int matches; size_t listed; bool hidden; } cases[] = {
      {700, 500, true}, {40, 40, true}, {30, 30, false}};
  for (auto &c : cases) {
    RecordingFrame frame;
    RecentEntities recent;
    std::string body;
    // Each line holds the word twice but counts once, as the lists hold lines and not occurrences.
    for (int i = 0; i < c.matches; ++i) body += "v := v + 1\n";
    RecordingView v("/w/m.vrl", body);
    FindAllResult r = findAllOccurrences("v", &v, &frame, recent, "");
    EXPECT_EQ(r.lines.size(), c.listed);
    EXPECT_EQ(frame.search.size(), c.listed);
    EXPECT_EQ(frame.events.front() == "hide", c.hidden) << c.matches;
    // The cap applies to the list only: with 700 matching lines, 500 are listed and all 700 are
    // marked.
    EXPECT_EQ(v.marks.size(), static_cast<size_t>(c.matches));
  }
}

// The arguments are the times at which the editor and the output were last used. The editor is
// chosen only if its time is strictly later, so a tie goes to the output.
TEST(SearchBox, WorksOnTheEditorUsedLast) {
  EXPECT_EQ(searchTarget(20, 10), SearchTarget::ModelEditor);  // the editor left after the output
  EXPECT_EQ(searchTarget(10, 20), SearchTarget::RunOutput);    // the output clicked after the editor
  EXPECT_EQ(searchTarget(0, 0), SearchTarget::RunOutput);      // neither yet: the later is not the editor
  int64_t a = searchClock(), b = searchClock();
  // Equal values are allowed, as two calls may fall within the same tick.
  EXPECT_LE(a, b);
}

TEST(SearchBox, TwoLinesAreJoined) {
  EXPECT_EQ(searchBoxText("abc"), "abc");
  // The break between the lines is dropped and one "\n" is put at the end, whether or not the text
  // had one there.
  EXPECT_EQ(searchBoxText("ab\r\ncd"), "abcd\n");
  EXPECT_EQ(searchBoxText("ab\ncd\n"), "abcd\n");
  // longer than any fixed buffer: kept whole
  std::string lng(300, 'q');
  EXPECT_EQ(searchBoxText(lng), lng);
}

TEST(SaveAllModified, ACancelStopsTheQuestions) {
  // An answer of false is a cancel: the questions after it are not asked and the result is false.
  // With no questions the result is true.
  struct Case { std::vector<bool> answers; int asked; bool result; } cases[] = {
      {{}, 0, true}, {{true, true, true}, 3, true}, {{true, false, true}, 2, false},
      {{false, true}, 1, false}, {{true, true, false}, 3, false}};
  for (auto &c : cases) {
    int asked = 0;
    std::vector<std::function<bool()>> asks;
    // The answer is captured by value because the loop variable is gone when the question is
    // asked; the counter is shared by reference.
    for (bool a : c.answers) asks.push_back([&asked, a] { ++asked; return a; });
    EXPECT_EQ(saveAllModified(asks), c.result);
    EXPECT_EQ(asked, c.asked);
  }
}

namespace {
// A view with a screen of 20 lines whose first visible line the test can set.
struct ScrolledView : RecordingView {
  int first = 0;
  using RecordingView::RecordingView;
  int firstVisibleLine() const override { return first; }
  int visibleLineCount() const override { return 20; }
};
}  // namespace

TEST(DebugStop, ActivatesNotesAndScrolls) {
  RecordingFrame frame;
  DocumentTable docs(&frame);
  ScrolledView a("/w/main.vrl", std::string(200, '\n')), b("/x/Lib.vrl", std::string(200, '\n'));
  docs.add("main.vrl", a.path(), &a);
  docs.add("Lib.vrl", b.path(), &b);
  a.first = 50;
  struct Case { int line; bool hard; bool moved; } cases[] = {
      {60, true, false}, {51, true, false}, {71, true, false},  // within the screen
      {50, true, true}, {72, true, true}, {10, false, false}};
  for (auto &c : cases) {
    a.calls.clear();
    ASSERT_TRUE(showDebugStop(docs, &frame, c.line, "/w/main.vrl", c.hard));
    EXPECT_EQ(docs.at(0).debugStopLine, c.line - 1);
    EXPECT_EQ(frame.active, &a);
    bool moved = std::find(a.calls.begin(), a.calls.end(), "goto " + std::to_string(c.line - 1)) != a.calls.end();
    EXPECT_EQ(moved, c.moved) << c.line;
    // The focus comes last, after any scrolling.
    EXPECT_EQ(a.calls.back(), "focus");
  }
  // by the file name when the path differs, case ignored
  ASSERT_TRUE(showDebugStop(docs, &frame, 3, "/elsewhere/lib.VRL", false));
  EXPECT_EQ(frame.active, &b);
  EXPECT_EQ(docs.at(1).debugStopLine, 2);
  EXPECT_EQ(frame.selectedTab, 1);
  // Neither the path nor the file name is in the table, so nothing is shown and the result is
  // false.
  EXPECT_FALSE(showDebugStop(docs, &frame, 3, "/w/other.vrl", false));
  // The marker is the bit 0x10: it is set or cleared while the other bits, here 0x02, stay as they
  // are.
  EXPECT_EQ(executionMarker(0x02, true), 0x12u);
  EXPECT_EQ(executionMarker(0x12, false), 0x02u);
}
