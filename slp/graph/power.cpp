/* power.cpp: interval rules of x ^ R for a constant exponent R: even and
 * odd integer powers, fractional powers through the signed power, and
 * negative exponents, with logarithm guards so that no bound overflows.
 * A power whose exponent is not a constant is left alone. */
#include "handler.h"

#include <algorithm>

namespace slpg {

namespace {

// Narrows a power node and its base from each other's bounds. Both directions enter through
// with_exponent, which reads the constant exponent and hands the chosen rule a step s carrying
// node, queue and status. The upward rule turns the ends of the base into bounds on the node, and
// the downward rule works back from the node to the base. Each picks its case by the sign and
// parity of the exponent, since these decide where the power rises or falls. LBIG, about 46.05,
// lets guards compare sizes as logarithms before a power is computed.
const double LBIG = log(1e20);

struct expo {
  double R;
  bool integer;
  bool even;
};

bool exponent_of(slpg_problem *p, slp_etrn *n, expo *e) {
  slp_etrn *y = n->children[1];
  if (y->type != ET_CONST) return false;
  e->R = y->lb;
  // A whole exponent is recognised within tol, not exactly. Parity is taken from |m|, so -2 counts
  // as even just as 2 does.
  double m = floor(e->R + 0.5);
  e->integer = fabs(e->R - m) < p->trees->tol;
  e->even = e->integer && fmod(fabs(m), 2.0) == 0;
  return true;
}

// The sign is put back after raising |v|, so sp(-2, 3) is -8, and a negative base with a
// fractional exponent gives a number instead of NaN.
double sp(double v, double R) { return (v < 0 ? -1 : 1) * pow(fabs(v), R); }

/* ln|v| * R below ln(1e20): the power of v stays finite */
bool fits(double v, double R) { return fabs(v) <= 1 || log(fabs(v)) * R < LBIG; }

int power_up_rule(hstep &s, const expo &e) {
  slp_etrn *n = s.n, *x = n->children[0];
  double xl = x->lb, xu = x->ub, R = e.R;
  if (R == 0) {
    s.up(END_LOWER, 1);
    s.up(END_UPPER, 1);
    return s.done();
  }
  if (R > 0 && e.even) {
    // u and t are the powers of the two ends. For x in [-2, 3] and R = 2 they are 4 and 9; the
    // range spans zero, so only the larger, 9, is a valid upper bound, and neither may serve as a
    // lower one.
    double u = xl < -SLPG_BIG ? SLPG_INF : pow(xl, R);
    double t = xu > SLPG_BIG ? SLPG_INF : pow(xu, R);
    if (s.floor_at_zero_empties()) return s.done();
    if (xl > 0) {
      s.up(END_LOWER, u);
      s.up(END_UPPER, t);
    } else if (xu < 0) {
      s.up(END_LOWER, t);
      s.up(END_UPPER, u);
    } else {
      s.up(END_UPPER, std::max(u, t));
    }
  } else if (R > 0) {
    // The signed power rises everywhere, so each end maps to the same end. An end whose power
    // would be too large gives no bound, which is weaker but still valid.
    if (xl > -SLPG_BIG && fits(xl, R)) s.up(END_LOWER, sp(xl, R));
    if (xu < SLPG_BIG && fits(xu, R)) s.up(END_UPPER, sp(xu, R));
  } else if (!e.integer) {
    s.floor_at_zero();
    // With a negative exponent the power falls as x grows, so the ends swap: x in [4, 16] with R =
    // -0.5 gives [0.25, 0.5].
    if (xu > 0 && !(xu < 1 && log(xu) * R >= LBIG)) s.up(END_LOWER, pow(xu, R));
    if (xl > 0 && (xl >= 1 || log(xl) * R < LBIG)) s.up(END_UPPER, pow(xl, R));
  } else if (!e.even) {
    // An odd negative power has a pole at zero with opposite signs on its two sides, so a range
    // touching zero yields no bound at all.
    if (xl > 0 || xu < 0) {
      if (fabs(xu) >= 1 || log(fabs(xu)) * R < LBIG) s.up(END_LOWER, sp(xu, R));
      if (fabs(xl) >= 1 || log(fabs(xl)) * R < LBIG) s.up(END_UPPER, sp(xl, R));
    }
  } else {
    // Zero needs no special case: log(0) is minus infinity, which times a negative R passes the
    // LBIG test and returns SLPG_INF.
    auto val = [&](double v) {
      if (fabs(v) >= SLPG_BIG) return 0.0;
      if (fabs(v) < 1 && log(fabs(v)) * R >= LBIG) return SLPG_INF;
      return pow(fabs(v), R);
    };
    double vl = val(xl), vu = val(xu);
    if (xl > 0 || xu < 0) {
      s.up(END_LOWER, std::min(vl, vu));
      s.up(END_UPPER, std::max(vl, vu));
    } else {
      // Across the pole the power is unbounded above, so only the end farther from zero counts: x
      // in [-2, 4] with R = -2 gives a lower bound of 0.0625.
      s.up(END_LOWER, std::min(vl, vu));
    }
  }
  if (n->lb <= -SLPG_BIG) n->lb = -SLPG_INF;
  if (n->ub >= SLPG_BIG) n->ub = SLPG_INF;
  s.cross(n);
  return s.done();
}

int power_down_rule(hstep &s, const expo &e) {
  slp_etrn *n = s.n, *x = n->children[0];
  double xl = x->lb, xu = x->ub, nl = n->lb, nu = n->ub, R = e.R;
  if (R == 0) return s.done();
  if (R > 0 && !e.even) {
    auto sr = [&](double v) { return (v < 0 ? -1 : 1) * pow(fabs(v), 1 / R); };
    if (nl > -SLPG_BIG && (fabs(xl) <= 1 || log(fabs(xl)) < R * LBIG)) s.down(x, END_LOWER, sr(nl));
    if (nu < SLPG_BIG && (fabs(xu) <= 1 || log(fabs(xu)) < R * LBIG)) s.down(x, END_UPPER, sr(nu));
  } else if (R > 0) {
    if (nu < -s.tol()) {
      s.st = -1;
      return s.done();
    }
    // Tells whether v is at most |end|^R, compared in logarithms with a 1e-6 margin so that near
    // equality counts as below. v must be positive, which the callers test first.
    auto below = [&](double v, double end) { return log(v) < R * log(fabs(end)) + 1e-6; };
    int pp, qq, rr, ss;
    // pp and qq place the power of xl against nl and nu, rr and ss that of xu. The pair (-1, -1)
    // means the end's power reaches nu or more, (1, 1) that it falls short of nl; any other pair
    // leaves that end alone.
    if (xl < -SLPG_BIG) {
      pp = -1;
      qq = nu <= SLPG_BIG ? -1 : 0;
    } else {
      pp = nl > 0 && !below(nl, xl) ? 1 : -1;
      qq = nu >= SLPG_BIG ? 1 : (nu <= 0 || below(nu, xl)) ? -1 : 1;
    }
    if (xu > SLPG_BIG) {
      rr = -1;
      ss = nu <= SLPG_BIG ? -1 : 0;
    } else {
      rr = (nl <= 0 || below(nl, xu)) ? -1 : 1;
      ss = nu < SLPG_BIG && (nu <= 0 || below(nu, xu)) ? -1 : 1;
    }
    if (pp == -1 && qq == -1) {
      s.down(x, END_LOWER, -pow(nu, 1 / R));
    } else if (pp == 1 && qq == 1) {
      // Both ends have powers short of nl, so no point between them can reach it: x in [-1, 1]
      // cannot give a square of at least 4.
      if (rr == 1 && ss == 1) {
        s.st = -1;
        return s.done();
      }
      s.down(x, END_LOWER, pow(nl, 1 / R));
    }
    if (rr == -1 && ss == -1) s.down(x, END_UPPER, pow(nu, 1 / R));
    else if (rr == 1 && ss == 1) s.down(x, END_UPPER, -pow(nl, 1 / R));
  } else if (!e.integer) {
    if (nu < 0) {
      s.st = -1;
      return s.done();
    }
    if (xu > 0 && (xu >= 1 || log(xu) > R * LBIG)) s.down(x, END_LOWER, pow(nu, 1 / R));
    if (xl > 0 && nl > 0 && (xl >= 1 || log(xl) > R * LBIG)) s.down(x, END_UPPER, pow(nl, 1 / R));
  } else if (!e.even) {
    if (xl > 0 || xu < 0) {
      int &st = s.st;
      if (fabs(xu) >= 1 || log(fabs(xu)) > R * LBIG)
        s.rc = slp_etrn_tighten(s.p, n, x, END_LOWER, DIR_DOWN, &st, sp(xu, R), s.q);
      if (!s.rc && (fabs(xl) >= 1 || log(fabs(xl)) > R * LBIG))
        s.rc = slp_etrn_tighten(s.p, n, x, END_UPPER, DIR_DOWN, &st, sp(xl, R), s.q);
    }
  } else {
    // The base is narrowed only when its sign is known. With R = -2 and n in [0.04, 0.25], |x|
    // lies in [2, 5], which becomes [-5, -2] or [2, 5] by branch.
    if (xu <= 0) {
      if (nu > 0 && nu < SLPG_BIG) s.down(x, END_UPPER, -pow(nu, 1 / R));
      if (nl > 0) s.down(x, END_LOWER, -pow(nl, 1 / R));
    } else if (xl >= 0) {
      if (nu > 0 && nu < SLPG_BIG) s.down(x, END_LOWER, pow(nu, 1 / R));
      if (nl > 0) s.down(x, END_UPPER, pow(nl, 1 / R));
    }
  }
  return s.done();
}

/* Runs a rule on a power with a constant exponent; any other power keeps
 * its bounds, with status 0. */
int with_exponent(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status,
                  int (*rule)(hstep &, const expo &)) {
  expo e;
  if (!exponent_of(p, n, &e)) {
    if (status) *status = 0;
    return 0;
  }
  hstep s(p, n, q, status);
  return rule(s, e);
}

int power_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  return with_exponent(p, n, q, status, power_up_rule);
}

int power_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  return with_exponent(p, n, q, status, power_down_rule);
}

}  // namespace

// The initializer lists the downward handler before the upward one. Both have the same signature,
// so swapping them would compile without complaint.
void slp_register_power_ops() { slp_etrn_ops[ET_POW] = {2, "^", power_down, power_up}; }

}  // namespace slpg
