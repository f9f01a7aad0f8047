/*
** The entities pane's solution navigator: its label and buttons for the
** run's state and the stored solutions, the solution each button selects,
** and the selection of a stored solution into the run's snapshot (over a
** scripted optimizer problem and solution pool).
*/
#include <gtest/gtest.h>

#include "fake_optimizer.h"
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

} // namespace
} // namespace qen
