/* trns_msp.cpp: the solution pool. A pool keeps named solutions (column
 * values, the objective of the problem it was attached to when they were
 * stored, slacks on request) under identifiers 1, 2, ... that are never
 * reused. It belongs to no problem: the enumerator fills it while it is
 * attached to the problem being enumerated, and other callers (the SLP
 * library) load their own solutions into it. */
#include "trns_poolint.h"

#include "trns_internal.h"
#include "trns_textio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

// Keeps the set of live pool handles under a mutex, and the public calls that take a pool look
// their handle up there before they touch its contents. Solutions enter through one store routine,
// which applies the duplicate policy, hands out the identifier and measures the values against the
// attached problem. The other calls find a solution by identifier or name in a linear search, then
// read, delete or write it. Attaching is optional and records only a pointer, so the problem is
// checked to be live before its data are read. The mutex covers the set alone, not what a pool
// holds.
static std::mutex trns_msp_mutex;
static std::set<TRNSmsp> trns_msp_set;

// Membership is tested before the magic number is read: a handle already destroyed is no longer in
// the set, so the && stops before its memory is touched.
bool trns_msp_live(TRNSmsp s) {
  std::lock_guard<std::mutex> g(trns_msp_mutex);
  return s && trns_msp_set.count(s) && s->magic == TRNS_MSP_MAGIC;
}

// Returns from the calling function, so it fits only functions that return an int error code. The
// error goes to no problem and no message handler, as the pool that would supply one is not
// usable.
#define TRNS_MSP_CHECK(s)                                                        \
  do {                                                                           \
    if (!trns_msp_live(s)) return trns_fail(nullptr, TRNS_ERR_HANDLE, "invalid pool handle"); \
  } while (0)

void trns_msp_message(TRNSmsp s, int type, const std::string &text) {
  if (s->msg) s->msg(s, s->msgdata, nullptr, text.c_str(), type, nullptr);
}

// Reports an error twice, to the pool's handler as type 4 and to the library's error state, and
// returns what trns_fail returns. The text is passed through "%s" because it can hold a caller's
// solution name, whose percent signs must not be read as a format.
static int trns_msp_fail(TRNSmsp s, int code, const std::string &text) {
  trns_msp_message(s, 4, text);
  return trns_fail(nullptr, code, "%s", text.c_str());
}

// The pointer leads into the pool's own list, so use it before the next store or delete, which may
// move the entries. Null means that no solution has this identifier.
TrnsPoolSol *trns_msp_find(TRNSmsp s, int id) {
  for (auto &sol : s->sols)
    if (sol.id == id) return &sol;
  return nullptr;
}

extern "C" TRNS_API int TRNS_msp_create(TRNSmsp *s) {
  if (!s) return trns_fail(nullptr, TRNS_ERR_ARG, "missing pool address");
  *s = nullptr;
  if (!trns_initialised()) return trns_fail(nullptr, TRNS_ERR_NOTINIT, "library not initialised");
  // Exceptions must not leave a function with C linkage, so a failed allocation, of the pool or of
  // its set entry, becomes an error code and *s stays null.
  try {
    TRNSmsp n = new trns_msp_s;
    std::lock_guard<std::mutex> g(trns_msp_mutex);
    trns_msp_set.insert(n);
    *s = n;
  } catch (...) {
    return trns_fail(nullptr, TRNS_ERR_NOMEM, "out of memory");
  }
  return 0;
}

extern "C" TRNS_API int TRNS_msp_destroy(TRNSmsp s) {
  TRNS_MSP_CHECK(s);
  {
    // The handle leaves the set before the memory is released, so that a later call with it fails
    // the check instead of reaching a deleted object.
    std::lock_guard<std::mutex> g(trns_msp_mutex);
    trns_msp_set.erase(s);
  }
  s->magic = 0;
  delete s;
  return 0;
}

extern "C" TRNS_API int TRNS_msp_probattach(TRNSmsp s, TRNSprob p) {
  TRNS_MSP_CHECK(s);
  TRNS_CHECK(p);
  // Replaces an earlier attachment without notice. Solutions already held keep the objective and
  // slacks computed when they were stored.
  s->attached = p;
  return 0;
}

extern "C" TRNS_API int TRNS_msp_probdetach(TRNSmsp s, TRNSprob p) {
  TRNS_MSP_CHECK(s);
  // A null p detaches whatever is attached; any other p must be the attached problem.
  if (p && s->attached != p) return trns_msp_fail(s, TRNS_ERR_ARG, "problem not attached");
  s->attached = nullptr;
  return 0;
}

extern "C" TRNS_API int TRNS_msp_setcbmsghandler(TRNSmsp s, TRNSpoolmsg f, void *data) {
  TRNS_MSP_CHECK(s);
  // A null f turns messages off, since the handler is tested before each call.
  s->msg = f;
  s->msgdata = data;
  return 0;
}

extern "C" TRNS_API int TRNS_msp_setintcontrol(TRNSmsp s, int id, int v) {
  TRNS_MSP_CHECK(s);
  if (id == TRNS_MSP_DUPLICATESPOLICY) {
    if (v < 0 || v > 3) return trns_msp_fail(s, TRNS_ERR_ARG, "duplicate policy must be 0 to 3");
    // Applies to later stores only; solutions already held are not compared again.
    s->duplpol = v;
  } else if (id == TRNS_MSP_WRITESLACKS) {
    s->keepslack = v != 0;
  } else if (id == TRNS_MSP_STOREDCONTROL) {
    s->stored = v;
  } else {
    return trns_msp_fail(s, TRNS_ERR_CONTROL, "unknown pool control " + std::to_string(id));
  }
  return 0;
}

extern "C" TRNS_API int TRNS_msp_getintcontrol(TRNSmsp s, int id, int *v) {
  TRNS_MSP_CHECK(s);
  if (!v) return trns_msp_fail(s, TRNS_ERR_ARG, "missing value address");
  if (id == TRNS_MSP_DUPLICATESPOLICY) *v = s->duplpol;
  else if (id == TRNS_MSP_WRITESLACKS) *v = s->keepslack;
  else if (id == TRNS_MSP_STOREDCONTROL) *v = s->stored;
  else return trns_msp_fail(s, TRNS_ERR_CONTROL, "unknown pool control " + std::to_string(id));
  return 0;
}

extern "C" TRNS_API int TRNS_msp_getintattrib(TRNSmsp s, int id, int *v) {
  TRNS_MSP_CHECK(s);
  if (!v) return trns_msp_fail(s, TRNS_ERR_ARG, "missing value address");
  if (id != TRNS_MSP_SOLUTIONS)
    return trns_msp_fail(s, TRNS_ERR_CONTROL, "unknown pool attribute " + std::to_string(id));
  *v = (int)s->sols.size();
  return 0;
}

/* Whether column j of the attached problem (all columns continuous
 * without one) is an integer column. */
static bool trns_msp_intcol(TRNSmsp s, int j) {
  TRNSprob p = s->attached;
  // The order of the tests matters: the pool may outlive the problem, so p is checked to be live
  // before p->m is read, and j is checked against the column count because a stored solution may
  // be longer than the problem now attached.
  return p && trns_live(p) && j < p->m.ncols && strchr("IBRP", p->m.coltype[j]);
}

// Compares a held solution a with a new one b under policies 1 to 3; solutions of different
// lengths never match.
static bool trns_msp_same(TRNSmsp s, const std::vector<double> &a, const std::vector<double> &b) {
  if (a.size() != b.size()) return false;
  for (size_t j = 0; j < a.size(); ++j) {
    bool isint = trns_msp_intcol(s, (int)j);
    switch (s->duplpol) {
      case 1: if (a[j] != b[j]) return false; break;
      case 2:
        // Integer columns are compared after rounding to the nearest whole number, so 2.9999999
        // and 3.0000001 both count as 3. The tolerance for the others is relative to the held
        // value but at least 1e-6: at a[j] = 2000 it is 0.002, at 0.5 it is 1e-6.
        if (isint ? std::floor(a[j] + 0.5) != std::floor(b[j] + 0.5)
                  : std::fabs(a[j] - b[j]) > 1e-6 * std::max(1.0, std::fabs(a[j])))
          return false;
        break;
      default:
        // Policy 3 ends up here: continuous columns are ignored, so two solutions that differ only
        // in those are duplicates. Policy 0 never arrives, as the store skips the comparison for
        // it.
        if (isint && std::floor(a[j] + 0.5) != std::floor(b[j] + 0.5)) return false;
        break;
    }
  }
  return true;
}

// Adds x, or finds the first held solution that it duplicates and returns that one's identifier
// with *status 1. It checks neither the values nor whether the name is taken, and it lets
// allocation failures escape as exceptions; TRNS_msp_loadsol does all of that around it.
int trns_msp_store(TRNSmsp s, const std::vector<double> &x, const char *name, int *id, int *status) {
  *status = 0;
  if (s->duplpol > 0)
    for (const auto &sol : s->sols)
      if (trns_msp_same(s, sol.x, x)) {
        *id = sol.id;
        *status = 1;
        return 0;
      }
  TrnsPoolSol sol;
  // The counter only goes up, also across deletions, which is what keeps identifiers unique for
  // the life of the pool.
  sol.id = s->nextid++;
  sol.name = name && *name ? name : "sol_" + std::to_string(sol.id);
  sol.x = x;
  TRNSprob p = s->attached;
  // Objective and slacks are computed only when the attached problem is live, loaded and of the
  // same width; otherwise the solution is stored without them, and its empty slack list later
  // reads as "no slacks kept".
  if (p && trns_live(p) && p->loaded && (int)x.size() == p->m.ncols) {
    sol.obj = trns_objective_of(p, x.data());
    if (s->keepslack) {
      std::vector<double> act(p->m.nrows, 0.0);
      // The matrix is stored by columns, so row activities are summed up column by column: entry k
      // of column j adds value[k] * x[j] to row index[k].
      for (int j = 0; j < p->m.ncols; ++j)
        for (int k = p->m.start[j]; k < p->m.start[j + 1]; ++k)
          act[p->m.index[k]] += p->m.value[k] * x[j];
      sol.slack.resize(p->m.nrows);
      trns_row_slacks(p, act.data(), sol.slack.data());
    }
  }
  s->sols.push_back(std::move(sol));
  *id = s->sols.back().id;
  return 0;
}

extern "C" TRNS_API int TRNS_msp_loadsol(TRNSmsp s, int *id, const double *x, int ncols,
                                         const char *name, int *status) {
  TRNS_MSP_CHECK(s);
  // A null x is accepted when ncols is 0.
  if (!id || !status || ncols < 0 || (ncols > 0 && !x))
    return trns_msp_fail(s, TRNS_ERR_ARG, "invalid solution arguments");
  TRNSprob p = s->attached;
  if (p && trns_live(p) && p->loaded && ncols != p->m.ncols)
    return trns_msp_fail(s, TRNS_ERR_ARG, "solution of " + std::to_string(ncols) +
                                              " columns for a problem of " +
                                              std::to_string(p->m.ncols));
  for (int j = 0; j < ncols; ++j)
    if (!std::isfinite(x[j])) return trns_msp_fail(s, TRNS_ERR_ARG, "solution value not finite");
  if (name && *name)
    for (const auto &sol : s->sols)
      if (sol.name == name) return trns_msp_fail(s, TRNS_ERR_ARG, std::string("solution name ") + name + " taken");
  try {
    return trns_msp_store(s, std::vector<double>(x, x + ncols), name, id, status);
  } catch (...) {
    return trns_msp_fail(s, TRNS_ERR_NOMEM, "out of memory");
  }
}

extern "C" TRNS_API int TRNS_msp_delsol(TRNSmsp s, int id, int *status) {
  TRNS_MSP_CHECK(s);
  if (!status) return trns_msp_fail(s, TRNS_ERR_ARG, "missing status address");
  for (size_t k = 0; k < s->sols.size(); ++k)
    if (s->sols[k].id == id) {
      // The later entries move up, so the list stays in the order stored.
      s->sols.erase(s->sols.begin() + k);
      *status = 0;
      return 0;
    }
  *status = 1;
  return 0;
}

extern "C" TRNS_API int TRNS_msp_getsol(TRNSmsp s, int id, int *status, double *x, double *slack,
                                        int first, int last, int *n) {
  TRNS_MSP_CHECK(s);
  if (!status) return trns_msp_fail(s, TRNS_ERR_ARG, "missing status address");
  const TrnsPoolSol *sol = trns_msp_find(s, id);
  if (!sol) {
    *status = 1;
    return 0;
  }
  if (n) *n = (int)sol->x.size();
  if (x) {
    // first == last + 1 passes as an empty range, for example 0..-1, and copies nothing.
    if (first < 0 || last >= (int)sol->x.size() || first > last + 1)
      return trns_msp_fail(s, TRNS_ERR_INDEX, "columns out of range");
    std::copy(sol->x.begin() + first, sol->x.begin() + last + 1, x);
  }
  *status = 0;
  if (slack) {
    // Slacks are copied whole, whatever first and last are, so the buffer needs one value for each
    // row of the problem the solution was measured against. With status 2 x has still been filled.
    if (sol->slack.empty()) *status = 2;
    else std::copy(sol->slack.begin(), sol->slack.end(), slack);
  }
  return 0;
}

extern "C" TRNS_API int TRNS_msp_getslack(TRNSmsp s, TRNSprob p, int id, int *status,
                                          double *slack, int first, int last, int *n) {
  TRNS_MSP_CHECK(s);
  TRNS_CHECK(p);
  if (!status) return trns_msp_fail(s, TRNS_ERR_ARG, "missing status address");
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  const TrnsPoolSol *sol = trns_msp_find(s, id);
  if (!sol) {
    *status = 1;
    return 0;
  }
  int nr = p->m.nrows;
  if (n) *n = nr;
  // *n is set before this test, so the caller learns the row count even when the solution does not
  // fit.
  if ((int)sol->x.size() != p->m.ncols) {
    *status = 2;
    return 0;
  }
  if (slack && (first < 0 || last >= nr || first > last + 1))
    return trns_msp_fail(s, TRNS_ERR_INDEX, "rows out of range");
  return trns_guard(p, [&] {
    if (slack && first <= last) {
      // Computed afresh from p's current matrix, not taken from the slacks kept in the pool. All
      // rows are worked out even for a short range, because the column-wise sum reaches every row;
      // only first..last is copied out.
      std::vector<double> act(nr, 0.0), all(nr, 0.0);
      for (int j = 0; j < p->m.ncols; ++j)
        for (int k = p->m.start[j]; k < p->m.start[j + 1]; ++k)
          act[p->m.index[k]] += p->m.value[k] * sol->x[j];
      trns_row_slacks(p, act.data(), all.data());
      std::copy(all.begin() + first, all.begin() + last + 1, slack);
    }
    *status = 0;
    return 0;
  });
}

extern "C" TRNS_API int TRNS_msp_getsollist(TRNSmsp s, int *ids, int room, int *n) {
  TRNS_MSP_CHECK(s);
  if (!n) return trns_msp_fail(s, TRNS_ERR_ARG, "missing count address");
  *n = (int)s->sols.size();
  // *n is the full count even when room is smaller: with 5 solutions and room 3, three identifiers
  // are written and *n is 5. A null ids just asks for the count.
  for (int k = 0; ids && k < *n && k < room; ++k) ids[k] = s->sols[k].id;
  return 0;
}

extern "C" TRNS_API int TRNS_msp_getsolname(TRNSmsp s, int id, char *buf, int size, int *len) {
  TRNS_MSP_CHECK(s);
  const TrnsPoolSol *sol = trns_msp_find(s, id);
  if (!sol) return trns_msp_fail(s, TRNS_ERR_INDEX, "no solution " + std::to_string(id));
  // Counts the terminating zero, so "sol_12" needs 7 bytes.
  int need = (int)sol->name.size() + 1;
  if (len) *len = need;
  if (!buf) return 0;
  if (size < need) return trns_msp_fail(s, TRNS_ERR_ARG, "buffer too small");
  memcpy(buf, sol->name.c_str(), need);
  return 0;
}

extern "C" TRNS_API int TRNS_msp_findsol(TRNSmsp s, const char *name, int *id) {
  TRNS_MSP_CHECK(s);
  if (!name || !id) return trns_msp_fail(s, TRNS_ERR_ARG, "missing name or identifier address");
  *id = 0;
  // The loop runs to the end, so if two solutions share a name the one stored last is returned.
  for (const auto &sol : s->sols)
    if (sol.name == name) *id = sol.id;
  return 0;
}

extern "C" TRNS_API int TRNS_msp_writeslxsol(TRNSmsp s, int id, TRNSprob p, const char *file,
                                             const char *flags) {
  TRNS_MSP_CHECK(s);
  TRNS_CHECK(p);
  const TrnsPoolSol *sol = trns_msp_find(s, id);
  if (!sol) return trns_msp_fail(s, TRNS_ERR_INDEX, "no solution " + std::to_string(id));
  // Only the number of columns is compared, so p need not be the problem the solution was stored
  // under.
  if (!p->loaded || (int)sol->x.size() != p->m.ncols)
    return trns_fail(p, TRNS_ERR_ARG, "solution %d does not fit the problem's columns", id);
  return trns_guard(p, [&] {
    std::string path = trns_default_file(p, file, ".slx"), err;
    bool hex = flags && strchr(flags, 'x');
    if (int rc = trns_text_write(p, path, trns_format_slx(p, sol->x.data(), hex), &err))
      return trns_fail(p, rc, "%s", err.c_str());
    return 0;
  });
}
