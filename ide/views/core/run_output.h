/*
** The "Output/Input" tab of the run pane without the toolkit: how each line
** of output is drawn by its style code (text and background colours, margin
** marker bits, the value parts of debugger trace lines, the position bar of
** trace and profiler lines), the jump from an error or trace line to its
** source line, and the console input that answers a model reading its
** standard input.
**
** Colours here are (red, green, blue).
*/
#ifndef QEN_VIEWS_RUN_OUTPUT_H
#define QEN_VIEWS_RUN_OUTPUT_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "frame_output.h"
#include "rgb.h"
#include "run_context.h"
#include "sinks.h"

namespace qen {

/* How a line of an output style is drawn. */
struct LineLook {
  Rgb text;                   /* text colour */
  Rgb background{255, 255, 255};
  bool backgroundBehindText = false; /* only the text's width is filled, not the line */
  unsigned markerBits = 0;    /* margin markers (bit n: marker n) */
  Rgb valueText;              /* trace lines: the "[=value]" parts (bold) */
};
LineLook lineLook(int style);

/* The parts of a debugger trace line: plain text and "[=value]" parts (bold, red). */
struct TextPart {
  size_t start = 0, length = 0;
  bool value = false;
};
std::vector<TextPart> traceParts(const std::string &text);

/* The source files of the running model, as the output's lines name them. */
struct SourceFile {
  std::string fullName, shortName;
  int lines = 0;
};
class SourceFileTable {
public:
  void clear() { files_.clear(); }
  void add(SourceFile f) { files_.push_back(std::move(f)); }
  const std::vector<SourceFile> &files() const { return files_; }
  /* the file whose full or short name it is, ignoring case; -1 when absent */
  int findByEitherName(const std::string &name) const;

private:
  std::vector<SourceFile> files_;
};

/* The position bar under the file name of a "LINE:%5d(%s):" line: over the
   characters [nameStart, nameStart + nameLength), the first redLength of them
   in red (how far into its file the line is), the rest light grey. */
struct TraceBar {
  bool shown = false;
  size_t nameStart = 0, nameLength = 0, redLength = 0;
};
TraceBar traceBar(const std::string &text, int style, const SourceFileTable &files);

/* Where an output line points in the source. */
struct JumpTarget {
  enum Form { None, ErrorLocated, Interrupted, CompilerMessage, Trace };
  Form form = None;
  int line = 0;     /* 1-based, as printed */
  int column = 0;   /* the compiler-message form */
  std::string file;
};
/* The longest file name a compiler-message line may carry. */
const size_t kMaxJumpFileName = 511;
JumpTarget parseJumpLine(const std::string &text, int style);

/* Shows the line the output line points to: looks its file up in the table,
   activates its editor (open: the editor of that file, null when it is not
   open), brings the line into view and selects it (the compiler-message form
   selects from the line's start to its column). False when nothing applies. */
bool jumpToSource(const JumpTarget &target, const SourceFileTable &files, FrameSink &frame,
                  const std::function<DocumentViewSink *(const SourceFile &)> &open);

/* The console input of the run pane. */
class ConsoleInput {
public:
  /* Enter in the input line: taken only when the line is enabled and a model
     executes, not paused and not during a matrix optimisation. The line goes
     into the run context, is echoed in style 2 and the waiting model is woken.
     False: nothing happened (the caller keeps the typed text). */
  static bool enter(const std::string &text, bool inputEnabled, RunContext &rc, OutputBuffer &out);
};

} // namespace qen

#endif
