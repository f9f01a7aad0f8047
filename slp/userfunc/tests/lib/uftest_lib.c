/* uftest_lib.c: user functions with closed forms for the tests of the
 * user-function linkage, each in the caller-clears (c_...) and the
 * callee-clears (s_...) convention. With a = the values, ctx = the
 * function-call context:
 *   quad    (a)                      a0^2 + 3 a1
 *   sumsq   (a, ctx)                 sum of a_i^2 over ctx[0] values
 *   grad    (a, ctx, deltas) -> array  f = a0^2 a1 + sin(a1) and, when
 *                                      ctx[2] > 0, df/da for each nonzero delta
 *   pair    (a, ctx, ret) -> code    ret = {a0 a1, a0 + a1}, code 0
 *   names   (a, names)               a0 times the length of the first name
 *   six     (a, ctx, in, out, d, ret) -> code   ret[0] = a0 + ctx[0]
 *   raw     (problem, n, g1..g6, count, ctx)    10 n + count
 * and a few that misbehave on purpose. */
#include <math.h>
#include <string.h>

/* x86-64 has one calling convention: the s_ entries are then plain ones */
#if defined(__i386__)
#define STDCALL __attribute__((stdcall))
#else
#define STDCALL
#endif
#define EXPORT __attribute__((visibility("default")))

int TSLPsetfunctionerror(void *problem);

/* The problem named in a function-call context: an address in words 8-9. */
static void *ctx_problem(const int *ctx) {
  void *p;
  memcpy(&p, ctx + 8, sizeof p);
  return p;
}

static double quad(const double *a) { return a[0] * a[0] + 3 * a[1]; }
static double sumsq(const double *a, const int *ctx) {
  double s = 0;
  for (int i = 0; i < ctx[0]; ++i) s += a[i] * a[i];
  return s;
}
static double grad_buf[64];
static const double *grad(const double *a, const int *ctx, const double *d) {
  grad_buf[0] = a[0] * a[0] * a[1] + sin(a[1]);
  double g[2] = {2 * a[0] * a[1], a[0] * a[0] + cos(a[1])};
  int k = 1;
  for (int i = 0; i < 2 && ctx[2] > 0; ++i)
    if (d[i] != 0) grad_buf[k++] = g[i];
  return grad_buf;
}
static double pair(const double *a, const int *ctx, double *ret) {
  (void)ctx;
  ret[0] = a[0] * a[1];
  ret[1] = a[0] + a[1];
  return 0;
}
static double names(const double *a, const char *n) { return a[0] * (double)strlen(n); }
static double six(const double *a, const int *ctx, const char *in, const char *out,
                  const double *d, double *ret) {
  (void)in, (void)out, (void)d;
  ret[0] = a[0] + ctx[0];
  return 0;
}

EXPORT double c_quad(const double *a) { return quad(a); }
EXPORT double STDCALL s_quad(const double *a) { return quad(a); }
EXPORT double c_sumsq(const double *a, const int *ctx) { return sumsq(a, ctx); }
EXPORT double STDCALL s_sumsq(const double *a, const int *ctx) { return sumsq(a, ctx); }
EXPORT const double *c_grad(const double *a, const int *ctx, const double *d) { return grad(a, ctx, d); }
EXPORT const double *STDCALL s_grad(const double *a, const int *ctx, const double *d) {
  return grad(a, ctx, d);
}
EXPORT double c_pair(const double *a, const int *ctx, double *r) { return pair(a, ctx, r); }
EXPORT double STDCALL s_pair(const double *a, const int *ctx, double *r) { return pair(a, ctx, r); }
EXPORT double c_names(const double *a, const char *n) { return names(a, n); }
EXPORT double STDCALL s_names(const double *a, const char *n) { return names(a, n); }
EXPORT double c_six(const double *a, const int *c, const char *i, const char *o, const double *d,
                    double *r) {
  return six(a, c, i, o, d, r);
}
EXPORT double STDCALL s_six(const double *a, const int *c, const char *i, const char *o,
                            const double *d, double *r) {
  return six(a, c, i, o, d, r);
}
EXPORT double c_raw(void *p, int n, void *g1, void *g2, void *g3, void *g4, void *g5, void *g6,
                    int count, int *ctx) {
  (void)p, (void)g1, (void)g2, (void)g3, (void)g4, (void)g5, (void)g6, (void)ctx;
  return 10.0 * n + count;
}
EXPORT double STDCALL s_raw(void *p, int n, void *g1, void *g2, void *g3, void *g4, void *g5,
                            void *g6, int count, int *ctx) {
  return c_raw(p, n, g1, g2, g3, g4, g5, g6, count, ctx);
}

/* Misbehaving: a failure reported through the library, and return codes. */
EXPORT double c_fails(const double *a, const int *ctx) {
  (void)a;
  TSLPsetfunctionerror(ctx_problem(ctx));
  return 0;
}
static double pair_code = 0;
EXPORT void c_set_pair_code(double c) { pair_code = c; }
EXPORT double c_pair_code(const double *a, const int *ctx, double *r) {
  pair(a, ctx, r);
  return pair_code;
}
/* Counts its calls; the constant-derivative question (ctx[2] < 0) is
 * answered "argument 1 constant, argument 2 not". */
static int calls = 0;
EXPORT int c_calls(void) { return calls; }
EXPORT void c_reset_calls(void) { calls = 0; }
EXPORT double c_lin(const double *a, const int *ctx) {
  ++calls;
  if (ctx[2] < 0) return ctx[2] == -1 ? 1 : 0;
  return 5 * a[0] + a[1] * a[1];
}
