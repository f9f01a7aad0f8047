/* trns_miqp.cpp: the MIP search of a convex quadratic objective with
 * integer and binary columns, a branch and bound of our own over the QP
 * relaxations (CBC's search is linear only). Best bound first (the deeper
 * node among equal bounds), so that no node whose relaxation is worse than
 * the optimum is ever solved; a node is pruned when its
 * relaxation cannot improve the incumbent by more than the gap controls
 * (MIPABSSTOP, MIPRELSTOP); the most fractional column is branched on.
 * Each node's QP is a copy of the root's with its bounds, solved by
 * trns_qp_solve. MAXNODE and TRNSinterrupt stop the search with the best
 * solution found. Semi-continuous, partial-integer and set entities are
 * refused before the search starts (trns_mip.cpp). */
#include "trns_internal.h"

#include "ClpSimplex.hpp"

#include <cmath>
#include <limits>
#include <queue>
#include <vector>

namespace {

struct node {
  std::vector<double> lb, ub; /* of the integer columns, in ints order */
  double bound;               /* the parent's relaxation, minimised form */
  int depth;
};

/* Order of the open nodes: the lowest bound on top, then the deepest. */
struct later {
  bool operator()(const node &a, const node &b) const {
    return a.bound != b.bound ? a.bound > b.bound : a.depth < b.depth;
  }
};

struct search {
  TRNSprob p;
  std::vector<int> ints;
  double inttol;
  double best = std::numeric_limits<double>::infinity(); /* minimised form */
  std::vector<double> bestx;
  int nodes = 0, sols = 0;
};

bool prunable(const search &s, double bound) {
  if (!std::isfinite(s.best)) return false;
  double abs = std::max(trns_dctl(s.p, TRNS_MIPABSSTOP), 1e-9);
  double rel = trns_dctl(s.p, TRNS_MIPRELSTOP);
  return bound >= s.best - abs || (rel > 0 && bound >= s.best - rel * std::fabs(s.best));
}

/* The relaxation of a node: false when it is infeasible or unsolved. */
bool relax(search &s, const node &n, std::vector<double> *x, double *obj,
           bool thorough = false) {
  ClpSimplex lp(*s.p->lp);
  lp.setLogLevel(0);
  for (size_t k = 0; k < s.ints.size(); ++k) {
    lp.setColumnLower(s.ints[k], n.lb[k]);
    lp.setColumnUpper(s.ints[k], n.ub[k]);
  }
  trns_qp_solve(s.p, &lp, thorough);
  if (lp.status() != 0) return false;
  const double *sol = lp.primalColumnSolution();
  x->assign(sol, sol + lp.numberColumns());
  *obj = s.p->sense * trns_objective_of(s.p, x->data());
  return true;
}

/* The most fractional integer column, -1 when all are integral. */
int branch_column(const search &s, const std::vector<double> &x) {
  int pick = -1;
  double worst = s.inttol;
  for (size_t k = 0; k < s.ints.size(); ++k) {
    double v = x[s.ints[k]], f = std::fabs(v - std::floor(v + 0.5));
    if (f > worst) worst = f, pick = (int)k;
  }
  return pick;
}

void take(search &s, std::vector<double> x) {
  for (int j : s.ints) x[j] = std::floor(x[j] + 0.5);
  double obj = s.p->sense * trns_objective_of(s.p, x.data());
  if (obj < s.best) {
    s.best = obj;
    s.bestx = x;
    s.sols++;
  }
}

/* The incumbent's continuous part solved again, thoroughly, with its
 * integer columns fixed. */
void polish(search &s) {
  if (s.bestx.empty()) return;
  node fixed;
  for (int j : s.ints) {
    fixed.lb.push_back(s.bestx[j]);
    fixed.ub.push_back(s.bestx[j]);
  }
  std::vector<double> x;
  double obj;
  if (relax(s, fixed, &x, &obj, true) && obj < s.best) take(s, x);
}

bool stopped(search &s, int maxnode) {
  if (s.p->stopRequest.load()) {
    trns_note_stop(s.p, TRNS_STOP_USER);
    return true;
  }
  if (maxnode > 0 && s.nodes >= maxnode) {
    s.p->stopStatus = TRNS_STOP_NODELIMIT;
    return true;
  }
  return false;
}

}  // namespace

int trns_run_qpsearch(TRNSprob p) {
  search s;
  s.p = p;
  s.inttol = std::max(trns_dctl(p, TRNS_MIPTOL), 1e-9);
  node root;
  for (int j = 0; j < p->m.ncols; ++j)
    if (p->m.coltype[j] == 'I' || p->m.coltype[j] == 'B') {
      s.ints.push_back(j);
      double lo = p->lp->columnLower()[j], up = p->lp->columnUpper()[j];
      if (p->m.coltype[j] == 'B') lo = std::max(lo, 0.0), up = std::min(up, 1.0);
      root.lb.push_back(std::ceil(lo - s.inttol));
      root.ub.push_back(std::floor(up + s.inttol));
    }
  root.bound = -std::numeric_limits<double>::infinity();
  root.depth = 0;
  int maxnode = trns_ictl(p, TRNS_MAXNODE);
  std::priority_queue<node, std::vector<node>, later> open;
  open.push(root);
  double openbound = root.bound;
  bool complete = true;
  while (!open.empty()) {
    if (stopped(s, maxnode)) {
      complete = false;
      break;
    }
    node n = open.top();
    open.pop();
    if (prunable(s, n.bound)) continue;
    s.nodes++;
    std::vector<double> x;
    double obj;
    if (!relax(s, n, &x, &obj) || prunable(s, obj)) continue;
    int k = branch_column(s, x);
    if (k < 0) {
      take(s, x);
      continue;
    }
    double v = x[s.ints[k]];
    node down = n, up = n;
    down.ub[k] = std::floor(v);
    up.lb[k] = std::ceil(v);
    down.bound = up.bound = obj;
    down.depth = up.depth = n.depth + 1;
    open.push(down);
    open.push(up);
  }
  if (!complete && !open.empty()) openbound = open.top().bound;
  polish(s);
  p->nodes = s.nodes;
  p->mipsols = s.sols;
  if (!s.bestx.empty()) {
    p->mipx = s.bestx;
    p->mipobj = trns_objective_of(p, s.bestx.data());
    p->mipsolAvail = true;
  }
  if (complete) {
    p->mipstatus = p->mipsolAvail ? TRNS_MIP_OPTIMAL : TRNS_MIP_INFEAS;
    p->bestbound = p->mipsolAvail ? p->mipobj : 0;
  } else {
    p->mipstatus = p->mipsolAvail ? TRNS_MIP_SOLUTION : TRNS_MIP_NO_SOL_FOUND;
    double b = std::isfinite(openbound) ? openbound : s.best;
    p->bestbound = p->sense * (std::isfinite(b) ? b : 0);
  }
  return 0;
}
