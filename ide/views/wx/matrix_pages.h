/*
** The run pane's "Matrix", "Solutions" and "IIS" pages over the record of
** the last run or matrix optimisation (`MatrixResults`, matrix_results.h):
** the sketch, the column and row lists, the matrix views of the original
** and the presolved problem and the two scaling histograms; the solutions
** list; the IIS listing with its "Write Out" button and the MPS / Hex MPS,
** LP and CSV boxes.
*/
#ifndef QEN_VIEWS_WX_MATRIX_PAGES_H
#define QEN_VIEWS_WX_MATRIX_PAGES_H

#include <functional>
#include <string>

#include <wx/window.h>

#include "matrix_results.h"

namespace qen {

/* asked when a line of the column or row list is chosen: whether the run
   option "Show original matrix" is on (unset: on) */
void setShowOriginalMatrixQuery(std::function<bool()> query);
/* asked when the lists are filled: the display zero tolerance of the run
   (the model's "zerotol"; unset: 1e-13) */
void setDisplayToleranceQuery(std::function<double()> query);
/* asked by the IIS view's 330 ms timer: whether a model executes (it
   repaints while one does); unset: never */
void setExecutingQuery(std::function<bool()> query);
/* what a click on the sketch searches the active model with (a group's
   name); unset: nothing */
void setSketchSearch(std::function<void(const std::string &)> search);

/* the page of a run pane tab, or null for a tab that is not one of these */
wxWindow *makeMatrixPage(wxWindow *book, const std::string &tab);
/* the stored solutions of matrixResults() changed: a "Solutions" page
   takes its columns and lines anew, a "Matrix" page's column and row lists
   their line counts; other pages are left alone */
void solutionsShown(wxWindow *page);
/* the record changed as a whole: a "Matrix" page takes its problems,
   statistics, snapshot and block summary anew, a "Solutions" page its
   columns and lines, an "IIS" page its listing */
void matrixShown(wxWindow *page);
/* the window tests' state of the shown "Matrix" page (its sub-tab, the
   sketch's lines, the lists' lines, each matrix view's problem size and
   picture rectangle, the histograms' bar counts) */
std::string matrixPagesTestState(wxWindow *page);
/* the "IIS" page's listing for the window tests (IisWindow::testState) */
std::string iisPageTestState(wxWindow *page);
/* the window tests' view of a "Solutions" page: its screen rectangle,
   whether it is on the screen, the list's columns and lines, its caption */
std::string solutionsPageTestState(wxWindow *page);

} // namespace qen

#endif
