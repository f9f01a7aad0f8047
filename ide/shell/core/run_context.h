/*
** The part of the run context that the frame's pause, stop and update rules
** read and write: the model-state flags, the continue and console-input
** events, the console-input line and the optimizer control requests.
**
** Flags are atomics because the execution thread reads what the GUI thread
** sets; the events are the platform's (auto-reset for continue: reset means
** paused, setting it lets the waiting run through once).
**
** The execution thread's part: the loaded model, the run, unload,
** unload-done and thread-finished events (the thread waits for the first of
** run and unload), the captured error-stream text of an unload, and the
** problems of the current optimisation. The optimizer callbacks keep their
** per-thread problem stacks, stages and stored-solution handles themselves
** (ProgressCallbacks).
*/
#ifndef QEN_CORE_RUN_CONTEXT_H
#define QEN_CORE_RUN_CONTEXT_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "plat_thread.h"

struct TRNMmodel;

namespace qen {

/* What the frame asks of the runtime and the optimizer while a model runs. */
class RunControl {
public:
  virtual ~RunControl() = default;
  virtual bool hasCurrentProblem() = 0;   /* the run's current optimizer problem */
  virtual void interruptProblem(int reason) = 0;
  virtual void stopModel() = 0;           /* ask the runtime to stop the run */
  virtual void interruptMatrixOpt() = 0;  /* the matrix optimisation's optimizer */
};

/* Debugger actions written to debugAction. */
enum DebugAction { DebugStop = -3 };

struct RunContext {
  RunContext();
  ~RunContext();
  RunContext(const RunContext &) = delete;
  RunContext &operator=(const RunContext &) = delete;

  std::atomic<bool> idle{true}, executing{false}, paused{false}, inBreak{false};
  std::atomic<bool> profiling{false}, debugging{false}, matrixOptBusy{false}, neosBusy{false};
  std::atomic<bool> quitting{false}, stopSlp{false}, stochStagePause{false};
  std::atomic<int> debugAction{0};
  bool hasModelInfo = false;         /* model information present */
  std::string moduleVersions;        /* modules the loaded model uses */
  std::string modelFile;             /* the active file's names */

  plat_event continueEvent;          /* auto-reset */
  plat_event consoleInputEvent;      /* auto-reset, initially set */

  /* ---- the execution thread's part */
  std::atomic<TRNMmodel *> model{nullptr};   /* the loaded model, null: none */
  std::atomic<bool> resultsAvailable{false}, compileFailed{false}, modelLoaded{false};
  std::atomic<bool> exit{false}, firstMipSolution{true}, captureOutput{false};
  std::atomic<int> outputStyle{0};   /* style of the model output being written */
  std::atomic<int64_t> runStartTick{0}; /* monotonic milliseconds at the run's start */
  /* when an editor view last lost the focus (or help was asked for in the
     frame) and when the run pane's output was last clicked: the commands that
     act on the word under the caret use the later of the two */
  std::atomic<int64_t> editTime{0}, runTime{0};
  /* 1-based number of the solution chosen in the solution views; its address
     is handed to the optimizer module for the whole run */
  int32_t selectedSolution = 1;
  double zeroTolerance = 1e-13;      /* of displayed values */
  std::string modelBase;             /* the active model's path without extension */
  std::string modelExt;              /* ".vrl" or ".rsc" */
  std::string runModelName;          /* recorded by the Run command */

  plat_event runEvent;               /* auto-reset; the Run command */
  plat_event unloadEvent;            /* auto-reset; the compile command */
  plat_event unloadDoneEvent;        /* auto-reset, initially set */
  plat_event threadFinishedEvent;    /* set when the execution thread leaves */
  /* Set run or unload and wake the execution thread. */
  void signalRun();
  void signalUnload();
  /* The execution thread's wait for the first of unload (0) and run (1);
     ms < 0: no limit; -1 when the time ran out. */
  int waitRunOrUnload(int ms);

  /* the error-stream text captured during an unload */
  void appendCapturedOutput(const std::string &text);
  std::string takeCapturedOutput();

  /* the problems of the current optimisation (optimizer problem handles) */
  void setRunProblem(void *problem);
  void setMasterProblem(void *problem);
  void *runProblem();                /* the run's problem, else the master problem */
  void *masterProblem();
  /* the per-run optimizer state cleared at the start of every run */
  void clearRunState();


  /* the console-input line of the run pane */
  void putConsoleInput(const std::string &line);
  bool consoleInputReady();
  std::string takeConsoleInput();

  /* optimizer control settings to apply during the search (set by Stop) */
  void setPendingControls(bool pending, const std::string &text);
  /* the pending settings taken once: their text, and none pending after;
     false when none were */
  bool takePendingControls(std::string *text);

private:
  std::mutex lock_;
  std::string consoleLine_, pendingText_;
  bool consoleReady_ = false, pending_ = false;
  std::mutex textLock_;
  std::string capturedOutput_;
  std::mutex problemLock_;            /* the run's and the master problem */
  void *runProblem_ = nullptr, *masterProblem_ = nullptr;
  plat_event wakeEvent_;             /* run or unload was signalled */
};

} // namespace qen

#endif
