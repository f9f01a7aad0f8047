/*
** The source-level debugger: the breakpoints of the open model editors
** handed to the runtime as breakpoints on line indices, the debug commands
** (start/continue, step into, over and out, run to cursor), the callback the
** runtime calls at every breakpoint or step, the debug run and the debug
** options.
**
** Threads: the debug run and its callback run on the execution thread; the
** commands and the breakpoint transfer run on the GUI thread. The callback
** reaches the windows only through `send` (a synchronous call to the GUI
** thread) and DebuggerSink. A hard stop waits on the run context's continue
** event with no lock held; the continue, step, run-to-cursor, stop and
** unload commands set that event, so the wait never keeps the GUI thread out.
*/
#ifndef QEN_RUN_DEBUGGER_H
#define QEN_RUN_DEBUGGER_H

#include <stdint.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "breakpoints.h"
#include "exec_thread.h"
#include "run_context.h"
#include "settings.h"

struct TRNMmodel;

namespace qen {

/* Debugger actions: the answers the callback gives the runtime. */
enum DebuggerAction {
  ActionContinue = 0, ActionStepInto = -1, ActionStepOver = -2, ActionStop = -3,
  ActionStepOut = -4
};

/* The seven words of the "Debugging options" (value "DebugOptionsData"). */
struct DebugOptions {
  enum Word {
    SoftBreakpoints = 0, OutputLineNumber = 1, NoOutput = 2, OutputLineContent = 3,
    HardBreakpoints = 4, ExpandIdentifiers = 5, OutputWatches = 6
  };
  uint32_t words[7] = {0, 0, 0, 0, 1, 1, 0};
  bool on(Word w) const { return words[w] == 1; }

  std::vector<unsigned char> serialize() const; /* 7 x 4 bytes little-endian */
  bool deserialize(const std::vector<unsigned char> &bytes);
  /* the defaults when the value is missing or unreadable; false then */
  bool load(const SettingsStore &store);
  bool save(SettingsStore &store) const;
  static const char *const kValueName;
};

/* An open document of the frame as the transfer sees it: both texts of the
   frame's list entry (full path, and the name it is listed under). */
struct OpenDocumentEntry {
  std::string path, name;
};

/* What the debugger asks of the frame and the editors. Every call is made on
   the GUI thread (the debugger wraps calls from the execution thread in send). */
class DebuggerSink {
public:
  virtual ~DebuggerSink() = default;
  virtual std::vector<OpenDocumentEntry> openDocuments() = 0;
  /* the breakpoint lines of an open document's editor; null: not open */
  virtual BreakpointLines *breakpointLines(const OpenDocumentEntry &doc) = 0;
  /* opens a file in an editor (which restores its breakpoints from its debugger file) */
  virtual void openDocument(const std::string &path) = 0;
  /* every open document: stop line -1, execution-line marker cleared */
  virtual void clearExecutionMarkers() = 0;
  /* shows a 1-based stop line of a file (the frame's debugger stop) */
  virtual void showBreak(int line, const std::string &file) = 0;
  /* sets or clears the execution-line marker of a 1-based line in the shown file */
  virtual void markLine(bool set, int line) = 0;
  /* the text of a 0-based line of a file (empty when not available) */
  virtual std::string lineText(const std::string &file, int line) = 0;
  /* the value text of an identifier (mode 2: watches and conditions, 3: trace lines) */
  virtual std::string valueText(const std::string &identifier, int mode) = 0;
  virtual void refreshWatches() = 0;
  virtual void printWatches() = 0;
  /* the frame's model output (style codes of OutputStyle) and its flush */
  virtual void writeOutput(const std::string &text, int style) = 0;
  virtual void flushOutput() = 0;
};

/* Per source file of the loaded model: its line indices and the breakpoints
   of its editor (1-based lines; empty text: a plain breakpoint). */
struct FileBreakpoints {
  std::map<int, int> lineOfIndex;
  std::multimap<int, int> indicesOfLine;
  std::map<int, std::string> conditions;
};

/* One entry of the source-file table of a loaded model: the file as the
   runtime names it, its name without folder and its number of lines on disk
   (0 when it cannot be read). The run pane finds files named in trace lines
   here; the window layer adds the editor of each open file. */
struct SourceFileEntry {
  std::string fullName, shortName;
  int lines = 0;
};
std::vector<SourceFileEntry> sourceFileTable(TRNMmodel *model);

class Debugger : public RunHooks {
public:
  using Send = std::function<void(const std::function<void()> &)>;
  /* send null: calls are made directly (the caller is the GUI thread) */
  Debugger(RunContext &rc, DebuggerSink *sink, Send send = nullptr);

  /* the options the callback follows (the dialog's Apply sets them) */
  DebugOptions options();
  void setOptions(const DebugOptions &o);

  /* ---- GUI thread ---- */
  /* Start/Continue, step into, step over, step out: true when a stopped run
     was resumed; false when the caller must start a debug run (debugging and
     the action are then set). */
  bool startContinue() { return command(ActionContinue); }
  bool stepInto() { return command(ActionStepInto); }
  bool stepOver() { return command(ActionStepOver); }
  bool stepOut() { return command(ActionStepOut); }
  /* Run to a 0-based line of a file: resumes a run stopped in the debugger;
     does nothing otherwise (false). */
  bool runToCursor(const std::string &file, int line);
  /* Rebuilds the per-file table and the runtime's breakpoints of model. */
  void transferBreakpoints(TRNMmodel *model);
  /* A stop or unload request: a waiting stop ends and the run stops. */
  void releaseStop();

  /* ---- execution thread ---- */
  /* The debug run of a loaded model (TRNMdbg_runmod): the runtime's status. */
  int run(TRNMmodel *model, int *exitcode, const std::string &params) override;
  /* the execution thread's Stop: a model held at a line is released */
  void stopRequested() override { releaseStop(); }
  /* The runtime's callback; data is the Debugger. */
  static int callback(void *data, int event, int lndx);
  /* Called on the execution thread at a hard stop, the model held between
     two statements: held true before the windows are told of the stop
     (inBreak still false, so no window reads the model meanwhile), where
     what the windows show of the stopped model is copied; false once the
     wait has ended, before the model goes on (set before the run). */
  std::function<void(bool held)> onHold;

private:
  /* the tests read what the last transfer built here */
  friend struct DebuggerProbe;
  bool command(int action);
  int onEvent(int event, int lndx);
  void gui(const std::function<void()> &f);

  RunContext &rc_;
  DebuggerSink *sink_;
  Send send_;
  std::atomic<TRNMmodel *> model_{nullptr};
  std::mutex lock_; /* guards the fields below; never held across send or a wait */
  DebugOptions options_;
  std::map<std::string, FileBreakpoints> breakpoints_;
  std::string runToFile_;
  int runToLine_ = -1;
  std::string shownBreakFile_, breakFile_;
  int shownBreakLine_ = -1, breakLine_ = -1;
};

} // namespace qen

#endif
