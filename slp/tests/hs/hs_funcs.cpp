/* hs_funcs.cpp: the table problems as C++ code (see hs_funcs.h). */
#include "hs_funcs.h"

#include <cmath>
#include <cstring>

namespace {

// Computes test problems together with their exact gradients and Hessians by forward
// differentiation. An hs_d2 carries a value v, first derivatives g and second derivatives h, and
// the overloaded operators carry all three through a formula. Each problem is written once as a
// template and instantiated for double and for hs_d2, so both versions share one formula. A caller
// finds an entry with hs_funcs_find and passes it to hs_funcs_eval, which seeds the variables and
// runs the hs_d2 version. The operators all loop up to the shared dim, so it must be set before a
// formula starts and stay unchanged until it ends.
int dim = HS_MAXN;  /* the columns that carry derivatives in this evaluation */

// Sets the value alone and relies on a default hs_d2 having zero derivatives, as a constant must.
hs_d2 cst(double c) {
  hs_d2 r;
  r.v = c;
  return r;
}
// Sums value, gradient and Hessian entry by entry; entries from dim on keep their defaults.
hs_d2 operator+(const hs_d2 &a, const hs_d2 &b) {
  hs_d2 r;
  r.v = a.v + b.v;
  for (int i = 0; i < dim; ++i) {
    r.g[i] = a.g[i] + b.g[i];
    for (int j = 0; j < dim; ++j) r.h[i][j] = a.h[i][j] + b.h[i][j];
  }
  return r;
}
hs_d2 operator*(double c, const hs_d2 &a) {
  hs_d2 r;
  r.v = c * a.v;
  for (int i = 0; i < dim; ++i) {
    r.g[i] = c * a.g[i];
    for (int j = 0; j < dim; ++j) r.h[i][j] = c * a.h[i][j];
  }
  return r;
}
hs_d2 operator-(const hs_d2 &a) { return -1.0 * a; }
// Built from negation and addition, so the derivative rules stay in the few operators that have
// loops.
hs_d2 operator-(const hs_d2 &a, const hs_d2 &b) { return a + -b; }
hs_d2 operator+(const hs_d2 &a, double c) { return a + cst(c); }
hs_d2 operator+(double c, const hs_d2 &a) { return a + cst(c); }
hs_d2 operator-(const hs_d2 &a, double c) { return a + cst(-c); }
hs_d2 operator-(double c, const hs_d2 &a) { return cst(c) - a; }
// Multiplies by the reciprocal, while the double version of a formula divides directly, so the two
// values may differ in the last digit.
hs_d2 operator/(const hs_d2 &a, double c) { return (1.0 / c) * a; }
// Product rule. For x*x at x = 3 the value is 9, the gradient 3 + 3 = 6 and the second derivative
// 0 + 1 + 1 + 0 = 2. The two cross terms with i and j swapped keep h symmetric.
hs_d2 operator*(const hs_d2 &a, const hs_d2 &b) {
  hs_d2 r;
  r.v = a.v * b.v;
  for (int i = 0; i < dim; ++i) {
    r.g[i] = a.g[i] * b.v + a.v * b.g[i];
    for (int j = 0; j < dim; ++j)
      r.h[i][j] = a.h[i][j] * b.v + a.g[i] * b.g[j] + a.g[j] * b.g[i] + a.v * b.h[i][j];
  }
  return r;
}
/* a smooth function of one value: value, first and second derivative */
hs_d2 chain(const hs_d2 &a, double f0, double f1, double f2) {
  // The caller supplies f0, f1 and f2 already evaluated at a.v. The f2 term brings in the
  // curvature of the outer function: squaring x at 3 passes 9, 6 and 2, which gives g = 6 and h =
  // 6*0 + 2*1*1 = 2.
  hs_d2 r;
  r.v = f0;
  for (int i = 0; i < dim; ++i) {
    r.g[i] = f1 * a.g[i];
    for (int j = 0; j < dim; ++j) r.h[i][j] = f1 * a.h[i][j] + f2 * a.g[i] * a.g[j];
  }
  return r;
}
// Needs k >= 2 if the base can be zero: with k = 1 the last factor would be 0 times an infinite
// power, which is NaN. The formulas below use 2, 3, 4 and 6. For k = 2 at base 0, pow(0, 0) is 1,
// so the second derivative is correctly 2.
hs_d2 pw(const hs_d2 &a, int k) {
  return chain(a, std::pow(a.v, k), k * std::pow(a.v, k - 1), k * (k - 1) * std::pow(a.v, k - 2));
}
// Lets the same template text compile for double. Argument-dependent lookup finds nothing for a
// built-in type, so the double overloads must stand above the templates that call them.
double pw(double a, int k) { return std::pow(a, k); }
hs_d2 hs_sin(const hs_d2 &a) { return chain(a, std::sin(a.v), std::cos(a.v), -std::sin(a.v)); }
double hs_sin(double a) { return std::sin(a); }
// Needs a positive argument; the one caller, hs007, passes 1 + x0^2, which is at least 1.
hs_d2 hs_log(const hs_d2 &a) { return chain(a, std::log(a.v), 1 / a.v, -1 / (a.v * a.v)); }
double hs_log(double a) { return std::log(a); }

// Shared by hs001, hs015 and rosenbrock, so a change here alters all three. At (-1.2, 1) it gives
// 100 * 0.44^2 + 2.2^2 = 19.36 + 4.84 = 24.2.
template <class T> T rosen(const T *x) { return 100 * pw(x[1] - pw(x[0], 2), 2) + pw(1 - x[0], 2); }

/* Each problem: the objective f and the rows g, whole. */
template <class T> void hs001(const T *x, T *f, T *) { *f = rosen(x); }
template <class T> void hs004(const T *x, T *f, T *) { *f = pw(x[0] + 1, 3) / 3 + x[1]; }
template <class T> void hs005(const T *x, T *f, T *) {
  *f = hs_sin(x[0] + x[1]) + pw(x[0] - x[1], 2) - 1.5 * x[0] + 2.5 * x[1] + 1;
}
template <class T> void hs006(const T *x, T *f, T *g) {
  *f = pw(1 - x[0], 2);
  g[0] = 10 * (x[1] - pw(x[0], 2));
}
template <class T> void hs007(const T *x, T *f, T *g) {
  *f = hs_log(1 + pw(x[0], 2)) - x[1];
  g[0] = pw(1 + pw(x[0], 2), 2) + pw(x[1], 2);
}
template <class T> void hs010(const T *x, T *f, T *g) {
  *f = x[0] - x[1];
  g[0] = -3 * pw(x[0], 2) + 2 * x[0] * x[1] - pw(x[1], 2);
}
template <class T> void hs011(const T *x, T *f, T *g) {
  *f = pw(x[0] - 5, 2) + pw(x[1], 2) - 25;
  g[0] = x[1] - pw(x[0], 2);
}
template <class T> void hs012(const T *x, T *f, T *g) {
  *f = 0.5 * pw(x[0], 2) + pw(x[1], 2) - x[0] * x[1] - 7 * x[0] - 7 * x[1];
  // A row holds only the expression, without its limit: at (2, 3) this is -16 - 9 = -25, while f
  // is -30. A constant moved into the row would have to be taken out of the limit it is compared
  // with.
  g[0] = -4 * pw(x[0], 2) - pw(x[1], 2);
}
template <class T> void hs014(const T *x, T *f, T *g) {
  *f = pw(x[0] - 2, 2) + pw(x[1] - 1, 2);
  g[0] = -0.25 * pw(x[0], 2) - pw(x[1], 2);
  g[1] = x[0] - 2 * x[1];
}
template <class T> void hs015(const T *x, T *f, T *g) {
  *f = rosen(x);
  g[0] = x[0] * x[1];
  g[1] = x[0] + pw(x[1], 2);
}
template <class T> void hs018(const T *x, T *f, T *g) {
  *f = 0.01 * pw(x[0], 2) + pw(x[1], 2);
  g[0] = x[0] * x[1];
  g[1] = pw(x[0], 2) + pw(x[1], 2);
}
template <class T> void hs021(const T *x, T *f, T *g) {
  *f = 0.01 * pw(x[0], 2) + pw(x[1], 2) - 100;
  g[0] = 10 * x[0] - x[1];
}
template <class T> void hs023(const T *x, T *f, T *g) {
  *f = pw(x[0], 2) + pw(x[1], 2);
  g[0] = x[0] + x[1];
  g[1] = pw(x[0], 2) + pw(x[1], 2);
  g[2] = 9 * pw(x[0], 2) + pw(x[1], 2);
  g[3] = pw(x[0], 2) - x[1];
  g[4] = pw(x[1], 2) - x[0];
}
template <class T> void hs028(const T *x, T *f, T *g) {
  *f = pw(x[0] + x[1], 2) + pw(x[1] + x[2], 2);
  g[0] = x[0] + 2 * x[1] + 3 * x[2];
}
template <class T> void hs035(const T *x, T *f, T *g) {
  *f = 9 - 8 * x[0] - 6 * x[1] - 4 * x[2] + 2 * pw(x[0], 2) + 2 * pw(x[1], 2) + pw(x[2], 2) +
       2 * x[0] * x[1] + 2 * x[0] * x[2];
  g[0] = x[0] + x[1] + 2 * x[2];
}
template <class T> void hs040(const T *x, T *f, T *g) {
  *f = -(x[0] * x[1] * x[2] * x[3]);
  g[0] = pw(x[0], 3) + pw(x[1], 2);
  g[1] = pw(x[0], 2) * x[3] - x[2];
  g[2] = pw(x[3], 2) - x[1];
}
template <class T> void hs043(const T *x, T *f, T *g) {
  *f = pw(x[0], 2) + pw(x[1], 2) + 2 * pw(x[2], 2) + pw(x[3], 2) - 5 * x[0] - 5 * x[1] -
       21 * x[2] + 7 * x[3];
  g[0] = -pw(x[0], 2) - pw(x[1], 2) - pw(x[2], 2) - pw(x[3], 2) - x[0] + x[1] - x[2] + x[3];
  g[1] = -pw(x[0], 2) - 2 * pw(x[1], 2) - pw(x[2], 2) - 2 * pw(x[3], 2) + x[0] + x[3];
  g[2] = -2 * pw(x[0], 2) - pw(x[1], 2) - pw(x[2], 2) - 2 * x[0] + x[1] + x[3];
}
// The products appear in the objective only; the first three rows couple x0 with x1 and the last
// three x2 with x3.
template <class T> void hs044(const T *x, T *f, T *g) {
  *f = x[0] - x[1] - x[2] - x[0] * x[2] + x[0] * x[3] + x[1] * x[2] - x[1] * x[3];
  g[0] = x[0] + 2 * x[1];
  g[1] = 4 * x[0] + x[1];
  g[2] = 3 * x[0] + 4 * x[1];
  g[3] = 2 * x[2] + x[3];
  g[4] = x[2] + 2 * x[3];
  g[5] = x[2] + x[3];
}
template <class T> void hs048(const T *x, T *f, T *g) {
  *f = pw(x[0] - 1, 2) + pw(x[1] - x[2], 2) + pw(x[3] - x[4], 2);
  g[0] = x[0] + x[1] + x[2] + x[3] + x[4];
  g[1] = x[2] - 2 * (x[3] + x[4]);
}
template <class T> void hs051(const T *x, T *f, T *g) {
  *f = pw(x[0] - x[1], 2) + pw(x[1] + x[2] - 2, 2) + pw(x[3] - 1, 2) + pw(x[4] - 1, 2);
  g[0] = x[0] + 3 * x[1];
  g[1] = x[2] + x[3] - 2 * x[4];
  g[2] = x[1] - x[4];
}
template <class T> void hs065(const T *x, T *f, T *g) {
  *f = pw(x[0] - x[1], 2) + pw(x[0] + x[1] - 10, 2) / 9 + pw(x[2] - 5, 2);
  g[0] = -pw(x[0], 2) - pw(x[1], 2) - pw(x[2], 2);
}
// At (1, 5, 5, 1) f is 1 * 11 + 5 = 16 and the rows are 25 and 52, a quick check after an edit.
template <class T> void hs071(const T *x, T *f, T *g) {
  *f = x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2];
  g[0] = x[0] * x[1] * x[2] * x[3];
  g[1] = pw(x[0], 2) + pw(x[1], 2) + pw(x[2], 2) + pw(x[3], 2);
}
template <class T> void hs076(const T *x, T *f, T *g) {
  *f = pw(x[0], 2) + 0.5 * pw(x[1], 2) + pw(x[2], 2) + 0.5 * pw(x[3], 2) - x[0] * x[2] +
       x[2] * x[3] - x[0] - 3 * x[1] + x[2] - x[3];
  g[0] = x[0] + 2 * x[1] + x[2] + x[3];
  g[1] = 3 * x[0] + x[1] + 2 * x[2] - x[3];
  g[2] = x[1] + 4 * x[2];
}
template <class T> void hs100(const T *x, T *f, T *g) {
  *f = pw(x[0] - 10, 2) + 5 * pw(x[1] - 12, 2) + pw(x[2], 4) + 3 * pw(x[3] - 11, 2) +
       10 * pw(x[4], 6) + 7 * pw(x[5], 2) + pw(x[6], 4) - 4 * x[5] * x[6] - 10 * x[5] - 8 * x[6];
  g[0] = -2 * pw(x[0], 2) - 3 * pw(x[1], 4) - x[2] - 4 * pw(x[3], 2) - 5 * x[4];
  g[1] = -7 * x[0] - 3 * x[1] - 10 * pw(x[2], 2) - x[3] + x[4];
  g[2] = -23 * x[0] - pw(x[1], 2) - 6 * pw(x[5], 2) + 8 * x[6];
  g[3] = -4 * pw(x[0], 2) - pw(x[1], 2) + 3 * x[0] * x[1] - 2 * pw(x[2], 2) - 5 * x[5] +
         11 * x[6];
}
// At every point g[1]^2 is at most 2 * g[0], so limits such as g[0] <= 1 and g[1] >= 2 cannot hold
// together.
template <class T> void infeas(const T *x, T *f, T *g) {
  *f = pw(x[0], 2) + pw(x[1], 2);
  g[0] = pw(x[0], 2) + pw(x[1], 2);
  g[1] = x[0] + x[1];
}
template <class T> void rosenbrock(const T *x, T *f, T *) { *f = rosen(x); }
// At the origin the fourth-power terms have zero second derivatives, so the Hessian there is
// singular, with rank 2 from the two squares.
template <class T> void powellsing(const T *x, T *f, T *) {
  *f = pw(x[0] + 10 * x[1], 2) + 5 * pw(x[2] - x[3], 2) + pw(x[1] - 2 * x[2], 4) +
       10 * pw(x[0] - x[3], 4);
}
template <class T> void wood(const T *x, T *f, T *) {
  *f = 100 * pw(x[1] - pw(x[0], 2), 2) + pw(1 - x[0], 2) + 90 * pw(x[3] - pw(x[2], 2), 2) +
       pw(1 - x[2], 2) + 10.1 * (pw(x[1] - 1, 2) + pw(x[3] - 1, 2)) + 19.8 * (x[1] - 1) * (x[3] - 1);
}
// x1 lowers the objective but is absent from the row, so without an upper bound on x1 f falls
// without limit.
template <class T> void unbnd(const T *x, T *f, T *g) {
  *f = pw(x[0], 2) - x[1];
  g[0] = x[0] + pw(x[0], 2);
}

// Instantiates one template twice; the order must match the fields of hs_funcs, with the hs_d2
// version landing in exact.
#define HS(name, fn) {name, fn<double>, fn<hs_d2>}
const hs_funcs table[] = {
    HS("HS001", hs001), HS("HS004", hs004), HS("HS005", hs005),
    HS("HS006", hs006), HS("HS007", hs007), HS("HS010", hs010), HS("HS011", hs011),
    HS("HS012", hs012), HS("HS014", hs014), HS("HS015", hs015), HS("HS018", hs018),
    HS("HS021", hs021), HS("HS023", hs023), HS("HS028", hs028), HS("HS035", hs035),
    HS("HS040", hs040), HS("HS043", hs043), HS("HS044", hs044), HS("HS048", hs048),
    HS("HS051", hs051), HS("HS065", hs065), HS("HS071", hs071), HS("HS076", hs076),
    HS("HS100", hs100), HS("ROSENBROCK", rosenbrock), HS("POWELLSING", powellsing),
    HS("WOOD", wood), HS("INFEAS", infeas), HS("UNBND", unbnd),
};

}  // namespace

// Matches the whole name, case included, so "hs001" does not find "HS001". The result points into
// the static table and must not be freed; an unknown name gives nullptr.
const hs_funcs *hs_funcs_find(const char *name) {
  for (const hs_funcs &f : table)
    if (std::strcmp(f.name, name) == 0) return &f;
  return nullptr;
}

// Needs a non-null fn, n at most HS_MAXN and no smaller than the number of variables the formula
// reads, and room in g for every row it writes.
void hs_funcs_eval(const hs_funcs *fn, int n, const double *x, hs_d2 *f, hs_d2 *g, int m) {
  hs_d2 xs[HS_MAXN];
  // Limits the operators' loops to the real columns: with n = 2 a product fills 4 Hessian entries.
  dim = n;
  for (int j = 0; j < n; ++j) {
    xs[j].v = x[j];
    // Seeds the derivative of each variable by itself with 1; its other derivatives stay zero, and
    // without the seed every gradient would come out zero.
    xs[j].g[j] = 1;
  }
  // Clears old results first, so a row the formula does not write, as in a problem with no rows,
  // comes back as zero.
  for (int i = 0; i < m; ++i) g[i] = hs_d2();
  *f = hs_d2();
  fn->exact(xs, f, g);
}
