/*
** An array's table content over a compiled and run model: rows of the
** existing entries, column headers and codes, cell texts and sort keys,
** hiding zero variables, and sorting by a column.
*/
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "array_content.h"
#include "compile.h"
#include "debugfixture.h"
#include "vlarray.h"
#include "vlintrospect.h"

namespace qen {
namespace {

class ArrayContent : public ModelFixture {
protected:
  void SetUp() override {
    ModelFixture::SetUp();
    load("ac", "model ac\n"
               "declarations\n"
               "  W: set of string\n"
               "  C: dynamic array(W, 1..3) of real\n"
               "  E: dynamic array(W) of integer\n"
               "  B: array(1..3) of boolean\n"
               "  x: array(1..3) of mpvar\n"
               "  c: array(1..2) of linctr\n"
               "end-declarations\n"
               "W := {\"b\", \"a\"}\n"
               "C(\"b\", 2) := 3.5; C(\"a\", 1) := -1; C(\"a\", 3) := 10\n"
               "B:: [true, false, true]\n"
               "c(1) := x(1) + 2 >= 0\n"
               "end-model\n");
    int exitcode = 0;
    ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
    ctx.model = model;
    ctx.zeroTolerance = 1e-9;
  }
  void *array(const char *name) {
    vlcell v;
    v.r = 0;
    EXPECT_EQ(TRNMfindident(model, name, &v) & 0xF000, 0x2000) << name;
    return v.p;
  }
  std::vector<std::vector<std::string>> table(const ListContent &t) {
    std::vector<std::vector<std::string>> out;
    for (int r = 0; r < t.rowCount(); ++r) {
      out.emplace_back();
      for (int c = 0; c < t.columnCount(); ++c) out.back().push_back(t.cellText(r, c));
    }
    return out;
  }
  ValueTextContext ctx;
};

/* The order of rows sorted by a column, ascending: by cellValue when the
   column's element type is 1, 2, 4, 5 or 6, else by cellText (stable);
   the oracle of the table's header sort. */
std::vector<int> sortedRows(const ListContent &content, int column) {
  std::vector<int> order(static_cast<size_t>(content.rowCount()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  int e = content.columnType(column) & 0xFFF;
  if (e == 1 || e == 2 || e == 4 || e == 5 || e == 6) {
    std::vector<double> key(order.size());
    for (int i : order) key[static_cast<size_t>(i)] = content.cellValue(i, column);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)]; });
  } else {
    std::vector<std::string> key(order.size());
    for (int i : order) key[static_cast<size_t>(i)] = content.cellText(i, column);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)]; });
  }
  return order;
}

TEST_F(ArrayContent, RowsColumnsAndCells) {
  ArrayListContent t(ctx, "C", array("C"), {"W"}, true /* kept only for variables */);
  EXPECT_TRUE(t.isLoaded());
  EXPECT_EQ(t.columnCount(), 3);
  EXPECT_EQ(table(t), (std::vector<std::vector<std::string>>{
                          {"\"b\"", "2", "3.5"}, {"\"a\"", "1", "-1"}, {"\"a\"", "3", "10"}}));
  struct Col {
    int column;
    bool ok;
    std::string header;
    int code;
  } cols[] = {{0, true, "W", ColumnString}, {1, true, "???", ColumnInteger}, {2, true, "C", ColumnValue},
              {3, false, "-", -1}, {-1, false, "-", -1}};
  for (const Col &c : cols) {
    std::string h = "-";
    int code = -1;
    EXPECT_EQ(t.columnInfo(c.column, &h, &code), c.ok) << c.column;
    EXPECT_EQ(h, c.header) << c.column;
    EXPECT_EQ(code, c.code) << c.column;
  }
  EXPECT_EQ(t.columnType(2) & 0xFFF, 2);
  EXPECT_EQ(t.columnType(3), 0);
  EXPECT_EQ(t.cellValue(1, 2), -1);
  EXPECT_EQ(t.cellValue(2, 1), 3);
  /* sorted by the value column (numbers), by the string index (texts) */
  EXPECT_EQ(sortedRows(t, 2), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(sortedRows(t, 0), (std::vector<int>{1, 2, 0}));
}

TEST_F(ArrayContent, EmptyBooleanVariablesAndConstraints) {
  ArrayListContent e(ctx, "E", array("E"), {}, false);
  EXPECT_EQ(e.rowCount(), 0);
  EXPECT_EQ(e.columnCount(), 2);
  ArrayListContent b(ctx, "B", array("B"), {}, false);
  EXPECT_EQ(table(b), (std::vector<std::vector<std::string>>{{"1", "true"}, {"2", "false"}, {"3", "true"}}));
  EXPECT_EQ(sortedRows(b, 1), (std::vector<int>{1, 0, 2}));
  ArrayListContent x(ctx, "x", array("x"), {}, false);
  EXPECT_EQ(table(x), (std::vector<std::vector<std::string>>{{"1", "0"}, {"2", "0"}, {"3", "0"}}));
  /* unsolved: every solution is 0, so hiding leaves nothing */
  ArrayListContent hidden(ctx, "x", array("x"), {}, true);
  EXPECT_EQ(hidden.rowCount(), 0);
  /* a constraint: its activity, slack and dual, the figures its text view
     lists (before a solve its solution value 2 and its activity 0 differ) */
  ArrayListContent c(ctx, "c", array("c"), {}, false);
  ASSERT_EQ(c.rowCount(), 2); /* a fixed array: every entry exists */
  EXPECT_EQ(c.columnCount(), 4);
  for (int k = 0; k < 3; ++k) {
    std::string h;
    int code = -1;
    EXPECT_TRUE(c.columnInfo(1 + k, &h, &code));
    EXPECT_EQ(h, kConstraintColumns[k]);
    EXPECT_EQ(code, ColumnValue);
  }
  EXPECT_FALSE(c.columnInfo(4, nullptr, nullptr));
  vlcell ctr;
  int pos[1] = {1};
  ASSERT_EQ(TRNMgetarrval(array("c"), pos, &ctr), 0);
  std::string listed = valueText(ctx, std::string(), ctr, 6, TextSummary);
  EXPECT_EQ(listed, "Activity: " + c.cellText(0, 1) + ", Slack: " + c.cellText(0, 2) + ", Dual: " + c.cellText(0, 3));
  EXPECT_EQ(c.cellText(0, 1), "0");
  EXPECT_NE(TRNMgetcsol(model, ctr.p), TRNMgetact(model, ctr.p));
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(std::to_string(static_cast<int>(c.cellValue(0, k))), c.cellText(0, k)) << k;
  EXPECT_EQ(csvText(c), "???,Activity,Slack,Dual\n1,0,0,0\n2,0,0,0");
}

/* A table of given cells: column 0 integers, column 1 texts. */
class CellTable : public ListContent {
public:
  CellTable(std::vector<std::string> titles, std::vector<std::vector<std::string>> cells)
      : titles_(std::move(titles)), cells_(std::move(cells)) {}
  bool columnInfo(int column, std::string *header, int *code) const override {
    if (column < 0 || column >= columnCount()) return false;
    *header = titles_[static_cast<size_t>(column)];
    *code = column == 0 ? ColumnInteger : ColumnString;
    return true;
  }
  int columnCount() const override { return static_cast<int>(titles_.size()); }
  int rowCount() const override { return static_cast<int>(cells_.size()); }
  bool isLoaded() const override { return true; }
  double cellValue(int row, int column) const override { return std::stod(cellText(row, column)); }
  std::string cellText(int row, int column) const override {
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(column)];
  }
  int columnType(int column) const override { return column == 0 ? 1 : 3; }

private:
  std::vector<std::string> titles_;
  std::vector<std::vector<std::string>> cells_;
};

TEST(TableSortTest, HeaderClicks) {
  /* numbers by value (2 before 10), texts by bytes ("B" before "a") */
  CellTable t({"n", "s"}, {{"10", "a"}, {"2", "B"}, {"2", "a"}, {"7", "B"}});
  TableSort sort;
  sort.reset(t.rowCount());
  EXPECT_EQ(sort.rows(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(sort.column(), -1);
  struct Click {
    int column;
    bool descending;
    std::vector<int> rows;
  } clicks[] = {
      {0, false, {1, 2, 3, 0}},  /* ascending; the two 2s in content order */
      {0, true, {0, 3, 1, 2}},   /* the same header again: descending, ties kept */
      {0, false, {1, 2, 3, 0}},  /* a third time: ascending */
      {0, true, {0, 3, 1, 2}},
      {1, false, {3, 1, 0, 2}},  /* another header after a descending sort: ascending, ties in the previous order */
      {1, true, {0, 2, 3, 1}},
  };
  for (const Click &c : clicks) {
    sort.click(t, c.column);
    EXPECT_EQ(sort.column(), c.column);
    EXPECT_EQ(sort.descending(), c.descending);
    EXPECT_EQ(sort.rows(), c.rows) << c.column << (c.descending ? " descending" : " ascending");
  }
}

TEST(TableSortTest, CsvText) {
  struct Case {
    CellTable table;
    std::string csv;
  } cases[] = {
      {CellTable({"n", "s"}, {{"1", "a"}, {"2", "b"}}), "n,s\n1,a\n2,b"},
      {CellTable({"n", "s"}, {}), "n,s\n"},
      {CellTable({"n"}, {{"1"}, {"2"}, {"3"}}), "n\n1\n2\n3"},
      /* texts as they are: no quoting, no escaping */
      {CellTable({"n", "s"}, {{"1", "x,y"}, {"2", "\"q\""}}), "n,s\n1,x,y\n2,\"q\""},
      {CellTable({}, {}), "\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(csvText(c.table), c.csv);
}

TEST_F(ArrayContent, CsvOfAnArrayIgnoresTheDisplayedOrder) {
  ArrayListContent t(ctx, "C", array("C"), {"W"}, false);
  EXPECT_EQ(csvText(t), "W,???,C\n\"b\",2,3.5\n\"a\",1,-1\n\"a\",3,10");
  TableSort sort;
  sort.reset(t.rowCount());
  sort.click(t, 2);
  EXPECT_EQ(sort.rows(), sortedRows(t, 2));
  sort.click(t, 2);
  EXPECT_EQ(sort.rows(), (std::vector<int>{2, 0, 1}));
}

/* The index columns are titled with the names of the index sets that the
   compile's identifier block records for the array; an index set without
   a name of its own (a range, a literal set) reads "???". */
TEST(ArrayContentTitles, IndexColumnsTitledAsTheCompileRecorded) {
  char tmpl[] = "/tmp/qenac_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  ASSERT_EQ(TRNMinit(), 0);
  std::string path = std::string(tmpl) + "/titles.vrl";
  std::ofstream(path, std::ios::binary)
      << "model titles\n"
         "declarations\n"
         "  PLANTS: set of string\n"
         "  R = 1..2\n"
         "  ship: array(PLANTS, R) of real\n"
         "  mixed: array(PLANTS, 1..3) of integer\n"
         "  plain: array({\"a\", \"b\"}) of real\n"
         "end-declarations\n"
         "PLANTS := {\"p\"}\n"
         "ship(\"p\", 1) := 1; mixed(\"p\", 2) := 4; plain(\"b\") := 2\n"
         "end-model\n";
  CompileHost host;
  ModelCompiler compiler(host);
  ASSERT_EQ(compiler.compileModel(path), CompileResult::Ok);
  ASSERT_TRUE(compiler.loadModelInformation(path));
  TRNMmodel *m = compiler.model();
  ASSERT_NE(m, nullptr);
  int exitcode = 0;
  ASSERT_EQ(TRNMrunmod(m, &exitcode, ""), 0);
  ValueTextContext ctx;
  ctx.model = m;
  struct Case {
    const char *array;
    std::vector<std::string> recorded, headers;
  } cases[] = {
      {"ship", {"PLANTS", "R"}, {"PLANTS", "R", "ship"}},
      {"mixed", {"PLANTS", ""}, {"PLANTS", "???", "mixed"}},
      {"plain", {""}, {"???", "plain"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.array);
    std::vector<std::string> sets = compiler.identifierInfo().indexSets(c.array);
    EXPECT_EQ(sets, c.recorded);
    vlcell v;
    v.r = 0;
    ASSERT_EQ(TRNMfindident(m, c.array, &v) & 0xF000, 0x2000);
    ArrayListContent t(ctx, c.array, v.p, sets, false);
    std::vector<std::string> headers;
    for (int k = 0; k < t.columnCount(); ++k) {
      std::string h;
      int code = 0;
      ASSERT_TRUE(t.columnInfo(k, &h, &code));
      headers.push_back(h);
    }
    EXPECT_EQ(headers, c.headers);
    EXPECT_EQ(t.rowCount(), 1);
  }
  EXPECT_TRUE(compiler.identifierInfo().indexSets("PLANTS").empty()); /* no array */
  compiler.unloadModel();
  std::system(("rm -rf " + std::string(tmpl)).c_str());
}

} // namespace
} // namespace qen
