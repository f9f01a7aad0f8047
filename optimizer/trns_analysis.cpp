/* trns_analysis.cpp: the CLP models that the analyses build for
 * themselves: the matrix under given limits, and its elastic form whose
 * optimum measures (and whose multipliers prove) infeasibility. */
#include "trns_analysis.h"
#include "trns_indic.h"

#include "ClpSimplex.hpp"
#include "CoinFinite.hpp"

#include <cmath>

void trns_analysis_drop(TRNSprob p) {
  trns_iis_drop(p);
  trns_ranges_drop(p);
}

// Strict comparisons make both COIN_DBL_MAX values count as infinite, and a NaN too, since every
// comparison with it is false.
bool trns_finite(double v) { return v > -COIN_DBL_MAX && v < COIN_DBL_MAX; }

// Any bound at or beyond TRNS_INF in size becomes CLP's infinity, so trns_finite can later
// recognise it by comparing with COIN_DBL_MAX alone.
static double trns_clp_inf(double v) {
  if (v >= TRNS_INF) return COIN_DBL_MAX;
  if (v <= -TRNS_INF) return -COIN_DBL_MAX;
  return v;
}

void trns_limits_of(const TrnsMatrix &m, TrnsLimits *l) {
  l->rlo.resize(m.nrows);
  l->rup.resize(m.nrows);
  for (int r = 0; r < m.nrows; ++r) trns_row_bounds(m, r, &l->rlo[r], &l->rup[r]);
  l->clo.resize(m.ncols);
  l->cup.resize(m.ncols);
  for (int j = 0; j < m.ncols; ++j) {
    l->clo[j] = trns_clp_inf(m.lb[j]);
    l->cup[j] = trns_clp_inf(m.ub[j]);
  }
}

void trns_relaxation_limits(const TRNSprob p, TrnsLimits *l) {
  trns_limits_of(p->m, l);
  // This must follow trns_limits_of, which fills every row and would overwrite the freed limits.
  for (int r : trns_indic_rows(p)) {
    l->rlo[r] = -COIN_DBL_MAX;
    l->rup[r] = COIN_DBL_MAX;
  }
}

double trns_feastol(TRNSprob p) {
  double t = trns_dctl(p, TRNS_FEASTOL);
  return t > 0 ? t : 1e-6;
}

static ClpSimplex *trns_clp_quiet(TRNSprob p) {
  ClpSimplex *lp = new ClpSimplex();
  lp->setLogLevel(0);
  lp->messageHandler()->setLogLevel(0);
  lp->setPrimalTolerance(trns_feastol(p));
  double opt = trns_dctl(p, TRNS_OPTIMALITYTOL);
  if (opt > 0) lp->setDualTolerance(opt);
  return lp;
}

// The model is allocated here and handed over, so the caller must delete it.
ClpSimplex *trns_clp_model(TRNSprob p, const TrnsMatrix &m, const TrnsLimits &l,
                           const double *obj) {
  ClpSimplex *lp = trns_clp_quiet(p);
  std::vector<CoinBigIndex> start(m.start.begin(), m.start.end());
  // With no columns the start array may be empty, yet CLP still needs the closing entry, one more
  // than the number of columns.
  if (start.empty()) start.push_back(0);
  std::vector<double> zero(m.ncols, 0.0);
  lp->loadProblem(m.ncols, m.nrows, start.data(), m.index.data(), m.value.data(),
                  l.clo.data(), l.cup.data(), obj ? obj : zero.data(), l.rlo.data(),
                  l.rup.data());
  return lp;
}

int trns_clp_solve(ClpSimplex *lp) {
  lp->dual();
  // An infeasible or unbounded verdict with a nonzero secondary status is not accepted at once:
  // the primal simplex runs again from an all-slack basis, and its status is the one reported.
  if (lp->status() > 2 || (lp->status() != 0 && lp->secondaryStatus() != 0)) {
    lp->allSlackBasis(true);
    lp->primal();
  }
  switch (lp->status()) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    default: return -1;
  }
}

/* Column-major build of the elastic model: the structural columns first,
 * free when the bounds are elastic, then one elastic column per finite
 * limit. */
struct TrnsElasticBuild {
  std::vector<CoinBigIndex> start{0};
  std::vector<int> index;
  std::vector<double> value, clo, cup, obj, rlo, rup;
  // Closes the column whose entries were just added, so entry() calls must come first. Two entries
  // followed by column() turn start from {0} into {0, 2}.
  void column(double lo, double up, double cost) {
    start.push_back((CoinBigIndex)index.size());
    clo.push_back(lo);
    cup.push_back(up);
    obj.push_back(cost);
  }
  void entry(int row, double v) {
    index.push_back(row);
    value.push_back(v);
  }
};

static void trns_elastic_columns(const TrnsMatrix &m, const TrnsLimits &l,
                                 bool elasticBounds, const std::vector<int> &boundRow,
                                 const std::vector<int> &upperRow, TrnsElasticBuild &b) {
  for (int j = 0; j < m.ncols; ++j) {
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) b.entry(m.index[k], m.value[k]);
    if (elasticBounds && boundRow[j] >= 0) b.entry(boundRow[j], 1.0);
    if (elasticBounds && upperRow[j] >= 0) b.entry(upperRow[j], 1.0);
    // With elastic bounds the limits live in rows, so the column itself must be free; keeping its
    // bounds would stop them from being violated.
    if (elasticBounds) b.column(-COIN_DBL_MAX, COIN_DBL_MAX, 0.0);
    else b.column(l.clo[j], l.cup[j], 0.0);
  }
  // Counts the bound rows appended by trns_elastic_solve as well, so they get elastic columns just
  // like matrix rows.
  int nrows = (int)b.rlo.size();
  for (int r = 0; r < nrows; ++r) {
    // The +1 column lifts the row activity up to its lower limit, and the -1 column below pulls it
    // down to its upper one. A row limited on both sides gets both, a free row neither.
    if (trns_finite(b.rlo[r])) {
      b.entry(r, 1.0);
      b.column(0.0, COIN_DBL_MAX, 1.0);
    }
    if (trns_finite(b.rup[r])) {
      b.entry(r, -1.0);
      b.column(0.0, COIN_DBL_MAX, 1.0);
    }
  }
}

int trns_elastic_solve(TRNSprob p, const TrnsMatrix &m, const TrnsLimits &l,
                       bool elasticBounds, TrnsElastic *out) {
  TrnsElasticBuild b;
  b.rlo = l.rlo;
  b.rup = l.rup;
  std::vector<int> boundRow(m.ncols, -1), upperRow(m.ncols, -1);
  if (elasticBounds)
    for (int j = 0; j < m.ncols; ++j)
      if (trns_finite(l.clo[j]) || trns_finite(l.cup[j])) {
        boundRow[j] = (int)b.rlo.size();
        // No activity fits a single row whose lower limit exceeds its upper, whatever the elastic
        // columns do. For bounds 3 and 1 the rows are x + s >= 3 and x - t <= 1, whose least cost
        // s + t is 2.
        bool split = l.clo[j] > l.cup[j];
        b.rlo.push_back(l.clo[j]);
        b.rup.push_back(split ? COIN_DBL_MAX : l.cup[j]);
        if (split) {
          upperRow[j] = (int)b.rlo.size();
          b.rlo.push_back(-COIN_DBL_MAX);
          b.rup.push_back(l.cup[j]);
        }
      }
  trns_elastic_columns(m, l, elasticBounds, boundRow, upperRow, b);
  int ncols = (int)b.obj.size(), nrows = (int)b.rlo.size();
  ClpSimplex *lp = trns_clp_quiet(p);
  lp->loadProblem(ncols, nrows, b.start.data(), b.index.data(), b.value.data(),
                  b.clo.data(), b.cup.data(), b.obj.data(), b.rlo.data(), b.rup.data());
  int st = trns_clp_solve(lp);
  // On failure out is left untouched.
  if (st != 0) {
    delete lp;
    return -1;
  }
  out->total = lp->objectiveValue();
  out->violated = 0;
  const double *x = lp->primalColumnSolution(), *y = lp->dualRowSolution();
  // Elastic columns start right after the m.ncols structural ones; one counts as a violation only
  // above the feasibility tolerance.
  for (int k = m.ncols; k < ncols; ++k)
    if (x[k] > trns_feastol(p)) ++out->violated;
  // Matrix rows precede the bound rows, so their multipliers are the first m.nrows.
  out->rowmult.assign(y, y + m.nrows);
  out->colmult.assign(m.ncols, 0.0);
  out->collo.assign(m.ncols, 0.0);
  out->colup.assign(m.ncols, 0.0);
  for (int j = 0; j < m.ncols; ++j) {
    if (boundRow[j] < 0) continue;
    // An unsplit bound has one multiplier, and its sign picks the side: 0.5 gives collo 0.5 and
    // colup 0. A split one reads each side from its own row, and colmult holds their sum, which
    // can cancel to 0.
    double ylo = y[boundRow[j]], yup = upperRow[j] >= 0 ? y[upperRow[j]] : ylo;
    out->collo[j] = ylo > 0 ? ylo : 0;
    out->colup[j] = yup < 0 ? yup : 0;
    out->colmult[j] = out->collo[j] + out->colup[j];
  }
  // x and y point into the model, so it is freed only after the results have been copied.
  delete lp;
  return 0;
}
