/* trns_repair.cpp: weighted infeasibility repair. Row limits and column
 * bounds get preferences: a positive preference w lets that side be
 * violated at the cost 1/w per unit, zero (or less) keeps it hard. The
 * first phase finds the least weighted violation v on a relaxed copy of
 * the problem (elastic columns on the rows; bounds that may move become
 * rows of their own with an elastic column); the optional second phase
 * keeps the weighted violation within (1 + delta) v and optimises the
 * problem's own objective. The relaxed copy is solved as a problem of its
 * own (a MIP search when the problem has entities and the search is
 * asked for); its solution becomes the problem's solution, with the slacks
 * of the problem's rows, so that violations show as negative slacks or
 * columns outside their bounds. The problem's matrix is not changed.
 * Repair status: 0 repaired, 1 the preferences allow no repair, 2 the
 * second phase is unbounded (the first phase's solution is kept), 3 a
 * solve stopped or failed. Bounds of semi-continuous and partial-integer
 * columns are never relaxed, nor those of an indicator row's binary; the
 * relaxed copy keeps the indicator rows, which hold only while on. */
#include "trns_analysis.h"
#include "trns_indic.h"
#include "trns_revise.h"

#include <cmath>
#include <cstdio>

struct TrnsRepairPrefs {
  const double *lrp, *grp, *lbp, *ubp;  /* preferences, null: none */
  const double *lrb, *grb, *lbb, *ubb;  /* largest violations, null: none */
  double clrp = 0, cgrp = 0, clbp = 0, cubp = 0;  /* constants when no vector */
  bool constants = false;
  bool phase2 = true, global = true;
  double delta = 0;
  TRNScbrepair cb = nullptr;  /* called around the first phase's solve */
  void *cbdata = nullptr;
};

static double trns_pref(const TrnsRepairPrefs &w, const double *v, double c, int k) {
  double x = w.constants ? c : v ? v[k] : 0.0;
  return x > 0 && std::isfinite(x) ? x : 0.0;
}

static double trns_max_violation(const double *v, int k) {
  return v && v[k] > 0 ? v[k] : TRNS_INF;
}

/* The relaxed copy: elastic columns follow the problem's columns. */
struct TrnsRelaxed {
  TrnsMatrix m;
  std::vector<double> cost;  /* weight of each elastic column, by column */
  int ncols0 = 0;
};

static void trns_add_elastic(TrnsRelaxed &rx, int row, double coef, double pref, double maxv) {
  TrnsMatrix &m = rx.m;
  m.index.push_back(row);
  m.value.push_back(coef);
  m.start.push_back((int)m.index.size());
  m.obj.push_back(0.0);
  m.lb.push_back(0.0);
  m.ub.push_back(maxv);
  m.coltype.push_back('C');
  m.collimit.push_back(0.0);
  rx.cost.push_back(1.0 / pref);
  ++m.ncols;
}

static int trns_add_bound_row(TrnsMatrix &m, int j, char type, double rhs) {
  int r = m.nrows++;
  m.rowtype.push_back(type);
  m.rhs.push_back(rhs);
  m.range.push_back(0.0);
  /* the column's entries stay sorted by row: the new row is the last */
  m.index.insert(m.index.begin() + m.start[j + 1], r);
  m.value.insert(m.value.begin() + m.start[j + 1], 1.0);
  for (int k = j + 1; k <= m.ncols; ++k) ++m.start[k];
  return r;
}

static bool trns_bound_relaxable(char coltype) {
  return coltype == 'C' || coltype == 'I' || coltype == 'B';
}

/* Rows of the bounds that may move, before any elastic column exists. */
static void trns_relax_bounds(const TRNSprob p, TrnsRelaxed &rx, const TrnsRepairPrefs &w,
                              std::vector<int> *lorow, std::vector<int> *uprow) {
  TrnsMatrix &m = rx.m;
  int n = m.ncols;
  lorow->assign(n, -1);
  uprow->assign(n, -1);
  std::vector<char> indicator(n, 0);
  for (int j : trns_indic_cols(p)) indicator[j] = 1;
  for (int j = 0; j < n; ++j) {
    if (!trns_bound_relaxable(m.coltype[j]) || indicator[j]) continue;
    if (m.lb[j] > -TRNS_INF && trns_pref(w, w.lbp, w.clbp, j) > 0) {
      (*lorow)[j] = trns_add_bound_row(m, j, 'G', m.lb[j]);
      m.lb[j] = -TRNS_INF;
    }
    if (m.ub[j] < TRNS_INF && trns_pref(w, w.ubp, w.cubp, j) > 0) {
      (*uprow)[j] = trns_add_bound_row(m, j, 'L', m.ub[j]);
      m.ub[j] = TRNS_INF;
    }
    if (m.coltype[j] == 'B' && ((*lorow)[j] >= 0 || (*uprow)[j] >= 0)) {
      m.coltype[j] = 'I';
      if ((*lorow)[j] < 0) m.lb[j] = 0;
      if ((*uprow)[j] < 0) m.ub[j] = 1;
    }
  }
}

static void trns_relax_build(const TRNSprob p, const TrnsRepairPrefs &w, TrnsRelaxed *rx) {
  rx->m = p->m;
  TrnsMatrix &m = rx->m;
  m.rownames.clear();  /* the relaxed copy needs no names */
  m.colnames.clear();
  m.setnames.clear();
  rx->ncols0 = m.ncols;
  int nrows0 = m.nrows;
  if ((int)m.range.size() != m.nrows) m.range.resize(m.nrows, 0.0);
  std::vector<int> lorow, uprow;
  trns_relax_bounds(p, *rx, w, &lorow, &uprow);
  rx->cost.assign(rx->ncols0, 0.0);
  for (int r = 0; r < nrows0; ++r) {
    char t = m.rowtype[r];
    double gp = trns_pref(w, w.grp, w.cgrp, r), lp = trns_pref(w, w.lrp, w.clrp, r);
    if ((t == 'G' || t == 'E' || t == 'R') && gp > 0)
      trns_add_elastic(*rx, r, 1.0, gp, trns_max_violation(w.grb, r));
    if ((t == 'L' || t == 'E' || t == 'R') && lp > 0)
      trns_add_elastic(*rx, r, -1.0, lp, trns_max_violation(w.lrb, r));
  }
  for (int j = 0; j < rx->ncols0; ++j) {
    if (lorow[j] >= 0)
      trns_add_elastic(*rx, lorow[j], 1.0, trns_pref(w, w.lbp, w.clbp, j),
                       trns_max_violation(w.lbb, j));
    if (uprow[j] >= 0)
      trns_add_elastic(*rx, uprow[j], -1.0, trns_pref(w, w.ubp, w.cubp, j),
                       trns_max_violation(w.ubb, j));
  }
}

/* A quiet problem of its own holding the matrix, with p's controls and
 * indicator rows (the relaxed copy's rows and columns begin with p's). */
static TRNSprob trns_repair_prob(TRNSprob p, TrnsMatrix m, int sense) {
  TRNSprob q = nullptr;
  if (TRNScreateprob(&q)) return nullptr;
  q->controls = p->controls;
  TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
  if (trns_load_matrix(q, m) || TRNSchgobjsense(q, sense)) {
    TRNSdestroyprob(q);
    return nullptr;
  }
  trns_indic_copy(q, p);
  return q;
}

static bool trns_repair_mip(const TRNSprob p, const TrnsRepairPrefs &w) {
  return w.global && (p->m.nents() > 0 || p->m.nsets() > 0);
}

/* Solves q: 0 solved, 1 infeasible, 2 unbounded, 3 stopped or failed. */
static int trns_repair_solve(TRNSprob q, bool mip) {
  if (mip) {
    if (TRNSmipoptimize(q, "")) return 3;
    switch (q->mipstatus) {
      case TRNS_MIP_OPTIMAL: return 0;
      case TRNS_MIP_INFEAS: return 1;
      case TRNS_MIP_UNBOUNDED: return 2;
      default: return 3;
    }
  }
  if (TRNSlpoptimize(q, "")) return 3;
  switch (q->lpstatus) {
    case TRNS_LP_OPTIMAL: return 0;
    case TRNS_LP_INFEAS: return 1;
    case TRNS_LP_UNBOUNDED: return 2;
    default: return 3;
  }
}

static const std::vector<double> &trns_solution_of(TRNSprob q, bool mip) {
  return mip ? q->mipx : q->lpx;
}

static std::vector<double> trns_prefix(const std::vector<double> &v, int n) {
  std::vector<double> out(n, 0.0);
  for (int k = 0; k < n && k < (int)v.size(); ++k) out[k] = v[k];
  return out;
}

/* The relaxed solution becomes p's solution, in p's rows and columns. */
static void trns_repair_take(TRNSprob p, TRNSprob q, bool mip) {
  const TrnsMatrix &m = p->m;
  const std::vector<double> &sx = trns_solution_of(q, mip);
  std::vector<double> x(sx.begin(), sx.begin() + m.ncols), act(m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  trns_clear_results(p);
  p->lpstatus = q->lpstatus;
  p->iterations = q->iterations;
  p->lpx = mip ? trns_prefix(q->lpx, m.ncols) : x;
  p->lpdj = trns_prefix(q->lpdj, m.ncols);
  p->lpdual = trns_prefix(q->lpdual, m.nrows);
  p->lpslack.resize(m.nrows);
  trns_row_slacks(p, act.data(), p->lpslack.data());
  p->lpsolAvail = q->lpsolAvail;
  p->lpobj = trns_objective_of(p, p->lpx.data());
  if (!mip) return;
  p->mipstatus = q->mipstatus;
  p->nodes = q->nodes;
  p->mipsols = q->mipsols;
  p->mipx = x;
  p->mipsolAvail = true;
  p->mipobj = trns_objective_of(p, x.data());
}

static double trns_weighted_violation(const TrnsRelaxed &rx, const std::vector<double> &x) {
  double v = 0;
  for (int j = rx.ncols0; j < rx.m.ncols; ++j) v += rx.cost[j] * x[j];
  return v;
}

/* Second phase matrix: the violation budget as one more row, the
 * problem's own objective. */
static TrnsMatrix trns_phase2_matrix(const TrnsRelaxed &rx, double budget) {
  TrnsMatrix m = rx.m;
  int r = m.nrows++;
  m.rowtype.push_back('L');
  m.rhs.push_back(budget);
  m.range.push_back(0.0);
  std::vector<int> index;
  std::vector<double> value;
  std::vector<int> start{0};
  for (int j = 0; j < m.ncols; ++j) {
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) {
      index.push_back(m.index[k]);
      value.push_back(m.value[k]);
    }
    if (j >= rx.ncols0) {
      index.push_back(r);
      value.push_back(rx.cost[j]);
    }
    start.push_back((int)index.size());
  }
  m.index.swap(index);
  m.value.swap(value);
  m.start.swap(start);
  return m;
}

static int trns_repair_run(TRNSprob p, const TrnsRepairPrefs &w, int *status) {
  TrnsRelaxed rx;
  trns_relax_build(p, w, &rx);
  bool mip = trns_repair_mip(p, w);
  TrnsMatrix m1 = rx.m;
  m1.obj = rx.cost;
  m1.qcol1.clear(); m1.qcol2.clear(); m1.qval.clear();
  m1.objrhs = 0;
  TRNSprob q1 = trns_repair_prob(p, m1, 1);
  if (!q1) return trns_fail(p, TRNS_ERR_SOLVER, "repair: the relaxed problem cannot be built");
  if (w.cb && w.cb(q1, w.cbdata, 1)) {
    *status = 3;
    TRNSdestroyprob(q1);
    return 0;
  }
  *status = trns_repair_solve(q1, mip);
  if (w.cb && w.cb(q1, w.cbdata, 2) && *status == 0) *status = 3;
  if (*status != 0) {
    if (*status == 2) *status = 3;
    TRNSdestroyprob(q1);
    return 0;
  }
  double v = trns_weighted_violation(rx, trns_solution_of(q1, mip));
  TRNSprob best = q1, q2 = nullptr;
  if (w.phase2) {
    double budget = v * (1 + w.delta) + 1e-9 * (1 + v);
    q2 = trns_repair_prob(p, trns_phase2_matrix(rx, budget), p->sense);
    int st2 = q2 ? trns_repair_solve(q2, mip) : 3;
    if (st2 == 0) best = q2;
    else *status = st2 == 2 ? 2 : 3;
  }
  trns_repair_take(p, best, mip);
  char msg[120];
  snprintf(msg, sizeof msg, "repair: least weighted violation %.10g", v);
  trns_message(p, 1, msg);
  if (q2) TRNSdestroyprob(q2);
  TRNSdestroyprob(q1);
  return 0;
}

static int trns_phase2_letter(char c, bool *phase2) {
  switch (c) {
    case 0: case 'd': case 'D': case 'o': case 'O': *phase2 = true; return 0;
    case 'f': case 'F': *phase2 = true; return 0;   /* finish on the objective, as 'o' */
    case 'n': case 'N': *phase2 = false; return 0;
    /* 'r' (relax) and 's' (satisfy): the least weighted violation only */
    case 'r': case 'R': case 's': case 'S': *phase2 = false; return 0;
    default: return -1;
  }
}

static int trns_repair_entry(TRNSprob p, int *status, TrnsRepairPrefs &w, char phase2,
                             double delta) {
  if (!status) return trns_fail(p, TRNS_ERR_ARG, "null status");
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (trns_phase2_letter(phase2, &w.phase2))
    return trns_fail(p, TRNS_ERR_ARG, "unknown repair letter '%c'", phase2);
  if (std::isnan(delta) || delta >= TRNS_INF)
    return trns_fail(p, TRNS_ERR_ARG, "invalid repair delta");
  w.delta = delta > 0 ? delta : 0;
  p->busy = true;
  int rc = trns_guard(p, [&] { return trns_repair_run(p, w, status); });
  p->busy = false;
  trns_flush_messages(p);
  return rc;
}

extern "C" TRNS_API int TRNSrepairweightedinfeasbounds(
    TRNSprob p, int *status, const double *lrp, const double *grp, const double *lbp,
    const double *ubp, const double *lrb, const double *grb, const double *lbb,
    const double *ubb, char phase2, double delta, const char *flags) {
  TRNS_CHECK(p);
  (void)flags;
  TrnsRepairPrefs w{lrp, grp, lbp, ubp, lrb, grb, lbb, ubb};
  return trns_repair_entry(p, status, w, phase2, delta);
}

/* The bounds form with a callback around the first phase's solve: phase 1
 * before it (the relaxed problem is built; a basis may be loaded into it),
 * phase 2 after it (its basis may be read). The callback gets the relaxed
 * problem and the caller's data; a non-zero answer stops the repair with
 * status 3. */
extern "C" TRNS_API int TRNSrepairweightedinfeasboundscb(
    TRNSprob p, int *status, const double *lrp, const double *grp, const double *lbp,
    const double *ubp, const double *lrb, const double *grb, const double *lbb,
    const double *ubb, char phase2, double delta, const char *flags, TRNScbrepair cb,
    void *data) {
  TRNS_CHECK(p);
  (void)flags;
  TrnsRepairPrefs w{lrp, grp, lbp, ubp, lrb, grb, lbb, ubb};
  w.cb = cb;
  w.cbdata = data;
  return trns_repair_entry(p, status, w, phase2, delta);
}

extern "C" TRNS_API int TRNSrepairweightedinfeas(TRNSprob p, int *status,
                                                 const double *lrp, const double *grp,
                                                 const double *lbp, const double *ubp,
                                                 char phase2, double delta,
                                                 const char *flags) {
  return TRNSrepairweightedinfeasbounds(p, status, lrp, grp, lbp, ubp, nullptr, nullptr,
                                        nullptr, nullptr, phase2, delta, flags);
}

extern "C" TRNS_API int TRNSrepairinfeas(TRNSprob p, int *status, char penalty,
                                         char phase2, char global, double lrp,
                                         double grp, double lbp, double ubp,
                                         double delta) {
  TRNS_CHECK(p);
  if (penalty != 'c' && penalty != 'C')
    return trns_fail(p, TRNS_ERR_ARG, "unknown repair penalty letter '%c'", penalty);
  if (global != 'g' && global != 'G' && global != 'l' && global != 'L')
    return trns_fail(p, TRNS_ERR_ARG, "unknown repair search letter '%c'", global);
  if (phase2 != 'o' && phase2 != 'O' && phase2 != 'n' && phase2 != 'N')
    return trns_fail(p, TRNS_ERR_ARG, "unknown repair letter '%c'", phase2);
  TrnsRepairPrefs w{nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr};
  w.constants = true;
  w.clrp = lrp; w.cgrp = grp; w.clbp = lbp; w.cubp = ubp;
  w.global = global == 'g' || global == 'G';
  return trns_repair_entry(p, status, w, phase2, delta);
}
