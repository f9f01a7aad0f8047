/*
** The run pane's "Matrix", "Solutions" and "IIS" pages over the results of
** the last matrix optimisation (`MatrixResults`, one process-wide record
** written on the GUI thread when a strategy has ended): the column, row
** and sketch lists, the two scaling histograms and the matrix view; the
** solutions list; the IIS listing with its "Write Out" button and the
** MPS / Hex MPS, LP and CSV boxes.
*/
#ifndef QEN_VIEWS_WX_MATRIX_PAGES_H
#define QEN_VIEWS_WX_MATRIX_PAGES_H

#include <functional>
#include <string>

#include <wx/window.h>

#include "matrix_optimise.h"
#include "snapshots.h"

namespace qen {

struct MatrixResults {
  ProblemSnapshot snapshot;
  MatrixBlockSummary summary;
  MatrixStatistics stats[2];
  IisData iis;
  TRNSprob problem = nullptr;  /* the last strategy's problem, owned */
  double bestObjective = 0;
  bool recorded = false;
  /* replaces the kept problem (null frees it) */
  void keep(TRNSprob p);
};
MatrixResults &matrixResults();
/* asked when a line of the column or row list is chosen: whether the run
   option "Show original matrix" is on (unset: on) */
void setShowOriginalMatrixQuery(std::function<bool()> query);

/* the page of a run pane tab, or null for a tab that is not one of these */
wxWindow *makeMatrixPage(wxWindow *book, const std::string &tab);
/* the stored solutions of matrixResults() changed: a "Solutions" page
   takes its columns and lines anew, a "Matrix" page's column and row lists
   their line counts; other pages are left alone */
void solutionsShown(wxWindow *page);

} // namespace qen

#endif
