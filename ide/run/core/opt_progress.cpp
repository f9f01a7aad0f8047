/*
 * Turns optimizer events into what the run windows show: status figures, chart points, tree nodes,
 * solution snapshots and output lines. Lifecycle events enter through logCallback and solver
 * callbacks through the static functions at the end, which get the ProgressCallbacks object as
 * their data pointer. Both drive a stage counter kept for each master problem, and progressStages
 * runs the handler of each stage passed on the way. The recursive lock data_ is taken first and
 * covers the status and timers; maps_ is a plain mutex for the problem tables, held briefly and
 * released before the sink, the optimizer or a stage handler is called.
 */
#include "opt_progress.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <cstdio>
#include <ctime>
#include <strings.h>

#include "control_text.h"
#include "crash_guard.h"
#include "trns.h"

namespace qen {

// Monotonic clock: the difference of two readings is not disturbed when the system time is set,
// which the timers here depend on. The value itself is not a time of day.
int64_t ProgressSink::nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

/* The frame of every callback: the data lock, overhead timer 0 and the
   problem on the calling thread's stack. */
class ProgressCallbacks::Frame {
public:
  Frame(ProgressCallbacks &cb, void *p) : cb_(cb), lock_(cb.data_), start_(cb.sink_.nowMs()) {
    cb_.push(p);
  }
  // The destructor body runs before the members are destroyed, so the pop and the timer update
  // still happen under data_. Only then are lock_ and, last, host_ released.
  ~Frame() {
    cb_.pop();
    cb_.overheadMs_[0] += cb_.sink_.nowMs() - start_;
  }

private:
  ProgressCallbacks &cb_;
  HostCall host_;   /* the IDE's own code: a fault under its locks is not the run's */
  std::lock_guard<std::recursive_mutex> lock_;
  // Declared after lock_, and members are initialised in declaration order, so the clock starts
  // once the lock is held. Time spent waiting for another callback is not counted as overhead.
  int64_t start_;
};

ProgressCallbacks::ProgressCallbacks(OptimizerAccess &opt, ProgressSink &sink, OptStatus &status,
                                     SnapshotStore &snapshots)
    : opt_(opt), sink_(sink), status_(status), snap_(snapshots) {}

// The two copies made for the matrix views belong to this object. They are handed back to
// copyProblem for reuse between runs and destroyed only here.
ProgressCallbacks::~ProgressCallbacks() {
  if (problemCopy) opt_.destroyProblem(problemCopy);
  if (presolvedCopy) opt_.destroyProblem(presolvedCopy);
}

// finalWords matters for status 4 alone: with 3 solutions the text is "3 integer solution(s)
// found..." during the search and "At least one solution found" after it. An unknown status gives
// an empty string.
std::string mipStatusText(int status, int solutions, bool finalWords) {
  switch (status) {
  case 0: return "Problem not loaded";
  case 1: return "LP not optimized";
  case 2: return "LP has been optimized";
  case 3: return "Searching for first integer solution...";
  case 4: {
    if (finalWords) return "At least one solution found";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d integer solution(s) found...", solutions);
    return buf;
  }
  case 5: return "No feasible integer solution exists.";
  case 6: return "Solution is optimal.";
  default: return std::string();
  }
}

// Two results are also tested by takeRootLp: the text of status 4 and the empty string, which a
// status without a text (0 or 7, for example) gives. Both mean there that no finished LP has been
// recorded yet.
std::string lpStatusText(int status) {
  switch (status) {
  case 1: return "LP Optimal";
  case 2: return "Problem infeasible";
  case 3: return "Objective worse than cutoff";
  case 4: return "Unfinished";
  case 5: return "Unbounded";
  case 6: return "Cutoff in dual";
  case 8: return "QP unsolved (not semi-definite)";
  default: return std::string();
  }
}

/* ---- problems, stages, stacks */

void *ProgressCallbacks::masterOfLocked(void *p) {
  // The caller holds maps_. Links are followed at most 64 times, so a cycle in workers_ cannot
  // hang a callback. A problem without an entry, or linked to itself, is its own master.
  if (!p) return nullptr;
  /* a worker copy of a search counts as its master, also a copy of a copy */
  for (int guard = 0; guard < 64; ++guard) {
    auto it = workers_.find(p);
    if (it == workers_.end() || it->second == p) break;
    p = it->second;
  }
  return p;
}

// The optimizer is asked first, outside maps_, and its answer is then followed through workers_;
// when it knows no master, p itself is the start. It locks maps_, which is not recursive, so it
// must not be called with maps_ held.
void *ProgressCallbacks::masterOf(void *p) {
  if (!p) return nullptr;
  void *m = opt_.master(p);
  std::lock_guard<std::mutex> g(maps_);
  return masterOfLocked(m ? m : p);
}

void *ProgressCallbacks::runProblem() {
  std::lock_guard<std::mutex> g(maps_);
  return runProblem_;
}

bool ProgressCallbacks::isRunProblem(void *p) {
  if (!p) return false;
  // Resolved before the lock below, because masterOf takes maps_ itself.
  void *m = masterOf(p);
  std::lock_guard<std::mutex> g(maps_);
  if (!runProblem_) return false;
  if (m == runProblem_ || p == runProblem_) return true;
  /* the optimizer problems of the run's SLP problem stand for each other */
  return isSlpLocked(p, m) && isSlpLocked(runProblem_, runProblem_);
}

// The caller holds maps_. Empty slots are skipped, so without an SLP problem this is false for
// every p. With slots A and B and run problem A, a callback from a worker of B matches by its
// master B, and A matches itself, so isRunProblem accepts it.
bool ProgressCallbacks::isSlpLocked(void *p, void *master) {
  for (void *s : slpProblems_)
    if (s && (s == p || s == master)) return true;
  return false;
}

void ProgressCallbacks::setSlpProblems(void *first, void *second) {
  std::lock_guard<std::mutex> g(maps_);
  slpProblems_[0] = first;
  slpProblems_[1] = second;
}

// The source is looked up by its master, but the result is stored under the target pointer as
// given. A source without an entry gives the target a fresh Progress.
void ProgressCallbacks::copyProgress(void *from, void *to) {
  void *m = masterOf(from);
  std::lock_guard<std::mutex> g(maps_);
  auto it = progress_.find(m);
  progress_[to] = it == progress_.end() ? Progress() : it->second;
}

// Makes p the run problem without waiting for a load event. The pointer is stored unresolved,
// which is why isRunProblem compares both p and its master with it.
void ProgressCallbacks::adoptProblem(void *p) {
  std::lock_guard<std::mutex> g(maps_);
  masterProblem_ = runProblem_ = p;
}

// Takes data_ before maps_, the order every method holding both must follow to avoid a deadlock.
// The status, the overhead timers and the matrix copies are left alone.
void ProgressCallbacks::clearRunState() {
  std::lock_guard<std::recursive_mutex> lock(data_);
  std::lock_guard<std::mutex> g(maps_);
  runProblem_ = masterProblem_ = nullptr;
  progress_.clear();
  workers_.clear();
  stacks_.clear();
  slpProblems_[0] = slpProblems_[1] = nullptr;
  repairIsMip = false;
}

// Brings a problem up to a stage when its events did not. Stages already passed are not repeated:
// at stage 5, a call with 9 runs 6 to 9, and a call with 4 runs none. The steps are those of
// logCallback: lock, clock, master problem, stack, overheads.
void ProgressCallbacks::finishStages(void *p, int stage) {
  HostCall host;
  std::lock_guard<std::recursive_mutex> lock(data_);
  int64_t start = sink_.nowMs();
  void *m = masterOf(p);
  {
    std::lock_guard<std::mutex> g(maps_);
    if (!masterProblem_) masterProblem_ = m;
  }
  push(p);
  progressStages(p, stage);
  pop();
  overheadMs_[0] += sink_.nowMs() - start;
  copyOverheads();
}

// Does not take data_, so a message can be written while another thread is inside a callback; the
// style and the output timer are therefore read and updated without that lock. The text is cut by
// length, not by its terminator, and empty messages are dropped.
void ProgressCallbacks::onMessage(const char *text, int length) {
  HostCall host;
  if (!text || length <= 0 || !*text) return;
  int64_t start = sink_.nowMs();
  /* one message, one line of the output (the messages carry no line end) */
  sink_.output(std::string(text, static_cast<size_t>(length)) + "\n", outputStyle.load());
  outputOverheadMs += sink_.nowMs() - start;
}

// Each thread has its own stack, since several workers can be in callbacks at once and nested
// calls must restore the problem of the outer one. Every push needs a pop on the same thread.
void ProgressCallbacks::push(void *p) {
  std::lock_guard<std::mutex> g(maps_);
  stacks_[std::this_thread::get_id()].push_back(p);
}

void ProgressCallbacks::pop() {
  std::lock_guard<std::mutex> g(maps_);
  auto it = stacks_.find(std::this_thread::get_id());
  if (it == stacks_.end()) return;
  if (!it->second.empty()) it->second.pop_back();
  // An emptied stack is removed, so threads that have ended leave no entries behind.
  if (it->second.empty()) stacks_.erase(it);
}

// Advances one stage at a time so that no handler is skipped: from 3, a call with 6 runs 4, 5 and
// 6. The stage is counted under maps_ before its handler runs, without the lock. A handler that
// calls back in here for the same stage, as the log functions do with 4, therefore finds it done
// and returns instead of recursing.
void ProgressCallbacks::progressStages(void *p, int stage) {
  void *m = masterOf(p);
  if (!m) return;
  for (;;) {
    int reached;
    {
      std::lock_guard<std::mutex> g(maps_);
      Progress &pr = progress_[m];
      if (pr.stage >= stage) return;
      reached = ++pr.stage;
      stagesDone_.emplace_back(m, reached);
    }
    doStage(p, reached);
  }
}

// Stages without a case (1, 7 and 8) have no handler and serve as marks that the counter passes.
// Asking for 8 makes sure that the start of the search, stage 6, has been handled.
void ProgressCallbacks::doStage(void *p, int stage) {
  switch (stage) {
  case 0: onProblemLoading(p); break;
  case 2: onOptimisationStart(p); break;
  case 3: onMatrixReady(p); break;
  case 4: {
    /* the LP log of the algorithm in use, once */
    int alg = lpAlgorithm(p) & 7;
    // Folds the values 3 to 5 onto 0 to 2, so 5 becomes 2 and selects the barrier log, while 4
    // becomes 1 and selects the simplex log.
    if (alg >= 3) alg -= 3;
    if (alg == 2)
      barrierLog(p);
    else
      simplexLog(p);
    break;
  }
  case 5: onLpFinished(p); break;
  case 6: onGlobalSearchStart(p); break;
  case 9: onGlobalSearchEnd(p); break;
  default: break;
  }
}

/* ---- helpers */

int ProgressCallbacks::intAttr(void *p, int id, int dflt) {
  // A null problem or a failed read gives dflt, even if the call wrote something into v before
  // failing.
  int v = dflt;
  if (!p || opt_.intAttr(p, id, &v) != 0) return dflt;
  return v;
}

double ProgressCallbacks::dblAttr(void *p, int id, double dflt) {
  double v = dflt;
  if (!p || opt_.dblAttr(p, id, &v) != 0) return dflt;
  return v;
}

int ProgressCallbacks::lpAlgorithm(void *p) { return intAttr(p, 1047); }

double ProgressCallbacks::bestSoFar(void *p, double best) {
  /* the best objective so far, for the MIP objective chart's "Best
     solution" line; the best solution (2003) when it cannot be read */
  return dblAttr(p, 2006, best);
}

void ProgressCallbacks::pause() {
  /* overhead timer 1 runs while paused; only the data lock is held */
  int64_t t = sink_.nowMs();
  sink_.pause();
  overheadMs_[1] += sink_.nowMs() - t;
}

// The overall status is stored in each case; the message to the windows goes out only in a matrix
// optimisation and when the caller asks for it.
void ProgressCallbacks::setOverall(const std::string &text, bool alsoStatusMessage) {
  status_.overallStatus = text;
  if (alsoStatusMessage && matrixOptimisation) statusMessage(text);
}

void ProgressCallbacks::statusMessage(const std::string &text) {
  // The message carries no text, so the shared string must be set before the send.
  sharedStatus = text;
  sink_.send(PM_STATUS_MESSAGE, 0);
}

void ProgressCallbacks::clearViews() {
  snap_.clear();
}

// Pauses happen inside a timed callback, so timer 0 contains timer 1 and the difference is the
// time spent on graphs. With 500 ms in callbacks, 300 of them paused, graphsMs becomes 200.
void ProgressCallbacks::copyOverheads() {
  status_.pausingMs = static_cast<int>(overheadMs_[1]);
  status_.outputMs = static_cast<int>(outputOverheadMs.load());
  status_.graphsMs = static_cast<int>(overheadMs_[0] - overheadMs_[1]);
}

// The handles are copied out under maps_ and the lock is released before the snapshot store is
// called. A problem without a progress entry passes null handles, and find keeps the lookup from
// creating an entry.
void ProgressCallbacks::fetchSolution(void *p, bool mip) {
  void *m = masterOf(p), *mse = nullptr, *msp = nullptr;
  {
    std::lock_guard<std::mutex> g(maps_);
    auto it = progress_.find(m);
    if (it != progress_.end()) {
      mse = it->second.enumerator;
      msp = it->second.pool;
    }
  }
  snap_.fetchSolution(p, mip, mse, msp);
}

// Both handles are replaced on each call, with null when no reader is set or it supplies none, so
// handles from an earlier solve do not linger.
void ProgressCallbacks::takeSolutionHandles(void *p, void *master) {
  void *mse = nullptr, *msp = nullptr;
  if (readSolutionHandles) readSolutionHandles(p, &mse, &msp);
  std::lock_guard<std::mutex> g(maps_);
  Progress &pr = progress_[master];
  pr.enumerator = mse;
  pr.pool = msp;
}

std::pair<void *, void *> ProgressCallbacks::solutionHandles(void *p) {
  void *m = masterOf(p);
  std::lock_guard<std::mutex> g(maps_);
  auto it = progress_.find(m);
  if (it == progress_.end()) return {nullptr, nullptr};
  return {it->second.enumerator, it->second.pool};
}

void ProgressCallbacks::saveProgress(int mode) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  char ms[32];
  std::snprintf(ms, sizeof ms, ".%03d     ", static_cast<int>(sink_.nowMs() % 1000));
  // Name and mode are stored before the send because the message itself carries neither. The end
  // of the LP uses mode 2, the end of the search mode 0.
  progressName = std::string(buf) + ms + modelFile;
  progressSaveMode = mode;
  sink_.send(PM_SAVE_PROGRESS, 0);
}

/* ---- the log callback */

int ProgressCallbacks::logCallback(void *p, int event) {
  HostCall host;
  // Returns before taking data_, so an event with nothing to report never waits for another
  // callback.
  if (event == OE_NONE) return 0;
  std::lock_guard<std::recursive_mutex> lock(data_);
  int64_t start = sink_.nowMs();
  if (event == OE_CREATED) {
    std::lock_guard<std::mutex> g(maps_);
    // A new problem may get the address of a destroyed one; the fresh entry keeps it from
    // inheriting that one's stage and handles.
    progress_[p] = Progress();
  }
  void *master = masterOf(p);
  {
    std::lock_guard<std::mutex> g(maps_);
    // The first problem seen stays the master problem until it is destroyed or the run state is
    // cleared. The load event below compares the run problem with it.
    if (!masterProblem_) masterProblem_ = master;
  }
  push(p);
  switch (event) {
  case OE_LOADED: {
    bool takeOver = false;
    {
      std::lock_guard<std::mutex> g(maps_);
      // Back to before stage 0, so that a problem loaded again goes through its loading handler
      // and all later stages once more.
      progress_[master].stage = -1;
      if (!runProblem_) {
        // With no run problem, the loaded one takes the role. Otherwise it takes over only from a
        // run problem that is not the master problem and has either finished its LP (5) or its
        // search (9 or more). At stage 7, for instance, a search is under way and the run problem
        // stays.
        runProblem_ = master;
      } else if (runProblem_ != masterProblem_ && runProblem_ != master) {
        auto it = progress_.find(runProblem_);
        int st = it == progress_.end() ? -1 : it->second.stage;
        if (st == 5 || st >= 9) runProblem_ = master;
      }
      // Also true when the run problem itself is loaded again, so its old views are cleared before
      // the loading stage.
      takeOver = runProblem_ == master;
    }
    if (takeOver) {
      clearViews();
      sink_.send(PM_RESET_RUN_VIEWS, 0);
    }
    progressStages(p, 0);
    break;
  }
  case OE_OPT_START: progressStages(p, 2); break;
  case OE_MATRIX_READY:
    /* an LP solve: the module dropped its last enumeration */
    takeSolutionHandles(p, master);
    progressStages(p, 3);
    break;
  case OE_LP_FINISHED: progressStages(p, 5); break;
  case OE_GLOBAL_START: {
    takeSolutionHandles(p, master);
    // Read before the stages advance, so it keeps the MIP status as it was when the search began.
    lastMipStatus_ = intAttr(p, 1011);
    progressStages(p, 6);
    break;
  }
  // A solve that skipped some events catches up here, with the handlers still running in order.
  case OE_OPT_FINISHED: progressStages(p, 9); break;
  case OE_CREATED:
    if (registerCallbacks) registerCallbacks(master);
    break;
  case OE_DESTROYED: {
    bool wasRun = false;
    {
      std::lock_guard<std::mutex> g(maps_);
      // The entries go by p, not by its master: destroying a worker copy drops its own link and
      // leaves the master's progress and the run problem in place.
      progress_.erase(p);
      workers_.erase(p);
      if (p == runProblem_) {
        wasRun = true;
        runProblem_ = nullptr;
      }
      if (p == masterProblem_) masterProblem_ = nullptr;
    }
    if (wasRun) clearViews();
    break;
  }
  case OE_FINISHED: {
    bool wasRun = false;
    {
      std::lock_guard<std::mutex> g(maps_);
      // Here the master is compared, and its progress entry stays, unlike on destruction. Clearing
      // runProblem_ lets the next loaded problem become the run problem.
      if (master == runProblem_) {
        wasRun = true;
        runProblem_ = nullptr;
      }
    }
    if (wasRun) clearViews();
    break;
  }
  default: break;
  }
  overheadMs_[0] += sink_.nowMs() - start;
  // Status overheads are refreshed here and in finishStages; Frame only adds to the timer, so its
  // time shows with the next event.
  copyOverheads();
  pop();
  return 0;
}

/* ---- stages */

void ProgressCallbacks::onProblemLoading(void *p) {
  // Another problem loading during a run must not wipe the status on display.
  if (!isRunProblem(p)) return;
  outputStyle = 4;
  status_.clear();
  status_.overallStatus = "Loading matrix...";
  if (matrixOptimisation) statusMessage("Loading " + matrixFile + "...");
}

void ProgressCallbacks::onOptimisationStart(void *p) {
  sink_.send(PM_SETUP_PROGRESS, 0);
  outputStyle = 0;
  status_.displayMode = 1;
  int presolve = 0;
  status_.presolveOn = (opt_.intControl(p, 8011, &presolve) == 0 && presolve != 0) ? 1 : 0;
  // The 0 goes out before problemCopy is handed over for reuse, and the pointer only when the new
  // copy and its statistics are complete.
  sink_.send(PM_MATRIX_PROBLEM, 0);
  if (options.showMatrix) {
    void *copy = opt_.copyProblem(problemCopy, p, "problemcopy");
    if (copy) {
      problemCopy = copy;
      computeMatrixStatistics(opt_, copy, &matrixStats[0]);
      sink_.send(PM_MATRIX_PROBLEM, reinterpret_cast<intptr_t>(copy));
    }
  }
  snap_.sketchMatrix = options.sketchMatrix;
  /* a model's problem: the model loaded its constraints newest first (a
     matrix optimisation's rows are in its file's order) */
  snap_.captureProblem(p, status_.lpObjective, !matrixOptimisation);
  sink_.send(PM_SOLUTION_SNAPSHOT, 0);
  // Zero point of the LP, barrier and search times. It is taken after the copy and the snapshot,
  // so their cost is not counted as solving time.
  optStartMs_ = sink_.nowMs();
  presolveSeen_ = false;
}

void ProgressCallbacks::onMatrixReady(void *p) {
  sink_.send(PM_SETUP_PROGRESS, 0);
  outputStyle = 5;
  presolvedDone_ = false;
  OptStatus &s = status_;
  // The presolved figures start equal to the original ones; onPresolve replaces them when presolve
  // is on.
  s.rows = s.presolvedRows = intAttr(p, 1124);
  s.columns = s.presolvedColumns = intAttr(p, 1214);
  s.nonzeros = s.presolvedNonzeros = intAttr(p, 1006);
  s.entities = s.presolvedEntities = intAttr(p, 1032);
  s.sets = s.presolvedSets = intAttr(p, 1004);
  s.setMembers = s.presolvedSetMembers = intAttr(p, 1005);
  // Must stay the same text as lpStatusText(4): takeRootLp compares the two to tell whether an LP
  // has finished since.
  s.lpStatus = "Unfinished";
  if (s.rows > 0 && s.columns > 0 && options.thumbMatrix)
    sink_.send(PM_MATRIX_SIZE, reinterpret_cast<intptr_t>(p));
  int presolve = 0;
  bool presolveOn = opt_.intControl(p, 8011, &presolve) == 0 && presolve != 0;
  if (options.showMatrix)
    setOverall(presolveOn ? "Presolving..." : "Matrix ready to examine.", false);
  else if (presolve == 1)
    setOverall("Presolving...", false);
}

// Entry from the optimizer, with lock, timer and run-problem test. The work is in simplexLog so
// that doStage can call it within a callback already under way.
int ProgressCallbacks::onSimplexLog(void *p) {
  Frame f(*this, p);
  if (!isRunProblem(p)) return 0;
  return simplexLog(p);
}

int ProgressCallbacks::simplexLog(void *p) {
  status_.lpPage = 1;
  // The first entry runs stage 4, whose handler calls a log function itself. The stage is counted
  // by then, so that inner call does not go round again.
  progressStages(p, 4);
  if (intAttr(p, 5005) == 1) {
    status_.lpPage = 2;
    return 0;
  }
  int iterations = intAttr(p, 1009);
  lpIterationSeen(p, iterations);
  if (options.drawSimplex) {
    double obj = dblAttr(p, 2001);
    sink_.simplexPoint(iterations, obj);
    status_.lpObjective = obj;
    status_.lpTimeMs = static_cast<unsigned>(sink_.nowMs() - optStartMs_);
    status_.simplexIterations = iterations;
  }
  if (options.pauseSimplex) pause();
  return 0;
}

/* What the simplex and barrier logs share: the first iteration records the
 * algorithm and may ask for the matrix thumbnail; the first one after it
 * says the LP relaxation is under way. */
void ProgressCallbacks::lpIterationSeen(void *p, int iterations) {
  if (iterations == 0) {
    status_.algorithm = lpAlgorithm(p);
    // Arms the status text below so that it is sent once per LP. With entries at iterations 0, 100
    // and 200, it is armed at 0, sent at 100 and left alone at 200.
    relaxationArmed_ = true;
    if (intAttr(p, 1018) > 0 && intAttr(p, 1001) > 0 && options.thumbMatrix)
      sink_.send(PM_MATRIX_SIZE, reinterpret_cast<intptr_t>(p));
  }
  if (relaxationArmed_ && iterations > 0) {
    relaxationArmed_ = false;
    setOverall("Performing LP relaxation...", true);
  }
}

int ProgressCallbacks::onBarrierLog(void *p) {
  Frame f(*this, p);
  if (!isRunProblem(p)) return 0;
  return barrierLog(p);
}

int ProgressCallbacks::barrierLog(void *p) {
  status_.lpPage = 2;
  progressStages(p, 4);
  int iterations = intAttr(p, 5001);
  lpIterationSeen(p, iterations);
  status_.barrierPrimalObj = dblAttr(p, 4002);
  status_.barrierDualObj = dblAttr(p, 4001);
  status_.barrierIterations = iterations;
  if (options.pauseBarrier) pause();
  // Tested again because doStage calls this function directly, without the check in onBarrierLog.
  if (options.drawBarrier && isRunProblem(p)) {
    if (firstMipSolution) *firstMipSolution = false;
    sink_.barrierPoint(iterations, status_.barrierPrimalObj, status_.barrierDualObj);
  }
  // Cut to whole seconds by the integer division: 3456 ms is stored as 3000.
  status_.barrierTimeMs = static_cast<unsigned>((sink_.nowMs() - optStartMs_) / 1000 * 1000);
  return 0;
}

void ProgressCallbacks::onLpFinished(void *p) {
  if (!isRunProblem(p)) return;
  outputStyle = 0;
  setOverall("Finished LP relaxation.", true);
  saveProgress(2);
  int lpStatus = intAttr(p, 1010);
  if (lpStatus == 1 || intAttr(p, 1026) < 0) {
    // The snapshot is fetched before the windows are told, so they find the new solution when they
    // react.
    fetchSolution(p, repairIsMip);
    sink_.send(PM_SOLUTIONS_CHANGED, 0);
  }
  /* the statistics page's figures also when no log entry came (a small LP
     is solved before the optimizer logs) */
  status_.lpObjective = dblAttr(p, 2001);
  status_.simplexIterations = intAttr(p, 1009);
  if (status_.lpPage == 1 && options.drawSimplex)
    sink_.simplexPoint(intAttr(p, 1009), dblAttr(p, 2001));
  status_.lpStatus = lpStatusText(lpStatus);
}

void ProgressCallbacks::onGlobalSearchStart(void *p) {
  if (!isRunProblem(p)) return;
  sink_.resetTree(5000);
  // Workers are numbered from 1 in each search, and the number selects the entry of
  // threadSettings.
  threads_ = 0;
  outputStyle = 6;
  if (status_.entities || status_.sets || intAttr(p, 1032) || intAttr(p, 1004))
    setOverall("Performing global search...", true);
  treeOptionsAvailable = false;
  highlightAvailable = false;
  sink_.send(PM_TREE_HIGHLIGHTER, 0);
  if (options.drawTree) sink_.send(PM_RESET_BB_TREE, 0);
  status_.globalActive = 1;
}

void ProgressCallbacks::onGlobalSearchEnd(void *p) {
  if (!isRunProblem(p)) return;
  outputStyle = 0;
  setOverall("Finished global search.", true);
  // Fills the LP figures if no LP finished before the search; otherwise they stay.
  takeRootLp(p);
  updateMipStatus(p);
  if (options.drawMip) sink_.send(PM_MIP_POINT, 1);
  saveProgress(0);
  treeOptionsAvailable = true;
  if (options.drawTree) {
    highlightAvailable = true;
    if (options.enableHighlight) sink_.send(PM_TREE_HIGHLIGHTER, 1);
  }
  if (status_.entities || status_.sets || intAttr(p, 1032) || intAttr(p, 1004)) {
    int st = intAttr(p, 1011);
    // Replaces the running text that updateMipStatus stored above, so this must come after it.
    // Statuses 4 and 6 are the ones with a solution to fetch.
    status_.globalStatus = mipStatusText(st, intAttr(p, 1017), true);
    if (st == 4 || st == 6) {
      fetchSolution(p, true);
      sink_.send(PM_SOLUTIONS_CHANGED, 0);
    }
  }
  status_.globalActive = 0;
  status_.globalDone = 1;
}

/* ---- the search */

void ProgressCallbacks::updateMipStatus(void *p) {
  // The status figures are updated for the calling problem in any case; the chart point and the
  // pause are kept to the run problem.
  OptStatus &s = status_;
  int solutions = intAttr(p, 1017);
  s.globalStatus = mipStatusText(intAttr(p, 1011), solutions, false);
  s.depth = intAttr(p, 1014);
  s.activeNodes = intAttr(p, 1015);
  s.bestBound = dblAttr(p, 2004);
  s.bestSolution = dblAttr(p, 2003);
  s.globalTimeMs = static_cast<unsigned>(sink_.nowMs() - optStartMs_);
  bool run = isRunProblem(p);
  if (options.drawMip && run)
    sink_.mipPoint(solutions > 0 ? 1 : 0, s.depth, statsRelativeGap(s.bestSolution, s.bestBound),
                   s.bestSolution, bestSoFar(p, s.bestSolution), s.bestBound);
  if (options.pauseMip && run) pause();
}

void ProgressCallbacks::addTreeNode(const TreeNodeRecord &node) {
  /* the tree lock only while the node store takes the node: no send, no pause */
  std::lock_guard<std::mutex> g(treeLock_);
  sink_.treeNode(node);
}

void ProgressCallbacks::onIntegerSolution(void *p) {
  Frame f(*this, p);
  if (!isRunProblem(p)) return;
  OptStatus &s = status_;
  int node = intAttr(p, 1248), parent = intAttr(p, 1027);
  s.currentNode = node;
  double best = dblAttr(p, 2003);
  int depth = intAttr(p, 1014);
  // Only a solution whose parent number is below its node number gets a tree record: node 7 with
  // parent 3 does, node 1 with parent 1 does not. Charts and snapshot are updated either way.
  if (parent < node) {
    double obj = dblAttr(p, 2001), bound = dblAttr(p, 2004);
    best = dblAttr(p, 2003);
    double gap = statsRelativeGap(best, bound);
    fetchSolution(p, true);
    sink_.send(PM_SOLUTIONS_CHANGED, 0);
    if (options.drawTree) {
      TreeNodeRecord r;
      r.type = 1;
      r.parent = parent;
      r.node = node;
      r.solutions = intAttr(p, 1017);
      r.values[0] = obj;
      r.values[1] = bound;
      r.values[2] = best;
      r.values[3] = gap;
      r.values[4] = 1e40;
      addTreeNode(r);
    }
    if (options.drawMip) {
      sink_.integerSolution(depth, gap, best, best, bound);
      sink_.mipPoint(1, depth, gap, best, best, bound);
    }
  } else {
    double bound = dblAttr(p, 2004), gap = statsRelativeGap(best, bound);
    if (options.drawMip) {
      sink_.integerSolution(depth, gap, best, best, bound);
      sink_.mipPoint(1, depth, gap, best, best, bound);
    }
    fetchSolution(p, true);
    sink_.send(PM_SOLUTIONS_CHANGED, 0);
  }
}

void ProgressCallbacks::onNodeCutoff(void *p, int) {
  Frame f(*this, p);
  if (!options.drawTree || !isRunProblem(p)) return;
  // Stage 6 resets the tree, so the stages must catch up before the node is added, or the reset
  // would remove it.
  progressStages(p, 8);
  TreeNodeRecord r;
  r.type = 2;
  r.parent = intAttr(p, 1027);
  r.node = intAttr(p, 1248);
  r.values[0] = dblAttr(p, 2001);
  r.values[1] = dblAttr(p, 2004);
  r.values[2] = dblAttr(p, 2003);
  addTreeNode(r);
}

void ProgressCallbacks::onInfeasibleNode(void *p) {
  Frame f(*this, p);
  if (!options.drawTree || !isRunProblem(p)) return;
  progressStages(p, 8);
  TreeNodeRecord r;
  int lp = intAttr(p, 1010);
  // LP statuses 3 and 6, worse than the cutoff and cut off in the dual, are recorded as a cutoff
  // (type 2) with its objective figures. Other statuses are type 3, with the values left at their
  // defaults.
  r.type = (lp == 3 || lp == 6) ? 2 : 3;
  r.parent = intAttr(p, 1027);
  r.node = intAttr(p, 1248);
  if (r.type == 2) {
    r.values[0] = dblAttr(p, 2001);
    r.values[1] = dblAttr(p, 2004);
    r.values[2] = dblAttr(p, 2003);
  }
  addTreeNode(r);
}

void ProgressCallbacks::onChangeBranch(void *p, int entity, int entityType, double bound, int up,
                                       double estimate) {
  Frame f(*this, p);
  bool run = isRunProblem(p);
  if (options.drawTree && run) {
    TreeNodeRecord r;
    r.type = 0;
    r.node = intAttr(p, 1248);
    // Node 1 is the root and is given parent 0, whatever the attribute says.
    r.parent = r.node == 1 ? 0 : intAttr(p, 1027);
    if (entity < 0)
      r.entity = "an internal entity";
    else if (entityType != 0 && entityType != 1)
      r.entity = "a set";
    else {
      std::string name = opt_.name(p, 2, entity);
      r.entity = toSystemText ? toSystemText(name) : name;
    }
    if (std::isnan(bound)) {
      /* the entity's value in the node's LP: the value branched on */
      bound = 0;
      // The entity must be one of the problem's present columns, since it indexes x. With 10
      // columns and x[3] at 2.5, entity 3 gives 2.5, while entity 12 or a failed read leaves 0.
      int ncols = intAttr(p, 1018);
      if (entity >= 0 && entityType <= 1 && entity < ncols) {
        std::vector<double> x(static_cast<size_t>(ncols));
        if (opt_.lpSolution(p, x.data(), nullptr, nullptr, nullptr) == 0) bound = x[static_cast<size_t>(entity)];
      }
    }
    r.bound = bound;
    r.firstBranch = up;
    r.estimate = estimate;
    r.values[0] = dblAttr(p, 2001);
    r.values[1] = dblAttr(p, 2004);
    r.values[2] = dblAttr(p, 2003);
    r.values[3] = dblAttr(p, 2009);
    addTreeNode(r);
  }
  /* the status (which may send and pause) only once the tree lock is free */
  updateMipStatus(p);
  progressStages(p, 8);
}

int ProgressCallbacks::onGlobalLog(void *p) {
  Frame f(*this, p);
  if (options.pauseMip && isRunProblem(p)) pause();
  if (!matrixOptimisation) return 0;
  // Comes before the pending settings are taken, so settings entered during the hold are applied
  // in this same call.
  if (holdWhilePaused) holdWhilePaused();
  std::string text;
  if (takePendingControls && takePendingControls(&text)) applyControls(p, text);
  return 0;
}

int ProgressCallbacks::onCutLog(void *p) {
  Frame f(*this, p);
  status_.currentNode = intAttr(p, 1248);
  if (options.drawMip && isRunProblem(p)) {
    double best = dblAttr(p, 2003), bound = dblAttr(p, 2004);
    sink_.mipPoint(intAttr(p, 1017) > 0 ? 1 : 0, intAttr(p, 1014),
                   statsRelativeGap(best, bound), best, bestSoFar(p, best), bound);
  }
  return 0;
}

void ProgressCallbacks::onPresolve(void *p) {
  Frame f(*this, p);
  if (!isRunProblem(p)) return;
  int presolve = 0;
  // Only the first presolve callback after an optimisation start gets in here; onOptimisationStart
  // resets the flag. Later calls keep the recorded figures and just advance the stage.
  if (!presolveSeen_ && opt_.intControl(p, 8011, &presolve) == 0 && presolve != 0) {
    presolveSeen_ = true;
    OptStatus &s = status_;
    s.presolvedRows = intAttr(p, 1001);
    s.presolvedColumns = intAttr(p, 1018);
    s.presolvedNonzeros = intAttr(p, 1006);
    s.presolvedEntities = intAttr(p, 1032);
    s.presolvedSets = intAttr(p, 1004);
    s.presolvedSetMembers = intAttr(p, 1005);
    s.presolvedKnown = 1;
    if (options.showPresolvedMatrix && !presolvedDone_) {
      presolvedDone_ = true;
      // Sent with 0 first, so an empty presolved problem or a failed copy leaves the view without
      // a matrix to show.
      sink_.send(PM_MATRIX_PRESOLVED, 0);
      if (s.presolvedRows > 0 && s.presolvedColumns > 0) {
        void *copy = opt_.copyProblem(presolvedCopy, p, "problemcopypresolved");
        if (copy) {
          presolvedCopy = copy;
          computeMatrixStatistics(opt_, copy, &matrixStats[1]);
          sink_.send(PM_MATRIX_PRESOLVED, reinterpret_cast<intptr_t>(copy));
          setOverall("Presolved matrix ready to examine.", true);
        }
      }
    }
  }
  progressStages(p, 4);
}

void ProgressCallbacks::onNodeLpSolved(void *p) {
  Frame f(*this, p);
  if (!isRunProblem(p)) return;
  // The first node LP runs the end-of-LP handler; later ones find stage 5 passed and do nothing.
  progressStages(p, 5);
}

void ProgressCallbacks::takeRootLp(void *p) {
  /* an LP solved before the search keeps its own figures */
  if (!status_.lpStatus.empty() && status_.lpStatus != lpStatusText(4)) return;
  status_.lpStatus = lpStatusText(intAttr(p, 1010));
  status_.lpObjective = dblAttr(p, 2001);
  status_.simplexIterations = intAttr(p, 1009);
  status_.algorithm = lpAlgorithm(p);
}

void ProgressCallbacks::onMipThreadCreate(void *parent, void *child) {
  HostCall host;
  std::lock_guard<std::recursive_mutex> lock(data_);
  {
    std::lock_guard<std::mutex> g(maps_);
    /* the worker belongs to the master of its parent: its callbacks advance
       that master's stages and never restart them */
    workers_[child] = masterOfLocked(parent);
    ++threads_;
  }
  // Makes the worker the current problem of this thread while its settings are applied.
  push(child);
  if (matrixOptimisation) applyThreadSettings(child, threads_);
  pop();
}

void ProgressCallbacks::applyThreadSettings(void *child, int n) {
  static const char kWord[] = "THREADSETTINGS";
  // The word has 14 letters and the settings begin at position 16, so two characters after the
  // word are skipped. A text of 16 characters or fewer yields empty settings.
  const size_t wordLength = sizeof kWord - 1, skip = 16;
  // Workers 1 to 4 can have settings, and the list must reach index n; entry 0 is not read here.
  if (n < 1 || n > 4 || static_cast<size_t>(n) >= threadSettings.size()) return;
  const std::string &t = threadSettings[static_cast<size_t>(n)];
  if (t.size() < wordLength || strncasecmp(t.c_str(), kWord, wordLength) != 0) return;
  applyControls(child, t.size() > skip ? t.substr(skip) : std::string());
  sink_.output("Thread created\n", 2);
}

void ProgressCallbacks::applyControls(void *problem, std::string text) {
  /* the reports go to the status line and the output as the strategy's own */
  struct Reports : ControlReportSink {
    ProgressCallbacks *cb;
    // Nested so that it can reach private members. It lives on the stack, for the length of the
    // applyControlSettings call.
    void statusMessage(const std::string &t) override { cb->setOverall(t, true); }
    void outputText(const std::string &t, int style) override { cb->sink_.output(t + "\n", style); }
  } reports;
  reports.cb = this;
  applyControlSettings(&reports, text, static_cast<TRNSprob>(problem), ControlNames::fromOptimizer());
}

void ProgressCallbacks::onMipThreadDestroy(void *, void *child) {
  HostCall host;
  std::lock_guard<std::recursive_mutex> lock(data_);
  std::lock_guard<std::mutex> g(maps_);
  // Without this, a later problem at the same address would be taken for a worker of the old
  // master. threads_ is not lowered, so numbers are not reused within a search.
  workers_.erase(child);
}

/* ---- the optimizer library's callbacks */

namespace {
// The data pointer is the address of the object given at registration, which must therefore
// outlive its registrations.
ProgressCallbacks *CB(void *d) { return static_cast<ProgressCallbacks *>(d); }
void cbCutoff(TRNSprob p, void *d, int node) { CB(d)->onNodeCutoff(p, node); }
void cbBranch(TRNSprob p, void *d, int *entity, int *up, double *estdeg) {
  /* the library gives a set k as -(k+1): that is a set, not an internal
     entity; it gives the way taken first and the estimated degradation, no
     branching value (the column's LP value is read) */
  int e = entity ? *entity : -1;
  int way = up ? (*up ? 1 : 0) : -1;
  double est = estdeg ? *estdeg : 1e40;
  // A set goes in as type 2 with bound 0, so no column value is looked up. A column passes NaN,
  // which makes onChangeBranch read its LP value.
  if (e < 0)
    CB(d)->onChangeBranch(p, 0, 2, 0.0, way, est);
  else
    CB(d)->onChangeBranch(p, e, 0, std::numeric_limits<double>::quiet_NaN(), way, est);
}
void cbInfeasible(TRNSprob p, void *d) { CB(d)->onInfeasibleNode(p); }
void cbIntSol(TRNSprob p, void *d) { CB(d)->onIntegerSolution(p); }
void cbThread(TRNSprob master, void *d, TRNSprob worker) { CB(d)->onMipThreadCreate(master, worker); }
// The library names only the worker here; the null parent is unused by onMipThreadDestroy.
void cbThreadEnd(TRNSprob worker, void *d) { CB(d)->onMipThreadDestroy(nullptr, worker); }
int cbLpLog(TRNSprob p, void *d) { return CB(d)->onSimplexLog(p); }
int cbGlobalLog(TRNSprob p, void *d) { return CB(d)->onGlobalLog(p); }
int cbBarLog(TRNSprob p, void *d) { return CB(d)->onBarrierLog(p); }
int cbCutLog(TRNSprob p, void *d) { return CB(d)->onCutLog(p); }
void cbNodeLp(TRNSprob p, void *d) { CB(d)->onNodeLpSolved(p); }
void cbPresolve(TRNSprob p, void *d) { CB(d)->onPresolve(p); }
void cbMessage(TRNSprob, void *d, const char *text, int len, int) { CB(d)->onMessage(text, len); }
} // namespace

void registerTrnsLogCallbacks(ProgressCallbacks &cb, void *problem) {
  if (!problem) return;
  // Removing first keeps a repeated registration from reporting each log entry twice.
  removeTrnsLogCallbacks(cb, problem);
  TRNSaddcblplog(static_cast<TRNSprob>(problem), cbLpLog, &cb, 0);
  TRNSaddcbbarlog(static_cast<TRNSprob>(problem), cbBarLog, &cb, 0);
}

void removeTrnsLogCallbacks(ProgressCallbacks &cb, void *problem) {
  if (!problem) return;
  TRNSremovecblplog(static_cast<TRNSprob>(problem), cbLpLog, &cb);
  TRNSremovecbbarlog(static_cast<TRNSprob>(problem), cbBarLog, &cb);
}

void registerTrnsMessageCallback(ProgressCallbacks &cb, void *problem) {
  if (!problem) return;
  removeTrnsMessageCallback(cb, problem);
  TRNSaddcbmessage(static_cast<TRNSprob>(problem), cbMessage, &cb, 0);
}

void removeTrnsMessageCallback(ProgressCallbacks &cb, void *problem) {
  if (!problem) return;
  TRNSremovecbmessage(static_cast<TRNSprob>(problem), cbMessage, &cb);
}

// Unlike the two smaller registrations, this one does not remove first, so each call is to be
// paired with removeTrnsCallbacks. It includes the simplex and barrier logs that
// registerTrnsLogCallbacks also adds.
void registerTrnsCallbacks(ProgressCallbacks &cb, void *problem) {
  if (!problem) return;
  TRNSprob p = static_cast<TRNSprob>(problem);
  void *d = &cb;
  TRNSaddcbnodecutoff(p, cbCutoff, d, 0);
  TRNSaddcbchgbranch(p, cbBranch, d, 0);
  TRNSaddcbinfnode(p, cbInfeasible, d, 0);
  TRNSaddcbintsol(p, cbIntSol, d, 0);
  TRNSaddcbmipthread(p, cbThread, d, 0);
  TRNSaddcbdestroymt(p, cbThreadEnd, d, 0);
  TRNSaddcblplog(p, cbLpLog, d, 0);
  TRNSaddcbgloballog(p, cbGlobalLog, d, 0);
  TRNSaddcbbarlog(p, cbBarLog, d, 0);
  TRNSaddcbcutlog(p, cbCutLog, d, 0);
  TRNSaddcbpresolve(p, cbPresolve, d, 0);
  TRNSaddcbnodelpsolved(p, cbNodeLp, d, 0);
}

// Must list the same functions with the same data pointer as registerTrnsCallbacks. One left out
// could still be called with an object that is gone.
void removeTrnsCallbacks(ProgressCallbacks &cb, void *problem) {
  if (!problem) return;
  TRNSprob p = static_cast<TRNSprob>(problem);
  void *d = &cb;
  TRNSremovecbnodecutoff(p, cbCutoff, d);
  TRNSremovecbchgbranch(p, cbBranch, d);
  TRNSremovecbinfnode(p, cbInfeasible, d);
  TRNSremovecbintsol(p, cbIntSol, d);
  TRNSremovecbmipthread(p, cbThread, d);
  TRNSremovecbdestroymt(p, cbThreadEnd, d);
  TRNSremovecblplog(p, cbLpLog, d);
  TRNSremovecbgloballog(p, cbGlobalLog, d);
  TRNSremovecbbarlog(p, cbBarLog, d);
  TRNSremovecbcutlog(p, cbCutLog, d);
  TRNSremovecbpresolve(p, cbPresolve, d);
  TRNSremovecbnodelpsolved(p, cbNodeLp, d);
}

} // namespace qen
