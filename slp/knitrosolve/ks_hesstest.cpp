/* ks_hesstest.cpp: the derivative tests of the callbacks against finite
 * differences of the function callback: every Jacobian entry of the
 * constraints by central differences and every Hessian entry by second
 * differences of the Lagrangian. One progress character per comparison
 * goes to standard output; the first failing comparison ends the test. */
#include "knitrosolve.h"

#include <cmath>
#include <cstdio>

namespace {

// Checks the first and second derivatives of the solver callbacks by moving a point slightly and
// calling the function callback again. A tester owns the point, the multipliers and the output
// buffers; jacobian() and hessian() shift entries of x, evaluate, put them back and compare.
// slp_knitro_hess_cb_tests judges a Hessian its caller already holds, at the caller's point, while
// slp_knitro_hessian_test requests one from the Hessian callback at four fixed points. In both,
// the Jacobian goes first and the Hessian is tried only when it passes.
constexpr double H = 1e-5, CENTRAL = 2e-5, SECOND = 4e-10;

struct tester {
  TSLPprob p;
  slp_knitro_link &L;
  std::vector<double> x, lambda, c, J, g;
  double obj = 0;
  slp_knitro_user user{};

  tester(TSLPprob p_, slp_knitro_link &L_, int npoint) : p(p_), L(L_) {
    x.assign(std::max(npoint, 1), 0);
    lambda.assign(std::max(L.m + L.n, 1), 0);
    c.assign(std::max(L.m, 1), 0);
    J.assign(std::max(L.nnz_j, 1), 0);
    g.assign(std::max(L.n, 1), 0);
    // user keeps raw pointers into x and lambda, so these vectors must not be resized afterwards,
    // nor the tester copied.
    user = slp_knitro_user{p, 0, x.data(), lambda.data(), 0, 1};
  }
  void func() {
    slp_knitro_func_cb(1, L.n, L.m, L.nnz_j, L.nnz_h, x.data(), lambda.data(), &obj, c.data(), nullptr,
                       nullptr, nullptr, nullptr, &user);
  }
  /* the Lagrangian at the current x (with the objective when asked) */
  double lagrangian(bool with_obj) {
    func();
    double s = with_obj ? obj : 0;
    for (int i = 0; i < L.m; ++i) s += lambda[i] * c[i];
    return s;
  }
  /* 0 passed; 1 a value failed; 2 the count did not match */
  int jacobian(int objloc) {
    slp_knitro_grad_cb(2, L.n, L.m, L.nnz_j, L.nnz_h, x.data(), lambda.data(), &obj, c.data(), g.data(),
                       J.data(), nullptr, nullptr, &user);
    std::vector<double> Jk = J;
    int count = 0;
    for (int i = 0; i < L.m; ++i)
      for (int j = 0; j < L.n; ++j) {
        if (objloc && i == 0 && j == 2) printf("OBJ LOC: %s \n", slp_colname(p, j + 1));
        double xj = x[j];
        x[j] = xj + H;
        func();
        double up = c[i];
        x[j] = xj - H;
        func();
        double down = c[i];
        x[j] = xj;
        // CENTRAL is 2H, the distance between the two points. For c = x*x at x = 3 this gives
        // (3.00001^2 - 2.99999^2) / 2e-5 = 6.
        double fd = (up - down) / CENTRAL;
        int at = -1;
        for (int k = 0; k < L.nnz_j; ++k)
          if (L.jac_cons[k] == i && L.jac_vars[k] == j) at = k;
        if (at >= 0) {
          ++count;
          if (std::fabs(fd - Jk[at]) > 0.001) return 1;
        } else if (std::fabs(fd) > 0.001) {
          // A position missing from the sparsity pattern has to be flat; a slope here means the
          // pattern lacks an entry.
          return 1;
        }
        printf(".");
      }
    // A pair listed twice is counted once, so 6 listed entries with one duplicate give 5 and the
    // answer 2.
    return count == L.nnz_j ? 0 : 2;
  }
  /* the Hessian check against Hv; loc_a/loc_b name the pair before which
   * "LOC:" is printed; cut applies the tiny-difference cut */
  int hessian(const double *Hv, bool with_obj, int loc, bool cut) {
    int count = 0;
    for (int a = 0; a < L.n; ++a)
      for (int b = 0; b < L.n; ++b) {
        if (a == loc && b == loc) printf("LOC: %s x %s\n", slp_colname(p, a + 1), slp_colname(p, b + 1));
        double xa = x[a], xb = x[b], Lq[4];
        const double sa[4] = {H, H, -H, -H}, sb[4] = {H, -H, H, -H};
        for (int q = 0; q < 4; ++q) {
          x[a] = xa;
          x[b] = xb;
          // Added, not assigned, because a may equal b: the steps then sum to 2H, 0, 0 and -2H,
          // and diff becomes L(x+2H) - 2L(x) + L(x-2H), which divided by 4H*H is the diagonal
          // second derivative.
          x[a] += sa[q];
          x[b] += sb[q];
          Lq[q] = lagrangian(with_obj);
        }
        x[a] = xa;
        x[b] = xb;
        double diff = Lq[0] - Lq[1] - Lq[2] + Lq[3];
        if (cut) {
          double big = 1;
          for (double v : Lq) big = std::max(big, std::fabs(v));
          if (std::fabs(diff) * big < 1e-6) diff = 0;
        }
        double fd = diff / SECOND;
        // The pattern holds one triangle, row <= column, so (3,1) is looked up as (1,3). Both
        // orders are compared, but only b >= a is counted.
        int lo = std::min(a, b), hi = std::max(a, b), at = -1;
        for (int k = 0; k < L.nnz_h; ++k)
          if (L.hess_rows[k] == lo && L.hess_cols[k] == hi) at = k;
        if (at >= 0) {
          double h = Hv[at];
          if (std::fabs(fd - h) > 0.001 * std::min(std::fabs(fd), std::fabs(h)) + 0.001) return 1;
          if (b >= a) ++count;
        } else if (std::fabs(fd) > 0.001) {
          return 1;
        }
        printf(":");
      }
    return count == L.nnz_h ? 0 : 2;
  }
};

}  // namespace

int slp_knitro_hess_cb_tests(int request, slp_knitro_link &L, TSLPprob p, const double *x,
                             const double *lambda, const double *Hv) {
  int rc;
  try {
    tester t(p, L, L.n);
    for (int j = 0; j < L.n; ++j) t.x[j] = x[j];
    for (int i = 0; i < L.m; ++i) t.lambda[i] = lambda[i];
    printf("Heavy duty Hessian callback tests");
    if (t.jacobian(1)) rc = 1;
    else {
      slp_col *cols = slp_items<slp_col>(p, A_COLS);
      int eq = slp_ia(p, KS_EQUALSCOLUMN);
      if (cols && eq >= 1) cols[eq].value = 1.0;
      std::vector<double> Hk(Hv, Hv + L.nnz_h);
      rc = t.hessian(Hk.data(), request != 8, 2, true) ? 1 : 0;
    }
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  if (!rc) printf("Hessian tests complete\n");
  fflush(stdout);
  return rc;
}

// Returns 0 when all passes, -3 for a failed Jacobian or Hessian value, 1 when only the Hessian
// entry count is off, and -1 without memory.
int slp_knitro_hessian_test(TSLPprob p, slp_knitro_link &L) {
  static const double points[4] = {1.0, 2.0, 3.0, 0.0}, mults[4] = {1.0, 1.0, 2.0, 2.0};
  int rc = 0;
  try {
    tester t(p, L, std::max(slp_ncols(p), L.n));
    std::vector<double> Hd(std::max(L.nnz_h, 1), 0);
    int eq = slp_ia(p, KS_EQUALSCOLUMN);
    printf("Heavy duty Hessian callback tests");
    for (int sweep = 0; sweep < 4 && !rc; ++sweep) {
      // The sweeps use all 1, all 2, all 3, then 1, 2, 1, 2 and so on, so that the last one has
      // unequal neighbours.
      for (int j = 0; j < (int)t.x.size(); ++j) t.x[j] = sweep == 3 ? (j % 2 ? 2.0 : 1.0) : points[sweep];
      for (int i = 0; i < L.m; ++i) t.lambda[i] = mults[sweep];
      if (eq >= 1 && eq <= (int)t.x.size()) t.x[eq - 1] = 1.0;
      if (t.jacobian(0)) {
        rc = -3;
        break;
      }
      slp_knitro_hess_cb(8, L.n, L.m, L.nnz_j, L.nnz_h, t.x.data(), t.lambda.data(), nullptr, nullptr,
                         nullptr, nullptr, Hd.data(), nullptr, &t.user);
      // Request 8 above goes with a Lagrangian without the objective; the two have to agree.
      int h = t.hessian(Hd.data(), false, 0, false);
      if (h == 1) rc = -3;
      else if (h == 2) rc = 1;
      else printf("!");
    }
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  if (!rc) printf("Hessian tests complete\n");
  fflush(stdout);
  return rc;
}
