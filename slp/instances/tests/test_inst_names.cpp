/* Names and dependency matrices of function instances: the input names
 * (item names of the extended variable arrays among the last arguments),
 * the numbering of named return arguments, and the dependency blocks of
 * multi-purpose functions in "CD". */
#include "inst_test_util.h"
#include "../../../userfunc/userfunc.h"

#include <cstring>

using namespace itest;

namespace {
const int G1 = 3, G2 = 3 << 3, MULTI = 0x2000;
}

class InstancesNames : public InstTest {
 protected:
  void SetUp() override {
    InstTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(make(4));
  }
  /* a new extended variable array of the given items (type, index, name) */
  struct item { int type, index; const char *name; };
  // Builds the array as a linked chain: each item goes into the slot after the last used one, and
  // the previous item's next points at it. Slot 0 is never handed out, so a first or last of 0 can
  // mean an empty chain. The returned index is what an item of type 3 refers to, so a nested array
  // must be added before the one that holds it.
  int add_xv(const std::vector<item> &items) {
    int n = (int)p->dims[D_XV].used + 1;
    EXPECT_EQ(slp_grow_to(p, D_XV, (unsigned)n + 2), 0);
    slp_xv &x = slp_items<slp_xv>(p, A_XV)[n];
    memset(&x, 0, sizeof x);
    p->dims[D_XV].used = (unsigned)n;
    for (const item &i : items) {
      int k = (int)p->dims[D_XVITEM].used + 1;
      EXPECT_EQ(slp_grow_to(p, D_XVITEM, (unsigned)k + 2), 0);
      slp_xvitem &it = slp_items<slp_xvitem>(p, A_XVITEM)[k];
      memset(&it, 0, sizeof it);
      it.type = i.type;
      it.index = i.index;
      it.param = string_handle(i.name);
      p->dims[D_XVITEM].used = (unsigned)k;
      // The array record is looked up again for each item instead of keeping x from above, because
      // the growth calls in between may move the storage.
      slp_xv &y = slp_items<slp_xv>(p, A_XV)[n];
      if (y.last) slp_items<slp_xvitem>(p, A_XVITEM)[y.last].next = k;
      else y.first = k;
      y.last = k;
      y.count++;
    }
    return n;
  }
  // Reads a run of zero-terminated names up to the first empty one, so "A", "Bee", "" gives two
  // entries. The offset must not be negative: an instance without return names holds -1, which is
  // why callers assert a positive offset first.
  std::vector<std::string> names(int off) {
    std::vector<std::string> out;
    const char *s = (const char *)p->arr[A_XFNAMES] + off;
    while (*s) {
      out.emplace_back(s);
      s += strlen(s) + 1;
    }
    return out;
  }
  // The order matters: the search creates the instance records that the two later steps work on.
  // The first nonzero code ends the chain and is returned.
  int analyse() {
    if (int rc = slp_construct_find_instances(p)) return rc;
    if (int rc = slp_construct_instance_names(p)) return rc;
    return slp_construct_dependency_matrices(p);
  }
};

// The three calls differ only in the name before the colon, so they share one instance. Names are
// numbered in order of first use and the number is written into the name's token: A gets 1, Bee
// gets 2, and the second A gets 1 again, leaving a return count of 2.
TEST_F(InstancesNames, ReturnNamesAreNumberedPerInstance) {
  int f = function("c_six", G1 | G2 | slot3(3));
  int a = string_handle("A"), b = string_handle("Bee");
  int c1 = put({br(), str(a), colon(), col(1), col(2), uf(f)});
  int c2 = put({br(), str(b), colon(), col(1), col(2), uf(f)});
  int c3 = put({br(), str(a), colon(), col(1), col(2), uf(f), num(1), op(PLUS)});
  ASSERT_EQ(analyse(), 0);
  ASSERT_EQ(slp_inst_count(p), 1);
  slp_func_instance *x = slp_instance(p, 1);
  EXPECT_EQ(x->nret, 2);
  EXPECT_EQ(tok(c1 + 1).v.w.aux, 1);
  EXPECT_EQ(tok(c2 + 1).v.w.aux, 2);
  EXPECT_EQ(tok(c3 + 1).v.w.aux, 1);
  ASSERT_GT(x->retnames, 0);
  EXPECT_EQ(names(x->retnames), (std::vector<std::string>{"A", "Bee"}));
  /* the reserved room: each call's name with its terminator, plus one */
  EXPECT_EQ(x->spare[1], 2 + 4 + 2);
  EXPECT_EQ(x->innames, 0);
}

// The array nearest the end is listed first, but items within an array keep their order. So z
// precedes a, and the type 3 item is replaced in place by p and q; its own name "nested" does not
// appear.
TEST_F(InstancesNames, InputNamesComeFromTheLastArraysLastFirst) {
  int f = function("c_names", G1 | slot3(2));
  int inner = add_xv({{4, 3, "p"}, {4, 4, "q"}});
  int first = add_xv({{4, 1, "a"}, {3, inner, "nested"}, {4, 2, "b"}});
  int second = add_xv({{4, 3, "z"}});
  put({br(), col(1), xv(first), xv(second), uf(f)});
  ASSERT_EQ(analyse(), 0);
  ASSERT_EQ(slp_inst_count(p), 1);
  slp_func_instance *x = slp_instance(p, 1);
  ASSERT_GT(x->innames, 0);
  EXPECT_EQ(names(x->innames), (std::vector<std::string>{"z", "a", "p", "q", "b"}));
  /* the run ends with an empty name, and a function without return names
   * has none */
  EXPECT_EQ(x->retnames, -1);
  EXPECT_EQ(x->spare[1], 0);
}

TEST_F(InstancesNames, MultiPurposeInstancesLoadTheirBlocksOneAfterTheOther) {
  int f = function("c_pair", G1 | G2 | slot3(5), MULTI);
  int single = function("c_pair_code", G1 | G2 | slot3(5), MULTI);
  // The column values are the point at which the dependencies are found, so they must be set
  // before the matrices are built.
  slp_items<slp_col>(p, A_COLS)[1].value = 2;
  slp_items<slp_col>(p, A_COLS)[2].value = 0;
  slp_items<slp_col>(p, A_COLS)[3].value = 5;
  put({br(), num(2), colon(), col(1), col(2), uf(f)});
  put({br(), num(2), colon(), col(1), col(3), uf(f)});
  put({br(), num(1), colon(), col(1), uf(single)});
  // The steps are called one by one here because the multi-purpose flag has to be seen after the
  // naming step and before the matrix step changes it.
  ASSERT_EQ(slp_construct_find_instances(p), 0);
  ASSERT_EQ(slp_inst_count(p), 3);
  ASSERT_EQ(slp_construct_instance_names(p), 0);
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(slp_inst_flags(p, n) & SLP_XF_MULTI) << n;
  /* each block against the values the function answered for it */
  std::vector<std::vector<double>> answers;
  ASSERT_EQ(slp_construct_dependency_matrices(p), 0);
  EXPECT_EQ(slp_inst_depstart(p, 3), 0);   /* one return value: no matrix */
  EXPECT_FALSE(slp_inst_flags(p, 3) & SLP_XF_MULTI);
  int s1 = slp_inst_depstart(p, 1), s2 = slp_inst_depstart(p, 2);
  EXPECT_EQ(s1, 1);
  ASSERT_GT(s2, s1);
  int values = s2 - s1;
  // Both blocks have the same size, so with the first starting at 1 the used count is 1 + 2 *
  // values.
  EXPECT_EQ(p->dims[D_CD].used, (unsigned)(s2 + values));
  const int32_t *cd = (const int32_t *)p->arr[A_CD];
  /* c_pair answers {x1 x2, x1 + x2}: at (2, 0) the product is 0, at (2, 5) not */
  EXPECT_EQ(cd[s1 + 1], 0);
  // The sum at (2, 0) is 2, hence nonzero; at (2, 5) the answers are 10 and 7, so both entries of
  // the second block are 1.
  EXPECT_EQ(cd[s1 + 2], 1);
  EXPECT_EQ(cd[s2 + 1], 1);
  EXPECT_EQ(cd[s2 + 2], 1);
  EXPECT_TRUE(logged("Dependency matrix for function c_pair instance 1 loaded"));
  EXPECT_TRUE(logged("Dependency matrix for function c_pair instance 2 loaded"));
}

// A failing user function does not fail the step: analyse still returns 0. The instance ends up
// like one without a matrix, flag cleared and start 0, and only the message tells the two apart.
TEST_F(InstancesNames, AFailedDependencyRequestAssumesFullDependency) {
  int f = function("c_fails", G1 | G2, MULTI);
  put({br(), num(2), colon(), col(1), col(2), uf(f)});
  ASSERT_EQ(analyse(), 0);
  EXPECT_FALSE(slp_inst_flags(p, 1) & SLP_XF_MULTI);
  EXPECT_EQ(slp_inst_depstart(p, 1), 0);
  EXPECT_TRUE(logged("Error retrieving the multipurpose dependency matrix for user function, "
                     "assuming full dependency"));
}

TEST_F(InstancesNames, ListingTracesNamesAtTheEnd) {
  int f = function("c_six", G1 | G2 | slot3(3));
  put({br(), str(string_handle("out")), colon(), col(1), uf(f)});
  ASSERT_EQ(analyse(), 0);
  // Tracing is switched on only after the analysis, and the messages are cleared, so what is
  // collected comes from the listing alone.
  TSLPsetintcontrol(p, 12310, 1);
  msgs.clear();
  slp_construct_list_instances(p);
  std::string all;
  for (const InstMessage &m : msgs) all += m.text;
  EXPECT_NE(all.find("xFunction[1] Count=0 ReturnCount=1"), std::string::npos) << all;
  EXPECT_NE(all.find("Output[1] out"), std::string::npos) << all;
}

TEST_F(InstancesNames, GetFunctionInstanceGivesTheArgumentTokens) {
  int f = function("c_sumsq", G1 | G2, 0x200);
  put({br(), col(1), num(2.5), uf(f)});
  ASSERT_EQ(analyse(), 0);
  int fn = 0, count = 0, types[8];
  double values[8];
  // The 8 is the room in types and values. The bracket and the function token are not counted, so
  // two arguments come back. A column is reported by its index, here 1, not by its current value.
  ASSERT_EQ(TSLPgetfunctioninstance(p, 1, &fn, 8, &count, types, values), 0);
  EXPECT_EQ(fn, f);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(types[0], 4);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(types[1], 1);
  EXPECT_EQ(values[1], 2.5);
}
