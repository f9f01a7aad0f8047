/* Library and modelling-language linkage: the closed-form functions of the
 * test library called through every argument layout in both calling
 * conventions, by the driver and directly; loading, resolution and their
 * failures; the problem lock; the call context; the bridge and component
 * linkages' failure paths. */
#include "test_paths.h"
#include "uf_test.h"

#include <cmath>
#include <thread>

// The tests register functions of the test library, call them and compare values, messages and
// record words. Calls go either through the evaluation stack, as the evaluator makes them, or
// straight through TSLPcalluserfunc with a context filled beforehand. The modelling-language tests
// replace the runtime with the fake functions defined here, and the lock test replaces the called
// function with a probe. The error flag in the problem's state stays set once raised, so a test
// that checks it again has to clear it first.
class UfLinkage : public UfTest {};

namespace {
// Each group takes three bits of the argument-type word, so or-ing them cannot make them overlap:
// G1 | G2 is 3 + 16 = 19, G3 is 384 and G6 is 98304.
const int G1 = 3, G2 = 2 << 3, G3 = 6 << 6, G4 = 6 << 9, G5 = 3 << 12, G6 = 3 << 15;
// The entry name has no prefix; the tests put c_ or s_ before it to get the variant for one
// calling convention.
struct Layout {
  const char *entry;
  int argtype;
  std::vector<double> args;
  double want;      /* the value through the driver */
};
// quad is a * a + 3 * b, so {2, 5} gives 4 + 15; later tests use the same function with other
// arguments.
const Layout layouts[] = {
    {"quad", G1, {2, 5}, 4 + 15},
    {"sumsq", G1 | G2, {1, 2, 3}, 14},
    {"grad", G1 | G2 | G5, {1.5, 0.5}, 1.5 * 1.5 * 0.5 + std::sin(0.5)},
    {"pair", G1 | G2 | G6, {3, 4}, 12},
    {"six", G1 | G2 | G3 | G4 | G5 | G6, {7}, 8},
    {"raw", 0, {9}, 0},  /* 10 n + 0 groups */
};
}  // namespace

TEST_F(UfLinkage, EveryLayoutInBothConventionsThroughTheDriver) {
  for (const char *conv : {"c_", "s_"}) {
    for (const Layout &l : layouts) {
      std::string entry = std::string(conv) + l.entry;
      // The two type words differ only in bit 0x100, which goes with the c_ entries.
      int n = add_lib(entry.c_str(), l.argtype, conv[0] == 'c' ? 0x101 : 0x1);
      double v = -1;
      msgs.clear();
      ASSERT_EQ(call(TK_USERFUNC, n, l.args, &v), 0) << entry << ": " << (msgs.empty() ? "" : msgs[0].text);
      // raw has no argument groups and its result depends on the function number, which differs
      // between the two conventions, so the table cannot hold it.
      double want = l.argtype == 0 ? 10.0 * n : l.want;
      EXPECT_DOUBLE_EQ(v, want) << entry;
      // The record's own counter reaches 1 for all six layouts, while the problem's total below
      // counts only ten of the twelve calls.
      EXPECT_EQ(slp_uf(p, n)[UF_CALLS], 1) << entry;
    }
  }
  /* the array-returning form is not counted, the others are */
  EXPECT_EQ(slp_ia(p, A_USERFUNCCALLS), 2 * 5);
}

TEST_F(UfLinkage, DirectCallsThroughEveryLayout) {
  for (const char *conv : {"c_", "s_"}) {
    int tf = conv[0] == 'c' ? 0x101 : 0x1;
    int quad = add_lib((std::string(conv) + "quad").c_str(), G1, tf);
    double a[] = {2, 5}, r[4] = {};
    EXPECT_EQ(TSLPcalluserfunc(p, quad, a, nullptr, nullptr, nullptr, nullptr, r), 19);
    EXPECT_EQ(r[0], 19);  /* a single value is also stored in the first result */
    // Twelve words: eight counts and numbers, then two words each for the problem's address and
    // the object's.
    int ctx[12];
    int names = add_lib((std::string(conv) + "names").c_str(), G1 | G3, tf);
    char in[] = "abcd\0e";
    TSLPsetuserfuncinfo(p, ctx, 0, 1, 0, 0, 1, 0);
    EXPECT_EQ(TSLPcalluserfunc(p, names, a, ctx, in, nullptr, nullptr, nullptr), 8);
    // Setting up the context leaves the function number 0; the call fills it in, and
    // TSLPgetfuncobject relies on it to find the function's object.
    EXPECT_EQ(ctx[CX_FUNC], names);
    int grad = add_lib((std::string(conv) + "grad").c_str(), G1 | G2 | G5, tf);
    double x[] = {1.5, 0.5}, d[] = {1e-3, 1e-3};
    // Two inputs, one result and two deltas: the result array then holds the value followed by one
    // derivative per input, 1.5 for the first.
    TSLPsetuserfuncinfo(p, ctx, 0, 2, 1, 2, 0, 0);
    double v = TSLPcalluserfunc(p, grad, x, ctx, nullptr, nullptr, d, r);
    EXPECT_DOUBLE_EQ(v, 1.5 * 1.5 * 0.5 + sin(0.5));
    EXPECT_DOUBLE_EQ(r[1], 2 * 1.5 * 0.5);          /* value and gradient copied */
    EXPECT_DOUBLE_EQ(r[2], 1.5 * 1.5 + cos(0.5));
    int pair = add_lib((std::string(conv) + "pair").c_str(), G1 | G2 | G6, tf);
    double out[2] = {};
    TSLPsetuserfuncinfo(p, ctx, 0, 2, 2, 0, 0, 0);
    // The returned 0 is a status here, not a value; the results are the product 1.5 * 0.5 and the
    // sum 1.5 + 0.5.
    EXPECT_EQ(TSLPcalluserfunc(p, pair, x, ctx, nullptr, nullptr, nullptr, out), 0);
    EXPECT_EQ(out[0], 0.75);  /* filled by the function itself */
    EXPECT_EQ(out[1], 2);
  }
  msgs.clear();
  int ctx[12];
  // The context announces three inputs but the call passes a null argument array, which is refused
  // before the function can read it.
  TSLPsetuserfuncinfo(p, ctx, 0, 3, 0, 0, 0, 0);
  EXPECT_EQ(TSLPcalluserfunc(p, 1, nullptr, ctx, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(has_msg("incompatible arguments in user function"));
  EXPECT_TRUE(state() & ST_FUNCERROR);
  // Without a problem there is no state to flag, so the error code itself comes back as the value.
  EXPECT_EQ(TSLPcalluserfunc(nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 32.0);
}

TEST_F(UfLinkage, LoadingAndResolving) {
  /* the library named without its extension: ".so" is appended first */
  int at = G1, tf = 0x101;
  std::string base = std::string(UFTEST_DIR) + "/libtslp_uftest";
  ASSERT_EQ(TSLPchguserfunc(p, 0, "c_quad", &at, &tf, base.c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(TSLPregisteruserfunc(p, 1), 0);
  // The record words only say whether an address exists, so the addresses themselves have to be
  // read through slp_uf_ptr.
  void *h = slp_uf_ptr(p, slp_uf(p, 1), UF_HANDLE), *e = slp_uf_ptr(p, slp_uf(p, 1), UF_ENTRY);
  EXPECT_NE(h, nullptr);
  // Opening the same library twice shares one image, so the fixture's own lookup gives the same
  // address.
  EXPECT_EQ(e, sym<void *>("c_quad"));
  ASSERT_EQ(TSLPregisteruserfunc(p, 1), 0);  /* loaded once */
  EXPECT_EQ(slp_uf_ptr(p, slp_uf(p, 1), UF_HANDLE), h);
  /* the own name serves when there is no external name */
  ASSERT_EQ(TSLPchguserfunc(p, 0, nullptr, &at, &tf, UFTEST_LIB, nullptr, nullptr), 0);
  TSLPaddnames(p, 5, "c_quad", 2, 2);
  ASSERT_EQ(TSLPregisteruserfunc(p, 2), 0);
  EXPECT_EQ(slp_uf_ptr(p, slp_uf(p, 2), UF_ENTRY), e);
  /* missing library: every call fails and the load is tried again */
  int bad = add_lib("c_quad", G1, 0x101);
  // Null arguments leave the layout and type as add_lib set them; only the library changes.
  TSLPchguserfunc(p, bad, nullptr, nullptr, nullptr, "/nonexistent/libnone", nullptr, nullptr);
  for (int k = 0; k < 2; ++k) {
    msgs.clear();
    double v;
    EXPECT_EQ(call(TK_USERFUNC, bad, {1, 2}, &v), 32);
    EXPECT_TRUE(has_msg("failed to load library/file/program /nonexistent/libnone"));
    EXPECT_TRUE(has_msg("terminated with errors"));
    // The word must stay 0 after a failure, or the second pass would take the library as loaded
    // and not report it again.
    EXPECT_EQ(slp_uf(p, bad)[UF_HANDLE], 0);
  }
  int missing = add_lib("no_such_entry", G1, 0x101);
  msgs.clear();
  EXPECT_EQ(TSLPregisteruserfunc(p, missing), 32);
  EXPECT_TRUE(has_msg("is not correctly defined"));
  EXPECT_NE(slp_uf(p, missing)[UF_HANDLE], 0);  /* the library stays loaded */
  EXPECT_EQ(TSLPregisteruserfunc(p, 99), 32);
  /* an address set directly is called without a library */
  int direct = add_lib("whatever", G1, 0x101);
  TSLPchguserfunc(p, direct, nullptr, nullptr, nullptr, "/nonexistent/x", nullptr, nullptr);
  // Once the entry is set the driver has no need to load anything, so the nonexistent library does
  // no harm.
  TSLPsetuserfuncaddress(p, direct, sym<void *>("c_quad"));
  double v;
  EXPECT_EQ(call(TK_USERFUNC, direct, {1, 1}, &v), 0);
  EXPECT_EQ(v, 4);
}

TEST_F(UfLinkage, FailuresReportedByTheFunction) {
  int n = add_lib("c_fails", G1 | G2, 0x101);
  double v;
  msgs.clear();
  EXPECT_EQ(call(TK_USERFUNC, n, {1}, &v), 32);
  EXPECT_TRUE(has_msg("user function c_fails terminated with errors"));
  EXPECT_TRUE(state() & ST_FUNCERROR);
  /* the flag stays set, but a later good call is not failed by it */
  int good = add_lib("c_quad", G1, 0x101);
  EXPECT_EQ(call(TK_USERFUNC, good, {1, 1}, &v), 0);
  EXPECT_TRUE(state() & ST_FUNCERROR);
  int code = add_lib("c_pair_code", G1 | G2 | G6, 0x101);
  // The code lives in the library's shared image, so setting it through the fixture's handle also
  // affects the function that the driver calls.
  auto set_code = sym<void (*)(double)>("c_set_pair_code");
  set_code(1);
  msgs.clear();
  EXPECT_EQ(call(TK_USERFUNC, code, {1, 2}, &v), 32);
  EXPECT_TRUE(has_msg("terminated with errors"));
  set_code(-1);
  msgs.clear();
  EXPECT_EQ(call(TK_USERFUNC, code, {1, 2}, &v), 32);
  EXPECT_TRUE(has_msg("bad return code -1 from user function c_pair_code"));
  // The code is a double, and 0.4 counts as success; the value is then the first result, 1 * 2 =
  // 2.
  set_code(0.4);
  EXPECT_EQ(call(TK_USERFUNC, code, {1, 2}, &v), 0);
  EXPECT_EQ(v, 2);
  // The library stays open beyond this test, so the code is put back for whatever calls the
  // function next.
  set_code(0);
}

// -1 until the probe has run, then 0 if the lock was held during the call and 1 if it was free.
static std::atomic<int> g_lock_free{-1};
// Takes the problem's address from the bits of its second argument, since a user function of this
// layout receives nothing but doubles.
static double lock_probe(const double *a) {
  TSLPprob p = *(TSLPprob *)&a[1];
  // The attempt needs another thread: the calling thread may own the lock, and trying again there
  // would succeed on a recursive mutex and be undefined on a plain one.
  std::thread t([p] {
    bool got = p->problock->try_lock();
    if (got) p->problock->unlock();
    g_lock_free = got;
  });
  // Joining before the return makes sure that the attempt happens while the call is still in
  // progress.
  t.join();
  return a[0];
}

TEST_F(UfLinkage, CallsHoldTheProblemLockUnlessThreadSafe) {
  int n = add_lib("probe", G1, 0x101);
  TSLPsetuserfuncaddress(p, n, (void *)&lock_probe);
  double pv;
  // Copies the address bit for bit; converting it to a number would not give the probe a usable
  // pointer.
  memcpy(&pv, &p, sizeof p);
  double v;
  for (int safe : {0, 1}) {
    TSLPsetintcontrol(p, C_THREADSAFEUSERFUNC, safe);
    g_lock_free = -1;
    ASSERT_EQ(call(TK_USERFUNC, n, {3, pv}, &v), 0);
    // The control's value is also the expected answer: 0 means the driver holds the lock, 1 that
    // it leaves it free.
    EXPECT_EQ(g_lock_free.load(), safe) << safe;
    EXPECT_TRUE(p->problock->try_lock());  /* released after the call */
    p->problock->unlock();
  }
}

TEST_F(UfLinkage, CallContext) {
  int ctx[12];
  // The fill pattern shows up any of the eight words that the setup fails to write, the last two
  // zeros included.
  memset(ctx, 0x55, sizeof ctx);
  ASSERT_EQ(TSLPsetuserfuncinfo(p, ctx, 5, 2, 1, 0, 0, 0), 0);
  int v[8];
  ASSERT_EQ(TSLPgetfuncinfo(ctx, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 0);
  EXPECT_EQ(std::vector<int>(v, v + 8), (std::vector<int>{5, 2, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(slp_ctx_ptr(ctx, CX_PROBLEM), (void *)p);  /* words 8-9 */
  int out = 77;
  // Positions count from 1, so 2 reads the second word; 9 lies past the eight and leaves the
  // output alone without an error.
  EXPECT_EQ(TSLPgetfuncattrib(ctx, 9, &out), 0);
  EXPECT_EQ(out, 77);
  EXPECT_EQ(TSLPgetfuncattrib(ctx, 2, &out), 0);
  EXPECT_EQ(out, 2);
  /* the VARIANT form: the value in the data part of each 16 bytes, the
   * problem's address whole in that of position 9 */
  unsigned char var[12 * 16] = {};
  // Word 1, for example, goes to bytes 24 to 27.
  for (int k = 0; k < CX_PROBLEM; ++k) memcpy(var + 16 * k + 8, &ctx[k], 4);
  void *pa = p;
  memcpy(var + 16 * CX_PROBLEM + 8, &pa, sizeof pa);
  int w[8];
  TSLPgetfuncinfoV(var, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]);
  EXPECT_EQ(std::vector<int>(w, w + 8), std::vector<int>(v, v + 8));
  void *o = nullptr;
  TSLPgetfuncobjectV(var, TSLP_TSLPPROBLEM, &o);
  EXPECT_EQ(o, p);
  msgs.clear();
  EXPECT_EQ(TSLPgetfunctioninstance(p, 0, nullptr, 1, nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(has_msg("Wrong function instance number"));
}

/* A stand-in host of the modelling language: identifiers by name. */
static std::vector<std::string> g_lookups;
// Records the name with the value that *id holds on entry, which is the type asked for, before
// choosing the answer. 0 means found, 1 an array of objects, and 5 stands for a failure.
static int fake_lookup(void *, const char *name, int32_t *id) {
  g_lookups.push_back(std::string(name) + "=" + std::to_string(*id));
  if (!strcmp(name, "objargs")) return 1;
  if (!strcmp(name, "missing")) return 5;
  *id = 1000 + (int)g_lookups.size();
  return 0;
}
// Each part of the sum proves one argument: {4} gives 8 from the value, 1 from the count and 100
// only if the runtime context is passed through.
static double fake_call(void *g1, void *g2, void *rt, int32_t *rec, int32_t *argid) {
  return ((double *)g1)[0] * 2 + ((int *)g2)[0] + (rt == (void *)&g_lookups) * 100;
}
static double fake_callx(void *g1, void *, void *, void *, void *, void *, void *, int32_t *,
                         int32_t *, int argtype, int *ctx) {
  return ((double *)g1)[0] + argtype + ctx[0] * 1000;
}

TEST_F(UfLinkage, ModellingLanguageFunctions) {
  int at = G1 | G2, tf = UFL_VORLA;
  ASSERT_EQ(TSLPchguserfunc(p, 0, "vf", &at, &tf, "model", "args", nullptr), 0);
  double v;
  msgs.clear();
  EXPECT_EQ(call(TK_USERFUNC, 1, {4}, &v), 32);  /* no runtime connected */
  EXPECT_TRUE(has_msg("failed to load library/file/program VORLA containing function"));
  // Connects the fake runtime by writing the pointer attributes directly. The failure above must
  // not have been remembered, because function 1 is called again and has to resolve now.
  p->ptrattr[P_TRNMLIBCTX - SLP_PA0] = &g_lookups;
  p->ptrattr[P_TRNMLOOKUP - SLP_PA0] = (void *)&fake_lookup;
  p->ptrattr[P_TRNMFUNCTIONCALL - SLP_PA0] = (void *)&fake_call;
  ASSERT_EQ(call(TK_USERFUNC, 1, {4}, &v), 0);
  EXPECT_EQ(v, 4 * 2 + 1 + 100);
  ASSERT_EQ(g_lookups.size(), 2u);
  // The argument array is looked up before the function, because its answer decides the type asked
  // for: 135 for plain values, 391 for objects.
  EXPECT_EQ(g_lookups[1], "vf=135");  /* 1 + 2 + 4 + 128 */
  ASSERT_EQ(call(TK_USERFUNC, 1, {4}, &v), 0);
  EXPECT_EQ(g_lookups.size(), 2u);  /* resolved once */
  /* an argument array that answers 1: objects, the extended entry */
  ASSERT_EQ(TSLPchguserfunc(p, 0, "vx", &at, &tf, "model", "objargs", nullptr), 0);
  p->ptrattr[P_TRNMFUNCTIONCALLX - SLP_PA0] = (void *)&fake_callx;
  ASSERT_EQ(call(TK_USERFUNC, 2, {4}, &v), 0);
  EXPECT_EQ(g_lookups.back(), "vx=391");  /* 1 + 2 + 4 + 384 */
  // 4 + 19 + 1000 = 1023, the last part from the first context word being 1.
  EXPECT_EQ(v, 4 + at + 1000);
  EXPECT_TRUE(slp_uf(p, 2)[UF_TYPE] & UFF_OBJECTARGS);
  ASSERT_EQ(TSLPchguserfunc(p, 0, "missing", &at, &tf, "model", "args", nullptr), 0);
  msgs.clear();
  EXPECT_EQ(call(TK_USERFUNC, 3, {4}, &v), 32);
  EXPECT_TRUE(has_msg("function missing is not correctly defined"));
}

TEST_F(UfLinkage, BridgeAndComponentLinkagesFail) {
  int at = G1 | G2;
  for (int link : {UFL_NET, UFL_XLS, UFL_XLF, UFL_VB, UFL_COM}) {
    int tf = link;
    TSLPchguserfunc(p, 0, "f", &at, &tf, "book.xls", "Sheet1", nullptr);
    int n = 0;
    // A new function goes at the end of the list, so the count is its number.
    TSLPgetintattrib(p, TSLP_UFS, &n);
    msgs.clear();
    // The flag would otherwise still be set from the previous linkage and the check below would
    // prove nothing.
    slp_ia(p, TSLP_STATE) &= ~(int)ST_FUNCERROR;
    double v = 1;
    EXPECT_EQ(call(TK_USERFUNC, n, {1}, &v), 32) << link;
    EXPECT_TRUE(has_msg("terminated with errors")) << link;
    EXPECT_TRUE(state() & ST_FUNCERROR) << link;
    const char *why = link == UFL_NET ? "failed to load library" : link == UFL_VB ? "not correctly defined"
                                                                                : "unable to initialize OLE - code 0x80004001";
    EXPECT_TRUE(has_msg(why)) << link << ": " << msgs[0].text;
  }
  msgs.clear();
  EXPECT_EQ(TSLPnetsetmessage(p, 0, 12124, 0), 0);
  // Function 0 has no name, hence the two spaces in the text.
  EXPECT_TRUE(has_msg("user function  terminated with errors"));
  EXPECT_EQ(TSLPnetfuncview(p, 1), 32);
  EXPECT_EQ(TSLPreleaseExcel(p), 0);
  EXPECT_EQ(TSLPinitOLE(p, 0), 32);
  EXPECT_EQ(TSLPinitOLE(p, 1), 0);   /* the host says it initialised OLE */
  EXPECT_EQ(TSLPinitOLE(p, 0), 0);   /* nothing more happens */
  // The reset removes the functions but keeps the OLE state, so the next call gets past
  // initialisation and fails only at opening the class.
  ASSERT_EQ(TSLPresetprob(p, nullptr), 0);
  msgs.clear();
  int tf = UFL_COM;
  TSLPchguserfunc(p, 0, "m", &at, &tf, "Some.Class", nullptr, nullptr);
  double v;
  EXPECT_EQ(call(TK_USERFUNC, 1, {1}, &v), 32);
  EXPECT_TRUE(has_msg("unable to open Excel/COM - code 0x80040154"));  /* state 2 kept */
}

TEST_F(UfLinkage, CopiesLoadTheirOwnLibraries) {
  int n = add_lib("c_quad", G1, 0x101);
  double v;
  ASSERT_EQ(call(TK_USERFUNC, n, {1, 2}, &v), 0);
  ASSERT_NE(slp_uf(p, n)[UF_HANDLE], 0);
  TSLPprob q = make_slp(make_lp(3, 2));
  ASSERT_EQ(TSLPcopyprob(q, p, "copy"), 0);
  EXPECT_EQ(slp_uf(q, n)[UF_HANDLE], 0);  /* nothing of the original's to free twice */
  EXPECT_EQ(slp_uf(q, n)[UF_ENTRY], 0);
  // The stack is built by hand because the fixture's call works on p only. It holds the marker,
  // two arguments and the call, so the call is entry 3 and the result, 4 + 6, replaces the marker.
  std::vector<slp_calc_entry> st = stack_for(TK_USERFUNC, n, {2, 2});
  int pos;
  ASSERT_EQ(slp_call_function(q, 3, &pos, 0, st.data()), 0);
  EXPECT_EQ(st[0].value, 10);
  EXPECT_NE(slp_uf(q, n)[UF_HANDLE], 0);
  ASSERT_EQ(TSLPdestroyprob(q), 0);
  // The copy was made last and is already destroyed, so it is taken off the fixture's list to keep
  // it from being destroyed again.
  slps.pop_back();
  ASSERT_EQ(call(TK_USERFUNC, n, {1, 1}, &v), 0);  /* the original's library still loaded */
  EXPECT_EQ(v, 4);
  ASSERT_EQ(TSLPresetprob(p, nullptr), 0);  /* a reset frees the libraries */
  int count = -1;
  TSLPgetintattrib(p, TSLP_UFS, &count);
  EXPECT_EQ(count, 0);
}
