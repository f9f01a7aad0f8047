/*
** The SLP, NLP and stochastic modules' progress callbacks.
*/
#include "module_progress.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "crash_guard.h"
#include "trns.h"
#include "tslp.h"

namespace qen {

#ifndef TSLP_ITER
// Translates the events of the nonlinear and stochastic modules into messages for the sink and
// calls on the shared progress callbacks. An SLP problem is taken on by nonlinearLog, which also
// hooks the library's callbacks; from then on the library enters through SlpEntries, which finds
// the live object through one static pointer. Each hooked handler first runs the callback it
// displaced, then takes the recursive lock that guards the problem, the solver number and the
// saved callbacks. That state ends when the problem is destroyed or a new run clears it.
#define TSLP_ITER 12001 /* the SLP iteration count */
#endif

std::atomic<ModuleProgress *> ModuleProgress::current_{nullptr};

/* The IDE's callbacks on an SLP problem: user data 0, the callbacks object
   is the process-wide one that installed them last. */
struct SlpEntries {
  // The pointer is loaded once, so the test and the call see the same object. With no object the
  // entry returns 0.
  static int iterationEnd(TSLPprob p, void *) {
    ModuleProgress *m = ModuleProgress::current_.load();
    return m ? m->onIterationEnd(p) : 0;
  }
  static int destroy(TSLPprob p, void *) {
    ModuleProgress *m = ModuleProgress::current_.load();
    return m ? m->onDestroy(p) : 0;
  }
  static int integerSolution(TSLPprob p, void *) {
    ModuleProgress *m = ModuleProgress::current_.load();
    return m ? m->onIntegerSolution(p) : 0;
  }
};

namespace {

using GetCb = int (*)(TSLPprob, TSLPcbvoid *, void **);
using SetCb = int (*)(TSLPprob, TSLPcbvoid, void *);
// The three tables and chained_ share one index: 0 iteration end, 1 destroy, 2 integer solution.
// Changing the order in one means changing it in all, and in the callChained calls.
const GetCb kGet[3] = {TSLPgetcbiterend, TSLPgetcbdestroy, TSLPgetcbintsol};
const SetCb kSet[3] = {TSLPsetcbiterend, TSLPsetcbdestroy, TSLPsetcbintsol};
const TSLPcbvoid kOurs[3] = {SlpEntries::iterationEnd, SlpEntries::destroy, SlpEntries::integerSolution};

// A failed read and an unset control both give null, so callers need a single test.
void *pointerControl(void *slp, int id) {
  void *v = nullptr;
  if (TSLPgetpointercontrol(static_cast<TSLPprob>(slp), id, &v) != 0) return nullptr;
  return v;
}

} // namespace

void fetchSlpSolution(SnapshotStore &store, void *slp, int solver) {
  if (!slp) return;
  auto *sp = static_cast<TSLPprob>(slp);
  void *lp = pointerControl(slp, TSLP_TRNSPROBLEM);
  if (!lp) return;
  // The flag is raised only for the size check and put back before either way out.
  bool wasSlp = store.isSlpProblem;
  store.isSlpProblem = true;   /* the SLP problem's matrix may have grown */
  bool sameSize = store.checkProblemSize(lp);
  store.isSlpProblem = wasSlp;
  if (!sameSize) return;
  int status = 0;
  TSLPgetintattrib(sp, TSLP_NLPSTATUS, &status);
  // Statuses 1, 2 and 6 count like 0 and go on to the read; any other passes four null pointers to
  // the store instead of a solution.
  if (status == 1 || status == 2 || status == 6) status = 0;
  if (status != 0) {
    store.storeSolution(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  int ncols = 0, nrows = 0;
  if (TRNSgetintattrib(static_cast<TRNSprob>(lp), TRNS_COLS, &ncols) != 0 ||
      TRNSgetintattrib(static_cast<TRNSprob>(lp), TRNS_ROWS, &nrows) != 0)
    return;
  const bool mip = solver == 5 || solver == 6;
  /* the snapshot's records are the problem's first ones: no more are read */
  std::vector<double> x((size_t)ncols + 1), slack((size_t)nrows + 1), dual, dj;
  // For the MIP solvers dual and dj stay empty and null is passed in their place. The extra
  // element in the other vectors keeps data() usable for a problem without rows or columns.
  if (!mip) {
    dual.assign((size_t)nrows + 1, 0.0);
    dj.assign((size_t)ncols + 1, 0.0);
  }
  bool ok = TSLPgetslpsol(sp, x.data(), slack.data(), mip ? nullptr : dual.data(), mip ? nullptr : dj.data()) == 0;
  if (mip) {
    // Must come before the accesses to element 0 below. The copy stops at the shorter of the
    // stored solution and the column count.
    store.resizeSolutions(1);
    if (ok) {
      std::vector<double> &first = store.snapshot.solutions[0];
      for (size_t j = 0; j < first.size() && j < (size_t)ncols; ++j) first[j] = x[j];
    }
    double obj = 0;
    if (TSLPgetdblattrib(sp, TSLP_OBJVAL, &obj) == 0) store.snapshot.objectiveValues[0] = obj;
  }
  if (!ok) {
    store.storeSolution(nullptr, nullptr, nullptr, nullptr);
    return;
  }
  store.storeSolution(x.data(), slack.data(), mip ? nullptr : dual.data(), mip ? nullptr : dj.data());
}

// Both references are kept, so the callbacks and the sink must outlive this object. The two
// installers are defaults that an owner may replace.
ModuleProgress::ModuleProgress(ProgressCallbacks &cb, ProgressSink &sink) : cb_(cb), sink_(sink) {
  installLogCallbacks = [this](void *p) { registerTrnsLogCallbacks(cb_, p); };
  installMessageCallback = [this](void *p) { registerTrnsMessageCallback(cb_, p); };
}

// Clears the pointer only if it still names this object; one that installed itself later stays
// current.
ModuleProgress::~ModuleProgress() {
  ModuleProgress *self = this;
  current_.compare_exchange_strong(self, nullptr);
}

// Cutting to 32 bits suits Overhead's subtraction modulo 2^32: a start at 4294967290 and a stop at
// 10 give 16 ms.
uint32_t ModuleProgress::clock32() { return static_cast<uint32_t>(sink_.nowMs()); }

// The library's own callbacks and current_ are left as they are; only this object's record of the
// run goes.
void ModuleProgress::clearRunState() {
  std::lock_guard<std::recursive_mutex> g(data_);
  slp_ = nullptr;
  solver_ = 0;
  for (auto &c : chained_) c[0] = c[1] = nullptr;
  cb_.setSlpProblems(nullptr, nullptr);
}

int ModuleProgress::slpSolver() {
  std::lock_guard<std::recursive_mutex> g(data_);
  return solver_;
}

bool ModuleProgress::isSlpRun() {
  std::lock_guard<std::recursive_mutex> g(data_);
  return slp_ != nullptr && solver_ != 0;
}

void ModuleProgress::chained(int kind, void **fn, void **data) {
  std::lock_guard<std::recursive_mutex> g(data_);
  *fn = chained_[kind][0];
  *data = chained_[kind][1];
}

// Runs on every event that nonlinearLog handles, so it must bear repeating.
void ModuleProgress::installSlpCallbacks(void *slp) {
  std::lock_guard<std::recursive_mutex> g(data_);
  current_ = this;
  void *copy[3][2];
  for (int k = 0; k < 3; ++k) {
    copy[k][0] = chained_[k][0];
    copy[k][1] = chained_[k][1];
  }
  auto *p = static_cast<TSLPprob>(slp);
  for (int k = 0; k < 3; ++k) {
    TSLPcbvoid f = nullptr;
    void *data = nullptr;
    kGet[k](p, &f, &data);
    // Already ours: the pair saved earlier is kept. Saving what the library reports now would
    // replace the displaced callback with our own entry.
    if (f == kOurs[k] && data == nullptr) continue;
    kSet[k](p, kOurs[k], nullptr);
    copy[k][0] = reinterpret_cast<void *>(f);
    copy[k][1] = data;
  }
  for (int k = 0; k < 3; ++k) {
    chained_[k][0] = copy[k][0];
    chained_[k][1] = copy[k][1];
  }
}

// The handlers call this before they lock data_, and chained() releases the lock before returning,
// so the foreign callback runs without it. The test against kOurs prevents endless recursion.
int ModuleProgress::callChained(int kind, void *slp) {
  void *fn, *data;
  chained(kind, &fn, &data);
  auto f = reinterpret_cast<TSLPcbvoid>(fn);
  if (!f || f == kOurs[kind]) return 0;
  return f(static_cast<TSLPprob>(slp), data);
}

int ModuleProgress::onIterationEnd(void *slp) {
  HostCall host;   /* the IDE's own code under its locks: not trapped */
  int result = callChained(0, slp);
  SlpPoint pt;
  {
    std::lock_guard<std::recursive_mutex> g(data_);
    void *lp = pointerControl(slp, TSLP_TRNSPROBLEM);
    if (!lp) return 1;
    int it = 0;
    TSLPgetintattrib(static_cast<TSLPprob>(slp), TSLP_ITER, &it);
    int unconverged = 0;
    TSLPgetintattrib(static_cast<TSLPprob>(slp), TSLP_UNCONVERGED, &unconverged);
    double obj = 0;
    TRNSgetdblattrib(static_cast<TRNSprob>(lp), TRNS_LPOBJVAL, &obj);
    // nonlinearLog sets slpStartMs_ anew on each event it handles, so the time counts from the
    // latest one.
    point_.ms = sink_.nowMs() - slpStartMs_;
    point_.iteration = it;
    point_.unconverged = unconverged;
    point_.objective = obj;
    pt = point_;
    if (onSlpPoint) onSlpPoint(pt);
    sink_.send(MM_SLP_POINT, 0);
  }
  // A requested stop overrides whatever the displaced callback returned.
  return stopSlp ? 1 : result;
}

int ModuleProgress::onDestroy(void *slp) {
  HostCall host;   /* the IDE's own code under its locks: not trapped */
  // Has to run first, as the block below wipes the saved callbacks. For a problem other than the
  // tracked one this call is all that happens.
  int result = callChained(1, slp);
  std::lock_guard<std::recursive_mutex> g(data_);
  if (slp == slp_) {
    slp_ = nullptr;
    solver_ = 0;
    for (auto &c : chained_) c[0] = c[1] = nullptr;
    cb_.setSlpProblems(nullptr, nullptr);
  }
  return result;
}

int ModuleProgress::onIntegerSolution(void *slp) {
  HostCall host;   /* the IDE's own code under its locks: not trapped */
  int result = callChained(2, slp);
  std::lock_guard<std::recursive_mutex> g(data_);
  if (slp == slp_) {
    // The snapshot is filled before the message goes out, so its receiver finds the new values.
    if (fetchSlpSolution) fetchSlpSolution(slp);
    sink_.send(PM_SOLUTIONS_CHANGED, 0);
  }
  return result;
}

void ModuleProgress::debugLine(int event) {
  if (!debugLines) return;
  std::string module = nonlinearModule ? nonlinearModule() : std::string();
  // The name is cut to 40 characters, so the longest line is 66 characters and fits.
  char buf[96];
  std::snprintf(buf, sizeof buf, "DSO=(%.40s) when=(%d)\n", module.c_str(), event);
  if (debugOutput) debugOutput(buf);
  else std::fputs(buf, stderr);
}

int ModuleProgress::nonlinearLog(void *slp, int event) {
  HostCall host;   /* the IDE's own code under its locks: not trapped */
  std::lock_guard<std::recursive_mutex> g(data_);
  debugLine(event);
  if (!slp) return 1;
  // Event 7 takes on a problem when none is tracked, and other problems are then ignored until it
  // is gone. Event 1 is accepted even while solver_ is 0; the remaining events need a solver
  // number from an earlier event.
  if (event == 7 && !slp_) {
    slp_ = slp;
  } else if (slp != slp_ || (event != 1 && !isSlpRun())) {
    return 0;
  }
  void *first = pointerControl(slp, TSLP_TRNSPROBLEM), *second = pointerControl(slp, TSLP_MIPPROBLEM);
  if (!first || !second) return 0;
  cb_.setSlpProblems(first, second);
  installSlpCallbacks(slp);
  cb_.outputStyle = event == 1 ? 13 : event == 3 ? 14 : event == 5 ? 15 : 0;
  overhead[0].start(clock32());
  slpStartMs_ = sink_.nowMs();
  solver_ = event;
  switch (event) {
  case 1:
    sink_.send(PM_SETUP_PROGRESS, 0);
    cb_.logCallback(first, OE_LOADED);
    break;
  case 2:
  case 3:
  case 4:
    cb_.logCallback(first, event);
    break;
  case 5:
    /* the global search's problem goes on from the stage the LP reached */
    if (first != second) cb_.copyProgress(first, second);
    cb_.logCallback(second, OE_GLOBAL_START);
    break;
  case 6:
    cb_.finishStages(second, 9);
    // When both pointers are equal there is no separate global-search problem to report as
    // destroyed.
    if (first != second) cb_.logCallback(second, OE_DESTROYED);
    break;
  default: break;
  }
  overhead[0].stop(clock32());
  return 0;
}

int ModuleProgress::stochasticEvent(int event, double value, void *problem) {
  HostCall host;   /* the IDE's own code under its locks: not trapped */
  std::lock_guard<std::recursive_mutex> g(data_);
  // Stored ahead of the early return, so event 17 still updates the value while leaving
  // scenarioFlag alone.
  stochValue = value;
  if (event == 17) return 0;
  scenarioFlag = event == 14;
  if (event == 14) regenerating = true;
  switch (event) {
  case 12:
  case 16:
  case 18:
    break;
  case 13:
    if (!pauseToPrune) {
      sink_.send(MM_SCENARIO_DATA, 0);
      break;
    }
    if (setStatus) setStatus("Paused for scenario tree manipulation");
    sink_.send(MM_SCENARIO_DATA, 0);
    if (clearScenarioOperations) clearScenarioOperations();
    // Timer 1 covers the wait box and the pause together, up to the moment pause() returns.
    overhead[1].start(clock32());
    if (setWaitText) setWaitText("Paused for manual pruning of scenario tree.");
    sink_.send(MM_SHOW_WAIT, 0);
    if (sleep) sleep(800);
    sink_.send(MM_CLOSE_WAIT, 0);
    sink_.pause(); /* shows the pause (UWM_TOGGLE_PAUSE) and waits to continue */
    overhead[1].stop(clock32());
    sink_.send(MM_STOCH_LAYOUT, 0);
    break;
  case 15: {
    // The getter takes precedence here, and the argument counts only when no getter is set. Events
    // 19 to 24 do the reverse.
    void *p = stochProblem ? stochProblem() : problem;
    if (!p) break;
    cb_.adoptProblem(p);
    if (installLogCallbacks) installLogCallbacks(p);
    // Only 1 installs the message callback; 0 and -1 both leave it out.
    if (stochVerbose && stochVerbose() == 1 && installMessageCallback) installMessageCallback(p);
    break;
  }
  case 19: case 20: case 21: case 22: case 23: case 24: {
    /* the module's optimizer problem goes through the optimizer's own
       life events: loading, start, matrix ready, LP finished, global
       search start and end */
    static const int kEvent[] = {OE_LOADED, OE_OPT_START, OE_MATRIX_READY, OE_LP_FINISHED,
                                 OE_GLOBAL_START, OE_OPT_FINISHED};
    void *p = problem ? problem : (stochProblem ? stochProblem() : nullptr);
    // The table starts at event 19, so event 21 picks index 2, OE_MATRIX_READY.
    if (p) cb_.logCallback(p, kEvent[event - 19]);
    if (event == 20 && thumbnailView && p) sink_.send(PM_MATRIX_SIZE, reinterpret_cast<intptr_t>(p));
    break;
  }
  default: sink_.send(MM_SCENARIO_DATA, 0); break;
  }
  return 0;
}

} // namespace qen
