/*
** The catalogue of a compiled and loaded model's identifiers: groups and
** shapes, parameters shadowing identifiers, the zero tolerance, the
** problem paths and their order, and entity names.
*/
#include <gtest/gtest.h>

#include <algorithm>

#include "debugfixture.h"
#include "model_information.h"

namespace qen {
namespace {

std::vector<std::string> names(const std::vector<IdInfo> &v) {
  std::vector<std::string> n;
  for (const IdInfo &i : v) n.push_back(i.name);
  std::sort(n.begin(), n.end());
  return n;
}
typedef std::vector<std::string> Names;

class ModelInfo : public ModelFixture {};

TEST_F(ModelInfo, GroupsShapesAndProblems) {
  load("mi", "model mi\n"
             "parameters\n  NP = 3\n  TXT = 'a'\nend-parameters\n"
             "declarations\n"
             "  K = 7\n"
             "  i: integer\n"
             "  R: array(1..2) of real\n"
             "  S: set of string\n"
             "  L: list of integer\n"
             "  x: mpvar\n"
             "  X: array(1..2) of mpvar\n"
             "  c: linctr\n"
             "  Cs: set of linctr\n"
             "  T = record\n    f: integer\n  end-record\n"
             "  pb: mpproblem\n"
             "  PA: array(1..2) of mpproblem\n"
             "  PR: array({1.5, 2.5}) of mpproblem\n"
             "end-declarations\n"
             "procedure proc\nend-procedure\n"
             "function fun: real\n  returned := 1\nend-function\n"
             "end-model\n");
  int exitcode = 0;
  ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
  ModelInformation info;
  info.load(model);
  EXPECT_EQ(info.zeroTolerance, 1e-13); /* the runtime's default */
  EXPECT_EQ(names(info.parameters), (Names{"NP", "TXT"}));
  for (const IdInfo &p : info.parameters) EXPECT_EQ(p.code, -100);
  /* a parameter is a constant too; its name is listed only once among the data */
  Names consts = names(info.constants);
  EXPECT_NE(std::find(consts.begin(), consts.end(), "K"), consts.end());
  EXPECT_EQ(names(info.entities[GroupData][ShapeScalar]), (Names{"i"}));
  EXPECT_EQ(names(info.entities[GroupData][ShapeArray]), (Names{"R"}));
  EXPECT_EQ(names(info.entities[GroupData][ShapeSet]), (Names{"S"}));
  EXPECT_EQ(names(info.entities[GroupData][ShapeList]), (Names{"L"}));
  EXPECT_EQ(names(info.entities[GroupVariables][ShapeScalar]), (Names{"x"}));
  EXPECT_EQ(names(info.entities[GroupVariables][ShapeArray]), (Names{"X"}));
  EXPECT_EQ(names(info.entities[GroupConstraints][ShapeScalar]), (Names{"c"}));
  EXPECT_EQ(names(info.entities[GroupConstraints][ShapeSet]), (Names{"Cs"}));
  EXPECT_EQ(names(info.subroutines), (Names{"fun", "proc"}));
  for (const IdInfo &s : info.subroutines) EXPECT_EQ(s.code, s.name == "proc" ? 0 : 2) << s.name;
  EXPECT_EQ(names(info.types), (Names{"T"}));
  /* problems: not among the data; by path, the real-indexed array gives none */
  std::vector<std::string> paths;
  for (const auto &p : info.problems) paths.push_back(entityNameText(p.first));
  EXPECT_EQ(paths, (Names{"PA(1)", "PA(2)", "pb"}));
}

TEST(ModelInfoPaths, OrderAndNames) {
  auto num = [](int n) { PathItem p; p.number = n; return p; };
  auto txt = [](const char *t) { PathItem p; p.isText = true; p.text = t; return p; };
  NamePath a{txt("P"), num(2)}, b{txt("P"), num(10)}, c{txt("P"), txt("a")}, d{txt("P"), txt("B")},
      e{txt("P")};
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(b < c); /* integers before texts */
  EXPECT_TRUE(d < c); /* case-sensitive */
  EXPECT_TRUE(e < a);
  EXPECT_EQ(entityNameText(e), "P");
  EXPECT_EQ(entityNameText(NamePath{txt("P"), num(3), txt("x\"y")}), "P(3,\"x\\\"y\")");
}

} // namespace
} // namespace qen
