/*
** The progress callbacks of the solver modules other than the optimizer
** module, and the overhead timers.
**
** The SLP and NLP modules call `nonlinearLog` with their SLP problem and
** an event; it reports the inner LPs to the optimizer's progress
** callbacks (opt_progress.h) and chains the IDE's own callbacks in front
** of those already on the SLP problem (iteration end, destruction,
** integer solution), so that each SLP iteration becomes a point of the
** SLP charts and Stop ends the solve at the next iteration. The SLP
** library (`tslp`) is called directly.
**
** The stochastic module calls `stochasticEvent`; what the scenario views
** do with its data lives in ide/views. The constraint-programming module's
** callback lives with its views too (ide/views/core/cp_search.h).
**
** `Overhead` measures the time the IDE spends in callbacks (timer 0),
** paused (1), sending output (2) and drawing (3), in 32-bit milliseconds.
*/
#ifndef QEN_RUN_MODULE_PROGRESS_H
#define QEN_RUN_MODULE_PROGRESS_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "opt_progress.h"

namespace qen {

class Overhead {
public:
  virtual ~Overhead() = default;
  uint32_t total = 0, lastEnd = 0, startTime = 0;
  void reset() { total = lastEnd = startTime = 0; }
  void start(uint32_t now) { startTime = now; }
  /* the period's length (modulo 2^32, so a clock that wraps is fine) */
  uint32_t stop(uint32_t now) {
    lastEnd = now;
    uint32_t elapsed = lastEnd - startTime;
    total += elapsed;
    return elapsed;
  }
};

/* Messages of this file beside those of opt_progress.h. */
enum ModuleMessage {
  MM_SCENARIO_DATA = 33679, MM_SHOW_WAIT = 33687, MM_CLOSE_WAIT = 33688, MM_SLP_POINT = 33693,
  MM_STOCH_LAYOUT = 33695
};

/* One SLP iteration as the SLP charts get it. */
struct SlpPoint {
  int64_t ms = 0;          /* since the SLP start */
  int iteration = 0;
  int unconverged = 0;     /* variables not converged after the iteration */
  double objective = 0;    /* of the last LP */
};

/* The SLP solution of an SLP problem into the snapshot of its optimizer
   problem (TSLPgetslpsol): nothing when the problem's size no longer
   matches the snapshot (it may have grown) or the SLP status is not a
   solution; for the MIP solvers (5, 6) the values and slacks as the first
   stored solution with the SLP objective, else with duals and reduced
   costs. */
void fetchSlpSolution(SnapshotStore &store, void *slpProblem, int solver);

class ModuleProgress {
public:
  ModuleProgress(ProgressCallbacks &cb, ProgressSink &sink);
  ~ModuleProgress();
  ModuleProgress(const ModuleProgress &) = delete;
  ModuleProgress &operator=(const ModuleProgress &) = delete;

  Overhead overhead[4];
  std::atomic<bool> stopSlp{false};
  /* the run options the stochastic callback reads */
  bool pauseToPrune = false, thumbnailView = false;

  /* ---- SLP and NLP: the modules' log callback with their SLP problem
     (null: the module has none); 0, or 1 when the IDE does not handle it */
  int nonlinearLog(void *slpProblem, int event);
  /* chains the IDE's iteration-end, destroy and integer-solution callbacks
     in front of those installed on the SLP problem */
  void installSlpCallbacks(void *slpProblem);
  /* a run's start: no SLP problem, solver or chained callbacks left of the
     last run */
  void clearRunState();
  int slpSolver();
  bool isSlpRun();
  /* the chained (callback, user data) pairs: iteration end, destroy,
     integer solution */
  void chained(int kind, void **fn, void **data);
  /* fills the snapshot from the SLP solution (an integer solution);
     fetchSlpSolution below does it for the run's snapshot */
  std::function<void(void *slpProblem)> fetchSlpSolution;
  /* called with the SLP problem and its UWM_SLP_POINT point */
  std::function<void(const SlpPoint &)> onSlpPoint;

  /* the loaded nonlinear module's name ("vltslp", else "vltnlp") for the
     debug line of each event */
  std::function<std::string()> nonlinearModule;
  /* The debug line of each event of the nonlinear modules
     ("DSO=(<module>) when=(<event>)\n"): written only while debugLines is
     on (the IDE's debug mode), to debugOutput (standard error when unset). */
  std::atomic<bool> debugLines{false};
  std::function<void(const std::string &)> debugOutput;

  /* ---- stochastic module: its log callback; the module's parameters are
     read through these */
  std::function<void *()> stochProblem;         /* "tsp_trns_prob" */
  std::function<int()> stochVerbose;            /* "tsp_verbose": 1 true, 0 false, -1 not a boolean */
  /* what event 15 hangs on the module's optimizer problem: the simplex and
     barrier logs of the optimizer's progress callbacks, and with
     "tsp_verbose" the matrix optimisation's message callback (by default
     those of the optimizer library, opt_progress.h) */
  std::function<void(void *problem)> installLogCallbacks;
  std::function<void(void *problem)> installMessageCallback;
  std::function<void(const std::string &)> setStatus;    /* the scenario view's status */
  std::function<void(const std::string &)> setWaitText;
  std::function<void(int ms)> sleep;            /* the pause before the wait box closes */
  std::function<void()> clearScenarioOperations; /* "!operations so far\r\n" */
  bool regenerating = false, scenarioFlag = false;
  double stochValue = 0;
  int stochasticEvent(int event, double value, void *problem = nullptr);

private:
  /* the tests read the SLP problem and its last point here */
  friend struct ProgressProbe;
  ProgressCallbacks &cb_;
  ProgressSink &sink_;
  std::recursive_mutex data_;
  void *slp_ = nullptr;
  int solver_ = 0;
  int64_t slpStartMs_ = 0;
  SlpPoint point_;
  void *chained_[3][2] = {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};

  uint32_t clock32();
  int callChained(int kind, void *slp);
  int onIterationEnd(void *slp);
  int onDestroy(void *slp);
  int onIntegerSolution(void *slp);
  void debugLine(int event);
  friend struct SlpEntries;
  static std::atomic<ModuleProgress *> current_;
};

} // namespace qen

#endif
