/*
 * The matrix pages' record fed by a run's own messages: real problems of
 * the optimizer library go through the callbacks the IDE registers; the
 * record ends with the run's copy of its problem, its statistics, its
 * snapshot with the sketch's groups and the objective of its solution; a
 * new run starts from an empty record and an empty tree, and shows only
 * its own problem.
 */
#include <gtest/gtest.h>

#include "run_progress.h"
#include "sample_run.h"
#include "trns.h"

using namespace qen;

namespace {

struct Views : ProgressViewsSink {
  int matrix = 0, solutions = 0;
  void matrixChanged() override { ++matrix; }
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
