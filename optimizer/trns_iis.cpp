/* trns_iis.cpp: irreducible infeasible subsystems of the LP relaxation.
 *
 * The members are sides: the lower or upper limit of a row, the lower or
 * upper bound of a column. IIS 0 is the support of the multipliers of the
 * elastic optimum (an infeasible subsystem, usually small); an IIS is
 * found from it by the deletion filter: drop each member in turn and keep
 * it dropped while the rest stays infeasible. Further IIS come from a
 * search over removal sets: the IIS found avoiding a set D gives the
 * children D + {c} for each of its members c, so every IIS is reached
 * (one that avoids D either is the one found or misses one of its
 * members). Removal sets are visited once, breadth first, up to a limit
 * or until TRNSinterrupt asks to stop (a later call goes on from there).
 * The search keeps the bounds it was made with and starts afresh when
 * they have changed since. Indicator rows are free in the relaxation
 * searched (they hold only while on): never members. */
#include "trns_analysis.h"

#include "ClpSimplex.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <set>

static const int TRNS_IIS_NODE_LIMIT = 20000;

struct TrnsIisData {
  std::vector<int> sides;              /* sorted side ids */
  std::vector<int> rows, cols;
  std::vector<char> contype, bndtype;
  std::vector<double> duals, rdcs;
  std::vector<char> isorows, isocols;
  std::vector<int> rowside, colside;   /* side key of each entry */
  double suminf = 0;
  int numinf = 0;
};

struct TrnsIis {
  int solstatus = 0;
  std::vector<double> lb, ub;          /* bounds of the problem searched */
  TrnsLimits lim;
  std::vector<char> present;           /* side ids with a finite limit */
  ClpSimplex *test = nullptr;          /* zero-objective feasibility model */
  TrnsIisData initial;
  std::vector<TrnsIisData> found;
  std::deque<std::vector<int>> queue;
  std::set<std::vector<int>> seen;
  int nodes = 0;
  ~TrnsIis() { delete test; }
};

void trns_iis_drop(TRNSprob p) {
  delete p->iis;
  p->iis = nullptr;
}

/* The search state, dropped when the bounds changed since it was made. */
static TrnsIis *trns_iis_state(TRNSprob p) {
  TrnsIis *s = p->iis;
  if (s && (s->lb != p->m.lb || s->ub != p->m.ub)) {
    trns_iis_drop(p);
    s = nullptr;
  }
  return s;
}

int trns_iis_attr(TRNSprob p, int id, int *v) {
  TrnsIis *s = trns_iis_state(p);
  if (id == TRNS_NUMIIS) *v = s ? (int)s->found.size() : 0;
  else *v = s ? s->solstatus : 0;
  return 0;
}

/* Side ids: row r has 2r (lower) and 2r+1 (upper); column j has
 * 2(nrows+j) and 2(nrows+j)+1. */
static double trns_side_limit(const TrnsIis *s, int nrows, int side) {
  int k = side / 2;
  bool up = side & 1;
  if (k < nrows) return up ? s->lim.rup[k] : s->lim.rlo[k];
  return up ? s->lim.cup[k - nrows] : s->lim.clo[k - nrows];
}

static TrnsLimits trns_masked_limits(const TrnsIis *s, int nrows,
                                     const std::vector<char> &mask) {
  TrnsLimits l = s->lim;
  for (size_t side = 0; side < mask.size(); ++side) {
    if (mask[side]) continue;
    int k = (int)side / 2;
    double inf = (side & 1) ? COIN_DBL_MAX : -COIN_DBL_MAX;
    if (k < nrows) ((side & 1) ? l.rup[k] : l.rlo[k]) = inf;
    else ((side & 1) ? l.cup[k - nrows] : l.clo[k - nrows]) = inf;
  }
  return l;
}

/* Infeasibility as the dual simplex says it is confirmed by the primal
 * simplex from the slack basis: the dual one has called feasible systems
 * with free columns infeasible (warm after many bound changes, and from
 * the slack basis too), and an IIS resting on such an answer is not
 * infeasible. */
static int trns_iis_confirmed(ClpSimplex *lp) {
  lp->allSlackBasis(true);
  lp->primal();
  switch (lp->status()) {
    case 0: return 0;
    case 1: return 1;
    default: return -1;
  }
}

/* 1 infeasible, 0 feasible, -1 failure: the system of the masked sides. */
static int trns_iis_infeasible(TRNSprob p, TrnsIis *s, const std::vector<char> &mask) {
  int nrows = p->m.nrows;
  TrnsLimits l = trns_masked_limits(s, nrows, mask);
  for (int j = 0; j < p->m.ncols; ++j)
    if (l.clo[j] > l.cup[j]) return 1;  /* CLP refuses such bounds */
  ClpSimplex *lp = s->test;
  for (int r = 0; r < nrows; ++r) lp->setRowBounds(r, l.rlo[r], l.rup[r]);
  for (int j = 0; j < p->m.ncols; ++j) lp->setColumnBounds(j, l.clo[j], l.cup[j]);
  int st = trns_clp_solve(lp);
  if (st == 1) st = trns_iis_confirmed(lp);
  if (st == 0) return 0;
  if (st == 1) return 1;
  lp->allSlackBasis(true);
  return -1;
}

static std::vector<char> trns_mask_of(const TrnsIis *s, const std::vector<int> &sides) {
  std::vector<char> mask(s->present.size(), 0);
  for (int side : sides) mask[side] = 1;
  return mask;
}

static void trns_iis_add_col(TrnsIisData &d, int j, char type, int side, double mult) {
  d.cols.push_back(j);
  d.bndtype.push_back(type);
  d.rdcs.push_back(mult);
  d.colside.push_back(side);
}

/* The entry lists of a set of sides, with the elastic multipliers. */
static void trns_iis_entries(TRNSprob p, TrnsIisData &d, const TrnsElastic &e) {
  int nrows = p->m.nrows;
  std::vector<char> in(2 * (nrows + p->m.ncols), 0);
  for (int side : d.sides) in[side] = 1;
  for (int r = 0; r < nrows; ++r) {
    bool lo = in[2 * r], up = in[2 * r + 1];
    if (!lo && !up) continue;
    d.rows.push_back(r);
    d.contype.push_back(lo && up ? 'E' : lo ? 'G' : 'L');
    d.duals.push_back(e.rowmult[r]);
    d.rowside.push_back(lo && up ? 2 * r + 2 * (nrows + p->m.ncols) : lo ? 2 * r : 2 * r + 1);
  }
  for (int j = 0; j < p->m.ncols; ++j) {
    int side = 2 * (nrows + j);
    bool lo = in[side], up = in[side + 1];
    if (lo && up && p->m.lb[j] == p->m.ub[j]) trns_iis_add_col(d, j, 'F', -1 - j, e.colmult[j]);
    else {
      if (lo) trns_iis_add_col(d, j, 'L', side, e.colmult[j]);
      if (up) trns_iis_add_col(d, j, 'U', side + 1, e.colmult[j]);
    }
  }
  d.isorows.assign(d.rows.size(), -1);
  d.isocols.assign(d.cols.size(), -1);
  d.suminf = e.total;
  d.numinf = e.violated;
}

static int trns_iis_elastic(TRNSprob p, TrnsIis *s, const std::vector<char> &mask,
                            TrnsElastic *e) {
  TrnsLimits l = trns_masked_limits(s, p->m.nrows, mask);
  return trns_elastic_solve(p, p->m, l, true, e);
}

/* Sides whose multiplier is not zero: an infeasible subsystem. */
static std::vector<int> trns_iis_support(const TRNSprob p, const TrnsElastic &e,
                                         const std::vector<char> &mask) {
  std::vector<int> out;
  int nrows = p->m.nrows;
  const double tiny = 1e-9;
  for (size_t side = 0; side < mask.size(); ++side) {
    if (!mask[side]) continue;
    int k = (int)side / 2;
    double y = k < nrows ? e.rowmult[k]
               : (side & 1) ? e.colup[k - nrows] : e.collo[k - nrows];
    if ((side & 1) ? y < -tiny : y > tiny) out.push_back((int)side);
  }
  return out;
}

/* Deletion filter over an infeasible set of sides. */
static int trns_iis_filter(TRNSprob p, TrnsIis *s, std::vector<int> &sides) {
  std::vector<char> mask = trns_mask_of(s, sides);
  for (int side : std::vector<int>(sides)) {
    mask[side] = 0;
    int st = trns_iis_infeasible(p, s, mask);
    if (st < 0) return -1;
    if (st == 0) mask[side] = 1;
  }
  sides.clear();
  for (size_t k = 0; k < mask.size(); ++k)
    if (mask[k]) sides.push_back((int)k);
  return 0;
}

/* An IIS avoiding the removal set: 0 found into d, 1 none, -1 failure. */
static int trns_iis_find(TRNSprob p, TrnsIis *s, const std::vector<int> &removed,
                         TrnsIisData *d) {
  std::vector<char> mask = s->present;
  for (int side : removed) mask[side] = 0;
  int st = trns_iis_infeasible(p, s, mask);
  if (st <= 0) return st == 0 ? 1 : -1;
  TrnsElastic e;
  if (trns_iis_elastic(p, s, mask, &e)) return -1;
  std::vector<int> sides = trns_iis_support(p, e, mask);
  st = trns_iis_infeasible(p, s, trns_mask_of(s, sides));
  if (st < 0) return -1;
  if (st == 0) {  /* tolerances disagree: filter the whole system */
    sides.clear();
    for (size_t k = 0; k < mask.size(); ++k)
      if (mask[k]) sides.push_back((int)k);
  }
  if (trns_iis_filter(p, s, sides)) return -1;
  *d = TrnsIisData();
  d->sides = sides;
  if (trns_iis_elastic(p, s, trns_mask_of(s, sides), &e)) return -1;
  trns_iis_entries(p, *d, e);
  return 0;
}

static TrnsIis *trns_iis_start(TRNSprob p) {
  trns_iis_drop(p);
  TrnsIis *s = new TrnsIis();
  p->iis = s;
  s->lb = p->m.lb;
  s->ub = p->m.ub;
  trns_relaxation_limits(p, &s->lim);
  int nrows = p->m.nrows, nsides = 2 * (nrows + p->m.ncols);
  s->present.assign(nsides, 0);
  for (int side = 0; side < nsides; ++side)
    s->present[side] = trns_finite(trns_side_limit(s, nrows, side));
  s->test = trns_clp_model(p, p->m, s->lim, nullptr);
  s->queue.push_back(std::vector<int>());
  s->solstatus = 3;
  return s;
}

/* Builds IIS 0; 0 infeasible, 1 feasible, -1 failure. */
static int trns_iis_initial(TRNSprob p, TrnsIis *s) {
  int st = trns_iis_infeasible(p, s, s->present);
  if (st <= 0) return st == 0 ? 1 : -1;
  TrnsElastic e;
  if (trns_iis_elastic(p, s, s->present, &e)) return -1;
  s->initial.sides = trns_iis_support(p, e, s->present);
  trns_iis_entries(p, s->initial, e);
  return 0;
}

static void trns_iis_push_children(TrnsIis *s, const std::vector<int> &removed,
                                   const std::vector<int> &sides) {
  for (int side : sides) {
    std::vector<int> child = removed;
    child.insert(std::lower_bound(child.begin(), child.end(), side), side);
    if (!s->seen.count(child)) s->queue.push_back(child);
  }
}

static bool trns_iis_known(const TrnsIis *s, const std::vector<int> &sides) {
  for (const TrnsIisData &d : s->found)
    if (d.sides == sides) return true;
  return false;
}

/* Walks the removal sets until a new IIS appears: a search status. */
static int trns_iis_advance(TRNSprob p, TrnsIis *s, int *status) {
  while (!s->queue.empty()) {
    if (s->nodes >= TRNS_IIS_NODE_LIMIT || trns_stop_requested(p)) {
      s->solstatus = 4;
      *status = TRNS_IIS_STOPPED;
      return 0;
    }
    std::vector<int> removed = s->queue.front();
    s->queue.pop_front();
    if (!s->seen.insert(removed).second) continue;
    ++s->nodes;
    TrnsIisData d;
    int st = trns_iis_find(p, s, removed, &d);
    if (st < 0) {
      s->solstatus = 4;
      return trns_fail(p, TRNS_ERR_SOLVER, "IIS search: the LP solver failed");
    }
    if (st == 1) continue;
    trns_iis_push_children(s, removed, d.sides);
    if (trns_iis_known(s, d.sides)) continue;
    s->found.push_back(std::move(d));
    *status = TRNS_IIS_FOUND;
    return 0;
  }
  s->solstatus = s->found.empty() ? 1 : 2;
  *status = TRNS_IIS_NOMORE;
  return 0;
}

static int trns_iis_check(TRNSprob p) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  return 0;
}

extern "C" TRNS_API int TRNSiisfirst(TRNSprob p, int mode, int *status) {
  TRNS_CHECK(p);
  if (!status) return trns_fail(p, TRNS_ERR_ARG, "null status");
  if (int rc = trns_iis_check(p)) return rc;
  p->stopRequest.store(0);
  return trns_guard(p, [&] {
    TrnsIis *s = trns_iis_start(p);
    int st = trns_iis_initial(p, s);
    if (st < 0) {
      s->solstatus = 4;
      return trns_fail(p, TRNS_ERR_SOLVER, "IIS search: the LP solver failed");
    }
    if (st == 1) {
      s->queue.clear();
      s->solstatus = 1;
      *status = TRNS_IIS_NOMORE;
      return 0;
    }
    *status = TRNS_IIS_FOUND;
    return mode == 0 ? 0 : trns_iis_advance(p, s, status);
  });
}

extern "C" TRNS_API int TRNSiisnext(TRNSprob p, int *status) {
  TRNS_CHECK(p);
  if (!status) return trns_fail(p, TRNS_ERR_ARG, "null status");
  if (int rc = trns_iis_check(p)) return rc;
  TrnsIis *s = trns_iis_state(p);
  if (!s) return TRNSiisfirst(p, 1, status);
  p->stopRequest.store(0);
  return trns_guard(p, [&] { return trns_iis_advance(p, s, status); });
}

extern "C" TRNS_API int TRNSiisall(TRNSprob p) {
  TRNS_CHECK(p);
  if (int rc = trns_iis_check(p)) return rc;
  int st = TRNS_IIS_FOUND;
  int rc = trns_iis_state(p) ? TRNSiisnext(p, &st) : TRNSiisfirst(p, 1, &st);
  int limit = trns_ictl(p, TRNS_MAXIIS);
  while (rc == 0 && st == TRNS_IIS_FOUND &&
         (limit <= 0 || (int)p->iis->found.size() < limit))
    rc = trns_guard(p, [&] { return trns_iis_advance(p, p->iis, &st); });
  return rc;
}

static const TrnsIisData *trns_iis_get(TRNSprob p, int num) {
  TrnsIis *s = trns_iis_state(p);
  if (!s || num < 0 || num > (int)s->found.size()) return nullptr;
  return num == 0 ? &s->initial : &s->found[num - 1];
}

extern "C" TRNS_API int TRNSiisstatus(TRNSprob p, int *count, int *rowsizes,
                                      int *colsizes, double *suminfeas,
                                      int *numinfeas) {
  TRNS_CHECK(p);
  TrnsIis *s = trns_iis_state(p);
  int n = s ? (int)s->found.size() : -1;
  if (count) *count = n;
  for (int k = 0; k <= n; ++k) {
    const TrnsIisData *d = trns_iis_get(p, k);
    if (rowsizes) rowsizes[k] = (int)d->rows.size();
    if (colsizes) colsizes[k] = (int)d->cols.size();
    if (suminfeas) suminfeas[k] = d->suminf;
    if (numinfeas) numinfeas[k] = d->numinf;
  }
  trns_ok(p);
  return 0;
}

/* An entry is isolated when no other IIS found holds the same side. */
static void trns_iis_isolate(TrnsIis *s, int num, const std::vector<int> &keys,
                             std::vector<char> &flags, bool rows) {
  for (size_t k = 0; k < keys.size(); ++k) {
    bool other = false;
    for (int q = 1; q <= (int)s->found.size() && !other; ++q) {
      if (q == num) continue;
      const std::vector<int> &ok = rows ? s->found[q - 1].rowside : s->found[q - 1].colside;
      other = std::find(ok.begin(), ok.end(), keys[k]) != ok.end();
    }
    flags[k] = num == 0 ? 0 : !other;
  }
}

extern "C" TRNS_API int TRNSiisisolations(TRNSprob p, int num) {
  TRNS_CHECK(p);
  TrnsIis *s = trns_iis_state(p);
  if (!trns_iis_get(p, num)) return trns_fail(p, TRNS_ERR_INDEX, "no IIS %d", num);
  TrnsIisData &d = num == 0 ? s->initial : s->found[num - 1];
  trns_iis_isolate(s, num, d.rowside, d.isorows, true);
  trns_iis_isolate(s, num, d.colside, d.isocols, false);
  trns_ok(p);
  return 0;
}

extern "C" TRNS_API int TRNSiisclear(TRNSprob p) {
  TRNS_CHECK(p);
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  trns_iis_drop(p);
  trns_ok(p);
  return 0;
}

template <class T> static void trns_copy_out(T *to, const std::vector<T> &from) {
  if (to && !from.empty()) memcpy(to, from.data(), from.size() * sizeof(T));
}

extern "C" TRNS_API int TRNSgetiisdata(TRNSprob p, int num, int *nrows, int *ncols,
                                       int *rows, int *cols, char *contype,
                                       char *bndtype, double *duals, double *rdcs,
                                       char *isolrows, char *isolcols) {
  TRNS_CHECK(p);
  const TrnsIisData *d = trns_iis_get(p, num);
  if (!d) return trns_fail(p, TRNS_ERR_INDEX, "no IIS %d", num);
  if (nrows) *nrows = (int)d->rows.size();
  if (ncols) *ncols = (int)d->cols.size();
  trns_copy_out(rows, d->rows);
  trns_copy_out(cols, d->cols);
  trns_copy_out(contype, d->contype);
  trns_copy_out(bndtype, d->bndtype);
  trns_copy_out(duals, d->duals);
  trns_copy_out(rdcs, d->rdcs);
  trns_copy_out(isolrows, d->isorows);
  trns_copy_out(isolcols, d->isocols);
  trns_ok(p);
  return 0;
}

/* The listing of one IIS as information messages (shown while OUTPUTLOG
 * is not 0): a heading, then each row limit and column bound with its
 * letter and multiplier. */
extern "C" TRNS_API int TRNSiisprint(TRNSprob p, int num) {
  TRNS_CHECK(p);
  const TrnsIisData *d = trns_iis_get(p, num);
  if (!d) return trns_fail(p, TRNS_ERR_INDEX, "no IIS %d", num);
  char line[512];
  snprintf(line, sizeof line, "IIS %d: %d rows, %d bounds", num, (int)d->rows.size(),
           (int)d->cols.size());
  trns_message(p, 1, line);
  for (size_t k = 0; k < d->rows.size(); ++k) {
    snprintf(line, sizeof line, "  row    %-24s %c  multiplier %.10g",
             trns_name(p, 1, d->rows[k]).c_str(), d->contype[k], d->duals[k]);
    trns_message(p, 1, line);
  }
  for (size_t k = 0; k < d->cols.size(); ++k) {
    snprintf(line, sizeof line, "  column %-24s %c  multiplier %.10g",
             trns_name(p, 2, d->cols[k]).c_str(), d->bndtype[k], d->rdcs[k]);
    trns_message(p, 1, line);
  }
  trns_ok(p);
  return 0;
}
