/*
** The optimizer's progress callbacks as the IDE sees them: the log callback
** that the optimizer module calls with the life events of a problem
** (created, loaded, optimisation started, matrix ready, LP finished,
** global search started, finished, destroyed), the stage machine that does
** each stage's one-time work once per master problem, and the search
** callbacks (LP, barrier, global and cut logs, integer solutions, node
** cut-off, infeasible nodes, branching, presolve, node LP, worker threads)
** that fill the statistics record, the snapshot and the progress views.
**
** The optimizer is reached through `OptimizerAccess` (snapshots.h) and the
** windows only through `ProgressSink`, so that a scripted problem can drive
** the same code as the optimizer library; `registerTrnsCallbacks` hangs the
** callbacks on a problem of the library.
**
** Locks, in the order they may be taken: the data lock (every callback,
** one at a time, also while it pauses: the other optimizer threads wait
** too), the problem maps (stages, worker copies, thread stacks) and the
** tree lock (only around handing a node to the node store). The maps and
** the tree lock are never held while the sink is asked to send to the GUI
** or to pause, so a GUI thread that paints the tree under its own lock
** never waits on a callback that waits on it.
*/
#ifndef QEN_RUN_OPT_PROGRESS_H
#define QEN_RUN_OPT_PROGRESS_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "opt_stats.h"
#include "snapshots.h"

namespace qen {

/* Messages the callbacks send (the numbers of the frame's and the run
   pane's private messages). PM_MATRIX_SIZE carries the problem just
   loaded, whose sizes and coefficients the receiver reads while the
   sender waits. */
enum ProgressMessage {
  PM_MIP_POINT = 33657, PM_SETUP_PROGRESS = 33662, PM_SOLUTION_SNAPSHOT = 33671,
  PM_SOLUTIONS_CHANGED = 33674, PM_STATUS_MESSAGE = 33678, PM_TREE_HIGHLIGHTER = 33684,
  PM_TOGGLE_PAUSE = 33686, PM_MATRIX_SIZE = 33689, PM_SAVE_PROGRESS = 33690,
  PM_RESET_BB_TREE = 33691, PM_MATRIX_PROBLEM = 37000, PM_MATRIX_PRESOLVED = 37001,
  PM_RESET_RUN_VIEWS = 37002
};

/* Log events of the optimizer module. */
enum OptimizerEvent {
  OE_NONE = 0, OE_LOADED = 1, OE_OPT_START = 2, OE_MATRIX_READY = 3, OE_LP_FINISHED = 4,
  OE_GLOBAL_START = 5, OE_OPT_FINISHED = 6, OE_CREATED = 7, OE_DESTROYED = 8, OE_FINISHED = 9
};

/* Run options the callbacks read. */
struct ProgressOptions {
  bool drawSimplex = false, pauseSimplex = false, drawMip = false, drawBarrier = false;
  bool pauseBarrier = false, pauseMip = false, showMatrix = false, showPresolvedMatrix = false;
  bool drawTree = false, enableHighlight = false, thumbMatrix = false, sketchMatrix = false;
};

/* A node for the branch-and-bound tree: type 0 branch, 1 integer solution,
   2 cut off, 3 infeasible. */
struct TreeNodeRecord {
  int type = 0, parent = 0, node = 0;
  int solutions = 0;                 /* integer solutions so far (type 1) */
  std::string entity;                /* the branching entity's text (type 0) */
  double bound = 0;                  /* the branching value (type 0) */
  int firstBranch = -1;              /* type 0: 1 up first, 0 down first, -1 not given */
  double estimate = 1e40;            /* type 0: the estimated degradation */
  double values[5] = {0, 0, 0, 0, 0};
};

/* What the callbacks ask of the windows; every call may come from any
   optimizer thread. */
class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  /* a synchronous message to the frame or the run pane */
  virtual void send(int message, intptr_t wparam) = 0;
  /* the IDE shows the paused state (the toggle-pause message has been
     sent) and the call returns when the user continues or stops */
  virtual void pause() = 0;
  virtual void simplexPoint(int iteration, double objective) = 0;
  virtual void barrierPoint(int iteration, double primal, double dual) = 0;
  virtual void mipPoint(int hasSolution, int depth, double gap, double last, double best,
                        double bound) = 0;
  virtual void integerSolution(int depth, double gap, double objective, double best,
                               double bound) = 0;
  /* the node store (it takes its own lock and sends nothing) */
  virtual void treeNode(const TreeNodeRecord &node) = 0;
  virtual void resetTree(int capacity) = 0;
  /* a line of the run's output with its style */
  virtual void output(const std::string &text, int style) = 0;
  /* milliseconds of a monotonic clock */
  virtual int64_t nowMs();
};

class ProgressCallbacks {
public:
  ProgressCallbacks(OptimizerAccess &opt, ProgressSink &sink, OptStatus &status,
                    SnapshotStore &snapshots);
  ~ProgressCallbacks();              /* destroys the matrix copies */
  ProgressCallbacks(const ProgressCallbacks &) = delete;
  ProgressCallbacks &operator=(const ProgressCallbacks &) = delete;

  ProgressOptions options;
  bool matrixOptimisation = false;   /* the matrix optimisation runs */
  /* the matrix optimisation's strategy texts: the n-th worker thread (1 to
     4) of its global search takes the controls of text n when that begins
     with "THREADSETTINGS" (what follows the text's first 16 characters) */
  std::vector<std::string> threadSettings;
  std::string modelFile;             /* for the saved charts' titles */
  /* the matrix optimisation's file: "Loading %s..." while it is read */
  std::string matrixFile;
  /* the text of the last PM_STATUS_MESSAGE, read by its receiver */
  std::string sharedStatus;
  /* while a matrix optimisation repairs an infeasible problem: true when the
     problem has global entities and the run is a global search; the
     solution the LP's end takes is then read as an integer solution */
  std::atomic<bool> repairIsMip{false};
  /* the problem's solution enumerator and pool as the optimizer module
     reports them (its "trns_problem" value, readSolutionHandles of
     snapshots.h), read when a search starts and when an LP solve starts
     (the module drops its enumeration then); unset: none */
  std::function<void(void *problem, void **enumerator, void **pool)> readSolutionHandles;
  /* (enumerator, pool) last read for p's master; nulls when none */
  std::pair<void *, void *> solutionHandles(void *p);
  /* hangs the search callbacks on a new master problem (event 7) */
  std::function<void(void *problem)> registerCallbacks;
  /* column names of the branching entity, in the runtime's encoding */
  std::function<std::string(const std::string &)> toSystemText;
  /* the control settings the stop dialog left for a matrix optimisation's
     search, taken once (false: none); its global log applies them (a
     model's run applies them in the optimizer module's log hook) */
  std::function<bool(std::string *)> takePendingControls;
  /* a matrix optimisation's search waits here while the run is paused */
  std::function<void()> holdWhilePaused;
  /* the run's first-MIP-solution flag: a drawn barrier log clears it */
  std::atomic<bool> *firstMipSolution = nullptr;

  /* the log callback: 0 to go on */
  int logCallback(void *problem, int event);
  /* registered search callbacks */
  int onSimplexLog(void *p);
  int onBarrierLog(void *p);
  int onGlobalLog(void *p);
  int onCutLog(void *p);
  void onIntegerSolution(void *p);
  void onNodeCutoff(void *p, int node);
  void onInfeasibleNode(void *p);
  /* bound: the branching value, NaN when the optimizer gives none (the
     entity's value in the node's LP is read then); up: the way taken first
     (1 up, 0 down, -1 not given) */
  void onChangeBranch(void *p, int entity, int entityType, double bound, int up = -1,
                      double estimate = 1e40);
  void onPresolve(void *p);
  void onNodeLpSolved(void *p);
  void onMipThreadCreate(void *parent, void *child);
  void onMipThreadDestroy(void *parent, void *child);
  /* an optimizer message: a null or empty text is ignored, any other is a
     line of the output in the current style, timed as output (timer 2) */
  void onMessage(const char *text, int length);

  /* while the stage of p's master is below stage, advance it by one and do
     the stage's work */
  void progressStages(void *p, int stage);
  /* the same as a callback does it (the data lock held, timer 0 running),
     with p's master made the master problem when there is none, and the
     overhead totals copied into the statistics afterwards */
  void finishStages(void *p, int stage);

  /* ---- the solver modules' problems (module_progress.h) */
  /* the two optimizer problems of the run's SLP problem (its LP and the
     problem of its global search, which may be the same); null, null: no
     SLP problem. While the run problem is one of them, both count as the
     run problem. */
  void setSlpProblems(void *first, void *second);
  /* to takes over from's progress record (its stage and search handles),
     so that its stages go on where from's stopped */
  void copyProgress(void *from, void *to);
  /* a module's own optimizer problem becomes the master and the run
     problem */
  void adoptProblem(void *p);
  /* a run's start: no run or master problem, no progress records, worker
     copies, thread stacks or SLP problems are left of the last run (a
     module's problem that was never reported destroyed would otherwise
     stay the run problem, and the next run's problem never take over) */
  void clearRunState();

  /* state */
  void *runProblem();
  void *masterOf(void *p);
  bool isRunProblem(void *p);
  std::mutex &treeLock() { return treeLock_; }
  MatrixStatistics matrixStats[2];
  /* the copies of the loaded and the presolved problem for the matrix
     views, kept from one optimisation to the next */
  void *problemCopy = nullptr, *presolvedCopy = nullptr;
  /* the saved charts' title and kind, read by the run pane on the save message */
  std::string progressName;
  int progressSaveMode = 0;
  std::atomic<int64_t> outputOverheadMs{0}; /* timer 2: written by the output path */
  /* the style of the output being written (4 loading, 5 matrix ready,
     6 global search, else 0) and the tree options' availability, which the
     search takes away while it runs */
  std::atomic<int> outputStyle{0};
  std::atomic<bool> treeOptionsAvailable{true}, highlightAvailable{false};

private:
  /* the tests read the problems, the stages and the SLP problems here */
  friend struct ProgressProbe;
  struct Progress {
    int stage = -1;
    void *enumerator = nullptr, *pool = nullptr;
  };
  OptimizerAccess &opt_;
  ProgressSink &sink_;
  OptStatus &status_;
  SnapshotStore &snap_;
  std::recursive_mutex data_;
  std::mutex maps_;
  std::mutex treeLock_;
  void *runProblem_ = nullptr, *masterProblem_ = nullptr;
  std::map<void *, Progress> progress_;
  std::map<void *, void *> workers_; /* worker copy -> its master */
  std::map<std::thread::id, std::vector<void *>> stacks_;
  std::vector<std::pair<void *, int>> stagesDone_;  /* (master, stage) of every stage done, in order */
  void *slpProblems_[2] = {nullptr, nullptr};
  bool relaxationArmed_ = false, presolvedDone_ = false, presolveSeen_ = false;
  /* a search that solves its own root LP (a model's MIP: the module starts
     the search at once) leaves the root's LP answer as the problem's LP
     solution: the LP relaxation's figures, read at the search's end */
  void takeRootLp(void *p);
  bool pendingControlsApplied_ = false;
  int64_t optStartMs_ = 0;
  int64_t overheadMs_[2] = {0, 0};   /* timer 0 (inside), timer 1 (pausing) */
  int lastMipStatus_ = 0;
  int threads_ = 0;

  class Frame;
  void takeSolutionHandles(void *p, void *master);
  void push(void *p);
  void pop();
  void *masterOfLocked(void *p);
  bool isSlpLocked(void *p, void *master);
  int intAttr(void *p, int id, int dflt = 0);
  double dblAttr(void *p, int id, double dflt = 0.0);
  double bestSoFar(void *p, double best);
  int lpAlgorithm(void *p);
  void pause();
  void setOverall(const std::string &text, bool alsoStatusMessage);
  void statusMessage(const std::string &text); /* sharedStatus, then PM_STATUS_MESSAGE */
  void clearViews();
  void doStage(void *p, int stage);
  void onProblemLoading(void *p);
  void onOptimisationStart(void *p);
  void onMatrixReady(void *p);
  void onLpFinished(void *p);
  void onGlobalSearchStart(void *p);
  void onGlobalSearchEnd(void *p);
  void updateMipStatus(void *p);
  void addTreeNode(const TreeNodeRecord &node);
  void fetchSolution(void *p, bool mip);
  void saveProgress(int mode);
  void copyOverheads();
  void applyThreadSettings(void *child, int n);
  /* control settings applied to a problem of the matrix optimisation, the
     reports going to the status line and the output */
  void applyControls(void *problem, std::string text);
  int simplexLog(void *p);
  int barrierLog(void *p);
  void lpIterationSeen(void *p, int iterations);
};

/* The global status text of a MIP status (attribute 1011); finalWords: 4
   reads "At least one solution found". */
std::string mipStatusText(int status, int solutions, bool finalWords);
/* the LP status text of attribute 1010 */
std::string lpStatusText(int status);

/* Hangs the callbacks on a problem of the optimizer library, in the order
   node cut-off, branch, infeasible node, integer solution, worker thread
   creation and destruction, LP log, global log, barrier log, cut log,
   presolve, node LP solved. */
void registerTrnsCallbacks(ProgressCallbacks &cb, void *problem);
void removeTrnsCallbacks(ProgressCallbacks &cb, void *problem);
/* The simplex and barrier logs alone on a problem of the library (a module's
   own problem): installed once however often asked, the problem's other
   handlers kept. */
void registerTrnsLogCallbacks(ProgressCallbacks &cb, void *problem);
void removeTrnsLogCallbacks(ProgressCallbacks &cb, void *problem);
/* The message callback of the matrix optimisation on a problem of the
   library: each non-empty message goes to the run's output in the style
   being written (`outputStyle`), its time counted as output time (timer
   2). Installed once however often asked. */
void registerTrnsMessageCallback(ProgressCallbacks &cb, void *problem);
void removeTrnsMessageCallback(ProgressCallbacks &cb, void *problem);

} // namespace qen

#endif
