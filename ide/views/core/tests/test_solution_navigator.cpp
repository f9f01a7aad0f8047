/*
** The entities pane's solution navigator: its label and buttons for the
** run's state and the stored solutions, the solution each button selects,
** and the selection of a stored solution into the run's snapshot (over a
** scripted optimizer problem and solution pool).
*/
#include <gtest/gtest.h>

#include "fake_optimizer.h"
#include "matrix_lists.h"
#include "run_progress.h"
#include "solution_navigator.h"

namespace qen {
namespace {

TEST(SolutionNavigator, LabelAndButtons) {
  const struct {
    bool executing, problem;
    int count, current;
    size_t width; /* the characters the label holds */
    NavigatorView view;
  } cases[] = {
      {true, true, 3, 2, 30, {"(n/a)", false, false, false}},   /* a model runs */
      {false, false, 3, 2, 30, {"(n/a)", false, false, false}}, /* no current problem */
      {false, true, 0, 1, 30, {"Solution (n/a)", false, false, false}},
      {false, true, 3, 1, 30, {"Solution 1 / 3", false, false, true}},
      {false, true, 3, 2, 30, {"Solution 2 / 3", true, true, true}},
      {false, true, 3, 3, 10, {"3 / 3", true, true, false}},    /* the short text */
      {false, true, 3, 2, 3, {"", true, true, true}},           /* not even that fits */
      {false, true, 12, 12, 16, {"Solution 12 / 12", true, true, false}},
  };
  for (const auto &c : cases) {
    size_t w = c.width;
    NavigatorView v = navigatorView(c.executing, c.problem, c.count, c.current,
                                    [w](const std::string &t) { return t.size() <= w; });
    EXPECT_EQ(v.label, c.view.label) << c.count << " " << c.current << " " << c.width;
    EXPECT_TRUE(v == c.view) << c.count << " " << c.current << " " << c.width;
  }
}

TEST(SolutionNavigator, TheSolutionEachButtonSelects) {
  const struct {
    NavigatorButton button;
    bool problem;
    int count, current, target;
  } cases[] = {
      {NavFirst, true, 3, 3, 1},     {NavPrevious, true, 3, 3, 2}, {NavNext, true, 3, 1, 2},
      {NavPrevious, true, 3, 1, 0},  {NavNext, true, 3, 3, 0},     {NavFirst, true, 0, 1, 0},
      {NavFirst, false, 3, 2, 0},    {NavNext, false, 3, 1, 0},    {NavPrevious, true, 3, 9, 0}, /* a current past the count */
  };
  for (const auto &c : cases)
    EXPECT_EQ(navigatorTarget(c.button, c.problem, c.count, c.current), c.target)
        << c.button << " " << c.count << " " << c.current;
}

TEST(SolutionNavigator, SelectingAStoredSolutionShowsItsValues) {
  qen_test::FakeAccess access;
  SnapshotStore store(access);
  std::vector<std::string> lines;
  store.output = [&](const std::string &s) { lines.push_back(s); };
  qen_test::FakeProblem f = qen_test::smallProblem();
  store.captureProblem(&f, 0);
  qen_test::FakePool pool;
  pool.sols = {{7, 10.0, {1, 1, 1}, {0.25, 0.75}},
               {3, 11.0, {2, 4, 6}, {9, 8}},
               {5, 12.0, {3, 3, 3}, {8, 8}}};
  store.fetchSolution(&f, true, &pool, &pool);
  ASSERT_EQ(store.snapshot.solutions.size(), 3u);
  int32_t selected = 1;
  int told = 0;
  auto tell = [&] { ++told; };

  ASSERT_TRUE(selectStoredSolution(store, &f, &pool, &pool, 2, &selected, tell));
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(store.snapshot.columns[1].value, 4);
  EXPECT_EQ(store.snapshot.rows[0].slack, 9);
  /* past the stored solutions, or without an enumerator: nothing changes */
  EXPECT_FALSE(selectStoredSolution(store, &f, &pool, &pool, 4, &selected, tell));
  EXPECT_FALSE(selectStoredSolution(store, &f, &pool, &pool, 0, &selected, tell));
  EXPECT_FALSE(selectStoredSolution(store, &f, nullptr, nullptr, 1, &selected, tell));
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(store.snapshot.columns[1].value, 4);
  /* the navigator's next step: the third solution */
  int next = navigatorTarget(NavNext, true, static_cast<int>(store.snapshot.solutions.size()), selected);
  ASSERT_TRUE(selectStoredSolution(store, &f, &pool, &pool, next, &selected, tell));
  EXPECT_EQ(selected, 3);
  EXPECT_EQ(store.snapshot.columns[2].value, 3);
  EXPECT_TRUE(lines.empty());
}

/* The run pane's side: what its lists show after each "solutions changed". */
class ShownSolutions : public ProgressViewsSink {
public:
  void solutionsChanged(const ProblemSnapshot &run) override {
    ++changes;
    showChangedSolutions(run, shown);
  }
  ProblemSnapshot shown;
  int changes = 0;
};

TEST(SolutionNavigator, AButtonTellsTheRunPaneWhichShowsTheSelectedSolution) {
  qen_test::FakeAccess access;
  RunProgress progress(access);
  ShownSolutions pane;
  progress.setViews(&pane);
  qen_test::FakeProblem f = qen_test::smallProblem();
  progress.snapshots.captureProblem(&f, 0);
  qen_test::FakePool pool;
  pool.sols = {{7, 10.0, {1, 1, 1}, {0.25, 0.75}},
               {3, 11.5, {2, 4, 6}, {9, 8}},
               {5, 12.0, {3, 5, 3}, {8, 8}}};
  progress.snapshots.fetchSolution(&f, true, &pool, &pool);
  const size_t ncols = progress.snapshots.snapshot.columns.size();
  ASSERT_EQ(ncols, 3u);
  /* the run's search stored them: the pane's message shows them */
  progress.handle(PM_SOLUTIONS_CHANGED, 0);
  ASSERT_EQ(pane.changes, 1);
  ListFormat fmt;
  const std::vector<SolutionsListColumn> columns = {
      {"", false, 20}, {"Column", true, 50}, {"Name", true, 120},
      {"Obj=10", true, 83}, {"Obj=11.5", true, 83}, {"Obj=12", true, 83}};
  EXPECT_EQ(solutionsListColumns(pane.shown, fmt), columns);
  EXPECT_EQ(pane.shown.columnOrder2, (std::vector<int>{0, 1, 2}));

  int32_t selected = 1;
  int told = 0;
  auto tell = [&] { ++told; };
  auto changed = [&] { progress.handle(PM_SOLUTIONS_CHANGED, 0); };
  /* each button: the solution it selects, and the column values the pane
     then shows (those of that stored solution) */
  const struct {
    NavigatorButton button;
    int target;
    std::vector<double> values;
  } steps[] = {
      {NavPrevious, 0, {}},          /* at the first: nothing */
      {NavNext, 2, {2, 4, 6}},
      {NavNext, 3, {3, 5, 3}},
      {NavNext, 0, {}},              /* at the last: nothing */
      {NavFirst, 1, {1, 1, 1}},
      {NavNext, 2, {2, 4, 6}},
      {NavPrevious, 1, {1, 1, 1}},
  };
  int changes = pane.changes, tells = told;
  for (const auto &st : steps) {
    ListSortState::force = false;
    int before = selected;
    EXPECT_EQ(navigatorPressed(st.button, progress.snapshots, &f, &pool, &pool, &selected, tell, changed),
              st.target) << st.button << " from " << before;
    if (st.target == 0) {
      EXPECT_EQ(selected, before);
      EXPECT_EQ(pane.changes, changes);
      EXPECT_FALSE(ListSortState::force);
      continue;
    }
    EXPECT_EQ(selected, st.target);
    EXPECT_EQ(pane.changes, ++changes);
    EXPECT_EQ(told, ++tells);
    EXPECT_TRUE(ListSortState::force);
    ASSERT_EQ(pane.shown.columns.size(), ncols);
    for (size_t c = 0; c < ncols; ++c) EXPECT_EQ(pane.shown.columns[c].value, st.values[c]) << c;
    EXPECT_EQ(solutionsListColumns(pane.shown, fmt).size(), 6u);
  }
  /* without a current problem no button selects */
  EXPECT_EQ(navigatorPressed(NavNext, progress.snapshots, nullptr, &pool, &pool, &selected, tell, changed), 0);
  EXPECT_EQ(pane.changes, changes);

  /* a matrix optimisation hands its solutions over when it ends: its
     messages leave the shown lists alone */
  progress.callbacks.matrixOptimisation = true;
  progress.handle(PM_SOLUTIONS_CHANGED, 0);
  EXPECT_EQ(pane.changes, changes);
}

TEST(SolutionsList, ChangedSolutionsKeepAValidDisplayOrder) {
  ProblemSnapshot run;
  run.columns.resize(3);
  run.objectiveValues = {1, 2};
  run.solutions = {{0, 0, 0}, {1, 1, 1}};
  const struct {
    std::vector<int> order, shown;
  } cases[] = {
      {{2, 0, 1}, {2, 0, 1}},        /* a sorted order is kept */
      {{}, {0, 1, 2}},               /* none yet */
      {{0, 1}, {0, 1, 2}},           /* of fewer columns */
      {{0, 5, 1}, {0, 1, 2}},        /* naming a column that is gone */
  };
  for (const auto &c : cases) {
    run.columnOrder2 = c.order;
    ProblemSnapshot shown;
    showChangedSolutions(run, shown);
    EXPECT_EQ(shown.columnOrder2, c.shown);
    EXPECT_EQ(shown.objectiveValues, run.objectiveValues);
  }
}

} // namespace
} // namespace qen
