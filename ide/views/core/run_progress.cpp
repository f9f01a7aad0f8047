#include "run_progress.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "module_progress.h"
#include "trns.h"

namespace qen {

NodeReport nodeReport(const TreeNodeRecord &n, const void *problem) {
  NodeReport r;
  r.problem = problem;
  r.parent = n.parent;
  r.node = n.node;
  r.type = n.type;
  r.relaxedObjective = n.values[0];
  r.bestBound = n.values[1];
  r.bestSolution = n.values[2];
  switch (n.type) {
  case kNodeOpen:
    /* a node branched on: the entity's text, the way taken first and the
       value branched on */
    r.label = n.entity;
    r.firstBranch = n.firstBranch;
    r.branchingValue = n.bound;
    r.gap = -12345678;
    r.solutionNumber = -1;
    r.estimatedDegradation = n.estimate;
    break;
  case kNodeSolution:
    r.firstBranch = -1;
    r.gap = n.values[3];
    r.solutionNumber = n.solutions;
    r.estimatedDegradation = 1e40;
    break;
  default: break;
  }
  return r;
}

RunProgress::RunProgress(OptimizerAccess &opt)
    : snapshots(opt), callbacks(opt, *this, status, snapshots) {
  callbacks.registerCallbacks = [this](void *p) { registerTrnsCallbacks(callbacks, p); };
  sender.nowMs = [this] { return nowMs(); };
  /* a failed read of the optimizer for a view: one output line of style 1 */
  snapshots.output = [this](const std::string &text) { output(text, 1); };
  sender.send = [this](int message) { onGui([this, message] { handle(message, 0); }); };
}

RunProgress::~RunProgress() = default;

void RunProgress::attachChart(int control, Chart *c) {
  if (c) charts_[control] = c;
  else charts_.erase(control);
}

Chart *RunProgress::chart(int control) const {
  auto it = charts_.find(control);
  return it == charts_.end() ? nullptr : it->second;
}

int RunProgress::handled(int message) const {
  auto it = handled_.find(message);
  return it == handled_.end() ? 0 : it->second;
}

void RunProgress::onGui(const std::function<void()> &f) {
  if (toGui) toGui(f);
  else f();
}

void RunProgress::runStarted(const RunOptionValues &o, const std::string &modelFile) {
  ProgressOptions &p = callbacks.options;
  p.drawSimplex = o.drawSimplex != 0;
  p.pauseSimplex = o.pauseSimplex != 0;
  p.drawMip = o.drawMip != 0;
  p.drawBarrier = o.drawBarrier != 0;
  p.pauseBarrier = o.pauseBarrier != 0;
  p.pauseMip = o.pauseMip != 0;
  p.showMatrix = o.showMatrix != 0;
  p.showPresolvedMatrix = o.showPresolvedMatrix != 0;
  p.drawTree = o.drawTree != 0;
  p.enableHighlight = o.enableHighlight != 0;
  p.thumbMatrix = o.thumbMatrix != 0;
  p.sketchMatrix = o.sketchMatrix != 0;
  callbacks.modelFile = modelFile;
  sender.runStarted();
  setupCharts();
  clearRunViews();
}

void RunProgress::clearRunViews() {
  if (results) results->clear();
  tree.resetTree();
  if (views_) {
    views_->matrixChanged();
    views_->treeHighlighter(false);
    views_->repaintTree();
  }
}

/* wparam of UWM_MATRIX_SIZE: the problem just loaded, alive while its
   callback waits for the message to be carried out; its rows placed as
   the snapshot the callbacks took of it when its optimisation started
   (a model's in the order they were made) */
void RunProgress::showDensityGrid(void *problem) {
  int columns = 0, rows = 0;
  if (TRNSprob p = static_cast<TRNSprob>(problem)) {
    TRNSgetintattrib(p, TRNS_COLS, &columns);
    TRNSgetintattrib(p, TRNS_ROWS, &rows);
  }
  RowPlacement placed((size_t)std::max(0, rows), snapshots.snapshot.rowsNewestFirst);
  if (!buildDensityGrid(problem, columns, rows, placed, &densityGrid)) return;
  if (views_) views_->densityGridChanged(densityGrid);
}

int RunProgress::logCallback(void *problem, int event) {
  return callbacks.logCallback(problem, event);
}

void RunProgress::setupCharts() {
  for (const ChartSetup &c : progressChartSetups()) {
    Chart *ch = chart(c.control);
    if (!ch) continue;
    ch->reset();
    ch->setTitle(chartTitle(c, chartSettings));
    for (const SeriesSetup &s : c.series) {
      int k = ch->addPlot(s.name, s.style, static_cast<uint32_t>(s.colour));
      if (Plot *pl = ch->getPlot(k)) {
        pl->flags = s.flags;
        pl->valueKind = s.valueKind;
        pl->label = s.label;
      }
    }
    ChartData &d = ch->data();
    d.ranges[RangeBottomX].label = c.bottomX;
    d.ranges[RangeBottomX].shown = 1;
    d.ranges[RangeBottomX].dataMin = d.ranges[RangeBottomX].viewMin = 0;
    d.ranges[RangeLeftY].label = c.leftY;
    d.ranges[RangeLeftY].shown = 1;
    if (c.leftYDataMin0) d.ranges[RangeLeftY].dataMin = 0;
    d.ranges[RangeRightY].label = c.rightY;
    d.ranges[RangeRightY].shown = c.rightY.empty() ? 0 : 1;
    if (c.rightYDataMin0) d.ranges[RangeRightY].dataMin = 0;
    if (views_) views_->repaintChart(c.control);
  }
}

void RunProgress::addPoints(const std::vector<ChartPointAdd> &adds) {
  for (const ChartPointAdd &a : adds) {
    Chart *ch = chart(a.control);
    if (!ch) continue;
    for (int k = 0; k < ch->data().count; ++k)
      if (Plot *p = ch->getPlot(k))
        if (p->name == a.series) {
          ch->addPoint(k, a.x, a.y);
          break;
        }
  }
}

void RunProgress::saveCharts(int kind, const std::string &title) {
  for (int control : chartsSavedBy(kind))
    if (Chart *ch = chart(control)) ch->saveHistory(title);
}

void RunProgress::handle(int message, intptr_t wparam) {
  ++handled_[message];
  switch (message) {
  case 33665: addPoints(simplexPointAdds(sender.points)); break;
  case 33658: addPoints(barrierPointAdds(sender.points)); break;
  case 33664: {
    std::vector<ChartPointAdd> adds = integerSolutionAdds(sender.points, sender.throttle, sender.now());
    addPoints(adds);
    status.bestSolution = sender.points.solution.best;
    break;
  }
  case PM_MIP_POINT:
    /* wparam 1: the closing point of a search (from the slots as they are) */
    (void)wparam;
    addPoints(mipPointAdds(sender.points));
    break;
  case MM_SLP_POINT: addPoints(slpPointAdds(sender.points)); break;
  case PM_SETUP_PROGRESS: setupCharts(); break;
  case PM_SAVE_PROGRESS: saveCharts(callbacks.progressSaveMode, callbacks.progressName); break;
  case PM_RESET_BB_TREE:
    tree.resetTree();
    tree.startSearch(searchProblem_.load());
    break;
  case PM_TREE_HIGHLIGHTER:
    if (views_) views_->treeHighlighter(wparam != 0);
    break;
  case PM_STATUS_MESSAGE:
    if (views_) views_->statusMessage(callbacks.sharedStatus);
    break;
  case PM_RESET_RUN_VIEWS:
    /* a new problem of the run took over: the views start from it */
    if (!callbacks.matrixOptimisation) clearRunViews();
    if (views_) views_->repaintStats();
    break;
  case PM_MATRIX_PROBLEM:
  case PM_MATRIX_PRESOLVED: {
    /* wparam: the callbacks' copy of the problem (0: the last one goes).
       A matrix optimisation shows the file's problem it keeps as the
       original, and each strategy's presolved copy as the presolved form */
    int kind = message == PM_MATRIX_PROBLEM ? 0 : 1;
    if ((callbacks.matrixOptimisation && kind == 0) || !results) break;
    results->showProblem(kind, reinterpret_cast<void *>(wparam), callbacks.matrixStats[kind]);
    if (views_) views_->matrixChanged();
    break;
  }
  case PM_MATRIX_SIZE: showDensityGrid(reinterpret_cast<void *>(wparam)); break;
  case PM_SOLUTION_SNAPSHOT:
    if (callbacks.matrixOptimisation || !results) break;
    results->showSnapshot(snapshots.snapshot, snapshots.summary);
    if (views_) views_->matrixChanged();
    break;
  case PM_SOLUTIONS_CHANGED:
    /* a matrix optimisation keeps its solutions in a store of its own and
       hands them over when it ends */
    if (callbacks.matrixOptimisation) break;
    if (results) results->showSolutions(snapshots.snapshot);
    if (views_) views_->solutionsChanged(results ? results->snapshot : snapshots.snapshot);
    break;
  default: break;
  }
}

/* ---- ProgressSink (callback threads) ---- */

void RunProgress::send(int message, intptr_t wparam) {
  onGui([this, message, wparam] { handle(message, wparam); });
}

void RunProgress::pause() {
  if (pauseRun) pauseRun();
}

void RunProgress::simplexPoint(int iteration, double objective) { sender.addSimplexPoint(iteration, objective); }

void RunProgress::barrierPoint(int iteration, double primal, double dual) {
  sender.addBarrierPoint(iteration, primal, dual);
}

void RunProgress::mipPoint(int hasSolution, int depth, double gap, double last, double best, double bound) {
  sender.addMipPoint(hasSolution, depth, gap, last, best, bound);
}

void RunProgress::integerSolution(int depth, double gap, double objective, double best, double bound) {
  sender.addIntegerSolution(depth, gap, objective, best, bound);
}

void RunProgress::treeNode(const TreeNodeRecord &node) {
  /* under the callbacks' tree lock: nothing here takes their problem maps */
  tree.addNode(nodeReport(node, searchProblem_.load()));
  /* the tree marks the node of the best solution so far */
  if (node.type == kNodeSolution) tree.setSolutionInfo(node.solutions, node.values[2]);
}

void RunProgress::resetTree(int) {
  /* a search starts: the store emptied (the view's own reset is only
     flagged, the GUI thread's repaint finds it) and the problem that
     searches takes the first colour */
  void *p = callbacks.runProblem();
  searchProblem_ = p;
  tree.resetStore();
  tree.startSearch(p);
}

void RunProgress::output(const std::string &text, int style) {
  if (outputLine) outputLine(text, style);
}

} // namespace qen
