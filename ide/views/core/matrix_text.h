/*
** The text views of one column or one row (or the objective) of an
** optimizer problem, as the matrix views and lists open them: the
** column's rows with their coefficients, the row as a sum of terms with
** its sense and right-hand side. Lists longer than 20,000 entries are
** refused with a text of their own.
*/
#ifndef QEN_VIEWS_MATRIX_TEXT_H
#define QEN_VIEWS_MATRIX_TEXT_H

#include <functional>
#include <string>

namespace qen {

constexpr int kMatrixTextLimit = 20000;
/* a wait dialog is shown for more entries than this */
constexpr int kMatrixTextWaitAbove = 1000;

struct MatrixTextOptions {
  double zeroTolerance = 0;
  /* called with the wait text when the view lists more than 1000 entries */
  std::function<void(const char *)> wait;
};

/* empty when the column is out of range or the problem null */
std::string buildColumnText(void *problem, int column, const MatrixTextOptions &o = {});
/* row -1: the objective over the problem's own columns */
std::string buildRowText(void *problem, int row, const MatrixTextOptions &o = {});
/* one term of a row text: the first without a sign unless -1 */
void appendTerm(std::string *text, double c, const std::string &name, bool first);

} // namespace qen

#endif
