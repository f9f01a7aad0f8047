/* Finding function instances: which calls share an instance, what a new
 * record holds, and the argument analysis that steers the symbolic
 * derivatives of user-function calls (flag 2: a function of its last
 * argument; 4: chain rule over all arguments; neither: the call as a whole). */
#include "inst_test_util.h"
#include "../../../userfunc/userfunc.h"

using namespace itest;

namespace {
const int G1 = 3, G2 = 3 << 3;
const int NEEDS_INSTANCES = 0x200;
}  // namespace

class InstancesFind : public InstTest {
 protected:
  void SetUp() override {
    InstTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(make(4));
    f = function("c_sumsq", G1 | G2, NEEDS_INSTANCES);
  }
  int inst(int pos) { return tok(pos).v.w.aux; }
  slp_func_instance *rec(int n) { return slp_instance(p, n); }
  int f = 0;
};

TEST_F(InstancesFind, EqualArgumentListsShareAndOrderMatters) {
  /* f(x1, x2) in two formulas; f(x2, x1) has the same signature and token
   * count, so it lands in the same hash chain and is told apart by the
   * comparison */
  int a = put({br(), col(1), col(2), uf(f), num(2), op(TIMES)});
  int b = put({num(1), br(), col(1), col(2), uf(f), op(PLUS)});
  int c = put({br(), col(2), col(1), uf(f)});
  ASSERT_EQ(find(), 0);
  EXPECT_EQ(slp_inst_count(p), 2);
  EXPECT_EQ(inst(a + 3), 1);
  EXPECT_EQ(inst(b + 4), 1);
  EXPECT_EQ(inst(c + 3), 2);
  /* the first call made the record */
  EXPECT_EQ(rec(1)->func, f);
  EXPECT_EQ(rec(1)->first, a);
  EXPECT_EQ(rec(1)->last, a + 3);
  EXPECT_EQ(rec(1)->nret, 1);
  EXPECT_EQ(slp_inst_type(p, 1), 11);
  EXPECT_EQ(rec(1)->args, 0);
  EXPECT_EQ(rec(1)->maxargs, 0);
  /* XFNames holds the empty name at offset 0 */
  EXPECT_EQ(p->dims[D_XFNAMES].used, 1u);
}

TEST_F(InstancesFind, ReturnArgumentsShareOneInstanceWithTheHighestCount) {
  int a = put({br(), num(1), colon(), col(1), col(2), uf(f)});
  int b = put({br(), num(3), colon(), col(1), col(2), uf(f), num(1), op(PLUS)});
  ASSERT_EQ(find(), 0);
  ASSERT_EQ(slp_inst_count(p), 1);
  EXPECT_EQ(inst(a + 5), 1);
  EXPECT_EQ(inst(b + 5), 1);
  EXPECT_EQ(rec(1)->nret, 3);
  /* a call with a return argument marks its function so */
  EXPECT_TRUE(slp_uf(p, f)[UF_ARGTYPE] & (1 << 24));
}

TEST_F(InstancesFind, CallsThatNeedNothingGetNoInstance) {
  int plain = function("c_quad", G1);
  int a = put({br(), col(1), col(2), uf(plain)});
  int b = put({br(), col(3), ifn(18)});   /* SQRT */
  tok(a + 3).v.w.aux = 7;                 /* a stale instance word is cleared */
  ASSERT_EQ(find(), 0);
  EXPECT_EQ(slp_inst_count(p), 0);
  EXPECT_EQ(inst(a + 3), 0);
  EXPECT_EQ(inst(b + 2), 0);
}

TEST_F(InstancesFind, RequirementsComeFromTheFunctionRecord) {
  /* return names, deltas, constant derivatives each ask for an instance;
   * input names only when an extended variable array is passed */
  int rn = function("c_six", G1 | G2 | slot3(3));
  int dl = function("c_grad", G1 | G2 | slot3(4));
  int cd = function("c_quad", G1, 0x800);
  int in = function("c_names", G1 | slot3(2));
  int a = put({br(), col(1), uf(rn)});
  int b = put({br(), col(1), uf(dl)});
  int c = put({br(), col(1), uf(cd)});
  int d = put({br(), col(1), uf(in)});
  ASSERT_EQ(find(), 0);
  EXPECT_EQ(inst(a + 2), 1);
  EXPECT_EQ(inst(b + 2), 2);
  EXPECT_EQ(inst(c + 2), 3);
  EXPECT_EQ(rec(3)->cdstart, 1);   /* constant derivatives */
  EXPECT_EQ(rec(1)->cdstart, 0);
  EXPECT_EQ(inst(d + 2), 0);
  EXPECT_EQ(slp_inst_count(p), 3);
}

TEST_F(InstancesFind, ConstantsCompareAsNumbersAndNestedCallsByFunction) {
  int g = function("c_quad", G1);
  int a = put({br(), col(1), num(0.5), uf(f)});
  int b = put({br(), col(1), num(0.25), uf(f)});
  int c = put({br(), br(), col(1), col(2), uf(g), col(3), uf(f)});
  int d = put({br(), br(), col(1), col(2), uf(g), col(3), uf(f), num(2), op(POW)});
  ASSERT_EQ(find(), 0);
  EXPECT_NE(inst(a + 3), inst(b + 3));
  EXPECT_EQ(inst(c + 6), inst(d + 6));
  EXPECT_EQ(slp_inst_count(p), 3);
}

TEST_F(InstancesFind, ColumnsBecomeColumnVariantsWhenTheFunctionAsks) {
  int v = function("c_quad", G1 | (1 << 27), NEEDS_INSTANCES);
  int a = put({br(), col(1), br(), col(2), uf(f), uf(v)});
  ASSERT_EQ(find(), 0);
  EXPECT_EQ(tok(a + 1).type, slpf::TSLP_TOKEN_COLUMNREF);
  /* a column inside a nested call is left alone */
  EXPECT_EQ(tok(a + 3).type, slpf::TSLP_TOKEN_COLUMN);
}

TEST_F(InstancesFind, DerivativeSlotsFourAndFiveSetFlagOne) {
  int d = function("c_six", G1 | G2 | slot3(4) | slot3(5));
  put({br(), col(1), uf(d)});
  ASSERT_EQ(find(), 0);
  EXPECT_TRUE(slp_inst_flags(p, 1) & SLP_XF_DELTAS35);
}

/* The argument analysis, case by case, written as the call's tokens after
 * its bracket (c1..c4 columns, n a constant, + * - ^ operators, ~ unary
 * minus, g(..) a nested call of a second function, : the colon, X an
 * extended variable array). */
TEST_F(InstancesFind, ArgumentAnalysisFlags) {
  int g = function("c_quad", G1);
  struct row {
    const char *what;
    std::vector<slpf::slp_token> args;
    int flags;
  } rows[] = {
      {"f(x1)", {col(1)}, SLP_XF_LASTARG},
      {"f(x1*x2)", {col(1), col(2), op(TIMES)}, SLP_XF_LASTARG},
      {"f(-x1)", {col(1), op(NEG)}, SLP_XF_LASTARG},
      {"f(2:x1)", {num(2), colon(), col(1)}, SLP_XF_LASTARG},
      {"f(2:x1^2)", {num(2), colon(), col(1), num(2), op(POW)}, SLP_XF_LASTARG},
      {"f(g(x1))", {br(), col(1), uf(g)}, SLP_XF_LASTARG},
      {"f(g(x1,x2))", {br(), col(1), col(2), uf(g)}, SLP_XF_CHAIN},
      {"f(x1,x2)", {col(1), col(2)}, 0},
      {"f(x1,x2,x3)", {col(1), col(2), col(3)}, 0},
      {"f(x1,2)", {col(1), num(2)}, 0},
      {"f(2:x1,x2)", {num(2), colon(), col(1), col(2)}, 0},
      {"f(x1,x1)", {col(1), col(1)}, SLP_XF_CHAIN},
      {"f(x1+x2,x3)", {col(1), col(2), op(PLUS), col(3)}, SLP_XF_CHAIN},
      {"f(x1,x2*x3)", {col(1), col(2), col(3), op(TIMES)}, SLP_XF_CHAIN},
      {"f(g(x1),x2)", {br(), col(1), uf(g), col(2)}, SLP_XF_CHAIN},
      {"f(X)", {xv(1)}, SLP_XF_CHAIN},
      {"f(x1,X)", {col(1), xv(1)}, SLP_XF_CHAIN},
  };
  std::vector<int> at;
  for (const row &r : rows) {
    std::vector<slpf::slp_token> t{br()};
    t.insert(t.end(), r.args.begin(), r.args.end());
    t.push_back(uf(f));
    at.push_back(put(t) + (int)t.size() - 1);
  }
  ASSERT_EQ(find(), 0);
  for (size_t k = 0; k < at.size(); ++k) {
    int n = inst(at[k]);
    ASSERT_GT(n, 0) << rows[k].what;
    EXPECT_EQ(slp_inst_flags(p, n) & (SLP_XF_LASTARG | SLP_XF_CHAIN), rows[k].flags)
        << rows[k].what;
  }
  /* the column counters are back to 0 */
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(slp_items<int32_t>(p, A_ITEMP)[c], 0);
}

TEST_F(InstancesFind, DebugTraceNamesTheSteps) {
  TSLPsetintcontrol(p, 12310, 1);
  put({br(), col(1), col(2), uf(f)});
  put({br(), col(1), col(2), uf(f), num(1), op(PLUS)});
  ASSERT_EQ(find(), 0);
  std::string all;
  for (const InstMessage &m : msgs) all += m.text;
  EXPECT_NE(all.find("Found function type 11 number"), std::string::npos);
  EXPECT_NE(all.find("Requires instances"), std::string::npos);
  EXPECT_NE(all.find("All match"), std::string::npos);
  EXPECT_NE(all.find("Created 1 XFs"), std::string::npos);
}

TEST_F(InstancesFind, CallsWrittenAsFormulaTextShareAsTheTokensDo) {
  /* the text parser writes the return argument after the bracket and the
   * colon after it, as the search expects */
  ASSERT_EQ(coef(0, 0, "C_SUMSQ ( x1 , x2 : 1 ) * x3"), 0);
  ASSERT_EQ(coef(0, 1, "C_SUMSQ ( x1 , x2 : 3 ) + 1"), 0);
  ASSERT_EQ(coef(0, 2, "C_SUMSQ ( x2 , x1 )"), 0);
  ASSERT_EQ(find(), 0);
  ASSERT_EQ(slp_inst_count(p), 2);
  EXPECT_EQ(rec(1)->nret, 3);
  EXPECT_EQ(rec(2)->nret, 1);
  int calls = 0;
  const std::vector<slpf::slp_token> &t = slp_formula_store_of(p).tokens;
  for (size_t k = 1; k < t.size(); ++k)
    if (t[k].type == slpf::TSLP_TOKEN_USERFUNC) {
      ++calls;
      EXPECT_GT(t[k].v.w.aux, 0);
    }
  EXPECT_EQ(calls, 3);
}
