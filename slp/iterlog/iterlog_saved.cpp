/* iterlog_saved.cpp: the copy of a solution converged on extended
 * criteria that the main loop keeps while later iterations try to improve
 * on it: three doubles per SLP variable (base value, saved value, saved
 * step bound), the error and delta costs, and the optimizer's basis. */
#include "iterlog.h"

#include <cstdlib>

namespace {

const int SAVED_CURRENTDELTACOST = 12701;
const int SAVED_CURRENTERRORCOST = 12702;
const int SAVED_OPT_QELEMS = 1030;
const int SAVED_OPT_PRESOLVESTATE = 1026;
const int SAVED_OPT_ROWS = 1001;
const int SAVED_OPT_COLS = 1018;

int nvars(TSLPprob p) { return (int)p->dims[D_VARS].used; }
slp_var *vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
double &da(TSLPprob p, int code) { return p->da[code - SLP_DA0]; }

/* Both blocks, when the holder is empty; a new basis block holds no
 * basis. 0, or -1 after message 12005 (nothing kept). */
int allocate(TSLPprob p, double **block, int **basis, bool *fresh) {
  *fresh = false;
  if (!*block) {
    double *b = (double *)slp_calloc((size_t)(3 * nvars(p) + 6), sizeof(double));
    if (!b) {
      slp_report(p, 12005);
      return -1;
    }
    slp_count_alloc(p);
    *block = b;
    *fresh = true;
  }
  if (!*basis) {
    int *s = (int *)slp_malloc(sizeof(int) * (size_t)(slp_nrows(p) + slp_ncols(p) + 1));
    if (!s) {
      if (*fresh) {
        slp_count_free(p);
        free(*block);
        *block = nullptr;
        *fresh = false;
      }
      slp_report(p, 12005);
      return -1;
    }
    slp_count_alloc(p);
    s[0] = -1;
    *basis = s;
  }
  return 0;
}

/* The optimizer's basis into the block when it has a usable one: none
 * with a quadratic objective; only a solved problem that is not in a
 * presolved state has one, and only when its size is the block's. */
int save_basis(TSLPprob p, int *basis) {
  TRNSprob o = (TRNSprob)p->trns;
  if (!o) return 0;
  int q = 0, state = 0, rows = 0, cols = 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, SAVED_OPT_QELEMS, &q))) return rc;
  if (q != 0) {
    basis[0] = -1;
    return 0;
  }
  if (int rc = slp_trns(p, TRNSgetintattrib(o, SAVED_OPT_PRESOLVESTATE, &state))) return rc;
  if (!(state & 0x80) || (state & 0x10000)) return 0;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, SAVED_OPT_ROWS, &rows))) return rc;
  if (int rc = slp_trns(p, TRNSgetintattrib(o, SAVED_OPT_COLS, &cols))) return rc;
  if (rows != slp_nrows(p) || cols != slp_ncols(p)) {
    basis[0] = -1;
    return 0;
  }
  return slp_trns(p, TRNSgetbasis(o, basis, basis + rows));
}

}  // namespace

int slp_save_extended_base(TSLPprob p, double **block, int **basis) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!block || !basis) return 0;
  bool fresh = false;
  if (int rc = allocate(p, block, basis, &fresh)) return rc;
  slp_var *v = vars(p);
  for (int k = 1; v && k <= nvars(p); ++k) (*block)[3 * (k - 1)] = v[k].prev;
  return 0;
}

int slp_save_extended_solution(TSLPprob p, double **block, int **basis) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!block || !basis) return 0;
  bool fresh = false;
  if (int rc = allocate(p, block, basis, &fresh)) return rc;
  double *b = *block;
  slp_var *v = vars(p);
  int n = nvars(p);
  for (int k = 1; v && k <= n; ++k) {
    double *e = b + 3 * (k - 1);
    if (fresh) e[0] = v[k].prev;
    e[1] = v[k].prev;
    e[2] = v[k].csb;
  }
  b[3 * n] = da(p, SAVED_CURRENTERRORCOST);
  b[3 * n + 1] = da(p, SAVED_CURRENTDELTACOST);
  return save_basis(p, *basis);
}
