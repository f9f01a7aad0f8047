/* slp_vars.cpp: SLP variables: one slp_var record per optimizer column
 * that takes part in the linearization, linked both ways with the
 * column's slp_col record; loading, adding, reading, changing and
 * deleting them, the cascade iteration limit, complementary pairs. */
#include "slp_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#define V_IVGIVEN 0x4
#define V_NOTVAR 0x100000
#define V_INUSE 0x400000
#define V_DELETE 0x40000000

static slp_col *slp_cols(TSLPprob p) { return slp_items<slp_col>(p, A_COLS); }
static slp_var *slp_vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }

slp_var *slp_var_of(TSLPprob p, int col) {
  slp_col *c = slp_cols(p);
  if (!c || col < 0 || col >= slp_ncols(p)) return nullptr;
  int v = c[col + 1].var;
  return v > 0 && (unsigned)v <= p->dims[D_VARS].used ? &slp_vars(p)[v] : nullptr;
}

int slp_make_var(TSLPprob p, int col) {
  slp_col *c = slp_cols(p);
  if (c[col + 1].var) return c[col + 1].var;
  unsigned n = p->dims[D_VARS].used;
  if (slp_grow_to(p, D_VARS, n + 3)) return 0;
  slp_var *v = slp_vars(p);
  memset(&v[n + 1], 0, sizeof(slp_var));
  v[n + 1].col = col + 1;
  p->dims[D_VARS].used = n + 1;
  slp_cols(p)[col + 1].var = (int)n + 1;
  return (int)n + 1;
}

static void slp_mark_changed(TSLPprob p) {
  if (p->trns) slp_trns(p, TRNSsetintattrib((TRNSprob)p->trns, TRNS_SLPCHANGED, -1));
}

static int slp_addvars(TSLPprob p, int count, const int *cols, const int *flags,
                       const int *drows, const int *given, const int *tolsets,
                       const double *ivs, const double *sbs) {
  if (count > 0 && !cols) return SLP_ERR_CHECK;
  int result = 0;
  for (int i = 0; i < count; ++i) {
    if (cols[i] < 0 || cols[i] >= slp_ncols(p)) {
      slp_report(p, 12193, "column", cols[i]);
      return SLP_ERR_CHECK;
    }
    unsigned n = p->dims[D_VARS].used;
    if (int rc = slp_grow_to(p, D_VARS, n + 2)) return rc;
    slp_var *v = &slp_vars(p)[n + 1];
    memset(v, 0, sizeof *v);
    v->col = cols[i] + 1;
    p->dims[D_VARS].used = n + 1;
    slp_col &c = slp_cols(p)[cols[i] + 1];
    if (c.var) {
      slp_report(p, 12020, cols[i]);
      result = SLP_ERR_CHECK;
    }
    c.var = (int)n + 1;
    if (flags) v->flags = flags[i];
    if (drows && drows[i] >= 0) v->drow = drows[i] + 1;
    if (given) v->given = given[i];
    if (tolsets) v->tolset = tolsets[i];
    if (ivs) v->iv = ivs[i];
    if (sbs) v->sb = sbs[i];
  }
  return result;
}

static int slp_vars_entry(TSLPprob p, bool load, int count, const int *cols, const int *flags,
                          const int *drows, const int *given, const int *tolsets,
                          const double *ivs, const double *sbs) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_begin_change(p);
  if (load) {
    slp_free_arrays(p, &p->dims[D_VARS]);
    p->dims[D_VARS].used = 0;
    slp_col *c = slp_cols(p);
    for (int j = 1; c && j <= slp_ncols(p); ++j) c[j].var = 0;
  }
  int rc = slp_addvars(p, count, cols, flags, drows, given, tolsets, ivs, sbs);
  slp_mark_changed(p);
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPloadvars(TSLPprob p, int count, const int *cols, const int *flags,
                                     const int *drows, const int *given, const int *tolsets,
                                     const double *ivs, const double *sbs) {
  SLP_WRAP(slp_vars_entry(p, true, count, cols, flags, drows, given, tolsets, ivs, sbs));
}
extern "C" TSLP_API int TSLPaddvars(TSLPprob p, int count, const int *cols, const int *flags,
                                    const int *drows, const int *given, const int *tolsets,
                                    const double *ivs, const double *sbs) {
  SLP_WRAP(slp_vars_entry(p, false, count, cols, flags, drows, given, tolsets, ivs, sbs));
}

template <class T> static void slp_put(T *out, T v) { if (out) *out = v; }

static int slp_getvar(TSLPprob p, int col, int *drow, double *sb, double *csb, double *cf,
                      double *damp, double *iv, double *value, int *tolset, int *history,
                      int *converged, int *flags, int *deltacol, int *pdeltacol, int *updaterow,
                      double *prev) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_sync_dimensions(p);
  if (col < 0 || col >= slp_ncols(p)) {
    slp_report(p, 12015, "TSLPgetvar", "Column", col);
    return SLP_ERR_CHECK;
  }
  if (!slp_vars(p) && slp_grow_to(p, D_VARS, 2)) return -1;
  slp_var *v = slp_var_of(p, col);
  slp_var none;
  if (!v) {
    memset(&none, 0, sizeof none);
    none.flags = V_NOTVAR;
    v = &none;
  }
  slp_put(drow, v->drow - 1);
  slp_put(sb, v->sb);
  slp_put(csb, v->csb);
  slp_put(cf, v->cfactor);
  slp_put(damp, v->damp);
  slp_put(iv, v->iv);
  slp_put(value, slp_cols(p)[col + 1].value);
  slp_put(tolset, v->tolset);
  slp_put(history, v->history);
  slp_put(converged, v->converged);
  slp_put(flags, v->flags);
  slp_put(deltacol, v->deltacol - 1);
  slp_put(pdeltacol, v->pdeltacol - 1);
  slp_put(updaterow, v->updaterow - 1);
  slp_put(prev, v->prev);
  return 0;
}

extern "C" TSLP_API int TSLPgetvar(TSLPprob p, int col, int *drow, double *sb, double *csb,
                                   double *cf, double *damp, double *iv, double *value,
                                   int *tolset, int *history, int *converged, int *flags,
                                   int *deltacol, int *pdeltacol, int *updaterow, double *prev) {
  SLP_WRAP(slp_getvar(p, col, drow, sb, csb, cf, damp, iv, value, tolset, history, converged,
                      flags, deltacol, pdeltacol, updaterow, prev));
}

static int slp_chgvar(TSLPprob p, int col, const int *drow, const double *sb, const double *csb,
                      const double *cf, const double *damp, const double *iv,
                      const double *value, const int *tolset, const int *history,
                      const int *converged, const int *flags) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_begin_change(p);
  int rc = 0;
  if (col < 0 || col >= slp_ncols(p)) {
    slp_report(p, 12015, "chgvar", "Column", col);
    rc = SLP_ERR_CHECK;
  } else if (!slp_make_var(p, col)) {
    rc = -1;
  } else {
    slp_var *v = slp_var_of(p, col);
    if (drow) v->drow = *drow < 0 ? 0 : *drow + 1;
    if (sb) v->sb = *sb;
    if (csb) v->csb = *csb;
    if (cf) v->cfactor = *cf;
    if (damp) v->damp = *damp;
    if (value) slp_cols(p)[col + 1].value = *value;
    if (tolset) v->tolset = *tolset;
    if (history) v->history = *history;
    if (converged) v->converged = *converged;
    if (flags) v->flags = *flags;
    if (iv) {
      v->iv = *iv;
      v->flags |= V_IVGIVEN;
    }
    slp_mark_changed(p);
  }
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPchgvar(TSLPprob p, int col, const int *drow, const double *sb,
                                   const double *csb, const double *cf, const double *damp,
                                   const double *iv, const double *value, const int *tolset,
                                   const int *history, const int *converged, const int *flags) {
  SLP_WRAP(slp_chgvar(p, col, drow, sb, csb, cf, damp, iv, value, tolset, history, converged,
                      flags));
}

static void slp_clear_marks(TSLPprob p) {
  slp_var *v = slp_vars(p);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) v[i].flags &= ~V_DELETE;
}

/* Formulas that may refer to variables: coefficients' formulas (with the
 * coefficient store), delayed-constraint conditions, initial values. */
static void slp_mark_used_vars(TSLPprob p) {
  slp_var *v = slp_vars(p);
  for (unsigned i = 1; i <= p->dims[D_VARS].used; ++i) v[i].flags &= ~V_INUSE;
  slp_xrow *x = slp_items<slp_xrow>(p, A_XROWS);
  for (unsigned i = 1; x && i <= p->dims[D_XROWS].used; ++i)
    if (x[i].cond) slp_mark_usage(p, 1, x[i].cond, V_INUSE);
  slp_coef_mark_vars(p, V_INUSE);
  for (unsigned i = 1; i <= p->dims[D_VARS].used; ++i)
    if (v[i].ivf) slp_mark_usage(p, 1, slp_formula_start(p, v[i].ivf), V_INUSE);
}

int slp_delvars(TSLPprob p, int count, const int *cols) {
  slp_begin_change(p);
  int rc = 0;
  slp_var *v = slp_vars(p);
  if (v) slp_mark_used_vars(p);
  for (int i = 0; i < count && !rc; ++i) {
    if (cols[i] < 0 || cols[i] >= slp_ncols(p)) {
      slp_report(p, 12193, "column", cols[i]);
      slp_clear_marks(p);
      rc = SLP_ERR_CHECK;
      break;
    }
    slp_var *w = slp_var_of(p, cols[i]);
    if (!w) {
      ts_printf(p, "3Column %i is not an SLP variable", cols[i]);
      break;
    }
    if (w->flags & V_INUSE) {
      ts_printf(p, "4Varible %i is still in use in nonlinear expressions", cols[i]);
      slp_clear_marks(p);
      rc = SLP_ERR_CHECK;
      break;
    }
    w->flags |= V_DELETE;
  }
  if (!rc && v) {
    slp_col *c = slp_cols(p);
    unsigned out = 1, used = p->dims[D_VARS].used;
    for (unsigned i = 1; i <= used; ++i) {
      if (v[i].flags & V_DELETE) {
        c[v[i].col].var = 0;
        continue;
      }
      if (out != i) {
        v[out] = v[i];
        c[v[out].col].var = (int)out;
      }
      ++out;
    }
    for (unsigned i = out; i <= used; ++i) memset(&v[i], 0, sizeof(slp_var));
    p->dims[D_VARS].used = out - 1;
  }
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i) v[i].flags &= ~V_INUSE;
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPdelvars(TSLPprob p, int count, const int *cols) {
  if (int rc = slp_wrap_check(p)) return rc;
  if (count > 0 && !cols) return SLP_ERR_CHECK;
  SLP_WRAP(slp_delvars(p, count, cols));
}

static int slp_cascade_checks(TSLPprob p, int col, slp_var **v) {
  if (col < 0 || col >= slp_ncols(p)) {
    ts_printf(p, "4Invalid column index %i", col);
    return 1;
  }
  *v = slp_var_of(p, col);
  if (!*v) {
    ts_printf(p, "3Column %i is not an SLP variable", col);
    return 1;
  }
  if (!(*v)->drow) {
    ts_printf(p, "3Column %i has no determining row", col);
    return 1;
  }
  return 0;
}

extern "C" TSLP_API int TSLPchgcascadenlimit(TSLPprob p, int col, int limit) {
  if (int rc = slp_wrap_check(p)) return rc;
  slp_var *v;
  if (slp_cascade_checks(p, col, &v)) return 1;
  if (limit <= 0) {
    ts_printf(p, "4Cascade iteration limit must be positive (%i)", limit);
    return 1;
  }
  v->nlimit = limit;
  return 0;
}

extern "C" TSLP_API int TSLPgetcascadenlimit(TSLPprob p, int col, int *limit) {
  if (int rc = slp_wrap_check(p)) return rc;
  slp_var *v;
  if (slp_cascade_checks(p, col, &v)) return 1;
  if (limit) *limit = v->nlimit;
  return 0;
}

static int slp_addcomplementary(TSLPprob p, int count, const int *a, const int *b) {
  if (int rc = slp_check_problem(p)) return rc;
  if (count > 0 && (!a || !b)) return SLP_ERR_CHECK;
  slp_begin_change(p);
  int rc = 0;
  for (int i = 0; i < count && !rc; ++i) {
    for (int c : {a[i], b[i]})
      if (c < 0 || c >= slp_ncols(p)) {
        slp_report(p, 12193, "column", c);
        rc = SLP_ERR_CHECK;
        break;
      }
    if (!rc && (!slp_make_var(p, a[i]) || !slp_make_var(p, b[i]))) rc = -1;
  }
  if (!rc) {
    TSLPdim *d = &p->dims[D_CMPL];
    unsigned used = d->used;
    rc = slp_grow_to(p, D_CMPL, used + (unsigned)count + 100);
    if (!rc) {
      slp_cmpl *q = slp_items<slp_cmpl>(p, A_CMPL);
      std::vector<std::pair<int, int>> all;
      for (unsigned k = 0; k < used; ++k) all.push_back({q[k].a, q[k].b});
      for (int i = 0; i < count; ++i) all.push_back({a[i] + 1, b[i] + 1});
      std::sort(all.begin(), all.end());
      all.erase(std::unique(all.begin(), all.end()), all.end());
      for (size_t k = 0; k < all.size(); ++k) q[k] = {all[k].first, all[k].second, 0};
      d->used = (unsigned)all.size();
    }
  }
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPaddcomplementaryvars(TSLPprob p, int count, const int *a, const int *b) {
  SLP_WRAP(slp_addcomplementary(p, count, a, b));
}
