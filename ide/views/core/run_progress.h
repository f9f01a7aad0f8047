/*
** The optimizer's progress as the run pane shows it: the statistics
** record, the problem snapshots, the progress callbacks, the
** branch-and-bound tree view and the point senders of one run pane, tied
** together. The callbacks report through this object (it is their
** ProgressSink); what must reach a window is handed to the GUI thread
** through `toGui`, which runs a function there and returns once it ran
** (the window layer queues it in order with the run's output; a closed
** queue lets the sender go on without running it).
**
** On the GUI thread the messages are carried out on the six progress
** charts the window layer attached (`attachChart`) and on the windows
** behind `ProgressViewsSink`. Nodes go into the tree view's store on the
** callback's own thread (under the tree lock only); the tree, the
** statistics page and the charts repaint on the run pane's timer.
**
** F8: the callbacks hand a node to the store with their tree lock held
** and send or pause only once it is free (opt_progress.h); a send from
** here never takes the tree view's lock on the sending thread.
*/
#ifndef QEN_VIEWS_RUN_PROGRESS_H
#define QEN_VIEWS_RUN_PROGRESS_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bb_tree.h"
#include "chart.h"
#include "matrix_results.h"
#include "opt_progress.h"
#include "opt_stats.h"
#include "progress_charts.h"
#include "run_options.h"
#include "sketch.h"
#include "snapshots.h"

namespace qen {

/* The windows of the progress views (GUI thread). */
class ProgressViewsSink {
public:
  virtual ~ProgressViewsSink() = default;
  virtual void repaintChart(int control) { (void)control; }
  virtual void repaintTree() {}
  virtual void repaintStats() {}
  /* the frame's status bar (a matrix optimisation's status) */
  virtual void statusMessage(const std::string &text) { (void)text; }
  /* the tree highlighter's combo offered or taken away */
  virtual void treeHighlighter(bool on) { (void)on; }
  /* the stored solutions changed (a search found one, or the solution
     navigator selected one): the lists show the run's snapshot anew */
  virtual void solutionsChanged(const ProblemSnapshot &run) { (void)run; }
  /* the matrix pages' record changed (a run started, or its matrix
     messages arrived): the pages take its problems, statistics, snapshot
     and block summary anew */
  virtual void matrixChanged() {}
  /* the density grid of the problem just loaded was rebuilt: the info
     pane's "Last matrix" picture takes it */
  virtual void densityGridChanged(const DensityGrid &grid) { (void)grid; }
};

/* Chart controls of the run pane. */
enum ProgressChartControl {
  ChartMipGap = 1179, ChartMipObjective = 1180, ChartSimplex = 1181, ChartBarrier = 1182,
  ChartSlp1 = 1183, ChartSlp2 = 1184
};

class RunProgress : public ProgressSink {
public:
  explicit RunProgress(OptimizerAccess &opt = trnsAccess());
  ~RunProgress() override;
  RunProgress(const RunProgress &) = delete;
  RunProgress &operator=(const RunProgress &) = delete;

  OptStatus status;
  SnapshotStore snapshots;
  ProgressCallbacks callbacks;
  BbTreeView tree;
  ProgressSender sender;

  /* runs f on the GUI thread and returns once it ran; unset: f runs at once */
  std::function<void(const std::function<void()> &)> toGui;
  /* the IDE's pause of the run (Build > Pause checked): returns once the
     user continued or stopped */
  std::function<void()> pauseRun;
  /* a line of the run's output with its style (any thread) */
  std::function<void(const std::string &, int)> outputLine;

  void setViews(ProgressViewsSink *views) { views_ = views; }
  /* the 300 x 300 bands of the coefficients of the problem a run loaded
     last (UWM_MATRIX_SIZE, sent while "Enable thumbnail view" is on); kept
     from run to run, the info pane's "Last matrix" */
  DensityGrid densityGrid;
  /* the record the matrix pages show, filled from the run's messages */
  MatrixResults *results = &matrixResults();
  /* GUI thread: the chart window of a control (null: none) */
  void attachChart(int control, Chart *chart);
  Chart *chart(int control) const;

  /* GUI thread, at a run's start: the options the callbacks read, the
     model's name for the saved charts' titles, the sender's start tick, the
     charts set up afresh, and the matrix pages' record and the tree
     emptied (nothing of the last run is shown as this one's) */
  void runStarted(const RunOptionValues &options, const std::string &modelFile);
  /* The optimizer module's problem events (the execution thread's hook):
     the callbacks' log callback. */
  int logCallback(void *problem, int event);

  /* GUI thread: a message of the callbacks or the senders carried out */
  void handle(int message, intptr_t wparam);
  /* GUI thread: the six charts set up for a new optimisation */
  void setupCharts();
  /* the settings text that the charts which take one show below their
     titles (a matrix optimisation's strategy); empty: none */
  std::string chartSettings;
  /* counts of what was carried out (tests and the window tests' state) */
  int handled(int message) const;

  /* ProgressSink */
  void send(int message, intptr_t wparam) override;
  void pause() override;
  void simplexPoint(int iteration, double objective) override;
  void barrierPoint(int iteration, double primal, double dual) override;
  void mipPoint(int hasSolution, int depth, double gap, double last, double best, double bound) override;
  void integerSolution(int depth, double gap, double objective, double best, double bound) override;
  void treeNode(const TreeNodeRecord &node) override;
  void resetTree(int capacity) override;
  void output(const std::string &text, int style) override;

private:
  void onGui(const std::function<void()> &f);
  void addPoints(const std::vector<ChartPointAdd> &adds);
  void saveCharts(int kind, const std::string &title);
  void clearRunViews();
  void showDensityGrid(void *problem);

  ProgressViewsSink *views_ = nullptr;
  std::map<int, Chart *> charts_;
  std::map<int, int> handled_;
  std::atomic<void *> searchProblem_{nullptr};
};

/* The node store's report of a callback's node. */
NodeReport nodeReport(const TreeNodeRecord &node, const void *problem);

} // namespace qen

#endif
