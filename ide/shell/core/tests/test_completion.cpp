// The editor's completion and code-tip rules on plain texts.
#include <gtest/gtest.h>

#include "analysis.h"
#include "completion.h"

using namespace qen;

namespace {

struct WordCase {
  const char *line;
  int caret;
  const char *word;
  int start;
};

TEST(WordBeforeCaret, TableOfCaretPositions) {
  const WordCase cases[] = {
      {"", 0, "", 0},
      {"abc", 0, "", 0},
      {"abc", 3, "abc", 0},
      {"abc", 2, "ab", 0},
      {"  x := getsol(", 14, "getsol", 7},   // one "(" skipped
      {"  x := getsol  (", 16, "getsol", 7}, // "(" then blanks skipped
      {"f((", 3, "(", 1},                    // only one "(" is skipped
      {"a + b_2  ", 9, "b_2", 4},
      {"x, ", 3, ",", 1},                    // a non-identifier character alone
      {"   ", 3, " ", 0},                    // never past the first character
      {"(", 1, "(", 0},
      {"writeln(a)", 10, ")", 9},
      {"abc", 10, "abc", 0},                 // caret past the end of the line
  };
  for (const WordCase &c : cases) {
    int start = -1;
    EXPECT_EQ(wordBeforeCaret(c.line, c.caret, &start), c.word) << c.line << " @" << c.caret;
    if (*c.word) {
      EXPECT_EQ(start, c.start) << c.line << " @" << c.caret;
    }
  }
}

TEST(WordBeforeCaret, SelectionToReplace) {
  int s = -1, e = -1;
  ASSERT_TRUE(wordSelectionBeforeCaret("  getso", 7, &s, &e));
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 7);
  EXPECT_FALSE(wordSelectionBeforeCaret("", 0, &s, &e));
  EXPECT_FALSE(wordSelectionBeforeCaret("rec.", 4, &s, &e));
}

struct ArgCase {
  std::vector<std::string> lines;
  int anchorLine, anchorCol, caretLine, caretCol;
  int index;
};

TEST(ArgumentIndex, TableOfCaretPositions) {
  const std::string one = "f(x, \"a,b\", g(1,2), ";
  const ArgCase cases[] = {
      {{"f("}, 0, 2, 0, 2, 0},
      {{"f(x"}, 0, 2, 0, 3, 0},
      {{"f(x, y"}, 0, 2, 0, 6, 1},
      {{one}, 0, 2, 0, static_cast<int>(one.size()), 3},         // string and nested call skipped
      {{"f(x, \"a\\\"b,\", "}, 0, 2, 0, 14, 2},                  // escaped quote in a string
      {{"f(x, y)"}, 0, 2, 0, 7, -1},                             // the call is closed
      {{"f(x, y) + 1, "}, 0, 2, 0, 13, -1},
      {{"f(x, // a, b", "  y, z"}, 0, 2, 1, 6, 2},               // line comment ends the line
      {{"f(x, /* a, b */ y, "}, 0, 2, 0, 19, 2},                 // block comment skipped
      {{"f(x, /* a,", " b */ y, "}, 0, 2, 1, 9, 2},              // across lines
      {{"  f(a,", "    b,", "    c"}, 0, 3, 2, 5, 2},
      {{"f (a, b"}, 0, 1, 0, 7, 1},                              // "(" after the anchor
      {{"f(a, b"}, 0, 2, 0, 1, -1},                              // caret before the anchor
      {{"f(a)", "x"}, 1, 0, 0, 3, -1},                           // caret line before the anchor line
  };
  for (const ArgCase &c : cases)
    EXPECT_EQ(argumentIndex(c.lines, c.anchorLine, c.anchorCol, c.caretLine, c.caretCol), c.index)
        << c.lines[0] << " .. caret " << c.caretLine << ":" << c.caretCol;
}

TEST(CompletionList, SymbolsThenModelIdentifiersOnceInOrder) {
  std::map<std::string, std::string> symbols = {{"writeln", "x"}, {"getsol", "y"}, {"and", ""}};
  std::map<std::string, std::string> model = {{"Cost", "!@#"}, {"getsol", "!@#"}, {"x", "!@#"}};
  EXPECT_EQ(completionItems(symbols, model),
            (std::vector<std::string>{"Cost", "and", "getsol", "writeln", "x"}));
}

TEST(CompletionList, PrefixSelectionAndUniqueCompletion) {
  const std::vector<std::string> items = {"abs", "arctan", "cos", "create", "ctr", "exp",
                                          "exportprob", "zz"};
  // from item 1 to the end, then item 0; case ignored
  EXPECT_EQ(prefixItem(items, "A"), 1);
  EXPECT_EQ(prefixItem(items, "ab"), 0);
  EXPECT_EQ(prefixItem(items, "q"), -1);
  EXPECT_EQ(prefixItem(items, ""), -1);
  EXPECT_EQ(uniquePrefixItem(items, "cr"), 3);   // "ctr" does not hold "cr"
  EXPECT_EQ(uniquePrefixItem(items, "ex"), -1);  // "exportprob" holds "ex"
  EXPECT_EQ(uniquePrefixItem(items, "ZZ"), 7);   // the last item
  EXPECT_EQ(uniquePrefixItem(items, "c"), -1);
  EXPECT_EQ(scrollAheadItem(items.size(), 1), 7);
  EXPECT_EQ(scrollAheadItem(items.size(), 0), 6);
  EXPECT_EQ(scrollAheadItem(items.size(), -1), -1);
}

TEST(CompletionList, RecordIdentifierBeforeTheDot) {
  const struct {
    const char *line;
    const char *ident;
  } cases[] = {{"  a.", "a"},          {"x := rec.", "rec"}, {"a(i).", "a"},
               {"a(f(i), 2).", "a"},   {".", ""},            {"  .", ""},
               {"x := (1).", ""},      {"b)).", ""},          {"cost_2.", "cost_2"}};
  for (const auto &c : cases)
    EXPECT_EQ(recordIdentifierBeforeDot(c.line, static_cast<int>(std::string(c.line).size())),
              c.ident)
        << c.line;
  std::map<std::string, std::string> types = {{"a", "Rt"}, {"n", "Missing"}};
  std::map<std::string, std::vector<std::string>> fields = {{"Rt", {"cap", "cost", "name"}}};
  EXPECT_EQ(recordFieldItems(types, fields, "a"), (std::vector<std::string>{"cap", "cost", "name"}));
  EXPECT_TRUE(recordFieldItems(types, fields, "b").empty());
  EXPECT_TRUE(recordFieldItems(types, fields, "n").empty());
}

TEST(CompletionInsertion, CaretMarkAndLineBreaks) {
  const struct {
    const char *item;
    InsertMode mode;
    const char *before;
    const char *text;
    size_t caret;
  } cases[] = {
      {"writeln", InsertMode::DoubleClick, "  ", "writeln", 7},
      {"getsol(|)", InsertMode::TabOrReturn, "", "getsol()", 7},
      {"a|b|c", InsertMode::DoubleClick, "", "abc", 1},   // the first "|"; all removed
      {"if |then@end-if", InsertMode::DoubleClick, "    ", "if then\r\nend-if\r\n", 3},
      {"if |then@end-if", InsertMode::CodeList, "\t", "if then\r\nend-if\r\n", 3},
      // Tab on an indented line: the break keeps the indentation, a break ends the text
      {"forall(i in |S) do@end-do", InsertMode::TabOrReturn, " \t ",
       "forall(i in S) do\r\n \t end-do\r\n", 12},
      // text before the word on its line: a plain line break
      {"a@b", InsertMode::TabOrReturn, "x := ", "a\r\nb\r\n", 6},
      {"@|x", InsertMode::TabOrReturn, "  ", "\r\n  x\r\n", 4},
  };
  for (const auto &c : cases) {
    Insertion r = prepareInsertion(c.item, c.mode, c.before);
    EXPECT_EQ(r.text, c.text) << c.item;
    EXPECT_EQ(r.caretOffset, c.caret) << c.item;
  }
}

TEST(CompletionDescriptions, ModelThenTagsAndTheirColour) {
  const std::string text = "declarations\n  Cost: array(1..3) of real\n  a = 5\nend-declarations\n";
  std::map<std::string, std::string> model = {{"Cost", "!@#"}, {"p", "procedure p(A: integer)"}};
  std::map<std::string, std::string> symbols = {
      {"sum", "\n[vltrns.func] function sum\n[vlbase.func] function sum2\n[vltrns.func] x"},
      {"Cost", "[vlqen.const]"}};
  EXPECT_EQ(itemDescription("Cost", model, symbols, text), "array(1..3) of real,[vlqen.const]");
  EXPECT_EQ(model["Cost"], "array(1..3) of real"); // stored back
  EXPECT_EQ(itemDescription("sum", model, symbols, text), ",[vlbase.func],[vltrns.func]");
  EXPECT_EQ(itemDescription("p", model, symbols, text), "procedure p(A: integer)");
  // the same tags always the same colour; each channel within 10..230
  EXPECT_EQ(descriptionColour("[vltrns.func]"), descriptionColour("[vltrns.func]"));
  long s = 0;
  for (char c : std::string("[vltrns.func]")) s += static_cast<signed char>(c);
  Rgb c = descriptionColour("[vltrns.func]");
  auto lim = [](long v) { return static_cast<int>(v < 10 ? 10 : v > 230 ? 230 : v); };
  EXPECT_EQ(c, (Rgb{lim(s % 51 * 5), lim(s % 13 * 15), lim(s % 11 * 16)}));
  // a negative sum keeps its sign in the remainders, so every channel is 10
  EXPECT_EQ(descriptionColour("\xe9\xe9"), (Rgb{10, 10, 10}));
}

TEST(CompletionDescriptions, RowsPlaceModelItemsAfterTheirTextAndModuleItemsInAColumn) {
  const std::string text = "declarations\n  Cost: array(1..3) of real\nend-declarations\n";
  std::map<std::string, std::string> model = {{"Cost", "!@#"}};
  std::map<std::string, std::string> symbols = {
      {"sum", "\n[vltrns.func] function sum\n[vlbase.func] function sum2"}, {"Cost", "[vlqen.const]"}};
  struct Case {
    const char *item;
    int width, widest;
    const char *description;
    Rgb colour;
    int x;
    bool model;
  } cases[] = {
      /* a model identifier: blue, 30 pixels after its own text */
      {"Cost", 28, 90, "array(1..3) of real,[vlqen.const]", {0, 0, 255}, 58, true},
      /* a module symbol: at the widest item; the colour of ",[vlbase.func],[vltrns.func]"
         (byte sum 2722: 2722 mod 51 = 19, mod 13 = 5, mod 11 = 5) */
      {"sum", 21, 90, ",[vlbase.func],[vltrns.func]", {95, 75, 80}, 90, false},
      /* neither: an empty description, colour of the empty sum (every channel at least 10) */
      {"zzz", 21, 90, "", {10, 10, 10}, 90, false},
  };
  for (const Case &c : cases) {
    CompletionRow r = completionRow(c.item, c.width, c.widest, model, symbols, text);
    EXPECT_EQ(r.description, c.description) << c.item;
    EXPECT_EQ(r.colour, c.colour) << c.item;
    EXPECT_EQ(r.descriptionX, c.x) << c.item;
    EXPECT_EQ(r.modelItem, c.model) << c.item;
  }
}

TEST(CompletionDescriptions, LongDescriptionsScrollIntoView) {
  /* where rows end: a description 2 pixels into its ground at its x */
  const struct {
    CompletionRow row;
    int item, description, end;
  } rows[] = {
      {{"", {0, 0, 0}, 90, false}, 21, 0, 23},              /* no description: the text */
      {{"a,[vltrns.func]", {0, 0, 0}, 90, false}, 21, 80, 174},
      {{"array(1..3) of real", {0, 0, 255}, 58, true}, 28, 700, 762},
  };
  for (const auto &r : rows)
    EXPECT_EQ(completionRowEnd(r.row, r.item, r.description), r.end) << r.row.description;

  /* a 598-pixel list: short rows give no bar; the long one does, and the
     offset stays within the rows' width whatever is asked */
  CompletionHScroll h;
  h.reset(598);
  EXPECT_FALSE(h.widen(rows[0].end));
  EXPECT_FALSE(h.widen(rows[1].end));
  EXPECT_FALSE(h.bar());
  EXPECT_EQ(h.scrollTo(50), 0);
  EXPECT_TRUE(h.widen(rows[2].end));
  EXPECT_TRUE(h.bar());
  EXPECT_EQ(h.extent(), 762);
  const struct { int asked, offset; } steps[] = {{100, 100}, {-5, 0}, {164, 164}, {400, 164}};
  for (const auto &st : steps) {
    EXPECT_EQ(h.scrollTo(st.asked), st.offset) << st.asked;
    EXPECT_EQ(h.offset(), st.offset);
  }
  /* a narrower row changes nothing; a wider list keeps the offset inside */
  EXPECT_FALSE(h.widen(700));
  h.setClient(700);
  EXPECT_EQ(h.offset(), 62);
  EXPECT_TRUE(h.bar());
  h.setClient(800);
  EXPECT_FALSE(h.bar());
  EXPECT_EQ(h.offset(), 0);
  /* a list filled anew starts unscrolled and as wide as the window */
  h.reset(598);
  EXPECT_EQ(h.extent(), 598);
  EXPECT_EQ(h.offset(), 0);
  EXPECT_FALSE(h.bar());
}

TEST(CompletionDescriptions, TheListsSelectionFollowsKeysAndTheTypedWord) {
  std::vector<std::string> items = {"abs", "arctan", "ceil", "cos", "exp", "floor", "getsol",
                                    "integer", "linctr", "ln", "mpvar", "real", "round", "sin",
                                    "sqrt", "string", "sum", "writeln"};
  CompletionList l;
  EXPECT_FALSE(l.isOpen());
  l.sync("s"); // closed: nothing
  EXPECT_EQ(l.selected(), -1);
  l.open(items, false, 5);
  ASSERT_TRUE(l.isOpen());
  struct Step {
    const char *what; /* a key name or "=word" to sync */
    int selected, top;
  } steps[] = {
      {"", 0, 0},          /* opened: the first item, at the top */
      {"Up", 0, 0},        /* stays at the first */
      {"Down", 1, 0},
      {"PageDown", 5, 1},  /* a page is the visible rows less one; the selection stays seen */
      {"PageDown", 9, 5},
      {"Up", 8, 5},
      {"=s", 13, 13},      /* "sin", after showing "writeln" (six further, at most the last) */
      {"=SU", 16, 13},     /* case-insensitive: "sum" */
      {"=w", 17, 13},      /* "writeln": the last item, the top no further than 13 */
      {"=q", 17, 13},      /* nothing begins with it: unchanged */
      {"=a", 1, 1},        /* searched from item 1: "arctan" before "abs" */
      {"=ab", 0, 0},       /* then item 0 */
      {"PageUp", 0, 0},
      {"PageDown", 4, 0},
  };
  for (const Step &s : steps) {
    std::string w = s.what;
    if (w == "Up") l.move(CompletionList::Up);
    else if (w == "Down") l.move(CompletionList::Down);
    else if (w == "PageUp") l.move(CompletionList::PageUp);
    else if (w == "PageDown") l.move(CompletionList::PageDown);
    else if (!w.empty()) l.sync(w.substr(1));
    EXPECT_EQ(l.selected(), s.selected) << w;
    EXPECT_EQ(l.top(), s.top) << w;
  }
  EXPECT_EQ(l.selectedItem(), "exp");
  l.close();
  EXPECT_FALSE(l.isOpen());
  EXPECT_EQ(l.selectedItem(), "");
  l.open({}, true, 5); /* an empty list selects nothing */
  EXPECT_EQ(l.selected(), -1);
  l.move(CompletionList::Down);
  EXPECT_EQ(l.selected(), -1);
}

TEST(CodeTips, OverloadsAndModelDescriptions) {
  std::map<std::string, std::string> model = {{"f", "function f(A: integer):real"},
                                              {"v", "!@#"}};
  std::map<std::string, std::string> symbols = {
      {"getx", "\n[m.func] function getx(A: integer):real\n[m.func] function getx(A: string):real"},
      {"f", "\n[m.proc] procedure f"},
      {"note", "\n[m.proc] procedure note(A: string)@second line"}};
  const std::string text = "declarations\n v: integer\nend-declarations\n";
  EXPECT_EQ(tipText("getx", 0, model, symbols, text), "[m.func] function getx(A: integer):real");
  EXPECT_EQ(tipText("getx", 1, model, symbols, text), "[m.func] function getx(A: string):real");
  EXPECT_EQ(tipText("getx", 2, model, symbols, text), "");
  EXPECT_EQ(tipText("f", 0, model, symbols, text), "function f(A: integer):real"); // model first
  EXPECT_EQ(tipText("v", 0, model, symbols, text), "integer");
  EXPECT_EQ(tipText("note", 0, model, symbols, text), "[m.proc] procedure note(A: string)\nsecond line");
  EXPECT_EQ(tipText("nothing", 0, model, symbols, text), "");
  EXPECT_EQ(tipOverloadCount("getx", model, symbols), 1);
  EXPECT_EQ(tipOverloadCount("note", model, symbols), 0);
  EXPECT_EQ(tipOverloadCount("f", model, symbols), 0);
}

TEST(Analysis, DeclarationTextOfAnIdentifier) {
  const std::string text =
      "model m\r\ndeclarations\r\n  Cost :\tarray(1..3) of real ! the costs\r\n"
      "  a, b, c: integer\r\n  R = 1..10\r\n  rx:real\r\n  sCost: string\r\nend-declarations\r\n"
      "  tail: boolean";
  const struct {
    const char *name;
    const char *decl;
  } cases[] = {{"Cost", "array(1..3) of real ! the costs"}, // tabs as blanks, left-trimmed
               {"a", "integer"},
               {"b", "integer"},                           // after a ","
               {"c", "integer"},
               {"R", "1..10"},
               {"rx", "real"},
               {"sCost", "string"},
               {"tail", ""},                               // no line end closes it
               {"model", ""},
               {"nothing", ""}};
  for (const auto &c : cases) EXPECT_EQ(findDeclarationText(text, c.name), c.decl) << c.name;
  std::map<std::string, std::string> syms = {{"rx", "!@#"}};
  EXPECT_EQ(resolveDescription(syms, "rx", text), "real");
  EXPECT_EQ(syms["rx"], "real");
  EXPECT_EQ(resolveDescription(syms, "zz", text), "");
}

TEST(Analysis, SubroutineRangesAndTheProcedureAtALine) {
  const std::vector<std::string> lines = splitLines(
      "model m\n"                              // 0
      "procedure first(a: integer)\n"          // 1
      "  writeln(a)\n"                         // 2
      "end-procedure\n"                        // 3
      "function\tsecond: real\n"               // 4
      "  returned := 1\n"                      // 5
      "  end-function\n"                       // 6  indented: the end, after its indentation
      "end-function ! closes nothing\n"        // 7
      "function third: real\n"                 // 8
      "  returned := 2\n"                      // 9
      "\tend-function\n"                       // 10 indented by a tab
      "end-model\n");
  ProcedureInfo p1{"first", "m.vrl", "", 0, 0, false};
  ASSERT_TRUE(locateSubroutine(lines, 2, &p1));
  EXPECT_EQ(p1.firstLine, 2);
  EXPECT_EQ(p1.lastLine, 4);
  EXPECT_EQ(p1.header, "procedure first(a: integer)");
  ProcedureInfo p2{"second", "m.vrl", "", 0, 0, true};
  ASSERT_TRUE(locateSubroutine(lines, 5, &p2));
  EXPECT_EQ(p2.firstLine, 5);
  EXPECT_EQ(p2.lastLine, 7);
  EXPECT_EQ(p2.header, "function    second: real");
  ProcedureInfo p3{"third", "m.vrl", "", 0, 0, true};
  ASSERT_TRUE(locateSubroutine(lines, 9, &p3));
  EXPECT_EQ(p3.firstLine, 9);
  EXPECT_EQ(p3.lastLine, 11);
  std::vector<ProcedureInfo> procs = {p1, p2, p3};
  // the status bar's procedure pane at a caret line (0-based) of that model
  struct { int caret; const char *header; } at[] = {
      {2, "procedure first(a: integer)"}, {6, "function    second: real"}, {9, "function third: real"},
      {0, ""}, {7, ""}};
  for (auto &c : at) EXPECT_EQ(procedureHeaderAt(procs, "/w/m.vrl", c.caret), c.header) << c.caret;
}

/* Lines added or removed above or inside a procedure move its range with
   the text (the caret's line is where the edit left it); a procedure of
   another file keeps its range. */
TEST(Analysis, ProcedureRangesFollowTheLinesAnEditAddsOrRemoves) {
  struct Case {
    int caretLine, change, first, last;
  } cases[] = {
      {4, 3, 13, 15},    // three lines typed at line 2 (the caret ends on 0-based line 4)
      {11, 1, 10, 13},   // a line added inside the body: its end moves
      {13, 1, 10, 12},   // a line added below it: nothing moves
      {0, -1, 9, 11},    // line 1 deleted
      {8, -1, 9, 11},    // the header joined to the line before: it moves up
      {5, 0, 10, 12},    // no line count change
  };
  for (const Case &c : cases) {
    std::vector<ProcedureInfo> procs = {{"show", "rel.vrl", "procedure show", 10, 12, false},
                                        {"inc", "inc.vrl", "procedure inc", 10, 12, false}};
    followLineCountChange(procs, "/w/m/rel.vrl", c.caretLine, c.change);
    EXPECT_EQ(procs[0].firstLine, c.first) << c.caretLine << " " << c.change;
    EXPECT_EQ(procs[0].lastLine, c.last) << c.caretLine << " " << c.change;
    EXPECT_EQ(procs[1].firstLine, 10);
    EXPECT_EQ(procs[1].lastLine, 12);
  }
}

TEST(Analysis, TheHeaderIsNotLookedForAboveTheSubroutineBefore) {
  const std::vector<std::string> lines = splitLines(
      "model m\n"                              // 0
      "! function helper: see below\n"         // 1 names it, is no header
      "function other: real\n"                 // 2
      "  returned := 1\n"                      // 3
      "end-function\n"                         // 4
      "  x := helper\n"                        // 5 a statement of other code
      "end-function\n"                         // 6
      "end-model\n");
  ProcedureInfo p{"helper", "m.vrl", "", 0, 0, true};
  EXPECT_FALSE(locateSubroutine(lines, 5, &p));
  EXPECT_EQ(findSubroutineStart(lines, 5, "helper", true), 1);     /* unbounded: the comment */
  EXPECT_EQ(findSubroutineStart(lines, 5, "helper", true, 5), -1);
  ProcedureInfo o{"other", "m.vrl", "", 0, 0, true};
  ASSERT_TRUE(locateSubroutine(lines, 3, &o));
  EXPECT_EQ(o.firstLine, 3);
  EXPECT_EQ(o.lastLine, 5);
  EXPECT_TRUE(isSubroutineEndLine("end-function ! x", true));
  EXPECT_TRUE(isSubroutineEndLine("  end-function", true));
  EXPECT_TRUE(isSubroutineEndLine("\t end-procedure", false));
  EXPECT_FALSE(isSubroutineEndLine("            ", false));
  EXPECT_FALSE(isSubroutineEndLine("end-function", false));
}

} // namespace

namespace {

TEST(TypedCharacters, WhatTheEditorDoes) {
  TypedCharActions a = typedCharActions('(', true, 5);
  EXPECT_FALSE(a.passToControl); // "(" while the list is open closes it and is not typed
  EXPECT_TRUE(a.destroyList);
  EXPECT_TRUE(a.showCodeTip);
  a = typedCharActions('(', false, 5);
  EXPECT_TRUE(a.passToControl);
  EXPECT_FALSE(a.destroyList);
  EXPECT_TRUE(a.showCodeTip);
  for (char c : {'\b', '\t', '\r'}) {
    a = typedCharActions(c, true, 5);
    EXPECT_TRUE(a.passToControl);
    EXPECT_TRUE(a.destroyList);
    EXPECT_FALSE(a.syncSelection);
  }
  a = typedCharActions('x', true, 5);
  EXPECT_TRUE(a.syncSelection);
  EXPECT_FALSE(a.destroyList);
  a = typedCharActions('x', false, 5);
  EXPECT_FALSE(a.syncSelection);
  a = typedCharActions('.', false, 3);
  EXPECT_TRUE(a.openCompletion);
  EXPECT_TRUE(a.clearTipFlag);
  EXPECT_FALSE(typedCharActions('.', false, 0).openCompletion);
}

TEST(CodeTipState, OpensMarksArgumentsAndCloses) {
  std::map<std::string, std::string> model = {{"fill", "procedure fill(A: integer, B: string)"}};
  std::map<std::string, std::string> symbols = {
      {"getx", "\n[m.func] function getx(A: integer):real\n[m.func] function getx(A: string, B: real):real"}};
  std::vector<std::string> lines = {"  getx("};
  CodeTip tip;
  ASSERT_TRUE(tip.start(lines, 0, 7, model, symbols, ""));
  tip.openedByParen = true;
  EXPECT_EQ(tip.name, "getx");
  EXPECT_EQ(tip.overloads, 1);
  EXPECT_EQ(tip.text, "[m.func] function getx(A: integer):real");
  lines[0] = "  getx(\"a,b\", ";
  // the word before the caret is no longer the name: handled as a new tip, which
  // finds no tip for ","
  EXPECT_FALSE(tip.update(lines, 0, 14, 0, model, symbols, ""));
  // opened by the hot key instead: the argument follows the caret
  ASSERT_TRUE(tip.start({"  getx("}, 0, 7, model, symbols, ""));
  EXPECT_TRUE(tip.update(lines, 0, 14, 1, model, symbols, ""));
  EXPECT_EQ(tip.argument, 1);
  EXPECT_EQ(tip.text, "[m.func] function getx(A: string, B: real):real"); // the shown overload
  EXPECT_TRUE(tip.update({"  getx(\"a,b\", 2", "  "}, 1, 2, 1, model, symbols, ""));
  EXPECT_EQ(tip.argument, 1);
  EXPECT_FALSE(tip.update({"  getx(\"a,b\", 2)"}, 0, 16, 1, model, symbols, "")); // closed by ")"
  EXPECT_FALSE(tip.open);
  // caret moved before the anchor
  ASSERT_TRUE(tip.start({"fill("}, 0, 5, model, symbols, ""));
  EXPECT_EQ(tip.text, "procedure fill(A: integer, B: string)");
  EXPECT_EQ(tip.overloads, 0);
  EXPECT_FALSE(tip.update({"fill("}, 0, 3, 0, model, symbols, ""));
  EXPECT_FALSE(tip.start({"nothing("}, 0, 8, model, symbols, ""));
  EXPECT_FALSE(tip.start({""}, 0, 0, model, symbols, ""));
}

} // namespace

namespace {

TEST(CodeTips, TheArgumentToMark) {
  struct Case {
    std::string tip;
    int argument;
    std::string marked; /* "-": none */
  } cases[] = {
      {"[m.func] function getx(A: integer):real", 0, "A: integer"},
      {"[m.func] function getx(A: integer):real", 1, "-"},
      {"procedure p(A: integer, B: array(range) of real, C: string)", 0, "A: integer"},
      {"procedure p(A: integer, B: array(range) of real, C: string)", 1, "B: array(range) of real"},
      {"procedure p(A: integer, B: array(range) of real, C: string)", 2, "C: string"},
      {"procedure p(A: integer, B: array(range) of real, C: string)", 3, "-"},
      {"procedure p(A: set of integer,  B: list)\nsecond(X, Y)", 1, "B: list"},
      {"procedure p(A: integer)\nsecond(X, Y)", 1, "-"},  /* the first line only */
      {"integer", 0, "-"},
      {"procedure q", 0, "-"},
      {"procedure q()", 0, "-"},
      {"procedure p(A: integer)", -1, "-"},
  };
  for (const Case &c : cases) {
    size_t a = 0, b = 0;
    bool ok = argumentSpan(c.tip, c.argument, &a, &b);
    EXPECT_EQ(ok ? c.tip.substr(a, b - a) : std::string("-"), c.marked) << c.tip << " #" << c.argument;
  }
}

TEST(CompletionWindow, PlacementNearTheScreenEdges) {
  // fields: 300 wide, as high as the items; moved left / up near the edges
  EXPECT_EQ(completionPlacement(100, 100, 1920, 1080, true, 3 * kCompletionItemHeight),
            (Rect{100, 120, 300, 53}));
  EXPECT_EQ(completionPlacement(1700, 1000, 1920, 1080, true, 16), (Rect{1610, 900, 300, 21}));
  EXPECT_EQ(completionPlacement(1620, 980, 1920, 1080, true, 16), (Rect{1620, 1000, 300, 21}));
  // keywords: 600 x 200
  EXPECT_EQ(completionPlacement(100, 100, 1920, 1080, false, 999), (Rect{100, 120, 600, 200}));
  EXPECT_EQ(completionPlacement(1400, 900, 1920, 1080, false, 0), (Rect{1310, 700, 600, 200}));
}

} // namespace
