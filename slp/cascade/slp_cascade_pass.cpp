/* slp_cascade_pass.cpp: the cascading pass. After an iteration every SLP
 * variable with a determining row is recomputed from its row in cascade
 * order, so that the variables defined by equations agree with the rest
 * of the point before the next linearization. The user's callbacks watch
 * and may stop the pass; with the merit filter on, a cascaded point that
 * the merit test finds worse is undone. Also the exports and the console
 * commands of cascading. */
#include "cascade.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct pass {
  TSLPprob p;
  slp_cascade_work w;
  int32_t *list = nullptr;     /* position -> variable */
  double *saved = nullptr;     /* column values before the pass (merit filter) */
  double merit0[3] = {0, 0, 0};  /* sum of infeasibilities, scaled sum, objective */
  int cascaded = 0;
  bool stopped = false;
};

int pass_setup(pass &s) {
  TSLPprob p = s.p;
  int nv = slp_cascade_nvars(p), nc = slp_ncols(p);
  if (slp_ic(p, SLP_K_FILTER) & 2) {
    if (int rc = slp_linesearch_evaluate_merit(p, 0, &s.merit0[0], &s.merit0[1], nullptr,
                                               nullptr, &s.merit0[2], nullptr, nullptr, nullptr,
                                               nullptr))
      return rc;
    s.saved = (double *)slp_calloc((size_t)nc + 1, sizeof(double));
    if (!s.saved) {
      slp_report(p, 12005);
      return -1;
    }
    const slp_col *c = slp_cascade_cols(p);
    for (int j = 1; c && j <= nc; ++j) s.saved[j] = c[j].value;
  }
  if (p->dims[D_TOLS].used == 0) {
    if (int rc = slp_grow_to(p, D_TOLS, 2)) return rc;
    memset(slp_items<slp_tolset>(p, A_TOLS), 0, 2 * sizeof(slp_tolset));
    p->dims[D_TOLS].used = 1;
  }
  s.list = (int32_t *)slp_calloc((size_t)nv + 1, sizeof(int32_t));
  if (!s.list) {
    slp_report(p, 12005);
    return -1;
  }
  if (int rc = slp_cascade_work_alloc(p, &s.w)) return rc;
  if (int rc = slp_coef_build_row_index(p, &s.w.index, 1)) return rc;
  const slp_var *v = slp_cascade_vars(p);
  for (int i = 1; v && i <= nv; ++i) {
    unsigned pos = slp_var_cascade_position(v[i]);
    if (pos >= 1 && pos <= (unsigned)nv) s.list[pos] = i;
  }
  return 0;
}

/* TSLP_CASCADEREPORT names the one column whose recomputation is traced. */
bool pass_traced(TSLPprob p, const slp_var &v) {
  if (slp_ic(p, SLP_K_DEBUG) == 1) return false;
  const char *name = slp_string(p, p->sc[SLP_K_CASCADEREPORT - SLP_SC0]);
  if (!name || !*name) return false;
  const char *col = slp_colname(p, v.col);
  return col && slp_strcmp(name, col, -2) == 0;
}

int pass_loop(pass &s) {
  TSLPprob p = s.p;
  int nv = slp_cascade_nvars(p);
  slp_var *vars = slp_cascade_vars(p);
  for (int pos = 1; pos <= nv; ++pos) {
    int v = s.list[pos];
    if (!v || ((unsigned)vars[v].flags & SLP_VAR_HELD)) continue;
    bool traced = pass_traced(p, vars[v]);
    if (traced) slp_ic(p, SLP_K_DEBUG) |= 1;
    ++s.cascaded;
    int answer = 0;
    int rc = slp_cascade_variable(p, v, &s.w, &answer);
    if (traced) slp_ic(p, SLP_K_DEBUG) &= ~1;
    if (rc) return rc;
    if (vars[v].deltatype == 2)
      if (int grc = slp_grid_snap_variable(p, v, 0)) return grc;
    if (answer) {
      s.stopped = true;
      return 0;
    }
  }
  return 0;
}

/* The merit test of the cascaded point; a refused point is undone. */
int pass_filter(pass &s) {
  TSLPprob p = s.p;
  if (!s.saved || !s.cascaded || !(slp_ic(p, SLP_K_FILTER) & 2)) return 0;
  double m1[3] = {0, 0, 0};
  if (int rc = slp_linesearch_evaluate_merit(p, 0, &m1[0], &m1[1], nullptr, nullptr, &m1[2],
                                             nullptr, nullptr, nullptr, nullptr))
    return rc;
  if (slp_merit_accepts(p, s.merit0[0], s.merit0[1], s.merit0[2], m1[0], m1[1], m1[2])) return 0;
  if (slp_ic(p, SLP_K_LOG) > 0) ts_printf(p, "1Cascaded solution rejected due to merit function");
  slp_col *c = slp_cascade_cols(p);
  for (int j = 1; j <= slp_ncols(p); ++j) c[j].value = s.saved[j];
  return 0;
}

}  // namespace

int slp_cascade(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!(slp_ia(p, SLP_K_STATE) & SLP_ST_DIMSYNC)) slp_sync_dimensions(p);
  slp_profile_start(p, 31, 1);
  pass s{p, slp_cascade_work()};
  int rc = 0;
  slp_callback &start = p->cb[SLP_CB_CASCSTART];
  int answer = start.fn ? ((TSLPcbvoid)start.fn)(p, start.data) : 0;
  if (answer) {
    slp_cascade_stop_report(p, answer);
  } else if (!(rc = pass_setup(s))) {
    s.w.header_pending = 1;
    slp_ia(p, SLP_K_STATE) = (int)(((unsigned)slp_ia(p, SLP_K_STATE) & ~0x30u) | 0x40u);
    rc = pass_loop(s);
    if (!rc && !s.stopped) rc = pass_filter(s);
  }
  free(s.saved);
  free(s.list);
  slp_cascade_work_free(&s.w);
  slp_callback &end = p->cb[SLP_CB_CASCEND];
  if (end.fn)
    if (int a = ((TSLPcbvoid)end.fn)(p, end.data)) slp_cascade_stop_report(p, a);
  slp_coef_free_row_index(p, &s.w.index);
  slp_profile_stop(p, 31, 1);
  return rc;
}

extern "C" TSLP_API int TSLPcascade(TSLPprob p) { SLP_WRAP(slp_cascade(p)); }
extern "C" TSLP_API int TSLPcascadeorder(TSLPprob p) { SLP_WRAP(slp_cascadeorder(p)); }
