/* tools_iv.cpp: initial values for the next solve, taken from the current
 * LP solution (TSLPsetcurrentiv and its console form) or drawn at random
 * within the columns' bounds (the console's perturbation). The draws come
 * from one process-wide xorshift-style state that starts at 12134 and is
 * advanced atomically, so problems perturbed at the same time on
 * different threads share one sequence. */
#include "tools.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<uint32_t> tl_state{12134u};

uint32_t tl_advance(uint32_t s) {
  if (s == 0) s = 666;
  s = s + (s << 12);
  s = s ^ (s >> 22);
  s = s + (s << 4);
  s = s ^ (s >> 9);
  s = s + (s << 10);
  s = s ^ (s >> 2);
  s = s + (s << 7);
  s = s ^ (s >> 12);
  return s;
}

double tl_draw() {
  uint32_t old = tl_state.load(), next;
  do next = tl_advance(old);
  while (!tl_state.compare_exchange_weak(old, next));
  return next / 4294967295.0;
}

slp_var *tl_vars(TSLPprob p) { return slp_items<slp_var>(p, A_VARS); }
int tl_nvars(TSLPprob p) { return tl_vars(p) ? (int)p->dims[D_VARS].used : 0; }

/* Validation, synchronised records, and the "=" column: the last column
 * whose SLP variable is marked 0x4000 (stored in TSLP_EQUALSCOLUMN), or 0. */
int tl_prepare(TSLPprob p, int *equals) {
  if (int rc = slp_check_problem(p)) return rc;
  if (!(slp_ia(p, TL_STATE) & TL_ST_SYNCED))
    if (int rc = slp_sync_dimensions(p)) return rc;
  *equals = 0;
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  slp_var *v = tl_vars(p);
  for (int k = 1; c && v && k <= slp_ncols(p); ++k) {
    int n = c[k].var;
    if (n > 0 && n <= tl_nvars(p) && (v[n].flags & TL_V_EQUALS)) *equals = k;
  }
  if (*equals) slp_ia(p, TL_EQUALSCOLUMN) = *equals;
  return 0;
}

bool tl_skipped(const slp_var &v, int equals) {
  return (v.flags & TL_V_EQUALS) || (equals && v.col == equals);
}

/* The LP solution's column values (duals read and dropped). */
struct tl_solution {
  double *x = nullptr, *dual = nullptr;
  int ncols = 0;
  ~tl_solution() {
    free(x);
    free(dual);
  }
  int read(TSLPprob p) {
    TRNSprob o = (TRNSprob)p->trns;
    int nrows = 0;
    slp_trns(p, TRNSgetintattrib(o, TL_O_ORIGINALCOLS, &ncols));
    slp_trns(p, TRNSgetintattrib(o, TL_O_ORIGINALROWS, &nrows));
    x = (double *)slp_malloc(sizeof(double) * (size_t)(ncols + 1));
    dual = (double *)slp_malloc(sizeof(double) * (size_t)(nrows + 1));
    if (!x || !dual) {
      slp_report(p, 12005);
      return -1;
    }
    return slp_trns(p, TRNSgetlpsol(o, x, nullptr, dual, nullptr));
  }
};

int tl_set_iv(TSLPprob p, int col0, double value) {
  return TSLPchgvar(p, col0, nullptr, nullptr, nullptr, nullptr, nullptr, &value, nullptr,
                    nullptr, nullptr, nullptr, nullptr);
}

int tl_all_columns(TSLPprob p, const tl_solution &s, int equals) {
  int eq = slp_ia(p, TL_EQUALSCOLUMN);
  int last = slp_ia(p, TL_MODELCOLS);
  if (last <= 0 || last > s.ncols) last = s.ncols;
  for (int k = 1; k <= last; ++k) {
    if (k == eq || k == equals) continue;
    if (int rc = tl_set_iv(p, k - 1, s.x[k - 1])) return rc;
  }
  ts_printf(p, "1All current solution values converted to IV");
  return 1;
}

}  // namespace

uint32_t slp_perturb_state() { return tl_state.load(); }

int slp_setcurrentiv_console(TSLPprob p, int all) {
  int equals = 0;
  if (int rc = tl_prepare(p, &equals)) return rc;
  tl_solution s;
  if (int rc = s.read(p)) return rc;
  if (all) return tl_all_columns(p, s, equals);
  int count = 0;
  for (int i = 1; i <= tl_nvars(p); ++i) {
    slp_var v = tl_vars(p)[i];   /* a copy: the record array may move */
    if (tl_skipped(v, equals) || v.col < 1 || v.col > s.ncols) continue;
    if (int rc = tl_set_iv(p, v.col - 1, s.x[v.col - 1])) return rc;
    ++count;
  }
  ts_printf(p, "1%i current solution values converted to IV", count);
  return 1;
}

int slp_setcurrentiv(TSLPprob p) { return slp_setcurrentiv_console(p, 0); }

int slp_perturbiv(TSLPprob p) {
  int equals = 0;
  if (int rc = tl_prepare(p, &equals)) return rc;
  printf("seed = %i\n", (int)tl_state.load());
  fflush(stdout);
  TRNSprob o = (TRNSprob)p->trns;
  for (int i = 1; i <= tl_nvars(p); ++i) {
    slp_var &v = tl_vars(p)[i];
    if (tl_skipped(v, equals)) continue;
    double l = 0, u = 0;
    int c = v.col - 1;
    if (int rc = slp_trns(p, TRNSgetlb(o, &l, c, c))) return rc;
    if (int rc = slp_trns(p, TRNSgetub(o, &u, c, c))) return rc;
    double r = tl_draw();
    v.iv = std::min(u, std::max(l, (std::min(u, 1000.0) - std::max(l, -1000.0)) * r));
    v.flags |= TL_V_IVGIVEN;
  }
  return 0;
}

extern "C" TSLP_API int TSLPsetcurrentiv(TSLPprob p) { SLP_WRAP(slp_setcurrentiv(p)); }
