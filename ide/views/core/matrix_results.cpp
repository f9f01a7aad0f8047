/*
** The record the run pane's matrix pages show; see matrix_results.h.
*/
#include "matrix_results.h"

#include "matrix_lists.h"

namespace qen {

namespace {
/* the objective's activity the row list shows: the first stored
   solution's, else the one taken with the problem */
double objectiveShown(const ProblemSnapshot &s) {
  if (!s.objectiveValues.empty()) return s.objectiveValues[0];
  return s.objective.activity == kNoValue ? 0 : s.objective.activity;
}
} // namespace

void MatrixResults::keep(TRNSprob p) {
  if (problem && problem != p) TRNSdestroyprob(problem);
  problem = p;
  shown[0] = p;
}

void MatrixResults::clear() {
  keep(nullptr);
  shown[1] = nullptr;
  snapshot = ProblemSnapshot();
  summary = MatrixBlockSummary();
  stats[0] = stats[1] = MatrixStatistics();
  iis.clear();
  bestObjective = 0;
  recorded = false;
}

void MatrixResults::showProblem(int kind, void *copy, const MatrixStatistics &statistics) {
  if (kind < 0 || kind > 1) return;
  if (kind == 0 && problem) keep(nullptr);
  shown[kind] = copy;
  stats[kind] = copy ? statistics : MatrixStatistics();
}

void MatrixResults::showSnapshot(const ProblemSnapshot &s, const MatrixBlockSummary &blocks) {
  snapshot = s;
  summary = blocks;
  bestObjective = objectiveShown(snapshot);
}

void MatrixResults::showSolutions(const ProblemSnapshot &run) {
  showChangedSolutions(run, snapshot);
  bestObjective = objectiveShown(snapshot);
}

MatrixResults &matrixResults() {
  static MatrixResults r;
  return r;
}

} // namespace qen
