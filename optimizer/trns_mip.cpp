/* trns_mip.cpp: the MIP search. The root LP is solved on the problem's
 * ClpSimplex as for TRNSlpoptimize; then a CBC model is built on a copy
 * of it, with the integer columns, the special ordered sets, the usual
 * cut generators and heuristics, the limits and tolerances of the
 * controls, and the problem's event handlers. The search runs on the
 * calling thread, and on CBC's threads beside it when nothing watches it
 * (trns_mippre.cpp). When nothing watches the search (no search or
 * MIP log callbacks, starts, directives or special entities), it runs on
 * CBC's preprocessed copy and the incumbent is taken back into the
 * problem's own columns (trns_mippre.cpp); so it does when only callbacks
 * that look at it watch and the preprocessed copy keeps the problem's
 * rows and columns in place or only removed columns at constants, with
 * the bridge on that copy (mapping its columns); otherwise
 * through the driver told not to preprocess, whose search model keeps
 * the problem's columns and gets the callbacks and starts, or (PRESOLVE
 * 0, special entities, directives) on a model built here on the problem
 * itself: either way every callback sees its own numbering. A search that was
 * stopped (by TRNSinterrupt, a log callback or a limit) never reports
 * optimality; TRNSglobal continues with the incumbent as a start. */
#include "trns_internal.h"
#include "trns_tree.h"
#include "trns_enginefix.h"
#include "trns_indic.h"
#include "trns_mippre.h"
#include "trns_premap.h"
#include "trns_search.h"
#include "trns_setsplit.h"

#include "CbcHeuristic.hpp"
#include "CbcHeuristicFPump.hpp"
#include "CbcHeuristicLocal.hpp"
#include "CbcHeuristicRINS.hpp"
#include "CbcModel.hpp"
#include "CbcSOS.hpp"
#include "CglClique.hpp"
#include "CglFlowCover.hpp"
#include "CglGomory.hpp"
#include "CglKnapsackCover.hpp"
#include "CglMixedIntegerRounding2.hpp"
#include "CglProbing.hpp"
#include "CglTwomir.hpp"
#include "CglZeroHalf.hpp"
#include "ClpSimplex.hpp"
#include "CoinMessageHandler.hpp"
#include "CoinWarmStartBasis.hpp"
#include "OsiClpSolverInterface.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

static bool trns_has_flag(const char *flags, char c) {
  return flags && strchr(flags, c);
}

/* The cut generators and their settings follow the cbc command line's
 * defaults. The classic generators run at the root and carry on in the
 * tree only while they pay (CBC's "if move" frequency -98); two-step MIR
 * and zero-half cuts run at the root only (-99). */
static const int TRNS_CUTS_IFMOVE = -98;
static const int TRNS_CUTS_ROOT = -99;

/* With sets, probing tightens bounds only: its row cuts make CBC's set
 * branching lose optima; where a column lacks a bound, it gives that
 * column none (trns_enginefix.cpp). */
static void trns_add_probing(CbcModel &model, bool sets) {
  CglProbing probing;
  probing.setUsingObjective(1);
  probing.setMaxPass(1);
  probing.setMaxPassRoot(1);
  probing.setMaxProbe(10);
  probing.setMaxProbeRoot(50);
  probing.setMaxLook(10);
  probing.setMaxLookRoot(10);
  probing.setMaxElements(200);
  probing.setMaxElementsRoot(300);
  probing.setRowCuts(sets ? 0 : 3);
  trns_add_probing_generator(model, probing, TRNS_CUTS_IFMOVE);
}

static void trns_add_cuts(CbcModel &model, bool sets) {
  trns_add_probing(model, sets);
  CglGomory gomory;
  gomory.setLimitAtRoot(1000);
  gomory.setLimit(50);
  model.addCutGenerator(&gomory, TRNS_CUTS_IFMOVE, "Gomory");
  CglKnapsackCover knapsack;
  model.addCutGenerator(&knapsack, TRNS_CUTS_IFMOVE, "Knapsack");
  CglClique clique(false, true);
  clique.setStarCliqueReport(false);
  clique.setRowCliqueReport(false);
  clique.setMinViolation(0.1);
  model.addCutGenerator(&clique, TRNS_CUTS_IFMOVE, "Clique");
  CglMixedIntegerRounding2 mir(1, true, 1);
  model.addCutGenerator(&mir, TRNS_CUTS_IFMOVE, "MixedIntegerRounding2");
  CglFlowCover flow;
  model.addCutGenerator(&flow, TRNS_CUTS_IFMOVE, "FlowCover");
  CglTwomir twomir;
  twomir.setMaxElements(250);
  model.addCutGenerator(&twomir, TRNS_CUTS_ROOT, "TwoMirCuts");
  CglZeroHalf zerohalf;
  model.addCutGenerator(&zerohalf, TRNS_CUTS_ROOT, "ZeroHalf");
}

static void trns_add_heuristics(CbcModel &model) {
  CbcRounding rounding(model);
  model.addHeuristic(&rounding);
  CbcHeuristicFPump pump(model);
  pump.setMaximumPasses(20);
  model.addHeuristic(&pump);
  CbcHeuristicLocal local(model);
  model.addHeuristic(&local);
  CbcHeuristicRINS rins(model);
  model.addHeuristic(&rins);
}

static void trns_add_sets(TRNSprob p, CbcModel &model) {
  const TrnsMatrix &m = p->m;
  if (m.nsets() == 0) return;
  std::vector<std::unique_ptr<CbcObject>> sets;
  std::vector<CbcObject *> objs;
  for (int s = 0; s < m.nsets(); ++s) {
    int b = m.setstart[s], n = m.setstart[s + 1] - b;
    if (n == 0) continue;  /* an empty set restricts nothing */
    sets.emplace_back(trns_sos_object(&model, n, m.setcol.data() + b, m.setref.data() + b, s,
                                      m.settype[s] == '1' ? 1 : 2));
    objs.push_back(sets.back().get());
  }
  if (!objs.empty()) model.addObjects((int)objs.size(), objs.data());
}

static double trns_mip_tolerance(TRNSprob p) {
  double tol = trns_dctl(p, TRNS_MIPTOL);
  return tol > 0 ? tol : 1e-7;  /* CBC's own default */
}

bool trns_abs_cutoff(TRNSprob p, double *cbc) {
  double ours = trns_dctl(p, TRNS_MIPABSCUTOFF);
  if (!std::isfinite(ours) || std::fabs(ours) >= 1e40) return false;
  *cbc = trns_cbc_objective(p, ours);
  return true;
}

static void trns_mip_settings(TRNSprob p, CbcModel &model) {
  int log = trns_ictl(p, TRNS_OUTPUTLOG) ? 1 : 0;
  trns_pass_search_handler(p, model);
  model.setLogLevel(log);
  model.setPrintFrequency(100);
  double tol = trns_dctl(p, TRNS_MIPTOL);
  if (tol > 0) model.setIntegerTolerance(tol);
  model.setAllowableGap(trns_dctl(p, TRNS_MIPABSSTOP));
  model.setAllowableFractionGap(trns_dctl(p, TRNS_MIPRELSTOP));
  model.setMaximumNodes(trns_ictl(p, TRNS_MAXNODE));
  double cutoff = 0;
  if (trns_abs_cutoff(p, &cutoff)) model.setCutoff(cutoff);
  int maxtime = trns_ictl(p, TRNS_MAXTIME);
  if (maxtime > 0) model.setMaximumSeconds(maxtime);
  int maxsol = trns_ictl(p, TRNS_MAXMIPSOL);
  if (maxsol > 0) model.setMaximumSolutions(maxsol);
  model.setNumberThreads(0);
}

/* The allowed values of a semi-continuous (S, R) or partial integer (P)
 * column as lot-size ranges: 0 or [limit, ub] for S and R (R is also an
 * integer column), each integer below the limit or [limit, ub] for P. */
std::vector<double> trns_lot_ranges(const TrnsMatrix &m, int j) {
  double up = std::min(m.ub[j], TRNS_INF), L = m.collimit[j];
  std::vector<double> r;
  if (m.coltype[j] == 'P') {
    for (double k = std::ceil(std::max(m.lb[j], -1e6)); k < L && k <= up; ++k) {
      r.push_back(k);
      r.push_back(k);
    }
  } else {
    r = {0, 0};
  }
  if (L <= up) {
    r.push_back(L);
    r.push_back(up);
  }
  return r;
}

bool trns_is_lot_column(const TrnsMatrix &m, int j) {
  char t = m.coltype[j];
  return (t == 'S' || t == 'R' || t == 'P') && m.collimit[j] > 0;
}

static bool trns_is_integer_column(const TrnsMatrix &m, int j) {
  return strchr("IBR", m.coltype[j]) != nullptr;
}

/* The integer range within the bounds of an integer column: the search
 * gets whole bounds, since fractional ones make it report values outside
 * them (or stop on its own checks). */
static double trns_int_lower(TRNSprob p, int j) {
  return std::ceil(p->m.lb[j] - trns_mip_tolerance(p));
}

static double trns_int_upper(TRNSprob p, int j) {
  return std::floor(p->m.ub[j] + trns_mip_tolerance(p));
}

/* True when some column has no allowed value within its bounds (a binary
 * with bounds 0.2 and 0.8, a partial integer with 1.5 and 1.8): such a
 * problem is infeasible before any search. */
static bool trns_column_without_values(TRNSprob p) {
  const TrnsMatrix &m = p->m;
  for (int j = 0; j < m.ncols; ++j) {
    if (trns_is_integer_column(m, j) && trns_int_lower(p, j) > trns_int_upper(p, j))
      return true;
    if (trns_is_lot_column(m, j)) {
      std::vector<double> r = trns_lot_ranges(m, j);
      if (r.empty() || std::max(m.lb[j], r.front()) > std::min(m.ub[j], r.back()))
        return true;
    }
  }
  return false;
}

/* The search's bounds of every lot-size column are narrowed to the span
 * of its ranges: a relaxation value outside them (a fractional lower bound
 * below the first integer of a partial integer, a negative one of a
 * semi-continuous column) would stop the search's lot-size object. */
static void trns_add_lotsizes(TRNSprob p, CbcModel &model) {
  const TrnsMatrix &m = p->m;
  std::vector<std::unique_ptr<CbcObject>> lots;
  std::vector<CbcObject *> objs;
  OsiSolverInterface *si = model.solver();
  for (int j = 0; j < m.ncols; ++j) {
    if (!trns_is_lot_column(m, j)) continue;
    std::vector<double> r = trns_lot_ranges(m, j);
    si->setColLower(j, std::max(si->getColLower()[j], r.front()));
    si->setColUpper(j, std::min(si->getColUpper()[j], r.back()));
    lots.emplace_back(trns_lotsize_object(&model, j, (int)r.size() / 2, r.data()));
    objs.push_back(lots.back().get());
  }
  if (!objs.empty()) model.addObjects((int)objs.size(), objs.data());
}

/* CBC's sets branch on the sums of their members' values, which members
 * that can be negative cancel (its search then stops on its own checks):
 * a set with such a member is refused, naming the set and the member. */
static int trns_negative_set_member(TRNSprob p) {
  const TrnsMatrix &m = p->m;
  for (int s = 0; s < m.nsets(); ++s)
    for (int k = m.setstart[s]; k < m.setstart[s + 1]; ++k)
      if (m.lb[m.setcol[k]] < 0)
        return trns_fail(p, TRNS_ERR_UNSUPPORTED,
                         "set %s: member %s may be negative; the members of a set must have "
                         "bounds of 0 or above",
                         trns_name(p, 3, s).c_str(), trns_name(p, 2, m.setcol[k]).c_str());
  return 0;
}

static int trns_unsupported_entities(TRNSprob p) {
  for (int j = 0; j < p->m.ncols; ++j)
    if (p->m.coltype[j] == 'P' && p->m.collimit[j] - std::max(p->m.lb[j], 0.0) > 10000)
      return trns_fail(p, TRNS_ERR_UNSUPPORTED,
                       "partial integer column %d: limit above 10000 integers", j);
  return trns_negative_set_member(p);
}

static void trns_take_incumbent(TRNSprob p, const double *x) {
  p->mipx.assign(x, x + p->m.ncols);
  p->mipobj = trns_objective_of(p, x);
  p->mipsolAvail = true;
}

/* The model's settings, cut generators, heuristics, event handlers, the
 * problem's sets, lot-size columns and directives. */
static void trns_setup_model(TRNSprob p, CbcModel &model) {
  p->cbc = &model;
  trns_mip_settings(p, model);
  auto *osi = dynamic_cast<OsiClpSolverInterface *>(model.solver());
  if (osi) trns_attach_lp_events(p, osi->getModelPtr());
  trns_attach_mip_events(p, &model);
  trns_add_cuts(model, p->m.nsets() > 0);
  trns_add_heuristics(model);
  model.findIntegers(false);
  trns_add_sets(p, model);
  trns_add_lotsizes(p, model);
  trns_dirs_apply(p, model);  /* branching directives */
}

/* The proven bound of a search that ended: CBC's best possible
 * objective, no worse than the incumbent, or the root LP's objective
 * when CBC has none. */
static double trns_search_bound(TRNSprob p, double b) {
  b = std::isfinite(b) && std::fabs(b) < 1e40 ? b - p->m.objrhs : p->lpobj;
  if (p->mipsolAvail) b = p->sense > 0 ? std::min(b, p->mipobj) : std::max(b, p->mipobj);
  return b;
}

/* The bound of a search that ended optimal. CBC proves its incumbent only
 * up to the gap the controls allow: it drops the nodes that lie within that
 * gap of the incumbent, and stops once its bound is within it, and then
 * reports the incumbent as its bound. So the bound is the incumbent less
 * that allowance (and no better than CBC's own), unless the objective's
 * steps (the search's cutoff increment, for an objective of integral steps)
 * are at least as large: then no better solution lies within it. */
static double trns_optimal_bound(TRNSprob p, double bound, double increment) {
  double inc = p->mipobj;
  double scale = std::max(std::fabs(inc), std::fabs(bound));
  double allowance = std::max(trns_dctl(p, TRNS_MIPABSSTOP), trns_dctl(p, TRNS_MIPRELSTOP) * scale);
  if (allowance <= increment) return inc;
  return p->sense > 0 ? std::min(bound, inc - allowance) : std::max(bound, inc + allowance);
}

/* An incumbent no better than MIPABSCUTOFF (one found before the cutoff
 * was set during the search, or a start solution) is not proven optimal:
 * the search dropped every node the cutoff excluded. */
static bool trns_incumbent_beyond_cutoff(TRNSprob p) {
  double cutoff = trns_dctl(p, TRNS_MIPABSCUTOFF);
  if (!p->mipsolAvail || !std::isfinite(cutoff) || std::fabs(cutoff) >= 1e40) return false;
  return p->sense > 0 ? p->mipobj >= cutoff : p->mipobj <= cutoff;
}

/* The MIP status and counts of a finished search; the incumbent, if the
 * search has one, is already taken. After a run of the driver (driver
 * given) the bound and how the search ended are its search model's. */
static void trns_search_results(TRNSprob p, CbcModel &model,
                                const TrnsDriver *driver = nullptr) {
  p->nodes = model.getNodeCount();
  p->mipsols = model.getSolutionCount();
  /* an incumbent that came in as a start solution is a solution too */
  if (p->mipsolAvail && p->mipsols < 1) p->mipsols = 1;
  TrnsSearchEnd end = trns_search_end_of(model);
  if (driver) trns_driver_search_end(*driver, &end);
  p->bestbound = trns_search_bound(p, end.bound);
  bool stopped = trns_stop_requested(p) || p->cbStopped ||
                 model.isSecondsLimitReached() || model.isNodeLimitReached() ||
                 model.isSolutionLimitReached() || model.status() == 1;
  if (stopped) {
    trns_note_stop(p, model.isSecondsLimitReached() ? TRNS_STOP_TIMELIMIT
                      : model.isNodeLimitReached()  ? TRNS_STOP_NODELIMIT
                      : model.isSolutionLimitReached() ? TRNS_STOP_SOLLIMIT
                                                       : TRNS_STOP_USER);
    p->mipstatus = p->mipsolAvail ? TRNS_MIP_SOLUTION : TRNS_MIP_NO_SOL_FOUND;
  } else if (model.isContinuousUnbounded()) {
    p->mipstatus = TRNS_MIP_UNBOUNDED;
  } else if (trns_incumbent_beyond_cutoff(p)) {
    p->mipstatus = TRNS_MIP_SOLUTION;
  } else if (model.isProvenOptimal() && p->mipsolAvail) {
    p->mipstatus = TRNS_MIP_OPTIMAL;  /* within the gap the controls set */
    p->bestbound = trns_optimal_bound(p, p->bestbound, end.increment);
  } else if (model.isProvenInfeasible() || model.isProvenOptimal()) {
    p->mipstatus = p->mipsolAvail ? TRNS_MIP_OPTIMAL : TRNS_MIP_INFEAS;
  } else {
    p->mipstatus = p->mipsolAvail ? TRNS_MIP_SOLUTION : TRNS_MIP_NO_SOL_FOUND;
  }
}

/* The integer columns marked, with whole bounds. */
static void trns_mark_integers(TRNSprob p, OsiClpSolverInterface &si) {
  for (int j = 0; j < p->m.ncols; ++j)
    if (trns_is_integer_column(p->m, j)) {
      si.setInteger(j);
      si.setColLower(j, trns_int_lower(p, j));
      si.setColUpper(j, trns_int_upper(p, j));
    }
}

/* A fresh solver on a copy of the solved root LP, with the integer
 * columns marked. */
static std::unique_ptr<OsiClpSolverInterface> trns_root_solver(TRNSprob p) {
  std::unique_ptr<OsiClpSolverInterface> si(new OsiClpSolverInterface(new ClpSimplex(*p->lp), true));
  si->passInMessageHandler(p->handler);
  trns_mark_integers(p, *si);
  return si;
}

/* A solver loaded afresh with the root LP's matrix, bounds and objective
 * (no scaling or factorisation carried over: the driver's preprocessing
 * removes rows and columns of its copies, which CLP's kept scale arrays
 * do not survive), with the integer columns marked; with the root LP's
 * basis when withBasis is set. */
static std::unique_ptr<OsiClpSolverInterface> trns_fresh_solver(TRNSprob p, bool withBasis) {
  const ClpSimplex &lp = *p->lp;
  std::unique_ptr<OsiClpSolverInterface> si(new OsiClpSolverInterface);
  si->passInMessageHandler(p->handler);
  si->loadProblem(*lp.matrix(), lp.columnLower(), lp.columnUpper(), lp.objective(),
                  lp.rowLower(), lp.rowUpper());
  si->setObjSense(lp.optimizationDirection());
  si->setDblParam(OsiObjOffset, lp.objectiveOffset());
  trns_mark_integers(p, *si);
  /* the root LP's basis, so that the driver's first solve of the same LP
   * takes no iterations instead of repeating the root's */
  if (withBasis && lp.statusExists()) {
    std::unique_ptr<CoinWarmStartBasis> ws(si->getBasis(lp.statusArray()));
    if (ws) si->setWarmStart(ws.get());
  }
  return si;
}

/* Branch and bound on the problem itself, with the search callbacks and
 * the start solutions. */
static int trns_search_original(TRNSprob p) {
  std::unique_ptr<OsiClpSolverInterface> si = trns_root_solver(p);
  CbcModel model(*si);
  trns_setup_model(p, model);
  if (p->mipsolAvail && (int)p->mipx.size() == p->m.ncols)
    model.setBestSolution(p->mipx.data(), p->m.ncols,
                          p->sense * (p->mipobj + p->m.objrhs), !trns_has_lot_or_set(p));
  p->miplogCounter = 0;
  {
    TrnsSearchScope callbacks(p, model);  /* search callbacks and MIP starts */
    model.branchAndBound();
  }
  p->cbc = nullptr;
  if (model.bestSolution()) trns_take_incumbent(p, model.bestSolution());
  trns_search_results(p, model);
  return 0;
}

/* The basis the driver ends with, when its solver holds the problem's
 * own rows and columns solved at the incumbent (its last solve, with the
 * integer columns fixed there): the settling LP below then starts from
 * that optimum instead of the root's, which its integers, fixed, leave
 * many iterations away (rentacar: 46 ms from the root's basis). */
static void trns_start_at_driver_basis(ClpSimplex &lp, const CbcModel &driver) {
  auto *osi = dynamic_cast<const OsiClpSolverInterface *>(driver.solver());
  const ClpSimplex *end = osi ? osi->getModelPtr() : nullptr;
  int n = lp.numberColumns(), m = lp.numberRows();
  if (!end || !osi->isProvenOptimal() || !end->statusExists()) return;
  if (end->numberColumns() != n || end->numberRows() != m) return;
  if (!lp.statusExists()) lp.createStatus();
  memcpy(lp.statusArray(), end->statusArray(), (size_t)(n + m));
  memcpy(lp.primalColumnSolution(), end->primalColumnSolution(), (size_t)n * sizeof(double));
  memcpy(lp.primalRowSolution(), end->primalRowSolution(), (size_t)m * sizeof(double));
}

/* The driver's incumbent as the problem's solution: integer columns
 * rounded and fixed, the continuous ones re-solved on an unscaled copy of
 * the root LP (as CBC settles its own incumbents, which it solves
 * scaled), from the driver's last basis, so that the values carry no
 * round-off of the scaling or the preprocessing's way back. x stays as it
 * is when that LP does not end optimal. */
static void trns_settle_incumbent(TRNSprob p, const CbcModel &driver, std::vector<double> &x) {
  ClpSimplex lp(*p->lp);
  lp.setLogLevel(0);
  lp.scaling(0);  /* unscaled: integral data give exact values */
  trns_start_at_driver_basis(lp, driver);
  for (int j = 0; j < p->m.ncols; ++j) {
    if (!strchr("IB", p->m.coltype[j])) continue;
    double v = std::floor(x[j] + 0.5);
    lp.setColumnLower(j, v);
    lp.setColumnUpper(j, v);
  }
  lp.dual(0);
  if (!lp.isProvenOptimal()) return;
  std::vector<double> y(lp.primalColumnSolution(), lp.primalColumnSolution() + p->m.ncols);
  if (trns_solution_feasible(p, y.data()) &&
      p->sense * trns_objective_of(p, y.data()) <= p->sense * trns_objective_of(p, x.data()) + 1e-9)
    x.swap(y);
}

/* The driver's model that solved the root, or else one made (into made)
 * from the solved root LP. */
static TrnsDriver *trns_driver_or_new(TRNSprob p, TrnsDriver *root, TrnsDriverPtr &made) {
  if (root) return root;
  made = trns_driver_new(p, *trns_fresh_solver(p, true));
  return made.get();
}

/* The results of a search through the driver with its preprocessing,
 * whose model holds the incumbent back in the problem's columns; false
 * when they must be confirmed by the search on the problem itself (the
 * incumbent is not a feasible point of the problem, or the driver
 * declared the problem infeasible). */
static bool trns_take_driver_results(TRNSprob p, TrnsDriver &d) {
  CbcModel &model = trns_driver_model(d);
  bool stopped = trns_stop_requested(p) || p->cbStopped;
  if (model.bestSolution()) {
    std::vector<double> x(model.bestSolution(), model.bestSolution() + p->m.ncols);
    trns_settle_incumbent(p, model, x);
    if (!trns_solution_feasible(p, x.data())) return false;
    trns_take_incumbent(p, x.data());
  } else if (!stopped && !model.isSecondsLimitReached() && !model.isNodeLimitReached()) {
    return false;
  }
  trns_search_results(p, model, &d);
  return true;
}

/* The search through CBC's solver driver with its preprocessing, on the
 * driver's model that solved the root (root), or else on one made from
 * the solved root LP; false when the search must run on the original
 * problem instead (the driver failed, or its incumbent is not a feasible
 * point of the problem, or it declared the problem infeasible, which the
 * original search confirms). */
static bool trns_search_preprocessed(TRNSprob p, TrnsDriver *root) {
  TrnsDriverPtr made;
  root = trns_driver_or_new(p, root, made);
  p->miplogCounter = 0;
  if (!trns_mippre_search(p, *root)) return false;
  return trns_take_driver_results(p, *root);
}

/* The search through the driver with its preprocessing, watched by
 * callbacks that only look at it (trns_mippre_watch_wanted): the bridge
 * goes onto the preprocessed model just before its branch and bound when
 * that model keeps the problem's rows and columns in their places, or
 * when its columns are a subset of the problem's (the bridge then maps
 * them once the search has started, trns_premap.cpp), and comes off right
 * after; the results are then taken as for an unwatched search. False
 * when the model was declined, had no map (that search is stopped at its
 * first event, having shown nothing), or the results must be confirmed on
 * the problem itself (as in trns_search_preprocessed). */
static bool trns_search_preprocessed_watched(TRNSprob p, TrnsDriver *root) {
  TrnsDriverPtr made;
  root = trns_driver_or_new(p, root, made);
  CbcModel &outer = trns_driver_model(*root);
  std::unique_ptr<TrnsSearchScope> scope;
  int incumbents = -1;
  std::function<bool(CbcModel &)> before = [&](CbcModel &model) {
    bool inPlace = trns_driver_model_is_problem(p, model);
    if ((!inPlace && !trns_premap_possible(p, model)) || trns_preprocessing_declined(p, model)) {
      trns_driver_model_abandon(model);
      return true;
    }
    p->cbc = &model;
    p->miplogCounter = 0;
    if (inPlace) scope.reset(new TrnsSearchScope(p, model, true));
    else scope.reset(new TrnsSearchScope(p, model, TrnsSearchScope::mapped));
    return true;
  };
  std::function<void(CbcModel &)> after = [&](CbcModel &) {
    if (!scope) return;
    p->cbc = &outer;
    if (scope->declined()) return;  /* stays, silent, until the driver returns */
    scope->close();
    incumbents = scope->incumbents();
    scope.reset();
    p->cbc = &outer;
  };
  bool ran = trns_mippre_watched(p, *root, before, after);
  scope.reset();
  if (!ran || incumbents < 0 || !trns_take_driver_results(p, *root)) return false;
  p->mipsols = std::max(incumbents, p->mipsolAvail ? 1 : 0);
  return true;
}

/* The search callbacks and starts on the driver's search model, which
 * keeps the problem's columns when the driver does not preprocess: the
 * incumbent to continue from and the bridge are put on it just before its
 * branch and bound, the results taken right after. The model is declined
 * when its columns are not the problem's, or when it already holds a
 * solution that no preintsol callback has seen. */
static bool trns_watch_driver_model(TRNSprob p, CbcModel &model,
                                    std::unique_ptr<TrnsSearchScope> &scope) {
  if (model.solver()->getNumCols() != p->m.ncols) return false;
  if (model.getSolutionCount() > 0 && trns_cb_any(p, TRNS_CBK_PREINTSOL)) return false;
  if (p->mipsolAvail && (int)p->mipx.size() == p->m.ncols)
    model.setBestSolution(p->mipx.data(), p->m.ncols,
                          p->sense * (p->mipobj + p->m.objrhs), !trns_has_lot_or_set(p));
  p->cbc = &model;
  p->miplogCounter = 0;
  scope.reset(new TrnsSearchScope(p, model));
  return true;
}

/* The search through the driver without preprocessing, with the search
 * callbacks and starts; false when it did not run (the plain search on the
 * problem itself then runs). */
static bool trns_search_own_columns(TRNSprob p) {
  TrnsDriverPtr d = trns_driver_new(p, *trns_fresh_solver(p, true));
  std::unique_ptr<TrnsSearchScope> scope;
  bool searched = false;
  std::function<bool(CbcModel &)> before = [&](CbcModel &model) {
    return trns_watch_driver_model(p, model, scope);
  };
  std::function<void(CbcModel &)> after = [&](CbcModel &model) {
    if (!scope) return;
    scope->close();  /* hands over the solutions still queued */
    int incumbents = scope->incumbents();
    scope.reset();
    p->cbc = nullptr;
    if (model.bestSolution()) trns_take_incumbent(p, model.bestSolution());
    trns_search_results(p, model);
    p->mipsols = std::max(incumbents, p->mipsolAvail ? 1 : 0);
    searched = true;
  };
  trns_driver_own_columns(p, *d, before, after);
  scope.reset();
  p->cbc = nullptr;
  return searched;
}

/* The searches without the driver's preprocessing, tried in turn. */
static int trns_run_unpreprocessed_search(TRNSprob p) {
  if (trns_driver_own_columns_wanted(p) && trns_search_own_columns(p)) return 0;
  return trns_search_original(p);
}

static bool trns_run_preprocessed_search(TRNSprob p, TrnsDriver *root) {
  bool start = p->mipsolAvail && (int)p->mipx.size() == p->m.ncols;
  if (trns_mippre_wanted(p, start) && trns_search_preprocessed(p, root)) return true;
  return trns_mippre_watch_wanted(p, start) && trns_search_preprocessed_watched(p, root);
}

static int trns_run_search(TRNSprob p, TrnsDriver *root) {
  if (trns_run_preprocessed_search(p, root)) return 0;
  return trns_run_unpreprocessed_search(p);
}

/* The driver's model with the root LP solved on it, when the search is to
 * run through the driver from a cold start (see trns_driver_root_wanted);
 * null otherwise, or when that solve did not end optimal (the problem's
 * own solve then decides). */
static TrnsDriverPtr trns_root_by_driver(TRNSprob p, const char *flags, int *iterations) {
  if (trns_has_flag(flags, 'l') || !trns_driver_root_wanted(p, flags)) return nullptr;
  TrnsDriverPtr d = trns_driver_new(p, *trns_fresh_solver(p, false));
  if (!trns_driver_root(p, *d, iterations)) return nullptr;
  return d;
}

/* Whether a quadratic root whose solve ended without a proven optimum or
 * without an answer (its rows have a point: an infeasible one says so) is
 * left to the QP
 * search: the search takes a node its QP leaves undecided apart on its
 * integer columns, and can still prove the answer, infeasible ones
 * included. Not when a limit or a stop ended the root's solve. */
static bool trns_qp_root_left_to_search(TRNSprob p) {
  return !p->m.qval.empty() && p->m.nents() + p->m.nsets() > 0 && p->stopStatus == TRNS_STOP_NONE &&
         p->stopRequest.load() == 0;
}

/* What the root LP decides: true when it ends the MIP solve (infeasible,
 * unbounded, not solved, no entities: the LP optimum is the MIP's), with the
 * solve's return code in *rc; false when the search goes on. An unbounded
 * root is decided by trns_unbounded_root, which splits on the sets that can
 * keep a ray's columns apart. */
static bool trns_root_decides(TRNSprob p, const char *flags, int *rc) {
  *rc = 0;
  switch (p->lpstatus) {
    case TRNS_LP_OPTIMAL: break;
    case TRNS_LP_INFEAS: p->mipstatus = TRNS_MIP_INFEAS; return true;
    case TRNS_LP_UNBOUNDED: *rc = trns_unbounded_root(p, flags); return true;
    case TRNS_LP_UNFINISHED:
    case TRNS_LP_UNSOLVED:
      if (trns_qp_root_left_to_search(p)) return false;
      p->mipstatus = TRNS_MIP_LP_NOT_OPTIMAL;
      return true;
    default: p->mipstatus = TRNS_MIP_LP_NOT_OPTIMAL; return true;
  }
  if (p->m.nents() + p->m.nsets() == 0) {
    trns_take_incumbent(p, p->lpx.data());
    p->mipstatus = TRNS_MIP_OPTIMAL;
    p->bestbound = p->mipobj;
    return true;
  }
  p->mipstatus = TRNS_MIP_LP_OPTIMAL;
  return false;
}

/* The search's start once the root LP is the problem's: node LPs by the
 * dual simplex, the root's objective as the bound until the search has
 * its own. */
static void trns_search_begins(TRNSprob p) {
  p->lpalg = 1;
  p->bestbound = p->lpobj;
}

/* A cold search through the driver that solves the root LP itself, as the
 * cbc command line does (its path to the root's optimum, and the state it
 * leaves in the solver, are its own: a root solved before it by any other
 * solve leads the search along another tree). When the driver has solved
 * the root, the problem's own LP starts from its basis and ends there
 * without iterations; the search then goes on in the same run. When the
 * driver stops before (its root or its preprocessing found no point), or
 * its answer is not taken, the problem's own LP decides as in any other
 * MIP solve and the search runs the other ways. */
static int trns_run_mip_root_in_search(TRNSprob p, const char *flags) {
  TrnsDriverPtr d = trns_driver_new(p, *trns_fresh_solver(p, false));
  /* a time limit holds for the driver's root solve as for the problem's
     own root LP (the driver's own limit holds only for its search) */
  int maxtime = trns_ictl(p, TRNS_MAXTIME);
  trns_driver_lp_time_limit(*d, maxtime > 0 ? maxtime : -1.0);
  std::unique_ptr<TrnsCutMgrFrame> cutmgr;
  bool rootTaken = false, unboundedRoot = false;
  trns_driver_on_root(*d, [&](CbcModel &model) {
    trns_driver_lp_time_limit(*d, -1.0);
    int rootIterations = 0;
    if (!trns_driver_take_root(p, model, &rootIterations)) return false;
    rootIterations = trns_driver_root_iterations(*d);
    CbcModel *search = p->cbc;
    p->cbc = nullptr;  /* the problem's own LP, outside the search */
    trns_run_lp(p, flags);
    p->cbc = search;
    p->iterations += rootIterations;
    rootTaken = true;
    /* an unbounded root is decided outside the driver's run, below */
    if (p->lpstatus == TRNS_LP_UNBOUNDED) {
      unboundedRoot = true;
      return false;
    }
    int rc = 0;
    if (trns_root_decides(p, flags, &rc)) return false;
    cutmgr.reset(new TrnsCutMgrFrame(p));  /* the tree search begins */
    trns_search_begins(p);
    return true;
  });
  bool searched = trns_run_preprocessed_search(p, d.get());
  if (unboundedRoot) {
    d.reset();
    return trns_unbounded_root(p, flags);
  }
  if (searched && rootTaken) return 0;
  d.reset();
  if (!rootTaken) {
    p->mipsolAvail = false;
    p->mipx.clear();
    trns_run_lp(p, flags);
  }
  if (p->lpstatus != TRNS_LP_OPTIMAL || p->mipstatus != TRNS_MIP_LP_OPTIMAL) {
    cutmgr.reset();
    int rc = 0;
    if (trns_root_decides(p, flags, &rc)) return rc;
  }
  if (!cutmgr) cutmgr.reset(new TrnsCutMgrFrame(p));
  trns_search_begins(p);
  return trns_run_unpreprocessed_search(p);
}

/* Root LP, then the search unless 'l' or the root decides it. */
static int trns_run_mip(TRNSprob p, const char *flags, bool rootDone) {
  /* with indicator rows the search runs on the rewritten copy, whose own
     run takes quadratic rows to their search */
  if (trns_qcqp_loaded(p) && !trns_indic_count(p)) return trns_qcqp_run_mip(p);
  if (int rc = trns_unsupported_entities(p)) return rc;
  if (trns_indic_count(p)) return trns_indic_search(p, flags);  /* a rewritten copy */
  /* tree callbacks, or a shape CBC's search asserts on: the own branch
     and bound solves the root too */
  if (trns_tree_wanted(p) || trns_search_asserts_on(p))
    return trns_run_tree(p, trns_has_flag(flags, 'l'));
  if (trns_column_without_values(p)) {
    p->mipstatus = TRNS_MIP_INFEAS;
    return 0;
  }
  if (!rootDone && !trns_has_flag(flags, 'l') && trns_root_in_search_wanted(p, flags))
    return trns_run_mip_root_in_search(p, flags);
  TrnsDriverPtr driver;
  if (!rootDone) {
    int rootIterations = 0;
    driver = trns_root_by_driver(p, flags, &rootIterations);
    trns_run_lp(p, flags);
    p->iterations += rootIterations;
    int rc = 0;
    if (trns_root_decides(p, flags, &rc)) return rc;
    if (trns_has_flag(flags, 'l')) return 0;
  }
  TrnsCutMgrFrame cutmgr(p);  /* the tree search begins */
  if (!p->m.qval.empty()) return trns_run_qpsearch(p);
  trns_search_begins(p);
  return trns_run_search(p, driver.get());
}

static int trns_solve_mip(TRNSprob p, const char *flags, bool cont) {
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  p->busy = true;
  p->stopRequest.store(0);
  p->cbStopped = false;
  p->stopStatus = TRNS_STOP_NONE;
  bool rootDone = cont && (p->mipstatus == TRNS_MIP_LP_OPTIMAL ||
                           p->mipstatus == TRNS_MIP_SOLUTION ||
                           p->mipstatus == TRNS_MIP_NO_SOL_FOUND);
  if (!rootDone) {
    p->mipsolAvail = false;
    p->mipx.clear();
    p->nodes = p->mipsols = 0;
  }
  p->branchEstimate = 1e40;
  int rc = trns_guard(p, [&] {
    trns_optimisation_begins(p, flags, rootDone);
    return trns_run_mip(p, flags, rootDone);
  });
  p->cbc = nullptr;
  p->busy = false;
  trns_flush_messages(p);
  return rc;
}

extern "C" TRNS_API int TRNSmipoptimize(TRNSprob p, const char *flags) {
  TRNS_CHECK(p);
  return trns_solve_mip(p, flags, false);
}

extern "C" TRNS_API int TRNSglobal(TRNSprob p) {
  TRNS_CHECK(p);
  return trns_solve_mip(p, "", true);
}

extern "C" TRNS_API int TRNSinitglobal(TRNSprob p) {
  TRNS_CHECK(p);
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  p->mipstatus = TRNS_MIP_NOT_LOADED;
  p->mipsolAvail = false;
  p->mipx.clear();
  p->nodes = p->mipsols = 0;
  return 0;
}

extern "C" TRNS_API int TRNSpostsolve(TRNSprob p) {
  TRNS_CHECK(p);
  return 0;  /* presolve is internal: nothing is ever left presolved */
}

static int trns_optimise_sense(TRNSprob p, const char *flags, int sense) {
  TRNS_CHECK(p);
  if (int rc = TRNSchgobjsense(p, sense)) return rc;
  return trns_has_flag(flags, 'g') ? TRNSmipoptimize(p, flags) : TRNSlpoptimize(p, flags);
}

extern "C" TRNS_API int TRNSminim(TRNSprob p, const char *flags) {
  return trns_optimise_sense(p, flags, 1);
}

extern "C" TRNS_API int TRNSmaxim(TRNSprob p, const char *flags) {
  return trns_optimise_sense(p, flags, -1);
}
