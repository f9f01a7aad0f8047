/*
** The execution thread: one long-lived worker that loads the model's
** information, runs the loaded model (plainly, or through the debugger's or
** the profiler's hooks) and unloads it, driven by the run context's events.
**
** The GUI thread (or a test thread) drives it through the public methods,
** which only set flags and events and never wait while holding a lock. The
** worker never touches a window: everything it reports goes through a
** RunOutputSink, which the window layer marshals synchronously to the GUI
** thread.
*/
#ifndef QEN_RUN_EXEC_THREAD_H
#define QEN_RUN_EXEC_THREAD_H

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "control_text.h"
#include "run_context.h"
#include "run_options.h"
#include "run_params.h"

struct TRNMmodel;

namespace qen {

/* What the worker reports. Every call comes from the execution thread (or a
   stream callback of the running model, on that thread); the window layer
   hands each one to the GUI thread and returns when it was handled. */
class RunOutputSink : public ControlReportSink {
public:
  /* ControlReportSink::outputText: text of the model's streams and of the
     thread, with its output style (0 model output, 1 error stream and
     captured text, 3 interruption, 10 control reports);
     ControlReportSink::statusMessage: a status-bar line (also the build list
     where the frame shows it) */
  /* a text shown in the run pane itself (the information load failed) */
  virtual void runPaneText(const std::string &text, int style) = 0;
  /* the shared error report: a message box of kind boxKind (BoxKind) */
  virtual void reportError(const std::string &text, int boxKind) = 0;
  virtual void runStarted() = 0;
  /* status: 0 the run succeeded, else it failed or was interrupted */
  virtual void runEnded(int status) = 0;
  /* the model waits for a console line: enable the input field */
  virtual void consoleInputWanted() = 0;
  /* Pause holds the optimizer's search in its log on the model's own
     thread, which calls this with held true before it waits, where what
     the windows show of the model is copied (the search holds its problem:
     nothing may ask the solver module), and with false once continued,
     before the search goes on */
  virtual void optimizerPaused(bool held) = 0;
  /* (the solution lists and the tree highlighter follow the optimizer's
     own messages: its callbacks send them as a solve or a search ends,
     while the problem they show still exists) */
};

enum class RunMode { Normal, Debug, Profile };

/* A run taken over by the debugger or the profiler. run() is called on the
   execution thread with the model's streams already directed to the sink;
   it returns the runtime's run status (0 success). */
class RunHooks {
public:
  virtual ~RunHooks() = default;
  virtual int run(TRNMmodel *model, int *exitcode, const std::string &params) = 0;
  /* before the parameter text is built: reset the stop bookkeeping */
  virtual void beforeRun();
  /* after run() returned, whatever the status */
  virtual void afterRun(int status);
  /* the user stopped the run: release a model held at a line (the thread
     also sets the continue event) */
  virtual void stopRequested() {}
};

/* What kind of stop the user chose (the stop dialog's options). */
enum class StopKind { Stop = 1, AcceptSolution = 2, ApplyControls = 3 };

class ExecThread : public RunControl {
public:
  /* The thread starts at once and waits for work. The run context, the
     options and the sink must outlive the object. */
  ExecThread(RunContext &rc, RunOptions &options, RunOutputSink &sink);
  /* Asks the worker to leave (unloading the model) and waits at most 1000 ms;
     a worker still busy is left to finish (see shutdown). */
  ~ExecThread() override;

  /* The information load that precedes every run (the compiler's
     identifier block); false: "Cannot get Vorla information...". Unset:
     always succeeds. Called on the execution thread. */
  void setModelInformationLoader(std::function<bool()> loader);
  /* The debugger's and the profiler's runs. Null: the plain run. */
  void setHooks(RunMode mode, RunHooks *hooks);
  /* Words the modules are handed besides the selected-solution number (the
     optimizer library's log callback word and the others); zero: not passed
     unless the module needs none. */
  void setCallbackWords(const CallbackWords &words);
  /* The project directory passed as PROJECTDIR when the model belongs to
     the open project; empty: none. */
  void setProjectDir(const std::string &dir);
  /* The optimizer module's problem events (1 loaded, 2 optimisation
     started, 3 matrix ready, 4 LP finished, 5 global search started, 6
     optimisation finished, 7 created, 8 destroyed, 9 finished), handed on
     with the problem from whatever thread the module reports them (the
     progress callbacks' log callback); its result is ignored. Unset: none. */
  void setOptimizerLog(std::function<int(void *problem, int event)> log);

  /* The Run command after a successful compile and load: the model in the
     run context is run in the given mode, under the name modelBase (the
     active model's path without extension). False when the IDE is not idle
     (nothing is done). */
  bool run(RunMode mode = RunMode::Normal);
  /* Pause and continue: the running model and the optimizer callbacks wait
     on the continue event while paused. */
  void pause();
  void resume();
  /* The stop dialog's answer applied: see StopKind. */
  void stop(StopKind kind, const std::string &controlText = std::string());
  /* Before the user's Stop: true when the running model uses the GUI
     module vltad, whose windows cannot be stopped safely; then only the
     optimizer's search is interrupted and the caller shows kTadMessage
     instead of stopping (the model ends when its windows are closed). */
  bool tadRefusesStop();
  static const char *kTadMessage;
  /* The console line a Stop hands to the model: a read that waits for
     input, or the model's next one, gets it as if typed. */
  static const char *kStopConsoleLine;
  /* Unload before a compile: resets unload-done, sets unload; then
     waitUnloadDone waits for the worker (ms < 0: no limit). */
  void requestUnload();
  bool waitUnloadDone(int ms);

  /* Waits until the thread is idle again (ms < 0: no limit); true when it is. */
  bool waitIdle(int ms);
  /* Stops a running model, leaves the loop (unload: the model is unloaded
     first) and waits at most ms for the thread. False when it did not
     finish: it is then left to finish on its own, nothing is terminated,
     the sink has been told and is called no more (a call under way when
     the time ran out still returns into it: the window layer keeps the sink
     until the process ends). */
  bool shutdown(bool unload, int ms = 1000);

  /* RunControl: what the frame's stop command asks of a run. */
  bool hasCurrentProblem() override;
  void interruptProblem(int reason) override;
  void stopModel() override;
  void interruptMatrixOpt() override;

  /* The parameter text of the last run (for the tests and the debugger). */
  std::string lastParameters();
  /* The console line the model's last read was handed, its line end
     included (for the window tests' state). */
  std::string lastConsoleLine();

  struct Shared;  /* the state the worker keeps alive while it runs */

private:
  std::shared_ptr<Shared> s_;
  std::thread thread_;
};

/* The three stream ids of a run's callback streams. */
enum { StreamOutput = 10, StreamError = 15, StreamInput = 20 };

} // namespace qen

#endif
