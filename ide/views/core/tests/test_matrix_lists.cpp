/* The column, row and solutions lists of the matrix tab: cell texts of a
 * solved sample problem (afiro), the header click sorts (by value, the
 * three-level stable order, reversal on a second click, the forced sort
 * after a refresh) against std::sort oracles, and the solutions list's
 * directions and texts. */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "matrix_fixtures.h"
#include "matrix_lists.h"
#include "matrix_text.h"
#include "snapshots.h"

using namespace qen;
using namespace qen_test;

namespace {

ColumnInfo col(int i, const char *name, double value, char type = 'C') {
  ColumnInfo c;
  c.index = i;
  c.name = name;
  c.value = value;
  c.type = type;
  c.lower = 0;
  c.upper = 10;
  c.reducedCost = 0;
  return c;
}

std::vector<int> iota(size_t n) {
  std::vector<int> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

} // namespace

TEST_F(TrnsLibrary, ColumnListOfASolvedProblemSortsByValue) {
  ASSERT_EQ(TRNSreadprob(p, QEN_SAMPLES "afiro.mps", ""), 0);
  ASSERT_EQ(TRNSminim(p, ""), 0);
  SnapshotStore store(trnsAccess());
  store.captureProblem(p, 0);
  store.fetchSolution(p, false, nullptr, nullptr);
  ProblemSnapshot &s = store.snapshot;
  ASSERT_EQ(s.columns.size(), 32u);
  std::vector<double> x(32);
  TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr);
  ListSortState st;
  ListSortState::force = true;
  s.columnOrder = iota(32);
  sortColumnList(st, ColSolution, s.columns, s.columnOrder);
  std::vector<int> want = iota(32);
  std::stable_sort(want.begin(), want.end(), [&](int a, int b) { return x[(size_t)a] < x[(size_t)b]; });
  EXPECT_EQ(s.columnOrder, want);
  ListFormat f;
  for (int i = 1; i < 32; ++i)
    EXPECT_LE(std::stod(columnCellText(s, i - 1, ColSolution, f)), std::stod(columnCellText(s, i, ColSolution, f)));
  /* the same header again: the reverse order */
  sortColumnList(st, ColSolution, s.columns, s.columnOrder);
  std::vector<int> rev(want.rbegin(), want.rend());
  EXPECT_EQ(s.columnOrder, rev);
  EXPECT_EQ(columnCellText(s, 0, ColType, f), "Continuous");
  EXPECT_EQ(columnCellText(s, 32, ColName, f), "");  // one past the records: empty
  EXPECT_EQ(rowCellText(s, 0, RowName, -464.753, f), "*OBJECTIVE*");
  EXPECT_EQ(rowCellText(s, 0, RowActivity, -464.753, f), "-464.753");
}

TEST(MatrixLists, ThreeLevelStableSortAndReversal) {
  std::vector<ColumnInfo> c = {col(0, "b", 1), col(1, "a", 2), col(2, "b", 1), col(3, "a", 1), col(4, "c", 2)};
  std::vector<int> order = iota(5);
  ListSortState st;
  ListSortState::force = true;
  sortColumnList(st, ColName, c, order);  // a a b b c
  EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2, 4}));
  sortColumnList(st, ColSolution, c, order);  // by value, ties by name, then by the icon column
  EXPECT_EQ(order, (std::vector<int>{3, 0, 2, 1, 4}));
  /* a list already sorted ascending by a column is shown descending at once */
  std::vector<int> byNumber = iota(5);
  ListSortState st2;
  sortColumnList(st2, ColNumber, c, byNumber);
  EXPECT_EQ(byNumber, (std::vector<int>{4, 3, 2, 1, 0}));
  /* the same header twice: reversed, then back */
  sortColumnList(st2, ColNumber, c, byNumber);
  EXPECT_EQ(byNumber, iota(5));
  /* after a refresh the first click sorts from the problem's own order
     (all types equal: the problem's order), without it a list whose
     column is all ties counts as sorted and is reversed */
  for (bool force : {true, false}) {
    ListSortState st3;
    ListSortState::force = force;
    std::vector<int> scrambled = {4, 2, 0, 3, 1};
    sortColumnList(st3, ColType, c, scrambled);
    EXPECT_EQ(scrambled, force ? iota(5) : (std::vector<int>{1, 3, 0, 2, 4}));
    EXPECT_FALSE(ListSortState::force);
  }
}

TEST(MatrixLists, CellTextsOfTheTable) {
  ProblemSnapshot s;
  s.columns = {col(0, "longname", 2.5, 'I'), col(1, "y", -1e30, 'Z')};
  s.columns[0].reducedCost = -2e30;
  s.columns[1].reducedCost = 2e30;
  s.columnOrder = {0, 1, 2};
  RowInfoRecord r;
  r.index = 0; r.name = "lim"; r.type = 'R'; r.rhs = 10; r.range = 4; r.activity = 7; r.slack = 3; r.dual = 1e-12;
  s.rows = {r};
  s.rowOrder = {0};
  ListFormat f;
  f.zeroTolerance = 1e-9;
  struct Case {
    int item, column;
    const char *want;
  } cols[] = {{0, ColNumber, "0"},        {0, ColSolution, "2.5"},   {0, ColType, "Integer"},
              {0, ColReducedCost, "          -2e+30"},                {1, ColSolution, "N/A yet"},
              {1, ColReducedCost, "N/A yet"}, {1, ColType, "Unknown"}, {2, ColName, ""}};
  for (const Case &c : cols) EXPECT_EQ(columnCellText(s, c.item, c.column, f), c.want) << c.item << "/" << c.column;
  EXPECT_EQ(rowCellText(s, 1, RowRhs, 0, f), "[6,10]");
  EXPECT_EQ(rowCellText(s, 1, RowDual, 0, f), "0");
  EXPECT_EQ(rowCellText(s, 1, RowType, 0, f), "Range");
  EXPECT_EQ(rowItemIcon(s, 0), 14);
  EXPECT_EQ(rowItemIcon(s, 1), 4);
  EXPECT_EQ(columnItemIcon(s, 0), 2);
  EXPECT_EQ(columnItemIcon(s, 1), 6);
  ListFormat small;
  small.textBuffer = 5;
  EXPECT_EQ(columnCellText(s, 0, ColName, small), "long");
  /* bounds: the optimizer's infinity reads 1e+20, a tiny one reads 0 within
     the tolerance and itself without one */
  struct BoundCase {
    double lower, upper;
    double tolerance;
    const char *lowerText, *upperText;
  } bounds[] = {{0, 1.7976931348623157e308, 1e-13, "0", "1e+20"},
                {-1e20, 1e21, 1e-13, "-1e+20", "1e+20"},
                {-3e-14, 5, 1e-13, "0", "5"},
                {-3e-14, 5, 0, "-3e-14", "5"}};
  for (const BoundCase &b : bounds) {
    s.columns[0].lower = b.lower;
    s.columns[0].upper = b.upper;
    ListFormat t;
    t.zeroTolerance = b.tolerance;
    EXPECT_EQ(columnCellText(s, 0, ColLower, t), b.lowerText) << b.lower;
    EXPECT_EQ(columnCellText(s, 0, ColUpper, t), b.upperText) << b.upper;
  }
  /* the solutions list's icons follow its own order */
  s.columnOrder2 = {1, 0};
  EXPECT_EQ(solutionItemIcon(s, 0), 6);
  EXPECT_EQ(solutionItemIcon(s, 1), 2);
  EXPECT_EQ(solutionItemIcon(s, 2), -1);
}

TEST(SolutionsList, DirectionsAndTexts) {
  /* the caption: the N best of a matrix optimisation asked for them */
  EXPECT_EQ(solutionsCaption(true), "View N best solutions found by the Optimizer");
  EXPECT_EQ(solutionsCaption(false), "View last N solutions found by the Optimizer");
  ProblemSnapshot s;
  s.columns = {col(0, "x", 0), col(1, "y", 0), col(2, "z", 0)};
  s.solutions = {{1, 3, 2}, {5, 5, 4e30}};
  s.objectiveValues = {12, 2e30};
  s.columnOrder2 = {0, 1, 2};
  ListFormat f;
  EXPECT_EQ(solutionHeaderText(s, 0, f), "Obj=12");
  EXPECT_EQ(solutionHeaderText(s, 1, f), "Obj=N/A yet");
  EXPECT_EQ(solutionCellText(s, 2, 4, f), "N/A yet");
  EXPECT_EQ(solutionCellText(s, 1, 2, f), "y");
  SolutionsSortState st;
  sortSolutionsList(st, 3, s, s.columnOrder2);  // first click: descending
  EXPECT_EQ(s.columnOrder2, (std::vector<int>{1, 2, 0}));
  sortSolutionsList(st, 3, s, s.columnOrder2);  // second: ascending
  EXPECT_EQ(s.columnOrder2, (std::vector<int>{0, 2, 1}));
  sortSolutionsList(st, 3, s, s.columnOrder2);  // third: descending again
  EXPECT_EQ(s.columnOrder2, (std::vector<int>{1, 2, 0}));
  /* equal values keep their previous order */
  sortSolutionsList(st, 4, s, s.columnOrder2);
  EXPECT_EQ(s.columnOrder2, (std::vector<int>{2, 1, 0}));
}

/* A chosen line opens the text of the column or row shown on it (through the
   list's sorted order), and nothing of the problem while "Show original
   matrix" is off. */
TEST_F(TrnsLibrary, ChosenLineTextFollowsTheOrderAndTheOption) {
  ASSERT_EQ(TRNSreadprob(p, QEN_SAMPLES "afiro.mps", ""), 0);
  ASSERT_EQ(TRNSminim(p, ""), 0);
  SnapshotStore store(trnsAccess());
  store.captureProblem(p, 0);
  store.fetchSolution(p, false, nullptr, nullptr);
  ProblemSnapshot &s = store.snapshot;
  ASSERT_EQ(s.columns.size(), 32u);
  ASSERT_EQ(s.rows.size(), 27u);
  s.columnOrder = iota(s.columns.size());
  s.rowOrder = iota(s.rows.size());
  ListSortState cs, rs;
  ListSortState::force = true;
  sortColumnList(cs, ColSolution, s.columns, s.columnOrder);
  ListSortState::force = true;
  sortRowList(rs, RowName, s.rows, s.rowOrder);
  ASSERT_NE(s.columnOrder, iota(32));
  for (bool rowList : {false, true})
    EXPECT_EQ(matrixListLineText(s, p, rowList, 1, false),
              rowList ? kRowsNeedOriginalMatrix : kColumnsNeedOriginalMatrix);
  EXPECT_NE(std::string(kRowsNeedOriginalMatrix).find("\r\n\"Show original matrix\" is checked"), std::string::npos);
  for (long line = 0; line < 32; ++line) {
    const ColumnInfo &c = s.columns[(size_t)s.columnOrder[(size_t)line]];
    std::string t = matrixListLineText(s, p, false, line, true);
    EXPECT_EQ(t, buildColumnText(p, c.index)) << line;
    EXPECT_EQ(t.substr(0, c.name.size() + 2), c.name + "\n\n") << line;
  }
  EXPECT_EQ(matrixListLineText(s, p, true, 0, true), buildRowText(p, -1));
  for (long line = 1; line <= 27; ++line) {
    const RowInfoRecord &r = s.rows[(size_t)s.rowOrder[(size_t)line - 1]];
    std::string t = matrixListLineText(s, p, true, line, true);
    EXPECT_EQ(t.substr(0, r.name.size() + 2), r.name + "\n\n") << line;
  }
  /* rows sorted by name: the first line after the objective is the smallest name */
  std::string first = s.rows[(size_t)s.rowOrder[0]].name;
  for (const RowInfoRecord &r : s.rows) EXPECT_LE(first, r.name);
  EXPECT_EQ(matrixListLineText(s, p, false, 32, true), "");
  EXPECT_EQ(matrixListLineText(s, p, true, 28, true), "");
  EXPECT_EQ(matrixListLineText(s, nullptr, false, 0, true), "");
}

/* A model's problem holds its constraints newest first (the order its own
   LP export writes them): the row list shows them in the order the model
   made them, keeps that order among equal lines of a sort from scratch,
   and numbers each line with its row in the problem. */
TEST_F(TrnsLibrary, RowsOfAModelsProblemAreListedInTheOrderTheyWereMade) {
  TempDir dir;
  /* as the model "first := x + y >= 1; second := ...; third := ..." exports it */
  std::string lp = dir.write("order.lp", "Minimize\n x + 2 y + 3 z\nSubject To\n"
                                         "third: x + z >= 3\nsecond: y + z >= 2\nfirst: x + y >= 1\nEnd\n");
  ASSERT_EQ(TRNSreadprob(p, lp.c_str(), ""), 0);
  struct Case {
    bool newestFirst;
    std::vector<std::string> names;
    std::vector<std::string> numbers;
  } cases[] = {{true, {"first", "second", "third"}, {"2", "1", "0"}},
               {false, {"third", "second", "first"}, {"0", "1", "2"}}};
  for (const Case &c : cases) {
    SnapshotStore store(trnsAccess());
    store.captureProblem(p, 0, c.newestFirst);
    ProblemSnapshot &s = store.snapshot;
    ASSERT_EQ(s.rows.size(), 3u);
    ListFormat f;
    auto lines = [&](int column) {
      std::vector<std::string> v;
      for (int item = 1; item <= 3; ++item) v.push_back(rowCellText(s, item, column, 0, f));
      return v;
    };
    EXPECT_EQ(rowCellText(s, 0, RowName, 0, f), "*OBJECTIVE*");
    EXPECT_EQ(lines(RowName), c.names) << c.newestFirst;
    EXPECT_EQ(lines(RowNumber), c.numbers) << c.newestFirst;
    /* every row is a G row: a sort by type from scratch keeps the made order */
    ListSortState st;
    ListSortState::force = true;
    sortRowList(st, RowType, s.rows, s.rowOrder, s.rowsNewestFirst);
    EXPECT_EQ(lines(RowName), c.names) << c.newestFirst;
    /* a sort by the row number lists the problem's own order */
    ListSortState::force = true;
    sortRowList(st, RowNumber, s.rows, s.rowOrder, s.rowsNewestFirst);
    EXPECT_EQ(lines(RowName), (std::vector<std::string>{"third", "second", "first"})) << c.newestFirst;
  }
}
