/* trns_search.cpp: the bridge that calls the search callbacks from a CBC
 * search.
 *
 * Nodes. Our node numbers count nodes in the order they are created, the
 * root being 1. A CBC tree node is a solved subproblem waiting to be
 * branched; when it enters the tree for the first time (our tree
 * handler's push) its two children are created: the down child first,
 * then the up child (newnode with branch 0 and 1). When CBC takes a tree
 * node to branch it (bestNode), the child on the way CBC branches next is
 * the node that is processed now (chgnode may pick another waiting child,
 * of this or of another tree node). While the child's LP is solved, our
 * cut generator runs on each round of cuts: on the first round prenode and
 * optnode, on every round the cut manager callbacks, each round opening a
 * round of the cut pool (TRNSaddcuts) and taking its cuts. A node
 * declared infeasible gets a cut that no point satisfies. After the node
 * (CBC's node event) an LP that ended at the cutoff reports nodecutoff,
 * an infeasible one infnode; waiting children dropped by the tree after
 * a new incumbent report nodecutoff too.
 *
 * Solutions. CBC's before-solution events call preintsol with the
 * candidate as the LP solution (type 0 when it is the node's LP solution,
 * 1 otherwise); a rejected candidate is killed, a changed cutoff applies
 * at once when the candidate is rejected, else once it is the incumbent.
 * The solution events call intsol once per new incumbent (the incumbent
 * readable with TRNSgetmipsol, and shown as the LP solution during the
 * call) and check the gap targets.
 *
 * Branching. chgbranch is called when a tree node enters the tree, with
 * the column CBC branches on (a set k as -(k+1), -1 for other branching
 * objects), the direction CBC takes first and the estimated degradation.
 * A changed direction and estimate are honoured; a changed entity is
 * ignored, since CBC's branching objects carry their own pseudo-cost
 * bookkeeping that a replacement would break.
 *
 * The tree handler and the cut generator are installed only when node
 * callbacks are registered, so plain searches run as before. Inside the
 * callbacks TRNSgetlpsol gives the node's LP (in the problem's own rows
 * and columns), and the root LP is back when the search returns. */
#include "trns_internal.h"
#include "trns_cuts.h"
#include "trns_premap.h"
#include "trns_search.h"

#include "CbcBranchingObject.hpp"
#include "CbcCutGenerator.hpp"
#include "CbcEventHandler.hpp"
#include "CbcMessage.hpp"
#include "CbcModel.hpp"
#include "CbcNode.hpp"
#include "CbcSOS.hpp"
#include "CbcSimpleInteger.hpp"
#include "CbcTree.hpp"
#include "CglCutGenerator.hpp"
#include "OsiCuts.hpp"
#include "OsiRowCut.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

/* The waiting children of a tree node. */
struct TrnsChildren {
  int num[2] = {0, 0};
  bool taken[2] = {false, false};
  int parent = 0, depth = 0, branchvar = -1;
};

struct TrnsBridge {
  TRNSprob p = nullptr;
  CbcModel *model = nullptr;
  bool running = false;                 /* branchAndBound has started */
  bool finished = false;                /* it ended with a proven optimum */
  int inCallback = 0;                   /* a search callback runs */
  bool checking = false;                /* inside preintsol */
  bool skipCheck = false;               /* a checked solution is being handed to CBC */
  bool strengthened = false;            /* the model's rows are tightened forms of the problem's */
  /* The model's columns are a subset of the problem's (the driver's
     preprocessed model): mapped once its search has started (pending),
     or found to have no map (declined: the bridge shows nothing). */
  bool mapped = false, pending = false, declined = false;
  TrnsColumnMap map;
  std::vector<std::vector<double>> queued; /* checked solutions for the next pause between nodes */
  /* The node being processed. */
  int node = 1, parent = 0, depth = 1, branchvar = -1, created = 1;
  bool firstRound = true, killed = false, nodeDone = false;
  /* The top node's cut manager is done; its calls so far. */
  bool topDone = false;
  int topCalls = 0;
  std::map<const CbcNode *, TrnsChildren> children;
  /* Incumbents. */
  int solsSeen = 0;
  int reported = 0;  /* incumbents taken: CBC may count more, some never shown */
  bool cutoffPending = false;
  double pendingCutoff = 0;
  /* Gap targets: relative gap, absolute gap, objective, bound. */
  double target[4] = {0, 0, 0, 0};
  /* The root LP, shown again after the search. */
  std::vector<double> lpx, lpslack, lpdual, lpdj;
  double lpobj = 0;
};

double trns_cbc_objective(TRNSprob p, double ours) {
  return p->sense * (ours + p->m.objrhs);
}

double trns_our_objective(TRNSprob p, double cbc) {
  if (std::fabs(cbc) >= 1e40) return p->sense * cbc;  /* no cutoff */
  return p->sense * cbc - p->m.objrhs;
}

/* Runs a callback call marked as a search callback. */
template <class F> static void trns_in_callback(TrnsBridge *b, F call) {
  ++b->inCallback;
  call();
  --b->inCallback;
}

static bool trns_same_point(const double *a, const double *b, int n) {
  if (!a || !b) return false;
  for (int j = 0; j < n; ++j)
    if (std::fabs(a[j] - b[j]) > 1e-9 * std::max(1.0, std::fabs(a[j]))) return false;
  return true;
}

/* A mapped bridge maps its model's columns at its first call, once the
 * model's branch and bound has started; false when it shows nothing (no
 * map). A solution the model held before is then the first incumbent. */
static void trns_new_incumbent(TrnsBridge *b);
static bool trns_bridge_ready(TrnsBridge *b) {
  if (b->pending) {
    b->pending = false;
    b->declined = !trns_premap_build(b->p, *b->model, &b->map);
    if (!b->declined) trns_new_incumbent(b);
  }
  return !b->declined;
}

/* A point of the model (its columns) as a point of the problem. */
static const double *trns_problem_point(TrnsBridge *b, const double *xm,
                                        std::vector<double> &buf) {
  if (!b->mapped) return xm;
  buf.resize((size_t)b->p->m.ncols);
  b->map.to_problem(xm, buf.data());
  return buf.data();
}

/* ---- LP views ---- */

static void trns_save_root_lp(TrnsBridge *b) {
  TRNSprob p = b->p;
  b->lpx = p->lpx, b->lpslack = p->lpslack, b->lpdual = p->lpdual, b->lpdj = p->lpdj;
  b->lpobj = p->lpobj;
}

static void trns_restore_root_lp(TrnsBridge *b) {
  TRNSprob p = b->p;
  p->lpx.swap(b->lpx), p->lpslack.swap(b->lpslack);
  p->lpdual.swap(b->lpdual), p->lpdj.swap(b->lpdj);
  p->lpobj = b->lpobj;
}

/* A candidate solution as the LP solution (duals stay the node's). */
static void trns_show_point(TrnsBridge *b, const double *x) {
  TRNSprob p = b->p;
  const TrnsMatrix &m = p->m;
  std::vector<double> act(m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  p->lpx.assign(x, x + m.ncols);
  p->lpslack.resize(m.nrows);
  trns_row_slacks(p, act.data(), p->lpslack.data());
  p->lpobj = trns_objective_of(p, x);
}

/* The node LP of the search's solver, in the problem's rows and columns
 * (the solver also holds the cuts, after the problem's rows). */
static void trns_show_node_lp(TrnsBridge *b, const OsiSolverInterface &si) {
  TRNSprob p = b->p;
  int n = p->m.ncols, m = p->m.nrows;
  /* the preprocessed model's rows are not the problem's: no duals; the
     reduced costs of its columns in their places, 0 for removed ones */
  if (b->mapped) {
    std::vector<double> x, dj;
    trns_show_point(b, trns_problem_point(b, si.getColSolution(), x));
    const double *djm = si.getReducedCost();
    dj.assign(b->map.orig.size(), 0.0);
    if (djm) std::copy(djm, djm + dj.size(), dj.begin());
    p->lpdj.assign((size_t)n, 0.0);
    for (size_t k = 0; k < b->map.orig.size(); ++k) p->lpdj[(size_t)b->map.orig[k]] = dj[k];
    p->lpdual.assign((size_t)m, 0.0);
    return;
  }
  if (si.getNumCols() < n || si.getNumRows() < m) return;
  p->lpdj.assign(si.getReducedCost(), si.getReducedCost() + n);
  p->lpdual.assign(si.getRowPrice(), si.getRowPrice() + m);
  /* the slacks of tightened rows are not those of the problem's rows */
  if (b->strengthened) {
    trns_show_point(b, si.getColSolution());
    return;
  }
  p->lpx.assign(si.getColSolution(), si.getColSolution() + n);
  p->lpslack.resize(m);
  trns_row_slacks(p, si.getRowActivity(), p->lpslack.data());
  p->lpobj = trns_objective_of(p, p->lpx.data());
}

/* ---- gap targets ---- */

static bool trns_target_set(double t) { return t != 0 && std::fabs(t) < 1e40; }

static void trns_gap_init(TrnsBridge *b) {
  static const int ids[4] = {7065, 7064, 7108, 7109};
  for (int k = 0; k < 4; ++k) b->target[k] = trns_dctl(b->p, ids[k]);
}

/* Which targets the search has reached. */
static void trns_gap_reached(TrnsBridge *b, bool reached[4]) {
  TRNSprob p = b->p;
  bool inc = p->mipsolAvail;
  double obj = p->mipobj;
  double bound = b->finished ? obj : b->model->getBestPossibleObjValue() - p->m.objrhs;
  double absgap = std::fabs(obj - bound);
  double relgap = absgap / std::max(1e-10, std::fabs(obj));
  bool minimise = p->sense > 0;
  reached[0] = inc && relgap <= b->target[0];
  reached[1] = inc && absgap <= b->target[1];
  reached[2] = inc && (minimise ? obj <= b->target[2] : obj >= b->target[2]);
  reached[3] = minimise ? bound >= b->target[3] : bound <= b->target[3];
  for (int k = 0; k < 4; ++k) reached[k] = reached[k] && trns_target_set(b->target[k]);
}

/* Calls gapnotify when a target is reached; a reached target that the
 * callback leaves unchanged is notified once. */
static void trns_gap_check(TrnsBridge *b) {
  if (!trns_cb_any(b->p, TRNS_CBK_GAPNOTIFY)) return;
  bool reached[4];
  trns_gap_reached(b, reached);
  if (!(reached[0] || reached[1] || reached[2] || reached[3])) return;
  double t[4] = {b->target[0], b->target[1], b->target[2], b->target[3]};
  trns_in_callback(b, [&] { trns_cb_gapnotify(b->p, &t[0], &t[1], &t[2], &t[3]); });
  for (int k = 0; k < 4; ++k) b->target[k] = t[k] != b->target[k] || !reached[k] ? t[k] : 0;
}

/* ---- solutions ---- */

static void trns_take_incumbent(TrnsBridge *b) {
  TRNSprob p = b->p;
  std::vector<double> buf;
  const double *x = trns_problem_point(b, b->model->bestSolution(), buf);
  p->mipx.assign(x, x + p->m.ncols);
  p->mipobj = trns_objective_of(p, x);
  p->mipsolAvail = true;
  p->mipsols = b->reported;
}

/* intsol with the new incumbent as the LP solution, as preintsol shows
 * its candidate: a solution found by a heuristic differs from the node LP,
 * and the handler asks for the solution it is told about. */
static void trns_intsol(TrnsBridge *b) {
  TRNSprob p = b->p;
  if (!trns_cb_any(p, TRNS_CBK_INTSOL)) return;
  std::vector<double> keepx = p->lpx, keepslack = p->lpslack;
  double keepobj = p->lpobj;
  trns_show_point(b, p->mipx.data());
  trns_in_callback(b, [&] { trns_cb_intsol(p); });
  p->lpx.swap(keepx), p->lpslack.swap(keepslack), p->lpobj = keepobj;
}

/* A new incumbent: the pending cutoff, intsol, the gap targets. */
static void trns_new_incumbent(TrnsBridge *b) {
  CbcModel *model = b->model;
  if (!model->bestSolution() || model->getSolutionCount() <= b->solsSeen) return;
  b->solsSeen = model->getSolutionCount();
  ++b->reported;
  trns_take_incumbent(b);
  if (b->cutoffPending) {
    model->setCutoff(trns_cbc_objective(b->p, b->pendingCutoff));
    b->cutoffPending = false;
  }
  trns_intsol(b);
  trns_gap_check(b);
}

/* preintsol on x; returns whether it is rejected. */
static bool trns_preintsol(TrnsBridge *b, const double *x, int soltype) {
  TRNSprob p = b->p;
  if (!trns_cb_any(p, TRNS_CBK_PREINTSOL)) return false;
  std::vector<double> keepx = p->lpx, keepslack = p->lpslack;
  double keepobj = p->lpobj;
  trns_show_point(b, x);
  int reject = 0;
  double cutoff = trns_our_objective(p, b->model->getCutoff()), before = cutoff;
  b->checking = true;
  trns_in_callback(b, [&] { trns_cb_preintsol(p, soltype, &reject, &cutoff); });
  b->checking = false;
  p->lpx.swap(keepx), p->lpslack.swap(keepslack), p->lpobj = keepobj;
  if (cutoff != before) {
    if (reject) b->model->setCutoff(trns_cbc_objective(p, cutoff));
    else b->cutoffPending = true, b->pendingCutoff = cutoff;
  }
  return reject != 0;
}

/* CBC's before-solution events: the candidate is the model's best
 * solution; a repeated check of the incumbent is no new solution. */
static int trns_check_candidate(TrnsBridge *b) {
  TRNSprob p = b->p;
  const double *x = b->model->bestSolution();
  int n = p->m.ncols;
  if (!x || b->checking || b->skipCheck || b->mapped) return CbcEventHandler::noAction;
  if (p->mipsolAvail && trns_same_point(x, p->mipx.data(), n)) return CbcEventHandler::noAction;
  int soltype = trns_same_point(x, b->model->solver()->getColSolution(), n) ? 0 : 1;
  return trns_preintsol(b, x, soltype) ? CbcEventHandler::killSolution
                                       : CbcEventHandler::noAction;
}

/* Whether the problem has kinds the search knows only by its objects
 * (semi-continuous and partial-integer columns, sets). CBC's check of a
 * solution handed to it before the search fixes the integer columns and
 * takes the LP's values for the rest, which leaves those kinds broken (a
 * partial integer at 0.5): it then held that point as its incumbent,
 * called it optimal, or asserted, ending the process. Such a solution,
 * which the library has checked whole, is given as it is. */
bool trns_has_lot_or_set(TRNSprob p) {
  if (p->m.nsets() > 0) return true;
  for (int j = 0; j < p->m.ncols; ++j)
    if (trns_is_lot_column(p->m, j)) return true;
  return false;
}

/* A solution offered by the library (MIP starts, user solutions). Before
 * branchAndBound it becomes the model's first solution; during the
 * search it goes through CBC's own acceptance (and so preintsol). */
int trns_search_offer(TRNSprob p, const double *x) {
  TrnsBridge *b = p->bridge;
  if (!b) return -1;
  if (b->checking) return -2;
  if (b->mapped) return 3;  /* the model's columns are not the problem's */
  if (!trns_solution_feasible(p, x)) return 1;
  double obj = trns_objective_of(p, x);
  if (p->mipsolAvail && p->sense * obj >= p->sense * p->mipobj - 1e-9) return 2;
  CbcModel *model = b->model;
  int before = model->getSolutionCount();
  if (!b->running) {
    if (trns_preintsol(b, x, 1)) return 3;
    /* a maximisation given its first solution here ended its search at
     * once, that solution called optimal: it waits for the first pause
     * between nodes, as a solution offered during the search does */
    if (p->sense < 0) {
      b->queued.emplace_back(x, x + p->m.ncols);
      return 0;
    }
    model->setBestSolution(x, p->m.ncols, trns_cbc_objective(p, obj), !trns_has_lot_or_set(p));
    if (!model->bestSolution() || !trns_same_point(x, model->bestSolution(), p->m.ncols))
      return 3;
    if (model->getSolutionCount() <= before) b->solsSeen = model->getSolutionCount() - 1;
  } else {
    /* CBC may be amid its own acceptance of a solution: the checked
     * solution waits for the next pause between nodes. */
    if (trns_preintsol(b, x, 1)) return 3;
    b->queued.emplace_back(x, x + p->m.ncols);
    return 0;
  }
  trns_new_incumbent(b);
  return 0;
}

/* Hands the queued solutions to CBC as found by a heuristic, the better
 * ones only; after the search (done) as the user-supplied best solution. */
static void trns_inject_queued(TrnsBridge *b, bool done) {
  TRNSprob p = b->p;
  std::vector<std::vector<double>> q;
  q.swap(b->queued);
  for (std::vector<double> &x : q) {
    double cbcobj = trns_cbc_objective(p, trns_objective_of(p, x.data()));
    if (b->model->bestSolution() && cbcobj >= b->model->getObjValue() * p->sense - 1e-9) continue;
    b->skipCheck = true;
    if (done) b->model->setBestSolution(x.data(), p->m.ncols, cbcobj, true), ++b->reported;
    else b->model->setBestSolution(CBC_SOLUTION, cbcobj, x.data(), 0);
    b->skipCheck = false;
    if (!done) trns_new_incumbent(b);
  }
}

/* ---- nodes ---- */

static void trns_set_node(TrnsBridge *b, const TrnsChildren &c, int way) {
  b->node = c.num[way], b->parent = c.parent, b->depth = c.depth;
  b->branchvar = c.branchvar;
  b->firstRound = true, b->killed = false, b->nodeDone = false;
}

/* The entity a branching object branches on. */
static int trns_branch_entity(const TrnsBridge *b, const CbcBranchingObject *bo) {
  if (dynamic_cast<const CbcIntegerBranchingObject *>(bo))
    return b->mapped ? b->map.orig[(size_t)bo->variable()] : bo->variable();
  if (dynamic_cast<const CbcSOSBranchingObject *>(bo) && bo->object())
    return -(bo->object()->id() + 1);
  return -1;
}

/* A tree node enters the tree for the first time: chgbranch, then its
 * two children are created. */
static void trns_node_pushed(TrnsBridge *b, CbcNode *x) {
  auto *bo = dynamic_cast<CbcBranchingObject *>(const_cast<OsiBranchingObject *>(x->branchingObject()));
  bool fresh = bo ? bo->branchIndex() == 0 : !b->children.count(x);
  if (!fresh) return;
  TRNSprob p = b->p;
  int entity = bo ? trns_branch_entity(b, bo) : -1;
  if (bo && trns_cb_any(p, TRNS_CBK_CHGBRANCH)) {
    int up = bo->way() > 0, up0 = up;
    double est = x->guessedObjectiveValue() - x->objectiveValue(), est0 = est;
    p->branchEstimate = est;
    trns_in_callback(b, [&] { trns_cb_chgbranch(p, &entity, &up, &est); });
    p->branchEstimate = est;
    if ((up != 0) != (up0 != 0)) bo->way(up ? 1 : -1);
    if (est != est0) x->setGuessedObjectiveValue(x->objectiveValue() + est);
    entity = trns_branch_entity(b, bo);
  }
  TrnsChildren c;
  c.parent = b->node, c.depth = b->depth + 1, c.branchvar = entity >= 0 ? entity : -1;
  c.num[0] = ++b->created;
  c.num[1] = ++b->created;
  b->children[x] = c;
  trns_in_callback(b, [&] {
    trns_cb_newnode(p, c.parent, c.num[0], 0);
    trns_cb_newnode(p, c.parent, c.num[1], 1);
  });
}

/* The waiting child that CBC processes next when it branches x. */
static int trns_next_way(TrnsBridge *b, CbcNode *x) {
  auto *bo = dynamic_cast<const CbcBranchingObject *>(x->branchingObject());
  const TrnsChildren &c = b->children[x];
  if (bo) return bo->way() > 0 ? 1 : 0;
  return c.taken[0] ? 1 : 0;
}

class TrnsWatchedTree : public CbcTree {
 public:
  explicit TrnsWatchedTree(TrnsBridge *b) : b_(b) {}
  CbcTree *clone() const override { return new TrnsWatchedTree(*this); }
  void push(CbcNode *x) override {
    if (trns_bridge_ready(b_)) trns_node_pushed(b_, x);
    CbcTree::push(x);
  }
  CbcNode *bestNode(double cutoff) override;
  void cleanTree(CbcModel *model, double cutoff, double &bestPossible) override;

 private:
  CbcNode *chooseOther(CbcNode *x, int want);
  TrnsBridge *b_;
};

/* chgnode asked for child want of another tree node: that node is taken
 * out of the heap and x goes back. */
CbcNode *TrnsWatchedTree::chooseOther(CbcNode *x, int want) {
  for (size_t i = 0; i < nodes_.size(); ++i) {
    CbcNode *y = nodes_[i];
    auto it = b_->children.find(y);
    if (!y || it == b_->children.end()) continue;
    for (int w = 0; w < 2; ++w) {
      if (it->second.num[w] != want || it->second.taken[w]) continue;
      auto *bo = dynamic_cast<CbcBranchingObject *>(const_cast<OsiBranchingObject *>(y->branchingObject()));
      if (!bo) return x;
      nodes_.erase(nodes_.begin() + i);
      std::make_heap(nodes_.begin(), nodes_.end(), comparison_);
      y->setOnTree(false);
      CbcTree::push(x);
      bo->way(w ? 1 : -1);
      return y;
    }
  }
  return x;
}

CbcNode *TrnsWatchedTree::bestNode(double cutoff) {
  CbcNode *x = CbcTree::bestNode(cutoff);
  if (!x || !trns_bridge_ready(b_) || !b_->children.count(x)) return x;
  int way = trns_next_way(b_, x), num = b_->children[x].num[way], want = num;
  if (trns_cb_any(b_->p, TRNS_CBK_CHGNODE))
    trns_in_callback(b_, [&] { trns_cb_chgnode(b_->p, &want); });
  if (want != num) {
    TrnsChildren &c = b_->children[x];
    int other = 1 - way;
    auto *bo = dynamic_cast<CbcBranchingObject *>(const_cast<OsiBranchingObject *>(x->branchingObject()));
    if (want == c.num[other] && !c.taken[other] && bo) {
      bo->way(other ? 1 : -1);
      way = other;
    } else {
      x = chooseOther(x, want);
      way = trns_next_way(b_, x);
    }
  }
  TrnsChildren &c = b_->children[x];
  c.taken[way] = true;
  trns_set_node(b_, c, way);
  if (c.taken[0] && c.taken[1]) b_->children.erase(x);
  if (x->objectiveValue() >= cutoff) {  /* CBC drops it without solving */
    b_->nodeDone = true;
    trns_in_callback(b_, [&] { trns_cb_nodecutoff(b_->p, b_->node); });
  }
  return x;
}

/* Tree nodes dropped after a new incumbent: their waiting children are
 * cut off. Only pointers are compared after the base class freed them. */
void TrnsWatchedTree::cleanTree(CbcModel *model, double cutoff, double &bestPossible) {
  if (!trns_bridge_ready(b_)) return CbcTree::cleanTree(model, cutoff, bestPossible);
  std::vector<std::pair<CbcNode *, std::vector<int>>> before;
  for (CbcNode *x : nodes_) {
    auto it = b_->children.find(x);
    if (!x || it == b_->children.end()) continue;
    std::vector<int> waiting;
    for (int w = 0; w < 2; ++w)
      if (!it->second.taken[w]) waiting.push_back(it->second.num[w]);
    before.emplace_back(x, waiting);
  }
  CbcTree::cleanTree(model, cutoff, bestPossible);
  std::set<CbcNode *> after(nodes_.begin(), nodes_.end());
  for (auto &e : before) {
    if (after.count(e.first)) continue;
    b_->children.erase(e.first);
    for (int num : e.second)
      trns_in_callback(b_, [&] { trns_cb_nodecutoff(b_->p, num); });
  }
}

/* CBC finished a node: infeasible and cut-off LPs are reported. */
static void trns_node_done(TrnsBridge *b) {
  if (b->nodeDone || b->node == 1) return;
  b->nodeDone = true;
  OsiSolverInterface *s = b->model->solver();
  TRNSprob p = b->p;
  bool killed = b->killed;
  if (!killed && s->isProvenOptimal()) return;
  bool cutoff = !killed && s->isDualObjectiveLimitReached() && b->model->getCutoff() < 1e40;
  if (cutoff)
    trns_in_callback(b, [&] { trns_cb_nodecutoff(p, b->node); });
  else if (killed || s->isProvenPrimalInfeasible() || s->isDualObjectiveLimitReached())
    trns_in_callback(b, [&] { trns_cb_infnode(p); });
}

/* A cut that no point satisfies: the node is infeasible. */
static void trns_kill_node(const OsiSolverInterface &si, OsiCuts &cs) {
  const double *lo = si.getColLower(), *up = si.getColUpper();
  int n = si.getNumCols();
  double one = 1;
  for (int j = 0; j < n; ++j) {
    if (up[j] >= 1e20 && lo[j] <= -1e20) continue;
    OsiRowCut rc;
    rc.setRow(1, &j, &one);
    if (up[j] < 1e20) rc.setLb(up[j] + 1), rc.setUb(COIN_DBL_MAX);
    else rc.setLb(-COIN_DBL_MAX), rc.setUb(lo[j] - 1);
    cs.insert(rc);
    return;
  }
  int j = 0;
  OsiRowCut a, c;
  a.setRow(1, &j, &one), a.setLb(1), a.setUb(COIN_DBL_MAX);
  c.setRow(1, &j, &one), c.setLb(-COIN_DBL_MAX), c.setUb(-1);
  cs.insert(a);
  cs.insert(c);
}

class TrnsCutBridge : public CglCutGenerator {
 public:
  explicit TrnsCutBridge(TrnsBridge *b) : b_(b) {}
  CglCutGenerator *clone() const override { return new TrnsCutBridge(*this); }
  void generateCuts(const OsiSolverInterface &si, OsiCuts &cs,
                    const CglTreeInfo info = CglTreeInfo()) override;

 private:
  void firstRound();
  TrnsBridge *b_;
};

/* prenode, then optnode; each flag starts 0 and a non-zero value
 * declares the node infeasible (a handler that leaves its flag alone
 * keeps the node). */
void TrnsCutBridge::firstRound() {
  TRNSprob p = b_->p;
  b_->firstRound = false;
  int infeasible = 0;
  if (trns_cb_any(p, TRNS_CBK_NODELPSOLVED)) trns_cb_nodelpsolved(p);
  if (trns_cb_any(p, TRNS_CBK_PRENODE)) trns_cb_prenode(p, &infeasible);
  if (!infeasible && trns_cb_any(p, TRNS_CBK_OPTNODE)) trns_cb_optnode(p, &infeasible);
  b_->killed = infeasible != 0;
}

void TrnsCutBridge::generateCuts(const OsiSolverInterface &si, OsiCuts &cs,
                                 const CglTreeInfo) {
  TRNSprob p = b_->p;
  if (&si != b_->model->solver() || trns_stop_requested(p) || p->cbStopped) return;
  if (!trns_bridge_ready(b_)) return;
  if (!b_->killed) {
    trns_show_node_lp(b_, si);
    trns_in_callback(b_, [&] {
      trns_cuts_roundstart(p);
      if (b_->firstRound) firstRound();
      if (!b_->killed && trns_cb_any(p, TRNS_CBK_CUTMGR)) trns_cb_cutmgr(p);
      trns_cuts_take(p, cs);
    });
  }
  if (b_->killed) trns_kill_node(si, cs);
}

/* The top node's cut manager: a generator that CBC calls at the root when
 * its loop of cut rounds reaches its end (CBC's call at the end of the
 * root loop; CBC may go on with rounds of its own after it), before the
 * first branch. Each call opens a cut round; cuts added
 * make CBC re-solve the root and call it again, which the handler asks
 * for with a non-zero answer. An answer of 0, or a non-zero one without
 * cuts (there is nothing to re-solve), ends it; so does the hundredth
 * call, so that a handler answering non-zero forever cannot hold the
 * search at the root. */
static const int k_top_calls = 100;

class TrnsTopCutBridge : public CglCutGenerator {
 public:
  explicit TrnsTopCutBridge(TrnsBridge *b) : b_(b) {}
  CglCutGenerator *clone() const override { return new TrnsTopCutBridge(*this); }
  void generateCuts(const OsiSolverInterface &si, OsiCuts &cs,
                    const CglTreeInfo info = CglTreeInfo()) override;

 private:
  TrnsBridge *b_;
};

void TrnsTopCutBridge::generateCuts(const OsiSolverInterface &si, OsiCuts &cs,
                                    const CglTreeInfo) {
  TRNSprob p = b_->p;
  if (&si != b_->model->solver() || trns_stop_requested(p) || p->cbStopped) return;
  if (!trns_bridge_ready(b_)) return;
  if (b_->node != 1 || b_->topDone || b_->killed) return;
  trns_show_node_lp(b_, si);
  int again = 0, before = cs.sizeRowCuts();
  trns_in_callback(b_, [&] {
    trns_cuts_roundstart(p);
    again = trns_cb_topcutmgr(p);
    trns_cuts_take(p, cs);
  });
  if (!again || cs.sizeRowCuts() == before || ++b_->topCalls >= k_top_calls) b_->topDone = true;
}

/* ---- events and scope ---- */

int trns_search_event(TRNSprob p, CbcModel *model, int event) {
  TrnsBridge *b = p->bridge;
  if (!b) return CbcEventHandler::noAction;
  /* a mapped search without a map ends, and nothing of it is shown (any
     model's event: log callbacks run after this) */
  if (!trns_bridge_ready(b)) return CbcEventHandler::stop;
  if (model != b->model) return CbcEventHandler::noAction;
  switch (event) {
    case CbcEventHandler::beforeSolution1:
    case CbcEventHandler::beforeSolution2: return trns_check_candidate(b);
    case CbcEventHandler::solution:
    case CbcEventHandler::heuristicSolution: trns_new_incumbent(b); break;
    /* between nodes: CBC requires the node it is processing to stay
       within the cutoff it started with, which a new incumbent lowers */
    case CbcEventHandler::treeStatus: trns_inject_queued(b, false); break;
    case CbcEventHandler::node:
      trns_node_done(b);
      trns_gap_check(b);
      break;
    default: break;
  }
  return CbcEventHandler::noAction;
}

bool trns_search_attr(TRNSprob p, int id, int *v) {
  TrnsBridge *b = p->bridge;
  if (!b || b->inCallback == 0) return false;
  switch (id) {
    case TRNS_NODES: *v = b->node; return true;
    case 1248: *v = b->node; return true;   /* the current node */
    case TRNS_NODEDEPTH: *v = b->depth; return true;
    case TRNS_PARENTNODE: *v = b->parent; return true;
    case 1036: *v = b->branchvar; return true;
    default: return false;
  }
}

bool trns_search_dblattr(TRNSprob p, int id, double *v) {
  /* any callback of the running search (node, log or solution callbacks
     alike: CBC's search runs on the caller's thread) */
  CbcModel *model = p->cbc;
  if (!model || id != TRNS_BESTBOUND) return false;
  /* the search's best possible objective so far, in the problem's sense
     (as the finished search's bound is read) */
  double cbc = model->getBestPossibleObjValue();
  if (!std::isfinite(cbc) || std::fabs(cbc) >= 1e40) return false;
  /* CBC drops the nodes within the gap the controls allow of its
     incumbent, so its figure holds only down to that gap (as at the end of
     the search, trns_mip.cpp), unless the objective's steps are larger */
  double sense = model->solver()->getObjSense(), inc = model->getMinimizationObjValue();
  if (inc < 1e40) {
    double minimised = cbc * sense;
    double scale = std::max(std::fabs(inc), std::fabs(minimised));
    double allowance = std::max(trns_dctl(p, TRNS_MIPABSSTOP), trns_dctl(p, TRNS_MIPRELSTOP) * scale);
    if (allowance > model->getCutoffIncrement()) cbc = std::min(minimised, inc - allowance) * sense;
  }
  *v = cbc - p->m.objrhs;
  return true;
}

static bool trns_node_callbacks(TRNSprob p) {
  static const int kinds[] = {TRNS_CBK_CHGNODE, TRNS_CBK_PRENODE, TRNS_CBK_OPTNODE,
                              TRNS_CBK_INFNODE, TRNS_CBK_NODECUTOFF, TRNS_CBK_NEWNODE,
                              TRNS_CBK_CUTMGR, TRNS_CBK_CHGBRANCH, TRNS_CBK_NODELPSOLVED,
                              TRNS_CBK_TOPCUTMGR};
  for (int k : kinds)
    if (trns_cb_any(p, k)) return true;
  return false;
}

static void trns_bridge_install(TrnsBridge *b, CbcModel &model) {
  if (!trns_node_callbacks(b->p)) return;
  TrnsWatchedTree tree(b);
  model.passInTreeHandler(tree);
  TrnsCutBridge gen(b);
  model.addCutGenerator(&gen, 1, "Callbacks");
  if (trns_cb_any(b->p, TRNS_CBK_TOPCUTMGR)) {
    TrnsTopCutBridge top(b);
    model.addCutGenerator(&top, -99, "TopCallbacks");  /* at the root only */
    CbcCutGenerator *g = model.cutGenerator(model.numberCutGenerators() - 1);
    g->setWhetherCallAtEnd(true);
    g->setMustCallAgain(true);
  }
}

TrnsSearchScope::TrnsSearchScope(TRNSprob p, CbcModel &model, bool strengthened) : p_(p) {
  open(model, strengthened, false);
}

TrnsSearchScope::TrnsSearchScope(TRNSprob p, CbcModel &model, Mapped) : p_(p) {
  open(model, true, true);
}

void TrnsSearchScope::open(CbcModel &model, bool strengthened, bool mapped) {
  TRNSprob p = p_;
  TrnsBridge *b = new TrnsBridge;
  b->p = p;
  b->model = &model;
  b->strengthened = strengthened;
  b->mapped = b->pending = mapped;
  p->bridge = b;
  trns_cuts_searchstart(p);
  try {
    trns_save_root_lp(b);
    trns_gap_init(b);
    trns_bridge_install(b, model);
    b->solsSeen = model.getSolutionCount();
    trns_starts_apply(p);
    /* the driver's heuristics may have found one before its search
       (a mapped bridge shows it once it has its map) */
    if (strengthened && model.bestSolution()) {
      b->solsSeen = model.getSolutionCount() - 1;
      if (!mapped) trns_new_incumbent(b);
    }
  } catch (...) {
    trns_cuts_searchend(p);
    p->bridge = nullptr;
    delete b;
    throw;
  }
  b->running = true;
}

TrnsSearchScope::~TrnsSearchScope() { close(); }

bool TrnsSearchScope::declined() {
  TrnsBridge *b = p_->bridge;
  return b && !trns_bridge_ready(b);
}

void TrnsSearchScope::close() {
  TrnsBridge *b = p_->bridge;
  if (!b) return;
  if (!trns_bridge_ready(b)) {  /* a mapped search without a map showed nothing */
    trns_restore_root_lp(b);
    trns_cuts_searchend(p_);
    p_->bridge = nullptr;
    delete b;
    return;
  }
  trns_inject_queued(b, true);
  /* A finished search has closed its gap: the targets still open are
   * reached now, before the optimisation returns. */
  if (b->model->isProvenOptimal() && b->model->bestSolution() && !trns_stop_requested(p_) &&
      !p_->cbStopped) {
    trns_take_incumbent(b);
    b->finished = true;
    trns_gap_check(b);
  }
  trns_restore_root_lp(b);
  trns_cuts_searchend(p_);
  reported_ = b->reported;
  p_->bridge = nullptr;
  delete b;
}
