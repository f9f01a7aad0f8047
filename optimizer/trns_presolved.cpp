/* trns_presolved.cpp: the presolved form of a problem, shown to the
 * presolve callback. The solves presolve inside CLP and end in the
 * problem's numbering, so nothing of their presolve stays; to show the
 * callback what presolve makes of the problem, CLP's presolve runs once
 * more on a model of the loaded matrix, with the settings of CLP's own
 * initial solve (feasibility tolerance 1e-8, five passes), and its
 * result is turned back into a matrix of our own. This is done only when
 * presolve handlers are registered and PRESOLVE is not 0, and the form is
 * dropped when the handlers return.
 *
 * Integer and binary columns stay integral (their bounds may be rounded
 * inwards); columns of special ordered sets and semi-continuous,
 * semi-integer and partial-integer columns are kept as they are, so that
 * the sets and entities carry over. The kept rows and columns take the
 * names, types and limits of the loaded ones they come from. Problems
 * with a quadratic objective, quadratic rows or indicator rows show their
 * loaded form: CLP's presolve knows neither. While the form is shown the
 * results of the loaded problem (solutions, basis, barrier iterate,
 * ranging), which are in its numbering, are set aside. */
#include "trns_indic.h"
#include "trns_internal.h"

#include "ClpPresolve.hpp"
#include "ClpSimplex.hpp"
#include "ClpSolve.hpp"
#include "CoinFinite.hpp"
#include "CoinMessageHandler.hpp"

#include <algorithm>
#include <memory>
#include <utility>

static double trns_from_coin(double v) {
  if (v >= TRNS_INF) return TRNS_INF;
  if (v <= -TRNS_INF) return -TRNS_INF;
  return v;
}

/* The row type, right-hand side and range of the bounds lo..up. */
static void trns_row_of_bounds(double lo, double up, char *type, double *rhs, double *range) {
  bool nolo = lo <= -TRNS_INF, noup = up >= TRNS_INF;
  *range = 0;
  if (nolo && noup) {
    *type = 'N';
    *rhs = 0;
  } else if (nolo) {
    *type = 'L';
    *rhs = up;
  } else if (noup) {
    *type = 'G';
    *rhs = lo;
  } else if (lo == up) {
    *type = 'E';
    *rhs = up;
  } else {
    *type = 'R';
    *rhs = up;
    *range = up - lo;
  }
}

bool trns_presolved_form(TRNSprob p, TrnsMatrix *out) {
  const TrnsMatrix &m = p->m;
  if (!m.qval.empty() || !m.qcrow.empty() || trns_indic_count(p) > 0) return false;
  if (m.ncols == 0) return false;
  /* destroyed after the models that print through it */
  CoinMessageHandler quiet;
  quiet.setLogLevel(0);
  std::unique_ptr<ClpSimplex> lp(trns_new_clp(m, p->sense, &quiet));
  lp->setLogLevel(0);
  std::vector<char> keep(m.ncols, 0);
  for (int j = 0; j < m.ncols; ++j) {
    char t = j < (int)m.coltype.size() ? m.coltype[j] : 'C';
    if (t == 'I' || t == 'B') lp->setInteger(j);
    if (t == 'S' || t == 'R' || t == 'P') keep[j] = 1;
  }
  for (int c : m.setcol) keep[c] = 1;
  /* any kept column makes presolve careful everywhere: none unless needed */
  bool anyKept = std::find(keep.begin(), keep.end(), 1) != keep.end();
  /* the presolve of CLP's initial solve with trns's LP options */
  ClpSolve opts;
  ClpPresolve pre;
  pre.setSubstitution(opts.substitution());
  if (opts.presolveActions() & 0xffffff) pre.setPresolveActions(opts.presolveActions());
  std::unique_ptr<ClpSimplex> pm(
      pre.presolvedModel(*lp, 1e-8, true, 5, true, false, nullptr, anyKept ? keep.data() : nullptr));
  if (!pm) return false;  /* presolve proved the problem infeasible or unbounded */
  int nr = pm->numberRows(), nc = pm->numberColumns();
  const int *orow = pre.originalRows(), *ocol = pre.originalColumns();
  TrnsMatrix r;
  r.nrows = nr;
  r.ncols = nc;
  r.rowtype.resize(nr);
  r.rhs.resize(nr);
  r.range.resize(nr);
  for (int i = 0; i < nr; ++i)
    trns_row_of_bounds(trns_from_coin(pm->rowLower()[i]), trns_from_coin(pm->rowUpper()[i]),
                       &r.rowtype[i], &r.rhs[i], &r.range[i]);
  r.obj.assign(pm->objective(), pm->objective() + nc);
  r.lb.resize(nc);
  r.ub.resize(nc);
  for (int j = 0; j < nc; ++j) {
    r.lb[j] = trns_from_coin(pm->columnLower()[j]);
    r.ub[j] = trns_from_coin(pm->columnUpper()[j]);
  }
  /* the constant of the columns presolve fixed: CLP's objective is
   * c.x - offset, ours c.x - objrhs */
  r.objrhs = m.objrhs + pm->objectiveOffset();
  const CoinPackedMatrix *a = pm->matrix();
  const CoinBigIndex *st = a->getVectorStarts();
  const int *len = a->getVectorLengths();
  r.start.assign(1, 0);
  std::vector<std::pair<int, double>> col;
  for (int j = 0; j < nc; ++j) {
    col.clear();
    for (CoinBigIndex k = st[j]; k < st[j] + len[j]; ++k)
      if (a->getElements()[k] != 0) col.emplace_back(a->getIndices()[k], a->getElements()[k]);
    std::sort(col.begin(), col.end());
    for (const auto &e : col) {
      r.index.push_back(e.first);
      r.value.push_back(e.second);
    }
    r.start.push_back((int)r.index.size());
  }
  r.coltype.resize(nc);
  r.collimit.resize(nc);
  std::vector<int> newcol(m.ncols, -1);
  for (int j = 0; j < nc; ++j) {
    int o = ocol[j];
    newcol[o] = j;
    r.coltype[j] = o < (int)m.coltype.size() ? m.coltype[o] : 'C';
    r.collimit[j] = o < (int)m.collimit.size() ? m.collimit[o] : 0.0;
  }
  if ((int)m.rownames.size() == m.nrows && m.nrows > 0) {
    r.rownames.resize(nr);
    for (int i = 0; i < nr; ++i) r.rownames[i] = m.rownames[orow[i]];
  }
  if ((int)m.colnames.size() == m.ncols) {
    r.colnames.resize(nc);
    for (int j = 0; j < nc; ++j) r.colnames[j] = m.colnames[ocol[j]];
  }
  r.settype = m.settype;
  r.setstart = m.setstart;
  r.setref = m.setref;
  r.setnames = m.setnames;
  r.setcol.resize(m.setcol.size());
  for (size_t k = 0; k < m.setcol.size(); ++k) {
    r.setcol[k] = newcol[m.setcol[k]];
    if (r.setcol[k] < 0) return false;  /* a kept column was removed after all */
  }
  for (int j = 0; j < m.ncols; ++j)
    if (keep[j] && newcol[j] < 0) return false;
  *out = std::move(r);
  return true;
}

TrnsPresolvedView::TrnsPresolvedView(TRNSprob p) : p_(p) {
  TrnsMatrix form;
  try {
    if (!trns_presolved_form(p, &form)) return;
  } catch (...) {
    return;  /* no presolved form: the callback sees the loaded problem */
  }
  {
    std::lock_guard<std::mutex> hold(p->rowcopy.build);
    TrnsRowCopy &rc = p->rowcopy;
    rowsValid_ = rc.valid;
    rowStart_.swap(rc.start);
    rowIndex_.swap(rc.index);
    rowValue_.swap(rc.value);
    rc.valid = false;
  }
  loaded_ = std::move(p->m);
  p->m = std::move(form);
  p->original = &loaded_;
  trns_swap_results(p);
  shown_ = true;
}

/* Swaps the loaded problem's results with the view's (empty) ones. */
void TrnsPresolvedView::trns_swap_results(TRNSprob p) {
  std::swap(lpsol_, p->lpsolAvail);
  std::swap(mipsol_, p->mipsolAvail);
  std::swap(bar_, p->barAvail);
  std::swap(basis_, p->haveBasis);
  lpx_.swap(p->lpx);
  lpslack_.swap(p->lpslack);
  lpdual_.swap(p->lpdual);
  lpdj_.swap(p->lpdj);
  mipx_.swap(p->mipx);
  barx_.swap(p->barx);
  barslack_.swap(p->barslack);
  bardual_.swap(p->bardual);
  bardj_.swap(p->bardj);
  std::swap(ranges_, p->ranges);
}

TrnsPresolvedView::~TrnsPresolvedView() {
  if (!shown_) return;
  p_->m = std::move(loaded_);
  p_->original = nullptr;
  trns_swap_results(p_);
  std::lock_guard<std::mutex> hold(p_->rowcopy.build);
  TrnsRowCopy &rc = p_->rowcopy;
  rc.valid = rowsValid_;
  rc.start.swap(rowStart_);
  rc.index.swap(rowIndex_);
  rc.value.swap(rowValue_);
}
