/* User-function records: definitions from token runs and field by field,
 * information items, objects, addresses, deletion with renumbering. */
#include "uf_test.h"

class UfRecords : public UfTest {
 protected:
  int handle(const char *text) {
    int h = 0;
    EXPECT_EQ(TSLPsetstring(p, &h, text), 0);
    return h;
  }
  int count() {
    int n = -1;
    TSLPgetintattrib(p, TSLP_UFS, &n);
    return n;
  }
};

TEST_F(UfRecords, TokenDefinitionsFillItemsAndWords) {
  int types[] = {5, 86, 87, 5, 0, 5, 5, 2, 0};
  double values[] = {(double)handle("ext"), 3, 1, (double)handle("libx"), 0,
                     0, (double)handle("second"), 0, 0};
  ASSERT_EQ(TSLPadduserfuncs(p, 2, types, values), 0);
  ASSERT_EQ(count(), 2);
  char name[64], i1[64], i2[64], i3[64];
  int at = -1, tf = -1;
  ASSERT_EQ(TSLPgetuserfunc(p, 1, name, &at, &tf, i1, i2, i3), 0);
  EXPECT_STREQ(name, "ext");
  EXPECT_EQ(at, 3);
  EXPECT_EQ(tf & 7, 1);
  EXPECT_STREQ(i1, "libx");
  EXPECT_STREQ(i2, "");
  /* a string token of value 0 leaves its item absent but moves on */
  ASSERT_EQ(TSLPgetuserfunc(p, 2, name, nullptr, nullptr, i1, i2, i3), 0);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(i1, "second");
  EXPECT_EQ(slp_uf(p, 2)[UF_KIND + 0], 0);
  /* a fifth name item is refused */
  int bad[] = {5, 5, 5, 5, 5, 0};
  double h = handle("n");
  double bv[] = {h, h, h, h, h, 0};
  msgs.clear();
  EXPECT_EQ(TSLPadduserfuncs(p, 1, bad, bv), 32);
  EXPECT_TRUE(has_msg("Name item 5 out of range"));
  /* loading replaces the list */
  ASSERT_EQ(TSLPloaduserfuncs(p, 1, types, values), 0);
  EXPECT_EQ(count(), 1);
}

TEST_F(UfRecords, ChangeReadAndInformationItems) {
  int at = 0x13, tf = 0x101;
  ASSERT_EQ(TSLPchguserfunc(p, 0, "f", &at, &tf, "lib", "sheet", nullptr), 0);
  char buf[64];
  ASSERT_EQ(TSLPuserfuncinfo(p, 1, 32, buf), 0);
  EXPECT_STREQ(buf, "lib");
  int w = 0;
  ASSERT_EQ(TSLPuserfuncinfo(p, 1, 36, &w), 0);
  EXPECT_EQ(w, 0x101);
  const char *addr = nullptr;
  ASSERT_EQ(TSLPuserfuncinfo(p, 1, 23, &addr), 0);
  EXPECT_STREQ(addr, "sheet");
  ASSERT_EQ(TSLPuserfuncinfo(p, 1, 24, &addr), 0);
  EXPECT_STREQ(addr, "");  /* an absent item gives an empty text */
  EXPECT_EQ(TSLPuserfuncinfo(p, 1, 34, nullptr), 0);
  struct Case { int n, item; const char *text; };
  for (Case c : {Case{1, 25, "Information parameter 25"}, Case{0, 35, "TSLPgetuserfuncinfo"},
                 Case{5, 41, "chguserfuncinfo"}}) {
    msgs.clear();
    EXPECT_EQ(TSLPuserfuncinfo(p, c.n, c.item, buf), 32) << c.item;
    EXPECT_TRUE(has_msg(c.text)) << c.item;
  }
  int v = 0x3;
  ASSERT_EQ(TSLPuserfuncinfo(p, 0, 45, &v), 0);  /* n = 0 adds a function */
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(slp_uf(p, 2)[UF_ARGTYPE], 3);
  ASSERT_EQ(TSLPuserfuncinfo(p, 2, 41, (void *)"newname"), 0);
  ASSERT_EQ(TSLPuserfuncinfo(p, 2, 31, buf), 0);
  EXPECT_STREQ(buf, "newname");
  msgs.clear();
  EXPECT_EQ(TSLPchguserfunc(p, 3, "x", nullptr, nullptr, nullptr, nullptr, nullptr), 32);
  EXPECT_TRUE(has_msg("TSLPchguserfunc: User Function 3 out of range"));
  EXPECT_EQ(TSLPgetuserfunc(p, 0, buf, nullptr, nullptr, nullptr, nullptr, nullptr), 32);
}

TEST_F(UfRecords, ObjectsAndAddresses) {
  add_lib("c_quad", 3, 0x101);
  int x = 0, y = 0;
  ASSERT_EQ(TSLPsetuserfuncobject(p, 0, &x), 0);
  ASSERT_EQ(TSLPsetuserfuncobject(p, 1, &y), 0);
  void *o = nullptr;
  ASSERT_EQ(TSLPgetuserfuncobject(p, 0, &o), 0);
  EXPECT_EQ(o, &x);
  ASSERT_EQ(TSLPgetuserfuncobject(p, 1, &o), 0);
  EXPECT_EQ(o, &y);
  msgs.clear();
  EXPECT_EQ(TSLPsetuserfuncobject(p, 2, &x), 32);
  EXPECT_EQ(TSLPsetuserfuncobject(p, -1, &x), 32);  /* no instances */
  EXPECT_TRUE(has_msg("invalid parameter number 2"));
  EXPECT_EQ(TSLPchguserfuncobject(p, 1, nullptr), 0);
  int ctx[12] = {};
  slp_ctx_setptr(ctx, CX_PROBLEM, p);
  ASSERT_EQ(TSLPgetfuncobject(ctx, P_USERFUNCOBJECT, &o), 0);
  EXPECT_EQ(o, nullptr);  /* the context names no function */
  ctx[CX_FUNC] = 1;
  TSLPgetfuncobject(ctx, P_USERFUNCOBJECT, &o);
  EXPECT_EQ(o, &y);
  TSLPgetfuncobject(ctx, TSLP_TSLPPROBLEM, &o);
  EXPECT_EQ(o, p);
  TSLPsetfuncobject(ctx, P_INSTANCEFUNCOBJECT, &x);
  TSLPgetfuncobject(ctx, P_INSTANCEFUNCOBJECT, &o);
  EXPECT_EQ(o, &x);  /* kept in the context itself */
  int bad[12] = {};
  msgs.clear();
  o = &x;
  TSLPgetfuncobject(bad, P_GLOBALFUNCOBJECT, &o);
  EXPECT_EQ(o, nullptr);
  void *a = &x;
  ASSERT_EQ(TSLPsetuserfuncaddress(p, 1, a), 0);
  ASSERT_EQ(TSLPgetuserfuncaddress(p, 1, &o), 0);
  EXPECT_EQ(o, a);
  EXPECT_EQ(TSLPchguserfuncaddress(p, 1, nullptr), 0);
  msgs.clear();
  EXPECT_EQ(TSLPsetuserfuncaddress(p, 2, a), 32);
  EXPECT_TRUE(has_msg("TSLPchguserfuncaddress: User Function 2"));
}

TEST_F(UfRecords, DeletionRenumbersCallsAndRefusesUsedFunctions) {
  for (const char *e : {"f1", "f2", "f3"}) add_lib(e, 3, 1);
  /* a formula calling functions 1 and 3 */
  int types[] = {22, 1, 11, 22, 1, 11, 31, 0};
  double values[] = {0, 2, 1, 0, 4, 3, 5, 0};
  int start = 0;
  ASSERT_EQ(slp_user_to_tokens(p, 1, types, values, &start), 0);
  ASSERT_NE(slp_store_formula(p, start), 0);
  int twice[] = {2, 2};
  ASSERT_EQ(TSLPdeluserfuncs(p, 2, twice), 0);
  EXPECT_EQ(count(), 2);
  char name[16];
  TSLPgetuserfunc(p, 2, name, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, "f3");
  const slp_token *t = slp_formula_store_of(p).tokens.data() + start;
  EXPECT_EQ(t[2].v.w.index, 1);  /* calls of function 1 unchanged */
  EXPECT_EQ(t[5].v.w.index, 2);  /* function 3 is now function 2 */
  msgs.clear();
  int used[] = {2};
  EXPECT_EQ(TSLPdeluserfuncs(p, 1, used), -3);
  EXPECT_TRUE(has_msg("Function 2 is still in use in nonlinear expressions"));
  int invalid[] = {7};
  EXPECT_EQ(TSLPdeluserfuncs(p, 1, invalid), -3);
  EXPECT_TRUE(has_msg("Invalid user function index 7"));
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(slp_uf(p, 1)[UF_WORK] & UF_DELETE, 0);
}

TEST_F(UfRecords, ErrorFlagAndCallCounters) {
  EXPECT_EQ(TSLPsetfunctionerror(p), 0);
  EXPECT_TRUE(state() & ST_FUNCERROR);
  add_lib("f", 3, 1);
  slp_uf(p, 1)[UF_CALLS] = 4;
  TSLPprob q = make_slp(make_lp(1, 1));
  int at = 3, tf = 1;
  TSLPchguserfunc(q, 0, "f", &at, &tf, "x", nullptr, nullptr);
  slp_uf(q, 1)[UF_CALLS] = 1;
  slp_add_userfunc_calls(p, q);
  EXPECT_EQ(slp_uf(q, 1)[UF_CALLS], 5);
  slp_clear_userfunc_calls(q);
  EXPECT_EQ(slp_uf(q, 1)[UF_CALLS], 0);
}

/* Addresses of every width (above 4 GiB too; never followed) that the
 * records stand for: set, read back whole, moved with their functions by a
 * deletion, copied with the problem, gone after a restore. */
TEST_F(UfRecords, AddressesStayWholeAndFollowTheirFunctions) {
  void *const high[] = {(void *)(uintptr_t)0x7ffd12345678ull, (void *)(uintptr_t)0x100000000ull,
                        (void *)(uintptr_t)0xfedcba9876543210ull};
  for (const char *e : {"f1", "f2", "f3"}) add_lib(e, 3, 1);
  for (int n = 1; n <= 3; ++n) {
    ASSERT_EQ(TSLPsetuserfuncobject(p, n, high[n - 1]), 0);
    ASSERT_EQ(TSLPsetuserfuncaddress(p, n, high[3 - n]), 0);
  }
  int k = (int)p->dims[D_XF].used + 1;
  ASSERT_EQ(slp_grow_to(p, D_XF, (unsigned)k + 2), 0);
  memset(&slp_items<slp_func_instance>(p, A_XF)[k], 0, sizeof(slp_func_instance));
  slp_items<slp_func_instance>(p, A_XF)[k].func = 3;
  p->dims[D_XF].used = (unsigned)k;
  ASSERT_EQ(TSLPsetuserfuncobject(p, -k, high[2]), 0);
  /* the record words only say that there is an address */
  EXPECT_EQ(slp_uf(p, 1)[UF_OBJECT], 1);
  EXPECT_EQ(slp_instance(p, k)->object, 1);
  auto expect = [&](TSLPprob q, int n, void *object, void *entry, const char *what) {
    void *o = nullptr, *e = nullptr;
    ASSERT_EQ(TSLPgetuserfuncobject(q, n, &o), 0) << what;
    ASSERT_EQ(TSLPgetuserfuncaddress(q, n, &e), 0) << what;
    EXPECT_EQ(o, object) << what << " " << n;
    EXPECT_EQ(e, entry) << what << " " << n;
  };
  for (int n = 1; n <= 3; ++n) expect(p, n, high[n - 1], high[3 - n], "set");
  /* setting one leaves the others and the record's other words alone */
  char name[16];
  TSLPgetuserfunc(p, 1, name, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(name, "f1");
  int del[] = {2};
  ASSERT_EQ(TSLPdeluserfuncs(p, 1, del), 0);
  expect(p, 1, high[0], high[2], "deleted");
  expect(p, 2, high[2], high[0], "deleted");  /* f3 is function 2 now */
  void *o = nullptr;
  ASSERT_EQ(TSLPgetuserfuncobject(p, -k, &o), 0);
  EXPECT_EQ(o, high[2]);
  /* a new function starts without addresses */
  int n4 = add_lib("f4", 3, 1);
  EXPECT_EQ(n4, 3);
  expect(p, 3, nullptr, nullptr, "new");
  /* a copy has them too, a null clears one */
  TSLPprob q = make_slp(make_lp(3, 2));
  ASSERT_EQ(TSLPcopyprob(q, p, "copy"), 0);
  expect(q, 2, high[2], high[0], "copy");
  ASSERT_EQ(TSLPgetuserfuncobject(q, -k, &o), 0);
  EXPECT_EQ(o, high[2]);
  ASSERT_EQ(TSLPsetuserfuncobject(q, 2, nullptr), 0);
  EXPECT_EQ(slp_uf(q, 2)[UF_OBJECT], 0);
  expect(q, 2, nullptr, high[0], "cleared");
  expect(p, 2, high[2], high[0], "original");
  /* what a save file brings back has none: they belonged to the saver */
  std::string base = testing::TempDir() + "uf_addresses";
  ASSERT_EQ(TSLPsaveas(p, base.c_str()), 0);
  ASSERT_EQ(TSLPrestore(q, base.c_str()), 0);
  expect(q, 1, nullptr, nullptr, "restored");
  expect(q, 2, nullptr, nullptr, "restored");
  ASSERT_EQ(TSLPgetuserfuncobject(q, -k, &o), 0);
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(slp_instance(q, k)->object, 0);
  /* the internal functions have this process's handlers again */
  int sqrt_fn = slp_function_number(q, TK_INTLFUNC, "SQRT");
  ASSERT_GT(sqrt_fn, 0);
  EXPECT_NE(slp_uf_ptr(q, slp_if(q, sqrt_fn), UF_ENTRY), nullptr);
  std::vector<slp_calc_entry> st = stack_for(TK_INTLFUNC, sqrt_fn, {9});
  int pos = -1;
  ASSERT_EQ(slp_call_function(q, (int)st.size() - 1, &pos, 0, st.data()), 0);
  EXPECT_EQ(st[0].value, 3);
  for (const char *ext : {".svx", ".svf"}) std::remove((base + ext).c_str());
}

/* The context's problem and object are whole 8-byte values in words 8-9
 * and 10-11; the counts before them stay as they were. */
TEST_F(UfRecords, ContextAddressesTakeTwoWords) {
  int ctx[CX_SIZE];
  for (int k = 0; k < CX_SIZE; ++k) ctx[k] = 100 + k;
  slp_ctx_setptr(ctx, CX_PROBLEM, p);
  ctx[CX_INSTANCE] = 0;
  void *high = (void *)(uintptr_t)0x7f0012345678ull;
  TSLPsetfuncobject(ctx, P_INSTANCEFUNCOBJECT, high);
  void *o = nullptr;
  TSLPgetfuncobject(ctx, P_INSTANCEFUNCOBJECT, &o);
  EXPECT_EQ(o, high);
  uint64_t words = (uint64_t)(uint32_t)ctx[CX_OBJECT] | (uint64_t)(uint32_t)ctx[CX_OBJECT + 1] << 32;
  EXPECT_EQ(words, (uint64_t)(uintptr_t)high);
  TSLPgetfuncobject(ctx, TSLP_TSLPPROBLEM, &o);
  EXPECT_EQ(o, p);
  for (int k = 0; k < CX_PROBLEM; ++k)
    if (k != CX_INSTANCE) { EXPECT_EQ(ctx[k], 100 + k) << k; }
  /* a null object clears both words */
  TSLPsetfuncobject(ctx, P_INSTANCEFUNCOBJECT, nullptr);
  EXPECT_EQ(ctx[CX_OBJECT], 0);
  EXPECT_EQ(ctx[CX_OBJECT + 1], 0);
}
