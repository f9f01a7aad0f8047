/* kkt_slater.cpp: the Slater check. The problem in its model form becomes
 * a test problem for the time of the check: its objective is saved and
 * cleared, a test column "Slater-col" (bounds 0 and 100, objective 1)
 * enters every nonlinear L row with +1 and every nonlinear G row with -1,
 * and the SLP solve maximises it; the largest common slack reached is the
 * verdict. A nonlinear equality or range row ends the check with 0 and no
 * solve. The objective, its sense and the columns are put back afterwards,
 * on the failure paths too once the objective has been cleared. */
#include "kkt.h"
#include "../coef/coef.h"

#include <new>
#include <vector>

namespace {

struct slater_saved {
  bool objective = false;          /* the objective has been cleared */
  double constant = 0;             /* optimizer attribute 2005 */
  double sense = 1;                /* optimizer attribute 2008 */
  double slpsense = 1;
  std::vector<double> obj;
  std::vector<int> q1, q2;
  std::vector<double> qv;
  int testcol = -1;                /* 0-based, once added */
};

/* The nonlinearity count of every row, in rtempvec. */
int slater_count_rows(TSLPprob p, TRNSprob o, int32_t *count) {
  const slp_coef *c = slp_coefs(p);
  int m = slp_nrows(p);
  for (int k = 1; c && k <= slp_ncoefs(p); ++k)
    if (c[k].row >= 1 && c[k].row <= m && !(c[k].flags & SLP_COEF_DELETED)) count[c[k].row]++;
  for (int r = 1; r <= m; ++r) {
    int nz = 0;
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(o, r - 1, &nz, nullptr, nullptr, nullptr)))
      return rc;
    if (nz > 0) count[r]++;
  }
  return 0;
}

int slater_clear_objective(TSLPprob p, TRNSprob o, slater_saved &s) {
  int n = slp_ncols(p);
  if (int rc = slp_trns(p, TRNSgetdblattrib(o, TRNS_OBJRHS, &s.constant))) return rc;
  if (int rc = slp_trns(p, TRNSgetdblattrib(o, TRNS_OBJSENSE, &s.sense))) return rc;
  s.slpsense = slp_dc(p, KKT_OBJSENSE);
  s.obj.assign((size_t)n, 0.0);
  if (n > 0)
    if (int rc = slp_trns(p, TRNSgetobj(o, s.obj.data(), 0, n - 1))) return rc;
  int nq = 0;
  if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(o, -1, &nq, nullptr, nullptr, nullptr)))
    return rc;
  if (nq > 0) {
    s.q1.resize((size_t)nq);
    s.q2.resize((size_t)nq);
    s.qv.resize((size_t)nq);
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(o, -1, &nq, s.q1.data(), s.q2.data(),
                                                        s.qv.data())))
      return rc;
  }
  s.objective = true;
  int minus = -1;
  double zero = 0;
  if (int rc = slp_trns(p, TRNSchgobj(o, 1, &minus, &zero))) return rc;
  for (int j = 0; j < n; ++j)
    if (int rc = slp_trns(p, TRNSchgobj(o, 1, &j, &zero))) return rc;
  if (!s.qv.empty())
    if (int rc = slp_trns(p, TRNSdelqmatrix(o, -1))) return rc;
  return 0;
}

int slater_add_column(TSLPprob p, TRNSprob o, slater_saved &s) {
  double one = 1.0, lb = 0.0, ub = 100.0;
  int start[2] = {0, 0};
  if (int rc = slp_trns(p, TRNSaddcols(o, 1, 0, &one, start, nullptr, nullptr, &lb, &ub)))
    return rc;
  int n = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, TRNS_COLS, &n))) return rc;
  s.testcol = n - 1;
  return slp_kkt_route.cols_added(p, 1, "Slater-col");
}

/* Steps 6 to 8: the test column in the nonlinear rows, the solve, the
 * verdict. */
int slater_solve(TSLPprob p, TRNSprob o, const int32_t *count, slater_saved &s, double *result) {
  int m = slp_nrows(p);
  for (int r = 1; r <= m; ++r) {
    if (count[r] <= 0) continue;
    char t = 'N';
    if (int rc = slp_trns(p, TRNSgetrowtype(o, &t, r - 1, r - 1))) return rc;
    if (t == 'N') continue;
    if (t == 'E' || t == 'R') {
      ts_printf(p, "1Problems with ranged nonlinear rows are assumed to be non Slater");
      *result = 0;
      return 0;
    }
    int row = r - 1;
    double v = t == 'L' ? 1.0 : -1.0;
    if (int rc = slp_trns(p, TRNSchgmcoef(o, 1, &row, &s.testcol, &v))) return rc;
  }
  if (int rc = slp_kkt_route.maxim(p, "l")) return rc;
  int st = slp_ia(p, KKT_NLPSTATUS);
  if (st == 1 || st == 2) *result = slp_dc(p, KKT_OBJVAL);
  if (*result > 1e-4) ts_printf(p, "1Problem is Slater regular: %e", *result);
  return 0;
}

/* Step 9: the model form again, the test column gone, the objective back. */
int slater_restore(TSLPprob p, TRNSprob o, slater_saved &s) {
  int first = 0;
  auto keep = [&first](int rc) {
    if (rc && !first) first = rc;
    return rc;
  };
  if (keep(slp_kkt_route.postsolve(p))) return first;
  if ((slp_ia(p, KKT_STATE) & 1) && keep(slp_kkt_route.unconstruct(p))) return first;
  if (s.testcol >= 0) {
    char msg[256] = "";
    if (int rc = slp_kkt_route.cols_deleted(p, 1, &s.testcol, msg)) {
      ts_printf(p, "4Error removing columns in unconstruct");
      return keep(rc);
    }
    if (keep(slp_trns(p, TRNSdelcols(o, 1, &s.testcol)))) return first;
    s.testcol = -1;
  }
  if (!s.objective) return first;
  int n = (int)s.obj.size();
  std::vector<int> cols((size_t)n);
  for (int j = 0; j < n; ++j) cols[(size_t)j] = j;
  if (n > 0) keep(slp_trns(p, TRNSchgobj(o, n, cols.data(), s.obj.data())));
  if (!s.qv.empty())
    keep(slp_trns(p, TRNSaddqmatrix(o, -1, (int)s.qv.size(), s.q1.data(), s.q2.data(),
                                    s.qv.data())));
  /* attribute 2005 is the value that column -1 of TRNSchgobj sets */
  int minus = -1;
  keep(slp_trns(p, TRNSchgobj(o, 1, &minus, &s.constant)));
  keep(slp_trns(p, TRNSchgobjsense(o, s.sense < 0 ? -1 : 1)));
  slp_dc(p, KKT_OBJSENSE) = s.slpsense;
  return first;
}

int slater_run(TSLPprob p, TRNSprob o, double *result) {
  if (slp_ncols(p) <= 0) return 0;
  if (int rc = slp_kkt_route.postsolve(p)) return rc;
  if (slp_ia(p, KKT_STATE) & 1)
    if (int rc = slp_kkt_route.unconstruct(p)) return rc;
  if (int rc = slp_sync_dimensions(p)) return rc;
  int m = slp_nrows(p);
  if (int rc = slp_grow_to(p, D_ROWS, (unsigned)m + 1)) return rc;
  int32_t *count = slp_items<int32_t>(p, A_RTEMP);
  if (!count) return SLP_ERR_CHECK;
  for (int r = 0; r <= m; ++r) count[r] = 0;
  slater_saved s;
  int rc = slater_count_rows(p, o, count);
  if (!rc) rc = slater_clear_objective(p, o, s);
  if (!rc) rc = slater_add_column(p, o, s);
  if (!rc) rc = slater_solve(p, o, count, s, result);
  int rrc = slater_restore(p, o, s);
  count = slp_items<int32_t>(p, A_RTEMP);
  for (int r = 0; count && r <= m && r < (int)p->dims[D_ROWS].capacity; ++r) count[r] = 0;
  return rc ? rc : rrc;
}

}  // namespace

int slp_checkslater(TSLPprob p, double *result) {
  if (int rc = slp_check_problem(p)) return rc;
  double value = -1;
  if (result) *result = -1;
  if (!p->trns) return SLP_ERR_CHECK;
  slp_begin_change(p);
  int rc;
  try {
    rc = slater_run(p, (TRNSprob)p->trns, &value);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    rc = -1;
  }
  slp_end_change(p);
  if (result) *result = value;
  return rc;
}
