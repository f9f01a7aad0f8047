/* The row index of the coefficients and the lookups of the placeholder
 * store of the linearization. */
#include "coef_test_util.h"

class CoefIndex : public CoefTest {};

static std::vector<int> run_of(const slp_coef_row_index &x, TSLPprob p, int r) {
  std::vector<int> out;
  for (int q = x.starts[r]; q && q <= x.count && slp_coefs(p)[x.numbers[q]].row == r; ++q)
    out.push_back(x.numbers[q]);
  return out;
}

TEST_F(CoefIndex, RowRunsInAscendingNumbers) {
  make(4, 4, "LNLL", {});
  slp_coef_row_index x;
  ASSERT_EQ(slp_coef_build_row_index(p, &x, 0), 0);  /* no coefficients: all starts 0 */
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(x.starts[r], 0);
  /* numbers 1..9: row 3 (1-based) holds 2, 5 and 9; row 2 is free */
  int rows[9] = {0, 2, 1, 3, 2, 0, 1, 3, 2}, cols[9] = {0, 0, 0, 0, 1, 1, 1, 1, 2};
  for (int k = 0; k < 9; ++k) ASSERT_EQ(add(rows[k], cols[k], "c3"), 0);
  slp_coefs(p)[6].row = slp_coefs(p)[6].col = 0;  /* a record merged away */
  for (int pass = 0; pass < 2; ++pass) {           /* rebuilt into the same record */
    ASSERT_EQ(slp_coef_build_row_index(p, &x, 0), 0);
    EXPECT_EQ(run_of(x, p, 3), (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(run_of(x, p, 1), (std::vector<int>{1}));
    EXPECT_EQ(x.starts[2], 0);                     /* the free row is left out */
    EXPECT_EQ(run_of(x, p, 4), (std::vector<int>{4, 8}));
  }
  for (int r = 0; r < 4; ++r) EXPECT_EQ(slp_items<int32_t>(p, A_RTEMP)[r], 0);
  ASSERT_EQ(slp_coef_build_row_index(p, &x, 1), 0);
  EXPECT_EQ(run_of(x, p, 2), (std::vector<int>{3, 7}));
  slp_coef_free_row_index(p, &x);
  EXPECT_EQ(x.numbers, nullptr);
  EXPECT_EQ(x.starts, nullptr);
}

class CoefPlaceholders : public CoefTest {
 protected:
  /* rows 1..n with their placeholder columns, in row-wise order */
  void store(const std::vector<std::vector<int>> &cols) {
    int n = 0;
    for (auto &r : cols) n += (int)r.size();
    ASSERT_EQ(slp_grow_to(p, D_PLACEHOLDER, (unsigned)n + 2), 0);
    ASSERT_EQ(slp_grow_to(p, D_ETYP, (unsigned)n + 2), 0);
    p->dims[D_PLACEHOLDER].used = (unsigned)n;
    int at = 1;
    slp_row *rw = slp_items<slp_row>(p, A_ROWS);
    for (size_t r = 0; r < cols.size(); ++r) {
      slp_set_row_first_placeholder(rw[r + 1], cols[r].empty() ? 0 : at);
      for (int c : cols[r]) {
        slp_items<int32_t>(p, A_PHROW)[at] = (int)r + 1;
        slp_items<int32_t>(p, A_PHCOL)[at] = c;
        slp_items<double>(p, A_PHVALUE)[at] = 0;
        ++at;
      }
    }
  }
};

TEST_F(CoefPlaceholders, SearchAndAccumulateByRowAndColumn) {
  make(6, 4, "LLLL", {});
  EXPECT_EQ(slp_coef_has_placeholder(p, 1, 1), 0);  /* before construction */
  store({{1, 3, 5}, {}, {2}, {1, 4, 6}});
  struct { int r, c, pos; } cases[] = {
      {1, 1, 1}, {1, 3, 2}, {1, 5, 3}, {1, 2, 0}, {1, 6, 0}, {1, 0, 0},
      {3, 2, 4}, {3, 1, 0}, {3, 3, 0},
      {4, 1, 5}, {4, 6, 7}, {4, 5, 0}, {4, 7, 0},  /* the last row's run ends at N */
      {2, 3, 0},                                   /* an empty run */
  };
  for (auto &k : cases) {
    EXPECT_EQ(slp_coef_find_position(p, k.r, k.c), k.pos ? k.pos + 1 : 0) << k.r << "," << k.c;
    EXPECT_EQ(slp_coef_has_placeholder(p, k.r, k.c), k.pos ? 1 : 0) << k.r << "," << k.c;
  }
  EXPECT_EQ(slp_coef_add_to_placeholder(p, 4, 6, 2.5, 0x80), 0);
  EXPECT_EQ(slp_coef_add_to_placeholder(p, 4, 6, 1.0, 0), 0);
  EXPECT_EQ(slp_items<double>(p, A_PHVALUE)[7], 3.5);
  EXPECT_EQ(slp_items<unsigned char>(p, A_ETYP)[7], 0x80);
  msgs.clear();
  EXPECT_EQ(slp_coef_add_to_placeholder(p, 3, 5, 1.0, 0x80), 32);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, "Tarnel-SLP error: binary search failed");
  for (int k = 1; k <= 6; ++k)
    EXPECT_EQ(slp_items<double>(p, A_PHVALUE)[k], 0.0) << k;
}

/* A row followed by rows without placeholders: the run is not cut to one
 * position, and a search for a column above the run's last never reads
 * beyond the store (the next row's first position 0 once made the upper
 * bound wrap). */
TEST_F(CoefPlaceholders, RunBeforeEmptyRowsStaysInsideTheStore) {
  make(6, 4, "LLLL", {});
  store({{2, 4, 6}, {}, {}, {1}});
  EXPECT_EQ(slp_coef_find_position(p, 1, 6), 4);
  EXPECT_EQ(slp_coef_find_position(p, 1, 4), 3);
  EXPECT_EQ(slp_coef_find_position(p, 1, 9), 0);
  EXPECT_EQ(slp_coef_find_position(p, 1, 1), 0);
  /* an empty row that holds the next row's first position finds nothing */
  slp_set_row_first_placeholder(slp_items<slp_row>(p, A_ROWS)[2], 4);
  EXPECT_EQ(slp_coef_find_position(p, 2, 1), 0);
  EXPECT_EQ(slp_coef_find_position(p, 4, 1), 5);
  store({{2, 4, 6}, {}, {}, {}});
  EXPECT_EQ(slp_coef_find_position(p, 1, 6), 4);
  EXPECT_EQ(slp_coef_has_placeholder(p, 1, 6), 1);
  EXPECT_EQ(slp_coef_find_position(p, 1, 7), 0);
}
