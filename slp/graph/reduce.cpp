/* reduce.cpp: bound reduction. Row ranges are pushed down through their
 * expressions to the columns and column bounds up through the expressions
 * that use them, node by node from a work queue, until nothing changes or
 * the iteration limit is reached; what the columns gain is written to the
 * optimizer problem. A contradiction proves the problem infeasible. */
#include "graph.h"

#include <algorithm>
#include <cmath>

namespace slpg {

// Tightens column bounds by passing intervals through the expression graph. slp_reduce_bounds
// loads column and row ranges, evaluates the expressions upward from them, optionally treats
// functions with restricted domains, runs the queue and writes the gains back. The intervals live
// in the nodes themselves, so the loads must come before the evaluation and the evaluation before
// the queue. A status of -1 means a contradiction and travels apart from the return code, which
// reports errors. Negative modes scale the iteration limit with the graph: for 10000 nodes, -2
// allows 10000 iterations, -3 allows 1000 and -4 allows 100.
static int iteration_limit(const slp_etrn_trees *t, int mode) {
  double n = t->nnodes;
  if (mode >= 0) return mode;
  switch (mode) {
    case -2: return n > 1 ? (int)n : 1;
    case -3: return std::max(1, (int)ceil(pow(n, 0.75)));
    case -4: return std::max(1, (int)ceil(pow(n, 0.5)));
  }
  return -1;
}

static bool is_row(const slp_etrn *n) { return n->type == ET_CON || n->type == ET_OBJ; }

int slp_etrn_row_intervals(slpg_problem *p) {
  slp_etrn_trees *t = p->trees;
  slpg_host *h = p->host;
  for (int i = 0; i < t->nrows; ++i) {
    // Row nodes follow directly after the column nodes in the array, hence the offset by ncols.
    slp_etrn *n = t->nodes[t->ncols + i];
    if (!n) continue;
    char type = 0;
    double rhs = 0, range = 0;
    if (int rc = h->getrowdata(h->ctx, i, &type, &rhs, &range)) return rc;
    switch (type) {
      case 'E': n->lb = rhs; n->ub = rhs; break;
      case 'G': n->lb = rhs; n->ub = SLPG_INF; break;
      case 'L': n->lb = -SLPG_INF; n->ub = rhs; break;
      case 'N': n->lb = -SLPG_INF; n->ub = SLPG_INF; break;
      // A ranged row extends downward from its right-hand side: rhs 10 with range 4 gives [6, 10].
      case 'R': n->lb = rhs - range; n->ub = rhs; break;
    }
  }
  return 0;
}

int slp_etrn_reset_interval(slpg_problem *, slp_etrn *n, void *) {
  // Types below 4 keep their bounds; the others start from the whole line, so that the upward pass
  // can only narrow them.
  if (n->type >= 4) {
    n->lb = -SLPG_INF;
    n->ub = SLPG_INF;
  }
  return 0;
}

int slp_etrn_column_intervals(slpg_problem *p) {
  slp_etrn_trees *t = p->trees;
  slpg_host *h = p->host;
  // The host has its own value for infinity. Ends at or beyond it become SLPG_INF, because the
  // handlers test against SLPG_BIG and would otherwise calculate with them as finite numbers.
  double inf = slpg_dbl(p, G_INFINITY);
  for (int c = 0; c < t->ncols; ++c) {
    slp_etrn *n = t->nodes[c];
    if (!n) continue;
    double lb, ub;
    if (int rc = h->getbounds(h->ctx, c, &lb, &ub)) return rc;
    n->lb = lb <= -inf ? -SLPG_INF : lb;
    n->ub = ub >= inf ? SLPG_INF : ub;
  }
  return 0;
}

static int up_visitor(slpg_problem *p, slp_etrn *n, void *) {
  // Queue and status are both null here, so an upward handler has to accept that: nothing is
  // scheduled, bounds are only computed.
  return slp_etrn_ops[n->type].propagate_up(p, n, nullptr, nullptr);
}

int slp_etrn_evaluate(slpg_problem *p) {
  slp_etrn_trees *t = p->trees;
  // Every row is reset before the first one is evaluated. In a single loop, a node reached from
  // two rows could lose the bounds it got through the first.
  for (int i = 0; i < t->nrows; ++i)
    if (slp_etrn *n = t->nodes[t->ncols + i]) slp_etrn_walk(p, n, slp_etrn_reset_interval, nullptr);
  for (int i = 0; i < t->nrows; ++i)
    if (slp_etrn *n = t->nodes[t->ncols + i])
      if (int rc = slp_etrn_walk(p, n, up_visitor, nullptr)) return rc;
  return 0;
}

// With a null queue it creates one, seeds it with the rows that have a finite end, and frees it at
// the end. A queue that is passed in stays with the caller and may still hold nodes when the limit
// stops the loop. status must not be null, and it is not cleared here.
int slp_reduce_propagate(slpg_problem *p, slp_queue *given, int mode, int *status) {
  slp_etrn_trees *t = p->trees;
  int limit = iteration_limit(t, mode);
  if (int rc = slpg_read_tol(p)) return rc;
  slp_queue *q = given;
  if (!q) {
    if (slp_queue_create(p, &q)) return -1;
    for (int i = 0; i < t->nnodes; ++i) {
      slp_etrn *n = t->nodes[i];
      if (n && is_row(n) && (n->lb > -SLPG_BIG || n->ub < SLPG_BIG) && slp_queue_push(p, q, n)) {
        slp_queue_free(p, &q);
        return -1;
      }
    }
  }
  int rc = 0, iterations = 0;
  for (;;) {
    int empty;
    slp_queue_is_empty(q, &empty);
    // A negative limit means no limit, so the loop then runs until the queue is empty or a handler
    // reports an error or a contradiction.
    if (empty || (limit >= 0 && iterations >= limit)) break;
    void *item;
    slp_queue_pop(p, q, &item);
    slp_etrn *n = (slp_etrn *)item;
    if (n->nchildren == 0 && n->nparents == 0) continue;
    bool called = false;
    // A set cursor asks for an upward pass and a set link for a downward one; ET_X nodes always go
    // up and rows always go down. Each mark is cleared before its handler runs, so that one set
    // again during the call survives.
    if (n->cursor || n->type == ET_X) {
      n->cursor = nullptr;
      called = true;
      if ((rc = slp_etrn_ops[n->type].propagate_up(p, n, q, status))) break;
      if (*status == -1) break;
    }
    if (n->link || is_row(n)) {
      n->link = nullptr;
      if ((rc = slp_etrn_ops[n->type].propagate_down(p, n, q, status))) break;
      // A node handled in both directions counts as one iteration, and a node with nothing pending
      // counts as none.
      ++iterations;
      if (*status == -1) break;
    } else if (called) {
      ++iterations;
    }
  }
  if (!given) slp_queue_free(p, &q);
  return rc;
}

int slp_reduce_propagate_sqrt(slpg_problem *p, slp_queue *q, int *status) {
  return slp_reduce_propagate(p, q, -4, status);
}

int slp_reduce_propagate_own(slpg_problem *p, int *status) {
  return slp_reduce_propagate(p, nullptr, -4, status);
}

/* Nodes whose functions have restricted domains, propagated first. */
static int function_domains(slpg_problem *p, int mode, int *status) {
  slp_etrn_trees *t = p->trees;
  slp_queue *q;
  if (slp_queue_create(p, &q)) return -1;
  int rc = 0;
  for (int i = t->ncols + t->nrows; i < t->nnodes && !rc; ++i) {
    slp_etrn *n = t->nodes[i];
    if (!n) continue;
    int ty = n->type;
    if (ty == ET_POW || ty == ET_LOG || ty == ET_LOG10 || ty == ET_SQRT || ty == ET_ASIN ||
        ty == ET_ACOS)
      rc = slp_queue_push(p, q, n);
  }
  if (!rc) rc = slp_reduce_propagate(p, q, mode, status);
  slp_queue_free(p, &q);
  return rc;
}

static int write_back(slpg_problem *p, int *count) {
  slp_etrn_trees *t = p->trees;
  slpg_host *h = p->host;
  *count = 0;
  for (int c = 0; c < t->ncols; ++c) {
    slp_etrn *n = t->nodes[c];
    if (!n) continue;
    double lb, ub;
    // Compares with the optimizer's current bounds, so only real gains are written. A lower bound
    // moving from 1 to 1.0000005 is below the 1e-6 threshold and is dropped. Each end that is
    // written adds one to the count.
    if (int rc = h->getbounds(h->ctx, c, &lb, &ub)) return rc;
    if (n->lb > -SLPG_BIG && n->lb - lb > 1e-6) {
      if (int rc = h->chgbound(h->ctx, c, 'L', n->lb)) return rc;
      ++*count;
    }
    if (n->ub < SLPG_BIG && ub - n->ub > 1e-6) {
      if (int rc = h->chgbound(h->ctx, c, 'U', n->ub)) return rc;
      ++*count;
    }
  }
  return 0;
}

int slp_reduce_bounds(slpg_problem *p, slp_queue *q, int mode, int *count) {
  int dummy = 0;
  if (!count) count = &dummy;
  *count = 0;
  if (!p->trees) return 0;
  if (int rc = slpg_read_tol(p)) return rc;
  slpg_profile(p, 18, 1);
  slpg_profile(p, 21, 1);
  int rc = slp_etrn_column_intervals(p);
  if (!rc) rc = slp_etrn_row_intervals(p);
  if (!rc) rc = slpg_read_tol(p);
  if (!rc) rc = slp_etrn_evaluate(p);
  slpg_profile(p, 21, 0);
  int status = 0;
  bool infeasible = false;
  // Bit 32 of the option switches on the extra pass over function domains. Bounds it narrows stay
  // in the nodes and feed the main propagation.
  if (!rc && (slpg_int(p, G_PRESOLVEOPS) & 32)) {
    rc = function_domains(p, mode, &status);
    if (!rc && status == -1) {
      if (p->trees->report >= 1)
        slpg_print(p, "1Warning: problem found infeasible as a result of function domains.");
      infeasible = true;
    } else if (!rc && status > 0 && p->trees->report >= 1) {
      slpg_print(p, "1Warning: %d variable%s tightened as a result of function domains.", status,
                 status == 1 ? " was" : "s were");
    }
  }
  if (!rc && !infeasible) {
    // The first pass may leave a positive status, which must not be mistaken for a result of the
    // main run.
    status = 0;
    rc = slp_reduce_propagate(p, q, mode, &status);
    if (!rc && status == -1) infeasible = true;
  }
  if (!rc && !infeasible) rc = write_back(p, count);
  // Infeasibility is an answer, not an error: the count is -1 while the return code stays 0, and
  // write_back has been skipped, so the optimizer's bounds are untouched.
  if (infeasible) *count = -1;
  slpg_profile(p, 18, 0);
  return rc;
}

int slp_boundtighten(slpg_problem *p, int *count) {
  int dummy = 0;
  if (!count) count = &dummy;
  *count = 0;
  // The graph is rebuilt from scratch so that it reflects the current problem. If that yields no
  // trees, the result is zero tightened bounds.
  if (int rc = slp_free_etrntrees(p)) return rc;
  if (int rc = slp_build_etrntrees(p)) return rc;
  if (!p->trees) return 0;
  return slp_reduce_bounds(p, nullptr, -2, count);
}

}  // namespace slpg
