/* The matrix tab's views on real problem files: the statistics by decade
 * and the density grid of afiro against an independent reading of its MPS
 * file, the sketch table and its limits, the scaling histogram's bars, the
 * matrix picture's pixels, the coefficient table and the row and column
 * texts, the IIS listing and its files read back by the optimizer library
 * (the LP form also by glpsol). */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "histograms.h"
#include "iis_view.h"
#include "matrix_fixtures.h"
#include "matrix_lists.h"
#include "matrix_text.h"
#include "matrix_view.h"
#include "sketch.h"
#include "snapshots.h"

using namespace qen;
using namespace qen_test;

namespace {

// Each test holds the problem twice: as p, read by the optimizer library, and as afiro, parsed
// separately by readMps. Expected values come from afiro, so a view is not checked against numbers
// from the library it reads.
class MatrixViews : public TrnsLibrary {
protected:
  MpsEntries afiro;
  void SetUp() override {
    // The base set-up has to come first, because the read on the next line already uses p.
    TrnsLibrary::SetUp();
    ASSERT_EQ(TRNSreadprob(p, QEN_SAMPLES "afiro.mps", ""), 0);
    afiro = readMps(QEN_SAMPLES "afiro.mps");
    // The tests below write 27 and 32 as plain numbers. A fatal failure here makes gtest skip the
    // test body, so those loops do not run on a problem of another size.
    ASSERT_EQ(afiro.rows.size(), 27u);
    ASSERT_EQ(afiro.cols.size(), 32u);
  }
};

// Floor, not a plain cast, is needed for values below 1: 0.05 has the logarithm -1.3 and belongs
// to decade -2, while a cast would give -1. The value must not be zero, since its logarithm is not
// finite.
int decade(double v) { return (int)std::floor(std::log10(std::fabs(v))); }

} // namespace

TEST_F(MatrixViews, StatisticsByDecadeAgreeWithTheFile) {
  MatrixStatistics s;
  computeMatrixStatistics(trnsAccess(), p, &s);
  ASSERT_EQ(s.computed, 1);
  struct Kind {
    const char *what;
    // A reference, so the vector named in the table has to outlive it; this is why the
    // coefficients are first copied into a local vector.
    const std::vector<double> &values;
    const int *decades;
    double mn, mx;
  };
  std::vector<double> coefs;
  for (auto &e : afiro.coefs) coefs.push_back(e.second);
  Kind kinds[] = {{"coefficients", coefs, s.coefDecades, s.minCoef, s.maxCoef},
                  {"right-hand sides", afiro.rhs, s.rhsDecades, s.minRhs, s.maxRhs},
                  {"objective", afiro.objCoefs, s.objDecades, s.minObj, s.maxObj}};
  for (const Kind &k : kinds) {
    SCOPED_TRACE(k.what);
    // Bin b counts the decade b - 20, so the 41 bins cover decades -20 to 20: 0.05 goes to bin 18
    // and 3 to bin 20.
    int want[41] = {};
    double mn = 1e300, mx = -1e300;
    for (double v : k.values) {
      // Values this small are left out of both the counts and the minimum; this also keeps zeros
      // away from the logarithm in decade().
      if (std::fabs(v) <= 1e-16) continue;
      ++want[decade(v) + 20];
      mn = std::min(mn, std::fabs(v));
      mx = std::max(mx, std::fabs(v));
    }
    // Empty bins are compared too, so a value counted in the wrong decade shows up even when the
    // total is right.
    for (int b = 0; b < 41; ++b) EXPECT_EQ(k.decades[b], want[b]) << "bin " << b;
    EXPECT_DOUBLE_EQ(k.mn, mn);
    EXPECT_DOUBLE_EQ(k.mx, mx);
  }
  /* no BOUNDS section: every upper bound is infinite (1e20, the top bin),
     the lower bounds 0 are not counted */
  EXPECT_EQ(s.boundDecades[40], 32);
  int others = 0;
  for (int b = 0; b < 40; ++b) others += s.boundDecades[b];
  EXPECT_EQ(others, 0);
}

TEST_F(MatrixViews, DensityGridSpreadsEachColumnOverItsOwnBand) {
  DensityGrid g;
  ASSERT_TRUE(buildDensityGrid(p, 32, 27, RowPlacement(), &g));
  ASSERT_TRUE(g.exists());
  std::map<std::pair<int, int>, std::pair<int, int>> want;  // band -> (total, negative)
  for (auto &e : afiro.coefs) {
    // Keys are (column, row), and the grid has 300 bands each way whatever the matrix size. A
    // column is 300/32 = 9.375 bands wide and is placed at its first one: column 1 in band 9,
    // column 2 in band 18. Row 1 goes to band 11.
    int cb = (int)std::floor(e.first.first / (32.0 / 300)), rb = (int)std::floor(e.first.second / (27.0 / 300));
    auto &w = want[{cb, rb}];
    ++w.first;
    w.second += e.second < 0;
  }
  uint32_t total = 0;
  std::set<int> usedBands;
  for (int cb = 0; cb < 300; ++cb)
    for (int rb = 0; rb < 300; ++rb) {
      const DensityCell &c = g.at(cb, rb);
      total += c.total;
      auto it = want.find({cb, rb});
      // A band without an entry in the expected map must be empty in the grid as well, so stray
      // counts between the columns fail.
      int t = it == want.end() ? 0 : it->second.first, n = it == want.end() ? 0 : it->second.second;
      ASSERT_EQ((int)c.total, t) << cb << "," << rb;
      ASSERT_EQ((int)c.negative, n);
      ASSERT_EQ(c.negative + c.nonNegative, c.total);
      if (c.total) usedBands.insert(cb);
    }
  EXPECT_EQ(total, afiro.coefs.size());
  EXPECT_EQ(usedBands.size(), 32u);  // one band per column, empty bands between
  // A matrix without rows is refused, whereas a null problem with a valid size succeeds and gives
  // a grid of 300 x 300 = 90000 cells.
  EXPECT_FALSE(buildDensityGrid(p, 32, 0, RowPlacement(), &g));
  DensityGrid empty;
  EXPECT_TRUE(buildDensityGrid(nullptr, 5, 5, RowPlacement(), &empty));
  EXPECT_EQ(empty.cells.size(), 90000u);
}

TEST_F(MatrixViews, SketchTableOfNameGroupsAndItsLimits) {
  SnapshotStore store(trnsAccess());
  // Set before the capture, because the table is built from the summary that the store holds
  // afterwards.
  store.sketchMatrix = true;
  store.captureProblem(p, 0);
  SketchTable t;
  t.rebuild(store.summary);
  ASSERT_TRUE(t.tableShown()) << t.message();
  const MatrixBlockSummary &s = store.summary;
  // Three leading columns, one for each column group, then a closing column one unit wide. Group g
  // is therefore shown in column 3 + g, an offset used by the loops and header checks below.
  ASSERT_EQ((int)t.columns().size(), 3 + (int)s.columnGroups.size() + 1);
  EXPECT_EQ(std::string(t.columns()[2].header), "Constraints   \\   Variables");
  EXPECT_EQ(t.columns().back().width, 1);
  EXPECT_EQ(t.lineCount(), (int)s.rowGroups.size() + 1);
  EXPECT_EQ(t.cellText(0, 2), "*OBJECTIVE*");
  EXPECT_EQ(t.lineIcon(0), 14);
  /* every block count shown sums to the matrix and objective nonzeros */
  long sum = 0;
  for (int line = 0; line < t.lineCount(); ++line)
    for (int c = 3; c < 3 + (int)s.columnGroups.size(); ++c) {
      std::string v = t.cellText(line, c);
      // A block without nonzeros is shown as an empty text, not as "0". The test is also needed
      // because std::stol throws on an empty string.
      if (!v.empty()) {
        EXPECT_NE(v, "0");
        sum += std::stol(v);
      }
    }
  EXPECT_EQ(sum, (long)(afiro.coefs.size() + afiro.objCoefs.size()));
  // Searching a line or header gives the group's shown name; the objective line and the corner
  // header stand for no group and give an empty text.
  EXPECT_EQ(t.lineSearch(1), groupShownName(s.rowGroups[0].text));
  EXPECT_EQ(t.headerSearch(3), groupShownName(s.columnGroups[0].text));
  EXPECT_EQ(t.lineSearch(0), "");
  EXPECT_EQ(t.headerSearch(2), "");

  // Both limits are inclusive: 1000 row groups and 200 column groups are still shown, one more of
  // either is an error. Without row groups there is a message too, even if column groups exist.
  struct Limit {
    int rowGroups, colGroups;
    const char *message;
  } limits[] = {{1000, 200, ""},
                {1001, 200, "Error: too many unique constraint names."},
                {1000, 201, "Error: too many unique variable names."},
                {0, 3, "No info yet"}};
  for (const Limit &l : limits) {
    MatrixBlockSummary m;
    m.rowGroups.resize((size_t)l.rowGroups, GroupEntry{"R", 'L', 1});
    m.columnGroups.resize((size_t)l.colGroups, GroupEntry{"C", 'C', 1});
    // The same table is rebuilt for each case, so a rebuild must replace the message and lines
    // left by the one before.
    t.rebuild(m);
    EXPECT_EQ(t.message(), l.message);
    // A table that shows a message reports 10 lines whatever the group counts; otherwise it has
    // the objective line plus the groups, 1001 in the first case.
    EXPECT_EQ(t.lineCount(), *l.message ? 10 : l.rowGroups + 1);
  }
}

TEST(Histograms, BarsByDecadeAndColour) {
  MatrixStatistics s;
  s.computed = 1;
  s.coefDecades[20] = 1;     // [1e0,1e1): one value, a bar of length 0
  s.coefDecades[18] = 1000;  // [1e-2,1e-1): 3 factors of ten, 90 pixels
  s.rhsDecades[40] = 5;      // [1e20,1e21): the top row
  s.objDecades[22] = 7;      // not included
  s.minCoef = 0.05;
  s.maxCoef = 3;
  s.minRhs = 1e20;
  s.maxRhs = 1e20;
  HistogramInclude inc;  // coefficients and right-hand sides
  HistogramLayout L = layoutHistogram(&s, 1, inc, 400, 500);
  // The bars come from the highest decade down, not kind by kind: the right-hand side in bin 40
  // precedes the coefficients in bins 20 and 18.
  ASSERT_EQ(L.bars.size(), 3u);
  struct Want {
    // A bar is 30 pixels long for each factor of ten in its count, cut to a whole number: 5 values
    // give 20.97, so 20. Red and green add up to 255 in the three bars, from pure green at bin 20
    // to pure red at bin 40.
    int bin, len, red, green, count;
  } want[] = {{40, (int)(30 * std::log10(5.0)), 255, 0, 5}, {20, 0, 0, 255, 1}, {18, 90, 40, 215, 1000}};
  for (size_t i = 0; i < 3; ++i) {
    const HistogramBar &b = L.bars[i];
    EXPECT_EQ(b.bin, want[i].bin);
    EXPECT_EQ(b.left, 65);
    EXPECT_EQ(b.right - b.left, want[i].len);
    // Each bin has a row 12 pixels high with bin 40 at the top: in a height of 500, bin 40 starts
    // at 44, bin 20 at 284 and bin 18 at 308.
    EXPECT_EQ(b.top, 500 - 456 + (40 - b.bin) * 12);
    EXPECT_EQ(b.red, want[i].red);
    EXPECT_EQ(b.green, want[i].green);
    EXPECT_EQ(b.count, want[i].count);
  }
  auto hasText = [&](const HistogramLayout &l, const std::string &t) {
    for (auto &x : l.texts)
      if (x.text == t) return true;
    return false;
  };
  EXPECT_TRUE(hasText(L, "Presolved"));
  EXPECT_TRUE(hasText(L, "0.05"));
  EXPECT_TRUE(hasText(L, "1e+20"));
  EXPECT_TRUE(hasText(L, "[1e20,1e21)"));
  EXPECT_FALSE(hasText(L, "[1e-16,1e-15)"));  // bins 0..4 are not drawn
  HistogramInclude none;
  // The objective is already off by default, so clearing these two leaves nothing included; the
  // smallest and largest values must then vanish from the texts along with the bars.
  none.kinds[0] = none.kinds[1] = false;
  HistogramLayout N = layoutHistogram(&s, 0, none, 400, 500);
  EXPECT_TRUE(N.bars.empty());
  EXPECT_FALSE(hasText(N, "0.05"));
  // Statistics whose computed flag was not set give no bars, and a null pointer is accepted too:
  // the layout still has its nine lines.
  MatrixStatistics notYet;
  EXPECT_TRUE(layoutHistogram(&notYet, 0, inc, 400, 500).bars.empty());
  EXPECT_EQ(layoutHistogram(nullptr, 0, inc, 400, 500).lines.size(), 9u);
}

TEST_F(MatrixViews, PictureShowsEachNonzeroWhereTheFilePutsIt) {
  MatrixPicture pic;
  pic.setProblem(p, 0);
  EXPECT_EQ(pic.rows(), 27);
  EXPECT_EQ(pic.columns(), 32);
  const int W = 320, H = 270;  // 10 x 10 pixels a cell
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(pic.render(W, H, &rgb));
  EXPECT_FALSE(pic.dirty);
  std::map<std::pair<int, int>, double> at;
  for (auto &e : afiro.coefs) at[e.first] = e.second;
  for (int c = 0; c < 32; ++c)
    for (int r = 0; r < 27; ++r) {
      // Samples the middle of the cell, clear of its edges, at three bytes a pixel with row 0 at
      // the top. Column 1, row 2 is pixel (15, 25), at byte (25 * 320 + 15) * 3 = 24045.
      const uint8_t *px = &rgb[((size_t)(r * 10 + 5) * W + (size_t)(c * 10 + 5)) * 3];
      auto it = at.find({c, r});
      uint8_t want[3] = {0xFF, 0xFF, 0xFF};
      if (it != at.end()) {
        // Only the sign picks the colour: negative is pure red, positive pure blue, whatever the
        // size. Cells without a nonzero stay white.
        want[0] = it->second < 0 ? 255 : 0;
        want[1] = 0;
        want[2] = it->second < 0 ? 0 : 255;
      }
      ASSERT_EQ(px[0], want[0]) << c << "," << r;
      ASSERT_EQ(px[1], want[1]);
      ASSERT_EQ(px[2], want[2]);
    }
  /* zoom to the top-left quarter: 16 columns and 14 rows (rounded) */
  pic.zoomToPixels(PixelRect{0, 0, W / 2, H / 2}, PixelRect{0, 0, W, H});
  // The last column and row are exclusive ends. Half the height is 135 pixels, or 13.5 rows, which
  // rounds to 14.
  EXPECT_EQ(pic.firstCol, 0);
  EXPECT_EQ(pic.lastCol, 16);
  EXPECT_EQ(pic.lastRow, 14);
  EXPECT_TRUE(pic.dirty);
  // Five steps zoom out further than needed, so the window must stop at the whole matrix rather
  // than grow past it.
  for (int i = 0; i < 5; ++i) pic.wheel(-120, PixelRect{0, 0, W, H});
  EXPECT_EQ(pic.firstCol, 0);
  EXPECT_EQ(pic.firstRow, 0);
  EXPECT_EQ(pic.lastCol, 32);
  EXPECT_EQ(pic.lastRow, 27);
  /* a pan moves the window with the mouse and stops at the matrix's edge */
  pic.zoomToPixels(PixelRect{0, 0, W / 2, H / 2}, PixelRect{0, 0, W, H});
  // The zoom has just set the flag; clearing it lets the check below prove that the pan sets it by
  // itself.
  pic.dirty = false;
  // With 16 columns over 320 pixels a column is 20 pixels wide, so 80 pixels move the window by 4
  // columns, from 0..16 to 4..20.
  pic.pan(-W / 4, 0, PixelRect{0, 0, W, H});  // mouse left: the content follows, later columns
  EXPECT_EQ(pic.firstCol, 4);
  EXPECT_EQ(pic.lastCol, 20);
  EXPECT_TRUE(pic.dirty);
  pic.pan(W * 10, H * 10, PixelRect{0, 0, W, H});
  EXPECT_EQ(pic.firstCol, 0);
  EXPECT_EQ(pic.firstRow, 0);
  // Stopping at the edge shifts the window back without shrinking it: it keeps its 16 columns.
  EXPECT_EQ(pic.lastCol - pic.firstCol, 16);
  pic.pan(-W * 10, -H * 10, PixelRect{0, 0, W, H});
  EXPECT_EQ(pic.lastCol, 32);
  EXPECT_EQ(pic.lastRow, 27);
  pic.zoomAll();
  EXPECT_LT(pic.minCoef, 0);
  EXPECT_GT(pic.maxCoef, 0);
  EXPECT_FALSE(pic.render(0, 10, &rgb));
}

/* afiro's rows taken as a model's (newest first): the picture, its table,
   its row axis and the density grid place row r at position 26 - r, the
   made order the row list shows; the presolved view keeps the held order. */
TEST_F(MatrixViews, AModelsRowsArePlacedInTheOrderTheyWereMade) {
  const int W = 320, H = 270;  // 10 x 10 pixels a cell
  std::map<std::pair<int, int>, double> at;
  for (auto &e : afiro.coefs) at[e.first] = e.second;
  struct Case {
    int kind;
    bool newestFirst;
    // Gives the position where a held row is expected. With 27 rows the newest-first order maps
    // row 0 to position 26 and row 26 to position 0.
    int (*positionOf)(int row);
  } cases[] = {{0, true, [](int r) { return 26 - r; }},
               {0, false, [](int r) { return r; }},
               {1, true, [](int r) { return r; }}};
  for (const Case &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.newestFirst ? ", newest first" : ", as held"));
    MatrixPicture pic;
    pic.setProblem(p, c.kind);
    pic.dirty = false;
    pic.setRowsNewestFirst(c.newestFirst);
    // The flag follows the setting, not the resulting order: the presolved case turns it on and
    // becomes dirty although its rows stay where they are.
    EXPECT_EQ(pic.dirty, c.newestFirst);
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(pic.render(W, H, &rgb));
    for (int col = 0; col < 32; ++col)
      for (int r = 0; r < 27; ++r) {
        const uint8_t *px = &rgb[((size_t)(c.positionOf(r) * 10 + 5) * W + (size_t)(col * 10 + 5)) * 3];
        auto it = at.find({col, r});
        uint8_t want[3] = {0xFF, 0xFF, 0xFF};
        if (it != at.end()) {
          want[0] = it->second < 0 ? 255 : 0;
          want[1] = 0;
          want[2] = it->second < 0 ? 0 : 255;
        }
        for (int k = 0; k < 3; ++k) ASSERT_EQ(px[k], want[k]) << col << "," << r;
      }
    /* the table from position 20: its labels name each row by its number */
    MatrixTable t;
    t.originRow = 20;
    fetchMatrixTable(p, pic.rowPlacement(), &t);
    // From position 20 only 27 - 20 = 7 rows remain. Newest first, these are rows 6 down to 0.
    ASSERT_EQ(t.rowsFetched, 7);
    for (int i = 0; i < 7; ++i) {
      // rowAt goes from position to row, the reverse of positionOf; the next line checks that the
      // two agree.
      int row = pic.rowPlacement().rowAt(20 + i);
      ASSERT_EQ(c.positionOf(row), 20 + i);
      EXPECT_EQ(t.rowLabels[(size_t)i], std::to_string(row) + ", " + afiro.rows[(size_t)row]);
      for (int col = 0; col < 32; ++col) {
        auto it = at.find({col, row});
        // The table is indexed by fetched line, not by row number, so line i is compared with the
        // file's entries for the row placed there.
        ASSERT_EQ(t.value(i, col), it == at.end() ? 0.0 : it->second) << i << "," << col;
      }
    }
    /* the row axis: ticks 0, 10, 20 naming the row placed below each */
    std::vector<AxisLabel> axis = pic.rowAxisLabels();
    ASSERT_EQ(axis.size(), 3u);
    for (const AxisLabel &l : axis) {
      // Newest first, the ticks at 0, 10 and 20 name rows 26, 16 and 6.
      int row = pic.rowPlacement().rowAt((int)l.at);
      EXPECT_EQ(c.positionOf(row), (int)l.at);
      EXPECT_EQ(l.text, std::to_string(row));
    }
    // The end label is the row count, which continues the numbering only when rows are in held
    // order; otherwise it is left empty.
    EXPECT_EQ(pic.rowAxisEnd(), pic.rowPlacement().asHeld() ? "27" : "");
    /* the density grid over the same placement */
    DensityGrid g;
    ASSERT_TRUE(buildDensityGrid(p, 32, 27, pic.rowPlacement(), &g));
    for (auto &e : afiro.coefs) {
      int cb = (int)std::floor(e.first.first / (32.0 / 300));
      int rb = (int)std::floor(c.positionOf(e.first.second) / (27.0 / 300));
      ASSERT_GT(g.at(cb, rb).total, 0u) << e.first.first << "," << e.first.second;
    }
  }
}

// Uses no fixture, so it starts the library, creates its own problem and releases both in reverse
// order at the end.
TEST(MatrixPictureOneCell, FillsThePicture) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  char type = 'L';
  double rhs = 1, obj = 1, lb = 0, ub = 1, v = -2;
  // Column starts have one entry more than there are columns: the last marks the end of the
  // elements, so no separate column lengths are passed.
  int start[2] = {0, 1}, idx = 0;
  ASSERT_EQ(TRNSloadlp(q, "one", 1, 1, &type, &rhs, nullptr, &obj, start, nullptr, &idx, &v, &lb, &ub), 0);
  MatrixPicture pic;
  pic.setProblem(q, 1);
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(pic.render(7, 5, &rgb));
  // The size 7 x 5 is no multiple of anything in the matrix, yet the single negative cell must
  // colour each pixel red, with no white rim.
  for (size_t i = 0; i < rgb.size(); i += 3) {
    EXPECT_EQ(rgb[i], 255);
    EXPECT_EQ(rgb[i + 2], 0);
  }
  // The problem was loaded without names, so the tip shows R1 and C1, counted from 1, beside row
  // and column numbers counted from 0.
  EXPECT_EQ(matrixCellTip(q, 1, 0, 0, nullptr),
            "ROW #: 0\nRow name: R1\nVariables: 1\nRight hand side: 1\n\n"
            "COLUMN #: 0\nColumn name: C1\nConstraints: 1\nLower bound: 0\nUpper bound: 1");
  TRNSdestroyprob(q);
  TRNSfree();
}

TEST(MatrixTicks, PowersOfTenWithinTheRange) {
  struct Case {
    double lo, hi;
    std::vector<double> want;
  } cases[] = {{0, 27, {0, 10, 20}}, {0, 5, {0, 1, 2, 3, 4, 5}}, {3, 7, {3, 4, 5, 6, 7}}, {0, 0, {}}};
  // The step shrinks until several ticks fit: 0..27 steps by 10, 0..5 by 1 and 0..1000 by 100.
  // Ticks start at the lower end when it falls on a step, and an empty range has none.
  for (const Case &c : cases) EXPECT_EQ(matrixTicks(c.lo, c.hi), c.want) << c.lo << ".." << c.hi;
  EXPECT_EQ(matrixTicks(0, 1000).size(), 11u);  // step 100
}

TEST_F(MatrixViews, CoefficientTableAndTexts) {
  MatrixTable t;
  t.originRow = 0;
  t.originCol = 0;
  fetchMatrixTable(p, RowPlacement(), &t);
  EXPECT_EQ(t.rowsFetched, 27);
  EXPECT_EQ(t.colsFetched, 32);
  // value() takes the row first, while the file's keys hold the column first, hence the swapped
  // order.
  for (auto &e : afiro.coefs) ASSERT_EQ(t.value(e.first.second, e.first.first), e.second);
  EXPECT_EQ(t.rowLabels[0], "0, " + afiro.rows[0]);
  EXPECT_EQ(t.colNames[0], afiro.cols[0]);
  t.originRow = 500;  // clamped to the last row
  fetchMatrixTable(p, RowPlacement(), &t);
  EXPECT_EQ(t.originRow, 26);
  EXPECT_EQ(t.rowsFetched, 1);

  std::string col = buildColumnText(p, 0);
  EXPECT_EQ(col.substr(0, afiro.cols[0].size() + 2), afiro.cols[0] + "\n\n");
  int listed = 0;
  for (auto &e : afiro.coefs) listed += e.first.first == 0;
  size_t lines = 0;
  for (char c : col) lines += c == '\n';
  // Four line breaks belong to the fixed part of the text, and each nonzero of the column adds one
  // line.
  EXPECT_EQ(lines, 4u + (size_t)listed);
  // Column 32 is one past the last and gives an empty text; for rows, -1 is no error but means the
  // objective.
  EXPECT_EQ(buildColumnText(p, 32), "");
  EXPECT_NE(buildRowText(p, -1).find("*OBJECTIVE*\n\n"), std::string::npos);
}

TEST(MatrixText, TermsSensesAndLimits) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  TempDir dir;
  std::string lp = dir.write("t.lp",
                             "Minimize\n obj: x + y + z + a + b + c + d + e + f + g + h + k\n"
                             "Subject To\n r: 2 x - y + z >= 3\n s: - x - 2.5 y <= 1\n"
                             " t: 6 <= x + 1.0000001 y <= 10\nEnd\n");
  ASSERT_EQ(TRNSreadprob(q, lp.c_str(), ""), 0);
  EXPECT_EQ(buildRowText(q, 0), "r\n\n2*x - y + z >= 3");
  EXPECT_EQ(buildRowText(q, 1), "s\n\n-x - 2.5*y <= 1");
  // The coefficient 1.0000001 is shown as 1 and so dropped like any unit coefficient; a row with
  // two limits is written as an interval.
  EXPECT_EQ(buildRowText(q, 2), "t\n\nx + y in [6,10]");
  /* twelve objective columns: line breaks after the 5th and the 10th */
  EXPECT_EQ(buildRowText(q, -1), "*OBJECTIVE*\n\nx + y + z + a + b\n + c + d + e + f + g\n + h + k");
  int waits = 0;
  MatrixTextOptions o;
  o.wait = [&](const char *) { ++waits; };
  buildRowText(q, 0, o);
  // A short row is built without calling the wait callback, unlike the long columns in the next
  // test.
  EXPECT_EQ(waits, 0);
  TRNSdestroyprob(q);
  TRNSfree();
}

TEST(MatrixText, LongColumnsAreRefusedAboveTwentyThousand) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  // The limit is inclusive: 20,000 references are still listed, one line each, and 20,001 give the
  // refusal instead.
  for (int n : {20000, 20001}) {
    TRNSprob q;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    std::vector<char> type((size_t)n, 'L');
    std::vector<double> rhs((size_t)n, 1), val((size_t)n, 1), obj{1}, lb{0}, ub{1};
    std::vector<int> idx((size_t)n), start{0, n};
    for (int i = 0; i < n; ++i) idx[(size_t)i] = i;
    ASSERT_EQ(TRNSloadlp(q, "long", 1, n, type.data(), rhs.data(), nullptr, obj.data(), start.data(), nullptr,
                         idx.data(), val.data(), lb.data(), ub.data()), 0);
    std::string waited;
    MatrixTextOptions o;
    o.wait = [&](const char *w) { waited = w; };
    std::string t = buildColumnText(q, 0, o);
    // The wait text is announced in both cases, so also before a refusal.
    EXPECT_EQ(waited, "Getting column references...");
    if (n == 20001) EXPECT_EQ(t, "Cannot display columns with more than 20,000 references here.");
    else EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 4 + n);
    /* the column list's chosen line builds the same text, its wait included */
    SnapshotStore store(trnsAccess());
    store.captureProblem(q, 0);
    // Cleared so that the check below sees the wait of the list's own call, not the one left from
    // buildColumnText.
    waited.clear();
    EXPECT_EQ(matrixListLineText(store.snapshot, q, false, 0, true, o), t);
    EXPECT_EQ(waited, "Getting column references...");
    TRNSdestroyprob(q);
  }
  TRNSfree();
}

TEST(IisView, ListingAndFilesOfTheOptimizersIis) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  TempDir dir;
  TRNSprob q;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  // The problem's file name matters later: the IIS files are written beside it as bad_iis_1 with
  // the format's extension.
  ASSERT_EQ(TRNSreadprob(q, dir.write("bad.lp", infeasibleLp()).c_str(), ""), 0);
  ASSERT_EQ(TRNSminim(q, ""), 0);
  IisData d;
  EXPECT_EQ(analyseIis(q, &d), "Infeasibility analysis complete.");
  ASSERT_EQ(d.count(), 1);
  const IisSubset &s = d.subsets[0];
  EXPECT_EQ(s.rowNames, (std::vector<std::string>{"r1", "r2", "r3"}));
  // Two lines besides the subset's members, then one for each of its three rows and each of its
  // columns.
  EXPECT_EQ(d.lines, 2 + 3 + (int)s.cols.size());
  IisListing L = layoutIisListing(d, true, 100);
  std::vector<std::string> shown;
  for (auto &t : L.texts) shown.push_back(t.text);
  auto has = [&](const std::string &x) { return std::find(shown.begin(), shown.end(), x) != shown.end(); };
  EXPECT_TRUE(has("IIS Number 1:"));
  EXPECT_TRUE(has("r1"));
  EXPECT_TRUE(has("GE"));
  EXPECT_TRUE(has("4.000000e+00"));
  // Collapsed, the listing shrinks to a single text.
  EXPECT_EQ(layoutIisListing(d, false, 100).texts.size(), 1u);

  /* files: status texts by formats and count; read back by the library */
  struct Case {
    IisFormats f;
    const char *status;
    std::vector<std::string> files;
  } cases[] = {{{0, false, false}, "Select a format to write the IIS to disk.", {}},
               {{1, false, false}, "IIS file written to disk.", {"bad_iis_1.mps"}},
               {{2, true, true}, "IIS files written to disk.", {"bad_iis_1.mps", "bad_iis_1.lp", "bad_iis_1.csv"}}};
  for (const Case &c : cases) {
    // Removes the files of the case before, so a file left from it cannot pass for one written
    // now. The last case's files stay, and the glpsol check below reads its LP file.
    std::system(("rm -f " + dir.path + "/bad_iis_*").c_str());
    EXPECT_EQ(writeIisFiles(q, 1, c.f), c.status);
    for (const std::string &f : c.files) {
      std::string path = dir.path + "/" + f, text = slurp(path);
      ASSERT_FALSE(text.empty()) << f;
      if (f.find(".csv") != std::string::npos) {
        EXPECT_EQ(text.substr(0, text.find('\n')), "Name,Type,Sense,Bound,Dual");
        // The CSV form is a listing, not a problem the library could read, so only its header line
        // is checked.
        continue;
      }
      // Hexadecimal numbers may appear only in the MPS file written with mat set to 2; the LP file
      // of the same case must have none.
      EXPECT_EQ(text.find("0x") != std::string::npos, c.f.mat == 2 && f.find(".mps") != std::string::npos);
      TRNSprob r;
      ASSERT_EQ(TRNScreateprob(&r), 0);
      ASSERT_EQ(TRNSreadprob(r, path.c_str(), ""), 0) << f;
      ASSERT_EQ(TRNSminim(r, ""), 0);
      // Starts at a value other than the expected one, so a failed attribute query cannot pass.
      int st = 0;
      TRNSgetintattrib(r, 1010, &st);
      EXPECT_EQ(st, 2) << f;
      TRNSdestroyprob(r);
    }
  }
  // Runs only where glpsol is installed; elsewhere the check is skipped, not failed.
  if (std::system("command -v glpsol >/dev/null 2>&1") == 0) {
    std::string out;
    // Error output is merged into the pipe so that it appears in the failure message. If the pipe
    // cannot be opened, the text stays empty and the check fails.
    FILE *f = popen(("glpsol --lp " + dir.path + "/bad_iis_1.lp 2>&1").c_str(), "r");
    char buf[256];
    while (f && fgets(buf, sizeof buf, f)) out += buf;
    if (f) pclose(f);
    EXPECT_NE(out.find("PROBLEM HAS NO PRIMAL FEASIBLE SOLUTION"), std::string::npos) << out;
  }
  TRNSdestroyprob(q);
  TRNSfree();
}
