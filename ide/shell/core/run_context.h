/*
** The part of the run context that the frame's pause, stop and update rules
** read and write: the model-state flags, the continue and console-input
** events, the console-input line and the optimizer control requests.
**
** Flags are atomics because the execution thread reads what the GUI thread
** sets; the events are the platform's (auto-reset for continue: reset means
** paused, setting it lets the waiting run through once).
*/
#ifndef QEN_CORE_RUN_CONTEXT_H
#define QEN_CORE_RUN_CONTEXT_H

#include <atomic>
#include <mutex>
#include <string>

#include "plat_thread.h"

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
  plat_event consoleInputEvent;      /* auto-reset */

  /* the console-input line of the run pane */
  void putConsoleInput(const std::string &line);
  bool consoleInputReady();
  std::string takeConsoleInput();

  /* optimizer control settings to apply during the search (set by Stop) */
  void setPendingControls(bool pending, const std::string &text);
  bool pendingControls(std::string *text);

private:
  std::mutex lock_;
  std::string consoleLine_, pendingText_;
  bool consoleReady_ = false, pending_ = false;
};

} // namespace qen

#endif
