/* ops.cpp: the node-operation table and what its handlers share: the
 * bound-tightening step (integer rounding of column bounds, relative
 * change threshold, the infinity convention, the trace line, queueing of
 * neighbours), the walk over parents, structural signatures and the
 * handlers of leaf and structural nodes. */
#include "graph.h"

#include <cmath>
#include <cstring>

namespace slpg {

// Holds the operation table, indexed by node type, and the bound step that propagation handlers go
// through to narrow a node. A step writes the new end into the node, marks its neighbours through
// link and cursor, and queues them so that their handlers run later. Outcomes travel in a status
// word (1 narrowed, 0 unchanged, -1 inconsistent), apart from the return code, which is nonzero
// for errors. The handlers start out null, so slp_init_etrn_ops must run before any dispatch
// through the table.
slp_etrn_op slp_etrn_ops[ET_NTYPES] = {
    {0, "x", nullptr, nullptr},      {0, "con", nullptr, nullptr},
    {0, "", nullptr, nullptr},       {-1, "obj", nullptr, nullptr},
    {2, "+", nullptr, nullptr},      {-1, "sum", nullptr, nullptr},
    {2, "-", nullptr, nullptr},      {1, "-", nullptr, nullptr},
    {2, "*", nullptr, nullptr},      {2, "/", nullptr, nullptr},
    {2, "^", nullptr, nullptr},      {1, "exp", nullptr, nullptr},
    {-1, "max", nullptr, nullptr},   {-1, "min", nullptr, nullptr},
    {1, "abs", nullptr, nullptr},    {1, "log", nullptr, nullptr},
    {1, "log10", nullptr, nullptr},  {1, "sqrt", nullptr, nullptr},
    {1, "sin", nullptr, nullptr},    {1, "cos", nullptr, nullptr},
    {1, "tan", nullptr, nullptr},    {1, "asin", nullptr, nullptr},
    {1, "acos", nullptr, nullptr},   {1, "atan", nullptr, nullptr},
    {1, "sign", nullptr, nullptr},   {0, "null", nullptr, nullptr},
    {0, "formula", nullptr, nullptr}, {-1, "userf", nullptr, nullptr},
    {-1, "RESERVED", nullptr, nullptr}};

// The margin is relative for large ends and absolute near zero. With tol 1e-6, the range
// [1000.0005, 1000] still passes, since its margin is about 0.001, while [0.0005, 0] crosses.
bool slp_etrn_crosses(const slp_etrn_trees *t, double l, double u) {
  double m = fmax(1.0, fmax(fabs(l), fabs(u)));
  return l > u + t->tol * m;
}

// Only ever writes -1; a range that passes leaves the caller's status as it was.
int slp_etrn_cross_test(slpg_problem *p, slp_etrn *n, int *status) {
  if (slp_etrn_crosses(p->trees, n->lb, n->ub) && status) *status = -1;
  return 0;
}

slp_etrn *slp_etrn_first_parent(slp_etrn *n, slp_parent_cursor *c) {
  c->pos = 0;
  return n->nparents > 0 ? n->parents[0] : nullptr;
}

slp_etrn *slp_etrn_next_parent(slp_etrn *n, slp_parent_cursor *c) {
  ++c->pos;
  return c->pos < n->nparents ? n->parents[c->pos] : nullptr;
}

// Leaves in each parent's cursor the child that changed; a later change through another child
// overwrites it. The parent that caused the change is skipped, so it is not sent its own result
// back.
static int queue_parents(slpg_problem *p, slp_etrn *n, slp_etrn *except, slp_queue *q) {
  slp_parent_cursor c;
  for (slp_etrn *par = slp_etrn_first_parent(n, &c); par; par = slp_etrn_next_parent(n, &c)) {
    if (par == except) continue;
    par->cursor = n;
    if (slp_queue_push(p, q, par)) return -1;
  }
  return 0;
}

static double normalise(double v) {
  if (v <= -SLPG_BIG) return -SLPG_INF;
  if (v >= SLPG_BIG) return SLPG_INF;
  return v;
}

// The status describes this step alone, so a 1 from an earlier step is replaced by 0 when this one
// changes nothing. The bound is already stored when a failed push returns -1.
int slp_etrn_tighten(slpg_problem *p, slp_etrn *n, slp_etrn *source, int end, int dir,
                     int *status, double v, slp_queue *q) {
  int st = 0;
  // An incoming -1 is used up here: the bound stays and the status becomes 0, so a caller that
  // needs the verdict must read it before the next step.
  if (status && *status == -1) {
    *status = 0;
    return 0;
  }
  // An upper end at minus infinity or a lower end at plus infinity leaves no finite point.
  if ((end == END_UPPER && v <= -SLPG_BIG) || (end == END_LOWER && v >= SLPG_BIG)) {
    if (status) *status = -1;
    return 0;
  }
  slp_etrn_trees *t = p->trees;
  if (n->type == ET_X) {
    char type = 'C';
    if (p->host->getcoltype)
      if (int rc = p->host->getcoltype(p->host->ctx, n->index - 1, &type)) {
        if (status) *status = 0;
        return rc;
      }
    // Rounds inward before the comparisons below: an upper bound of 2.7 becomes 2, while 2.9999995
    // counts as 3.
    if (type == 'B' || type == 'I')
      v = end == END_UPPER ? floor(v + 1e-6) : ceil(v - 1e-6);
  }
  double old = end == END_LOWER ? n->lb : n->ub;
  double d = fabs(old) < SLPG_BIG ? 1 + fabs(old) : 1;
  double nv;
  if (end == END_LOWER) {
    // Gains of at most 1e-6 relative to 1 + |old| are dropped, which keeps cycles in the graph
    // from requeueing for ever smaller steps. From 100, a move to 100.00005 is ignored (about
    // 5e-7). An infinite old end accepts any finite value.
    if (v <= -SLPG_BIG || (old > -SLPG_BIG && (v - old) / d <= 1e-6)) {
      if (status) *status = st;
      return 0;
    }
    if (v > n->ub + t->tol * fmax(1.0, fmax(fabs(v), fabs(n->ub)))) {
      if (status) *status = -1;
      return 0;
    }
    // An overshoot within tolerance is cut back to the opposite end, so this step never inverts
    // the interval.
    nv = fmin(n->ub, v);
  } else {
    if (v >= SLPG_BIG || (old < SLPG_BIG && (v - old) / d >= -1e-6)) {
      if (status) *status = st;
      return 0;
    }
    if (v < n->lb - t->tol * fmax(1.0, fmax(fabs(v), fabs(n->lb)))) {
      if (status) *status = -1;
      return 0;
    }
    nv = fmax(n->lb, v);
  }
  nv = normalise(nv);
  if (n->type == ET_X && slpg_int(p, G_LOG) > 3) {
    const char *name = p->host->column_name ? p->host->column_name(p->host->ctx, n->index) : "";
    slpg_print(p, "1Variable %s (%d) tightened %s bound from %g to %g", name ? name : "",
               n->index, end == END_LOWER ? "lower" : "upper", old, nv);
  }
  if (end == END_LOWER) n->lb = nv;
  else n->ub = nv;
  if (status) *status = 1;
  if (!q) return 0;
  // A narrowed child must pass the change to its own children, so it is queued itself, with link
  // naming the parent responsible; its other parents follow. An upward change concerns the parents
  // alone.
  if (dir == DIR_DOWN) {
    n->link = source;
    if (slp_queue_push(p, q, n)) return -1;
    return queue_parents(p, n, source, q);
  }
  return queue_parents(p, n, nullptr, q);
}

/* ---- signatures ---- */

static uint64_t rotl(uint64_t w, unsigned s) {
  s &= 63;
  // A shift by 64 is undefined in C++, hence the separate case for zero.
  return s ? (w << s) | (w >> (64 - s)) : w;
}
static uint64_t rotr(uint64_t w, unsigned s) {
  s &= 63;
  return s ? (w >> s) | (w << (64 - s)) : w;
}

// Reads the children's signatures, so it has to be applied in post-order. Equal signatures only
// suggest equal expressions; the deep comparison decides.
int slp_etrn_signature(slpg_problem *, slp_etrn *n, void *) {
  switch (n->type) {
    case ET_X:
      n->signature = rotl(0xBAADC0DE900DF00DULL, (unsigned)n->index & 63);
      return 0;
    case ET_CONST: {
      uint64_t b;
      double v = n->lb;
      memcpy(&b, &v, 8);
      double m = ceil(v * 700000.0 / 611953.0);
      // Converting a double outside the int32 range is undefined; such values, and NaN, take
      // INT32_MIN, whose magnitude the unsigned negation below still represents. For v = 1, m is 2
      // and the pattern rotates by 2.
      int32_t mi = (m >= -2147483648.0 && m <= 2147483647.0) ? (int32_t)m : INT32_MIN;
      uint32_t mag = mi < 0 ? 0u - (uint32_t)mi : (uint32_t)mi;
      n->signature = rotr(b ^ 0xA75546D70DC99A00ULL, mag % 63);
      return 0;
    }
    case ET_NULL: case ET_USERF: {
      uint32_t k = (uint32_t)n->index, c = (uint32_t)n->nchildren;
      n->signature = rotl(0x900DC0FFEE15DEADULL, (k - c) & 63) ^
                     rotr(0xBAADC0DE900DF00DULL, (k >> 6) & 63);
      return 0;
    }
  }
  // Rotating after each child makes operand order count, so a - b and b - a normally differ. The
  // node's index stays out, letting equal expressions from different tokens match.
  uint64_t h = 0;
  for (int i = 0; i < n->nchildren; ++i)
    h = rotl(h ^ n->children[i]->signature ^ 0x926A9DFC2C1066C0ULL, 1);
  n->signature = rotl(h, (unsigned)n->type & 63);
  return 0;
}

/* ---- leaf and structural handlers ---- */

int slp_decompose(slpg_problem *, slp_etrn *, slp_queue *, int *) { return 0; }

int slp_etrn_reserved_error(slpg_problem *p, slp_etrn *, slp_queue *, int *) {
  slpg_print(p, "4Error: reserved node cannot be used for bound reduction");
  return -3;
}

// Narrows nothing: it starts propagation by queueing every parent of a column whose range is not
// empty.
static int column_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  if (slp_etrn_crosses(p->trees, n->lb, n->ub)) {
    if (status) *status = -1;
    return 0;
  }
  return q ? queue_parents(p, n, nullptr, q) : 0;
}

static int column_down(slpg_problem *p, slp_etrn *n, slp_queue *, int *status) {
  return slp_etrn_cross_test(p, n, status);
}

static int row_down(slpg_problem *, slp_etrn *, slp_queue *, int *status) {
  if (status) *status = 0;
  return 0;
}

// Pins the node to [0, 0]. The outcome stays in a local status, so the caller's is untouched.
static int linear_part_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *) {
  int own = 0;
  int rc = slp_etrn_tighten(p, n, nullptr, END_LOWER, DIR_UP, &own, 0.0, q);
  if (rc == 0) rc = slp_etrn_tighten(p, n, nullptr, END_UPPER, DIR_UP, &own, 0.0, q);
  return rc;
}

// The no-op default goes in first because the loop overwrites every entry; specific handlers and
// the register calls must come after it.
int slp_init_etrn_ops() {
  for (int t = 0; t < ET_NTYPES; ++t)
    slp_etrn_ops[t].propagate_down = slp_etrn_ops[t].propagate_up = slp_decompose;
  slp_etrn_ops[ET_X].propagate_down = column_down;
  slp_etrn_ops[ET_X].propagate_up = column_up;
  slp_etrn_ops[ET_CON].propagate_down = slp_etrn_ops[ET_OBJ].propagate_down = row_down;
  slp_etrn_ops[ET_CON].propagate_up = slp_etrn_ops[ET_OBJ].propagate_up = slp_etrn_row_up;
  slp_etrn_ops[ET_NULL].propagate_up = linear_part_up;
  slp_etrn_ops[ET_RESERVED].propagate_down = slp_etrn_ops[ET_RESERVED].propagate_up =
      slp_etrn_reserved_error;
  slp_register_arith_ops();
  slp_register_function_ops();
  return 0;
}

}  // namespace slpg
