/*
** The stochastic dashboard on a scripted stochastic module: the entity
** lists, the values of selected scenarios, the user expression and its
** history, the distribution shown, the selection by tree node, the
** logged scenario operations and the drop into the expression box.
*/
#include <gtest/gtest.h>

#include "stoch_dashboard.h"
#include "stoch_module.h"

namespace qen {
namespace {

using testing_stoch::Entity;
using testing_stoch::Module;

// The integers matter only by their addresses, which serve as entity references, so a Rig has to
// stay where it was built. The dashboard follows this very tree object: tests set scenarioFlag and
// scenarioPaused on it and see the dashboard react.
struct Rig {
  Module m = Module::threeStage();
  ScenarioTree tree;
  int xi[2] = {0, 0}, yv = 0, c = 0;
  std::unique_ptr<StochDashboard> dash;
  Rig() {
    // One value per scenario. A stage 2 entity repeats its value among scenarios sharing a stage 2
    // node: 1 and 2 under the first, 3 to 5 under the second.
    m.entities[&xi[0]] = Entity{0, 2, {10, 10, 20, 20, 20}};
    m.entities[&xi[1]] = Entity{0, 3, {1, 2, 3, 4, 5}};
    m.entities[&yv] = Entity{1, 3, {0.5, 1.5, 2.5, 3.5, 4.5}};
    tree.update(m.table(), 0);
    dash = std::make_unique<StochDashboard>(tree);
    dash->addEntity("xi(1)", "sprand", &xi[0]);
    dash->addEntity("xi(2)", "sprand", &xi[1]);
    dash->addEntity("y", "spvar", &yv);
    dash->addEntity("n", "integer", &c); /* not stochastic: not listed */
  }
};

TEST(StochDashboard, EntityListsAndScenarioValues) {
  Rig r;
  StochDashboard &d = *r.dash;
  ASSERT_EQ(d.lists[0].size(), 2u);
  EXPECT_EQ(d.lists[0][0].text, "{2}xi(1)");
  EXPECT_EQ(d.lists[1][0].text, "{3}y");
  EXPECT_EQ(d.lists[2].size(), 0u);
  EXPECT_EQ(d.entities.names.size(), 3u);
  EXPECT_EQ(d.listTextByItemData(&r.xi[1]), "{3}xi(2)");
  d.selected = {2, 5};
  d.chooseEntity(0, 1);
  EXPECT_EQ(d.text, "[2,20%] 2\r\n[5,30%] 5\r\n");
  EXPECT_TRUE(d.distributionShown);
  EXPECT_EQ(d.distributionTitle, "{3}xi(2)");
  // The distribution covers all five scenarios, although the text lists just the two selected
  // ones.
  EXPECT_NEAR(d.distribution.expected, 0.2 * 1 + 0.2 * 2 + 0.12 * 3 + 0.18 * 4 + 0.3 * 5, 1e-12);
  /* a stochastic variable before the scenario results */
  d.chooseEntity(1, 0);
  EXPECT_EQ(d.text, "!N/A yet.");
  EXPECT_FALSE(d.distributionShown);
  // This flag marks the scenario results as present. Variables wait for it, whereas the random
  // parameter above could be shown without it.
  r.tree.scenarioFlag = true;
  d.chooseEntity(1, 0);
  EXPECT_EQ(d.text, "[2,20%] 1.5\r\n[5,30%] 4.5\r\n");
  r.tree.scenarioPaused = true;
  d.showScenarioValues();
  EXPECT_EQ(d.text, "!Aggregate or delete\r\n!selected scenarios.");
}

TEST(StochDashboard, UserExpressionHistoryAndErrors) {
  Rig r;
  StochDashboard &d = *r.dash;
  auto boxes = d.plot("xi(1)+2xi(2)");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please run model before evaluating expression");
  r.tree.scenarioFlag = true;
  EXPECT_TRUE(d.plot("xi(1)+2xi(2)").empty());
  EXPECT_EQ(d.distributionTitle, "User expression");
  // Scenario 1 gives 10 + 2 * 1 = 12 and scenario 5 gives 20 + 2 * 5 = 30; a number directly
  // before a name multiplies it.
  EXPECT_EQ(d.distribution.minimum, 12);
  EXPECT_EQ(d.distribution.maximum, 30);
  d.selected = {1, 3};
  // Showing the values again applies the current expression to the new selection: scenario 3 gives
  // 20 + 2 * 3 = 26.
  d.showScenarioValues();
  EXPECT_EQ(d.text, "[1,20%] 12\r\n[3,12%] 26\r\n");
  // Entity names are case sensitive.
  d.plot("XI(1)+2xi(2)");            /* not found: entity error, history unchanged */
  EXPECT_EQ(d.text, "Could not find\nentity XI(1)");
  d.plot("xi(1)+2XI(2)");
  EXPECT_EQ(d.history, (std::vector<std::string>{"xi(1)+2xi(2)"}));
  d.plot("y*2");
  d.plot("y*2");                     /* already in the history */
  // The newest entry comes first, a repeated expression is not added twice, and the two that
  // failed are absent.
  EXPECT_EQ(d.history, (std::vector<std::string>{"y*2", "xi(1)+2xi(2)"}));
  // An evaluation error is reported in the text.
  d.plot("1/(y-y)");
  EXPECT_EQ(d.text, "Division by zero\n");
}

TEST(StochDashboard, SelectionByNodeAndScenarioOperations) {
  Rig r;
  StochDashboard &d = *r.dash;
  d.selectScenarios(2, 2, false);    /* the second child: scenarios 3 to 5 */
  EXPECT_EQ(d.selected, (std::vector<int>{3, 4, 5}));
  d.selectScenarios(3, 4, true);     /* Ctrl: 4 leaves */
  EXPECT_EQ(d.selected, (std::vector<int>{3, 5}));
  d.selectScenarios(3, 1, true);
  // An added scenario is put in numeric order, not at the end.
  EXPECT_EQ(d.selected, (std::vector<int>{1, 3, 5}));
  std::string line;
  auto boxes = d.deleteSelected(&line);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, 2);
  EXPECT_EQ(boxes[0].text, "Scenario deletion can only be performed right before optimization.");
  // Deletion is allowed only while the run is paused.
  r.tree.scenarioPaused = true;
  EXPECT_TRUE(d.deleteSelected(&line).empty());
  EXPECT_EQ(line, "spdelscen({1,3,5})\r\n");
  EXPECT_EQ(r.m.deleted, (std::vector<int>{1, 3, 5}));
  d.selected = {4};
  d.deleteSelected(&line);
  // A single scenario is written without the braces of a set.
  EXPECT_EQ(line, "spdelscen(4)\r\n");
  d.selected = {4};
  boxes = d.aggregateSelected(&line); /* the module refuses one scenario */
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Could not aggregate these scenarios.");
  d.selected = {1, 2};
  EXPECT_TRUE(d.aggregateSelected(&line).empty());
  EXPECT_EQ(line, "spaggregate({1,2})\r\n");
  // The log holds the operations the module accepted, in order; the refused aggregation of
  // scenario 4 is not in it.
  EXPECT_EQ(d.text, "!operations so far\r\nspdelscen({1,3,5})\r\nspdelscen(4)\r\nspaggregate({1,2})\r\n");
  d.selected.clear();
  EXPECT_EQ(d.aggregateSelected(&line)[0].text, "No scenarios are selected");
  auto lay = d.layout(0, 0, 720, 470, 0);
  EXPECT_TRUE(lay.pausedControls);
  // The controls shown during a pause take the space above the text, which moves from 20 down to
  // 185 and returns after resume().
  EXPECT_EQ(lay.text.y, 185);
  d.resume();
  EXPECT_FALSE(r.tree.scenarioPaused);
  EXPECT_EQ(d.layout(0, 0, 720, 470, 0).text.y, 20);
}

TEST(DistributionChart, TheCumulativeSeriesOnItsAxes) {
  Module m;
  m.stages = {{{0, 1, {}}}, {{1, 0.25, {}}, {1, 0.25, {}}, {1, 0.25, {}}, {1, 0.25, {}}}};
  m.randomRefs = {{}, {}};
  Distribution d = computeDistribution(m.table(), {1, 2, 2, 5}, 4);
  Chart chart;
  setupDistributionChart(chart, d);
  const ChartData &cd = chart.data();
  EXPECT_EQ(cd.title, "");
  EXPECT_EQ(chart.legendShown, 0);
  EXPECT_EQ(chart.tickDivisions, 5);
  EXPECT_EQ(cd.ranges[RangeLeftY].label, "Probability");
  // The axis leaves 0.1 beyond both ends of the probability scale.
  EXPECT_EQ(cd.ranges[RangeLeftY].viewMin, -0.1);
  EXPECT_EQ(cd.ranges[RangeLeftY].viewMax, 1.1);
  EXPECT_EQ(cd.ranges[RangeBottomX].label, "Less than");
  // The bottom axis takes over the distribution's preset range.
  EXPECT_NEAR(cd.ranges[RangeBottomX].viewMin, 0.2, 1e-12);
  EXPECT_NEAR(cd.ranges[RangeBottomX].viewMax, 5.8, 1e-12);
  const Plot *p = chart.getPlot(0);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->count(), 3);
  EXPECT_EQ(p->x(1), 2);
  EXPECT_EQ(p->y(1), 0.75);
  // The tooltip shows the cumulative probability, 0.75 for values up to 2, not the 0.5 that
  // belongs to the value 2 itself.
  EXPECT_EQ(p->tooltipLine(1), "with probability 75%");
}

TEST(ExpressionDrop, TheStagePrefixGoes) {
  struct Case {
    const char *item, *dropped;
  } cases[] = {{"{2}xi(3)", "xi(3)"}, {"{12}S(\"a\",3)", "S(\"a\",3)"}, {"xi", "xi"}, {"{2", "{2"}, {"", ""}};
  // The prefix is removed only when its closing brace is there: "{2" stays as it is, and so does a
  // name without a prefix.
  for (const Case &c : cases) EXPECT_EQ(droppedEntityName(c.item), c.dropped) << c.item;
}

} // namespace
} // namespace qen
