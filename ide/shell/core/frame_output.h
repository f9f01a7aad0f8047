/*
** The frame's model output: the line buffer that gathers what the runs
** print and writes it to the run pane's output editor in blocks, the
** expansion of debugger trace lines (Pause and Stop are run control's:
** the execution thread's pause, resume and stop).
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

} // namespace qen

#endif
