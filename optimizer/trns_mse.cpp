/* trns_mse.cpp: the solution enumerator. It finds the best distinct
 * integer solutions of a MIP by repeated exact searches on a private copy
 * of the problem (trns_mse_copy.cpp: the integer columns of every kind
 * written so that an assignment is a pattern of binaries): after each
 * solution a row excluding its assignment is added, so every search gives
 * the best solution not found yet and the solutions arrive in objective
 * order (ties in the order the searches meet them). Before a solution is
 * stored in the pool, the caller's cull handler may delete held solutions
 * or keep the candidate out; a candidate kept out ends the enumeration,
 * since nothing better remains. */
#include "trns_poolint.h"

#include "trns_indic.h"
#include "trns_internal.h"
#include "trns_mse_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

namespace {

struct TrnsEnumSol {
  int id;
  int order;       /* 1, 2, ... in the order found */
  double obj;
  std::vector<long long> bits;  /* values of the enumerated (binary and integer) columns */
};

}  // namespace

struct trns_mse_s {
  unsigned magic = TRNS_MSE_MAGIC;
  int cullobj = 1, culldiv = -1, maxsols = 0;
  int found = 0, status = 0;
  int sense = 1;
  TRNSmsp pool = nullptr;
  std::vector<TrnsEnumSol> sols;   /* solutions of the last run */
  bool havecand = false;           /* a candidate waits (inside the cull handler) */
  double candobj = 0;
  TRNSpoolmsg msg = nullptr;
  void *msgdata = nullptr;
};

static std::mutex trns_mse_mutex;
static std::set<TRNSmse> trns_mse_set;

static bool trns_mse_live(TRNSmse e) {
  std::lock_guard<std::mutex> g(trns_mse_mutex);
  return e && trns_mse_set.count(e) && e->magic == TRNS_MSE_MAGIC;
}

#define TRNS_MSE_CHECK(e)                                                                \
  do {                                                                                   \
    if (!trns_mse_live(e)) return trns_fail(nullptr, TRNS_ERR_HANDLE, "invalid enumerator handle"); \
  } while (0)

static void trns_mse_message(TRNSmse e, int type, const std::string &text) {
  if (e->msg) e->msg(e, e->msgdata, nullptr, text.c_str(), type, nullptr);
}

static int trns_mse_fail(TRNSmse e, int code, const std::string &text) {
  trns_mse_message(e, 4, text);
  return trns_fail(nullptr, code, "%s", text.c_str());
}

extern "C" TRNS_API int TRNS_mse_create(TRNSmse *e) {
  if (!e) return trns_fail(nullptr, TRNS_ERR_ARG, "missing enumerator address");
  *e = nullptr;
  if (!trns_initialised()) return trns_fail(nullptr, TRNS_ERR_NOTINIT, "library not initialised");
  try {
    TRNSmse n = new trns_mse_s;
    std::lock_guard<std::mutex> g(trns_mse_mutex);
    trns_mse_set.insert(n);
    *e = n;
  } catch (...) {
    return trns_fail(nullptr, TRNS_ERR_NOMEM, "out of memory");
  }
  return 0;
}

extern "C" TRNS_API int TRNS_mse_destroy(TRNSmse e) {
  TRNS_MSE_CHECK(e);
  {
    std::lock_guard<std::mutex> g(trns_mse_mutex);
    trns_mse_set.erase(e);
  }
  e->magic = 0;
  delete e;
  return 0;
}

extern "C" TRNS_API int TRNS_mse_setcbmsghandler(TRNSmse e, TRNSpoolmsg f, void *data) {
  TRNS_MSE_CHECK(e);
  e->msg = f;
  e->msgdata = data;
  return 0;
}

static int *trns_mse_control(TRNSmse e, int id) {
  switch (id) {
    case TRNS_MSE_CULLOBJECT: return &e->cullobj;
    case TRNS_MSE_CULLDIVERSE: return &e->culldiv;
    case TRNS_MSE_MAXSOLS: return &e->maxsols;
    default: return nullptr;
  }
}

extern "C" TRNS_API int TRNS_mse_setintcontrol(TRNSmse e, int id, int v) {
  TRNS_MSE_CHECK(e);
  int *c = trns_mse_control(e, id);
  if (!c) return trns_mse_fail(e, TRNS_ERR_CONTROL, "unknown enumerator control " + std::to_string(id));
  if (id == TRNS_MSE_MAXSOLS && v < 0) return trns_mse_fail(e, TRNS_ERR_ARG, "negative maximum");
  *c = v;
  return 0;
}

extern "C" TRNS_API int TRNS_mse_getintcontrol(TRNSmse e, int id, int *v) {
  TRNS_MSE_CHECK(e);
  int *c = trns_mse_control(e, id);
  if (!c || !v) return trns_mse_fail(e, TRNS_ERR_CONTROL, "unknown enumerator control " + std::to_string(id));
  *v = *c;
  return 0;
}

/* Drops the run's solutions that the pool no longer holds. */
static void trns_mse_sync(TRNSmse e) {
  if (!e->pool || !trns_msp_live(e->pool)) {
    e->sols.clear();
    return;
  }
  e->sols.erase(std::remove_if(e->sols.begin(), e->sols.end(),
                               [&](const TrnsEnumSol &s) { return !trns_msp_find(e->pool, s.id); }),
                e->sols.end());
}

extern "C" TRNS_API int TRNS_mse_getintattrib(TRNSmse e, int id, int *v) {
  TRNS_MSE_CHECK(e);
  if (!v) return trns_mse_fail(e, TRNS_ERR_ARG, "missing value address");
  trns_mse_sync(e);
  switch (id) {
    case TRNS_MSE_SOLUTIONS: *v = (int)e->sols.size(); return 0;
    case TRNS_MSE_FOUND: *v = e->found; return 0;
    case TRNS_MSE_STATUS: *v = e->status; return 0;
    default: return trns_mse_fail(e, TRNS_ERR_CONTROL, "unknown enumerator attribute " + std::to_string(id));
  }
}

/* a better than b in the run's sense. */
static bool trns_mse_better(const TRNSmse e, double a, double b) {
  return e->sense * a < e->sense * b;
}

static const TrnsEnumSol *trns_mse_best(const TRNSmse e) {
  const TrnsEnumSol *best = nullptr;
  for (const auto &s : e->sols)
    if (!best || trns_mse_better(e, s.obj, best->obj)) best = &s;
  return best;
}

static int trns_mse_distance(const TrnsEnumSol &a, const TrnsEnumSol &b) {
  int d = 0;
  for (size_t k = 0; k < a.bits.size() && k < b.bits.size(); ++k) d += a.bits[k] != b.bits[k];
  return d;
}

/* The run's held solutions best first by metric; false for an unknown metric. */
static bool trns_mse_sorted(TRNSmse e, int metric, std::vector<const TrnsEnumSol *> *out) {
  trns_mse_sync(e);
  out->clear();
  for (const auto &s : e->sols) out->push_back(&s);
  if (metric == TRNS_MSE_METRIC_MIPOBJECT) {
    std::stable_sort(out->begin(), out->end(), [&](const TrnsEnumSol *a, const TrnsEnumSol *b) {
      return trns_mse_better(e, a->obj, b->obj);
    });
    return true;
  }
  if (metric == TRNS_MSE_METRIC_DIVERSITY) {
    const TrnsEnumSol *best = trns_mse_best(e);
    std::stable_sort(out->begin(), out->end(), [&](const TrnsEnumSol *a, const TrnsEnumSol *b) {
      return trns_mse_distance(*a, *best) > trns_mse_distance(*b, *best);
    });
    return true;
  }
  return false;
}

extern "C" TRNS_API int TRNS_mse_getsollist(TRNSmse e, int metric, int first, int last, int *ids,
                                            int *n, int *total) {
  TRNS_MSE_CHECK(e);
  std::vector<const TrnsEnumSol *> v;
  if (!trns_mse_sorted(e, metric, &v))
    return trns_mse_fail(e, TRNS_ERR_ARG, "unknown metric " + std::to_string(metric));
  if (total) *total = (int)v.size();
  if (first < 1 || last < first || last > (int)v.size())
    return trns_mse_fail(e, TRNS_ERR_INDEX, "solutions " + std::to_string(first) + " to " +
                                                std::to_string(last) + " not held");
  int k = 0;
  for (int i = first; i <= last; ++i, ++k)
    if (ids) ids[k] = v[i - 1]->id;
  if (n) *n = k;
  return 0;
}

extern "C" TRNS_API int TRNS_mse_getsolmetric(TRNSmse e, int id, int *status, int metric,
                                              double *value) {
  TRNS_MSE_CHECK(e);
  if (!status || !value) return trns_mse_fail(e, TRNS_ERR_ARG, "missing status or value address");
  if (metric != TRNS_MSE_METRIC_MIPOBJECT && metric != TRNS_MSE_METRIC_DIVERSITY)
    return trns_mse_fail(e, TRNS_ERR_ARG, "unknown metric " + std::to_string(metric));
  trns_mse_sync(e);
  for (const auto &s : e->sols)
    if (s.id == id) {
      *status = 0;
      *value = metric == TRNS_MSE_METRIC_MIPOBJECT ? s.obj
                                                   : trns_mse_distance(s, *trns_mse_best(e));
      return 0;
    }
  *status = 1;
  return 0;
}

extern "C" TRNS_API int TRNS_mse_getcullchoice(TRNSmse e, int metric, int *ids, int max, int *n,
                                               double ref1, double ref2, int *flag) {
  TRNS_MSE_CHECK(e);
  (void)ref2;
  if (!n || !flag || (max > 0 && !ids)) return trns_mse_fail(e, TRNS_ERR_ARG, "missing argument");
  std::vector<const TrnsEnumSol *> v;
  if (!trns_mse_sorted(e, metric, &v))
    return trns_mse_fail(e, TRNS_ERR_ARG, "unknown metric " + std::to_string(metric));
  *n = 0;  /* *flag is only ever raised: a handler's calls share it */
  if (max <= 0) return 0;
  std::reverse(v.begin(), v.end());  /* worst first; among equals the newest first */
  if (metric == TRNS_MSE_METRIC_MIPOBJECT) {
    int places = max;
    bool cand = e->havecand;
    for (const TrnsEnumSol *s : v) {
      if (places == 0) break;
      if (cand && !trns_mse_better(e, ref1, s->obj)) {  /* the candidate is no better */
        *flag = 1;
        cand = false;
        --places;
        if (places == 0) break;
      }
      ids[(*n)++] = s->id;
      --places;
    }
    if (cand && places > 0) *flag = 1;
    return 0;
  }
  const TrnsEnumSol *best = trns_mse_best(e);
  for (const TrnsEnumSol *s : v) {
    if (*n == max) break;
    if (s != best) ids[(*n)++] = s->id;  /* the best (at distance 0) always stays */
  }
  return 0;
}

/* ---- The run -------------------------------------------------------------------------- */

/* The first search's results become the problem's. */
static void trns_mse_take_results(TRNSprob p, TRNSprob c) {
  int nr = p->m.nrows;
  p->lpstatus = c->lpstatus;
  p->lpobj = c->lpobj;
  p->iterations = c->iterations;
  p->lpsolAvail = c->lpsolAvail;
  size_t nc = (size_t)p->m.ncols;  /* the copy's binary digits are its own */
  p->lpx.assign(c->lpx.begin(), c->lpx.begin() + std::min(nc, c->lpx.size()));
  p->lpdj.assign(c->lpdj.begin(), c->lpdj.begin() + std::min(nc, c->lpdj.size()));
  p->lpdual.assign(c->lpdual.begin(), c->lpdual.begin() + std::min(nr, (int)c->lpdual.size()));
  p->lpslack.assign(c->lpslack.begin(), c->lpslack.begin() + std::min(nr, (int)c->lpslack.size()));
  p->mipstatus = c->mipstatus;
  p->mipsolAvail = c->mipsolAvail;
  p->mipx.assign(c->mipx.begin(), c->mipx.begin() + std::min(nc, c->mipx.size()));
  p->mipobj = c->mipobj;
  p->bestbound = c->bestbound;
  p->stopStatus = c->stopStatus;
}

namespace {
/* The enumeration on the copy c of p; e->status set. */
struct TrnsMseRun {
  TRNSmse e;
  TRNSprob p, c;
  TRNSmsp s;
  TRNSmsecull cull;
  void *data;
  int *maxsol;
  TrnsMseColumns cols;    /* the columns of a solution's identity */
  std::vector<int> keys;  /* p's columns of the identity, in cols' order */
  TrnsMseIndicators ind;  /* the exclusions' indicator rows */
  int nodes = 0;

  /* 0 stored, 1 kept out, or an error code. */
  int offer(const std::vector<double> &x, double obj, const std::vector<long long> &bits) {
    if (cull) {
      int flag = 0, result = 0;
      const TrnsEnumSol *best = trns_mse_best(e);
      e->havecand = true;
      e->candobj = obj;
      int rc = cull(e, p, s, data, maxsol, best ? best->obj : obj, obj, 0, &flag, &result);
      e->havecand = false;
      if (rc) return trns_mse_fail(e, TRNS_ERR_ARG, "the cull handler failed");
      trns_mse_sync(e);
      if (flag) return 1;
    }
    int id = 0, st = 0;
    if (int rc = trns_msp_store(s, x, nullptr, &id, &st)) return rc;
    /* a copy of a solution the pool held before the run is the run's too */
    bool known = std::any_of(e->sols.begin(), e->sols.end(),
                             [&](const TrnsEnumSol &h) { return h.id == id; });
    if (!known) e->sols.push_back({id, e->found, obj, bits});
    return 0;
  }

  int run() {
    for (;;) {
      if (trns_stop_requested(p)) {
        e->status = 3;
        return 0;
      }
      if (int rc = TRNSmipoptimize(c, "")) return trns_fail(p, rc, "%s", c->lastmsg.c_str());
      nodes += c->nodes;
      if (e->found == 0) trns_mse_take_results(p, c);
      if (c->mipstatus == TRNS_MIP_INFEAS) {
        e->status = e->found ? 1 : 4;
        return 0;
      }
      if (c->mipstatus != TRNS_MIP_OPTIMAL || !c->mipsolAvail) {
        e->status = 3;
        return 0;
      }
      std::vector<char> bits;
      for (int j : cols.bins) bits.push_back(c->mipx[j] > 0.5);
      std::vector<double> wvals;
      for (int j : cols.wide) wvals.push_back((double)std::llround(c->mipx[j]));
      std::vector<long long> values;
      for (int j : keys) values.push_back(std::llround(trns_mse_identity(p->m, j, c->mipx[j])));
      std::vector<double> x(c->mipx.begin(), c->mipx.begin() + p->m.ncols);
      ++e->found;
      int rc = offer(x, c->mipobj, values);
      if (rc == 1) {
        e->status = 2;
        return 0;
      }
      if (rc) return rc;
      if (e->maxsols > 0 && e->found >= e->maxsols) {
        e->status = 2;
        return 0;
      }
      if (cols.bins.empty() && cols.wide.empty()) {
        e->status = 1;  /* a single assignment: nothing else to enumerate */
        return 0;
      }
      if (int rc2 = trns_mse_exclude(c, p, cols.bins, bits, cols.wide, wvals, &ind))
        return trns_fail(p, rc2, "%s", c->lastmsg.c_str());
    }
  }
};
}  // namespace

static int trns_mse_prepare(TRNSprob c, TRNSprob p, TrnsMseColumns *cols) {
  if (int rc = trns_mse_build(c, p, cols)) return rc;
  c->stopOwner = p;  /* TRNSinterrupt of the problem stops the copy's searches */
  for (int k = 0; k < TRNS_CBK_COUNT; ++k)
    if (k != TRNS_CBK_MESSAGE) c->cbs[k].clear();
  /* every search must end at the exact optimum for the order to hold */
  TRNSsetdblcontrol(c, TRNS_MIPRELSTOP, 0.0);
  TRNSsetdblcontrol(c, TRNS_MIPABSSTOP, 0.0);
  return 0;
}

extern "C" TRNS_API int TRNS_mse_opt(TRNSmse e, TRNSprob p, TRNSmsp s, TRNSmsecull cull,
                                     void *data, int *maxsol) {
  TRNS_MSE_CHECK(e);
  TRNS_CHECK(p);
  if (!trns_msp_live(s)) return trns_mse_fail(e, TRNS_ERR_HANDLE, "invalid pool handle");
  if (s->attached != p) return trns_mse_fail(e, TRNS_ERR_ARG, "the pool is not attached to the problem");
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  TrnsMseRun r{e, p, nullptr, s, cull, data, maxsol, {}, {}, {}};
  if (int rc = trns_mse_columns(p, &r.cols)) return rc;
  r.keys = r.cols.bins;
  for (const std::vector<int> *v : {&r.cols.ints, &r.cols.lots, &r.cols.wide})
    r.keys.insert(r.keys.end(), v->begin(), v->end());
  e->sols.clear();
  e->found = 0;
  e->status = 0;
  e->sense = p->sense;
  e->pool = s;
  if (int rc = TRNScreateprob(&r.c)) return rc;
  int rc = trns_mse_prepare(r.c, p, &r.cols);
  if (rc == 0) {
    p->busy = true;
    p->stopRequest.store(0);
    trns_clear_results(p);
    rc = trns_guard(p, [&] { return r.run(); });
    p->busy = false;
  }
  r.c->cbs[TRNS_CBK_MESSAGE].clear();
  TRNSdestroyprob(r.c);
  if (rc) return rc;
  p->nodes = r.nodes;
  p->mipsols = e->found;
  trns_mse_sync(e);
  trns_mse_message(e, 1, "enumeration: " + std::to_string(e->found) + " solutions found, " +
                             std::to_string(e->sols.size()) + " held");
  return 0;
}

extern "C" TRNS_API int TRNS_mse_minim(TRNSmse e, TRNSprob p, TRNSmsp s, TRNSmsecull cull,
                                       void *data, int *maxsol) {
  TRNS_CHECK(p);
  if (int rc = TRNSchgobjsense(p, 1)) return rc;
  return TRNS_mse_opt(e, p, s, cull, data, maxsol);
}

extern "C" TRNS_API int TRNS_mse_maxim(TRNSmse e, TRNSprob p, TRNSmsp s, TRNSmsecull cull,
                                       void *data, int *maxsol) {
  TRNS_CHECK(p);
  if (int rc = TRNSchgobjsense(p, -1)) return rc;
  return TRNS_mse_opt(e, p, s, cull, data, maxsol);
}
