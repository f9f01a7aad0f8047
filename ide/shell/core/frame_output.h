/*
** The frame's model output: the line buffer that gathers what the runs
** print and writes it to the run pane's output editor in blocks, the
** expansion of debugger trace lines, and the Pause command.
**
** Everything here runs on the GUI thread: workers reach it by a synchronous
** call (the toolkit layer does the marshalling).
*/
#ifndef QEN_CORE_FRAME_OUTPUT_H
#define QEN_CORE_FRAME_OUTPUT_H

#include <functional>
#include <string>
#include <vector>

#include "run_context.h"
#include "sinks.h"

namespace qen {

/* Output style codes passed with every piece of text. */
enum OutputStyle {
  OutNormal = 0, OutError = 1, OutProfileHeader = 2, OutInterrupt = 3, OutWatch = 7,
  OutTrace = 16, OutProfileLine = 17
};

/* The marker byte an output line of that style gets. */
unsigned outputMarkerByte(int style);

class OutputBuffer {
public:
  static const int kLines = 1001;  /* lines 0..1000; a flush happens when 1000 are complete */
  explicit OutputBuffer(RunPaneSink *pane) : pane_(pane), lines_(kLines), styles_(kLines, 0) {}
  /* text of one style, any number of lines */
  void outputText(const std::string &text, int style);
  /* the text and then a line end, of one style */
  void writeOutput(const std::string &text, int style);
  void flush();
  /* the flush timer of a run (200 ms) */
  void onTimer(int id) { if (id == kFlushTimer) flush(); }
  static const int kFlushTimer = 10;
  int currentLine() const { return line_; }

private:
  RunPaneSink *pane_;
  std::vector<std::string> lines_;
  std::vector<int> styles_;
  int line_ = 0;
};

/* A debugger trace line ("file(12): statement") with "[=value]" after every word of
   the statement whose value text is not empty. value: the evaluator (its value text). */
std::string expandTraceLine(const std::string &line,
                            const std::function<std::string(const std::string &)> &value);

/* The frame's Pause command (Stop is run control's: ExecThread::stop). */
class FrameRunCommands {
public:
  FrameRunCommands(RunContext &rc, FrameSink *frame, RunPaneSink *pane, RunControl *control)
      : rc_(rc), frame_(frame), pane_(pane), control_(control) {}
  /* treeHighlighter: the settings' option that offers the tree highlighter while paused */
  void togglePause(bool treeHighlighter);
  /* A pause a running model asks for, on the execution thread: through send (a
     synchronous call to the GUI thread) the frame pauses and shows the text in the
     "Build" list; then the thread waits until the run is resumed. */
  void pauseWithMessage(const std::string &text, bool treeHighlighter,
                        const std::function<void(const std::function<void()> &)> &send);

private:
  void continueRun();
  RunContext &rc_;
  FrameSink *frame_;
  RunPaneSink *pane_;
  RunControl *control_;
};

} // namespace qen

#endif
