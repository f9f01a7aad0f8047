/*
** What the run pane's "Matrix", "Solutions" and "IIS" pages show: the
** snapshot of the problem with its stored solutions, its block summary
** (the sketch), the statistics of the original and the presolved problem
** (the scaling histograms), the problems the matrix views draw, and the
** IIS record. One process-wide record, written on the GUI thread: by a
** model run's own messages as they arrive (`RunProgress::handle`) and by
** a matrix optimisation when its strategies have ended. A run's start
** empties it, so nothing of the last run is shown as the next one's.
*/
#ifndef QEN_VIEWS_MATRIX_RESULTS_H
#define QEN_VIEWS_MATRIX_RESULTS_H

#include "matrix_optimise.h"
#include "snapshots.h"
#include "trns.h"

namespace qen {

struct MatrixResults {
  ProblemSnapshot snapshot;
  MatrixBlockSummary summary;
  /* [0] the original problem's, [1] the presolved problem's; `computed`
     0: not known for this run */
  MatrixStatistics stats[2];
  IisData iis;
  /* the matrix optimisation's last strategy's problem, owned */
  TRNSprob problem = nullptr;
  /* the problems the matrix views draw and the lists' chosen lines are
     read from: [0] the original, [1] the presolved form. A model run's are
     the copies its progress callbacks own (they stay valid until the run's
     next clearing message); a matrix optimisation's is `problem`. */
  void *shown[2] = {nullptr, nullptr};
  double bestObjective = 0;
  bool recorded = false;
  /* the last matrix optimisation was started with "Find N best
     solutions" (the Solutions caption); kept by clear() until the next */
  bool nBestSolutions = false;

  /* replaces the kept problem (null frees it); it becomes the original
     shown (the presolved form shown stays: the run's callbacks own it) */
  void keep(TRNSprob p);
  /* a run starts: nothing shown, the kept problem freed */
  void clear();
  /* a model run's copy of kind 0 or 1 (null: none any more) with its
     statistics */
  void showProblem(int kind, void *copy, const MatrixStatistics &statistics);
  /* a model run's snapshot and block summary, taken when its
     optimisation starts */
  void showSnapshot(const ProblemSnapshot &s, const MatrixBlockSummary &blocks);
  /* the run's stored solutions changed: its snapshot shown anew, the
     objective's activity that of the first solution */
  void showSolutions(const ProblemSnapshot &run);
};

MatrixResults &matrixResults();

} // namespace qen

#endif
