/* trns_load.cpp: loading a problem. The arguments of the four load forms
 * are checked completely (types, index ranges, column starts) before
 * anything is replaced, then copied into the problem's own matrix; the
 * ClpSimplex that solves the LP is rebuilt from that copy. Binary columns
 * keep their bounds within 0 and 1; quadratic terms are kept with the smaller
 * column first and duplicates summed; the members of each set are kept in
 * the order of their reference values. */
#include "trns_internal.h"
#include "trns_ext.h"
#include "trns_indic.h"
#include "trns_cuts.h"

#include "ClpSimplex.hpp"
#include "CoinFinite.hpp"
#include "CoinPackedMatrix.hpp"

#include <algorithm>
#include <cmath>
#include <map>

// Turns a caller's arrays into the problem's matrix and the Clp model built from it. Each load
// form fills a fresh local TrnsMatrix in stages, first the linear part, then quadratic terms, then
// entities and sets where the form has them, and returns at the first error. trns_load_matrix then
// moves the result into the problem, drops the results, cuts and directives that went with the old
// one, and has trns_sync_lp build the new ClpSimplex. Bounds pass through the small helper here,
// because Clp has its own value for infinity.
static double trns_coin_inf(double v) {
  if (v >= TRNS_INF) return COIN_DBL_MAX;
  if (v <= -TRNS_INF) return -COIN_DBL_MAX;
  return v;
}

void trns_row_bounds(const TrnsMatrix &m, int r, double *lo, double *up) {
  double rhs = m.rhs[r];
  switch (m.rowtype[r]) {
    case 'L': *lo = -COIN_DBL_MAX; *up = trns_coin_inf(rhs); break;
    case 'G': *lo = trns_coin_inf(rhs); *up = COIN_DBL_MAX; break;
    case 'E': *lo = *up = rhs; break;
    // A range row reaches down from its right-hand side: rhs 10 with range 4 gives 6 to 10, and so
    // does range -4.
    case 'R': *up = trns_coin_inf(rhs); *lo = trns_coin_inf(rhs - std::fabs(m.range[r])); break;
    // 'N' rows, and any letter not listed above, are free on both sides.
    default: *lo = -COIN_DBL_MAX; *up = COIN_DBL_MAX; break;
  }
}

// Statuses, availability flags and solution vectors are reset together, so that no flag announces
// a solution whose vector is gone. The old vectors were sized for the old rows and columns and
// would not fit the new matrix.
void trns_clear_results(TRNSprob p) {
  p->lpstatus = TRNS_LP_UNSTARTED;
  p->mipstatus = TRNS_MIP_NOT_LOADED;
  p->lpobj = p->mipobj = p->bestbound = 0;
  p->iterations = p->nodes = p->mipsols = 0;
  p->lpsolAvail = p->mipsolAvail = false;
  p->lpx.clear(); p->lpslack.clear(); p->lpdual.clear(); p->lpdj.clear();
  p->mipx.clear();
  p->stopStatus = TRNS_STOP_NONE;
  trns_analysis_drop(p);
}

// The caller owns the returned model. The handler is only borrowed, since Clp does not delete one
// that is passed in, so it has to outlive the model.
ClpSimplex *trns_new_clp(const TrnsMatrix &m, int sense, CoinMessageHandler *handler) {
  std::vector<double> rlo(m.nrows), rup(m.nrows), lb(m.ncols), ub(m.ncols);
  for (int r = 0; r < m.nrows; ++r) trns_row_bounds(m, r, &rlo[r], &rup[r]);
  for (int j = 0; j < m.ncols; ++j) {
    lb[j] = trns_coin_inf(m.lb[j]);
    ub[j] = trns_coin_inf(m.ub[j]);
  }
  ClpSimplex *lp = new ClpSimplex();
  lp->passInMessageHandler(handler);
  std::vector<CoinBigIndex> cstart(m.start.begin(), m.start.end());
  // Clp reads one start more than there are columns, so a matrix without columns still needs the
  // single 0.
  if (cstart.empty()) cstart.push_back(0);
  lp->loadProblem(m.ncols, m.nrows, cstart.data(), m.index.data(), m.value.data(),
                  lb.data(), ub.data(), m.obj.data(), rlo.data(), rup.data());
  if (!m.qval.empty()) {
    /* CLP takes one triangle column by column, off-diagonal entries
     * standing for both halves: the same meaning as our terms. Column
     * qcol1 holds the rows qcol2 >= qcol1 (the lower triangle), the form
     * its barrier turns into the full matrix (it aborts on the other). */
    CoinPackedMatrix q(true, m.qcol2.data(), m.qcol1.data(), m.qval.data(),
                       (CoinBigIndex)m.qval.size());
    // Built from triplets, the matrix reaches only as far as the largest index in them: one term
    // on columns 0 and 1 of a five-column problem gives 2 by 2. The size is therefore set to the
    // full number of columns.
    q.setDimensions(m.ncols, m.ncols);
    lp->loadQuadraticObjective(q);
  }
  // Clp takes 1 for minimising and -1 for maximising, so sense has to follow the same convention.
  lp->setOptimizationDirection(sense);
  return lp;
}

void trns_sync_lp(TRNSprob p) {
  // The new model is complete before the old one is deleted, so an exception during the build
  // leaves p->lp pointing at a valid model.
  ClpSimplex *lp = trns_new_clp(p->m, p->sense, p->handler);
  delete p->lp;
  p->lp = lp;
  // The new model has no basis from an earlier solve. With the flag left set, trns_run_lp would
  // take the warm start instead of the initial solve with its presolve.
  p->haveBasis = false;
}

/* The members of every set in the order of their reference values (ties
 * in the order given): the order a set of type 2 takes its neighbours in,
 * which every search, start check and split reads from the positions. A
 * model hands its sets over with the members in column order. */
static void trns_sets_in_reference_order(TrnsMatrix &m) {
  std::vector<std::pair<double, int>> members;
  for (int s = 0; s < m.nsets(); ++s) {
    int b = m.setstart[s], e = m.setstart[s + 1];
    members.clear();
    for (int k = b; k < e; ++k) members.push_back({m.setref[k], m.setcol[k]});
    std::stable_sort(members.begin(), members.end(),
                     [](const std::pair<double, int> &x, const std::pair<double, int> &y) {
                       // Only the reference values are compared; the pair's own ordering would
                       // break ties by column number. References 2, 1, 1 on columns 5, 7, 3 give
                       // the order 7, 3, 5.
                       return x.first < y.first;
                     });
    for (int k = b; k < e; ++k) {
      m.setref[k] = members[k - b].first;
      m.setcol[k] = members[k - b].second;
    }
  }
}

// The error returns all come before m is changed or p->m replaced. On success the contents of m
// have been moved away, so the caller must not read it afterwards.
int trns_load_matrix(TRNSprob p, TrnsMatrix &m, int fn) {
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  std::string err;
  if (trns_check_matrix(m, &err)) return trns_fail(p, TRNS_ERR_ARG, "%s", err.c_str());
  if (int rc = trns_revise_allow(p, fn)) return rc;
  // This indexes setref and setcol through setstart, so it runs only on a matrix that has passed
  // the check above.
  trns_sets_in_reference_order(m);
  p->m = std::move(m);
  trns_rows_changed(p);
  trns_cuts_free(p);  /* stored cuts refer to the old columns */
  // A matrix may arrive without column types or limits. Any size other than ncols counts as not
  // given, and the whole vector is then filled with the default.
  if ((int)p->m.coltype.size() != p->m.ncols) p->m.coltype.assign(p->m.ncols, 'C');
  if ((int)p->m.collimit.size() != p->m.ncols) p->m.collimit.assign(p->m.ncols, 0.0);
  // trns_build_lp leaves setstart empty, so this supplies the leading 0 for the forms that load no
  // sets.
  if (p->m.setstart.empty()) p->m.setstart.push_back(0);
  p->loaded = true;
  trns_clear_results(p);
  trns_dirs_drop(p);  /* directives belong to the problem they were given for */
  trns_indic_drop(p);
  // The Clp model is built from p->m, so this has to come after the move and after the defaults
  // are filled in.
  trns_sync_lp(p);
  trns_revise_reset(p);
  return 0;
}

/* Checks the arguments shared by every load form and builds the matrix. */
static int trns_build_lp(TRNSprob p, TrnsMatrix &m, int ncol, int nrow,
                         const char *rowtype, const double *rhs,
                         const double *range, const double *obj,
                         const int *mstart, const int *mnel,
                         const int *mrwind, const double *dmatval,
                         const double *lb, const double *ub) {
  if (ncol < 0 || nrow < 0)
    return trns_fail(p, TRNS_ERR_ARG, "negative number of columns or rows");
  if (nrow > 0 && !rowtype) return trns_fail(p, TRNS_ERR_ARG, "missing row types");
  if (ncol > 0 && !mstart) return trns_fail(p, TRNS_ERR_ARG, "missing column starts");
  m.ncols = ncol;
  m.nrows = nrow;
  m.rowtype.resize(nrow);
  m.rhs.assign(nrow, 0.0);
  m.range.assign(nrow, 0.0);
  for (int r = 0; r < nrow; ++r) {
    char t = rowtype[r];
    if (t != 'N' && t != 'L' && t != 'G' && t != 'E' && t != 'R')
      return trns_fail(p, TRNS_ERR_ARG, "row %d: invalid row type '%c'", r, t);
    m.rowtype[r] = t;
    if (rhs) m.rhs[r] = rhs[r];
    if (t == 'R') {
      // Only 'R' rows read the range array, so it may be null when there are none.
      if (!range) return trns_fail(p, TRNS_ERR_ARG, "row %d: range row without ranges", r);
      m.range[r] = std::fabs(range[r]);
    }
    if (!std::isfinite(m.rhs[r]) && std::fabs(m.rhs[r]) < TRNS_INF)
      return trns_fail(p, TRNS_ERR_ARG, "row %d: invalid right-hand side", r);
  }
  m.obj.assign(ncol, 0.0);
  m.lb.assign(ncol, 0.0);
  // Without bound arrays a column runs from 0 to infinity, and without an objective array its cost
  // is 0.
  m.ub.assign(ncol, TRNS_INF);
  m.start.assign(1, 0);
  for (int j = 0; j < ncol; ++j) {
    if (obj) m.obj[j] = obj[j];
    if (lb) m.lb[j] = lb[j];
    if (ub) m.ub[j] = ub[j];
    // Infinite values pass here. A NaN has to be caught, because it fails every comparison and
    // would go through trns_coin_inf unchanged into Clp.
    if (std::isnan(m.obj[j]) || std::isnan(m.lb[j]) || std::isnan(m.ub[j]))
      return trns_fail(p, TRNS_ERR_ARG, "column %d: value is not a number", j);
    int b = mstart[j];
    // With mnel the columns may lie apart in the caller's arrays: starts 0 and 5 with counts 2 and
    // 3 read entries 0-1 and 5-7, and the copy is packed with starts 0, 2, 5. Without mnel, mstart
    // must hold ncol + 1 entries, because the last column ends at mstart[ncol].
    int e = mnel ? b + mnel[j] : mstart[j + 1];
    if (b < 0 || e < b || (mnel && mnel[j] < 0))
      return trns_fail(p, TRNS_ERR_ARG, "column %d: invalid column start", j);
    // Null element arrays are accepted as long as every column is empty.
    if (e > b && (!mrwind || !dmatval))
      return trns_fail(p, TRNS_ERR_ARG, "missing matrix elements");
    for (int k = b; k < e; ++k) {
      if (mrwind[k] < 0 || mrwind[k] >= nrow)
        return trns_fail(p, TRNS_ERR_INDEX, "column %d: row index %d out of range", j,
                         mrwind[k]);
      if (!std::isfinite(dmatval[k]))
        return trns_fail(p, TRNS_ERR_ARG, "column %d: invalid coefficient", j);
      m.index.push_back(mrwind[k]);
      m.value.push_back(dmatval[k]);
    }
    m.start.push_back((int)m.index.size());
  }
  m.coltype.assign(ncol, 'C');
  m.collimit.assign(ncol, 0.0);
  return 0;
}

static int trns_build_q(TRNSprob p, TrnsMatrix &m, int nq, const int *q1,
                        const int *q2, const double *qv) {
  if (nq < 0) return trns_fail(p, TRNS_ERR_ARG, "negative number of quadratic terms");
  if (nq > 0 && (!q1 || !q2 || !qv))
    return trns_fail(p, TRNS_ERR_ARG, "missing quadratic terms");
  // The key is (smaller column, larger column), so both orders of a pair meet in one entry, and
  // the map hands the terms back sorted by it.
  std::map<std::pair<int, int>, double> terms;
  for (int k = 0; k < nq; ++k) {
    if (q1[k] < 0 || q1[k] >= m.ncols || q2[k] < 0 || q2[k] >= m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "quadratic term %d: column out of range", k);
    if (!std::isfinite(qv[k]))
      return trns_fail(p, TRNS_ERR_ARG, "quadratic term %d: invalid coefficient", k);
    // (3, 1) with 2 and (1, 3) with 4 become the single term (1, 3) with 6, which
    // trns_objective_of counts as 6 times x1 times x3.
    terms[{std::min(q1[k], q2[k]), std::max(q1[k], q2[k])}] += qv[k];
  }
  for (auto &t : terms) {
    // Terms that cancel, such as 2 and -2 on the same pair, are left out. If none remain, qval
    // stays empty and trns_run_lp treats the problem as an LP, since it tests just that.
    if (t.second == 0) continue;
    m.qcol1.push_back(t.first.first);
    m.qcol2.push_back(t.first.second);
    m.qval.push_back(t.second);
  }
  return 0;
}

static int trns_build_global(TRNSprob p, TrnsMatrix &m, int nent, int nsets,
                             const char *enttype, const int *entcol,
                             const double *limit, const char *settype,
                             const int *setstart, const int *setcol,
                             const double *refval) {
  if (nent < 0 || nsets < 0)
    return trns_fail(p, TRNS_ERR_ARG, "negative number of entities or sets");
  if (nent > 0 && (!enttype || !entcol))
    return trns_fail(p, TRNS_ERR_ARG, "missing entity types or columns");
  for (int k = 0; k < nent; ++k) {
    char t = enttype[k];
    int j = entcol[k];
    if (j < 0 || j >= m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "entity %d: column %d out of range", k, j);
    if (t != 'I' && t != 'B' && t != 'S' && t != 'R' && t != 'P')
      return trns_fail(p, TRNS_ERR_ARG, "entity %d: invalid type '%c'", k, t);
    // Columns not listed keep the 'C' set by trns_build_lp; a column listed twice takes the type
    // of its last entry.
    m.coltype[j] = t;
    /* A binary column keeps what its bounds leave of 0..1: a fixed or
     * one-sided binary stays so, and one left without 0 or 1 makes the
     * problem infeasible instead of being widened again. */
    if (t == 'B') {
      // Bounds of 0 to infinity become 0 to 1, 1 to 1 stays as it is, and 2 to 5 becomes 2 to 1,
      // an empty range.
      m.lb[j] = std::max(m.lb[j], 0.0);
      m.ub[j] = std::min(m.ub[j], 1.0);
    }
    if (t == 'S' || t == 'R' || t == 'P') {
      // The limit array may be null while no entity has one of these three types; entries
      // belonging to 'I' and 'B' are not read.
      if (!limit) return trns_fail(p, TRNS_ERR_ARG, "entity %d: missing limit", k);
      m.collimit[j] = limit[k];
    }
  }
  if (nsets > 0 && (!settype || !setstart || !setcol))
    return trns_fail(p, TRNS_ERR_ARG, "missing set description");
  m.setstart.assign(1, 0);
  for (int s = 0; s < nsets; ++s) {
    if (settype[s] != '1' && settype[s] != '2')
      return trns_fail(p, TRNS_ERR_ARG, "set %d: invalid type '%c'", s, settype[s]);
    // setstart must hold nsets + 1 entries, since the last set ends at setstart[nsets].
    int b = setstart[s], e = setstart[s + 1];
    if (b < 0 || e < b) return trns_fail(p, TRNS_ERR_ARG, "set %d: invalid start", s);
    for (int k = b; k < e; ++k) {
      if (setcol[k] < 0 || setcol[k] >= m.ncols)
        return trns_fail(p, TRNS_ERR_INDEX, "set %d: column %d out of range", s, setcol[k]);
      m.setcol.push_back(setcol[k]);
      // Without reference values the members are numbered 1, 2, 3 anew in each set: in a set
      // starting at entry 4, entry 6 gets 3. These values rise, so the later sort keeps the
      // caller's order.
      m.setref.push_back(refval ? refval[k] : (double)(k - b + 1));
    }
    m.settype.push_back(settype[s]);
    m.setstart.push_back((int)m.setcol.size());
  }
  return 0;
}

static int trns_finish_load(TRNSprob p, const char *name, TrnsMatrix &m) {
  int rc = trns_load_matrix(p, m);
  // The name changes only after a successful load, and a null or empty name leaves the earlier one
  // in place.
  if (!rc && name && *name) p->name = name;
  return rc;
}

extern "C" TRNS_API int TRNSloadlp(TRNSprob p, const char *name, int ncol,
                                   int nrow, const char *rowtype,
                                   const double *rhs, const double *range,
                                   const double *obj, const int *mstart,
                                   const int *mnel, const int *mrwind,
                                   const double *dmatval, const double *lb,
                                   const double *ub) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    TrnsMatrix m;
    int rc = trns_build_lp(p, m, ncol, nrow, rowtype, rhs, range, obj, mstart, mnel,
                           mrwind, dmatval, lb, ub);
    return rc ? rc : trns_finish_load(p, name, m);
  });
}

/* An empty problem in place of the loaded one (no rows, no columns). */
extern "C" TRNS_API int TRNSunloadprob(TRNSprob p) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    TrnsMatrix m;
    // All the arrays may be null here, because trns_build_lp asks for them only when there are
    // rows, columns or elements.
    int rc = trns_build_lp(p, m, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr);
    return rc ? rc : trns_load_matrix(p, m);
  });
}

extern "C" TRNS_API int TRNSloadqp(TRNSprob p, const char *name, int ncol,
                                   int nrow, const char *rowtype,
                                   const double *rhs, const double *range,
                                   const double *obj, const int *mstart,
                                   const int *mnel, const int *mrwind,
                                   const double *dmatval, const double *lb,
                                   const double *ub, int nq, const int *qcol1,
                                   const int *qcol2, const double *qval) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    TrnsMatrix m;
    int rc = trns_build_lp(p, m, ncol, nrow, rowtype, rhs, range, obj, mstart, mnel,
                           mrwind, dmatval, lb, ub);
    // The column indices are checked against m.ncols, so the linear part has to be built first.
    if (!rc) rc = trns_build_q(p, m, nq, qcol1, qcol2, qval);
    return rc ? rc : trns_finish_load(p, name, m);
  });
}

extern "C" TRNS_API int TRNSloadglobal(
    TRNSprob p, const char *name, int ncol, int nrow, const char *rowtype,
    const double *rhs, const double *range, const double *obj,
    const int *mstart, const int *mnel, const int *mrwind,
    const double *dmatval, const double *lb, const double *ub, int nent,
    int nsets, const char *enttype, const int *entcol, const double *limit,
    const char *settype, const int *setstart, const int *setcol,
    const double *refval) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    TrnsMatrix m;
    int rc = trns_build_lp(p, m, ncol, nrow, rowtype, rhs, range, obj, mstart, mnel,
                           mrwind, dmatval, lb, ub);
    // This needs the linear part as well: besides checking columns against m.ncols, it overwrites
    // the types and narrows the bounds that trns_build_lp has written.
    if (!rc)
      rc = trns_build_global(p, m, nent, nsets, enttype, entcol, limit, settype,
                             setstart, setcol, refval);
    return rc ? rc : trns_finish_load(p, name, m);
  });
}

extern "C" TRNS_API int TRNSloadqglobal(
    TRNSprob p, const char *name, int ncol, int nrow, const char *rowtype,
    const double *rhs, const double *range, const double *obj,
    const int *mstart, const int *mnel, const int *mrwind,
    const double *dmatval, const double *lb, const double *ub, int nq,
    const int *qcol1, const int *qcol2, const double *qval, int nent,
    int nsets, const char *enttype, const int *entcol, const double *limit,
    const char *settype, const int *setstart, const int *setcol,
    const double *refval) {
  TRNS_CHECK(p);
  return trns_guard(p, [&] {
    TrnsMatrix m;
    int rc = trns_build_lp(p, m, ncol, nrow, rowtype, rhs, range, obj, mstart, mnel,
                           mrwind, dmatval, lb, ub);
    // Quadratic terms come before entities and sets, so when both parts are faulty the caller is
    // told about the quadratic one.
    if (!rc) rc = trns_build_q(p, m, nq, qcol1, qcol2, qval);
    if (!rc)
      rc = trns_build_global(p, m, nent, nsets, enttype, entcol, limit, settype,
                             setstart, setcol, refval);
    return rc ? rc : trns_finish_load(p, name, m);
  });
}
