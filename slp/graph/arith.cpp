/* arith.cpp: interval rules of the arithmetic nodes, in both directions:
 * sums and differences, negation, products (also every coefficient term
 * column times formula), quotients and powers with a constant exponent,
 * with the extended and interval products they share. */
#include "handler.h"

#include <algorithm>
#include <vector>

namespace slpg {

// Narrows the ranges of arithmetic nodes in an expression tree. Each operator has an up rule,
// which bounds the node by its children, and a down rule, which bounds the children by the node;
// slp_register_arith_ops enters the pairs in slp_etrn_ops. Rules pass new ends on with the queue
// and a status, where -1 reports an empty range; sum_down writes the ends and queues the children
// itself. Ends beyond SLPG_BIG count as infinite. Zero times infinity is flagged as undetermined,
// so callers must look at the flag before using the product.
double slp_extended_product(double a, double b, int *und) {
  *und = 0;
  // An infinite factor gives an infinity with the sign of the product. Against zero there is no
  // answer, so und is set and the returned 0 means nothing.
  if (a <= -SLPG_BIG) {
    if (b < 0) return SLPG_INF;
    if (b > 0) return -SLPG_INF;
    *und = 1;
    return 0;
  }
  if (a >= SLPG_BIG) {
    if (b < 0) return -SLPG_INF;
    if (b > 0) return SLPG_INF;
    *und = 1;
    return 0;
  }
  if (a < 0) {
    if (b <= -SLPG_BIG) return SLPG_INF;
    if (b >= SLPG_BIG) return -SLPG_INF;
    return a * b;
  }
  if (a > 0) {
    if (b <= -SLPG_BIG) return -SLPG_INF;
    if (b >= SLPG_BIG) return SLPG_INF;
    return a * b;
  }
  // Here a is zero, so just an infinite b leaves the product undetermined.
  if (b <= -SLPG_BIG || b >= SLPG_BIG) *und = 1;
  return 0;
}

static double corner(double a, double b, double undetermined_value) {
  int u;
  double v = slp_extended_product(a, b, &u);
  // Callers pass -INF for a lower end and +INF for an upper one, so an undetermined corner widens
  // the result and never cuts off a possible value.
  return u ? undetermined_value : v;
}

void slp_interval_product(double a, double b, double c, double d, double *lo, double *up) {
  const double L = -SLPG_INF, U = SLPG_INF;
  // With a <= b and c <= d the signs tell which corners are extreme. For [2, 3] times [-1, 4] the
  // lower end is 3 * -1 = -3 and the upper end 3 * 4 = 12.
  if (a >= 0) {
    if (c >= 0) { *lo = corner(a, c, L); *up = corner(b, d, U); }
    else if (d <= 0) { *lo = corner(b, c, L); *up = corner(a, d, U); }
    else { *lo = corner(b, c, L); *up = corner(b, d, U); }
  } else if (b <= 0) {
    if (c >= 0) { *lo = corner(a, d, L); *up = corner(b, c, U); }
    else if (d <= 0) { *lo = corner(b, d, L); *up = corner(a, c, U); }
    else { *lo = corner(a, d, L); *up = corner(a, c, U); }
  } else {
    // When both ranges straddle zero, two corners compete for each end: [-2, 3] times [-4, 5]
    // gives min(-10, -12) = -12 and max(8, 15) = 15.
    if (c >= 0) { *lo = corner(a, d, L); *up = corner(b, d, U); }
    else if (d <= 0) { *lo = corner(b, c, L); *up = corner(a, c, U); }
    else {
      *lo = std::min(corner(a, d, L), corner(b, c, L));
      *up = std::max(corner(a, c, U), corner(b, d, U));
    }
  }
}

/* ---- + - unary - sum ---- */

static int plus_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = n->children[0], *y = n->children[1];
  double xl = x->lb, xu = x->ub, yl = y->lb, yu = y->ub;
  // An end follows only if both children are finite there; otherwise the node keeps the end it
  // has.
  if (finite_lo(xl) && finite_lo(yl)) s.up(END_LOWER, xl + yl);
  if (finite_up(xu) && finite_up(yu)) s.up(END_UPPER, xu + yu);
  s.cross(n);
  return s.done();
}

static int plus_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = n->children[0], *y = n->children[1];
  double xl = x->lb, xu = x->ub, yl = y->lb, yu = y->ub, nl = n->lb, nu = n->ub;
  // Solves x + y = n for one child with the other at its opposite end: n >= 10 and x <= 4 give y
  // >= 6. The ends were copied first, so the four steps work from the same values.
  if (finite_lo(nl)) {
    if (finite_up(xu)) s.down(y, END_LOWER, nl - xu);
    if (finite_up(yu)) s.down(x, END_LOWER, nl - yu);
  }
  if (finite_up(nu)) {
    if (finite_lo(xl)) s.down(y, END_UPPER, nu - xl);
    if (finite_lo(yl)) s.down(x, END_UPPER, nu - yl);
  }
  s.cross(x);
  s.cross(y);
  return s.done();
}

static int minus_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = n->children[0], *y = n->children[1];
  double xl = x->lb, xu = x->ub, yl = y->lb, yu = y->ub;
  // The smallest difference pairs the lower end of x with the upper end of y.
  if (finite_lo(xl) && finite_up(yu)) s.up(END_LOWER, xl - yu);
  if (finite_up(xu) && finite_lo(yl)) s.up(END_UPPER, xu - yl);
  s.cross(n);
  return s.done();
}

static int minus_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = n->children[0], *y = n->children[1];
  double xl = x->lb, xu = x->ub, yl = y->lb, yu = y->ub, nl = n->lb, nu = n->ub;
  if (finite_lo(nl)) {
    // y equals x - n, so the node's lower end bounds y from above: x <= 5 and n >= 2 give y <= 3.
    if (finite_up(xu)) s.down(y, END_UPPER, xu - nl);
    if (finite_lo(yl)) s.down(x, END_LOWER, yl + nl);
  }
  if (finite_up(nu)) {
    if (finite_lo(xl)) s.down(y, END_LOWER, xl - nu);
    if (finite_up(yu)) s.down(x, END_UPPER, yu + nu);
  }
  s.cross(x);
  s.cross(y);
  return s.done();
}

static int neg_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = n->children[0];
  double xl = x->lb, xu = x->ub;
  // Negation swaps the ends: [2, 5] becomes [-5, -2].
  if (finite_lo(xl)) s.up(END_UPPER, -xl);
  if (finite_up(xu)) s.up(END_LOWER, -xu);
  s.cross(n);
  return s.done();
}

static int neg_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = n->children[0];
  double nl = n->lb, nu = n->ub;
  if (finite_lo(nl)) s.down(x, END_UPPER, -nl);
  if (finite_up(nu)) s.down(x, END_LOWER, -nu);
  s.cross(x);
  return s.done();
}

static int sum_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  double lo = 0, up = 0;
  bool loinf = false, upinf = false;
  for (int i = 0; i < n->nchildren; ++i) {
    slp_etrn *c = n->children[i];
    // Infinite ends are flagged instead of added, so the running sum stays a sum of finite ends.
    // One such child leaves the node's end alone.
    if (c->lb < -SLPG_BIG) loinf = true;
    else lo += c->lb;
    if (c->ub > SLPG_BIG) upinf = true;
    else up += c->ub;
  }
  if (loinf) lo = -SLPG_INF;
  if (upinf) up = SLPG_INF;
  if (finite_lo(lo)) s.up(END_LOWER, lo);
  if (finite_up(up)) s.up(END_UPPER, up);
  s.cross(n);
  return s.done();
}

/* The sum's down rule writes the children's ends directly. */
static int sum_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  int nc = n->nchildren;
  bool changed = false;
  double nl = n->lb, nu = n->ub;
  // Each child is at most nu minus the lower ends of the others. With nu = 10 and lower ends 1, 2,
  // 3 the sum is 6 and the first child is at most 10 - (6 - 1) = 5. If one lower end is infinite,
  // just that child can be bounded; with two or more, none can.
  if (nu < SLPG_BIG) {
    double s = 0;
    int inf = 0, k = -1;
    for (int i = 0; i < nc; ++i) {
      double l = n->children[i]->lb;
      if (l < -SLPG_BIG) { ++inf; k = i; }
      else s += l;
    }
    if (inf == 1) {
      slp_etrn *c = n->children[k];
      // Gains of 1e-6 or less are ignored, which keeps tiny steps from queueing the children again
      // and again.
      if (nu - s < c->ub - 1e-6) { c->ub = nu - s; changed = true; }
    } else if (inf == 0) {
      std::vector<double> l(nc);
      for (int i = 0; i < nc; ++i) l[i] = n->children[i]->lb;
      for (int i = 0; i < nc; ++i) {
        slp_etrn *c = n->children[i];
        double v = nu - (s - l[i]);
        if (v < c->ub - 1e-6) { c->ub = v; changed = true; }
      }
    }
  }
  // The mirror image for the lower end. It adds up the upper ends as the block above left them, so
  // its bounds already profit from that block.
  if (nl > -SLPG_BIG && nc > 0) {
    double t = 0;
    int inf = 0, k = -1;
    for (int i = 0; i < nc; ++i) {
      double u = n->children[i]->ub;
      if (u > SLPG_BIG) { ++inf; k = i; }
      else t += u;
    }
    if (inf == 1) {
      slp_etrn *c = n->children[k];
      if (nl - t > c->lb + 1e-6) { c->lb = nl - t; changed = true; }
    } else if (inf == 0) {
      std::vector<double> u(nc);
      for (int i = 0; i < nc; ++i) u[i] = n->children[i]->ub;
      for (int i = 0; i < nc; ++i) {
        slp_etrn *c = n->children[i];
        double v = nl - (t - u[i]);
        if (v > c->lb + 1e-6) { c->lb = v; changed = true; }
      }
    }
  }
  // The test comes before the queueing, so an empty child range ends the rule with -1 and nothing
  // is pushed.
  for (int i = 0; i < nc; ++i)
    if (slp_etrn_crosses(p->trees, n->children[i]->lb, n->children[i]->ub)) {
      if (status) *status = -1;
      return 0;
    }
  if (status) *status = changed ? 1 : 0;
  // After one change every child is queued, including those whose own ends did not move.
  if (changed && q)
    for (int i = 0; i < nc; ++i) {
      n->children[i]->link = n;
      if (slp_queue_push(p, q, n->children[i])) return -1;
    }
  return 0;
}

/* ---- products ---- */

/* Narrows the node to [lo, up] at its finite ends, through the caller's
 * status; status -1 when its range has become empty. */
static int narrow_node(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status, double lo,
                       double up) {
  int rc = 0;
  if (lo > -SLPG_BIG) rc = slp_etrn_tighten(p, n, nullptr, END_LOWER, DIR_UP, status, lo, q);
  if (!rc && up < SLPG_BIG) rc = slp_etrn_tighten(p, n, nullptr, END_UPPER, DIR_UP, status, up, q);
  // This test comes last because -1 has to replace whatever the two calls left in status.
  if (!rc && status && slp_etrn_crosses(p->trees, n->lb, n->ub)) *status = -1;
  return rc;
}

static int times_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  slp_etrn *x = n->children[0], *y = n->children[1];
  double pl, pu;
  slp_interval_product(x->lb, x->ub, y->lb, y->ub, &pl, &pu);
  double nl = n->lb, nu = n->ub;
  // A product range outside the node's is held at the node's near end: for node [0, 5] and product
  // [8, 9] lo becomes 5, not 8. The conflict is reported by times_down, which compares the two
  // ranges itself.
  double lo = std::min(nu, pl), up = std::max(nl, pu);
  return narrow_node(p, n, q, status, lo, up);
}

/* q-(v, w) and q+(v, w): quotients of a node end by a child end. */
static double qminus(double v, double w) {
  // -INF drops out of the max that the callers take over two quotients. An infinite divisor gives
  // the limit 0.
  if (w == 0) return -SLPG_INF;
  if (fabs(w) > SLPG_BIG) return 0;
  return v / w;
}
static double qplus(double v, double w) {
  // The counterpart for lower ends: +INF drops out of the min.
  if (w == 0) return SLPG_INF;
  if (fabs(w) > SLPG_BIG) return 0;
  return v / w;
}

static int times_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  const double eps = 1e-6;
  slp_etrn *x = n->children[0], *y = n->children[1];
  double nl = n->lb, nu = n->ub, tol = p->trees->tol;
  // A node without finite ends says nothing about its factors.
  if (nl < -SLPG_BIG && nu > SLPG_BIG) return 0;
  // One narrowed factor can allow the other to narrow further, so passes repeat until nothing
  // moves; the limit stops sequences that converge slowly.
  for (int pass = 0; pass < 1000; ++pass) {
    int s = 0;
    double xl = x->lb, xu = x->ub, yl = y->lb, yu = y->ub;
    double pl, pu;
    slp_interval_product(xl, xu, yl, yu, &pl, &pu);
    if (pl > nu + tol * fmax(1, fmax(fabs(pl), fabs(nu))) ||
        pu < nl - tol * fmax(1, fmax(fabs(pu), fabs(nl)))) {
      if (status) *status = -1;
      return 0;
    }
    int uf, uh, ul, ug;
    // The corners of the x, y rectangle: f and h lie on the edge y = yu, l and g on y = yl, f and
    // l on x = xl, h and g on x = xu.
    double f = slp_extended_product(xl, yu, &uf), h = slp_extended_product(xu, yu, &uh);
    double l = slp_extended_product(xl, yl, &ul), g = slp_extended_product(xu, yl, &ug);
    double vals[4] = {f, h, l, g};
    int und[4] = {uf, uh, ul, ug};
    int j = 0, i = 0;
    for (int k = 0; k < 4; ++k) {
      if (und[k]) continue;
      if (vals[k] > nu + eps) ++j;
      if (vals[k] < nl - eps) ++i;
    }
    // Undetermined corners are not counted, so this needs four known products on the same side of
    // the node's range.
    if (j == 4 || i == 4) {
      if (status) *status = -1;
      return 0;
    }
    // An edge can move inwards only if both its corners miss the range on the same side, so fewer
    // than two misses on each side end the search.
    if (j < 2 && i < 2) return 0;
    auto below = [&](double a, double b) { return a < nl - eps && b < nl - eps; };
    auto above = [&](double a, double b) { return a > nu + eps && b > nu + eps; };
    double yu2 = yu, xu2 = xu, yl2 = yl, xl2 = xl;
    // With x in [1, 2], y in [1, 10] and n in [0, 4] both top corners, 10 and 20, exceed 4, so yu
    // drops to max(4 / 1, 4 / 2) = 4. The larger quotient is taken because y = 4 is still possible
    // at x = 1.
    if (!uf && !uh) {
      if (below(f, h)) yu2 = std::min(yu2, std::max(qminus(nl, xl), qminus(nl, xu)));
      if (above(f, h)) yu2 = std::min(yu2, std::max(qminus(nu, xl), qminus(nu, xu)));
    }
    if (!uh && !ug) {
      if (below(h, g)) xu2 = std::min(xu2, std::max(qminus(nl, yl), qminus(nl, yu)));
      if (above(h, g)) xu2 = std::min(xu2, std::max(qminus(nu, yl), qminus(nu, yu)));
    }
    if (!ug && !ul) {
      if (below(g, l)) yl2 = std::max(yl2, std::min(qplus(nl, xl), qplus(nl, xu)));
      if (above(g, l)) yl2 = std::max(yl2, std::min(qplus(nu, xl), qplus(nu, xu)));
    }
    if (!ul && !uf) {
      if (below(l, f)) xl2 = std::max(xl2, std::min(qplus(nl, yl), qplus(nl, yu)));
      if (above(l, f)) xl2 = std::max(xl2, std::min(qplus(nu, yl), qplus(nu, yu)));
    }
    int rc = 0;
    if (xl2 > xl + eps) rc = slp_etrn_tighten(p, x, n, END_LOWER, DIR_DOWN, &s, xl2, q);
    if (!rc && xu2 < xu - eps) rc = slp_etrn_tighten(p, x, n, END_UPPER, DIR_DOWN, &s, xu2, q);
    if (!rc && yl2 > yl + eps) rc = slp_etrn_tighten(p, y, n, END_LOWER, DIR_DOWN, &s, yl2, q);
    if (!rc && yu2 < yu - eps) rc = slp_etrn_tighten(p, y, n, END_UPPER, DIR_DOWN, &s, yu2, q);
    // s starts at 0 in each pass, so a last pass without change must not overwrite the status of
    // an earlier one.
    if (s && status) *status = s;
    if (rc) return rc;
    if (slp_etrn_crosses(p->trees, x->lb, x->ub) || slp_etrn_crosses(p->trees, y->lb, y->ub)) {
      if (status) *status = -1;
      return 0;
    }
    if (s != 1) return 0;
  }
  return 0;
}

/* ---- quotients ---- */

static int div_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  slp_etrn *x = n->children[0], *y = n->children[1];
  double xl = x->lb, xu = x->ub, yl = y->lb, yu = y->ub, lo, up;
  if (yu >= 0) {
    // A divisor range that contains or touches zero leaves the quotient unbounded.
    if (yl <= 0) {
      lo = -SLPG_INF;
      up = SLPG_INF;
    } else {
      // A nonnegative numerator is smallest over the largest divisor, a negative one over the
      // smallest: [-6, 8] / [2, 4] gives -6 / 2 = -3 and 8 / 2 = 4.
      lo = xl <= -SLPG_BIG ? -SLPG_INF : xl >= 0 ? (yu > SLPG_BIG ? 0 : xl / yu) : xl / yl;
      up = xu >= SLPG_BIG ? SLPG_INF : xu > 0 ? xu / yl : (yu > SLPG_BIG ? 0 : xu / yu);
    }
  } else {
    // Negative divisors swap the roles of the numerator's ends: [6, 8] / [-4, -2] gives 6 / -4 =
    // -1.5 above and 8 / -2 = -4 below.
    up = xl <= -SLPG_BIG ? SLPG_INF : xl >= 0 ? (yl < -SLPG_BIG ? 0 : xl / yl) : xl / yu;
    lo = xu >= SLPG_BIG ? -SLPG_INF : xu <= 0 ? (yl < -SLPG_BIG ? 0 : xu / yl) : xu / yu;
  }
  return narrow_node(p, n, q, status, lo, up);
}

struct ival { double l, u; };
// Its reversed infinite ends make it the neutral start for joining ranges by min and max.
static const ival EMPTY = {SLPG_INF, -SLPG_INF};
static bool empty(const ival &v) { return v.l > v.u; }
static ival reflect(ival v) { return {-v.u, -v.l}; }

/* class of a corner x end / y end against the node interval [a, b] */
static int corner_class(double xe, double ye, double a, double b) {
  const double eps = 1e-6;
  // Returns -1 for a quotient below a, 1 for one above b and 0 for one inside or undecided. It
  // expects nonnegative ends, and the infinite and zero cases must be settled before the division.
  if (xe > SLPG_BIG && ye != 0 && ye <= SLPG_BIG) return b <= SLPG_BIG ? 1 : 0;
  // A finite numerator over an infinite divisor tends to 0, so 0 is what gets compared with [a,
  // b].
  if (ye > SLPG_BIG) {
    if ((a <= 0 && 0 <= b) || xe > SLPG_BIG) return 0;
    return a > 0 ? -1 : 1;
  }
  if (ye == 0) {
    if (a <= -SLPG_BIG || b >= SLPG_BIG) return 0;
    return xe > 0 ? 1 : 0;
  }
  double r = xe / ye;
  if (r < a - eps) return -1;
  if (r > b + eps) return 1;
  return 0;
}

/* Narrows one sign quadrant of x / y in [a, b]. */
static void quotient_quadrant(ival &x, ival &y, bool rx, bool ry, double a, double b) {
  if (rx) x = reflect(x);
  if (ry) y = reflect(y);
  // Reflecting just one operand flips the quotient's sign, so [2, 6] becomes [-6, -2].
  if (rx != ry) {
    double t = a;
    a = -b;
    b = -t;
  }
  // Nonnegative operands cannot give a negative quotient; what may remain is the point where both
  // are zero.
  if (b < 0) {
    if (x.l == 0 && y.l == 0) x = y = {0, 0};
    else x = y = EMPTY;
  } else {
    int o = corner_class(x.l, y.l, a, b), m = corner_class(x.u, y.l, a, b);
    int t = corner_class(x.l, y.u, a, b), e = corner_class(x.u, y.u, a, b);
    // Each edge joins one of o and e with one of m and t, so without a miss in both pairs no edge
    // can move.
    if ((o || e) && (m || t)) {
      if (o == m && m == t && t == e && o != 0) {
        x = y = EMPTY;
      } else {
        // m is the largest quotient and t the smallest, so with the all-equal case gone a shared
        // miss of m and e lies above b, and one of o and t below a. For x in [1, 10], y in [1, 2]
        // and b = 3 the quotients 10 and 5 both miss, and x.u becomes 3 * 2 = 6.
        if (m && m == e) x.u = b * y.u;
        if (o && o == t) x.l = a * y.l;
        if (t && t == e) y.u = x.u / a;
        if (o && o == m) y.l = x.l / b;
      }
    }
  }
  if (empty(x) || empty(y)) {
    // Both are emptied together because div_down tests just the x part.
    x = y = EMPTY;
    return;
  }
  if (rx) x = reflect(x);
  if (ry) y = reflect(y);
}

static int div_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = n->children[0], *y = n->children[1];
  // A quotient fixed at zero forces x to zero and tells nothing about y.
  if (n->lb == 0 && n->ub == 0) {
    s.down(x, END_LOWER, 0);
    s.down(x, END_UPPER, 0);
    return s.done();
  }
  // Splits at zero: [-2, 3] gives [0, 3] and [-2, 0]. A side the range does not reach becomes the
  // point 0, not an empty range.
  ival xp = {std::max(x->lb, 0.0), std::max(x->ub, 0.0)}, xm = {std::min(x->lb, 0.0), std::min(x->ub, 0.0)};
  ival yp = {std::max(y->lb, 0.0), std::max(y->ub, 0.0)}, ym = {std::min(y->lb, 0.0), std::min(y->ub, 0.0)};
  ival qs[4][2] = {{xp, yp}, {xm, yp}, {xp, ym}, {xm, ym}};
  const bool refl[4][2] = {{false, false}, {true, false}, {false, true}, {true, true}};
  ival nx = EMPTY, ny = EMPTY;
  // The new ranges span the quadrants that survive. If none does, the children are handed the
  // reversed ends of EMPTY.
  for (int k = 0; k < 4; ++k) {
    ival *qd = qs[k];
    quotient_quadrant(qd[0], qd[1], refl[k][0], refl[k][1], n->lb, n->ub);
    if (empty(qd[0])) continue;
    nx = {std::min(nx.l, qd[0].l), std::max(nx.u, qd[0].u)};
    ny = {std::min(ny.l, qd[1].l), std::max(ny.u, qd[1].u)};
  }
  s.down(x, END_LOWER, nx.l);
  s.down(x, END_UPPER, nx.u);
  s.down(y, END_LOWER, ny.l);
  s.down(y, END_UPPER, ny.u);
  return s.done();
}

void slp_register_arith_ops() {
  // The down rule stands before the up rule. Both have the same signature, so the compiler would
  // not notice a swap.
  slp_etrn_ops[ET_PLUS] = {2, "+", plus_down, plus_up};
  // The -1 stands where the others give their number of children; the sum rules loop over
  // nchildren instead.
  slp_etrn_ops[ET_SUM] = {-1, "sum", sum_down, sum_up};
  slp_etrn_ops[ET_MINUS] = {2, "-", minus_down, minus_up};
  slp_etrn_ops[ET_NEG] = {1, "-", neg_down, neg_up};
  slp_etrn_ops[ET_TIMES] = {2, "*", times_down, times_up};
  slp_etrn_ops[ET_DIV] = {2, "/", div_down, div_up};
  slp_register_power_ops();
}

}  // namespace slpg
