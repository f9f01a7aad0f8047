/* minlp_intcheck.cpp: whether a vector of column values (v[j] the value
 * of column j, from 1) meets the integrality requirements of a problem:
 * integer columns, partial-integer and semi-continuous entities, special
 * ordered sets. One tolerance serves every rule; with `largest` every
 * column, entity and set is examined and the largest violation measure
 * returned, without it the count stops at the first violation. */
#include "minlp.h"

#include <algorithm>
#include <cmath>

/* min(0.01, max(m, min(0.001, abs), rel)), or min(0.01, m) when both
 * acceptance tolerances are 0. A failed read of the integer tolerance
 * takes the optimizer's default (1e-7). */
static double check_tolerance(TSLPprob s) {
  double m = 1e-7;
  if (slp_minlp_getdblc(s, slp_opt(s), MO_MIPTOL, &m)) m = 1e-7;
  double a = s->minlp ? s->minlp->int_accept_tol_abs : 0.0;
  double r = s->minlp ? s->minlp->int_accept_tol_rel : 0.0;
  if (a == 0 && r == 0) return std::min(0.01, m);
  return std::min(0.01, std::max({m, std::min(0.001, a), r}));
}

static double frac(double y) {
  double f = std::fabs(y - std::trunc(y));
  return std::min(f, 1 - f);
}

namespace {
/* The count and the largest measure; `all` unless the caller stops at
 * the first violation. */
struct tally {
  int count = 0;
  double largest = 0;
  bool all;
  bool done() const { return !all && count > 0; }
  void measure(double m) { largest = std::max(largest, m); }
  void violation() { ++count; }
};
}  // namespace

static void integer_columns(TSLPprob s, const double *v, double tol, tally &t) {
  const slp_col *cols = slp_items<slp_col>(s, A_COLS);
  for (int j = 1; cols && j <= slp_ncols(s) && !t.done(); ++j) {
    if (!((uint32_t)cols[j].flags & MN_COL_INTEGER)) continue;
    double f = frac(v[j]);
    if (f >= tol) t.violation(), t.measure(f);
  }
}

static void semicontinuous(double y, double L, double tol, bool integer, tally &t) {
  t.measure(std::max(0.0, std::min(std::fabs(y), L - y)));
  if (std::fabs(y) < tol) return;
  if (y <= L - tol) {
    t.violation();
  } else if (integer && frac(y) >= tol) {
    t.violation();
    t.measure(frac(y));
  }
}

static void entities(TSLPprob s, const double *v, double tol, tally &t) {
  int n = (int)s->dims[MN_D_ENTITIES].used;
  const int32_t *idx = slp_items<int32_t>(s, A_GEINDEX);
  const char *type = slp_items<char>(s, A_GETYPE);
  const double *lim = slp_items<double>(s, A_GEVALUE);
  for (int i = 1; i <= n && !t.done(); ++i) {
    double y = v[idx[i]], L = lim[i];
    switch (type[i]) {
      case 'P':
        if (y <= L && frac(y) >= tol) t.violation(), t.measure(frac(y));
        break;
      case 'S': semicontinuous(y, L, tol, false, t); break;
      case 'R': semicontinuous(y, L, tol, true, t); break;
      default: break;
    }
  }
}

/* A set is violated by more non-zero members than its type allows or by
 * two non-zero members that are not adjacent. */
static bool set_violated(TSLPprob s, const double *v, double tol, int set) {
  const int32_t *start = slp_items<int32_t>(s, A_SOSSTART);
  const int32_t *memb = slp_items<int32_t>(s, A_SOSMEMB);
  int allowance = slp_items<char>(s, A_SOSTYPE)[set] == '2' ? 2 : 1, last = 0;
  for (int k = start[set]; k < start[set + 1]; ++k) {
    if (std::fabs(v[memb[k]]) < tol) continue;
    --allowance;
    if (last && last < k - 1) return true;
    if (allowance < 0) return true;
    last = k;
  }
  return false;
}

static void sets(TSLPprob s, const double *v, double tol, tally &t) {
  int n = (int)s->dims[MN_D_SETS].used;
  for (int i = 1; i <= n && !t.done(); ++i)
    if (set_violated(s, v, tol, i)) t.violation(), t.measure(1.0);
}

int slp_minlp_integrality_check(TSLPprob s, const double *v, int *violations, double *largest) {
  double tol = check_tolerance(s);
  tally t;
  t.all = largest != nullptr;
  integer_columns(s, v, tol, t);
  if (!t.done()) entities(s, v, tol, t);
  if (!t.done()) sets(s, v, tol, t);
  if (violations) *violations = t.count;
  if (largest) *largest = t.largest;
  return 0;
}
