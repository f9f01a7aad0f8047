/*
 * Turns a problem snapshot into cell texts, icons and sort orders for the column, row and
 * solutions lists. The records themselves are never moved: each list has a vector of record
 * positions, a displayed line is looked up through it, and a header click rearranges only that
 * vector. The column and row lists share one sorting template and one force flag, which
 * showChangedSolutions raises so that the next click starts from the made order. The text for a
 * chosen line takes the same route through the order vector to find the record's index in the
 * problem.
 */
#include "matrix_lists.h"
#include "matrix_text.h"

#include <algorithm>
#include <numeric>
#include <cmath>
#include <cstdio>

namespace qen {

const ListColumn kColumnListColumns[9] = {{"", 20, false},        {"Column", 50, true},
                                          {"Name", 120, true},    {"Rows", 40, true},
                                          {"LB", 50, true},       {"UB", 50, true},
                                          {"Solution", 83, true}, {"Reduced cost", 95, true},
                                          {"Type", 70, true}};
const ListColumn kRowListColumns[9] = {{"", 20, false},        {"Row", 50, true},
                                       {"Name", 120, true},    {"Cols", 40, true},
                                       {"RHS", 50, true},      {"Activity", 83, true},
                                       {"Slack", 83, true},    {"Dual", 83, true},
                                       {"Type", 70, true}};

bool ListSortState::force = true;

// Only the magnitude of the tolerance counts, and a value exactly at it becomes 0. With 1e-6,
// -1e-6 shows as 0 and 2e-6 is kept.
double ListFormat::zero(double v) const { return std::fabs(v) <= std::fabs(zeroTolerance) ? 0.0 : v; }

namespace {

std::string fmt(const char *f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}
std::string num(int v) { return std::to_string(v); }
std::string cut(const std::string &s, const ListFormat &f) {
  // The buffer size includes the ending zero: with 16, a name of 15 characters stays whole and one
  // of 16 is cut to 15.
  return f.textBuffer && s.size() >= f.textBuffer ? s.substr(0, f.textBuffer - 1) : s;
}
/* a bound: the optimizer's infinity (1e20 and beyond) as 1e+20 */
std::string bound(double v, const ListFormat &f) {
  // copysign keeps the direction of an infinite bound, so -1e30 is shown as -1e+20.
  return fmt("%g", std::fabs(v) >= 1e20 ? std::copysign(1e20, v) : f.zero(v));
}
/* "N/A yet" when the magnitude exceeds 1e29 */
std::string value(double v, const ListFormat &f, const char *form = "%g") {
  return std::fabs(v) > kNotYet ? "N/A yet" : fmt(form, f.zero(v));
}

// Finds the record behind a displayed line. Both the line and the position stored for it are
// checked, so an order vector that no longer fits the records yields null, which callers turn into
// an empty cell or icon -1.
const ColumnInfo *columnAt(const ProblemSnapshot &s, int item) {
  if (item < 0 || item >= (int)s.columnOrder.size()) return nullptr;
  int r = s.columnOrder[(size_t)item];
  return r < 0 || r >= (int)s.columns.size() ? nullptr : &s.columns[(size_t)r];
}
const RowInfoRecord *rowAt(const ProblemSnapshot &s, int item) {
  if (item < 1 || item - 1 >= (int)s.rowOrder.size()) return nullptr;
  int r = s.rowOrder[(size_t)item - 1];
  return r < 0 || r >= (int)s.rows.size() ? nullptr : &s.rows[(size_t)r];
}
// Needs only operator<, so it serves numbers, characters and names alike. Values of which neither
// is less count as equal.
template <class T> int cmp(const T &a, const T &b) { return a < b ? -1 : b < a ? 1 : 0; }

} // namespace

const char *columnTypeText(char t) {
  switch (t) {
  case 'B': return "Binary";
  case 'C': return "Continuous";
  case 'I': return "Integer";
  case 'P': return "Partial integer";
  case 'R': return "Integer Semi-continuous";
  case 'S': return "Semi-continuous";
  default: return "Unknown";
  }
}
const char *rowTypeText(char t) {
  switch (t) {
  case 'E': return "=";
  case 'G': return ">=";
  case 'L': return "<=";
  case 'N': return "Free";
  case 'R': return "Range";
  default: return "Unknown";
  }
}
// The icon number is the letter's position in the string: 'B' gives 0, 'P' gives 5, and an unknown
// type gives 6. Reordering the letters would change the icons.
int columnIcon(char t) {
  const char *k = "BCISRP";
  for (int i = 0; k[i]; ++i)
    if (k[i] == t) return i;
  return 6;
}
int rowIcon(char t) {
  const char *k = "NLGER";
  for (int i = 0; k[i]; ++i)
    if (k[i] == t) return i;
  return 5;
}

std::string columnCellText(const ProblemSnapshot &s, int item, int column, const ListFormat &f) {
  const ColumnInfo *c = columnAt(s, item);
  if (!c) return std::string();
  switch (column) {
  case ColNumber: return num(c->index);
  case ColName: return cut(c->name, f);
  case ColRows: return num(c->nonzeros);
  case ColLower: return bound(c->lower, f);
  case ColUpper: return bound(c->upper, f);
  case ColSolution: return value(c->value, f);
  /* the value itself, not its magnitude: a very negative cost is a number */
  case ColReducedCost: return c->reducedCost > kNotYet ? "N/A yet" : fmt("%16g", f.zero(c->reducedCost));
  case ColType: return columnTypeText(c->type);
  default: return std::string();
  }
}

int columnItemIcon(const ProblemSnapshot &s, int item) {
  const ColumnInfo *c = columnAt(s, item);
  return c ? columnIcon(c->type) : -1;
}

std::string rowCellText(const ProblemSnapshot &s, int item, int column, double best,
                        const ListFormat &f) {
  // The objective is answered before the record lookup, because rowAt returns null for item 0.
  if (item == 0) {
    switch (column) {
    case RowName: return "*OBJECTIVE*";
    case RowCols: return num(s.objective.nonzeros);
    case RowActivity: return fmt("%g", f.zero(best));
    case RowType: return "Objective";
    default: return std::string();
    }
  }
  const RowInfoRecord *r = rowAt(s, item);
  if (!r) return std::string();
  switch (column) {
  case RowNumber: return num(r->index);
  case RowName: return cut(r->name, f);
  case RowCols: return num(r->nonzeros);
  case RowRhs: {
    if (r->type != 'R') return fmt("%g", r->rhs);
    char buf[80];
    // A range row is shown as an interval whose upper end is the right-hand side: rhs 10 with
    // range 4 gives "[6,10]".
    std::snprintf(buf, sizeof buf, "[%g,%g]", f.zero(r->rhs - r->range), f.zero(r->rhs));
    return buf;
  }
  case RowActivity: return value(r->activity, f);
  case RowSlack: return value(r->slack, f);
  case RowDual: return value(r->dual, f);
  case RowType: return rowTypeText(r->type);
  default: return std::string();
  }
}

int rowItemIcon(const ProblemSnapshot &s, int item) {
  if (item == 0) return 14;
  const RowInfoRecord *r = rowAt(s, item);
  return r ? rowIcon(r->type) : -1;
}

int compareColumns(const ColumnInfo &a, const ColumnInfo &b, int column) {
  switch (column) {
  case ColNumber: return cmp(a.index, b.index);
  case ColName: return cmp(a.name, b.name);
  case ColRows: return cmp(a.nonzeros, b.nonzeros);
  case ColLower: return cmp(a.lower, b.lower);
  case ColUpper: return cmp(a.upper, b.upper);
  case ColSolution: return cmp(a.value, b.value);
  case ColReducedCost: return cmp(a.reducedCost, b.reducedCost);
  case ColType: return cmp(a.type, b.type);
  default: return 0;
  }
}

int compareRows(const RowInfoRecord &a, const RowInfoRecord &b, int column) {
  switch (column) {
  case RowNumber: return cmp(a.index, b.index);
  case RowName: return cmp(a.name, b.name);
  case RowCols: return cmp(a.nonzeros, b.nonzeros);
  case RowRhs: return cmp(a.rhs, b.rhs);
  case RowActivity: return cmp(a.activity, b.activity);
  case RowSlack: return cmp(a.slack, b.slack);
  case RowDual: return cmp(a.dual, b.dual);
  case RowType: return cmp(a.type, b.type);
  default: return 0;
  }
}

namespace {

// Handles a header click for both lists. It either rebuilds the order with a full sort or, when
// the list is already ordered by column k, just reverses it. The clicked columns are remembered in
// st, so the two earlier ones break ties.
template <class R, class C>
void sortList(ListSortState &st, int k, const std::vector<R> &rec, std::vector<int> &order, C compare,
              bool newestFirst) {
  // The old current column must be saved before the shift, since it tells a repeated click from a
  // new one.
  int before = st.current;
  st.beforePrevious = st.previous;
  st.previous = st.current;
  st.current = k;
  auto at = [&](int i) -> const R * {
    return i >= 0 && i < (int)rec.size() ? &rec[(size_t)i] : nullptr;
  };
  int sorted;
  if (k == before) {
    // A repeated click needs no scan: direction starts at 1 and is only ever set to sign or
    // negated, so it is nonzero and the order gets reversed unless force is set.
    sorted = st.direction;
  } else {
    // For a new column, one pass over neighbouring lines finds out whether the order already rises
    // or falls. A list of equal values, or of fewer than two lines, counts as ordered.
    bool up = true, down = true;
    for (size_t i = 1; i < order.size() && (up || down); ++i) {
      const R *a = at(order[i - 1]), *b = at(order[i]);
      if (!a || !b) continue;
      int c = compare(*a, *b, k);
      up = up && c <= 0;
      down = down && c >= 0;
    }
    // Only zero or nonzero matters below: zero asks for a full sort.
    sorted = up ? -1 : down ? 1 : 0;
  }
  if (sorted == 0 || ListSortState::force) {
    // Starting from the made order, not the displayed one, lets the stable sort leave fully equal
    // lines in that order. The comparator indexes records unchecked, so these positions must all
    // lie inside rec.
    order = rowsInMadeOrder(rec.size(), newestFirst);
    int p1 = st.previous, p2 = st.beforePrevious, sign = st.sign;
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
      const R &a = rec[(size_t)x], &b = rec[(size_t)y];
      int c = compare(a, b, k);
      // Before two other columns have been clicked, p1 and p2 can be 0, the icon column, which
      // compares equal and so decides nothing.
      if (c == 0) c = compare(a, b, p1);
      if (c == 0) c = compare(a, b, p2);
      return c * sign < 0;
    });
    st.direction = st.sign;
  } else {
    std::reverse(order.begin(), order.end());
    st.direction = -st.direction;
    // Only a repeated click flips sign, which later full sorts use. Clicking Name twice after a
    // refresh sorts it ascending, then reverses it and leaves sign at -1, so a following full sort
    // by another column is descending.
    if (k == before) st.sign = -st.sign;
  }
  // The flag is static, so a click in either list uses it up for both.
  ListSortState::force = false;
}

} // namespace

void sortColumnList(ListSortState &st, int k, const std::vector<ColumnInfo> &records,
                    std::vector<int> &order) {
  sortList(st, k, records, order, compareColumns, false);
}
void sortRowList(ListSortState &st, int k, const std::vector<RowInfoRecord> &records,
                 std::vector<int> &order, bool newestFirst) {
  sortList(st, k, records, order, compareRows, newestFirst);
}

std::string solutionHeaderText(const ProblemSnapshot &s, int solution, const ListFormat &f) {
  if (solution < 0 || solution >= (int)s.objectiveValues.size()) return "Obj=N/A yet";
  double v = s.objectiveValues[(size_t)solution];
  return v > kNotYet ? "Obj=N/A yet" : "Obj=" + fmt("%g", f.zero(v));
}

int solutionItemIcon(const ProblemSnapshot &s, int item) {
  if (item < 0 || item >= (int)s.columnOrder2.size()) return -1;
  int r = s.columnOrder2[(size_t)item];
  return r < 0 || r >= (int)s.columns.size() ? -1 : columnIcon(s.columns[(size_t)r].type);
}

std::string solutionCellText(const ProblemSnapshot &s, int item, int column, const ListFormat &f) {
  if (item < 0 || item >= (int)s.columnOrder2.size()) return std::string();
  int r = s.columnOrder2[(size_t)item];
  if (r < 0 || r >= (int)s.columns.size()) return std::string();
  const ColumnInfo &c = s.columns[(size_t)r];
  if (column == 1) return num(c.index);
  if (column == 2) return cut(c.name, f);
  // Solutions begin at column 3, so column 5 reads solutions[2]. The icon column gives a negative
  // number and ends up as an empty cell.
  int sol = column - 3;
  if (sol < 0 || sol >= (int)s.solutions.size() || r >= (int)s.solutions[(size_t)sol].size())
    return std::string();
  double v = s.solutions[(size_t)sol][(size_t)r];
  return v > kNotYet ? "N/A yet" : fmt("%g", f.zero(v));
}

void sortSolutionsList(SolutionsSortState &st, int k, const ProblemSnapshot &s,
                       std::vector<int> &order) {
  // A newly clicked column starts descending, and clicking it again switches between ascending and
  // descending.
  st.descending = k != st.lastColumn ? 1 : !st.descending;
  st.lastColumn = k;
  int n = (int)s.columns.size();
  auto valid = [&](int r) { return r >= 0 && r < n; };
  // The sort is stable and starts from the present order, so lines equal in column k keep the
  // arrangement of earlier clicks.
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    if (!valid(x) || !valid(y)) return false;
    const ColumnInfo &a = s.columns[(size_t)x], &b = s.columns[(size_t)y];
    int c;
    if (k <= 1) c = cmp(a.index, b.index);
    else if (k == 2) c = cmp(a.name, b.name);
    else {
      size_t sol = (size_t)(k - 3);
      if (sol >= s.solutions.size()) return false;
      const std::vector<double> &v = s.solutions[sol];
      // A solution stored with fewer values than there are columns is compared as kNoValue there,
      // instead of being read past its end.
      double va = (size_t)x < v.size() ? v[(size_t)x] : kNoValue;
      double vb = (size_t)y < v.size() ? v[(size_t)y] : kNoValue;
      c = cmp(va, vb);
    }
    return st.descending ? c > 0 : c < 0;
  });
}

std::string solutionsCaption(bool nBestSolutions) {
  return nBestSolutions ? "View N best solutions found by the Optimizer"
                        : "View last N solutions found by the Optimizer";
}

std::vector<SolutionsListColumn> solutionsListColumns(const ProblemSnapshot &s, const ListFormat &f) {
  std::vector<SolutionsListColumn> cols = {{"", false, 20}, {"Column", true, 50}, {"Name", true, 120}};
  for (size_t k = 0; k < s.objectiveValues.size(); ++k)
    cols.push_back({solutionHeaderText(s, (int)k, f), true, 83});
  return cols;
}

void showChangedSolutions(const ProblemSnapshot &run, ProblemSnapshot &shown) {
  // Callers may pass the same snapshot as both arguments, in which case there is nothing to copy.
  if (&run != &shown) shown = run;
  bool covers = shown.columnOrder2.size() == shown.columns.size();
  for (int r : shown.columnOrder2) covers = covers && r >= 0 && r < (int)shown.columns.size();
  // An order of the wrong length, or with a position outside the columns, is replaced by 0, 1, 2
  // and so on; otherwise the copied order stays.
  if (!covers) {
    shown.columnOrder2.resize(shown.columns.size());
    std::iota(shown.columnOrder2.begin(), shown.columnOrder2.end(), 0);
  }
  ListSortState::force = true;
}

const char *const kRowsNeedOriginalMatrix =
    "Rows cannot be shown unless\r\n\"Show original matrix\" is checked in the Options... dialog.";
const char *const kColumnsNeedOriginalMatrix =
    "Column references cannot be shown unless\r\n\"Show original matrix\" is checked in the Options... dialog.";

std::string matrixListLineText(const ProblemSnapshot &s, void *problem, bool rowList, long line,
                               bool showOriginalMatrix, const MatrixTextOptions &o) {
  if (!showOriginalMatrix) return rowList ? kRowsNeedOriginalMatrix : kColumnsNeedOriginalMatrix;
  if (!problem || line < 0) return std::string();
  if (rowList) {
    if (line == 0) return buildRowText(problem, -1, o);
    size_t k = (size_t)line - 1;
    // The cast to size_t makes a negative position huge, so this one comparison rejects both ends
    // of the range.
    if (k >= s.rowOrder.size() || (size_t)s.rowOrder[k] >= s.rows.size()) return std::string();
    return buildRowText(problem, s.rows[(size_t)s.rowOrder[k]].index, o);
  }
  if ((size_t)line >= s.columnOrder.size() || (size_t)s.columnOrder[(size_t)line] >= s.columns.size())
    return std::string();
  // The text is built from the record's own index, not the displayed line, so it stays right after
  // the list has been sorted.
  return buildColumnText(problem, s.columns[(size_t)s.columnOrder[(size_t)line]].index, o);
}

} // namespace qen
