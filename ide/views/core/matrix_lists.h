/*
** The matrix tab's column and row lists and the solutions list: the text
** and icon of every cell, read from the problem snapshot, and the header
** click sorts of the display order vectors (the column and row lists sort
** stably by the clicked column, then by the two columns clicked before it;
** the solutions list by one column, from its current order).
*/
#ifndef QEN_VIEWS_MATRIX_LISTS_H
#define QEN_VIEWS_MATRIX_LISTS_H

#include <string>
#include <vector>

#include "matrix_text.h"
#include "snapshots.h"

namespace qen {

/* A value above this magnitude is not available yet. */
constexpr double kNotYet = 1e29;

/* The columns of the two lists, by position. */
enum ColumnListColumn { ColIcon, ColNumber, ColName, ColRows, ColLower, ColUpper, ColSolution,
                        ColReducedCost, ColType };
enum RowListColumn { RowIcon, RowNumber, RowName, RowCols, RowRhs, RowActivity, RowSlack, RowDual,
                     RowType };

struct ListColumn {
  const char *header;
  int width;
  bool right;
};
extern const ListColumn kColumnListColumns[9];
extern const ListColumn kRowListColumns[9];

/* zero tolerance: values whose magnitude does not exceed it show as 0 */
struct ListFormat {
  double zeroTolerance = 0;
  size_t textBuffer = 0;  /* the list's text buffer with its ending zero; 0 none (whole names) */
  double zero(double v) const;
};

const char *columnTypeText(char type);
const char *rowTypeText(char type);
int columnIcon(char type);
int rowIcon(char type);

/* item i of the column list (the record at position i of columnOrder) */
std::string columnCellText(const ProblemSnapshot &s, int item, int column, const ListFormat &f);
int columnItemIcon(const ProblemSnapshot &s, int item);
/* item 0 of the row list is the objective (best objective value given),
   item i > 0 the record at position i - 1 of rowOrder */
std::string rowCellText(const ProblemSnapshot &s, int item, int column, double bestObjective,
                        const ListFormat &f);
int rowItemIcon(const ProblemSnapshot &s, int item);
/* the solutions list's icon of item i (the column at position i of
   columnOrder2), -1 when none */
int solutionItemIcon(const ProblemSnapshot &s, int item);

/* -1, 0, 1 by one column of the list; the icon column compares equal */
int compareColumns(const ColumnInfo &a, const ColumnInfo &b, int column);
int compareRows(const RowInfoRecord &a, const RowInfoRecord &b, int column);

/* The sort state of one list. `force` is shared by both lists: the next
   click sorts from the problem's own order (set at start and by every
   refresh of the solutions). */
struct ListSortState {
  int current = 0, previous = 0, beforePrevious = 0;
  int direction = 1, sign = 1;
  static bool force;
};

/* the header click on column k: the order vector sorted or reversed; a
   sort from scratch keeps equal lines in the order they were made (rows of
   a model's problem, newestFirst, the reverse of the problem's own) */
void sortColumnList(ListSortState &st, int k, const std::vector<ColumnInfo> &records,
                    std::vector<int> &order);
void sortRowList(ListSortState &st, int k, const std::vector<RowInfoRecord> &records,
                 std::vector<int> &order, bool newestFirst = false);

/* ---- the solutions list: one line per column, one column per stored
   solution after the icon, "Column" and "Name" columns */
struct SolutionsSortState {
  int lastColumn = -1;
  int descending = 1;
  void reset() { lastColumn = -1; descending = 1; }
};
std::string solutionHeaderText(const ProblemSnapshot &s, int solution, const ListFormat &f);
std::string solutionCellText(const ProblemSnapshot &s, int item, int column, const ListFormat &f);
void sortSolutionsList(SolutionsSortState &st, int k, const ProblemSnapshot &s,
                       std::vector<int> &order);

/* A column of the solutions list: its header, alignment and width. */
struct SolutionsListColumn {
  std::string title;
  bool right;
  int width;
  bool operator==(const SolutionsListColumn &o) const {
    return title == o.title && right == o.right && width == o.width;
  }
};
/* The list's columns: an empty one (left, 20), "Column" (right, 50),
   "Name" (right, 120), then one per stored solution headed by its
   objective (right, 83). */
std::vector<SolutionsListColumn> solutionsListColumns(const ProblemSnapshot &s, const ListFormat &f);
/* the caption above the list: the N best solutions of the last matrix
   optimisation, else the last ones */
std::string solutionsCaption(bool nBestSolutions);
/* The stored solutions changed: the run's snapshot becomes the one the
   matrix and solutions lists show, its display order covers its columns
   (kept when it already does), and the next header click of the column
   and row lists sorts from the problem's own order. */
void showChangedSolutions(const ProblemSnapshot &run, ProblemSnapshot &shown);

/* What the text view shows for a chosen line of the column list (rowList
   false) or the row list (line 0: the objective): with "Show original
   matrix" off, the text that says so; otherwise the column's or the row's
   coefficients in the problem (empty for a line past the records or a null
   problem). */
std::string matrixListLineText(const ProblemSnapshot &s, void *problem, bool rowList, long line,
                               bool showOriginalMatrix, const MatrixTextOptions &o = {});
extern const char *const kRowsNeedOriginalMatrix;
extern const char *const kColumnsNeedOriginalMatrix;

} // namespace qen

#endif
