/*
** The output tab: the look of each style, the trace-line parts and position
** bar, the jump from error and trace lines to the source (good and hostile
** lines), console input and the reader that keeps what did not fit.
*/
#include <gtest/gtest.h>

#include <string>

#include "frame_output.h"
#include "recorders.h"
#include "run_output.h"

using namespace qen;

namespace {

// Takes plain ints so that the tables below can mix decimal and hex literals. A component has to
// lie in 0 to 255, since the cast to unsigned char wraps larger values: 256 would become 0.
Rgb c(int r, int g, int b) {
  Rgb x;
  x.r = static_cast<unsigned char>(r); x.g = static_cast<unsigned char>(g); x.b = static_cast<unsigned char>(b);
  return x;
}

// One row of the style table. The marker is compared twice, with the look's markerBits and with
// outputMarkerByte, so a change to one function alone fails here.
struct LookCase {
  int style;
  Rgb text, background;
  bool behind;
  unsigned marker;
};

} // namespace

// Styles 13 to 15 carry the marker bits of styles 4 to 6 plus 0x80: 0x90 is 0x80 | 0x10, and so
// on. The rows for 0, 21 and -1 lie outside the numbered styles and expect the plain look, black
// on white with no marker.
TEST(OutputLook, EveryStyleHasItsColoursAndMarker) {
  const Rgb white = c(255, 255, 255), black = c(0, 0, 0);
  const LookCase cases[] = {
    {1, c(255, 0, 0), white, false, 0x02},   {2, c(0, 0, 255), white, false, 0x04},
    {3, c(0, 255, 0), white, false, 0x08},   {4, black, white, false, 0x10},
    {5, black, white, false, 0x20},          {6, black, white, false, 0x40},
    {7, black, c(0xDC, 0xDC, 0xDC), true, 0}, {8, black, c(0xEC, 0xEC, 0xEC), true, 0},
    {9, white, black, true, 0},               {10, c(0xFF, 0x28, 0xFF), white, false, 0},
    {11, c(0, 0, 255), white, false, 0},      {12, black, white, false, 0},
    {13, black, white, false, 0x90},          {14, black, white, false, 0xA0},
    {15, black, white, false, 0xC0},          {16, c(0x58, 0x58, 0x58), white, false, 0},
    {17, c(0x58, 0x58, 0x58), white, false, 0}, {18, c(0, 0x88, 0), white, false, 0},
    {19, c(0x33, 0x99, 0xFF), white, false, 0}, {20, c(0xFF, 0x99, 0x66), white, false, 0},
    {0, black, white, false, 0},              {21, black, white, false, 0},
    {-1, black, white, false, 0},
  };
  // The checks are EXPECTs, so one wrong style does not hide the others, and the streamed style
  // number tells which row failed.
  for (const LookCase &k : cases) {
    LineLook l = lineLook(k.style);
    EXPECT_EQ(l.text, k.text) << k.style;
    EXPECT_EQ(l.background, k.background) << k.style;
    EXPECT_EQ(l.backgroundBehindText, k.behind) << k.style;
    EXPECT_EQ(l.markerBits, k.marker) << k.style;
    /* the frame's flush marks lines with the same bits */
    EXPECT_EQ(outputMarkerByte(k.style), k.marker) << k.style;
  }
  // Style 16 has two text colours: grey 0x58 for the line itself, checked in the table, and red
  // for its value parts.
  EXPECT_EQ(lineLook(16).valueText, c(255, 0, 0));
}

// There is no explicit flush here: the error line brings out the two lines queued before it as
// well. Three writes give four lines because the pane counts one line even when nothing was
// written, as the refused rows of the console input test show.
TEST(OutputLook, FlushedLinesCarryTheirStyleAndMarker) {
  RecordingRunPane pane;
  OutputBuffer out(&pane);
  out.writeOutput("plain", 0);
  out.writeOutput("blue", 2);
  out.writeOutput("Vorla: Error located at line 3 of `m.vrl'.", 1);  /* an error flushes at once */
  ASSERT_EQ(pane.lines.size(), 4u);
  EXPECT_EQ(pane.marks[0].style, 0);
  EXPECT_EQ(pane.marks[1].marker, lineLook(2).markerBits);
  EXPECT_EQ(pane.marks[2].marker, 0x02u);
  EXPECT_EQ(pane.marks[2].style, 1);
}

// The parts of a text join up to the whole text again, with no empty part: "[=7]" gives one part,
// not an empty one before it. A value without its closing bracket runs to the end, so
// "a[=unclosed" splits into start 0, length 1 and start 1, length 10.
TEST(TraceParts, ValuePartsAreSeparated) {
  struct Case {
    std::string text;
    std::vector<std::string> parts; /* value parts start with "[=" */
  } cases[] = {
    {"LINE:    3(m.vrl): x := y", {"LINE:    3(m.vrl): x := y"}},
    {"LINE:    3(m.vrl): x[=1] := y[=2.5]", {"LINE:    3(m.vrl): x", "[=1]", " := y", "[=2.5]"}},
    {"[=7]", {"[=7]"}},
    {"a[=unclosed", {"a", "[=unclosed"}},
    {"", {}},
  };
  for (const Case &k : cases) {
    std::vector<TextPart> p = traceParts(k.text);
    // Has to stop the test on a mismatch, because the loop below indexes k.parts by the size of p.
    ASSERT_EQ(p.size(), k.parts.size()) << k.text;
    for (size_t i = 0; i < p.size(); ++i) {
      EXPECT_EQ(k.text.substr(p[i].start, p[i].length), k.parts[i]) << k.text;
      // rfind with position 0 can match only at the very start, so this is a plain "starts with"
      // test.
      EXPECT_EQ(p[i].value, k.parts[i].rfind("[=", 0) == 0) << k.text;
    }
  }
}

TEST(TraceBarTest, RedPartIsThePositionInTheFile) {
  SourceFileTable t;
  t.add({"/m/model.vrl", "model.vrl", 50});
  t.add({"/m/empty.vrl", "empty.vrl", 0});
  struct Case {
    std::string text;
    int style;
    bool shown;
    size_t len, red;
  } cases[] = {
    {"LINE:   24(model.vrl): x", 16, true, 9, 9 * 25 / 50},
    {"LINE:   49(model.vrl): x", 17, true, 9, 9},
    {"LINE:  500(model.vrl): x", 16, true, 9, 9},                 /* capped at the name */
    {"LINE:   10(empty.vrl): x", 16, true, 9, 9 * 11 / 100000},   /* 0 lines: divisor 100000 */
    {"LINE:   49(other.vrl): x", 16, true, 9, 9 * 50 / 100},      /* unknown: 100 lines */
    {"LINE:   24(model.vrl): x", 1, false, 0, 0},
    {"LINE:   24(model.vrl x", 16, false, 0, 0},
    {"LINE:  x24(model.vrl): x", 16, false, 0, 0},
    {"LINE", 16, false, 0, 0},
  };
  for (const Case &k : cases) {
    TraceBar b = traceBar(k.text, k.style, t);
    EXPECT_EQ(b.shown, k.shown) << k.text;
    // Only the flag counts for a bar that is not shown; the zero lengths in those rows are not
    // compared.
    if (!k.shown) continue;
    // The line number is right-aligned in five places after "LINE:", so the bracket stands at
    // index 10 and the name starts at 11 whether the number has two digits or three.
    EXPECT_EQ(b.nameStart, 11u);
    EXPECT_EQ(b.nameLength, k.len) << k.text;
    EXPECT_EQ(b.redLength, k.red) << k.text;
  }
}

// The style must fit the form: 1 for the messages, 16 or 17 for trace lines. Forms without a
// column report 0, and whatever follows the file name, such as the figures in the style 17 row, is
// ignored.
TEST(JumpParse, GoodLines) {
  struct Case {
    std::string text;
    int style;
    JumpTarget::Form form;
    int line, column;
    std::string file;
  } cases[] = {
    {"Vorla: Error located at line 12 of `model.vrl'.", 1, JumpTarget::ErrorLocated, 12, 0, "model.vrl"},
    {"Vorla: Interrupted at line 4 of `/tmp/a b.vrl'.", 1, JumpTarget::Interrupted, 4, 0, "/tmp/a b.vrl"},
    {"Vorla: E-100 at (7,13) of `m.vrl': syntax error.", 1, JumpTarget::CompilerMessage, 7, 13, "m.vrl"},
    {"Vorla: W-21 at (2,1) of `dir/m.vrl': unused.", 1, JumpTarget::CompilerMessage, 2, 1, "dir/m.vrl"},
    {"LINE:   17(/m/model.vrl): x := 1", 16, JumpTarget::Trace, 17, 0, "/m/model.vrl"},
    {"LINE:    1(/m/model.vrl):     3   0.001", 17, JumpTarget::Trace, 1, 0, "/m/model.vrl"},
  };
  for (const Case &k : cases) {
    JumpTarget t = parseJumpLine(k.text, k.style);
    EXPECT_EQ(t.form, k.form) << k.text;
    EXPECT_EQ(t.line, k.line) << k.text;
    EXPECT_EQ(t.column, k.column) << k.text;
    EXPECT_EQ(t.file, k.file) << k.text;
  }
}

TEST(JumpParse, HostileLinesPointNowhere) {
  // Far longer than kMaxJumpFileName, to show that an oversized name is refused as a whole and not
  // cut to fit.
  std::string longName(5000, 'a');
  // The row with the zero byte gives its length, 28, because a string built from the literal alone
  // would end at that byte and lose the rest. The twenty-digit line number is too large even for
  // 64 bits.
  const std::pair<std::string, int> cases[] = {
    {"Vorla: E-100 at (7,13) of `'", 1},                         /* four fields only */
    {"Vorla: E-100 at (7,13) of m.vrl", 1},                       /* no quote */
    {"Vorla: E-100 at (7) of `m.vrl'", 1},
    {"Vorla: E-100 at (7,13) of `" + longName + "'", 1},          /* name over 511 */
    {"Vorla: E-100 at (7,13) of `" + longName, 1},                 /* and unterminated */
    {"Vorla: Error located at line x of `m.vrl'.", 1},
    {"Vorla: Error located at line 12 of `", 1},
    {"Vorla: Error located at line 12", 1},
    {"Vorla: Interrupted at line 99999999999999999999 of `m.vrl'.", 1},
    {"Vorla: Error located at line 12 of `m.vrl'.", 0},          /* not an error line */
    {"Vorla: E-100 at (7,13) of `m.vrl'", 2},
    {"LINE:   17(m.vrl): x", 1},                                  /* trace form in style 1 */
    {"LINE:   17 m.vrl", 16},
    {"LINE:   17()", 16},
    {"LINE:" + longName, 16},
    {std::string("Vorla: E-1 at (1,1) of `a\0b'", 28), 1},       /* a zero byte ends the scan */
    {"", 1},
  };
  for (const auto &k : cases) {
    JumpTarget t = parseJumpLine(k.first, k.second);
    // Only the first 80 characters are printed, so the rows with the 5000-character name keep a
    // failure readable.
    EXPECT_EQ(t.form, JumpTarget::None) << k.first.substr(0, 80);
  }
  /* a name of exactly 511 characters is still read */
  std::string name(kMaxJumpFileName, 'b');
  EXPECT_EQ(parseJumpLine("Vorla: E-1 at (1,2) of `" + name + "'", 1).file, name);
}

TEST(JumpToSource, OpensTheFileAndSelectsTheLine) {
  SourceFileTable files;
  files.add({"/m/Model.vrl", "Model.vrl", 30});
  RecordingView view("/m/Model.vrl", "a\nb\nc\nd\n");
  // Confirms that the recording view counts lines from 0, which the selection checks below depend
  // on.
  ASSERT_EQ(view.lineText(2), "c");
  RecordingFrame frame;
  // Compares the full name with its exact case. A jump to "model.VRL" can therefore succeed only
  // when the table's own entry is handed over, not the spelling in the message. Null stands for a
  // file that could not be opened.
  auto open = [&](const SourceFile &f) -> DocumentViewSink * {
    return f.fullName == "/m/Model.vrl" ? &view : nullptr;
  };
  /* the error form: the whole line 3 (0-based 2), by the short name, any case */
  ASSERT_TRUE(jumpToSource(parseJumpLine("Vorla: Error located at line 3 of `model.VRL'.", 1), files, frame, open));
  EXPECT_EQ(frame.active, &view);
  EXPECT_EQ(view.sel.startLine, 2);
  EXPECT_EQ(view.sel.startCol, 0);
  EXPECT_EQ(view.sel.endLine, 2);
  EXPECT_EQ(view.sel.endCol, 1);   /* "c": the caret at the line's end */
  /* the compiler form: from the start of the line to the column */
  ASSERT_TRUE(jumpToSource(parseJumpLine("Vorla: E-100 at (2,5) of `/m/model.vrl': x.", 1), files, frame, open));
  EXPECT_EQ(view.sel.startLine, 1);
  EXPECT_EQ(view.sel.endLine, 1);
  EXPECT_EQ(view.sel.endCol, 5);
  /* trace lines by either name too (the debugger prints the short one) */
  EXPECT_TRUE(jumpToSource(parseJumpLine("LINE:    4(/M/MODEL.vrl): x", 16), files, frame, open));
  EXPECT_EQ(view.sel.startLine, 3);
  EXPECT_TRUE(jumpToSource(parseJumpLine("LINE:    2(Model.vrl): x", 17), files, frame, open));
  EXPECT_EQ(view.sel.startLine, 1);
  // A name has to match in full; the tail of a known name is not enough.
  EXPECT_FALSE(jumpToSource(parseJumpLine("LINE:    2(odel.vrl): x", 16), files, frame, open));
  /* a file missing from the table, or not open, does nothing */
  frame.active = nullptr;
  EXPECT_FALSE(jumpToSource(parseJumpLine("Vorla: Error located at line 3 of `other.vrl'.", 1), files, frame, open));
  // This file is in the table, so the lookup succeeds and the jump fails only when open returns
  // null.
  files.add({"/m/closed.vrl", "closed.vrl", 3});
  EXPECT_FALSE(jumpToSource(parseJumpLine("Vorla: Error located at line 1 of `closed.vrl'.", 1), files, frame, open));
  // Still null after the reset above, so a failed jump activates no view.
  EXPECT_EQ(frame.active, nullptr);
  /* line 0 points nowhere */
  EXPECT_FALSE(jumpToSource(parseJumpLine("Vorla: Error located at line 0 of `Model.vrl'.", 1), files, frame, open));
}

// The first row is the only one taken; each other row changes one condition of it, so every
// condition is shown to refuse the line by itself.
TEST(ConsoleInputTest, EnterIsTakenOnlyWhileTheModelCanRead) {
  struct Case {
    bool enabled, executing, paused, matrix, taken;
  } cases[] = {
    {true, true, false, false, true},
    {false, true, false, false, false},
    {true, false, false, false, false},
    {true, true, true, false, false},
    {true, true, false, true, false},
  };
  for (const Case &k : cases) {
    // A new context for each row, so that a line or a set event left by one row cannot satisfy the
    // next.
    RunContext rc;
    RecordingRunPane pane;
    OutputBuffer out(&pane);
    rc.executing = k.executing;
    rc.paused = k.paused;
    rc.matrixOptBusy = k.matrix;
    EXPECT_EQ(ConsoleInput::enter("42", k.enabled, rc, out), k.taken);
    // Ready means that a line is waiting to be read, not that one could be typed: in the second
    // row the model runs unpaused and the answer is still false.
    EXPECT_EQ(rc.consoleInputReady(), k.taken);
    out.flush();
    if (k.taken) {
      EXPECT_EQ(pane.lines[0], "42");            /* echoed in style 2 */
      EXPECT_EQ(pane.marks[0].style, 2);
      // A timeout of 0 only polls, so the test cannot hang if the event was not set. The result 1
      // means it was.
      EXPECT_EQ(plat_event_wait(&rc.consoleInputEvent, 0), 1);
      EXPECT_EQ(rc.takeConsoleInput(), "42");
    } else {
      // The pane's one line that is there without any output, hence no echo of the refused text.
      EXPECT_EQ(pane.lines.size(), 1u);
    }
  }
}

