/* Function instances in the call driver: stored results and their reuse,
 * the first-order estimate, specified results, perturbation steps, and the
 * derivatives by the function's own answer, by one- and two-sided
 * differences and by the simplex, against closed forms. */
#include "uf_test.h"

#include <cmath>

namespace {
/* f(x, y) = x^2 y + sin y with its gradient */
double f(double x, double y) { return x * x * y + sin(y); }
double fx(double x, double y) { return 2 * x * y; }
double fy(double x, double y) { return x * x + cos(y); }

int g_calls = 0;
std::vector<double> g_deltas;
std::vector<int> g_ctx;
double plain(const double *a, const int *ctx) {
  ++g_calls;
  g_ctx.assign(ctx, ctx + 12);
  /* only the values the context counts are there (none in a call
   * without arguments) */
  return f(ctx[0] > 0 ? a[0] : 0, ctx[0] > 1 ? a[1] : 0);
}
double g_buf[16];
const double *answers(const double *a, const int *ctx, const double *d) {
  ++g_calls;
  g_deltas.assign(d, d + ctx[0]);
  g_buf[0] = f(a[0], a[1]);
  double g[2] = {fx(a[0], a[1]), fy(a[0], a[1])};
  for (int i = 0, k = 1; i < 2 && ctx[2] > 0; ++i)
    if (d[i] != 0) g_buf[k++] = g[i];
  return g_buf;
}
/* 5x + y^2; asked which derivatives are constant: the first */
double lin(const double *a, const int *ctx) {
  ++g_calls;
  if (ctx[2] < 0) return ctx[2] == -1 ? 1 : 0;
  return 5 * a[0] + a[1] * a[1];
}
double two(const double *a, const int *, double *r) {
  ++g_calls;
  r[0] = a[0] * a[1];
  r[1] = a[0] + a[1];
  return 0;
}
const int G1 = 3, G2 = 2 << 3, G5 = 3 << 12, G6 = 3 << 15;
}  // namespace

class UfDerivs : public UfTest {
 protected:
  void SetUp() override {
    UfTest::SetUp();
    g_calls = 0;
    TSLPsetdblcontrol(p, C_DELTA_A, 1e-6);
    TSLPsetdblcontrol(p, C_DELTA_R, 1e-3);
  }
  int add(void *entry, int argtype, int type) {
    int n = add_lib("x", argtype, 0x101 | type);
    TSLPsetuserfuncaddress(p, n, entry);
    return n;
  }
  int instance(int fn, int nret) {
    int k = (int)p->dims[D_XF].used + 1;
    EXPECT_EQ(slp_grow_to(p, D_XF, (unsigned)k + 2), 0);
    slp_func_instance *x = &slp_items<slp_func_instance>(p, A_XF)[k];
    memset(x, 0, sizeof *x);
    x->func = fn;
    x->innames = x->retnames = -1;
    x->nret = nret;
    p->dims[D_XF].used = (unsigned)k;
    return k;
  }
  slp_func_instance *inst(int k) { return slp_instance(p, k); }
  void phase(unsigned bits) {
    slp_ia(p, TSLP_STATE) &= ~(int)(ST_NEWPOINT | ST_DERIVS | ST_PLAIN);
    slp_ia(p, TSLP_STATE) |= (int)bits;
  }
  const double *derivs(int k) {
    slp_func_instance *x = inst(k);
    return (const double *)p->arr[A_XFVALUE] + x->results + x->nret;
  }
  double stored(int k, int r) {
    return ((const double *)p->arr[A_XFVALUE])[inst(k)->results + r];
  }
};

TEST_F(UfDerivs, TheFunctionsOwnDerivativesAndItsSteps) {
  int n = add((void *)&answers, G1 | G2 | G5, 0);
  int k = instance(n, 1);
  phase(ST_NEWPOINT | ST_DERIVS);
  double v;
  ASSERT_EQ(call(TK_USERFUNC, n, {2.0, 0}, &v, k), 0);
  ASSERT_EQ(g_deltas.size(), 2u);
  EXPECT_NEAR(g_deltas[0], 0.002001, 1e-15);  /* |2 * 1e-3| + 1e-6 */
  EXPECT_NEAR(g_deltas[1], 1.01e-6, 1e-18);   /* 0 taken as DELTA_Z = 1e-5 */
  EXPECT_EQ(g_calls, 1);                      /* way 1: one call */
  EXPECT_EQ(inst(k)->state, 0x30);
  EXPECT_DOUBLE_EQ(derivs(k)[0], fx(2, 0));
  EXPECT_DOUBLE_EQ(derivs(k)[1], fy(2, 0));
  EXPECT_DOUBLE_EQ(v, f(2, 0));
}

TEST_F(UfDerivs, DifferencesAgreeWithTheClosedForms) {
  const double x = 1.5, y = 0.5;
  struct Way { const char *name; int type; int derivatives; double tol; int calls; };
  /* one-sided: h/2 * |f''|; two-sided: h^2/6 * |f'''|; simplex: O(h) */
  const Way ways[] = {{"two-sided", 0x40, 0, 1e-6, 1 + 4},
                      {"one-sided", 0x80, 0, 2e-3, 1 + 2},
                      {"simplex", 0, 0x10, 4e-3, 1 + 3}};
  for (const Way &w : ways) {
    int n = add((void *)&plain, G1 | G2, w.type);
    int k = instance(n, 1);
    TSLPsetintcontrol(p, C_DERIVATIVES, w.derivatives);
    phase(ST_NEWPOINT | ST_DERIVS);
    g_calls = 0;
    double v;
    ASSERT_EQ(call(TK_USERFUNC, n, {x, y}, &v, k), 0) << w.name;
    EXPECT_EQ(g_calls, w.calls) << w.name;
    EXPECT_NEAR(derivs(k)[0], fx(x, y), w.tol) << w.name;
    EXPECT_NEAR(derivs(k)[1], fy(x, y), w.tol) << w.name;
    EXPECT_EQ(g_ctx[CX_DELTAS], 0) << w.name;  /* no deltas passed for differences */
    EXPECT_NEAR(v, f(x, y), w.derivatives ? 1e-5 : 0) << w.name;
  }
  int before = slp_ia(p, A_USERFUNCCALLS);
  EXPECT_GT(before, 0);  /* derivative calls are counted */
}

TEST_F(UfDerivs, StepsNearZero) {
  /* at 0 with no zero step and a tiny absolute step: both points at 0 */
  TSLPsetdblcontrol(p, C_DELTA_Z, 0);
  TSLPsetdblcontrol(p, C_DELTA_A, 1e-10);
  int n = add((void *)&plain, G1 | G2, 0x40);
  int k = instance(n, 1);
  phase(ST_NEWPOINT | ST_DERIVS);
  double v;
  ASSERT_EQ(call(TK_USERFUNC, n, {0, 0.5}, &v, k), 0);
  EXPECT_EQ(derivs(k)[0], 0);
  /* 1e-4 with step 1e-3 does not step below 0: the up distance alone */
  TSLPsetdblcontrol(p, C_DELTA_A, 1e-3);
  TSLPsetdblcontrol(p, C_DELTA_R, 0);
  int k2 = instance(n, 1);
  ASSERT_EQ(call(TK_USERFUNC, n, {1e-4, 1.0}, &v, k2), 0);
  EXPECT_NEAR(derivs(k2)[0], (f(1.1e-3, 1.0) - f(1e-4, 1.0)) / 1e-3, 1e-12);
}

TEST_F(UfDerivs, StoredResultsAndTheEstimate) {
  int n = add((void *)&plain, G1 | G2, UFF_TOLERANCE | 0x40);
  int k = instance(n, 1);
  phase(ST_NEWPOINT | ST_DERIVS);
  double v;
  ASSERT_EQ(call(TK_USERFUNC, n, {1.5, 0.5}, &v, k), 0);
  int calls = g_calls, counted = slp_ia(p, A_USERFUNCCALLS), requests = slp_uf(p, n)[UF_CALLS];
  phase(ST_PLAIN);
  ASSERT_EQ(call(TK_USERFUNC, n, {1.5, 0.5}, &v, k), 0);
  EXPECT_EQ(g_calls, calls);  /* the stored result serves */
  EXPECT_EQ(v, f(1.5, 0.5));
  EXPECT_EQ(slp_ia(p, A_USERFUNCCALLS), counted);
  EXPECT_EQ(slp_uf(p, n)[UF_CALLS], requests + 1);
  /* within tolerance: the stored value plus the first-order estimate */
  TSLPsetdblcontrol(p, TSLP_ATOL_A, 1e-6);
  p->wtol[1] = 1e-6;
  ASSERT_EQ(call(TK_USERFUNC, n, {1.5 + 1e-9, 0.5}, &v, k), 0);
  EXPECT_EQ(g_calls, calls);
  EXPECT_NEAR(v, f(1.5, 0.5) + derivs(k)[0] * 1e-9, 1e-15);
  EXPECT_NE(v, f(1.5, 0.5));
  /* outside the tolerances: a real call */
  ASSERT_EQ(call(TK_USERFUNC, n, {1.6, 0.5}, &v, k), 0);
  EXPECT_EQ(g_calls, calls + 1);
  EXPECT_DOUBLE_EQ(v, f(1.6, 0.5));
}

TEST_F(UfDerivs, SpecifiedResultOfAMultiValuedInstance) {
  int n = add((void *)&two, G1 | G2 | G6, 0);
  int k = instance(n, 2);
  phase(ST_NEWPOINT);
  /* f(3, 4 : 2): marker, 3, 4, separator, 2, call */
  std::vector<slp_calc_entry> st = {{0, 0, TK_MARKER, 0, 1}, {2, 0, TK_CONST, 0, 1},
                                    {2, 0, TK_SEPARATOR, 0, 1}, {4, 0, TK_CONST, 0, 0},
                                    {3, 0, TK_CONST, 0, 0}, {0, n, TK_USERFUNC, k, 0}};
  int pos = -1;
  ASSERT_EQ(slp_call_function(p, 5, &pos, 0, st.data()), 0);
  EXPECT_EQ(st[0].value, 7);
  EXPECT_EQ(stored(k, 0), 12);
  st = {{0, 0, TK_MARKER, 0, 1}, {2, 0, TK_CONST, 0, 1}, {2, 0, TK_SEPARATOR, 0, 1},
        {4, 0, TK_CONST, 0, 0}, {3, 0, TK_CONST, 0, 0}, {0, n, TK_USERFUNC, 0, 0}};
  ASSERT_EQ(slp_call_function(p, 5, &pos, 0, st.data()), 0);
  EXPECT_EQ(st[0].value, 12);  /* without an instance the first result */
}

TEST_F(UfDerivs, ConstantDerivatives) {
  struct Case { unsigned flag; const char *name; };
  for (Case c : {Case{UFF_DEDUCECONST, "deduced"}, Case{UFF_SOMECONST, "asked"}}) {
    int n = add((void *)&lin, G1 | G2, c.flag | 0x40);
    int k = instance(n, 1);
    inst(k)->cdstart = 1;
    phase(ST_NEWPOINT | ST_DERIVS);
    g_calls = 0;
    double v;
    ASSERT_EQ(call(TK_USERFUNC, n, {1.0, 2.0}, &v, k), 0) << c.name;
    const int *cd = (const int *)p->arr[A_CD] + inst(k)->cdstart;
    EXPECT_EQ(cd[0], 1) << c.name;
    EXPECT_EQ(cd[1], 2) << c.name;  /* d/dx of 5x + y^2 is constant */
    EXPECT_EQ(cd[2], 1) << c.name;
    int first = g_calls;
    EXPECT_EQ(first, c.flag == UFF_SOMECONST ? 1 + 2 + 4 : 1 + 4) << c.name;
    EXPECT_NEAR(derivs(k)[0], 5, 1e-6);
    ASSERT_EQ(call(TK_USERFUNC, n, {1.5, 2.5}, &v, k), 0) << c.name;
    EXPECT_EQ(g_calls - first, 1 + 2) << c.name;  /* only y is perturbed again */
    EXPECT_NEAR(derivs(k)[0], 5, 1e-6);
    EXPECT_NEAR(derivs(k)[1], 5, 1e-6);
  }
}

TEST_F(UfDerivs, ValuesWithAllDerivativesInModeTwo) {
  int n = add((void *)&answers, G1 | G2 | G5, 0);
  double v;
  ASSERT_EQ(call(TK_USERFUNC, n, {1.5, 0.5}, &v, 0, 2), 0);
  EXPECT_DOUBLE_EQ(v, f(1.5, 0.5));
  EXPECT_EQ(p->dims[D_RTAR].used, 3u);  /* (2 + 1) x 1 */
  EXPECT_DOUBLE_EQ(((double *)p->arr[A_RTAR])[0], f(1.5, 0.5));
}

TEST_F(UfDerivs, NoArgumentsAndAGrowingArgumentList) {
  int n = add((void *)&plain, G1 | G2, 0);
  double v = -1;
  std::vector<slp_calc_entry> st = {{5, 0, TK_MARKER, 0, 1}, {0, n, TK_USERFUNC, 0, 0}};
  int pos = -1;
  g_ctx.clear();
  ASSERT_EQ(slp_call_function(p, 1, &pos, 0, st.data()), 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(g_ctx[CX_NARGS], 0);
  EXPECT_EQ(st[0].type, TK_CONST);
  /* an instance first called with fewer arguments keeps what it stored */
  int s = add((void *)&lin, G1 | G2, 0x40);
  int k = instance(s, 1);
  phase(ST_NEWPOINT | ST_DERIVS);
  ASSERT_EQ(call(TK_USERFUNC, s, {1.0}, &v, k), 0);
  ASSERT_EQ(call(TK_USERFUNC, s, {1.0, 2.0, 3.0}, &v, k), 0);
  EXPECT_EQ(v, 5 + 4);
  EXPECT_GE(inst(k)->room, 3 + 4);
  EXPECT_NEAR(derivs(k)[0], 5, 1e-6);
  EXPECT_NEAR(derivs(k)[1], 4, 1e-5);
}

TEST_F(UfDerivs, ArgumentTokensOfAnInstance) {
  int n = add((void *)&plain, G1 | G2, 0);
  int types[] = {22, 1, 4, 11, 0};
  double values[] = {0, 2.5, 3, (double)n, 0};
  int start = 0;
  ASSERT_EQ(slp_user_to_tokens(p, 1, types, values, &start), 0);
  int k = instance(n, 1);
  inst(k)->first = start;
  inst(k)->last = start + 3;
  int fn = 0, count = -1, t[4];
  double v[4];
  ASSERT_EQ(TSLPgetfunctioninstance(p, k, &fn, 4, &count, t, v), 0);
  EXPECT_EQ(fn, n);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(v[0], 2.5);
  EXPECT_EQ(t[1], 4);
  EXPECT_EQ(v[1], 3);
  EXPECT_EQ(t[2], 0);  /* the end of the lists */
  t[1] = 77;
  ASSERT_EQ(TSLPgetfunctioninstance(p, k, nullptr, 2, &count, t, v), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(t[1], 77);  /* no room for the end */
  EXPECT_EQ(TSLPgetfunctioninstance(p, k + 1, nullptr, 4, nullptr, nullptr, nullptr), 1);
}
