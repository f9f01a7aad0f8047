/*
** The wizards' model analysis on a model with every kind of identifier
** (scalars of each type, sets, arrays over named and literal sets, dynamic
** arrays, lists, records, decision variables and constraints, subroutines),
** the user's compiled model left alone, the failure paths, and the colours
** and order of the list boxes.
*/
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "compile_recorders.h"
#include "model_analysis.h"
#include "run_context.h"
#include "wizard_support.h"

using namespace qen;
using namespace qen::wiz;

namespace {

::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new RuntimeEnv);

// Each declaration stands for one case in the tests below. Renaming or retyping one means changing
// the expected descriptions too.
const char *const kKinds =
    "model Kinds\n"
    "uses \"vltrns\"\n"
    "parameters\n"
    "  LIMIT = 300\n"
    "end-parameters\n"
    "declarations\n"
    "  S, T: set of string\n"
    "  R = 1..3\n"
    "  a, b: array(S,T) of real\n"
    "  k: array({1,2,3}, S) of integer\n"
    "  maxd: array(S) of real\n"
    "  d: dynamic array(R) of real\n"
    "  flag: boolean\n"
    "  word: string\n"
    "  n: integer\n"
    "  L: list of integer\n"
    "  x: mpvar\n"
    "  xs: array(R) of mpvar\n"
    "  vs: set of mpvar\n"
    "  c: linctr\n"
    "  cs: array(R) of linctr\n"
    "  Point = record\n"
    "    px: real\n"
    "  end-record\n"
    "  pt: Point\n"
    "end-declarations\n"
    "procedure p\n"
    "  writeln(\"p\")\n"
    "end-procedure\n"
    "c := x >= 1\n"
    "end-model\n";

// Joins name and type with the separator the analysis itself uses, so expected entries match
// without repeating its spacing.
std::string d(const std::string &name, const std::string &type) { return name + kDescriptionSeparator + type; }

bool listed(const std::vector<std::string> &l, const std::string &s) {
  return std::find(l.begin(), l.end(), s) != l.end();
}

} // namespace

TEST(ModelAnalysisTest, EveryKindOfIdentifier) {
  wiztest::ScratchDir s;
  const std::string path = s.path("kinds.vrl");
  wiztest::writeFile(path, kKinds);
  /* the user's compiled model: the analysis must leave it as it is */
  wiztest::writeFile(s.path("kinds.bim"), "users own compiled model");
  WizardModelInfo info;
  std::vector<std::string> build;
  ASSERT_TRUE(analyseActiveModel(info, path, kKinds, [&](const std::string &l) { build.push_back(l); }));
  // A successful analysis sends nothing to the build output.
  EXPECT_TRUE(build.empty());
  EXPECT_EQ(wiztest::readFile(s.path("kinds.bim")), "users own compiled model");

  // Each case points at the list of info in which the entry is expected, so the table also checks
  // how identifiers are divided into data, variables and constraints. The range R appears as a set
  // of integer, and the parameter LIMIT as an integer.
  struct Case {
    const char *name, *type;
    const std::vector<std::string> *list;
  } cases[] = {
      {"a", "array (S,T) of real", &info.dataDescriptions},
      {"b", "array (S,T) of real", &info.dataDescriptions},
      {"k", "array ({1,2,3},S) of integer", &info.dataDescriptions},
      {"maxd", "array (S) of real", &info.dataDescriptions},
      {"d", "dynamic array (R) of real", &info.dataDescriptions},
      {"S", "set of string", &info.dataDescriptions},
      {"R", "set of integer", &info.dataDescriptions},
      {"flag", "boolean", &info.dataDescriptions},
      {"word", "string", &info.dataDescriptions},
      {"n", "integer", &info.dataDescriptions},
      {"LIMIT", "integer", &info.dataDescriptions},
      {"x", "mpvar", &info.variableDescriptions},
      {"xs", "array (R) of mpvar", &info.variableDescriptions},
      {"vs", "set of mpvar", &info.variableDescriptions},
      {"c", "linctr", &info.constraintDescriptions},
      {"cs", "array (R) of linctr", &info.constraintDescriptions},
  };
  for (const Case &c : cases) EXPECT_TRUE(listed(*c.list, d(c.name, c.type))) << c.name << ": " << c.type;

  EXPECT_TRUE(listed(info.setNames, "S"));
  EXPECT_TRUE(listed(info.setNames, "T"));
  // A set is described among the data, as the cases above check, but its bare name goes into
  // setNames and not into dataNames.
  EXPECT_FALSE(listed(info.dataNames, "S"));
  EXPECT_TRUE(listed(info.dataNames, "word"));
  // A set of mpvar counts as a variable, not as a set of data.
  EXPECT_TRUE(listed(info.variableNames, "vs"));
  /* a list, a record, a subroutine: in no list */
  for (const char *n : {"L", "pt", "p", "Point"}) {
    for (const auto *l : {&info.dataNames, &info.setNames, &info.variableNames, &info.constraintNames})
      EXPECT_FALSE(listed(*l, n)) << n;
  }
  // A fatal check, because the next line dereferences the pointer.
  ASSERT_NE(info.indexSetsOf("a"), nullptr);
  EXPECT_EQ(*info.indexSetsOf("a"), (std::vector<std::string>{"S", "T"}));
  EXPECT_EQ(*info.indexSetsOf("b"), (std::vector<std::string>{"S", "T"}));
  // k is indexed by {1,2,3} and S, but the literal set is left out of the array's own index sets.
  // It does appear in indexSetNames, which the last line checks.
  EXPECT_EQ(*info.indexSetsOf("k"), (std::vector<std::string>{"S"}));
  EXPECT_EQ(*info.indexSetsOf("d"), (std::vector<std::string>{"R"}));
  for (const char *ix : {"S", "T", "R", "{1,2,3}"}) EXPECT_TRUE(listed(info.indexSetNames, ix)) << ix;
}

TEST(ModelAnalysisTest, FailuresLeaveTheListsEmpty) {
  wiztest::ScratchDir s;
  WizardModelInfo info;
  std::vector<std::string> build;
  auto sink = [&](const std::string &l) { build.push_back(l); };
  /* no document, a file that is no model source */
  EXPECT_FALSE(analyseActiveModel(info, "", kKinds, sink));
  // The content is the valid model of the first test, so the file name alone must cause the
  // refusal.
  wiztest::writeFile(s.path("notes.txt"), kKinds);
  EXPECT_FALSE(analyseActiveModel(info, s.path("notes.txt"), kKinds, sink));
  // Both refusals so far are silent; the build output is for a model that was compiled and failed.
  EXPECT_TRUE(build.empty());
  /* a model that does not compile */
  wiztest::writeFile(s.path("bad.vrl"), "model Bad\n  x := \nend-model\n");
  EXPECT_FALSE(analyseActiveModel(info, s.path("bad.vrl"), "", sink));
  // Compares the whole vector: exactly one message, and none left over from the earlier calls.
  EXPECT_EQ(build, std::vector<std::string>{kCouldNotCompileText});
  EXPECT_TRUE(info.dataDescriptions.empty());
  // A failed compilation must not leave a compiled file next to the source.
  EXPECT_FALSE(wiztest::fileExists(s.path("bad.bim")));
  /* while a model executes nothing is compiled */
  RunContext rc;
  // The model below is the one the first test analyses with success, so the executing flag is what
  // makes this call fail.
  rc.executing = true;
  wiztest::writeFile(s.path("kinds.vrl"), kKinds);
  EXPECT_FALSE(analyseActiveModel(info, s.path("kinds.vrl"), kKinds, sink, &rc));
  EXPECT_TRUE(info.dataDescriptions.empty());
}

TEST(ModelAnalysisTest, AddIdentifierRules) {
  WizardModelInfo info;
  // An identifier with an empty type is dropped without a trace. typeDescription returns such an
  // empty type for the last two cases of this test.
  info.addIdentifier(d("L", ""));
  EXPECT_TRUE(info.dataNames.empty() && info.setNames.empty() && info.variableNames.empty());
  // The comma inside {x,y} must not split the index list, and the blanks around the entries are
  // trimmed. As with k above, the literal is missing from indexSetsOf but kept in indexSetNameSet.
  info.addIdentifier(d("q", "array (A, {x,y} ,B) of integer"));
  EXPECT_EQ(*info.indexSetsOf("q"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(info.indexSetNameSet, (std::set<std::string>{"A", "B", "{x,y}"}));
  // "maxd:" ends in "d:" and comes first in the text, so the search has to match d as a whole
  // word. It also has to cope with the tab and the blanks inside the brackets.
  EXPECT_EQ(arrayIndexText(blankedText("  maxd: array(S) of real\n  d:\tdynamic array ( R , S ) of real"), "d", true),
            "R,S");
  // The name dd contains d, but is not d, so no index text is found.
  EXPECT_EQ(arrayIndexText("dd: array(S) of real", "d", false), "");
  EXPECT_EQ(typeDescription(0x2002, "d", "dd: array(S) of real"), "dynamic array ??? of real");
  EXPECT_EQ(typeDescription(0x5000, "p", ""), "");
  EXPECT_EQ(typeDescription(0x0007, "r", ""), "");
}

TEST(ModelAnalysisTest, ListBoxColoursAndOrder) {
  struct Case {
    ListBoxKind kind;
    const char *text;
    unsigned back, fore;
  } cases[] = {
      {ListBoxKind::Data, "S :         set of string", 0xFEF9B8, 0x008200},
      {ListBoxKind::Data, "a :         array (S) of real", kSystemWindow, 0x006400},
      {ListBoxKind::Constraint, "c :         array (S) of linctr", kSystemWindow, 0x0000AF},
      {ListBoxKind::Constraint, "c :         linctr", kSystemWindow, 0x0000FF},
      {ListBoxKind::MPVar, "x :         mpvar", kSystemWindow, 0xBE0000},
      {ListBoxKind::Set, "S", 0xFEF9B8, 0x000000},
      {ListBoxKind::Identifier, "c :         array (S) of linctr", kSystemWindow, 0x0000AF},
      {ListBoxKind::Identifier, "x :         mpvar", kSystemWindow, 0xFF0000},
      {ListBoxKind::Identifier, "x :         array (S) of mpvar", kSystemWindow, 0xAF0000},
      {ListBoxKind::Identifier, "S :         set of string", 0xFEF9B8, 0x006400},
      {ListBoxKind::Identifier, "n :         integer", kSystemWindow, 0x008200},
  };
  for (const Case &c : cases) {
    ListColours col = listItemColours(c.kind, c.text);
    EXPECT_EQ(col.background, c.back) << c.text;
    EXPECT_EQ(col.text, c.fore) << c.text;
  }
  // The kind of type ranks before the name: a scalar called z sorts before a set called a, and a
  // set called b before an array called a.
  EXPECT_LT(compareListItems("z :         integer", "a :         set of real"), 0);
  EXPECT_LT(compareListItems("b :         set of real", "a :         array (S) of real"), 0);
  // The text holds both "array" and "set of". It must rank as an array and so come after y,
  // although x is the smaller name.
  EXPECT_GT(compareListItems("x :         array set of", "y :         set of real"), 0);
  // In plain byte order 'B' comes before 'a', so this passes only if case is ignored when names
  // are compared.
  EXPECT_LT(compareListItems("a :         integer", "B :         integer"), 0);
  WizardModelInfo info;
  info.addIdentifier(d("v", "array (S) of mpvar"));
  info.addIdentifier(d("n", "integer"));
  info.addIdentifier(d("c", "linctr"));
  // Added as v, n, c and returned sorted: the scalars c and n by name, then the array v.
  EXPECT_EQ(listItems(ListBoxKind::Identifier, info),
            (std::vector<std::string>{d("c", "linctr"), d("n", "integer"), d("v", "array (S) of mpvar")}));
  EXPECT_TRUE(listItems(ListBoxKind::Data, WizardModelInfo()).empty());
}
