/* presolve_postsolve.cpp: the user's problem back after a presolved
 * solve. The postsolve restores the problem from the presolve's saved
 * copy and writes the solution of the presolved problem into it; the
 * eliminated values turn a column-value array of the presolved problem
 * into one of the problem before the eliminations. */
#include "presolve.h"
#include "coef.h"
#include "solve/solve.h"

#include <algorithm>
#include <cstdlib>

int slp_getslpsol(TSLPprob p, double *values, double *slacks, double *duals, double *djs);
int slp_kkt_validate(TSLPprob p, int calc, int qual, int update, double tol, int report,
                     int *lpstatus);

namespace {

// While this flag is set on a formula, embedded_values takes its cached value instead of
// evaluating it.
const int FORMULA_VALUE_KNOWN = 0x1000;
/* with the solve's validation check counts (12094, 12095), which the
 * saved copy holds at 0 */
const int KEPT_INTS[] = {12001, 12002, 12003, 12004, 12035, 12044, 12046, 12048, 12094, 12095};
const int KEPT_DBLS[] = {12153, 12167, 12168, 12179, 12702, 12705, 12706, 12707, 12708, 12718};
// Both counts come from the tables, so a code added to a table enlarges the arrays of
// solve_figures and the loops of keep and put with it.
const int NINTS = sizeof KEPT_INTS / sizeof KEPT_INTS[0];
const int NDBLS = sizeof KEPT_DBLS / sizeof KEPT_DBLS[0];

/* the solve's double attributes below 12700 share the store of the double controls */
double &dbl_attr(TSLPprob p, int code) {
  // The result is a reference, so keep reads and put writes through the same lookup; 12702 goes to
  // p->da, 12153 to the control store.
  return code >= SLP_DA0 ? p->da[code - SLP_DA0] : slp_dc(p, code);
}

/* The attributes that describe the finished solve. */
struct solve_figures {
  int ints[NINTS];
  double dbls[NDBLS];
  // Has to run before the saved copy overwrites the problem; put runs after it, or the copied
  // attributes would replace the solve's.
  void keep(TSLPprob p) {
    for (int i = 0; i < NINTS; ++i) ints[i] = slp_ia(p, KEPT_INTS[i]);
    for (int i = 0; i < NDBLS; ++i) dbls[i] = dbl_attr(p, KEPT_DBLS[i]);
  }
  void put(TSLPprob p) const {
    for (int i = 0; i < NINTS; ++i) slp_ia(p, KEPT_INTS[i]) = ints[i];
    for (int i = 0; i < NDBLS; ++i) dbl_attr(p, KEPT_DBLS[i]) = dbls[i];
  }
};

// Entries count from 0 here, while the problem's own arrays and records count from 1.
struct solution {
  std::vector<double> x, dj, slack, dual;
};

int largest(int a, int b, int c) { return std::max(a, std::max(b, c)); }

// Sizes each array for the largest of the saved, current and original dimensions plus one spare
// entry, zero filled. With 5 saved, 3 current and 5 original columns, x gets 6 entries, and those
// the presolved problem does not fill stay 0.
int fetch_solution(TSLPprob p, solution &s) {
  TSLPprob saved = p->presolve_saved_slp;
  int n = largest(slp_ncols(saved), slp_ncols(p), slp_ia(p, TSLP_ORIGINALCOLS));
  int m = largest(slp_nrows(saved), slp_nrows(p), slp_ia(p, TSLP_ORIGINALROWS));
  s.x.assign((size_t)n + 1, 0);
  s.dj.assign((size_t)n + 1, 0);
  s.slack.assign((size_t)m + 1, 0);
  s.dual.assign((size_t)m + 1, 0);
  return slp_getslpsol(p, s.x.data(), s.slack.data(), s.dual.data(), s.dj.data());
}

/* The solution into the solution arrays and the records of the restored problem. */
void write_solution(TSLPprob p, const solution &s) {
  // Taking 1 off the size leaves out the spare entry; the minimum keeps the loop inside both the
  // fetched arrays and the restored problem.
  int k = std::min((int)s.x.size() - 1, slp_ncols(p));
  int m = std::min((int)s.slack.size() - 1, slp_nrows(p));
  double *cs = slp_items<double>(p, A_CSOL), *cd = slp_items<double>(p, A_CDJ);
  double *rs = slp_items<double>(p, A_RSOL), *rm = slp_items<double>(p, A_RMV);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  slp_row *r = slp_items<slp_row>(p, A_ROWS);
  for (int i = 1; i <= k; ++i) {
    if (cs) cs[i] = s.x[(size_t)i - 1];
    if (cd) cd[i] = s.dj[(size_t)i - 1];
    if (c) {
      c[i].value = s.x[(size_t)i - 1];
      c[i].dj = s.dj[(size_t)i - 1];
    }
  }
  for (int i = 1; i <= m; ++i) {
    if (rs) rs[i] = s.slack[(size_t)i - 1];
    if (rm) rm[i] = s.dual[(size_t)i - 1];
    if (r) {
      r[i].slack = s.slack[(size_t)i - 1];
      r[i].dual = s.dual[(size_t)i - 1];
    }
  }
}

void forget_moved_transfer(TSLPprob p) {
  p->moved_transfer_row = p->moved_transfer_col = p->moved_transfer_formula = 0;
  p->moved_transfer_coef = p->moved_transfer_rhs = 0;
}

/* Destroys the saved copy; the first failure is the result. */
int drop_saved(TSLPprob p) {
  // A failure on the first handle does not stop the second from being destroyed, and both pointers
  // become null either way, so neither is destroyed twice.
  int rc = 0;
  if (p->presolve_saved_slp) rc = TSLPdestroyprob(p->presolve_saved_slp);
  p->presolve_saved_slp = nullptr;
  if (p->presolve_saved_trns) {
    int orc = slp_trns(p, TRNSdestroyprob((TRNSprob)p->presolve_saved_trns));
    if (!rc) rc = orc;
  }
  p->presolve_saved_trns = nullptr;
  return rc;
}

// The order matters: figures, solution and problem name are taken from p while it is still the
// presolved problem, then slp_copyprob_ex replaces its contents. The saved copies are dropped
// last, so an error on the way returns with them still held.
int copy_back(TSLPprob p) {
  solve_figures f;
  f.keep(p);
  solution s;
  if (int rc = slp_presolve_transfer_value(p)) return rc;
  if (int rc = fetch_solution(p, s)) return rc;
  std::string name;
  if (int rc = slp_counted_TRNSgetprobname(p, (TRNSprob)p->trns, &name)) return rc;
  if (int rc = slp_copyprob_ex(p, p->presolve_saved_slp, name.c_str(), 7)) return rc;
  if (int rc = slp_sync_dimensions(p)) return rc;
  slp_ia(p, SLP_A_CONTROLSTUNED) = 0;
  write_solution(p, s);
  forget_moved_transfer(p);   /* the restored problem has its transfer row again */
  f.put(p);
  int nlp = slp_ia(p, TSLP_NLPSTATUS);
  if (nlp == 1 || nlp == 2)
    if (int rc = slp_kkt_validate(p, 0, 2, 1, 0.0, 0, nullptr)) return rc;
  slp_presolve_free_maps(p);
  ts_printf(p, "1Problem is nonlinear postsolved");
  slp_ia(p, TSLP_PRESOLVESTATE) = 0;
  return drop_saved(p);
}

// Without the mark or either saved copy there is nothing to restore, and the call succeeds after
// resetting the presolve state. Running out of memory becomes -1 here, so that exception does not
// reach the C entry point.
int postsolve(TSLPprob p) {
  bool marked = slp_ia(p, TSLP_STATE) & SLP_STATE_NLPRESOLVED;
  if (!marked || !p->presolve_saved_slp || !p->presolve_saved_trns) {
    slp_ia(p, TSLP_PRESOLVESTATE) = 0;
    return 0;
  }
  try {
    return copy_back(p);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
}

/* Column values of the embedded formulas at the current column values. */
int embedded_values(TSLPprob p, double *values) {
  const slp_embedform *e = slp_items<slp_embedform>(p, A_EMBED);
  slpf::slp_formula_store &s = slp_formula_store_of(p);
  for (unsigned i = 1; e && i <= p->dims[D_EMBED].used; ++i) {
    if (e[i].col == 0 || e[i].formula < 1 || e[i].formula > s.count()) continue;
    slpf::slp_formula &f = s.formulas[(size_t)e[i].formula];
    double v = f.cached;
    // A formula without a known value is evaluated at the column records, which the caller has set
    // to the wanted point beforehand.
    if (!(f.flags & FORMULA_VALUE_KNOWN))
      if (int rc = slp_evaluate_formula(p, f.start, &v)) return rc;
    values[e[i].col] = v;
  }
  return 0;
}

}  // namespace

int slp_postsolve(TSLPprob p) {
  if (int rc = slp_check_problem(p)) return rc;
  slp_profile_start(p, 218, 3);
  int rc = postsolve(p);
  // The mark goes whatever the result, so a second call takes the early return of postsolve.
  slp_ia(p, TSLP_STATE) &= ~SLP_STATE_NLPRESOLVED;
  slp_profile_stop(p, 218, 3);
  return rc;
}

extern "C" TSLP_API int TSLPpostsolve(TSLPprob p) { SLP_WRAP(slp_postsolve(p)); }

// values is input and output, counted from 1: it comes in with presolved column numbers and leaves
// with original ones, so it needs room for all original columns. The three unnamed arrays are
// ignored.
int slp_presolve_restore_eliminated_values(TSLPprob p, double *values, double *, double *,
                                           double *) {
  int n = slp_ncols(p), orig = std::min(slp_ia(p, TSLP_ORIGINALCOLS), n);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  if (!c || !values) return 0;
  std::vector<double> kept;
  try {
    kept.resize((size_t)n + 1);
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  // The column records serve as scratch space below, so their values are set aside and put back at
  // the end, also when embedded_values fails.
  for (int j = 1; j <= n; ++j) kept[(size_t)j] = c[j].value;
  for (int j = 1; j <= orig; ++j) c[j].value = values[j];
  // Reading from the records rather than from values keeps the renumbering from overwriting its
  // own input. With map 1, 0, 2 and values 5, 7, the result is 5, 0, 7; done in place, the 0
  // written second would be read again for the third.
  if (const int32_t *map = p->elim_colmap)
    for (int i = 1; i <= slp_ia(p, TSLP_ORIGINALCOLS); ++i)
      values[i] = map[i] >= 1 && map[i] <= n ? c[map[i]].value : 0;
  int rc = embedded_values(p, values);
  // Values cached at the temporary point must not count as known once the old column values are
  // back.
  for (slpf::slp_formula &f : slp_formula_store_of(p).formulas) f.flags &= ~FORMULA_VALUE_KNOWN;
  for (int j = 1; j <= n; ++j) c[j].value = kept[(size_t)j];
  return rc;
}

// Clearing the pointers makes a repeated call harmless, as free accepts null.
void slp_presolve_free_maps(TSLPprob p) {
  free(p->elim_colmap);
  free(p->elim_rowmap);
  p->elim_colmap = p->elim_rowmap = nullptr;
}

// Gives up the way back without restoring anything: p stays as it is, and a failure to destroy the
// saved copy is not passed on.
void slp_presolve_drop_saved(TSLPprob p) {
  slp_presolve_free_maps(p);
  drop_saved(p);
  forget_moved_transfer(p);
}
