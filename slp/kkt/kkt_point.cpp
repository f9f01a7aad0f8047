/* kkt_point.cpp: what the KKT validation reads of the solution and of the
 * point: the solution of every column and row (augmentation included), the
 * assumed multipliers, the basis when the active constraints are judged by
 * it, the per-row activity parts of the validation core, the rows' types,
 * right-hand sides and ranges, the column bounds, the objective gradient
 * and the rows with quadratic terms. */
#include "kkt_work.h"
#include "../augment/augment.h"
#include "../validate/validate.h"

#include <algorithm>

int slp_get_basis(TSLPprob p, TRNSprob o, int *rstat, int *cstat, int *have);

int kkt_read_solution(kkt_work &w) {
  TSLPprob p = w.p;
  w.x.assign((size_t)w.n + 1, 0.0);
  w.dj.assign((size_t)w.n + 1, 0.0);
  w.slack.assign((size_t)w.m + 1, 0.0);
  w.ymult.assign((size_t)w.m + 1, 0.0);
  if (int rc = slp_coef_get_solution_ex(p, 0, w.x.data() + 1, w.slack.data() + 1,
                                        w.ymult.data() + 1, w.dj.data() + 1))
    return rc;
  /* the multipliers in the sense of the stationarity rows */
  for (int r = 1; r <= w.m; ++r) w.ymult[(size_t)r] *= -w.sigma;
  w.basis = 0;
  if (w.qual == 1 || w.qual == 2) {
    w.rstat.assign((size_t)w.m + 1, 1);
    w.cstat.assign((size_t)w.n + 1, 1);
    int have = 0;
    if (int rc = slp_get_basis(p, w.o, w.rstat.data(), w.cstat.data(), &have)) return rc;
    if (have) w.basis = w.qual;
  }
  if (!(slp_ia(p, KKT_STATE) & SLP_STATE_SOLREAD)) {
    slp_col *c = slp_items<slp_col>(p, A_COLS);
    for (int j = 1; c && j <= w.n; ++j) c[j].value = w.x[(size_t)j];
  }
  return 0;
}

/* The objective gradient: linear coefficients and the quadratic terms. */
static int kkt_gradient(kkt_work &w) {
  TSLPprob p = w.p;
  w.obj.assign((size_t)w.n + 1, 0.0);
  if (w.n > 0)
    if (int rc = slp_trns(p, TRNSgetobj(w.o, w.obj.data() + 1, 0, w.n - 1))) return rc;
  w.grad = w.obj;
  int nq = 0;
  if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(w.o, -1, &nq, nullptr, nullptr, nullptr)))
    return rc;
  w.qmax = nq;
  if (nq <= 0) return 0;
  std::vector<int> c1((size_t)nq), c2((size_t)nq);
  std::vector<double> q((size_t)nq);
  if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(w.o, -1, &nq, c1.data(), c2.data(), q.data())))
    return rc;
  for (int k = 0; k < nq; ++k) {
    int a = c1[(size_t)k] + 1, b = c2[(size_t)k] + 1;
    if (a < 1 || a > w.n || b < 1 || b > w.n) continue;
    w.grad[(size_t)a] += 2 * q[(size_t)k] * w.x[(size_t)b];
    if (a != b) w.grad[(size_t)b] += 2 * q[(size_t)k] * w.x[(size_t)a];
  }
  return 0;
}

/* The rows with quadratic terms. The optimizer's count of quadratic row
 * elements says whether there are any; each row's own count lists them. */
static int kkt_quadratic_rows(kkt_work &w) {
  TSLPprob p = w.p;
  w.qrows.clear();
  int elems = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(w.o, 1232, &elems))) return rc;
  if (elems <= 0) return 0;
  for (int r = 1; r <= w.m; ++r) {
    int nz = 0;
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(w.o, r - 1, &nz, nullptr, nullptr, nullptr)))
      return rc;
    if (nz <= 0) continue;
    w.qrows.push_back(r);
    w.qmax = std::max(w.qmax, nz);
  }
  return 0;
}

int kkt_read_point(kkt_work &w) {
  TSLPprob p = w.p;
  if (int rc = slp_trns(p, TRNSgetdblcontrol(w.o, 7003, &w.ft))) return rc;
  size_t rows = (size_t)w.m + 1, cols = (size_t)w.n + 1;
  w.plus.assign(rows, 0.0);
  w.minus.assign(rows, 0.0);
  w.infeas.assign(rows, 0.0);
  if (int rc = slp_linesearch_evaluate_merit(p, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, w.plus.data(), w.minus.data(),
                                             w.infeas.data()))
    return rc;
  w.rtype.assign(rows, 'N');
  w.rhs.assign(rows, 0.0);
  w.range.assign(rows, 0.0);
  if (w.m > 0) {
    if (int rc = slp_trns(p, TRNSgetrowtype(w.o, w.rtype.data() + 1, 0, w.m - 1))) return rc;
    if (int rc = slp_trns(p, TRNSgetrhs(w.o, w.rhs.data() + 1, 0, w.m - 1))) return rc;
    if (int rc = slp_trns(p, TRNSgetrhsrange(w.o, w.range.data() + 1, 0, w.m - 1))) return rc;
  }
  w.lb.assign(cols, 0.0);
  w.ub.assign(cols, 0.0);
  if (w.n > 0) {
    if (int rc = slp_trns(p, TRNSgetlb(w.o, w.lb.data() + 1, 0, w.n - 1))) return rc;
    if (int rc = slp_trns(p, TRNSgetub(w.o, w.ub.data() + 1, 0, w.n - 1))) return rc;
  }
  if (int rc = kkt_gradient(w)) return rc;
  return kkt_quadratic_rows(w);
}
