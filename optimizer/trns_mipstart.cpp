/* trns_mipstart.cpp: MIP start solutions and user solutions.
 *
 * TRNSloadmipsol checks a full solution at once (bounds, rows, entities
 * and sets within FEASTOL and MIPTOL) and compares it with the incumbent.
 * Inside a search callback an acceptable solution is offered to the
 * running search straight away; otherwise it waits for the next search,
 * which starts with it as its first incumbent (preintsol may still reject
 * it then). TRNSaddmipsol keeps a named, possibly partial solution for
 * the next search (or the running one, from a callback): the entity
 * columns given are fixed at their values (integers rounded), the LP is
 * solved for the rest, and the result is offered like a MIP start; its
 * status (that of TRNSloadmipsol) goes to the usersolnotify callbacks. */
#include "trns_internal.h"
#include "trns_search.h"
#include "trns_tree.h"

#include "ClpEventHandler.hpp"
#include "ClpSimplex.hpp"
#include "CoinMessageHandler.hpp"

#include <cmath>
#include <cstring>
#include <memory>

static bool trns_integral(double v, double tol) { return std::fabs(v - std::round(v)) <= tol; }

/* A column's value against its bounds and its entity type. */
static bool trns_column_ok(const TrnsMatrix &m, int j, double v, double ftol, double itol) {
  if (!std::isfinite(v) || v < m.lb[j] - ftol || v > m.ub[j] + ftol) return false;
  char t = m.coltype.empty() ? 'C' : m.coltype[j];
  double L = m.collimit.empty() ? 0 : m.collimit[j];
  switch (t) {
    case 'I': case 'B': return trns_integral(v, itol);
    case 'S': return std::fabs(v) <= ftol || v >= L - ftol;
    case 'R': return (std::fabs(v) <= ftol || v >= L - ftol) && trns_integral(v, itol);
    case 'P': return v >= L - ftol || trns_integral(v, itol);
    default: return true;
  }
}

/* Type 1: at most one member non-zero; type 2: at most two, adjacent. */
static bool trns_sets_ok(const TrnsMatrix &m, const double *x, double tol) {
  for (int s = 0; s < m.nsets(); ++s) {
    int first = -1, count = 0;
    for (int k = m.setstart[s]; k < m.setstart[s + 1]; ++k) {
      if (std::fabs(x[m.setcol[k]]) <= tol) continue;
      if (count == 0) first = k;
      ++count;
      if (count > 1 && (m.settype[s] == '1' || k != first + 1 || count > 2)) return false;
    }
  }
  return true;
}

bool trns_solution_feasible(TRNSprob p, const double *x) {
  const TrnsMatrix &m = p->m;
  double ftol = std::max(trns_dctl(p, TRNS_FEASTOL), 1e-9);
  double itol = std::max(trns_dctl(p, TRNS_MIPTOL), 1e-9);
  std::vector<double> act(m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j) {
    if (!trns_column_ok(m, j, x[j], ftol, itol)) return false;
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  }
  for (int r = 0; r < m.nrows; ++r) {
    double lo, up;
    trns_row_bounds(m, r, &lo, &up);
    double scale = ftol * std::max(1.0, std::fabs(act[r]));
    if (act[r] < lo - scale || act[r] > up + scale) return false;
  }
  return trns_sets_ok(m, x, itol);
}

static TrnsStarts &trns_starts(TRNSprob p) {
  if (!p->starts) p->starts = new TrnsStarts;
  return *p->starts;
}

const double *trns_waiting_start(TRNSprob p) {
  if (!p->starts || (int)p->starts->x.size() != p->m.ncols) return nullptr;
  return p->starts->x.data();
}

void trns_starts_drop(TRNSprob p) {
  delete p->starts;
  p->starts = nullptr;
}

void trns_starts_copy(TRNSprob dest, TRNSprob src) {
  if (dest == src) return;
  trns_starts_drop(dest);
  if (src->starts) dest->starts = new TrnsStarts(*src->starts);
}

/* Status of a full solution outside a search: 1 infeasible, 2 not better
 * than the incumbent the next search continues from, else 0. */
static int trns_precheck(TRNSprob p, const double *x) {
  if (!trns_solution_feasible(p, x)) return 1;
  double obj = trns_objective_of(p, x);
  if (p->mipsolAvail && p->sense * obj >= p->sense * p->mipobj - 1e-9) return 2;
  return 0;
}

/* A search runs: the CBC search, the search over QPs or the own branch
 * and bound (on p or on a worker copy of p's). */
static bool trns_searching(TRNSprob p) {
  return p->bridge || p->qpsearch || trns_tree_search_of(p);
}

/* Offers x to the running search: the status of TRNSloadmipsol. */
static int trns_offer_running(TRNSprob p, const double *x) {
  if (trns_tree_search_of(p)) return trns_tree_offer(p, x);
  return p->qpsearch ? trns_qpsearch_offer(p, x) : trns_search_offer(p, x);
}

extern "C" TRNS_API int TRNSloadmipsol(TRNSprob p, const double *x, int *status) {
  TRNS_CHECK(p);
  if (!x || !status) return trns_fail(p, TRNS_ERR_ARG, "null solution or status");
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  return trns_guard(p, [&] {
    int st = trns_searching(p) ? trns_offer_running(p, x) : trns_precheck(p, x);
    if (st == -2)
      return trns_fail(p, TRNS_ERR_BUSY, "a solution is being checked by the search");
    if (st < 0) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
    if (st == 0 && !trns_searching(p)) trns_starts(p).x.assign(x, x + p->m.ncols);
    *status = st;
    return 0;
  });
}

/* The LP with the given entity columns fixed; x receives its solution.
 * False when the LP is not optimal. */
static bool trns_complete_user_sol(TRNSprob p, const TrnsUserSol &u, std::vector<double> &x) {
  ClpSimplex lp(*p->lp);
  /* the QP solve copies the model, and a handler passed in stays bound to
   * the model it was passed to: QPs keep the problem's own handler */
  ClpEventHandler quiet;
  if (p->m.qval.empty()) lp.passInEventHandler(&quiet);
  CoinMessageHandler silent;
  silent.setLogLevel(0);
  lp.passInMessageHandler(&silent);
  const TrnsMatrix &m = p->m;
  for (size_t k = 0; k < u.cols.size(); ++k) {
    int j = u.cols[k];
    if (m.coltype[j] == 'C') continue;
    double v = strchr("IB", m.coltype[j]) ? std::round(u.vals[k]) : u.vals[k];
    lp.setColumnBounds(j, v, v);
  }
  if (m.qval.empty()) lp.dual();
  else trns_qp_solve(p, &lp);
  if (lp.status() != 0) return false;
  const double *sol = lp.primalColumnSolution();
  x.assign(sol, sol + m.ncols);
  double itol = std::max(trns_dctl(p, TRNS_MIPTOL), 1e-9);
  for (int j = 0; j < m.ncols; ++j)
    if (m.coltype[j] != 'C' && m.coltype[j] != 'S' && trns_integral(x[j], itol))
      x[j] = std::round(x[j]);
  return true;
}

/* Completes, checks and offers one user solution; returns its status. */
static int trns_offer_user_sol(TRNSprob p, const TrnsUserSol &u) {
  std::vector<double> x;
  for (int j : u.cols)
    if (j < 0 || j >= p->m.ncols) return 1;  /* the problem changed since */
  if (!trns_complete_user_sol(p, u, x)) return 1;
  int st = trns_offer_running(p, x.data());
  return st < 0 ? 3 : st;
}

static void trns_notify_user_sol(TRNSprob p, const TrnsUserSol &u) {
  int st = trns_offer_user_sol(p, u);
  trns_cb_usersolnotify(p, u.name.c_str(), st);
}

void trns_starts_apply(TRNSprob p) {
  if (!p->starts) return;
  std::unique_ptr<TrnsStarts> s(p->starts);
  p->starts = nullptr;
  if ((int)s->x.size() == p->m.ncols) trns_offer_running(p, s->x.data());
  for (const TrnsUserSol &u : s->user) trns_notify_user_sol(p, u);
}

static int trns_check_user_sol(TRNSprob p, int n, const double *vals, const int *cols) {
  if (n < 0 || (n > 0 && (!vals || !cols)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid user solution arguments");
  for (int k = 0; k < n; ++k) {
    if (cols[k] < 0 || cols[k] >= p->m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "column %d out of range", cols[k]);
    if (!std::isfinite(vals[k]))
      return trns_fail(p, TRNS_ERR_ARG, "value of column %d is not finite", cols[k]);
  }
  return 0;
}

extern "C" TRNS_API int TRNSaddmipsol(TRNSprob p, int n, const double *vals, const int *cols,
                                      const char *name) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (int rc = trns_check_user_sol(p, n, vals, cols)) return rc;
  return trns_guard(p, [&] {
    TrnsUserSol u;
    u.name = name ? name : "";
    u.cols.assign(cols, cols + n);
    u.vals.assign(vals, vals + n);
    if (trns_searching(p)) trns_notify_user_sol(p, u);
    else trns_starts(p).user.push_back(u);
    return 0;
  });
}
