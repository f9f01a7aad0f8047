/* slp_tolsets.cpp: tolerance sets: nine convergence tolerances (closure,
 * absolute and relative delta, matrix, impact and slack impact) with a
 * status word whose bit k marks tolerance k as given. Set 1 exists from
 * creation and cannot be deleted. */
#include "slp_internal.h"

#include <cstdlib>
#include <cstring>

#define TS_DELETE 0x10000

static slp_tolset *slp_tols(TSLPprob p) { return slp_items<slp_tolset>(p, A_TOLS); }

static int slp_append_tolset(TSLPprob p, int extra) {
  unsigned used = p->dims[D_TOLS].used;
  if (int rc = slp_grow_to(p, D_TOLS, used + (unsigned)extra)) return rc;
  memset(&slp_tols(p)[used + 1], 0, sizeof(slp_tolset));
  p->dims[D_TOLS].used = used + 1;
  return 0;
}

static int slp_addtolsets(TSLPprob p, int count, const double *tols) {
  for (int i = 0; i < count; ++i) {
    if (int rc = slp_append_tolset(p, 2)) return rc;
    slp_tolset &t = slp_tols(p)[p->dims[D_TOLS].used];
    for (int k = 0; k < 9; ++k) {
      double v = tols[9 * i + k];
      if (v != 0 || v != v) {
        t.tol[k] = v;
        t.status |= 1 << k;
      }
    }
  }
  return 0;
}

static int slp_tolsets_entry(TSLPprob p, bool load, int count, const double *tols) {
  if (int rc = slp_check_problem(p)) return rc;
  if (count > 0 && !tols) return SLP_ERR_CHECK;
  slp_begin_change(p);
  int rc = 0;
  if (load) {
    slp_free_arrays(p, &p->dims[D_TOLS]);
    p->dims[D_TOLS].step = 2;
    p->dims[D_TOLS].need = (unsigned)count + 2;
    slp_addtolsets(p, count, tols);
  } else {
    rc = slp_addtolsets(p, count, tols);
  }
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPloadtolsets(TSLPprob p, int count, const double *tols) {
  SLP_WRAP(slp_tolsets_entry(p, true, count, tols));
}
extern "C" TSLP_API int TSLPaddtolsets(TSLPprob p, int count, const double *tols) {
  SLP_WRAP(slp_tolsets_entry(p, false, count, tols));
}

static int slp_chgtolset(TSLPprob p, int n, const int *status, const double *tols) {
  if (int rc = slp_check_problem(p)) return rc;
  if (n < 0 || n > (int)p->dims[D_TOLS].used) {
    slp_report(p, 12015, "chgtolset", "Tolerance Set", n);
    return SLP_ERR_CHECK;
  }
  slp_begin_change(p);
  int rc = 0;
  if (n == 0) {
    rc = slp_append_tolset(p, 3);
    n = (int)p->dims[D_TOLS].used;
  }
  if (!rc) {
    slp_tolset &t = slp_tols(p)[n];
    if (status) t.status = *status;
    if (tols) memcpy(t.tol, tols, sizeof t.tol);
  }
  slp_end_change(p);
  return rc;
}

extern "C" TSLP_API int TSLPchgtolset(TSLPprob p, int n, const int *status, const double *tols) {
  SLP_WRAP(slp_chgtolset(p, n, status, tols));
}

static int slp_gettolset(TSLPprob p, int n, int *status, double *tols) {
  if (int rc = slp_check_problem(p)) return rc;
  if (n < 1 || n > (int)p->dims[D_TOLS].used) {
    slp_report(p, 12015, "gettolset", "Tolerance Set", n);
    return SLP_ERR_CHECK;
  }
  slp_tolset &t = slp_tols(p)[n];
  if (status) *status = t.status;
  if (tols) memcpy(tols, t.tol, sizeof t.tol);
  return 0;
}

extern "C" TSLP_API int TSLPgettolset(TSLPprob p, int n, int *status, double *tols) {
  SLP_WRAP(slp_gettolset(p, n, status, tols));
}

static int slp_deltolsets(TSLPprob p, int count, const int *sets) {
  unsigned n = p->dims[D_TOLS].used;
  int *map = (int *)calloc(n + 1, sizeof(int));
  int *refs = (int *)calloc(n + 1, sizeof(int));
  if (!map || !refs) {
    free(map);
    free(refs);
    slp_report(p, 12005);
    return -1;
  }
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
    if (v[i].tolset >= 1 && (unsigned)v[i].tolset <= n) refs[v[i].tolset]++;
  slp_tolset *t = slp_tols(p);
  int rc = 0;
  for (int i = 0; i < count; ++i) {
    int k = sets[i];
    if (k < 2 || k > (int)n) {
      ts_printf(p, "4Invalid tolarence set index %i", k);
      rc = SLP_ERR_CHECK;
      break;
    }
    if (refs[k]) {
      ts_printf(p, "4Cannot delete tolerance set index %i being referenced by a variable", k);
      rc = SLP_ERR_CHECK;
      break;
    }
    t[k].status |= TS_DELETE;
  }
  if (!rc) {
    unsigned out = 1;
    for (unsigned i = 1; i <= n; ++i) {
      if (t[i].status & TS_DELETE) continue;
      map[i] = (int)out;
      t[out++] = t[i];
    }
    for (unsigned i = out; i <= n; ++i) memset(&t[i], 0, sizeof(slp_tolset));
    p->dims[D_TOLS].used = out - 1;
    for (unsigned i = 1; v && i <= p->dims[D_VARS].used; ++i)
      if (v[i].tolset >= 1 && (unsigned)v[i].tolset <= n) v[i].tolset = map[v[i].tolset];
  } else {
    for (unsigned i = 1; i <= n; ++i) t[i].status &= ~TS_DELETE;
  }
  free(map);
  free(refs);
  return rc;
}

extern "C" TSLP_API int TSLPdeltolsets(TSLPprob p, int count, const int *sets) {
  if (int rc = slp_wrap_check(p)) return rc;
  if (count > 0 && !sets) return SLP_ERR_CHECK;
  SLP_WRAP(slp_deltolsets(p, count, sets));
}
