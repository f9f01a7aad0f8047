/*
** The entities pane's tree and name list over a compiled and run model:
** the sections in order, shapes only with something to show (an array
** without entries, an empty set or list are left out), functions and
** procedures, types, problems each with the variables and constraints
** that have a column or a row in it, and the sorted name list without the
** parameters.
*/
#include <gtest/gtest.h>

#include "debugfixture.h"
#include "entity_tree.h"

#include <cstdlib>

#include "trnm_rt.h"
#include "vlintrospect.h"

namespace qen {
namespace {

typedef std::vector<std::string> Names;

/* the child item of that text, null when none */
const EntityNode *childOf(const EntityNode &n, const std::string &text) {
  for (const EntityNode &c : n.children)
    if (c.text == text) return &c;
  return nullptr;
}

Names texts(const EntityNode &n) {
  Names v;
  for (const EntityNode &c : n.children) v.push_back(c.text);
  return v;
}

class EntityTreeTest : public ModelFixture {};

TEST_F(EntityTreeTest, SectionsShapesProblemsAndNames) {
  load("et", "model et\n"
             "parameters\n  NP = 3\nend-parameters\n"
             "declarations\n"
             "  K = 7\n"
             "  i: integer\n"
             "  R: array(1..2) of real\n"
             "  D: dynamic array(range) of real\n"
             "  E: dynamic array(range) of real\n"
             "  S: set of string\n"
             "  S0: set of string\n"
             "  L: list of integer\n"
             "  x: mpvar\n"
             "  X: array(1..2) of mpvar\n"
             "  c: linctr\n"
             "  T = record\n    f: integer\n  end-record\n"
             "  PA: array(1..2) of mpproblem\n"
             "  pb: mpproblem\n"
             "end-declarations\n"
             "function fun: real\n  returned := 1\nend-function\n"
             "procedure proc\nend-procedure\n"
             "D(3) := 1\n"
             "S := {\"u\"}\n"
             "L := [1, 2]\n"
             "c := x >= 1\n"
             "end-model\n");
  int exitcode = 0;
  ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
  ModelInformation info;
  info.load(model);
  EntityTree t = buildEntityTree(model, info, "et", [](const std::string &n) {
    return n == "fun" ? 25 : 7;
  });
  Names top;
  for (const EntityNode &n : t.items) top.push_back(n.text);
  EXPECT_EQ(top, (Names{"  (et)", "Parameters", "Constants", "Primitives", "Subroutines",
                        "User-defined Types", "Problems"}));
  EXPECT_EQ(t.items[0].image, ImageNone);
  for (size_t k = 1; k < t.items.size(); ++k) EXPECT_EQ(t.items[k].image, ImageSection);
  EXPECT_EQ(texts(t.items[1]), (Names{"NP"}));

  const EntityNode &prim = t.items[3];
  EXPECT_EQ(texts(prim), (Names{"scalars:", "arrays:", "sets:", "lists:"}));
  EXPECT_EQ(texts(*childOf(prim, "scalars:")), (Names{"i"}));
  /* E has no entry and S0 no element: not shown */
  Names arrays = texts(*childOf(prim, "arrays:"));
  std::sort(arrays.begin(), arrays.end());
  EXPECT_EQ(arrays, (Names{"D", "R"}));
  EXPECT_EQ(texts(*childOf(prim, "sets:")), (Names{"S"}));
  EXPECT_EQ(texts(*childOf(prim, "lists:")), (Names{"L"}));
  EXPECT_EQ(childOf(prim, "arrays:")->image, ImageArrays);
  EXPECT_EQ(childOf(prim, "scalars:")->children[0].image, 7);

  const EntityNode &subs = t.items[4];
  EXPECT_EQ(texts(subs), (Names{"functions:", "procedures:"}));
  EXPECT_EQ(childOf(subs, "functions:")->children[0].image, 25);
  EXPECT_EQ(childOf(subs, "procedures:")->children[0].image, ImageProcedure);
  EXPECT_EQ(texts(t.items[5]), (Names{"T"}));

  const EntityNode &probs = t.items[6];
  ASSERT_EQ(texts(probs), (Names{"Main Problem", "PA(1)", "PA(2)", "pb"}));
  const EntityNode &main = probs.children[0];
  EXPECT_TRUE(main.problem && main.expanded);
  /* no matrix was generated: no variable or constraint belongs to a problem
     yet (each problem's own are checked below) */
  EXPECT_TRUE(main.children.empty());
  EXPECT_TRUE(probs.children[1].problem);
  EXPECT_NE(probs.children[1].data.problem, nullptr);

  /* the name list: sorted, without the parameters */
  Names want{"D", "K", "L", "R", "S", "T", "fun", "i", "proc"};
  EXPECT_EQ(t.names, want);
}

TEST_F(EntityTreeTest, EachProblemListsTheVariablesAndConstraintsItUses) {
  /* the matrices of the main problem and of pb are generated (exported):
     the main problem uses x, y and X(2) with c1 and C (C(2) is a bound of
     y, only C(1) a row); pb uses z and X(1) with d; w is used by no
     problem, and PB(2) has no matrix */
  load("ep", "model ep\n"
             "declarations\n"
             "  x, y, z, w: mpvar\n"
             "  X: array(1..2) of mpvar\n"
             "  c1, d, e: linctr\n"
             "  C: array(1..2) of linctr\n"
             "  pb: mpproblem\n"
             "  PB: array(1..2) of mpproblem\n"
             "end-declarations\n"
             "c1 := x + X(2) >= 1\n"
             "C(1) := x + y <= 4\n"
             "C(2) := y <= 3\n"
             "with pb do\n"
             "  d := z + X(1) >= 2\n"
             "  exportprob(EP_MIN, \"\", z)\n"
             "end-do\n"
             "with PB(2) do\n"
             "  e := w >= 1\n"
             "end-do\n"
             "exportprob(EP_MIN, \"\", x)\n"
             "end-model\n");
  int exitcode = 0;
  ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
  ModelInformation info;
  info.load(model);
  EntityTree t = buildEntityTree(model, info, "ep", [](const std::string &) { return 7; });
  const EntityNode &probs = t.items[6];
  ASSERT_EQ(texts(probs), (Names{"Main Problem", "PB(1)", "PB(2)", "pb"}));
  const EntityNode &main = probs.children[0];
  ASSERT_EQ(texts(main), (Names{"Decision Variables", "Constraints"}));
  const EntityNode &vars = *childOf(main, "Decision Variables");
  ASSERT_EQ(texts(vars), (Names{"scalars:", "arrays:"}));
  EXPECT_EQ(texts(*childOf(vars, "scalars:")), (Names{"x", "y"}));
  EXPECT_EQ(texts(*childOf(vars, "arrays:")), (Names{"X"}));
  const EntityNode &ctrs = *childOf(main, "Constraints");
  EXPECT_EQ(texts(*childOf(ctrs, "scalars:")), (Names{"c1"}));
  EXPECT_EQ(texts(*childOf(ctrs, "arrays:")), (Names{"C"}));

  const EntityNode &pb = probs.children[3];
  ASSERT_EQ(texts(pb), (Names{"Decision Variables", "Constraints"}));
  EXPECT_EQ(texts(*childOf(*childOf(pb, "Decision Variables"), "scalars:")), (Names{"z"}));
  EXPECT_EQ(texts(*childOf(*childOf(pb, "Decision Variables"), "arrays:")), (Names{"X"}));
  EXPECT_EQ(texts(*childOf(pb, "Constraints")), (Names{"scalars:"}));
  EXPECT_EQ(texts(*childOf(*childOf(pb, "Constraints"), "scalars:")), (Names{"d"}));
  /* no matrix: nothing belongs to PB(1) or PB(2) */
  EXPECT_TRUE(probs.children[1].children.empty());
  EXPECT_TRUE(probs.children[2].children.empty());

  /* a problem item's scope: its entities belong while it lives, the main
     problem's again afterwards */
  {
    ProblemScope scope(model, pb.data);
    EXPECT_TRUE(scope.selected());
    EXPECT_TRUE(inCurrentProblem(model, "z", ShapeScalar, true));
    EXPECT_FALSE(inCurrentProblem(model, "x", ShapeScalar, true));
  }
  {
    ProblemScope scope(model, probs.children[0].data);
    EXPECT_TRUE(scope.selected());
    EXPECT_TRUE(inCurrentProblem(model, "x", ShapeScalar, true));
  }
  /* nested scopes: the inner one's end makes the outer one's problem
     current again, the outer one's end the main problem */
  {
    ProblemScope outer(model, pb.data);
    {
      ProblemScope inner(model, probs.children[0].data);
      EXPECT_TRUE(inCurrentProblem(model, "x", ShapeScalar, true));
      EXPECT_FALSE(inCurrentProblem(model, "z", ShapeScalar, true));
    }
    EXPECT_TRUE(inCurrentProblem(model, "z", ShapeScalar, true));
    EXPECT_FALSE(inCurrentProblem(model, "x", ShapeScalar, true));
  }
  /* without a model nothing is selected, nor restored */
  {
    ProblemScope none(nullptr, pb.data);
    EXPECT_FALSE(none.selected());
  }
  /* the name list has the main problem's entities only (not z, d, w, e) */
  EXPECT_EQ(t.names, (Names{"C", "X", "c1", "x", "y"}));
  /* the main problem is current again */
  EXPECT_TRUE(inCurrentProblem(model, "x", ShapeScalar, true));
  EXPECT_FALSE(inCurrentProblem(model, "z", ShapeScalar, true));
  EXPECT_FALSE(inCurrentProblem(model, "w", ShapeScalar, true));
  EXPECT_TRUE(inCurrentProblem(model, "c1", ShapeScalar, false));
  EXPECT_FALSE(inCurrentProblem(model, "d", ShapeScalar, false));
  EXPECT_FALSE(inCurrentProblem(model, "nothing", ShapeScalar, true));
  EXPECT_FALSE(inCurrentProblem(nullptr, "x", ShapeScalar, true));
}

TEST_F(EntityTreeTest, ModelWithoutSubroutines) {
  load("en", "model en\ndeclarations\n  A: array(1..3) of integer\nend-declarations\nend-model\n");
  int exitcode = 0;
  ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
  ModelInformation info;
  info.load(model);
  EntityTree t = buildEntityTree(model, info, "en", [](const std::string &) { return 0; });
  EXPECT_EQ(t.items[4].text, "Subroutines");
  EXPECT_TRUE(t.items[4].children.empty());
  EXPECT_EQ(t.items[6].children.size(), 1u); /* Main Problem, with nothing under it */
  EXPECT_TRUE(t.items[6].children[0].children.empty());
  EXPECT_TRUE(entityPresent(model, "A", ShapeArray));
  EXPECT_FALSE(entityPresent(model, "A", ShapeSet));
  EXPECT_FALSE(entityPresent(model, "nothing", ShapeScalar));
  EXPECT_FALSE(entityPresent(nullptr, "A", ShapeArray));
}

} // namespace
} // namespace qen

namespace qen {
namespace {

/* The optimizer problem of a model's problem: the first word of the
   optimizer module's "trns_problem" while the problem is current. */
void *optimizerProblemOf(TRNMmodel *m, const ProblemData &d) {
  ProblemScope scope(m, d);
  vldso *dso = TRNMfinddso("vltrns");
  int type = 0;
  vlcell c;
  c.r = 0;
  if (!dso || TRNMgetdsoparam(m, dso, "trns_problem", &type, &c) != 0 || !c.s) return nullptr;
  return reinterpret_cast<void *>(std::strtoull(c.s, nullptr, 16));
}

class RunModelProblemTest : public ModelFixture {};

/* The problem a run solved is found among the model's named problems by
   its optimizer problem; the main problem's, the master problem, an
   unknown one and none give none. */
TEST_F(RunModelProblemTest, TheSolvedNamedProblemIsFound) {
  load("rp", "model rp\n"
             "uses \"vltrns\"\n"
             "declarations\n"
             "  x, y, z: mpvar\n"
             "  pb: mpproblem\n"
             "  PB: array(1..2) of mpproblem\n"
             "end-declarations\n"
             "x + y >= 1\n"
             "minimize(x + 2 * y)\n"
             "with pb do\n"
             "  z >= 2\n"
             "  minimize(z)\n"
             "end-do\n"
             "with PB(2) do\n"
             "  y + z >= 3\n"
             "  minimize(y + z)\n"
             "end-do\n"
             "end-model\n");
  int exitcode = 0;
  ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
  ModelInformation info;
  info.load(model);
  ASSERT_EQ(info.problems.size(), 3u);
  ProblemData pb{nullptr, 0}, pb2{nullptr, 0};
  for (const auto &p : info.problems) {
    if (entityNameText(p.first) == "pb") pb = p.second;
    if (entityNameText(p.first) == "PB(2)") pb2 = p.second;
  }
  ASSERT_NE(pb.problem, nullptr);
  ASSERT_NE(pb2.problem, nullptr);
  void *mainProb = optimizerProblemOf(model, ProblemData{nullptr, 0});
  void *pbProb = optimizerProblemOf(model, pb), *pb2Prob = optimizerProblemOf(model, pb2);
  ASSERT_NE(pbProb, nullptr);
  ASSERT_NE(pb2Prob, nullptr);
  ASSERT_NE(pbProb, pb2Prob);
  int bogus = 0;
  struct Case { void *run, *master; ProblemData want; };
  const Case cases[] = {
      {pbProb, nullptr, pb},
      {pb2Prob, nullptr, pb2},
      {pb2Prob, mainProb, pb2},
      {pbProb, pbProb, {nullptr, 0}},       /* the master problem itself */
      {mainProb, nullptr, {nullptr, 0}},    /* the main problem is no named one */
      {&bogus, nullptr, {nullptr, 0}},
      {nullptr, nullptr, {nullptr, 0}},
  };
  int k = 0;
  for (const Case &c : cases) {
    ProblemData got = findRunModelProblem(model, info, c.run, c.master);
    EXPECT_EQ(got.problem, c.want.problem) << k;
    EXPECT_EQ(got.type, c.want.type) << k;
    ++k;
  }
  EXPECT_EQ(findRunModelProblem(nullptr, info, pbProb, nullptr).problem, nullptr);
  /* the main problem is current again afterwards */
  EXPECT_EQ(optimizerProblemOf(model, ProblemData{nullptr, 0}), mainProb);
}

} // namespace
} // namespace qen
