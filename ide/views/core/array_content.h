/*
** The content of an array's table view: one row per existing entry of an
** array of the loaded model, one column per index and a last column for
** the value. Rows are fixed when the content is made; it does not follow
** later changes of the array. GUI thread only.
*/
#ifndef QEN_VIEWS_ARRAY_CONTENT_H
#define QEN_VIEWS_ARRAY_CONTENT_H

#include <string>
#include <vector>

#include "value_text.h"

namespace qen {

/* The headers of a constraint array's value columns. */
extern const char *const kConstraintColumns[3];

/* Column type codes of columnInfo. */
enum ColumnCode {
  ColumnInteger = 0, ColumnReal = 1, ColumnString = 2, ColumnBoolean = 3, ColumnConstraint = 4,
  ColumnVariable = 5, ColumnOther = 7, ColumnValue = 18
};

/* What a table view asks of its provider. */
class ListContent {
public:
  virtual ~ListContent() = default;
  virtual bool columnInfo(int column, std::string *header, int *code) const { (void)column; (void)header; (void)code; return false; }
  virtual int columnCount() const { return 0; }
  virtual int rowCount() const { return 0; }
  virtual bool isLoaded() const { return false; }
  virtual double cellValue(int row, int column) const { (void)row; (void)column; return 0; }
  virtual std::string cellText(int row, int column) const { (void)row; (void)column; return std::string(); }
  virtual int columnType(int column) const { (void)column; return 0; }
};

class ArrayListContent : public ListContent {
public:
  /* setNames: the names of the index sets as run control recorded them for
     the array ("???" for a column without one). hideZero is kept only for
     an array of decision variables: entries whose solution is 0 (within the
     zero tolerance) or whose variable does not exist are left out. */
  ArrayListContent(const ValueTextContext &ctx, const std::string &name, void *array,
                   std::vector<std::string> setNames, bool hideZero);

  bool columnInfo(int column, std::string *header, int *code) const override;
  int columnCount() const override { return dim_ + valueColumns_; }
  int rowCount() const override { return static_cast<int>(rows_.size()); }
  bool isLoaded() const override { return true; }
  /* the sort key: numbers as they are, booleans 0/1, variables their
     solution, constraints the figure of their column: activity, slack or
     dual (within the zero tolerance) */
  double cellValue(int row, int column) const override;
  std::string cellText(int row, int column) const override;
  int columnType(int column) const override;

private:
  struct Row {
    int entry;
    std::vector<int> positions;
  };
  bool cell(int row, int column, vlcell *v, int *elem) const;
  /* a value column's figure of the decision variable or constraint p */
  double solutionFigure(void *p, int elem, int column) const;

  ValueTextContext ctx_;
  std::string name_;
  void *array_;
  int dim_ = 0;
  int valueColumns_ = 1;  /* 3 for constraints: activity, slack, dual */
  std::vector<void *> sets_;
  std::vector<std::string> setNames_;
  std::vector<Row> rows_;
};


/* The displayed order of a table's rows as its column headers are clicked:
   a click sorts by that column ascending, or descending when the same
   column was sorted ascending last. The sort is stable over the order
   shown, so ties keep the order of the previous sort. */
class TableSort {
public:
  void reset(int rows);              /* rows in content order, no sort column */
  void click(const ListContent &content, int column);
  const std::vector<int> &rows() const { return rows_; }
  int column() const { return column_; }
  bool descending() const { return descending_; }

private:
  std::vector<int> rows_;
  int column_ = -1;
  bool descending_ = false;
};

/* The comma-separated text of a content: the column titles, then one line
   per row in content order; no quoting; no line feed after the last row. */
std::string csvText(const ListContent &content);

} // namespace qen

#endif
