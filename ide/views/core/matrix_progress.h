/*
** The progress of a matrix optimisation in the run pane's charts: the
** strategies' problems report their life events to the run pane's
** progress callbacks, which hang the search callbacks on each new problem
** and take them off again when its run is over, so that every strategy
** draws its progress afresh. Each strategy's charts carry its settings
** text below their titles and are kept in the charts' history under the
** strategy's own name, so that the strategies can be compared there.
*/
#ifndef QEN_VIEWS_MATRIX_PROGRESS_H
#define QEN_VIEWS_MATRIX_PROGRESS_H

#include <string>

#include "matrix_optimise.h"
#include "run_progress.h"

namespace qen {

/* "Strategy N: <file name>": the name the charts of strategy i are kept
   under (the file without its folder) */
std::string strategyChartName(int strategy, const std::string &matrixFile);

/* GUI thread, before a matrix run: the options the callbacks read and the
   charts set up afresh */
void matrixProgressStarted(RunProgress &progress, const RunOptionValues &options,
                           const MatrixRunSettings &settings);

/* GUI thread, once the matrix run is over: the charts of a later model run
   carry no strategy settings, and its callbacks report as a model's */
void matrixProgressEnded(RunProgress &progress);

/* Ties a matrix run to a run pane's progress: the optimiser's log events
   go to the callbacks. Call beginStrategy as each strategy starts (the
   worker thread, before its problem exists). */
class MatrixProgress {
public:
  MatrixProgress(RunProgress &progress, MatrixOptimiser &optimiser);
  void beginStrategy(const MatrixRunSettings &settings, int strategy);

private:
  RunProgress &progress_;
};

} // namespace qen

#endif
