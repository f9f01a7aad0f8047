/*
** The scenario tree's data path on a scripted stochastic module: node
** probabilities, positions and colours, the totals, the pies and blocks
** the view draws, its hit test, zoom, tooltip and path texts, the scenario
** list's cells and the distribution statistics against Python's
** `statistics` module.
*/
#include <gtest/gtest.h>

#include <map>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "scenario_tree.h"
#include "stoch_module.h"

namespace qen {
namespace {

using testing_stoch::Module;

// Keeps the shapes in the order they are painted, and of() preserves that order, so an index into
// its result also checks what is drawn before what.
struct Recorder : StochTreeCanvas {
  std::vector<StochShape> shapes;
  void shape(const StochShape &s) override { shapes.push_back(s); }
  std::vector<StochShape> of(StochShape::Kind k) const {
    std::vector<StochShape> out;
    for (const auto &s : shapes)
      if (s.kind == k) out.push_back(s);
    return out;
  }
};

TEST(ScenarioTree, ProbabilitiesPositionsColoursAndTotals) {
  Module m = Module::threeStage();
  ScenarioTree tree;
  tree.update(m.table(), 1);
  ASSERT_EQ(tree.stages, 3);
  ASSERT_EQ(tree.scenarios, 5);
  EXPECT_EQ(tree.stageNodes[1], 1);
  EXPECT_EQ(tree.stageNodes[2], 2);
  EXPECT_EQ(tree.stageNodes[3], 5);
  EXPECT_EQ(tree.totalX, 2);          /* random parameters: 0 + 1 + 1 */
  EXPECT_EQ(tree.totalA, 1 + 2 + 5);  /* entries 0..2 of stageA: the node counts */
  EXPECT_EQ(tree.totalV, 10 + 20 + 30);
  // Unconditional probabilities, the product along the path from the root: node 4 has 0.6 for its
  // parent times 0.3 of its own, 0.18.
  const double prob[] = {0.2, 0.2, 0.12, 0.18, 0.3};
  // A position is the sum of the probabilities before the node in its stage: node 4 starts at 0.2
  // + 0.2 + 0.12 = 0.52. A parent starts where its first child does, hence 0.4 for node 2 of stage
  // 2.
  const double pos[] = {0, 0.2, 0.4, 0.52, 0.7};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_NEAR(tree.node(3, k)->probability, prob[k - 1], 1e-12) << k;
    EXPECT_NEAR(tree.node(3, k)->position, pos[k - 1], 1e-12) << k;
  }
  EXPECT_NEAR(tree.node(2, 2)->position, 0.4, 1e-12);
  EXPECT_EQ(tree.node(1, 1)->colour, 0x00AF00u);
  /* green intensities: first of two 202, last of several 255, first of
     three 185, second of three 220 */
  EXPECT_EQ(tree.node(2, 1)->colour, 202u << 8);
  // The expected greens fit 150 + 105 * k / n, cut to an integer, for child k of n: 1 of 2 is
  // 202.5 and gives 202, 2 of 3 gives 220, and a last child reaches 255. The shift by 8 puts the
  // value in the green byte.
  EXPECT_EQ(tree.node(2, 2)->colour, 255u << 8);
  EXPECT_EQ(tree.node(3, 3)->colour, 185u << 8);
  EXPECT_EQ(tree.node(3, 4)->colour, 220u << 8);
  EXPECT_EQ(scenarioNodeColour(2, 1, 1, 1), 202u << 8);
}

TEST(ScenarioTree, OneStageIsTheRootAtZeroAndNoTableLeavesItEmpty) {
  Module m;
  m.stages = {{{0, 1.0, {}}}};
  m.randomRefs = {{}};
  ScenarioTree tree;
  tree.update(m.table(), 0);
  ASSERT_EQ(tree.stages, 1);
  EXPECT_EQ(tree.node(1, 1)->colour, 0x00AF00u);
  EXPECT_EQ(tree.node(1, 1)->position, 0);
  EXPECT_EQ(tree.node(1, 1)->probability, 1);
  ScenarioTree empty;
  empty.update(StochTable(), 0);
  EXPECT_EQ(empty.stages, 0);
  EXPECT_TRUE(empty.nodes.empty());
}

TEST(StochTreeView, TwoEqualChildrenAsPiesStartLeftOfTheCentre) {
  Module m;
  // A node is its parent's number in the stage before (from 1, with 0 for the root), its
  // probability, and one value for each random parameter of its stage.
  m.stages = {{{0, 1.0, {}}}, {{1, 0.5, {1}}, {1, 0.5, {2}}}};
  m.randomRefs = {{}, {0}};
  ScenarioTree tree;
  tree.update(m.table(), 0);
  StochTreeView view(tree);
  view.setClientSize(220, 220);
  view.setMode(1);
  // The divisor 4 is two stages on both sides of the centre.
  EXPECT_DOUBLE_EQ(view.ringWidth, 50);   /* (220 - 20) / 4 */
  EXPECT_EQ(view.originX, 110);
  Recorder r;
  view.paint(r, 0xC0C0C0);
  auto pies = r.of(StochShape::Pie);
  ASSERT_EQ(pies.size(), 3u);             /* two half rings, then the inner disc */
  EXPECT_EQ(pies[0].stage, 2);
  EXPECT_EQ(pies[0].node, 1);
  /* the first sector starts at the left of the centre: R = 2 * 50 + 10 */
  EXPECT_EQ(pies[0].px2, 110 - 110);
  EXPECT_EQ(pies[0].py2, 110);
  // The inner disc has to come last: it covers the middle of the stage 2 sectors, which leaves
  // them visible as rings.
  EXPECT_EQ(pies[2].stage, 1);
  // The same radius rule for stage 1: 1 * 50 + 10 = 60.
  EXPECT_EQ(pies[2].x1, 110 - 60);
  /* nodes hit where they are drawn */
  double x, y;
  view.nodeCentre(2, 2, &x, &y);
  int s = 0, k = 0;
  ASSERT_TRUE(view.hitTest(static_cast<int>(x), static_cast<int>(y), &s, &k));
  EXPECT_EQ(s, 2);
  EXPECT_EQ(k, 2);
  EXPECT_TRUE(view.click(static_cast<int>(x), static_cast<int>(y)));
  EXPECT_EQ(view.selectedNode, 2);
  // The point is 109 pixels off the centre both ways, about 154 away and so outside the radius of
  // 110. A miss does not keep the old selection but falls back to the root.
  EXPECT_FALSE(view.click(219, 1));       /* beside every node */
  EXPECT_EQ(view.selectedStage, 1);
  EXPECT_EQ(view.selectedNode, 1);
}

TEST(StochTreeView, BlocksSizedByProbabilityAndNarrowOnesAsLines) {
  Module m = Module::threeStage();
  ScenarioTree tree;
  tree.update(m.table(), 0);
  StochTreeView view(tree);
  view.setClientSize(300, 200);
  view.fitToWindow();
  Recorder r;
  view.paint(r, 0);
  auto blocks = r.of(StochShape::Block);
  ASSERT_EQ(blocks.size(), 8u);           /* 5 + 2 + 1, outermost first */
  // Index 2 is the third leaf, as the five leaves are painted first, in node order. Its left edge
  // is 200 because 300 pixels over three stages make columns of 100.
  EXPECT_EQ(blocks[2].stage, 3);
  EXPECT_EQ(blocks[2].node, 3);
  EXPECT_EQ(blocks[2].x1, 200);
  EXPECT_EQ(blocks[2].y1, 80);            /* 0.4 * 200 */
  EXPECT_EQ(blocks[2].y2 - blocks[2].y1, 25); /* 0.12 * 200 + 1 */
  // The column width of 100 plus one pixel, as with the height.
  EXPECT_EQ(blocks[2].x2 - blocks[2].x1, 101);
  // Eight nodes have seven edges, as the root has no parent. The circles below number one for each
  // node and one for each edge.
  EXPECT_EQ(r.of(StochShape::WhiteLine).size(), 7u); /* the edges */
  EXPECT_EQ(r.of(StochShape::Circle).size(), 8u + 7u);
  int s, k;
  ASSERT_TRUE(view.hitTest(250, 100, &s, &k)); /* 0.5 of the height: node 3 (0.4 to 0.52) */
  EXPECT_EQ(s, 3);
  EXPECT_EQ(k, 3);
  /* a squeezed tree: thin nodes are a line and a pixel, not drawn */
  view.setClientSize(300, 4);
  view.fitToWindow();
  Recorder thin;
  view.paint(thin, 0);
  // At 4 pixels of height a node is 4 * probability tall: the root 4, stage 2 has 1.6 and 2.4,
  // leaf 5 has 1.2. Leaves 1 to 4 come to 0.8, 0.8, 0.48 and 0.72, and these are the four pixels
  // counted next.
  EXPECT_EQ(thin.of(StochShape::Block).size(), 4u); /* above 1 px: the root, both of stage 2, node 5 (1.2 px) */
  EXPECT_EQ(thin.of(StochShape::Pixel).size(), 4u);
}

TEST(StochTreeView, NoTreeGivesItsMessageAndZoomInAndOutIsIdentity) {
  ScenarioTree none;
  StochTreeView empty(none);
  empty.setClientSize(100, 100);
  Recorder r;
  empty.paint(r, 0);
  ASSERT_EQ(r.of(StochShape::Message).size(), 1u);
  EXPECT_EQ(r.of(StochShape::Message)[0].text, "No scenario tree is available");

  Module m = Module::threeStage();
  ScenarioTree tree;
  tree.update(m.table(), 0);
  for (int mode : {1, 2}) {
    StochTreeView view(tree);
    view.setClientSize(400, 300);
    view.setMode(mode);
    double off = view.offset, z = view.zoomFactor, ox = view.originX, oy = view.originY;
    view.zoom(1);
    // Without this check a zoom that does nothing would pass the identity tests below.
    EXPECT_NE(view.zoomFactor, z);
    view.zoom(-1);
    // The tolerance is relative to the offset, so an offset of zero would demand exact equality.
    EXPECT_NEAR(view.offset, off, 1e-9 * off);
    EXPECT_NEAR(view.zoomFactor, z, 1e-9);
    EXPECT_NEAR(view.originX, ox, 1e-6);
    EXPECT_NEAR(view.originY, oy, 1e-6);
  }
}

TEST(StochTreeView, TooltipAndPathTexts) {
  Module m = Module::threeStage();
  ScenarioTree tree;
  tree.update(m.table(), 0);
  StochTreeView view(tree);
  // A parameter is recognised by its address inside m.randomRefs. The loop must therefore bind by
  // reference, since a copy would have another address, and m must stay unchanged while the view
  // is in use.
  auto nameOf = [&](void *ref) -> std::string {
    for (int s = 0; s < 3; ++s)
      for (auto &c : m.randomRefs[s])
        if (&c == ref) return "{" + std::to_string(s + 1) + "}xi";
    return "?";
  };
  // The conditional 30% is the node's share of its parent; with the parent's 60% it gives the
  // unconditional 18%.
  EXPECT_EQ(view.tooltipText(3, 4, nameOf),
            "Stage 3, Node 4 \n{3}xi=4\nConditional Prob: 30%\nUnconditional Prob: 18%");
  // Stage 1 has no random parameter, so the value line is left out altogether.
  EXPECT_EQ(view.tooltipText(1, 1, nameOf),
            "Stage 1, Node 1 \nConditional Prob: 100%\nUnconditional Prob: 100%");
  EXPECT_EQ(view.tooltipText(3, 9, nameOf), "No node present");
  // The path runs from the root down through the ancestors: node 4 of stage 3 hangs under node 2
  // of stage 2, whose value is 20. Line ends here are CR LF, unlike the tooltip's.
  EXPECT_EQ(view.pathText(3, 4, nameOf),
            "\r\n   Stage 1, Node 1:\r\n\r\n   Stage 2, Node 2:\r\n{2}xi=20\r\n"
            "\r\n   Stage 3, Node 4:\r\n{3}xi=4\r\n");
}

TEST(ScenarioList, CellsWithProbabilitiesAndStageValues) {
  Module m = Module::threeStage();
  ScenarioTree tree;
  tree.update(m.table(), 0);
  /* number, probability, separator of stage 1, stage 2's value, separator,
     stage 3's value, separator */
  const std::vector<int> bounds = {1, 2, 4, 6};
  struct Cell {
    int line, column;
    const char *text;
  } cells[] = {
      {0, 0, "1"},   {0, 1, "20%"}, {0, 2, "  "}, {0, 3, "10"}, {0, 4, "  "}, {0, 5, "1"},
      {3, 1, "18%"}, {3, 3, "20"},  {3, 5, "4"},  {4, 5, "5"},  {5, 0, ""},   {0, 7, ""},
  };
  for (const Cell &c : cells)
    EXPECT_EQ(scenarioListCell(tree, bounds, c.line, c.column, 1e-13), c.text) << c.line << "," << c.column;
  ScenarioTree none;
  EXPECT_EQ(scenarioListCell(none, bounds, 0, 0, 1e-13), "");
}

TEST(ScenarioList, ColumnsPerStageWithTheirSeparators) {
  Module m = Module::threeStage();
  ScenarioTree tree;
  tree.update(m.table(), 0);
  std::vector<int> bounds;
  // Only the parameter of stage 3 has a name. For stage 2 the lookup returns an empty string, and
  // the heading falls back to the stage prefix and a number, "{2}1".
  std::map<void *, std::string> names = {{&m.randomRefs[2][0], "{3}xi"}};
  auto cols = scenarioListColumns(tree, [&](void *r) { return names.count(r) ? names[r] : std::string(); }, &bounds);
  /* stage 1 has no random parameter: its separator follows the probability */
  EXPECT_EQ(cols, (std::vector<std::string>{"Scenario", "Probability", "", "{2}1", "", "{3}xi", ""}));
  EXPECT_EQ(bounds, (std::vector<int>{1, 2, 4, 6}));
  /* the cells under these columns: the separator, then stage 2's value */
  EXPECT_EQ(scenarioListCell(tree, bounds, 4, 2, 1e-13), "  ");
  EXPECT_EQ(scenarioListCell(tree, bounds, 4, 3, 1e-13), "20");
  EXPECT_EQ(scenarioListCell(tree, bounds, 4, 5, 1e-13), "5");
  /* without a table: the two fixed columns only */
  ScenarioTree none;
  EXPECT_EQ(scenarioListColumns(none, nullptr, &bounds).size(), 2u);
  // The bounds left from the full tree are replaced, not appended to.
  EXPECT_EQ(bounds, std::vector<int>{1});
}

/* Python's statistics module on the same values and weights */
void pythonOracle(const std::vector<double> &values, const std::vector<double> &weights, double *mean,
                  double *median) {
  std::ostringstream cmd;
  // 17 significant digits bring a double through text unchanged, so Python computes on the same
  // numbers.
  cmd.precision(17);
  cmd << "python3 -c 'import statistics as s; v=[";
  for (double v : values) cmd << v << ",";
  cmd << "]; w=[";
  for (double w : weights) cmd << w << ",";
  cmd << "]; print(repr(s.fmean(v, w)), repr(s.median(v)))'";
  FILE *p = popen(cmd.str().c_str(), "r");
  // ASSERT macros return from this function only, which is why it is void and hands its results
  // back through pointers. After a failure the caller goes on with its zeros.
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(fscanf(p, "%lf %lf", mean, median), 2);
  pclose(p);
}

TEST(Distribution, StatisticsAgainstPython) {
  Module m = Module::threeStage();
  const std::vector<std::vector<double>> cases = {
      {3.5, -1, 7.25, 0.5, 2}, {1, 1, 1, 1, 1}, {10, 20, 30, 40, 50}, {-2.5, 8, 8, 1e-3, 4}};
  std::vector<double> probs;
  for (int s = 1; s <= 5; ++s) probs.push_back(m.scenarioProbability(s));
  for (const auto &values : cases) {
    Distribution d = computeDistribution(m.table(), values, 0);
    double mean = 0, median = 0;
    pythonOracle(values, probs, &mean, &median);
    EXPECT_NEAR(d.expected, mean, 1e-12);
    // The median is not weighted: Python gets the values alone here, while the mean also takes the
    // scenario probabilities.
    EXPECT_DOUBLE_EQ(d.median, median);
    EXPECT_EQ(d.minimum, *std::min_element(values.begin(), values.end()));
    EXPECT_EQ(d.maximum, *std::max_element(values.begin(), values.end()));
    EXPECT_NEAR(d.points.back().probability, 1.0, 1e-12);
  }
}

/* four scenarios of probability 0.25 */
Module fourEqual() {
  Module m;
  // The leaves carry no values, because the tests pass one value per scenario straight to
  // computeDistribution.
  m.stages = {{{0, 1, {}}}, {{1, 0.25, {}}, {1, 0.25, {}}, {1, 0.25, {}}, {1, 0.25, {}}}};
  m.randomRefs = {{}, {}};
  return m;
}

TEST(Distribution, TheChartPointsMergeEqualValues) {
  Module m = fourEqual();
  Distribution d = computeDistribution(m.table(), {1, 2, 2, 5}, 4);
  EXPECT_EQ(d.minimum, 1);
  EXPECT_EQ(d.maximum, 5);
  EXPECT_EQ(d.expected, 2.5);
  EXPECT_EQ(d.median, 2);
  ASSERT_EQ(d.points.size(), 3u);
  EXPECT_EQ(d.points[0].value, 1);
  EXPECT_EQ(d.points[0].probability, 0.25);
  // Probabilities are cumulative: the two scenarios of value 2 share one point, which adds 0.25 +
  // 0.25 to the 0.25 before it.
  EXPECT_EQ(d.points[1].probability, 0.75);
  EXPECT_EQ(d.points[2].probability, 1.0);
  EXPECT_TRUE(d.presetRange);
  // The range extends the values by a fifth of their span on both sides: (5 - 1) / 5 = 0.8, giving
  // 0.2 and 5.8.
  EXPECT_NEAR(d.rangeLow, 0.2, 1e-12);
  EXPECT_NEAR(d.rangeHigh, 5.8, 1e-12);
  EXPECT_EQ(d.minText, "Min:     1.000000");
  EXPECT_EQ(d.expText, "Exp. value:     2.500000");

  Distribution same = computeDistribution(m.table(), {3, 3, 3, 3}, 4);
  // Equal values have no span to derive a range from.
  EXPECT_FALSE(same.presetRange);
  ASSERT_EQ(same.points.size(), 1u);
  EXPECT_EQ(same.points[0].probability, 1.0);

  /* neighbours half of 0.001 apart: one point for the user expression,
     two for an entity */
  EXPECT_EQ(computeDistribution(m.table(), {1, 1.0005, 4, 4}, 4).points.size(), 2u);
  EXPECT_EQ(computeDistribution(m.table(), {1, 1.0005, 4, 4}, 0).points.size(), 3u);

  m.failProbabilityOf = 2;
  Distribution failed = computeDistribution(m.table(), {1, 2, 3, 4}, 4);
  ASSERT_EQ(failed.failedProbabilities, std::vector<int>{2});
  // The failed scenario drops out of the sum and the rest is not rescaled: the result is 2, not 2
  // / 0.75.
  EXPECT_EQ(failed.expected, 0.25 * (1 + 3 + 4));
}

} // namespace
} // namespace qen
