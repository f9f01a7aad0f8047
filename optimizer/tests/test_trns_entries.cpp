/* A batch of matrix entries set in one TRNSchgmcoef call against the same
 * entries set one call each, batch after batch on the same two problems:
 * the same columns in the same order (TRNSgetcols and CLP's own matrix),
 * the same rows (TRNSgetrows, read before each batch so that the row copy
 * has to follow), the same entries (TRNSgetcoef) and the same solve. */
#include "support/trns_test_util.h"
#include "trns_internal.h"
#include "trns_revise.h"

#include "ClpSimplex.hpp"

#include <utility>
#include <vector>

namespace {

using Vec = std::vector<std::pair<int, double>>;

struct Change {
  int row, col;
  double value;
};

struct Batch {
  const char *what;
  std::vector<Change> changes;
};

const int kRows = 4, kCols = 6;

/* min -(x0 + ... + x5), 0 <= x <= 10, four <= rows; column 1 holds its
 * rows out of order (CLP places new entries by the order it finds),
 * columns 2 and 5 are empty. */
void load(TRNSprob p) {
  int start[kCols + 1] = {0, 2, 5, 5, 6, 8, 8}, rows[8] = {0, 2, 3, 1, 0, 1, 2, 3};
  double vals[8] = {1, 2, 1, 3, 1, 2, 1, 1}, obj[kCols] = {-1, -1, -1, -1, -1, -1};
  double rhs[kRows] = {20, 30, 25, 15}, lb[kCols] = {0, 0, 0, 0, 0, 0};
  double ub[kCols] = {10, 10, 10, 10, 10, 10};
  ASSERT_EQ(TRNSloadlp(p, "e", kCols, kRows, "LLLL", rhs, nullptr, obj, start, nullptr, rows,
                       vals, lb, ub), 0);
}

/* Columns (by == 0, TRNSgetcols) or rows (TRNSgetrows) of the whole matrix. */
std::vector<Vec> slices(TRNSprob p, int by) {
  auto get = by == 0 ? TRNSgetcols : TRNSgetrows;
  int count = by == 0 ? kCols : kRows, nz = -1;
  std::vector<int> start((size_t)count + 1);
  EXPECT_EQ(get(p, start.data(), nullptr, nullptr, 0, &nz, 0, count - 1), 0);
  std::vector<int> index((size_t)nz + 1);
  std::vector<double> value((size_t)nz + 1);
  EXPECT_EQ(get(p, start.data(), index.data(), value.data(), nz, &nz, 0, count - 1), 0);
  std::vector<Vec> out((size_t)count);
  for (int s = 0; s < count; ++s)
    for (int k = start[(size_t)s]; k < start[(size_t)s + 1]; ++k)
      out[(size_t)s].push_back({index[(size_t)k], value[(size_t)k]});
  return out;
}

/* CLP's columns in its own order. */
std::vector<Vec> clp_columns(TRNSprob p) {
  const CoinPackedMatrix *m = p->lp->matrix();
  std::vector<Vec> out((size_t)m->getNumCols());
  for (int j = 0; j < m->getNumCols(); ++j) {
    CoinBigIndex s = m->getVectorStarts()[j];
    for (CoinBigIndex k = s; k < s + m->getVectorLengths()[j]; ++k)
      out[(size_t)j].push_back({m->getIndices()[k], m->getElements()[k]});
  }
  return out;
}

std::vector<double> entries(TRNSprob p) {
  std::vector<double> out;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      double v = -1234;
      EXPECT_EQ(TRNSgetcoef(p, r, c, &v), 0);
      out.push_back(v);
    }
  return out;
}

struct Solve {
  double obj = 0;
  int iters = -1;
  std::vector<double> x = std::vector<double>(kCols);
};

Solve solve(TRNSprob p) {
  Solve s;
  EXPECT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(TRNSgetdblattrib(p, TRNS_LPOBJVAL, &s.obj), 0);
  EXPECT_EQ(TRNSgetintattrib(p, TRNS_SIMPLEXITER, &s.iters), 0);
  EXPECT_EQ(TRNSgetlpsol(p, s.x.data(), nullptr, nullptr, nullptr), 0);
  return s;
}

/* Applied in this order, each batch on the state the ones before left. */
const std::vector<Batch> &batches() {
  static const std::vector<Batch> b = {
      {"new entries in several columns, two into empty columns, one row below a column's last",
       {{2, 2, 1.5}, {0, 3, 2}, {1, 5, -1}, {2, 1, 4}, {0, 4, 3}, {3, 3, 0.5}}},
      {"existing entries changed", {{0, 0, 2}, {3, 1, -2}, {2, 4, 0.25}, {1, 5, 1}}},
      {"entries set to 0, one below the matrix tolerance, one that is not there",
       {{2, 0, 0}, {1, 1, 0}, {1, 3, 1e-12}, {3, 2, 0}}},
      {"the same place more than once: new then changed, new then removed, removed then back",
       {{1, 2, 1}, {1, 2, 3}, {3, 5, 2}, {3, 5, 0}, {0, 0, 0}, {0, 0, 4}, {2, 4, 1}, {2, 4, 5}}},
      {"an empty batch", {}},
      {"a new entry in every column, the columns from last to first",
       {{3, 5, 1}, {3, 4, 1}, {3, 3, 1}, {3, 2, 1}, {3, 1, 1}, {3, 0, 1}}},
      {"all kinds mixed, the empty column 5 emptied again",
       {{1, 5, 0}, {3, 5, 0}, {1, 0, 2}, {0, 1, 0}, {1, 1, 7}, {0, 2, -1}, {2, 2, 0}, {3, 0, 3}}},
  };
  return b;
}

class TrnsEntries : public TrnsTest {
 protected:
  TRNSprob single = nullptr;  /* takes the same entries one call each */
  void SetUp() override {
    TrnsTest::SetUp();
    ASSERT_EQ(TRNScreateprob(&single), 0);
    TRNSsetintcontrol(single, TRNS_OUTPUTLOG, 0);
  }
  void TearDown() override {
    if (single) {
      EXPECT_EQ(TRNSdestroyprob(single), 0);
    }
    TrnsTest::TearDown();
  }
};

TEST_F(TrnsEntries, BatchMatchesOneAtATime) {
  load(p);
  load(single);
  for (const Batch &b : batches()) {
    SCOPED_TRACE(b.what);
    slices(p, 1);  /* the row copy built before the change */
    slices(single, 1);
    std::vector<int> rows, cols;
    std::vector<double> vals;
    for (const Change &c : b.changes) {
      rows.push_back(c.row);
      cols.push_back(c.col);
      vals.push_back(c.value);
      ASSERT_EQ(TRNSchgmcoef(single, 1, &c.row, &c.col, &c.value), 0);
    }
    ASSERT_EQ(TRNSchgmcoef(p, (int)rows.size(), rows.data(), cols.data(), vals.data()), 0);
    EXPECT_EQ(slices(p, 0), slices(single, 0));
    EXPECT_EQ(slices(p, 1), slices(single, 1));
    EXPECT_EQ(entries(p), entries(single));
    EXPECT_EQ(clp_columns(p), clp_columns(single));
    Solve a = solve(p), s = solve(single);
    EXPECT_EQ(a.obj, s.obj);
    EXPECT_EQ(a.iters, s.iters);
    EXPECT_EQ(a.x, s.x);
  }
}

/* The contents the single changes give, written out for two batches: an
 * existing entry keeps its place, a removed one closes up, a new one (also
 * one removed and set again) goes to its column's end. */
TEST_F(TrnsEntries, BatchKeepsColumnOrder) {
  load(p);
  int rows[5] = {3, 2, 0, 0, 1}, cols[5] = {1, 1, 1, 1, 1};
  double vals[5] = {0, 6, 0, 8, 9};  /* column 1 was rows 3 1 0 */
  ASSERT_EQ(TRNSchgmcoef(p, 5, rows, cols, vals), 0);
  EXPECT_EQ(slices(p, 0)[1], (Vec{{1, 9}, {2, 6}, {0, 8}}));
  EXPECT_EQ(slices(p, 1)[0], (Vec{{0, 1}, {1, 8}}));
  EXPECT_EQ(slices(p, 1)[3], (Vec{{4, 1}}));
  int r2[2] = {3, 3}, c2[2] = {2, 5};
  double v2[2] = {4, 5};
  ASSERT_EQ(TRNSchgmcoef(p, 2, r2, c2, v2), 0);
  EXPECT_EQ(slices(p, 1)[3], (Vec{{2, 4}, {4, 1}, {5, 5}}));
}

}  // namespace
