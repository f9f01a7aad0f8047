/*
** The entity text view's data path: a model of a small module that
** declares the stochastic types gives lines that carry their values, a
** click on such a line yields its title (cut before "= ") and the
** distribution of the value over a scripted module's scenarios.
*/
#include <gtest/gtest.h>

#include <functional>

#include "debugfixture.h"
#include "stoch_module.h"
#include "text_view.h"
#include "sp_types_module.h"
#include "vlintrospect.h"

namespace qen {
namespace {

using testing_stoch::Entity;
using testing_stoch::Module;
using testing_sptypes::probe;
using testing_sptypes::sptypes_init;

class TextView : public ModelFixture {
protected:
  void SetUp() override {
    ModelFixture::SetUp();
    ASSERT_EQ(TRNMregstatdso("sptypes", sptypes_init), 0);
    load("tv", "model tv\n"
               "uses \"sptypes\"\n"
               "declarations\n"
               "  xi: sprand\n"
               "  y: spvar\n"
               "  c: splinctr\n"
               "  o: spother\n"
               "  n: integer\n"
               "  A: array(1..2) of real\n"
               "end-declarations\n"
               "n := 3\n"
               "A(1) := 1.5; A(2) := 2\n"
               "probe\n"
               "end-model\n");
    ctx.model = model;
    ctx.scenarioCount = 5;
  }
  void TearDown() override {
    probe() = nullptr;
    ModelFixture::TearDown();
  }
  /* runs the model with checks made while it runs */
  void runWith(std::function<void()> checks) {
    bool ran = false;
    probe() = [&] {
      checks();
      ran = true;
    };
    int exitcode = 0;
    ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
    EXPECT_TRUE(ran);
  }
  void *ref(const char *name) {
    vlcell v;
    v.r = 0;
    EXPECT_NE(TRNMfindident(model, name, &v), 0) << name;
    return v.p;
  }
  ValueTextContext ctx;
};

TEST_F(TextView, LinesCarryTheStochasticValues) {
  runWith([&] {
    struct Case {
      const char *name;
      std::string line;
      int kind; /* -1: no data */
    } cases[] = {
        {"xi", "xi = Click to update...", 0},
        {"y", "y = Click to update...", 1},
        {"c", "c = Click to update...", 2},
        {"o", "own text spother", -1},
        {"n", "3", -1},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<TextViewLine> lines = textViewLines(ctx, c.name);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0].text, c.line);
      EXPECT_FALSE(lines[0].lineEnd);
      EXPECT_EQ(lines[0].item.present(), c.kind >= 0);
      if (c.kind >= 0) {
        EXPECT_EQ(lines[0].item.ref, ref(c.name));
        EXPECT_EQ(lines[0].item.kind, c.kind);
      }
    }
    /* the other modes show the module's own text and set nothing */
    StochItem pending;
    ctx.pending = &pending;
    EXPECT_EQ(evaluateText(ctx, "xi", TextSummary), "own text sprand");
    EXPECT_FALSE(pending.present());
    /* without scenarios the line says how to get them */
    ctx.pending = nullptr;
    ctx.scenarioCount = 0;
    std::vector<TextViewLine> off = textViewLines(ctx, "y");
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].text, "y =" + std::string(kStochEnableText));
    EXPECT_TRUE(off[0].item.present());
  });
}

TEST_F(TextView, AnArraysLinesCarryNoData) {
  runWith([&] {
    std::vector<TextViewLine> lines = textViewLines(ctx, "A");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, "A(1)=1.5");
    EXPECT_EQ(lines[2].text, "A(2)=2");
    for (const TextViewLine &l : lines) {
      EXPECT_TRUE(l.lineEnd);
      EXPECT_FALSE(l.item.present());
    }
    EXPECT_EQ(textViewText(lines), lines[0].text + "\nA(1)=1.5\nA(2)=2\n");
  });
}

TEST_F(TextView, AClickedLineShowsItsDistribution) {
  runWith([&] {
    Module m;
    m.stages = {{{0, 1, {}}}, {{1, 0.25, {}}, {1, 0.25, {}}, {1, 0.25, {}}, {1, 0.25, {}}}};
    m.randomRefs = {{}, {}};
    m.entities[ref("xi")] = Entity{0, 2, {1, 2, 2, 5}};
    m.entities[ref("y")] = Entity{1, 2, {3, 3, 3, 3}};
    ScenarioTree tree;
    tree.update(m.table(), 0);
    ctx.scenarioCount = tree.scenarios;
    ASSERT_EQ(tree.scenarios, 4);

    std::vector<TextViewLine> xi = textViewLines(ctx, "xi");
    ASSERT_EQ(xi.size(), 1u);
    LineDistribution d;
    ASSERT_TRUE(lineDistribution(tree, xi[0].text, xi[0].item, &d));
    EXPECT_TRUE(d.shown);
    EXPECT_EQ(d.title, "xi");
    EXPECT_EQ(d.distribution.minimum, 1);
    EXPECT_EQ(d.distribution.maximum, 5);
    EXPECT_NEAR(d.distribution.expected, 2.5, 1e-12);
    EXPECT_EQ(d.distribution.median, 2);
    ASSERT_EQ(d.distribution.points.size(), 3u);
    EXPECT_EQ(d.distribution.points[1].value, 2);
    EXPECT_EQ(d.distribution.points[1].probability, 0.75);

    /* a stochastic variable: hidden until the scenario results exist, then
       one point at probability 1 */
    std::vector<TextViewLine> y = textViewLines(ctx, "y");
    ASSERT_TRUE(lineDistribution(tree, y[0].text, y[0].item, &d));
    EXPECT_FALSE(d.shown);
    EXPECT_EQ(d.title, "y");
    tree.scenarioFlag = true;
    ASSERT_TRUE(lineDistribution(tree, y[0].text, y[0].item, &d));
    EXPECT_TRUE(d.shown);
    ASSERT_EQ(d.distribution.points.size(), 1u);
    EXPECT_EQ(d.distribution.points[0].probability, 1.0);

    /* a line without data, and a run without scenarios, change nothing */
    std::vector<TextViewLine> n = textViewLines(ctx, "n");
    EXPECT_FALSE(lineDistribution(tree, n[0].text, n[0].item, &d));
    ScenarioTree empty;
    EXPECT_FALSE(lineDistribution(empty, xi[0].text, xi[0].item, &d));
  });
}

TEST(DistributionTitle, TheLineIsCutBeforeItsFirstEquals) {
  struct Case {
    const char *line, *title;
  } cases[] = {
      {"xi = Click to update...", "xi"},
      {"x(1,\"a\")= Click to update...", "x(1,\"a\")"},
      {"a = b = Click to update...", "a"},
      {"no click = here", "no click = here"},
      {"= Click", ""},
      {"plain  ", "plain"},
      {"y = Click to update...\n", "y"}, /* as the editor hands a line */
  };
  for (const Case &c : cases) EXPECT_EQ(distributionTitleOf(c.line), c.title) << c.line;
}

} // namespace
} // namespace qen
