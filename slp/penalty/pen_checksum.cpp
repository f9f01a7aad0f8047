/* pen_checksum.cpp: the matrix checksum by which the mixed-integer search
 * and the final report notice a changed matrix, the restore of the
 * solution saved for the extended-criteria check, the global-stop
 * callback, and the counted optimizer calls the loop shares. */
#include "penalty.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Folds a problem's coefficients into one 32-bit number that callers can compare, and puts back a
// saved solution with its penalty prices and basis. The restore frees the buffers it has applied
// and nulls the caller's pointers. Optimizer return codes go through slp_trns, which is all the
// small wrappers at the end add.
static uint32_t rotl32(uint32_t v, int s) {
  s &= 31;
  return s ? (v << s) | (v >> (32 - s)) : v;
}

int slp_matrix_checksum(TSLPprob p, int which, int *checksum) {
  uint32_t h = 0;
  int rc = slp_check_problem(p);
  TRNSprob o = rc ? nullptr : which == 0 ? (TRNSprob)p->trns : slp_secondary_problem(p);
  if (!rc && !o) rc = SLP_ERR_CHECK;
  std::vector<int> idx;
  std::vector<double> val;
  if (!rc) {
    try {
      idx.resize((size_t)slp_ncols(p) + 1);
      val.resize((size_t)slp_ncols(p) + 1);
    } catch (...) {
      slp_report(p, 12005);
      rc = -1;
    }
  }
  int s = 0;
  for (int i = 1; !rc && i <= slp_nrows(p); ++i) {
    int start[2] = {0, 0}, nz = 0;
    rc = slp_trns(p, TRNSgetrows(o, start, idx.data(), val.data(), (int)val.size(), &nz, i - 1,
                                 i - 1));
    for (int q = 0; !rc && q < nz; ++q) {
      uint64_t bits;
      std::memcpy(&bits, &val[(size_t)q], sizeof bits);
      uint32_t lo = (uint32_t)bits, hi = (uint32_t)(bits >> 32);
      // The rotation depends on the coefficient's place in the walk, so order matters as well as
      // value. s runs 0, 2, ..., 30, starts again at 0 and carries on across rows.
      h += rotl32(lo, s) + rotl32(hi, s + 1);
      s += 2;
      if (s > 31) s = 0;
    }
  }
  // After an error this holds just the rows read so far, so it counts only when rc is 0.
  if (checksum) *checksum = (int)h;
  return rc;
}

int slp_restore_extended_solution(TSLPprob p, double **saved, int **basis) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!saved || !*saved) return 0;
  double *b = *saved;
  slp_var *v = slp_pen_vars(p);
  slp_col *c = slp_pen_cols(p);
  int n = slp_pen_nvars(p);
  for (int k = 1; v && k <= n; ++k) {
    // Three doubles per variable, then two prices: with n = 2, variable 2 has b[3] to b[5] and the
    // prices are b[6] and b[7].
    const double *e = b + 3 * (k - 1);
    v[k].prev = e[0];
    if (c && v[k].col >= 1 && v[k].col <= slp_ncols(p)) c[v[k].col].value = e[1];
    v[k].csb = e[2];
  }
  slp_pen_da(p, PEN_CURERRORCOST) = b[3 * n];
  slp_pen_da(p, PEN_CURDELTACOST) = b[3 * n + 1];
  if (basis && *basis && p->trns) {
    int total = slp_nrows(p) + slp_ncols(p);
    bool ok = true;
    // One status outside 0 to 3 keeps the whole basis from being loaded; it is still freed below.
    for (int k = 0; k < total && ok; ++k) ok = (*basis)[k] >= 0 && (*basis)[k] <= 3;
    if (ok)
      if (int rc = slp_trns(p, TRNSloadbasis((TRNSprob)p->trns, *basis, *basis + slp_nrows(p))))
        return rc;
  }
  // A failed basis load has returned by now, leaving both buffers with the caller.
  slp_count_free(p);
  free(*saved);
  *saved = nullptr;
  if (basis && *basis) {
    slp_count_free(p);
    free(*basis);
    *basis = nullptr;
  }
  return 0;
}

int slp_global_stop_callback(TRNSprob, void *prob) {
  TSLPprob p = (TSLPprob)prob;
  if (p && slp_pen_debug(p)) slp_ts_dprintf(p, "\nGlobal Stop");
  return 1;
}

int slp_counted_TRNSdestroyprob(TSLPprob p, TRNSprob o) { return slp_trns(p, TRNSdestroyprob(o)); }
int slp_counted_TRNSgetprobname(TSLPprob p, TRNSprob o, char *buffer, int size) {
  int len = 0;
  return slp_trns(p, TRNSgetprobname(o, buffer, size, &len));
}
int slp_counted_TRNSlpoptimize(TSLPprob p, TRNSprob o, const char *flags) {
  return slp_trns(p, TRNSlpoptimize(o, flags));
}
int slp_counted_TRNSmipoptimize(TSLPprob p, TRNSprob o, const char *flags) {
  return slp_trns(p, TRNSmipoptimize(o, flags));
}
