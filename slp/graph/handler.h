/* handler.h: the step helpers the propagation handlers of arith.cpp,
 * funcs.cpp and rows.cpp share. A step narrows the node (direction up, no
 * source) or one of its children (direction down, source the node) through
 * the tightening step; the first error stops the handler. */
#ifndef TSLP_GRAPH_HANDLER_H
#define TSLP_GRAPH_HANDLER_H

#include "graph.h"

#include <cmath>

namespace slpg {

struct hstep {
  slpg_problem *p;
  slp_etrn *n;
  slp_queue *q;
  int *status;   /* the caller's, or none */
  int st = 0;
  int rc = 0;
  hstep(slpg_problem *p_, slp_etrn *n_, slp_queue *q_, int *s_)
      : p(p_), n(n_), q(q_), status(s_) {
    if (status) st = *status;
  }
  double tol() const { return p->trees->tol; }
  bool up(int end, double v) {
    if (rc) return false;
    rc = slp_etrn_tighten(p, n, nullptr, end, DIR_UP, &st, v, q);
    return rc == 0;
  }
  bool down(slp_etrn *c, int end, double v) {
    if (rc) return false;
    rc = slp_etrn_tighten(p, c, n, end, DIR_DOWN, &st, v, q);
    return rc == 0;
  }
  bool crosses(const slp_etrn *m) const { return slp_etrn_crosses(p->trees, m->lb, m->ub); }
  /* crossing test: status -1 when the node fails it */
  void cross(const slp_etrn *m) {
    if (!rc && crosses(m)) st = -1;
  }
  /* for a result that is never negative: the node's lower end goes up
   * to 0, and is 0 from then on whatever the step did */
  void floor_at_zero() {
    if (n->lb < 0) {
      up(END_LOWER, 0);
      n->lb = 0;
    }
  }
  /* floor_at_zero, then status -1 (and true) when the node's range has
   * become empty */
  bool floor_at_zero_empties() {
    floor_at_zero();
    if (!crosses(n)) return false;
    st = -1;
    return true;
  }
  int done() {
    if (status) *status = st;
    return rc;
  }
};

inline bool finite_lo(double v) { return v > -SLPG_BIG; }
inline bool finite_up(double v) { return v < SLPG_BIG; }

}  // namespace slpg

#endif
