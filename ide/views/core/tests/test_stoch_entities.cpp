/*
** The stochastic dashboard's entity lists from a loaded model of a small
** module that declares the stochastic types: scalars and every entry of
** arrays of them, by integer, string, real and boolean indices, each under
** its name "A(i1,...)" with the entry's own value as its reference; other
** types and arrays of them are not listed.
*/
#include <gtest/gtest.h>

#include <algorithm>

#include "debugfixture.h"
#include "module_views.h"
#include "sp_types_module.h"
#include "vlarray.h"
#include "vlintrospect.h"

namespace qen {
namespace {

using testing_sptypes::probe;
using testing_sptypes::sptypes_init;

class StochEntities : public ModelFixture {
protected:
  void SetUp() override {
    ModelFixture::SetUp();
    ASSERT_EQ(TRNMregstatdso("sptypes", sptypes_init), 0);
    load("se", "model se\n"
               "uses \"sptypes\"\n"
               "declarations\n"
               "  xi: sprand\n"
               "  R: array(1..2) of sprand\n"
               "  S: array({\"a\", \"b\"}, 3..3) of spvar\n"
               "  B: array(boolean) of splinctr\n"
               "  O: array(1..2) of spother\n"
               "  A: array(1..2) of real\n"
               "end-declarations\n"
               "A(1) := 1.5\n"
               "forall(s in {\"a\", \"b\"}) create(S(s, 3))\n"
               "forall(b in {true, false}) create(B(b))\n"
               "probe\n"
               "end-model\n");
  }
  void TearDown() override {
    probe() = nullptr;
    ModelFixture::TearDown();
  }
};

TEST_F(StochEntities, ScalarsAndEveryEntryOfTheirArraysAreListed) {
  bool ran = false;
  probe() = [&] {
    ran = true;
    ScenarioTree tree;
    StochDashboard dash(tree);
    fillStochEntities(model, dash);
    std::vector<std::string> names = dash.entities.names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B(false)", "B(true)", "R(1)", "R(2)", "S(\"a\",3)",
                                               "S(\"b\",3)", "xi"}));
    /* each entry's reference is the array's own value */
    vlcell a;
    a.r = 0;
    ASSERT_NE(TRNMfindident(model, "R", &a), 0);
    int pos[1];
    ASSERT_EQ(TRNMgetfirstarrtruentry(a.p, pos), 0);
    vlcell e;
    e.r = 0;
    ASSERT_EQ(TRNMgetarrval(a.p, pos, &e), 0);
    EXPECT_EQ(dash.entities.ref["R(1)"], e.p);
    /* by kind: random parameters, variables, constraints */
    EXPECT_EQ(dash.lists[0].size(), 3u);
    EXPECT_EQ(dash.lists[1].size(), 2u);
    EXPECT_EQ(dash.lists[2].size(), 2u);
    EXPECT_EQ(dash.entities.kind["S(\"b\",3)"], "spvar");
  };
  int exitcode = 0;
  ASSERT_EQ(TRNMrunmod(model, &exitcode, ""), 0);
  EXPECT_TRUE(ran);
}

} // namespace
} // namespace qen
