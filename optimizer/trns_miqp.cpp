/* trns_miqp.cpp: the MIP search of a convex quadratic objective with
 * global entities, a branch and bound of our own over the QP relaxations
 * (CBC's search is linear only). Best bound first (the deeper node among
 * equal bounds, then the way preferred when the parent was branched), so
 * that no node whose relaxation is worse than the optimum is ever solved;
 * a node is pruned when its relaxation cannot improve the incumbent by
 * more than the gap controls (MIPABSSTOP, MIPRELSTOP) or reaches a cutoff
 * set by a preintsol handler. Each node's QP is a copy of the root's with
 * the node's bounds and cuts, solved by trns_qp_solve. MAXNODE,
 * TRNSinterrupt and a MIP log handler answering non-zero stop the search
 * with the best solution found.
 *
 * Entities, as the CBC search takes them: integer and binary columns;
 * semi-continuous columns S (0 or limit..ub), semi-integer R (the same,
 * integral) and partial integer P (integral below the limit, continuous
 * from it); sets of type 1 (one member non-zero) and 2 (two adjacent
 * ones). The most infeasible column is branched on (an integer column
 * around its value; S and R inside their gap 0..limit into 0 and
 * limit..ub), then the first set that does not hold (its members split
 * at the weighted mean of the relaxation: those after it zero on one
 * side, those before it on the other; for a type 2 set the member at the
 * split stays free on both).
 *
 * The search callbacks are called as in the CBC search (trns_search.cpp),
 * with our nodes: node numbers count created nodes, the root 1, the down
 * child created before the up child (newnode with branch 0 and 1).
 * chgnode may pick any waiting node; prenode and optnode run on the
 * solved relaxation (shown as the LP solution) and may declare the node
 * infeasible; then the cut manager (cutmgr) runs, and the cuts that
 * optnode and cutmgr add (TRNSaddcuts, TRNSloadcuts) become rows of the
 * node's QP and of its subtree's: the node is solved again and cutmgr
 * called again, until a round adds none (at most 50 rounds); at the root
 * the top-node cut manager (topcutmgr) follows, as in the CBC search, its
 * cuts kept by the whole tree. infnode
 * follows an infeasible relaxation, nodecutoff a node pruned by its bound;
 * chgbranch gets the column, the way taken first and an estimate of 0,
 * and may name another column to branch on (set branches are not shown
 * to it). Candidates (relaxations that satisfy every entity, MIP starts,
 * user solutions, the polished incumbent) go to preintsol first (type 0
 * for a node's relaxation, 1 otherwise); each new incumbent calls intsol
 * (the incumbent shown as the LP solution) and checks the gap targets.
 * MIP starts waiting from TRNSloadmipsol and TRNSaddmipsol are the first
 * candidates; offered from a callback they are checked at once and taken
 * at the end of the node; TRNSglobal continues from the incumbent it
 * finds. */
#include "trns_cuts.h"
#include "trns_internal.h"
#include "trns_search.h"

#include "ClpSimplex.hpp"
#include "OsiCuts.hpp"
#include "OsiRowCut.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

const double k_inf = std::numeric_limits<double>::infinity();
const double k_nocutoff = 1e50; /* the cutoff a handler sees when none is set */

struct node {
  std::vector<double> lb, ub; /* of the bounded columns, in cols order */
  std::vector<int> cuts;      /* the search's cut rows in the node's QP */
  double bound;               /* the parent's relaxation, minimised form */
  int depth, num, parent, branchvar;
  long seq;                   /* order of preference among equal nodes */
};

/* Heap order: the lowest bound on top, then the deepest, then the first
 * preferred. */
bool later(const node &a, const node &b) {
  if (a.bound != b.bound) return a.bound > b.bound;
  if (a.depth != b.depth) return a.depth < b.depth;
  return a.seq > b.seq;
}

}  // namespace

struct TrnsQpSearch {
  TRNSprob p;
  std::vector<int> cols;      /* entity columns and set members, ascending */
  std::vector<int> place;     /* column -> position in cols, or -1 */
  std::vector<double> rootlb, rootub; /* of cols at the root */
  std::vector<OsiRowCut> cutrows; /* cuts added by the handlers */
  double inttol = 1e-6;
  double best = k_inf;        /* incumbent, minimised form */
  double cutoff = k_inf;      /* from preintsol handlers, minimised form */
  double prunedBound = k_inf; /* least bound of the nodes dropped within the gap */
  std::vector<double> bestx;
  int nodes = 0, sols = 0, created = 1;
  std::vector<node> open;     /* a heap by later() */
  long seq = 0;
  /* The node being processed. */
  int num = 1, parent = 0, depth = 1, branchvar = -1;
  double curbound = k_inf;
  int inCallback = 0;
  bool checking = false;      /* inside preintsol */
  bool running = false;       /* the node loop has started */
  bool finished = false;      /* the search proved its answer */
  bool unproven = false;      /* a node was left that no QP answer decided */
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::vector<std::vector<double>> queued; /* offered from callbacks */
  double target[4] = {0, 0, 0, 0};
  /* The root LP, shown again after the search. */
  std::vector<double> lpx, lpslack, lpdual, lpdj;
  double lpobj = 0;
};

namespace {

typedef TrnsQpSearch search;

template <class F> void in_callback(search &s, F call) {
  ++s.inCallback;
  call();
  --s.inCallback;
}

double minimised(const search &s, const double *x) {
  return s.p->sense * trns_objective_of(s.p, x);
}

/* ---- LP views ---- */

void save_root_lp(search &s) {
  TRNSprob p = s.p;
  s.lpx = p->lpx, s.lpslack = p->lpslack, s.lpdual = p->lpdual, s.lpdj = p->lpdj;
  s.lpobj = p->lpobj;
}

void restore_root_lp(search &s) {
  TRNSprob p = s.p;
  p->lpx.swap(s.lpx), p->lpslack.swap(s.lpslack);
  p->lpdual.swap(s.lpdual), p->lpdj.swap(s.lpdj);
  p->lpobj = s.lpobj;
}

/* A point as the LP solution (slacks from the problem's rows). */
void show_point(search &s, const double *x) {
  TRNSprob p = s.p;
  const TrnsMatrix &m = p->m;
  std::vector<double> act(m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  p->lpx.assign(x, x + m.ncols);
  p->lpslack.resize(m.nrows);
  trns_row_slacks(p, act.data(), p->lpslack.data());
  p->lpobj = trns_objective_of(p, x);
}

/* Runs call with x shown as the LP solution, the node's view restored
 * afterwards. */
template <class F> void with_point(search &s, const double *x, F call) {
  TRNSprob p = s.p;
  std::vector<double> keepx = p->lpx, keepslack = p->lpslack;
  double keepobj = p->lpobj;
  show_point(s, x);
  in_callback(s, call);
  p->lpx.swap(keepx), p->lpslack.swap(keepslack), p->lpobj = keepobj;
}

/* The node's relaxation as the LP solution, duals and reduced costs
 * included. */
void show_relaxation(search &s, ClpSimplex &lp) {
  TRNSprob p = s.p;
  int n = p->m.ncols, m = p->m.nrows;
  show_point(s, lp.primalColumnSolution());
  p->lpdj.assign(lp.dualColumnSolution(), lp.dualColumnSolution() + n);
  p->lpdual.assign(lp.dualRowSolution(), lp.dualRowSolution() + m);
}

/* ---- gap targets ---- */

bool target_set(double t) { return t != 0 && std::fabs(t) < 1e40; }

void gap_init(search &s) {
  static const int ids[4] = {7065, 7064, 7108, 7109};
  for (int k = 0; k < 4; ++k) s.target[k] = trns_dctl(s.p, ids[k]);
}

/* The best bound of the search in the library's objective (infinite
 * while the root is unsolved): the least bound of the node being
 * processed (curbound, infinite when none is), of the waiting nodes and
 * of those dropped within the gap; the incumbent when none is left, and
 * when it is better than all of them (a node limit can stop the search
 * with waiting nodes that the incumbent prunes: their bound came back as
 * the search's, past its incumbent and optimum). */
double search_bound(const search &s) {
  if (s.finished && s.prunedBound >= s.best) return s.p->mipobj;
  double b = std::min(s.curbound, s.prunedBound);
  for (const node &n : s.open) b = std::min(b, n.bound);
  b = std::min(b, s.best);
  return s.p->sense * b;
}

void gap_check(search &s) {
  TRNSprob p = s.p;
  if (!trns_cb_any(p, TRNS_CBK_GAPNOTIFY)) return;
  bool inc = p->mipsolAvail;
  double obj = p->mipobj, bound = search_bound(s);
  double absgap = std::fabs(obj - bound), relgap = absgap / std::max(1e-10, std::fabs(obj));
  bool minimise = p->sense > 0, reached[4];
  reached[0] = inc && relgap <= s.target[0];
  reached[1] = inc && absgap <= s.target[1];
  reached[2] = inc && (minimise ? obj <= s.target[2] : obj >= s.target[2]);
  reached[3] = minimise ? bound >= s.target[3] : bound <= s.target[3];
  bool any = false;
  for (int k = 0; k < 4; ++k) any |= reached[k] = reached[k] && target_set(s.target[k]);
  if (!any) return;
  double t[4] = {s.target[0], s.target[1], s.target[2], s.target[3]};
  in_callback(s, [&] { trns_cb_gapnotify(p, &t[0], &t[1], &t[2], &t[3]); });
  for (int k = 0; k < 4; ++k) s.target[k] = t[k] != s.target[k] || !reached[k] ? t[k] : 0;
}

/* ---- incumbents ---- */

bool prunable(search &s, double bound) {
  if (bound >= s.cutoff) return true;
  if (!std::isfinite(s.best)) return false;
  double abs = std::max(trns_dctl(s.p, TRNS_MIPABSSTOP), 1e-9);
  double rel = trns_dctl(s.p, TRNS_MIPRELSTOP);
  if (bound < s.best - abs && !(rel > 0 && bound >= s.best - rel * std::fabs(s.best)))
    return false;
  /* a proven bound lies below its node's optimum by up to the tolerance
   * of the proof: no gap is dropped within it */
  if (bound < s.best - 1e-6 * (1 + std::fabs(s.best))) s.prunedBound = std::min(s.prunedBound, bound);
  return true;
}

/* preintsol on x; true when a handler rejects it. A changed cutoff
 * applies at once. */
bool rejected(search &s, const double *x, int soltype) {
  TRNSprob p = s.p;
  if (!trns_cb_any(p, TRNS_CBK_PREINTSOL)) return false;
  int reject = 0;
  double before = std::isfinite(s.cutoff) ? p->sense * s.cutoff : p->sense * k_nocutoff;
  double cutoff = before;
  s.checking = true;
  with_point(s, x, [&] { trns_cb_preintsol(p, soltype, &reject, &cutoff); });
  s.checking = false;
  if (cutoff != before) s.cutoff = std::fabs(cutoff) >= k_nocutoff ? k_inf : p->sense * cutoff;
  return reject != 0;
}

/* x becomes the incumbent: the problem's MIP solution, intsol, gaps. */
void take(search &s, const std::vector<double> &x, double obj) {
  TRNSprob p = s.p;
  s.best = obj;
  s.bestx = x;
  s.sols++;
  p->mipx = x;
  p->mipobj = trns_objective_of(p, x.data());
  p->mipsolAvail = true;
  p->mipsols = s.sols;
  if (trns_cb_any(p, TRNS_CBK_INTSOL))
    with_point(s, x.data(), [&] { trns_cb_intsol(p); });
  gap_check(s);
  /* the MIP log at each new incumbent; a stop is seen by the node loop */
  if (trns_ictl(p, TRNS_MIPLOG) != 0 && trns_call_log(p, TRNS_CBK_GLOBALLOG))
    p->stopStatus = TRNS_STOP_USER;
}

/* A candidate that passed the feasibility check: taken when it is better
 * than the incumbent and preintsol keeps it. */
void candidate(search &s, std::vector<double> x, int soltype) {
  double obj = minimised(s, x.data());
  if (obj >= s.best - 1e-9 || obj >= s.cutoff) return;
  if (rejected(s, x.data(), soltype)) return;
  take(s, x, obj);
}

/* Solutions offered from callbacks during the node loop. */
void take_queued(search &s) {
  std::vector<std::vector<double>> q;
  q.swap(s.queued);
  for (std::vector<double> &x : q) {
    double obj = minimised(s, x.data());
    if (obj < s.best - 1e-9 && obj < s.cutoff) take(s, x, obj);
  }
}

/* ---- nodes ---- */

/* The node's QP: the root's with the node's bounds and cut rows. */
void node_qp(search &s, const node &n, ClpSimplex &lp) {
  for (size_t k = 0; k < s.cols.size(); ++k) {
    lp.setColumnLower(s.cols[k], n.lb[k]);
    lp.setColumnUpper(s.cols[k], n.ub[k]);
  }
  for (int c : n.cuts) {
    const OsiRowCut &cut = s.cutrows[c];
    const CoinPackedVector &row = cut.row();
    lp.addRow(row.getNumElements(), row.getIndices(), row.getElements(), cut.lb(), cut.ub());
  }
}

/* What a node's QP solve ended with: a point, a proof that the node has
 * none (bounds crossed by the branches, or rows without a point), or
 * neither (a QP the methods left unsolved, which proves nothing). */
enum relaxed { r_solved, r_infeasible, r_unsolved };

relaxed solve_status(const ClpSimplex &lp) {
  return lp.status() == 0 ? r_solved : lp.status() == 1 ? r_infeasible : r_unsolved;
}

/* The relaxation of a node, solved in lp. */
relaxed relax(search &s, const node &n, ClpSimplex &lp) {
  for (size_t k = 0; k < s.cols.size(); ++k)
    if (n.lb[k] > n.ub[k] + 1e-9) return r_infeasible;
  lp.setLogLevel(0);
  node_qp(s, n, lp);
  trns_qp_solve(s.p, &lp, true);
  return solve_status(lp);
}

char kind(const search &s, int j) { return s.p->m.coltype[j]; }
double limit(const search &s, int j) { return s.p->m.collimit[j]; }

double frac(double v) { return std::fabs(v - std::floor(v + 0.5)); }

/* A branch on column j (position k in cols) or on a set, as the bounds
 * of its two children. */
struct branching {
  int column = -1;            /* the column, -1 for a set */
  double score = 0;           /* how far the relaxation is from holding */
  bool up = false;            /* the up child first */
  std::vector<std::pair<int, double>> downlb, downub, uplb, upub; /* (position, bound) */
};

/* How column j's value v fails its entity at bounds lo..hi: an integer
 * branch (the value's floor and ceiling), a gap branch (0 and the limit)
 * or none. */
bool column_branch(const search &s, int k, double v, double lo, branching *b) {
  int j = s.cols[k];
  char t = kind(s, j);
  double L = limit(s, j), tol = s.inttol;
  bool lot = (t == 'S' || t == 'R' || t == 'P') && L > 0;
  b->column = j;
  if (lot && t != 'P' && lo < L - tol && v > tol && v < L - tol) {
    b->score = std::min(v, L - v) / L;
    b->downub = {{k, 0.0}};
    b->uplb = {{k, L}};
    b->up = v >= L / 2;
    return true;
  }
  bool integral = t == 'I' || t == 'B' || t == 'R' || (t == 'P' && v < L - tol);
  if (!integral || frac(v) <= tol) return false;
  b->score = frac(v);
  b->downub = {{k, std::floor(v)}};
  b->uplb = {{k, std::ceil(v)}};
  b->up = v - std::floor(v) >= 0.5;
  return true;
}

/* The most infeasible column at x: false when every column's entity
 * holds. */
bool worst_column(const search &s, const node &n, const double *x, branching *out) {
  bool found = false;
  for (size_t k = 0; k < s.cols.size(); ++k) {
    branching b;
    if (column_branch(s, (int)k, x[s.cols[k]], n.lb[k], &b) && (!found || b.score > out->score)) {
      *out = b;
      found = true;
    }
  }
  return found;
}

/* The first set that does not hold at x, split at the weighted mean of its
 * non-zero members. */
bool set_branch(const search &s, const double *x, branching *out) {
  const TrnsMatrix &m = s.p->m;
  for (int set = 0; set < m.nsets(); ++set) {
    int b = m.setstart[set], e = m.setstart[set + 1], first = -1, last = -1, count = 0;
    double wsum = 0, sum = 0;
    for (int k = b; k < e; ++k) {
      double v = std::fabs(x[m.setcol[k]]);
      if (v <= s.inttol) continue;
      if (first < 0) first = k;
      last = k;
      ++count;
      wsum += v * m.setref[k];
      sum += v;
    }
    bool two = m.settype[set] == '2';
    if (count <= 1 || (two && count == 2 && last == first + 1)) continue;
    double mean = wsum / sum;
    /* type 1: first <= r < last; type 2: first < r < last */
    int lo = two ? first + 1 : first, hi = last - 1, r = lo;
    for (int k = lo; k <= hi; ++k)
      if (m.setref[k] <= mean) r = k;
    branching &br = *out;
    br = branching();
    for (int k = b; k < e; ++k) {
      int pos = s.place[m.setcol[k]];
      if (k > r) br.downlb.push_back({pos, 0.0}), br.downub.push_back({pos, 0.0});
      if (two ? k < r : k <= r) br.uplb.push_back({pos, 0.0}), br.upub.push_back({pos, 0.0});
    }
    return true;
  }
  return false;
}

/* Fixes a child's bounds: a lower bound only rises and an upper bound only
 * falls (a set member fixed at 0 gets both). */
void apply(node &n, const std::vector<std::pair<int, double>> &lbs,
           const std::vector<std::pair<int, double>> &ubs) {
  for (const auto &e : lbs) n.lb[e.first] = std::max(n.lb[e.first], e.second);
  for (const auto &e : ubs) n.ub[e.first] = std::min(n.ub[e.first], e.second);
}

/* chgbranch on a column branch: the column and the way taken first; a
 * handler may name another column whose entity fails and change the way. */
void choose_branch(search &s, const node &n, const double *x, branching *b) {
  TRNSprob p = s.p;
  if (b->column < 0 || !trns_cb_any(p, TRNS_CBK_CHGBRANCH)) return;
  int entity = b->column, way = b->up ? 1 : 0;
  double estimate = 0;
  p->branchEstimate = estimate;
  in_callback(s, [&] { trns_cb_chgbranch(p, &entity, &way, &estimate); });
  p->branchEstimate = estimate;
  branching other;
  if (entity != b->column && entity >= 0 && entity < (int)s.place.size() && s.place[entity] >= 0 &&
      column_branch(s, s.place[entity], x[entity], n.lb[s.place[entity]], &other))
    *b = other;
  b->up = way != 0;
}

void push(search &s, node n) {
  s.open.push_back(std::move(n));
  std::push_heap(s.open.begin(), s.open.end(), later);
}

/* The two children of n by the branch b. */
void branch(search &s, const node &n, const branching &b, double obj) {
  node down = n, upn = n;
  apply(down, b.downlb, b.downub);
  apply(upn, b.uplb, b.upub);
  down.bound = upn.bound = obj;
  down.depth = upn.depth = n.depth + 1;
  down.parent = upn.parent = n.num;
  down.branchvar = upn.branchvar = b.column;
  down.num = ++s.created;
  upn.num = ++s.created;
  (b.up ? upn : down).seq = ++s.seq;
  (b.up ? down : upn).seq = ++s.seq;
  in_callback(s, [&] {
    trns_cb_newnode(s.p, n.num, down.num, 0);
    trns_cb_newnode(s.p, n.num, upn.num, 1);
  });
  push(s, std::move(down));
  push(s, std::move(upn));
}

/* The entity columns of x held within the node's bounds. A relaxation is
 * solved to a tolerance, so its point may lie a little outside them (a
 * barrier point 2e-6 below a lower bound of 3); branched on as it stands,
 * such a value gives one child with crossed bounds and one equal to the
 * node, which solves to the same point again, so the search would never
 * end. Held at the bound, the value branches only where a child excludes
 * it, and every branch narrows the node. */
void hold_in_bounds(const search &s, const node &n, std::vector<double> &x) {
  for (size_t k = 0; k < s.cols.size(); ++k) {
    double &v = x[s.cols[k]];
    v = std::min(std::max(v, n.lb[k]), n.ub[k]);
  }
}

/* x with the values the entities allow where it is within the tolerance
 * of them: integers rounded, near-zero members and gap ends at 0. */
void settle(const search &s, std::vector<double> &x) {
  for (int j : s.cols) {
    char t = kind(s, j);
    double L = limit(s, j), &v = x[j];
    if (std::fabs(v) <= s.inttol) v = 0;
    if (t == 'I' || t == 'B' || t == 'R' || (t == 'P' && v < L - s.inttol))
      v = std::floor(v + 0.5);
  }
}

/* The next node: the heap's top, or the waiting node chgnode names. */
node next_node(search &s) {
  std::pop_heap(s.open.begin(), s.open.end(), later);
  node n = std::move(s.open.back());
  s.open.pop_back();
  if (!trns_cb_any(s.p, TRNS_CBK_CHGNODE)) return n;
  int want = n.num;
  in_callback(s, [&] { trns_cb_chgnode(s.p, &want); });
  if (want == n.num) return n;
  for (node &o : s.open)
    if (o.num == want) {
      std::swap(o, n);
      std::make_heap(s.open.begin(), s.open.end(), later);
      break;
    }
  return n;
}

void set_current(search &s, const node &n) {
  s.num = n.num, s.parent = n.parent, s.depth = n.depth, s.branchvar = n.branchvar;
  s.curbound = n.bound;
}

void node_cutoff(search &s, int num) {
  if (trns_cb_any(s.p, TRNS_CBK_NODECUTOFF))
    in_callback(s, [&] { trns_cb_nodecutoff(s.p, num); });
}

void node_infeasible(search &s) {
  if (trns_cb_any(s.p, TRNS_CBK_INFNODE)) in_callback(s, [&] { trns_cb_infnode(s.p); });
}

bool node_callbacks(TRNSprob p) {
  return trns_cb_any(p, TRNS_CBK_PRENODE) || trns_cb_any(p, TRNS_CBK_OPTNODE) ||
         trns_cb_any(p, TRNS_CBK_NODELPSOLVED) || trns_cb_any(p, TRNS_CBK_CUTMGR);
}

const int k_cut_rounds = 50;

/* Cuts taken from a handler become rows of the node's QP and of its
 * subtree's. */
void add_cut_rows(search &s, node &n, ClpSimplex &lp, const OsiCuts &cuts) {
  for (int c = 0; c < cuts.sizeRowCuts(); ++c) {
    const OsiRowCut &cut = cuts.rowCut(c);
    const CoinPackedVector &row = cut.row();
    lp.addRow(row.getNumElements(), row.getIndices(), row.getElements(), cut.lb(), cut.ub());
    n.cuts.push_back((int)s.cutrows.size());
    s.cutrows.push_back(cut);
  }
}

/* The handlers of a solved node in cut rounds: the first round runs
 * nodelpsolved, prenode and optnode (a non-zero flag declares the node
 * infeasible), every round the cut manager; cuts added in a round become
 * rows of the node's QP, which is solved again for the next round. */
relaxed node_rounds(search &s, node &n, ClpSimplex &lp) {
  TRNSprob p = s.p;
  for (int round = 0;; ++round) {
    show_relaxation(s, lp);
    OsiCuts cuts;
    int infeasible = 0;
    in_callback(s, [&] {
      trns_cuts_roundstart(p);
      if (round == 0) {
        if (trns_cb_any(p, TRNS_CBK_NODELPSOLVED)) trns_cb_nodelpsolved(p);
        if (trns_cb_any(p, TRNS_CBK_PRENODE)) trns_cb_prenode(p, &infeasible);
        if (!infeasible && trns_cb_any(p, TRNS_CBK_OPTNODE)) trns_cb_optnode(p, &infeasible);
      }
      if (!infeasible && trns_cb_any(p, TRNS_CBK_CUTMGR)) trns_cb_cutmgr(p);
      trns_cuts_take(p, cuts);
    });
    if (infeasible) return r_infeasible;
    if (cuts.sizeRowCuts() == 0 || round + 1 >= k_cut_rounds) return r_solved;
    add_cut_rows(s, n, lp, cuts);
    trns_qp_solve(p, &lp, true);
    if (lp.status() != 0) return solve_status(lp);
  }
}

const int k_top_calls = 100;

/* The root's top-node cut manager (topcutmgr), once the root's cut rounds
 * have ended and before its first branch, with a cut-pool round open: a
 * non-zero answer with cuts added makes them rows of the root's QP and of
 * every node's, solves the root again and calls it again (at most 100
 * calls). */
relaxed top_rounds(search &s, node &n, ClpSimplex &lp) {
  TRNSprob p = s.p;
  if (n.num != 1 || !trns_cb_any(p, TRNS_CBK_TOPCUTMGR)) return r_solved;
  for (int call = 0; call < k_top_calls; ++call) {
    show_relaxation(s, lp);
    OsiCuts cuts;
    int again = 0;
    in_callback(s, [&] {
      trns_cuts_roundstart(p);
      again = trns_cb_topcutmgr(p);
      trns_cuts_take(p, cuts);
    });
    add_cut_rows(s, n, lp, cuts);
    if (cuts.sizeRowCuts() == 0) return r_solved;
    trns_qp_solve(p, &lp, true);
    if (lp.status() != 0) return solve_status(lp);
    if (!again) return r_solved;
  }
  return r_solved;
}

/* The bounds lo..hi of entity column j narrowed to hold it where a point
 * whose entities hold has it at v: integers fixed, S and R columns and
 * set members at 0 kept there and the others above the limit, P columns
 * below the limit fixed. */
void hold_entity(const search &s, int j, double v, double *lo, double *hi) {
  double L = limit(s, j);
  char t = kind(s, j);
  if (t == 'I' || t == 'B' || t == 'R' || std::fabs(v) <= s.inttol ||
      (t == 'P' && v < L - s.inttol))
    *lo = *hi = v;
  else if ((t == 'S' || t == 'P') && L > 0)
    *lo = std::max(*lo, L);
}

/* The entity values of point that a solve with them held gives back only
 * within its tolerance, put back exactly into out. */
void keep_entity_values(const search &s, const std::vector<double> &point,
                        std::vector<double> *out) {
  for (int j : s.cols) {
    char t = kind(s, j);
    if (t == 'I' || t == 'B' || t == 'R' || std::fabs(point[j]) <= s.inttol) (*out)[j] = point[j];
  }
}

bool resolve_fixed(search &s, const std::vector<double> &point, std::vector<double> *out);

/* Whether the rows, and the bounds of the continuous columns, hold at x
 * within the primal tolerance itself, not scaled by the rows' size: the
 * failure side of a logical constraint excludes its boundary by a shift
 * of 1e-5, which a tolerance scaled by a right-hand side of 10 or more
 * would swallow. (Entity columns hold the values their entities allow
 * within the node's bounds.) */
bool rows_hold(const search &s, const double *x) {
  const TrnsMatrix &m = s.p->m;
  double tol = std::max(trns_dctl(s.p, TRNS_FEASTOL), 1e-9);
  std::vector<double> act(m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j) {
    if (s.place[j] < 0 && (x[j] < m.lb[j] - tol || x[j] > m.ub[j] + tol)) return false;
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  }
  for (int r = 0; r < m.nrows; ++r) {
    double lo, up;
    trns_row_bounds(m, r, &lo, &up);
    double size = std::max(lo > -TRNS_INF ? std::fabs(lo) : 0.0, up < TRNS_INF ? std::fabs(up) : 0.0);
    double t = tol + 1e-9 * size;
    if (act[r] < lo - t || act[r] > up + t) return false;
  }
  return true;
}

/* A node's relaxation whose entities hold, settled at the values they
 * allow: the settled point is the node's candidate when the rows hold
 * there. Settling moves entity values by up to the integer tolerance and
 * a relaxation holds its rows only to the primal tolerance scaled by
 * their size, so a point can break a row by far more than that (an
 * indicator's big-M row multiplies the move of its binary); then the
 * continuous part is solved again with the entities fixed, and the node
 * has no candidate when that fails too. */
bool settled_point(search &s, std::vector<double> *x) {
  if (rows_hold(s, x->data())) return true;
  std::vector<double> fixed;
  if (!resolve_fixed(s, *x, &fixed) || !rows_hold(s, fixed.data())) return false;
  x->swap(fixed);
  return true;
}

/* Whether a node whose integral point has objective obj is closed by its
 * bound: within the gap controls of that point, the node's best, or
 * within the tolerance a QP optimum is proven to (the point is settled
 * after its bound is taken). */
bool closes(const search &s, double bound, double obj) {
  double abs = std::max(trns_dctl(s.p, TRNS_MIPABSSTOP), 1e-6 * (1 + std::fabs(obj)));
  double rel = trns_dctl(s.p, TRNS_MIPRELSTOP);
  return bound >= obj - abs || (rel > 0 && bound >= obj - rel * std::fabs(obj));
}

/* A node its QP leaves undecided (no point, a point whose optimality is
 * not proven, a settled point that breaks a row) is split at x on an
 * integer column it leaves free, each child narrower: x's value (a whole
 * number within the bounds) goes with the upper child, unless it is the
 * lower bound. With every integer column fixed or unbounded there is
 * nothing to split: the search can no longer prove its answer, and the
 * node's bound stays in the search's bound. False then. */
int free_integer(const search &s, const node &n) {
  for (size_t k = 0; k < s.cols.size(); ++k) {
    char t = kind(s, s.cols[k]);
    if ((t == 'I' || t == 'B') && n.lb[k] < n.ub[k] && n.lb[k] > -TRNS_INF && n.ub[k] < TRNS_INF)
      return (int)k;
  }
  return -1;
}

bool narrow(search &s, const node &n, const std::vector<double> &x, double bound) {
  int k = free_integer(s, n);
  if (k < 0) {
    s.unproven = true;
    s.prunedBound = std::min(s.prunedBound, bound);
    return false;
  }
  int j = s.cols[k];
  double lo = n.lb[k], hi = n.ub[k], v = std::min(std::max(std::floor(x[j] + 0.5), lo), hi);
  branching b;
  b.column = j;
  b.downub = {{k, v > lo ? v - 1 : lo}};
  b.uplb = {{k, v > lo ? v : lo + 1}};
  b.up = v > lo;
  branch(s, n, b, bound);
  return true;
}

/* A node whose relaxation is integral but whose settled point breaks a
 * row: split while an integer column is free (another integer point of
 * the node may hold the rows); with all of them fixed it has no point. */
bool narrow_free(search &s, const node &n, const std::vector<double> &x, double bound) {
  return free_integer(s, n) >= 0 && narrow(s, n, x, bound);
}

/* The midpoints of a node's bounds, where an undecided node without a
 * point is split. */
std::vector<double> midpoints(const search &s, const node &n) {
  std::vector<double> x(s.p->m.ncols, 0.0);
  for (size_t k = 0; k < s.cols.size(); ++k)
    x[s.cols[k]] = std::floor((n.lb[k] + n.ub[k]) / 2);
  return x;
}

/* The node's bound from its solved QP at x: the least objective the
 * QP's linearisation at x proves (a point the QP engines call optimal
 * may be far from the optimum), never below the parent's; +inf when the
 * node's rows have no point. Where the linearisation has no least value
 * (a column unbounded the way its slope improves) the point's objective
 * stands, as the QP methods' word. */
double proven_bound(const search &s, const node &n, const ClpSimplex &lp, const double *x) {
  double least = trns_qp_bound(s.p, lp, x), obj = minimised(s, x);
  if (least == k_inf) return k_inf;
  if (least == -k_inf) return std::max(n.bound, obj);
  return std::max(n.bound, std::min(obj, least));
}

/* A node's candidate x made exact: the node's QP with the entities held
 * at x's values, settled on its active set from x (trns_qp_settle). The
 * QP methods end a node up to their tolerance outside the rows, where the
 * objective lies below the optimum by that much times its slope (a point
 * 4.5e-7 outside two rows came back 8.6e-6 below the optimum 6, and was
 * called optimal with no gap allowed). The exact point is taken when it
 * holds the rows and bounds; the node's bound is then proven again from
 * it, the linearisation at a point of the rows being the tighter. */
void exact_candidate(search &s, const node &n, const ClpSimplex &lp, std::vector<double> *x,
                     double *bound) {
  ClpSimplex held(lp);
  for (int j : s.cols) {
    double lo = held.columnLower()[j], hi = held.columnUpper()[j];
    hold_entity(s, j, (*x)[j], &lo, &hi);
    held.setColumnLower(j, lo);
    held.setColumnUpper(j, hi);
  }
  if (!trns_qp_settle_from(s.p, &held, x->data())) return;
  const double *sol = held.primalColumnSolution();
  std::vector<double> exact(sol, sol + s.p->m.ncols);
  keep_entity_values(s, *x, &exact);
  if (!trns_solution_feasible(s.p, exact.data()) || !rows_hold(s, exact.data())) return;
  x->swap(exact);
  double least = trns_qp_bound(s.p, lp, x->data());
  if (std::isfinite(least)) *bound = std::max(*bound, std::min(least, minimised(s, x->data())));
  s.curbound = std::max(s.curbound, *bound);
}

/* One node: solve, report, and branch or take its point. */
void process(search &s, node n) {
  TRNSprob p = s.p;
  s.nodes++;
  p->nodes = s.nodes;
  ClpSimplex lp(*p->lp);
  relaxed r = relax(s, n, lp);
  if (r == r_solved && node_callbacks(p)) r = node_rounds(s, n, lp);
  if (r == r_solved) r = top_rounds(s, n, lp);
  if (r == r_infeasible) {
    node_infeasible(s);
    return;
  }
  if (r == r_unsolved) {
    narrow(s, n, midpoints(s, n), n.bound);
    return;
  }
  const double *sol = lp.primalColumnSolution();
  std::vector<double> x(sol, sol + p->m.ncols);
  double bound = proven_bound(s, n, lp, x.data());
  if (bound == k_inf) { /* the node's rows have no point */
    node_infeasible(s);
    return;
  }
  s.curbound = std::max(s.curbound, bound);
  if (prunable(s, bound)) {
    node_cutoff(s, n.num);
    return;
  }
  hold_in_bounds(s, n, x);
  branching b;
  if (worst_column(s, n, x.data(), &b) || set_branch(s, x.data(), &b)) {
    choose_branch(s, n, x.data(), &b);
    branch(s, n, b, bound);
    return;
  }
  settle(s, x);
  std::vector<double> relaxation = x;
  if (!settled_point(s, &x)) {
    if (!narrow_free(s, n, relaxation, bound)) node_infeasible(s);
    return;
  }
  exact_candidate(s, n, lp, &x, &bound);
  candidate(s, x, 0);
  if (!closes(s, bound, minimised(s, x.data()))) narrow(s, n, x, bound);
}

/* The MIP log every |MIPLOG| nodes; true when a handler stops. */
bool log_stops(search &s) {
  TRNSprob p = s.p;
  int freq = trns_ictl(p, TRNS_MIPLOG);
  if (freq == 0 || ++p->miplogCounter < std::abs(freq)) return false;
  p->miplogCounter = 0;
  if (!trns_call_log(p, TRNS_CBK_GLOBALLOG)) return false;
  p->stopStatus = TRNS_STOP_USER;
  return true;
}

/* Whether the search stops before its next node: an interrupt, the stop
 * probe, a callback, the node limit or TRNS_MAXTIME. */
bool stopped(search &s, int maxnode) {
  if (trns_stop_requested(s.p)) {
    trns_note_stop(s.p, TRNS_STOP_USER);
    return true;
  }
  if (s.p->cbStopped || trns_probe_stops(s.p)) {
    s.p->stopStatus = TRNS_STOP_USER;
    return true;
  }
  if (maxnode > 0 && s.nodes >= maxnode) {
    s.p->stopStatus = TRNS_STOP_NODELIMIT;
    return true;
  }
  int maxtime = trns_ictl(s.p, TRNS_MAXTIME);
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - s.started;
  if (maxtime > 0 && spent.count() >= maxtime) {
    s.p->stopStatus = TRNS_STOP_TIMELIMIT;
    return true;
  }
  return false;
}

/* The continuous part of a point whose entities hold, solved again
 * with its entities held where the point has them: integers
 * fixed, S and R columns and set members at 0 kept there and the others
 * above the limit, P columns below the limit fixed. False when that QP
 * has no solution. */
bool resolve_fixed(search &s, const std::vector<double> &point, std::vector<double> *out) {
  node fixed;
  for (int j : s.cols) {
    int k = s.place[j];
    double lo = s.rootlb[k], hi = s.rootub[k];
    hold_entity(s, j, point[j], &lo, &hi);
    fixed.lb.push_back(lo);
    fixed.ub.push_back(hi);
  }
  ClpSimplex lp(*s.p->lp);
  if (relax(s, fixed, lp) != r_solved) return false;
  trns_qp_settle(s.p, &lp); /* the answer's continuous part, exact at its bounds and rows */
  const double *sol = lp.primalColumnSolution();
  out->assign(sol, sol + s.p->m.ncols);
  keep_entity_values(s, point, out);
  return true;
}

/* The incumbent's continuous part solved again (resolve_fixed, settled
 * exactly on its bounds and rows): offered when better; when no worse
 * within the tolerance a QP optimum is proven to, it is the same
 * solution made exact and replaces the incumbent's point in place. */
void polish(search &s) {
  std::vector<double> x;
  if (s.bestx.empty() || !resolve_fixed(s, s.bestx, &x)) return;
  if (!trns_solution_feasible(s.p, x.data()) || !rows_hold(s, x.data())) return;
  double obj = minimised(s, x.data());
  if (obj < s.best - 1e-9) {
    candidate(s, x, 1);
  } else if (obj <= s.best + 1e-9 * (1 + std::fabs(s.best))) {
    s.bestx = x;
    s.p->mipx = x;
    s.p->mipobj = trns_objective_of(s.p, x.data());
  }
}

/* The root: every entity column and set member with its bounds, those
 * of integer columns whole, those of S, R and P columns narrowed to the
 * span of the values they allow (0 or the integers from the lower bound
 * on, up to the upper bound); an idle integer column held at the value
 * of its range nearest 0. */
node root_node(search &s) {
  TRNSprob p = s.p;
  const TrnsMatrix &m = p->m;
  s.place.assign(m.ncols, -1);
  for (int j = 0; j < m.ncols; ++j)
    if (m.coltype[j] != 'C') s.place[j] = 0;
  for (int k = 0; k < (int)m.setcol.size(); ++k) s.place[m.setcol[k]] = 0;
  node root;
  for (int j = 0; j < m.ncols; ++j) {
    if (s.place[j] < 0) continue;
    s.place[j] = (int)s.cols.size();
    s.cols.push_back(j);
    char t = m.coltype[j];
    double lo = p->lp->columnLower()[j], up = p->lp->columnUpper()[j];
    if (t == 'B') lo = std::max(lo, 0.0), up = std::min(up, 1.0);
    if ((t == 'S' || t == 'R') && m.collimit[j] > 0) lo = std::max(lo, 0.0);
    if (t == 'I' || t == 'B' || t == 'R' || t == 'P') lo = std::ceil(lo - s.inttol);
    if (t == 'I' || t == 'B' || (t == 'R' && up < TRNS_INF)) up = std::floor(up + s.inttol);
    if (trns_idle_integer(m, j) && lo <= up) lo = up = std::min(std::max(0.0, lo), up);
    root.lb.push_back(lo);
    root.ub.push_back(up);
  }
  s.rootlb = root.lb;
  s.rootub = root.ub;
  root.bound = -k_inf;
  root.depth = 1, root.num = 1, root.parent = 0, root.branchvar = -1, root.seq = 0;
  return root;
}

/* The MIP results of the search. */
void finish(search &s, bool complete) {
  TRNSprob p = s.p;
  complete = complete && !s.unproven;
  p->nodes = s.nodes;
  p->mipsols = s.sols;
  if (complete) {
    p->mipstatus = p->mipsolAvail ? TRNS_MIP_OPTIMAL : TRNS_MIP_INFEAS;
    bool dropped = s.prunedBound < s.best;  /* nodes within the gap left unsolved */
    p->bestbound = !p->mipsolAvail ? 0 : dropped ? p->sense * s.prunedBound : p->mipobj;
  } else {
    p->mipstatus = p->mipsolAvail ? TRNS_MIP_SOLUTION : TRNS_MIP_NO_SOL_FOUND;
    double b = search_bound(s);
    p->bestbound = std::isfinite(b) ? b : 0;
  }
}

/* Installs the search as the problem's running QP search for the
 * callbacks and the offers of TRNSloadmipsol; removed on every exit. */
class scope {
 public:
  explicit scope(search &s) : s_(s) {
    s.p->qpsearch = &s;
    save_root_lp(s);
    trns_cuts_searchstart(s.p);
  }
  ~scope() {
    trns_cuts_searchend(s_.p);
    restore_root_lp(s_);
    s_.p->qpsearch = nullptr;
  }
  scope(const scope &) = delete;
  scope &operator=(const scope &) = delete;

 private:
  search &s_;
};

}  // namespace

/* Whether integer column j is in no row but free ones, no set and no
 * term of the objective or a quadratic row: any of its values is optimal,
 * and the node relaxations' interior points (the QPs', Ipopt's) put it between its integers (a binary at 0.5), so the
 * search branched on every such column (a file exported beside logical
 * constraints holds one for each binary of their left-out rows, in free
 * rows where writeprob wrote the indicator rows). */
bool trns_idle_integer(const TrnsMatrix &m, int j) {
  if (!strchr("IB", m.coltype[j]) || m.obj[j] != 0) return false;
  for (int k = m.start[j]; k < m.start[j + 1]; ++k)
    if (m.rowtype[m.index[k]] != 'N') return false;
  for (size_t k = 0; k < m.qval.size(); ++k)
    if (m.qcol1[k] == j || m.qcol2[k] == j) return false;
  for (size_t k = 0; k < m.qcval.size(); ++k)
    if (m.qccol1[k] == j || m.qccol2[k] == j) return false;
  for (int c : m.setcol)
    if (c == j) return false;
  return true;
}


int trns_qpsearch_offer(TRNSprob p, const double *x) {
  search *s = p->qpsearch;
  if (!s) return -1;
  if (s->checking) return -2;
  if (!trns_solution_feasible(p, x)) return 1;
  std::vector<double> v(x, x + p->m.ncols);
  double obj = minimised(*s, v.data());
  if (obj >= s->best - 1e-9) return 2;
  if (rejected(*s, v.data(), 1)) return 3;
  /* from a callback or amid the node loop it waits for the end of the
   * node (or of the starts) */
  if (s->running || s->inCallback) s->queued.push_back(v);
  else if (obj < s->cutoff) take(*s, v, obj);
  return 0;
}

bool trns_qpsearch_attr(TRNSprob p, int id, int *v) {
  search *s = p->qpsearch;
  if (!s || s->inCallback == 0) return false;
  switch (id) {
    case TRNS_NODES: *v = s->num; return true;
    case TRNS_NODEDEPTH: *v = s->depth; return true;
    case TRNS_PARENTNODE: *v = s->parent; return true;
    case 1036: *v = s->branchvar; return true;
    default: return false;
  }
}

int trns_run_qpsearch(TRNSprob p) {
  search s;
  s.p = p;
  s.inttol = std::max(trns_dctl(p, TRNS_MIPTOL), 1e-9);
  scope active(s);
  gap_init(s);
  node root = root_node(s);
  /* TRNSglobal after a stopped search continues from its incumbent */
  if (p->mipsolAvail && (int)p->mipx.size() == p->m.ncols) {
    s.bestx = p->mipx;
    s.best = minimised(s, s.bestx.data());
  }
  /* the root waits while the starts are offered: the bound is open */
  push(s, root);
  p->miplogCounter = 0;
  trns_starts_apply(p);
  take_queued(s);
  s.running = true;
  int maxnode = trns_ictl(p, TRNS_MAXNODE);
  bool complete = true;
  while (!s.open.empty()) {
    if (stopped(s, maxnode)) {
      complete = false;
      break;
    }
    node n = next_node(s);
    set_current(s, n);
    if (prunable(s, n.bound)) {
      node_cutoff(s, n.num);
      continue;
    }
    process(s, n);
    take_queued(s);
    s.curbound = k_inf;
    gap_check(s);
    if (log_stops(s)) {
      complete = s.open.empty();
      break;
    }
  }
  s.curbound = k_inf;
  polish(s);
  take_queued(s);
  finish(s, complete);
  if (complete && p->mipsolAvail) {
    s.finished = true;
    gap_check(s);
  }
  return 0;
}
