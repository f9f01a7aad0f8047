/* trns_cutpool.cpp: the cut pool and the cuts of the current node.
 *
 * Every cut, whether stored in the pool or only added to a node, is kept
 * under one index (1, 2, ... never 0, never reused while the problem
 * lives) with its class, type letter, right-hand side and terms sorted by
 * column. A cut belongs to the pool, to the node's cut list or to both; it
 * is forgotten when it belongs to neither.
 *
 * The node's cut list holds the cuts that TRNSaddcuts and TRNSloadcuts put
 * into the node being processed since it began (the node is told apart by
 * TRNS_NODES at the start of each cut round). Cuts handed over in one
 * round stay in the search's LP of that node and of its subtree; the
 * search (CBC) manages those rows itself and drops slack ones when it
 * stores a node. TRNSdelcuts therefore takes cuts out of the node's list
 * and out of the cuts of the open round not yet handed over; rows already
 * in the node LP stay until the search drops them. */
#include "trns_internal.h"
#include "trns_cuts.h"

#include "OsiCuts.hpp"
#include "OsiRowCut.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

struct TrnsCut {
  int cls = 0;
  char type = 'G';
  double rhs = 0;
  std::vector<int> cols;       /* ascending, no zero coefficients */
  std::vector<double> coef;
  bool inpool = false, innode = false;
};

struct TrnsCutPool {
  std::map<int, TrnsCut> cuts;  /* by index */
  int next = 1;
  bool round = false;
  std::vector<int> pending;     /* added in the open round, not yet taken */
  std::vector<int> node;        /* the node's cut list, in order of adding */
  int nodeNumber = INT_MIN;
};

static TrnsCutPool &trns_pool(TRNSprob p) {
  if (!p->cutpool) p->cutpool = new TrnsCutPool();
  return *p->cutpool;
}

static bool trns_bad_number(double v) {
  return !std::isfinite(v) || std::fabs(v) >= TRNS_INF;
}

/* ---- argument checks ---- */

static int trns_check_head(TRNSprob p, int k, char type, double rhs) {
  if (type != 'G' && type != 'L' && type != 'E')
    return trns_fail(p, TRNS_ERR_ARG, "cut %d: type letter '%c' is not G, L or E", k,
                     type ? type : '?');
  if (trns_bad_number(rhs))
    return trns_fail(p, TRNS_ERR_ARG, "cut %d: right-hand side %g is not finite", k, rhs);
  return 0;
}

/* Columns in range and each once (mark holds the cut number per column),
 * coefficients finite and below 1e20. */
static int trns_check_terms(TRNSprob p, int k, int nt, const int *cols,
                            const double *coef, std::vector<int> &mark) {
  for (int i = 0; i < nt; ++i) {
    int c = cols[i];
    if (c < 0 || c >= p->m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "cut %d: column %d out of range 0..%d", k, c,
                       p->m.ncols - 1);
    if (mark[c] == k)
      return trns_fail(p, TRNS_ERR_ARG, "cut %d: column %d appears twice", k, c);
    mark[c] = k;
    if (trns_bad_number(coef[i]))
      return trns_fail(p, TRNS_ERR_ARG, "cut %d: coefficient %g of column %d is not finite",
                       k, coef[i], c);
  }
  return 0;
}

static TrnsCut trns_make_cut(int cls, char type, double rhs, int nt, const int *cols,
                             const double *coef) {
  std::vector<std::pair<int, double>> terms;
  for (int i = 0; i < nt; ++i)
    if (coef[i] != 0) terms.emplace_back(cols[i], coef[i]);
  std::sort(terms.begin(), terms.end());
  TrnsCut c;
  c.cls = cls;
  c.type = type;
  c.rhs = rhs;
  for (auto &t : terms) {
    c.cols.push_back(t.first);
    c.coef.push_back(t.second);
  }
  return c;
}

static int trns_check_starts(TRNSprob p, int n, const int *start, const int *cols,
                             const double *coef) {
  if (start[0] < 0) return trns_fail(p, TRNS_ERR_ARG, "negative start %d", start[0]);
  for (int k = 0; k < n; ++k)
    if (start[k + 1] < start[k])
      return trns_fail(p, TRNS_ERR_ARG, "cut %d: start %d after %d", k, start[k + 1],
                       start[k]);
  if (start[n] > start[0] && (!cols || !coef))
    return trns_fail(p, TRNS_ERR_ARG, "missing columns or coefficients of the cuts");
  return 0;
}

/* Checks a whole batch and translates it; nothing is kept on failure. */
static int trns_read_batch(TRNSprob p, int n, const int *cls, const char *type,
                           const double *rhs, const int *start, const int *cols,
                           const double *coef, std::vector<TrnsCut> &out) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (n < 0) return trns_fail(p, TRNS_ERR_ARG, "negative number of cuts %d", n);
  if (n == 0) return 0;
  if (!cls || !type || !rhs || !start)
    return trns_fail(p, TRNS_ERR_ARG, "missing classes, types, right-hand sides or starts");
  if (int rc = trns_check_starts(p, n, start, cols, coef)) return rc;
  std::vector<int> mark(p->m.ncols, -1);
  for (int k = 0; k < n; ++k) {
    int b = start[k], nt = start[k + 1] - b;
    if (int rc = trns_check_head(p, k, type[k], rhs[k])) return rc;
    if (nt)
      if (int rc = trns_check_terms(p, k, nt, cols + b, coef + b, mark)) return rc;
    out.push_back(trns_make_cut(cls[k], type[k], rhs[k], nt, nt ? cols + b : nullptr,
                                nt ? coef + b : nullptr));
  }
  return 0;
}

/* ---- selection by class ---- */

static bool trns_class_match(int c, int cls, int mode) {
  switch (mode) {
    case -1: return true;
    case 1: return c == cls;
    case 2: return (c & cls) != 0;
    default: return (c & cls) == cls;  /* 3 */
  }
}

static int trns_check_mode(TRNSprob p, int mode) {
  if (mode == -1 || mode == 1 || mode == 2 || mode == 3) return 0;
  return trns_fail(p, TRNS_ERR_ARG, "match mode %d is not -1, 1, 2 or 3", mode);
}

static bool trns_member(const TrnsCut &c, bool node) {
  return node ? c.innode : c.inpool;
}

/* The cuts of the pool (node false) or of the node's list selected by
 * class and mode: all of them (n = -1) or those among the n indices. */
static int trns_select(TRNSprob p, bool node, int cls, int mode, int n, const int *idx,
                       std::vector<int> &out) {
  if (int rc = trns_check_mode(p, mode)) return rc;
  if (n < -1) return trns_fail(p, TRNS_ERR_ARG, "number of cuts %d below -1", n);
  if (n > 0 && !idx) return trns_fail(p, TRNS_ERR_ARG, "missing cut indices");
  TrnsCutPool &pool = trns_pool(p);
  if (n == -1) {
    if (node) {
      for (int i : pool.node)
        if (trns_class_match(pool.cuts[i].cls, cls, mode)) out.push_back(i);
    } else {
      for (auto &e : pool.cuts)
        if (e.second.inpool && trns_class_match(e.second.cls, cls, mode))
          out.push_back(e.first);
    }
    return 0;
  }
  std::set<int> seen;
  for (int k = 0; k < n; ++k) {
    auto it = pool.cuts.find(idx[k]);
    if (it == pool.cuts.end() || !trns_member(it->second, node))
      return trns_fail(p, TRNS_ERR_INDEX, node ? "cut %d is not a cut of the node"
                                               : "cut %d is not in the pool", idx[k]);
    if (trns_class_match(it->second.cls, cls, mode) && seen.insert(idx[k]).second)
      out.push_back(idx[k]);
  }
  return 0;
}

/* ---- node and pool membership ---- */

static void trns_forget_if_unused(TrnsCutPool &pool, int i) {
  auto it = pool.cuts.find(i);
  if (it != pool.cuts.end() && !it->second.inpool && !it->second.innode) pool.cuts.erase(it);
}

static void trns_node_remove(TrnsCutPool &pool, int i) {
  pool.node.erase(std::remove(pool.node.begin(), pool.node.end(), i), pool.node.end());
  pool.pending.erase(std::remove(pool.pending.begin(), pool.pending.end(), i),
                     pool.pending.end());
  pool.cuts[i].innode = false;
  trns_forget_if_unused(pool, i);
}

static void trns_node_clear(TrnsCutPool &pool) {
  std::vector<int> node = pool.node;
  for (int i : node) trns_node_remove(pool, i);
  pool.pending.clear();
}

static void trns_node_add(TrnsCutPool &pool, int i) {
  pool.cuts[i].innode = true;
  pool.node.push_back(i);
  pool.pending.push_back(i);
}

static int trns_reserve_indices(TRNSprob p, int n) {
  if (n > INT_MAX - trns_pool(p).next)
    return trns_fail(p, TRNS_ERR_NOMEM, "no cut indices left");
  return 0;
}

static int trns_round_needed(TRNSprob p) {
  if (p->cutpool && p->cutpool->round) return 0;
  return trns_fail(p, TRNS_ERR_ARG, "cuts can only be added during a cut round");
}

/* ---- values at the LP solution ---- */

/* rhs - a.x for G, a.x - rhs for L, |a.x - rhs| for E: positive when the
 * cut is violated, minus the slack otherwise. */
static double trns_violation(const TrnsCut &c, const std::vector<double> &x) {
  double act = 0;
  for (size_t i = 0; i < c.cols.size(); ++i) act += c.coef[i] * x[c.cols[i]];
  if (c.type == 'G') return c.rhs - act;
  if (c.type == 'L') return act - c.rhs;
  return std::fabs(act - c.rhs);
}

static int trns_lp_point(TRNSprob p, std::vector<double> &x) {
  x.assign(p->m.ncols, 0.0);
  return TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr);
}

/* ---- duplicates ---- */

static bool trns_close(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

static bool trns_same_exactly(const TrnsCut &a, const TrnsCut &b) {
  return a.type == b.type && a.rhs == b.rhs && a.cols == b.cols && a.coef == b.coef;
}

/* A cut scaled to its largest coefficient 1 in size, as an L row (a G row
 * negated) or an E row whose first coefficient is positive. */
static TrnsCut trns_canonical(const TrnsCut &c) {
  TrnsCut r = c;
  double s = 0;
  for (double v : c.coef) s = std::max(s, std::fabs(v));
  if (s == 0) s = 1;
  bool neg = c.type == 'G' || (c.type == 'E' && !c.coef.empty() && c.coef[0] < 0);
  if (neg) s = -s;
  for (double &v : r.coef) v /= s;
  r.rhs /= s;
  if (c.type == 'G') r.type = 'L';
  return r;
}

static bool trns_same_scaled(const TrnsCut &a, const TrnsCut &b) {
  if (a.cols != b.cols) return false;
  TrnsCut ca = trns_canonical(a), cb = trns_canonical(b);
  if (ca.type != cb.type || !trns_close(ca.rhs, cb.rhs)) return false;
  for (size_t i = 0; i < ca.coef.size(); ++i)
    if (!trns_close(ca.coef[i], cb.coef[i])) return false;
  return true;
}

/* Index of a pool cut of the same class that c duplicates, or 0. */
static int trns_find_duplicate(const TrnsCutPool &pool, const TrnsCut &c, int nodupl) {
  if (nodupl == 0) return 0;
  for (auto &e : pool.cuts) {
    const TrnsCut &o = e.second;
    if (!o.inpool || o.cls != c.cls) continue;
    if (trns_same_exactly(o, c) || (nodupl == 2 && trns_same_scaled(o, c))) return e.first;
  }
  return 0;
}

/* ---- entry points ---- */

extern "C" TRNS_API int TRNSaddcuts(TRNSprob p, int n, const int *cls, const char *type,
                                    const double *rhs, const int *start, const int *cols,
                                    const double *coef) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    if (int rc = trns_round_needed(p)) return rc;
    std::vector<TrnsCut> batch;
    if (int rc = trns_read_batch(p, n, cls, type, rhs, start, cols, coef, batch)) return rc;
    if (int rc = trns_reserve_indices(p, n)) return rc;
    TrnsCutPool &pool = trns_pool(p);
    for (TrnsCut &c : batch) {
      int i = pool.next++;
      pool.cuts[i] = std::move(c);
      trns_node_add(pool, i);
    }
    return 0;
  });
}

extern "C" TRNS_API int TRNSstorecuts(TRNSprob p, int n, int nodupl, const int *cls,
                                      const char *type, const double *rhs,
                                      const int *start, int *idx, const int *cols,
                                      const double *coef) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    if (nodupl < 0 || nodupl > 2)
      return trns_fail(p, TRNS_ERR_ARG, "duplicate check %d is not 0, 1 or 2", nodupl);
    std::vector<TrnsCut> batch;
    if (int rc = trns_read_batch(p, n, cls, type, rhs, start, cols, coef, batch)) return rc;
    if (int rc = trns_reserve_indices(p, n)) return rc;
    TrnsCutPool &pool = trns_pool(p);
    for (size_t k = 0; k < batch.size(); ++k) {
      int i = trns_find_duplicate(pool, batch[k], nodupl);
      if (!i) {
        i = pool.next++;
        pool.cuts[i] = std::move(batch[k]);
        pool.cuts[i].inpool = true;
      }
      if (idx) idx[k] = i;
    }
    return 0;
  });
}

extern "C" TRNS_API int TRNSloadcuts(TRNSprob p, int cls, int mode, int n, const int *idx) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    if (int rc = trns_round_needed(p)) return rc;
    std::vector<int> sel;
    if (int rc = trns_select(p, false, cls, mode, n, idx, sel)) return rc;
    TrnsCutPool &pool = trns_pool(p);
    for (int i : sel)
      if (!pool.cuts[i].innode) trns_node_add(pool, i);
    return 0;
  });
}

extern "C" TRNS_API int TRNSdelcuts(TRNSprob p, int keepbasis, int cls, int mode, double tol,
                                    int n, const int *idx) {
  TRNS_CHECK(p);
  (void)keepbasis;  /* no row leaves the node LP here, so the basis stays as it is */
  return trns_guard(p, [&] {
    if (std::isnan(tol)) return trns_fail(p, TRNS_ERR_ARG, "tolerance is not a number");
    std::vector<int> sel;
    if (int rc = trns_select(p, true, cls, mode, n, idx, sel)) return rc;
    if (sel.empty()) return 0;
    std::vector<double> x;
    if (int rc = trns_lp_point(p, x)) return rc;
    TrnsCutPool &pool = trns_pool(p);
    for (int i : sel)
      if (-trns_violation(pool.cuts[i], x) > tol) trns_node_remove(pool, i);
    return 0;
  });
}

extern "C" TRNS_API int TRNSdelcpcuts(TRNSprob p, int cls, int mode, int n, const int *idx) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    std::vector<int> sel;
    if (int rc = trns_select(p, false, cls, mode, n, idx, sel)) return rc;
    TrnsCutPool &pool = trns_pool(p);
    for (int i : sel) {
      pool.cuts[i].inpool = false;
      trns_forget_if_unused(pool, i);
    }
    return 0;
  });
}

static int trns_check_list_args(TRNSprob p, int *n, int room, int *idx) {
  if (!n) return trns_fail(p, TRNS_ERR_ARG, "null count pointer");
  if (room < 0) return trns_fail(p, TRNS_ERR_ARG, "negative room %d", room);
  if (room > 0 && !idx) return trns_fail(p, TRNS_ERR_ARG, "missing index array");
  return 0;
}

extern "C" TRNS_API int TRNSgetcutlist(TRNSprob p, int cls, int mode, int *n, int room,
                                       int *idx) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    if (int rc = trns_check_list_args(p, n, room, idx)) return rc;
    std::vector<int> sel;
    if (int rc = trns_select(p, true, cls, mode, -1, nullptr, sel)) return rc;
    *n = (int)sel.size();
    for (int k = 0; k < room && k < *n; ++k) idx[k] = sel[k];
    return 0;
  });
}

extern "C" TRNS_API int TRNSgetcpcutlist(TRNSprob p, int cls, int mode, double tol, int *n,
                                         int room, int *idx, double *viol) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    if (int rc = trns_check_list_args(p, n, room, idx)) return rc;
    if (std::isnan(tol)) return trns_fail(p, TRNS_ERR_ARG, "tolerance is not a number");
    std::vector<int> sel;
    if (int rc = trns_select(p, false, cls, mode, -1, nullptr, sel)) return rc;
    std::vector<double> x;
    if (!sel.empty())
      if (int rc = trns_lp_point(p, x)) return rc;
    TrnsCutPool &pool = trns_pool(p);
    int count = 0;
    for (int i : sel) {
      double v = trns_violation(pool.cuts[i], x);
      if (!(v > tol)) continue;
      if (count < room) {
        idx[count] = i;
        if (viol) viol[count] = v;
      }
      ++count;
    }
    *n = count;
    return 0;
  });
}

extern "C" TRNS_API int TRNSpresolverow(TRNSprob p, char type, int nin, const int *cols,
                                        const double *coef, double rhs, int room, int *nout,
                                        int *ncols, double *ncoef, double *nrhs,
                                        int *status) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    if (status) *status = -1;
    if (!nout || !nrhs || !status)
      return trns_fail(p, TRNS_ERR_ARG, "missing result pointers");
    if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
    if (nin < 0) return trns_fail(p, TRNS_ERR_ARG, "negative number of terms %d", nin);
    if (nin > 0 && (!cols || !coef || !ncols || !ncoef))
      return trns_fail(p, TRNS_ERR_ARG, "missing columns or coefficients");
    if (room < nin)
      return trns_fail(p, TRNS_ERR_ARG, "room %d too small for %d terms", room, nin);
    if (int rc = trns_check_head(p, 0, type, rhs)) return rc;
    std::vector<int> mark(p->m.ncols, -1);
    if (nin)
      if (int rc = trns_check_terms(p, 0, nin, cols, coef, mark)) return rc;
    std::copy(cols, cols + nin, ncols);
    std::copy(coef, coef + nin, ncoef);
    *nout = nin;
    *nrhs = rhs;
    *status = 0;
    return 0;
  });
}

/* ---- the search's side ---- */

void trns_cuts_roundstart(TRNSprob p) {
  TrnsCutPool &pool = trns_pool(p);
  int node = 0;
  try {
    trns_attr_int(p, TRNS_NODES, &node);
  } catch (...) {
    node = pool.nodeNumber;
  }
  if (node != pool.nodeNumber) trns_node_clear(pool);
  pool.nodeNumber = node;
  pool.pending.clear();
  pool.round = true;
}

static bool trns_always_holds(const TrnsCut &c) {
  if (!c.cols.empty()) return false;
  return c.type == 'G' ? c.rhs <= 0 : c.type == 'L' ? c.rhs >= 0 : c.rhs == 0;
}

static OsiRowCut trns_row_cut(const TrnsCut &c) {
  OsiRowCut rc;
  rc.setRow((int)c.cols.size(), c.cols.data(), c.coef.data(), false);
  rc.setLb(c.type == 'L' ? -COIN_DBL_MAX : c.rhs);
  rc.setUb(c.type == 'G' ? COIN_DBL_MAX : c.rhs);
  return rc;
}

int trns_cuts_take(TRNSprob p, OsiCuts &out) {
  if (!p->cutpool) return 0;
  TrnsCutPool &pool = *p->cutpool;
  int count = 0;
  for (int i : pool.pending) {
    const TrnsCut &c = pool.cuts[i];
    if (trns_always_holds(c)) continue;
    out.insert(trns_row_cut(c));
    ++count;
  }
  pool.pending.clear();
  pool.round = false;
  return count;
}

int trns_cuts_inround(TRNSprob p) {
  return p->cutpool && p->cutpool->round;
}

static void trns_cuts_reset_node(TRNSprob p) {
  if (!p->cutpool) return;
  trns_node_clear(*p->cutpool);
  p->cutpool->round = false;
  p->cutpool->nodeNumber = INT_MIN;
}

void trns_cuts_searchstart(TRNSprob p) { trns_cuts_reset_node(p); }
void trns_cuts_searchend(TRNSprob p) { trns_cuts_reset_node(p); }

void trns_cuts_free(TRNSprob p) {
  delete p->cutpool;
  p->cutpool = nullptr;
}
