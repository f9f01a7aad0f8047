// The frame's output buffer and flush rules and the trace expansion.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "frame_output.h"
#include "recorders.h"

using namespace qen;

// Exercises the buffer that gathers output text for the run pane, and the expansion of trace lines
// with values. Each buffer test ties an OutputBuffer to a RecordingRunPane and reads back the
// appends, lines, marks and scrolls the pane saw. Text gets there through a full block, a style
// that flushes at once, the flush timer or an explicit flush. The trace test needs no pane: it
// passes a lookup function to expandTraceLine and compares texts.
static std::string manyLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

TEST(OutputBuffer, LinesReachTheEditorInBlocksOfAThousand) {
  RecordingRunPane pane;
  OutputBuffer out(&pane);
  out.outputText(manyLines(2500), OutNormal);
  ASSERT_EQ(pane.appends.size(), 2u);  // after line 1000 and after line 2000
  EXPECT_EQ(pane.appends[0], manyLines(1000));
  // The pane counts the empty line after the last line end too: 2000 whole lines make 2001. The
  // other 500 lines wait in the buffer until the timer brings the count to 2501.
  EXPECT_EQ(pane.lines.size(), 2001u);
  EXPECT_EQ(pane.lines[1999], "line 1999");
  out.onTimer(99);                     // another timer: nothing
  EXPECT_EQ(pane.appends.size(), 2u);
  out.onTimer(OutputBuffer::kFlushTimer);
  ASSERT_EQ(pane.appends.size(), 3u);
  EXPECT_EQ(pane.lines.size(), 2501u);
  EXPECT_EQ(pane.lines[2499], "line 2499");
  EXPECT_EQ(pane.scrolls, 3);
}

TEST(OutputBuffer, FlushRulesByStyleAndLineEnd) {
  struct Case { const char *text; int style; bool shown; } cases[] = {
      {"partial", OutNormal, false}, {"partial", OutError, true},
      {"whole\n", OutNormal, false}, {"whole\n", OutError, true},
      {"", OutError, false},  // nothing buffered: nothing written
  };
  for (auto &c : cases) {
    RecordingRunPane pane;
    OutputBuffer out(&pane);
    out.outputText(c.text, c.style);
    EXPECT_EQ(!pane.appends.empty(), c.shown) << c.text << " style " << c.style;
    out.flush();
    // One append in total, whichever path was taken: text already shown by its style leaves
    // nothing for this flush, and empty text never makes an append.
    EXPECT_EQ(pane.appends.size(), *c.text ? 1u : 0u);
  }
}

TEST(OutputBuffer, ALineTakesTheStyleOfItsLastPiece) {
  RecordingRunPane pane;
  OutputBuffer out(&pane);
  out.outputText("warn", OutNormal);
  out.outputText("ing\n", OutInterrupt);
  out.outputText("plain\n", OutNormal);
  out.outputText("x", 14);
  out.flush();
  ASSERT_EQ(pane.lines.size(), 3u);
  EXPECT_EQ(pane.lines[0], "warning");
  EXPECT_EQ(pane.marks[0].style, OutInterrupt);
  EXPECT_EQ(pane.marks[0].marker, 0x08u);
  EXPECT_EQ(pane.marks[1].style, OutNormal);
  EXPECT_EQ(pane.marks[2].style, -1);  // the incomplete last line is not marked yet
  // the next flush marks from the partly filled line on
  out.outputText("y\n", OutError);
  EXPECT_EQ(pane.lines[2], "xy");
  EXPECT_EQ(pane.marks[2].style, OutError);
  EXPECT_EQ(pane.marks[2].marker, 0x02u);
}

TEST(OutputBuffer, WriteOutputEndsTheLine) {
  RecordingRunPane pane;
  OutputBuffer out(&pane);
  out.writeOutput("Attempting", OutInterrupt);
  // The count moves on before the explicit flush, although the text passed in holds no line end.
  EXPECT_EQ(out.currentLine(), 1);
  out.flush();
  EXPECT_EQ(pane.lines[0], "Attempting");
  EXPECT_EQ(pane.lines[1], "");
}

TEST(OutputBuffer, MarkerBytesOfTheStyles) {
  // Styles 13 to 15 carry the bits of styles 4 to 6 plus 0x80, for example 0x10 | 0x80 = 0x90.
  // Styles without a marker, -1 among them, must give 0.
  std::map<int, unsigned> want = {{0, 0}, {1, 0x02}, {2, 0x04}, {3, 0x08}, {4, 0x10},
                                  {5, 0x20}, {6, 0x40}, {7, 0}, {13, 0x90}, {14, 0xA0},
                                  {15, 0xC0}, {16, 0}, {17, 0}, {-1, 0}};
  for (auto &w : want) EXPECT_EQ(outputMarkerByte(w.first), w.second) << w.first;
}

TEST(TraceExpansion, WordsWithAValueGetIt) {
  std::map<std::string, std::string> values = {{"x", "3"}, {"cost", "1.5"}, {"i", "2"}};
  auto eval = [&](const std::string &w) {
    auto it = values.find(w);
    // An empty result means the word has no value and stays bare, as y does in the first case.
    return it == values.end() ? std::string() : it->second;
  };
  struct Case { const char *in, *out; } cases[] = {
      {"model.vrl(12): x := cost(i) + y", "model.vrl(12): x[=3] := cost[=1.5](i[=2]) + y"},
      {"a(x)(3): x:=x", "a(x)(3): x[=3]:=x[=3]"},       // the location part stays
      {"f.vrl(1): writeln(\"n\")", "f.vrl(1): writeln(\"n\")"},
      {"f.vrl(1):", "f.vrl(1):"},
      {"cost_x x_1", "cost_x x_1"},                     // no "):": all of it is statement
      // words inside string literals stay as written
      {"f.vrl(2): writeln(\"x=\", x)", "f.vrl(2): writeln(\"x=\", x[=3])"},
      {"f.vrl(3): s := 'cost' + \"i \\\" x\" + i", "f.vrl(3): s := 'cost' + \"i \\\" x\" + i[=2]"},
  };
  for (auto &c : cases) EXPECT_EQ(expandTraceLine(c.in, eval), c.out) << c.in;
}


