/*
** Breakpoint condition texts, the F9 and condition commands on an editor's
** marker bytes, their update rules, collecting and restoring a view's
** breakpoints, and the debugger file byte for byte.
*/
#include "debugfixture.h"

#include <sys/stat.h>

#include "breakpoints.h"

namespace qen {
namespace {

using Bytes = std::vector<unsigned char>;

// Breakpoints are followed from an editor's marker bytes and condition texts into a DebugFileData
// record, on to bytes or a file, and back again. FakeEditor stands in for the editor and
// ScriptedDialog for the user's answer, so the commands run without a window. Line numbers in the
// record and in the commands start at 0, whereas FakeEditor::breakAt counts from 1. In the record,
// the lines and conditions arrays run in parallel, with an empty text for a plain breakpoint. Most
// tests work in memory; the last one writes real files.
Bytes bytesOf(const std::string &s) { return Bytes(s.begin(), s.end()); }

TEST(ConditionText, JoinedAndSplitAtSeparators) {
  // The literals are split after \x01 because a hex escape takes in all the hex digits that
  // follow: "\x01100" would be read as one character.
  EXPECT_EQ(joinCondition("a(k,s)", "100", "<=", kNumericComparison),
            "a(k,s)\x01" "100\x01<=\x01Numeric comparison");
  // Missing parts at the end get defaults, "=" for the operator and alphabetic for the kind, but
  // at least one separator is required: "i\x01" parses with an empty value and "i" fails.
  struct Case {
    std::string text;
    bool ok;
    BreakCondition want;
  } cases[] = {
      {"i\x01" "3\x01>\x01Numeric comparison", true, {"i", "3", ">", kNumericComparison}},
      {"i\x01" "3\x01>", true, {"i", "3", ">", kAlphabeticComparison}},
      {"i\x01" "3", true, {"i", "3", "=", kAlphabeticComparison}},
      {"i\x01", true, {"i", "", "=", kAlphabeticComparison}},
      {"i", false, {}},
      {"", false, {}},
  };
  // The dialog starts from a numeric comparison, unlike a parsed text without a kind, which
  // becomes alphabetic.
  BreakCondition d = conditionDialogDefaults();
  EXPECT_EQ(joinCondition(d.identifier, d.value, d.op, d.kind), "\x01\x01=\x01Numeric comparison");
  for (const Case &c : cases) {
    BreakCondition got;
    EXPECT_EQ(parseCondition(c.text, &got), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(got.identifier, c.want.identifier);
    EXPECT_EQ(got.value, c.want.value);
    EXPECT_EQ(got.op, c.want.op);
    EXPECT_EQ(got.kind, c.want.kind);
  }
}

TEST(ConditionText, Comparisons) {
  // The current value is the left operand: value "10", "<" and current "9.5" ask whether 9.5 < 10.
  // Numeric equality has a tolerance, so 10.000000005 equals 10 and 10.1 does not. The kind
  // decides the outcome for digits too: alphabetically "9" > "10" holds, because '9' sorts after
  // '1'.
  struct Case {
    const char *value, *op, *kind, *current;
    bool holds;
  } cases[] = {
      {"10", "=", kNumericComparison, "10.000000005", true},
      {"10", "=", kNumericComparison, "10.1", false},
      {"10", "=", kNumericComparison, "1e1", true},
      {"10", "<", kNumericComparison, "9.5", true},
      {"10", "<", kNumericComparison, "10", false},
      {"10", "<=", kNumericComparison, "10", true},
      {"10", ">", kNumericComparison, "11", true},
      {"10", ">", kNumericComparison, "10", false},
      {"10", ">=", kNumericComparison, "10", true},
      {"10", ">=", kNumericComparison, "-3", false},
      /* byte-wise: upper case sorts before every lower-case letter */
      {"a", "<", kAlphabeticComparison, "Z", true},
      {"a", "<", kAlphabeticComparison, "b", false},
      {"abc", "=", kAlphabeticComparison, "abc", true},
      {"abc", "=", kAlphabeticComparison, "abd", false},
      {"abc", "<=", kAlphabeticComparison, "abc", true},
      {"abc", ">", kAlphabeticComparison, "abcd", true},
      {"abc", ">=", kAlphabeticComparison, "ab", false},
      {"10", ">", kAlphabeticComparison, "9", true},
      /* bytes above 0x7F sort after ASCII */
      {"z", ">", kAlphabeticComparison, "\xc3\xa9", true},
      /* an error text is compared like any value */
      {"3", "=", kAlphabeticComparison, "Cannot evaluate.", false},
  };
  for (const Case &c : cases) {
    BreakCondition b{"x", c.value, c.op, c.kind};
    EXPECT_EQ(conditionHolds(b, c.current), c.holds)
        << c.current << " " << c.op << " " << c.value << " (" << c.kind << ")";
  }
}

/* A condition dialog that answers as told. */
struct ScriptedDialog : ConditionDialog {
  bool ok = true;
  BreakCondition answer{"total", "120", ">=", kNumericComparison};
  // Counts cancelled runs too, so a test can tell whether a command opened the dialog at all.
  int runs = 0;
  bool run(BreakCondition *a) override {
    runs++;
    // On Cancel the caller's condition is left untouched, and false is the sole signal.
    if (ok) *a = answer;
    return ok;
  }
};

TEST(BreakpointCommands, F9TogglesAndDropsConditions) {
  FakeEditor e("a\nb\nc\n");
  e.marks[1] = 0x10 | 0x01; /* other bits are kept */
  // Index 1 is the second line. The toggle flips bit 0x02 alone: 0x11 becomes 0x13 and then 0x11
  // again.
  toggleBreakpoint(e, 1);
  EXPECT_EQ(e.marks[1], 0x13u);
  toggleBreakpoint(e, 1);
  EXPECT_EQ(e.marks[1], 0x11u);
  /* a conditional breakpoint goes with its condition in one step */
  e.breakAt(3, "x\x01" "1");
  toggleBreakpoint(e, 2);
  EXPECT_EQ(e.marks[2], 0u);
  EXPECT_TRUE(e.conds.empty());
}

TEST(BreakpointCommands, ConditionCommand) {
  FakeEditor e("a\nb\n");
  ScriptedDialog d;
  /* a plain breakpoint asks for a condition and becomes a conditional one */
  e.breakAt(1);
  toggleBreakpointCondition(e, 0, d);
  EXPECT_EQ(d.runs, 1);
  EXPECT_EQ(e.marks[0], static_cast<unsigned>(MarkCondition));
  EXPECT_EQ(e.conds.at(0), "total\x01" "120\x01>=\x01Numeric comparison");
  /* again: the condition goes, the breakpoint stays */
  toggleBreakpointCondition(e, 0, d);
  // Still 1: removing a condition does not open the dialog.
  EXPECT_EQ(d.runs, 1);
  EXPECT_EQ(e.marks[0], static_cast<unsigned>(MarkBreakpoint));
  EXPECT_TRUE(e.conds.empty());
  /* Cancel changes nothing */
  d.ok = false;
  // Relies on the step before, which left a plain breakpoint; on a conditional one the command
  // would remove the condition without asking.
  toggleBreakpointCondition(e, 0, d);
  EXPECT_EQ(e.marks[0], static_cast<unsigned>(MarkBreakpoint));
  EXPECT_TRUE(e.conds.empty());
}

TEST(BreakpointCommands, UpdateRules) {
  // Each expected pair is {enabled, checked}. F9 needs a model source and a run that is idle or
  // stopped in the debugger, and is checked for plain and conditional markers alike. The condition
  // command needs a source and a breakpoint on the line; it is not told the run state, so it stays
  // enabled while the model runs.
  struct Case {
    bool source, idle, inBreak;
    unsigned marker;
    BreakpointCommandState f9, cond;
  } cases[] = {
      {true, true, false, 0, {true, false}, {false, false}},
      {true, true, false, MarkBreakpoint, {true, true}, {true, false}},
      {true, true, false, MarkCondition | 0x10, {true, true}, {true, true}},
      {true, false, true, MarkBreakpoint, {true, true}, {true, false}},
      /* running, not stopped in the debugger: F9 is disabled */
      {true, false, false, MarkBreakpoint, {false, true}, {true, false}},
      /* not a model source */
      {false, true, false, MarkBreakpoint, {false, true}, {false, false}},
  };
  for (const Case &c : cases) {
    BreakpointCommandState f9 = breakpointCommandState(c.source, c.idle, c.inBreak, c.marker);
    BreakpointCommandState cond = conditionCommandState(c.source, c.marker);
    EXPECT_EQ(f9.enabled, c.f9.enabled);
    EXPECT_EQ(f9.checked, c.f9.checked);
    EXPECT_EQ(cond.enabled, c.cond.enabled);
    EXPECT_EQ(cond.checked, c.cond.checked);
  }
  // Case is ignored, but the whole extension has to match, so a longer one with the same start is
  // refused.
  EXPECT_TRUE(isModelSourceExtension(".VRL"));
  EXPECT_TRUE(isModelSourceExtension(".vrl"));
  EXPECT_FALSE(isModelSourceExtension(".dat"));
  EXPECT_FALSE(isModelSourceExtension(".vrlx"));
}

TEST(BreakpointCommands, CollectAndRestore) {
  FakeEditor e("0\n1\n2\n3\n4\n");
  e.breakAt(2);
  e.breakAt(4, "n\x01" "3");
  DebugFileData d;
  d.modelPath = "/x/m.vrl";
  collectBreakpoints(e, &d);
  // breakAt(2) and breakAt(4) are stored as 1 and 3. The model path set beforehand has to survive
  // the collecting.
  EXPECT_EQ(d.lines, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(d.conditions, (std::vector<std::string>{"", "n\x01" "3"}));
  EXPECT_EQ(d.modelPath, "/x/m.vrl");

  FakeEditor f("0\n1\n2\n3\n4\n");
  ASSERT_TRUE(restoreBreakpoints(f, d));
  EXPECT_EQ(f.marks, e.marks);
  EXPECT_EQ(f.conds, e.conds);

  /* a line beyond the end: the ones before it are restored, then it stops */
  DebugFileData g = d;
  // With three lines in the editor, 0 is set, 9 fails and 2 is not reached, although it would fit.
  // The order of the array therefore decides what is restored.
  g.lines = {0, 9, 2};
  g.conditions = {"", "", ""};
  FakeEditor h("0\n1\n2\n");
  EXPECT_FALSE(restoreBreakpoints(h, g));
  EXPECT_EQ(h.marks, (std::vector<unsigned>{MarkBreakpoint, 0, 0}));
  /* arrays of different lengths: every breakpoint is plain */
  g.lines = {0, 2};
  // One text for two lines cannot be paired up, so it is dropped rather than given to the first
  // line; the restore still succeeds.
  g.conditions = {"a\x01" "1"};
  FakeEditor k("0\n1\n2\n");
  EXPECT_TRUE(restoreBreakpoints(k, g));
  EXPECT_EQ(k.marks, (std::vector<unsigned>{MarkBreakpoint, 0, MarkBreakpoint}));
  EXPECT_TRUE(k.conds.empty());
}

TEST(DebuggerFile, NameBesideTheModel) {
  // The last four characters are replaced by ".bdg", whatever their case, and the rest of the path
  // is kept as it is.
  EXPECT_EQ(debuggerFileName("/home/u/models/fact.vrl"), "/home/u/models/fact.bdg");
  EXPECT_EQ(debuggerFileName("/home/u/FACT.VRL"), "/home/u/FACT.bdg");
  EXPECT_EQ(debuggerFileName("m.abcd"), "m..bdg"); /* the last four characters, whatever they are */
}

TEST(DebuggerFile, BytesOfTheLayout) {
  DebugFileData d;
  d.modelPath = "/m/a.vrl";
  d.lines = {3, 70000};
  d.conditions = {"", "x\x01" "5"};
  // Numbers are little-endian: counts take two bytes and lines four, so 70000 = 0x00011170 is
  // written 70 11 01 00. A text is a length byte and its characters, so "x", the separator and "5"
  // make length 3.
  Bytes want = {0x02, 0x00,                          /* two lines */
                0x03, 0x00, 0x00, 0x00, 0x70, 0x11, 0x01, 0x00,
                0x02, 0x00,                          /* two texts */
                0x00,                                /* "" */
                0x03, 'x', 0x01, '5',
                0x08, '/', 'm', '/', 'a', '.', 'v', 'r', 'l'};
  EXPECT_EQ(d.serialize(), want);
  DebugFileData back;
  ASSERT_TRUE(back.deserialize(want));
  EXPECT_EQ(back.lines, d.lines);
  EXPECT_EQ(back.conditions, d.conditions);
  EXPECT_EQ(back.modelPath, d.modelPath);
  /* the empty record */
  EXPECT_EQ(DebugFileData().serialize(), (Bytes{0, 0, 0, 0, 0}));
}

// The heads grow at fixed limits. A count up to 0xFFFE takes two bytes; from 0xFFFF on, FF FF
// announces a four-byte count. A text length up to 254 takes one byte, then FF and two bytes up to
// 0xFFFD, then FF FF FF and four bytes. Length 0xFFFE already needs the longest form, because FF
// FE FF marks a text of 16-bit characters.
TEST(DebuggerFile, LongCountsAndTexts) {
  struct Case {
    size_t lines, textLength;
    Bytes countHead, lengthHead;
  } cases[] = {
      {0xFFFE, 254, {0xFE, 0xFF}, {0xFE}},
      {0xFFFF, 255, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}, {0xFF, 0xFF, 0x00}},
      {70000, 0xFFFD, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}, {0xFF, 0xFD, 0xFF}},
      {1, 0xFFFE, {0x01, 0x00}, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {1, 70000, {0x01, 0x00}, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const Case &c : cases) {
    DebugFileData d;
    for (size_t i = 0; i < c.lines; ++i) d.lines.push_back(static_cast<uint32_t>(i));
    d.modelPath = std::string(c.textLength, 'p');
    Bytes b = d.serialize();
    // The 2 is the empty condition count, checked as two zero bytes below. The first case gives 2
    // + 262136 + 2 + 1 + 254 = 262395 bytes. It is an ASSERT because the slices that follow would
    // run past the end of a shorter buffer.
    ASSERT_EQ(b.size(), c.countHead.size() + 4 * c.lines + 2 + c.lengthHead.size() + c.textLength);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + c.countHead.size()), c.countHead) << c.lines;
    size_t at = c.countHead.size() + 4 * c.lines;
    EXPECT_EQ(b[at], 0);
    EXPECT_EQ(b[at + 1], 0);
    EXPECT_EQ(Bytes(b.begin() + at + 2, b.begin() + at + 2 + c.lengthHead.size()), c.lengthHead)
        << c.textLength;
    DebugFileData back;
    ASSERT_TRUE(back.deserialize(b));
    EXPECT_EQ(back.lines, d.lines);
    EXPECT_EQ(back.modelPath, d.modelPath);
  }
}

TEST(DebuggerFile, SixteenBitTextsAreRead) {
  /* no lines, one condition in 16-bit characters, the path in 16-bit characters */
  Bytes b = {0x00, 0x00, 0x01, 0x00,
             0xFF, 0xFE, 0xFF, 0x03, 'n', 0x00, 0x01, 0x00, 0xE9, 0x00,
             0xFF, 0xFE, 0xFF, 0x02, '/', 0x00, 0x00, 0x4E};
  DebugFileData d;
  ASSERT_TRUE(d.deserialize(b));
  // The length 3 counts 16-bit units, so six bytes follow it. The texts come back as UTF-8: 0x00E9
  // becomes C3 A9, and 0x4E00 in the path becomes E4 B8 80. One condition without any line is
  // accepted.
  EXPECT_EQ(d.conditions, (std::vector<std::string>{"n\x01\xc3\xa9"}));
  EXPECT_EQ(d.modelPath, "/\xe4\xb8\x80");
}

TEST(DebuggerFile, DamagedBytesLeaveTheRecord) {
  DebugFileData good;
  good.modelPath = "/m/a.vrl";
  good.lines = {1, 2};
  good.conditions = {"", ""};
  Bytes b = good.serialize();
  // Tries every proper prefix of the 23 bytes. From cut 10 on both lines are complete, yet d.lines
  // must stay empty: the record may change only once everything has been read.
  for (size_t cut = 0; cut < b.size(); ++cut) {
    DebugFileData d;
    d.modelPath = "keep";
    EXPECT_FALSE(d.deserialize(Bytes(b.begin(), b.begin() + cut))) << cut;
    EXPECT_EQ(d.modelPath, "keep");
    EXPECT_TRUE(d.lines.empty());
  }
  /* a count far beyond the bytes */
  DebugFileData d;
  // The long form announces 0x7FFFFFFF lines with three bytes left, so the count has to be checked
  // against the remaining data.
  EXPECT_FALSE(d.deserialize(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}));
}

// A suite name of its own is needed, since GoogleTest does not allow TEST and TEST_F to share one.
// The fixture is used for its temporary directory; no model is loaded.
class DebuggerFileOnDisk : public ModelFixture {};

TEST_F(DebuggerFileOnDisk, WrittenBesideTheModelAndReadBack) {
  DebugFileData d;
  d.modelPath = dir + "/fact.vrl";
  d.lines = {8, 10, 16};
  d.conditions = {"", "n\x01" "3\x01=\x01Numeric comparison", ""};
  ASSERT_EQ(d.saveToFile(), 1);
  std::string file = dir + "/fact.bdg";
  EXPECT_EQ(bytesOf(slurp(file)), d.serialize());
  DebugFileData back;
  // Has to be set before loading, because the name of the file to read is derived from it.
  back.modelPath = d.modelPath;
  ASSERT_EQ(back.loadFromFile(), 1);
  EXPECT_EQ(back.lines, d.lines);
  EXPECT_EQ(back.conditions, d.conditions);
  EXPECT_EQ(back.serialize(), d.serialize());
  /* written again from what was read: the same bytes */
  ASSERT_EQ(back.saveToFile(), 1);
  EXPECT_EQ(bytesOf(slurp(file)), d.serialize());

  /* a folder that does not exist: nothing written, nothing read */
  DebugFileData none;
  none.modelPath = dir + "/nosuch/m.vrl";
  EXPECT_EQ(none.saveToFile(), 0);
  EXPECT_EQ(none.loadFromFile(), 0);
  struct stat st;
  // The failed save must not have created the folder either.
  EXPECT_NE(stat((dir + "/nosuch").c_str(), &st), 0);
}

} // namespace
} // namespace qen
