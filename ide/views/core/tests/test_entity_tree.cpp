/*
** The entities pane's tree and name list over a compiled and run model:
** the sections in order, shapes only with something to show (an array
** without entries, an empty set or list are left out), functions and
** procedures, types, problems with the main problem's variables and
** constraints, and the sorted name list without the parameters.
*/
#include <gtest/gtest.h>

#include "debugfixture.h"
#include "entity_tree.h"

namespace qen {
namespace {

typedef std::vector<std::string> Names;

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
  EXPECT_EQ(texts(*prim.child("scalars:")), (Names{"i"}));
  /* E has no entry and S0 no element: not shown */
  Names arrays = texts(*prim.child("arrays:"));
  std::sort(arrays.begin(), arrays.end());
  EXPECT_EQ(arrays, (Names{"D", "R"}));
  EXPECT_EQ(texts(*prim.child("sets:")), (Names{"S"}));
  EXPECT_EQ(texts(*prim.child("lists:")), (Names{"L"}));
  EXPECT_EQ(prim.child("arrays:")->image, ImageArrays);
  EXPECT_EQ(prim.child("scalars:")->children[0].image, 7);

  const EntityNode &subs = t.items[4];
  EXPECT_EQ(texts(subs), (Names{"functions:", "procedures:"}));
  EXPECT_EQ(subs.child("functions:")->children[0].image, 25);
  EXPECT_EQ(subs.child("procedures:")->children[0].image, ImageProcedure);
  EXPECT_EQ(texts(t.items[5]), (Names{"T"}));

  const EntityNode &probs = t.items[6];
  ASSERT_EQ(texts(probs), (Names{"Main Problem", "PA(1)", "PA(2)", "pb"}));
  const EntityNode &main = probs.children[0];
  EXPECT_TRUE(main.problem && main.expanded);
  ASSERT_EQ(texts(main), (Names{"Decision Variables", "Constraints"}));
  EXPECT_EQ(texts(*main.child("Decision Variables")), (Names{"scalars:", "arrays:"}));
  EXPECT_EQ(texts(*main.child("Constraints")->child("scalars:")), (Names{"c"}));
  EXPECT_TRUE(probs.children[1].problem);
  EXPECT_NE(probs.children[1].data.problem, nullptr);

  /* the name list: sorted, without the parameters */
  Names want{"D", "K", "L", "R", "S", "T", "X", "c", "fun", "i", "proc", "x"};
  EXPECT_EQ(t.names, want);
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
