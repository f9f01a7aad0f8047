/*
 * The matrix pages' record fed by a run's own messages: real problems of
 * the optimizer library go through the callbacks the IDE registers; the
 * record ends with the run's copy of its problem, its statistics, its
 * snapshot with the sketch's groups and the objective of its solution; a
 * new run starts from an empty record and an empty tree, and shows only
 * its own problem.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "matrix_thumbnail.h"
#include "run_progress.h"
#include "sample_run.h"
#include "trns.h"
#include "trns_revise.h"

using namespace qen;

namespace {

struct Views : ProgressViewsSink {
  int matrix = 0, solutions = 0, grids = 0;
  void matrixChanged() override { ++matrix; }
  void densityGridChanged(const DensityGrid &) override { ++grids; }
  void solutionsChanged(const ProblemSnapshot &) override { ++solutions; }
};

int columnsOf(void *p) {
  int n = -1;
  TRNSgetintattrib(static_cast<TRNSprob>(p), 1214, &n);
  return n;
}

int storedNodes(RunProgress &rp) {
  return rp.tree.withStore([](NodeStore &s) { return s.storedCount(); });
}

} // namespace

TEST(RunMatrix, ARunsMessagesFillTheMatrixPagesRecord) {
  Views views;
  SampleRunRig rig(views);
  {
    RunProgress &rp = *rig.progress;
    MatrixResults &shown = rig.shown;
    RunOptionValues opts;
    opts.showMatrix = 1;
    opts.showPresolvedMatrix = 1;
    opts.sketchMatrix = 1;
    rp.runStarted(opts, "afiro.vrl");
    int before = views.matrix;
    solveSampleAsARun(rp, "afiro.mps", false);
    EXPECT_GT(views.matrix, before);
    /* the run's copy of its problem, drawn by the original view */
    ASSERT_NE(shown.shown[0], nullptr);
    EXPECT_EQ(shown.shown[0], rp.callbacks.problemCopy);
    EXPECT_EQ(columnsOf(shown.shown[0]), 32);
    EXPECT_EQ(shown.problem, nullptr);
    /* its statistics, the original histogram's */
    EXPECT_EQ(shown.stats[0].computed, 1);
    EXPECT_LT(shown.stats[0].minCoef, shown.stats[0].maxCoef);
    /* the snapshot of its columns and rows, the sketch's groups */
    EXPECT_EQ(shown.snapshot.columns.size(), 32u);
    EXPECT_EQ(shown.snapshot.rows.size(), 27u);
    EXPECT_FALSE(shown.summary.rowGroups.empty());
    EXPECT_FALSE(shown.summary.blocks.empty());
    /* the solution's objective is the row list's objective activity */
    EXPECT_GT(views.solutions, 0);
    EXPECT_NEAR(shown.bestObjective, -464.7531428571, 1e-6);
    /* the statistics page's LP figures */
    EXPECT_NEAR(rp.status.lpObjective, -464.7531428571, 1e-6);
    EXPECT_GT(rp.status.simplexIterations, 0);

    /* a MIP run of another problem: its own record and tree, with the
       presolved matrix off nothing presolved shown */
    opts.showPresolvedMatrix = 0;
    rp.runStarted(opts, "p0033.vrl");
    EXPECT_EQ(shown.shown[0], nullptr);
    EXPECT_EQ(shown.shown[1], nullptr);
    EXPECT_TRUE(shown.snapshot.columns.empty());
    EXPECT_TRUE(shown.summary.rowGroups.empty());
    EXPECT_EQ(shown.stats[0].computed, 0);
    EXPECT_EQ(shown.stats[1].computed, 0);
    EXPECT_EQ(shown.bestObjective, 0);
    solveSampleAsARun(rp, "p0033.mps", true);
    EXPECT_EQ(columnsOf(shown.shown[0]), 33);
    EXPECT_EQ(shown.snapshot.columns.size(), 33u);
    EXPECT_NEAR(shown.bestObjective, 3089, 1e-6);
    EXPECT_GT(storedNodes(rp), 0);

    /* an LP run after it: no tree of the MIP, and without "Show original
       matrix" no matrix, but its own snapshot */
    opts.showMatrix = 0;
    rp.runStarted(opts, "afiro.vrl");
    EXPECT_EQ(storedNodes(rp), 0);
    solveSampleAsARun(rp, "afiro.mps", false);
    EXPECT_EQ(shown.shown[0], nullptr);
    EXPECT_EQ(shown.stats[0].computed, 0);
    EXPECT_EQ(shown.snapshot.columns.size(), 32u);
    EXPECT_EQ(storedNodes(rp), 0);
  }
}

/* The density grid a problem's coefficients give: each one counted in the
   bands of its column and of the place its row is drawn at, by its sign. */
std::map<std::pair<int, int>, DensityCell> bandsOf(TRNSprob p, int columns, int rows, const RowPlacement &placed) {
  std::map<std::pair<int, int>, DensityCell> want;
  int nz = 0;
  if (columns <= 0 || TRNSgetcols(p, nullptr, nullptr, nullptr, 0, &nz, 0, columns - 1) != 0) return want;
  std::vector<int> start((size_t)columns + 1), index((size_t)nz);
  std::vector<double> value((size_t)nz);
  if (TRNSgetcols(p, start.data(), index.data(), value.data(), nz, &nz, 0, columns - 1) != 0) return want;
  for (int c = 0; c < columns; ++c)
    for (int k = start[(size_t)c]; k < start[(size_t)c + 1]; ++k) {
      int at = placed.positionOf(index[(size_t)k]);
      DensityCell &w = want[{(int)std::floor(c / (columns / 300.0)), (int)std::floor(at / (rows / 300.0))}];
      ++w.total;
      ++(value[(size_t)k] < 0 ? w.negative : w.nonNegative);
    }
  return want;
}

size_t filledBands(const DensityGrid &g) {
  size_t n = 0;
  for (const DensityCell &c : g.cells) n += c.total ? 1 : 0;
  return n;
}

/* With "Enable thumbnail view" a run's matrix-size message rebuilds the
   density grid of the problem as the optimizer holds it then, which the
   "Last matrix" picture draws; without it the last grid stays. */
TEST(RunMatrix, TheLastMatrixPictureShowsTheLoadedProblemsCoefficients) {
  struct GridViews : Views {
    RunProgress *rp = nullptr;
    int checked = 0, wrong = 0;
    void densityGridChanged(const DensityGrid &g) override {
      ++grids;
      /* the message's problem is the run's, alive while its callback waits */
      TRNSprob p = static_cast<TRNSprob>(rp->callbacks.runProblem());
      int columns = 0, rows = 0;
      TRNSgetintattrib(p, TRNS_COLS, &columns);
      TRNSgetintattrib(p, TRNS_ROWS, &rows);
      if (g.columns != columns || g.rows != rows) ++wrong;
      /* a model's run: its rows are drawn in the order the model made them,
         the last row of the problem at the top */
      RowPlacement made((size_t)rows, true);
      if (made.positionOf(rows - 1) != 0) ++wrong;
      auto want = bandsOf(p, columns, rows, made);
      if (want.empty() || filledBands(g) != want.size()) ++wrong;
      for (const auto &w : want) {
        const DensityCell &c = g.at(w.first.first, w.first.second);
        if (c.total != w.second.total || c.negative != w.second.negative) ++wrong;
      }
      ++checked;
    }
  } views;
  SampleRunRig rig(views);
  RunProgress &rp = *rig.progress;
  views.rp = &rp;
  EXPECT_EQ(thumbnailPicture(rp.densityGrid, 245, 140).message, "No matrix is available");
  RunOptionValues opts;
  opts.thumbMatrix = 1;
  rp.runStarted(opts, "afiro.vrl");
  solveSampleAsARun(rp, "afiro.mps", false);
  EXPECT_GT(views.checked, 0);
  EXPECT_EQ(views.wrong, 0);
  const DensityGrid &g = rp.densityGrid;
  ASSERT_TRUE(g.exists());
  size_t filled = filledBands(g);

  /* a small picture: one pixel per filled band, red for the negative and
     blue for the non-negative share */
  ThumbnailPicture small = thumbnailPicture(g, 245, 140);
  ASSERT_TRUE(small.available);
  EXPECT_EQ(small.title, "Last matrix");
  ASSERT_EQ(small.cells.size(), filled);
  bool red = false, blue = false;
  for (const ThumbnailCell &c : small.cells) {
    EXPECT_FALSE(c.framed);
    EXPECT_EQ(c.right - c.left, 1);
    EXPECT_GE(c.top, ThumbnailPicture::kTitleHeight);
    EXPECT_LT(c.top, 140);
    red |= c.colour == Rgb{255, 0, 0};
    blue |= c.colour == Rgb{0, 0, 255};
  }
  EXPECT_TRUE(red && blue);
  /* more than three pixels a band: framed blocks, one pixel short of the next */
  ThumbnailPicture large = thumbnailPicture(g, 1200, 919);
  ASSERT_EQ(large.cells.size(), filled);
  EXPECT_TRUE(large.cells[0].framed);
  EXPECT_EQ(large.cells[0].right - large.cells[0].left, 3);

  /* the next run without the thumbnail keeps the last matrix */
  opts.thumbMatrix = 0;
  rp.runStarted(opts, "p0033.vrl");
  int grids = views.grids, columns = g.columns;
  solveSampleAsARun(rp, "p0033.mps", false);
  EXPECT_EQ(views.grids, grids);
  EXPECT_EQ(rp.densityGrid.columns, columns);
}

TEST(RunMatrix, AMatrixOptimisationsProblemIsFreedByTheNextRun) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  {
    MatrixResults r;
    TRNSprob p = nullptr;
    ASSERT_EQ(TRNScreateprob(&p), 0);
    r.keep(p);
    r.snapshot.columns.resize(3);
    r.stats[0].computed = 1;
    EXPECT_EQ(r.shown[0], p);
    r.clear();
    EXPECT_EQ(r.problem, nullptr);
    EXPECT_EQ(r.shown[0], nullptr);
    EXPECT_TRUE(r.snapshot.columns.empty());
    EXPECT_EQ(r.stats[0].computed, 0);
  }
  TRNSfree();
}
