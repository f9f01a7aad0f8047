/* presolve_interval.cpp: interval arithmetic with infinite ends for the
 * formula bounds and the row reductions.
 *
 * Every result must contain every value the formula evaluator can give for
 * operands inside the intervals, including its domain substitutes: a
 * numerator inside the near-zero band gives 0, a divisor inside it gives
 * the evaluator's infinity with the numerator's sign, an exponent inside
 * it gives 1. Ends are computed with the same floating-point operation the
 * evaluator uses at the corner points, so rounding (monotone in each
 * operand) cannot put an evaluated value outside; quotients are formed
 * directly, never through a rounded reciprocal. */
#include "presolve.h"

#include <algorithm>
#include <cmath>

static bool is_neg_inf(double v) { return v <= -SLP_PRESOLVE_INF; }
static bool is_pos_inf(double v) { return v >= SLP_PRESOLVE_INF; }

/* The product rule: zero wins over an infinite factor; an infinite factor
 * gives an infinite result with the sign of the product. */
double slp_presolve_product(double a, double b) {
  if (a == 0 || b == 0) return 0;
  if (is_neg_inf(a)) return b < 0 ? SLP_PRESOLVE_INF : -SLP_PRESOLVE_INF;
  if (is_pos_inf(a)) return b > 0 ? SLP_PRESOLVE_INF : -SLP_PRESOLVE_INF;
  if (is_pos_inf(b)) return a > 0 ? SLP_PRESOLVE_INF : -SLP_PRESOLVE_INF;
  if (is_neg_inf(b)) return a > 0 ? -SLP_PRESOLVE_INF : SLP_PRESOLVE_INF;
  return a * b;
}

/* a / b for one corner, b outside the near-zero band; a divisor end cut
 * at the band's edge stands for divisors approaching 0, whose quotients
 * are unbounded. */
static double quotient_near_zero(double a) {
  return a > 0 ? SLP_PRESOLVE_INF : a < 0 ? -SLP_PRESOLVE_INF : 0;
}
static double quotient(double a, double b) {
  if (a == 0) return 0;
  bool ai = is_neg_inf(a) || is_pos_inf(a), bi = is_neg_inf(b) || is_pos_inf(b);
  if (bi) return 0;   /* a finite (or both infinite: the other corners cover it) */
  if (ai) return (a > 0) == (b > 0) ? SLP_PRESOLVE_INF : -SLP_PRESOLVE_INF;
  return a / b;
}

slp_ival slp_ival_negate(slp_ival a) { return {-a.up, -a.lo, a.fixed}; }

slp_ival slp_ival_add(slp_ival a, slp_ival b) {
  slp_ival r;
  r.lo = is_neg_inf(a.lo) || is_neg_inf(b.lo) ? -SLP_PRESOLVE_INF : a.lo + b.lo;
  r.up = is_pos_inf(a.up) || is_pos_inf(b.up) ? SLP_PRESOLVE_INF : a.up + b.up;
  r.fixed = a.fixed && b.fixed;
  return r;
}

slp_ival slp_ival_sub(slp_ival a, slp_ival b) {
  slp_ival r;
  r.lo = is_neg_inf(a.lo) || is_pos_inf(b.up) ? -SLP_PRESOLVE_INF : a.lo - b.up;
  r.up = is_pos_inf(a.up) || is_neg_inf(b.lo) ? SLP_PRESOLVE_INF : a.up - b.lo;
  r.fixed = a.fixed && b.fixed;
  return r;
}

static slp_ival hull4(double p1, double p2, double p3, double p4) {
  slp_ival r;
  r.lo = std::min(std::min(p1, p2), std::min(p3, p4));
  r.up = std::max(std::max(p1, p2), std::max(p3, p4));
  r.fixed = 0;
  return r;
}

slp_ival slp_ival_mul(slp_ival a, slp_ival b) {
  if ((a.fixed && a.lo == 0 && a.up == 0) || (b.fixed && b.lo == 0 && b.up == 0))
    return {0, 0, 1};
  slp_ival r = hull4(slp_presolve_product(a.lo, b.lo), slp_presolve_product(a.lo, b.up),
                     slp_presolve_product(a.up, b.lo), slp_presolve_product(a.up, b.up));
  r.fixed = a.fixed && b.fixed;
  return r;
}

static void widen(slp_ival &r, bool &any, double lo, double up) {
  if (!any) {
    r.lo = lo;
    r.up = up;
    any = true;
    return;
  }
  r.lo = std::min(r.lo, lo);
  r.up = std::max(r.up, up);
}

/* Division: the divisor's interval is split at the near-zero band. Each
 * part outside the band gives the hull of its corner quotients; a divisor
 * that meets the band adds the evaluator's substitute, an infinity with
 * the numerator's sign, big (TSLP_INFINITY), a finite number that the
 * coefficient's factor may scale later: the half-line from it outward
 * (a numerator of both signs, or a divisor of both signs, gives the whole
 * line). */
slp_ival slp_ival_div(slp_ival a, slp_ival b, double zero, double big) {
  if (a.fixed && a.lo == 0 && a.up == 0) return {0, 0, 1};
  zero = std::max(zero, 0.0);
  slp_ival r{0, 0, 0};
  bool any = false;
  if (b.up >= zero && b.up > 0) {   /* the positive part */
    bool cut = b.lo < zero || b.lo <= 0;
    double bl = b.lo;
    slp_ival h = hull4(cut ? quotient_near_zero(a.lo) : quotient(a.lo, bl), quotient(a.lo, b.up),
                       cut ? quotient_near_zero(a.up) : quotient(a.up, bl), quotient(a.up, b.up));
    widen(r, any, h.lo, h.up);
  }
  if (b.lo <= -zero && b.lo < 0) {  /* the negative part */
    bool cut = b.up > -zero || b.up >= 0;
    double bu = b.up;
    slp_ival h = hull4(quotient(a.lo, b.lo), cut ? -quotient_near_zero(a.lo) : quotient(a.lo, bu),
                       quotient(a.up, b.lo), cut ? -quotient_near_zero(a.up) : quotient(a.up, bu));
    widen(r, any, h.lo, h.up);
  }
  bool meets_band = b.lo < zero && b.up > -zero;
  if (b.lo <= 0 && b.up >= 0) meets_band = true;
  if (meets_band) {
    double m = std::min(std::fabs(big), SLP_PRESOLVE_INF);
    if (a.up >= zero && a.up > 0) widen(r, any, m, SLP_PRESOLVE_INF);
    if (a.lo <= -zero && a.lo < 0) widen(r, any, -SLP_PRESOLVE_INF, -m);
  }
  /* a numerator inside the band is taken as 0 by the evaluator */
  if (a.lo < zero && a.up > -zero) widen(r, any, 0, 0);
  if (!any) r = {0, 0, 0};
  if (is_neg_inf(r.lo)) r.lo = -SLP_PRESOLVE_INF;
  if (is_pos_inf(r.up)) r.up = SLP_PRESOLVE_INF;
  r.fixed = a.fixed && b.fixed;
  return r;
}

/* Power: a base fixed at zero gives 0 unless the exponent can fall inside
 * the near-zero band, where the evaluator gives 1 (also for 0^0); an
 * exponent fixed at zero gives 1; a base that cannot be negative gives a
 * result that cannot be negative; otherwise the whole line. */
slp_ival slp_ival_pow(slp_ival a, slp_ival b, double zero) {
  zero = std::max(zero, 0.0);
  bool exp_in_band = b.lo < zero && b.up > -zero;
  if (b.lo <= 0 && b.up >= 0) exp_in_band = true;
  bool exp_only_band = b.lo > -zero && b.up < zero;
  if (b.lo == 0 && b.up == 0) exp_only_band = true;
  if (a.fixed && a.lo == 0 && a.up == 0) {
    if (!exp_in_band) return {0, 0, 1};
    if (b.fixed && exp_only_band) return {1, 1, 1};
    return {0, 1, a.fixed && b.fixed};
  }
  if (b.fixed && b.lo == 0 && b.up == 0) return {1, 1, 1};
  if (a.lo >= 0) return {0, SLP_PRESOLVE_INF, a.fixed && b.fixed};
  return {-SLP_PRESOLVE_INF, SLP_PRESOLVE_INF, a.fixed && b.fixed};
}

/* The interval of r / c over c in [cl, cu] for one fixed r, where c has one
 * sign (the interval may touch 0, never cross it, and is not [0, 0]):
 * monotone in c, so the ends are the quotients at the ends of c, and an
 * end at 0 sends the quotient to the infinity of r's sign. */
static void quotient_range(double r, double cl, double cu, double *qmin, double *qmax) {
  if (r == 0 && (cl == 0 || cu == 0)) {   /* 0 = x * 0 holds for every x */
    *qmin = -SLP_PRESOLVE_INF;
    *qmax = SLP_PRESOLVE_INF;
    return;
  }
  double q[2];
  int n = 0;
  const double ends[2] = {cl, cu};
  for (double c : ends) {
    if (c == 0) {
      q[n++] = r == 0 ? 0 : ((r > 0) == (cl >= 0 && cu > 0) ? SLP_PRESOLVE_INF : -SLP_PRESOLVE_INF);
    } else if (is_neg_inf(c) || is_pos_inf(c)) {
      q[n++] = 0;
    } else {
      q[n++] = r / c;
    }
  }
  *qmin = std::min(q[0], q[1]);
  *qmax = std::max(q[0], q[1]);
}

/* r / c, moved outward by one unit in the last place (dir > 0 up, < 0
 * down) when the division was not exact, so that a point exactly on the
 * derived bound survives the rounding */
double slp_outward_quotient(double r, double c, int dir) {
  double q = r / c;
  if (!std::isfinite(q) || std::fma(q, c, -r) == 0) return q;
  return std::nextafter(q, dir > 0 ? HUGE_VAL : -HUGE_VAL);
}

/* a + b moved outward when the sum was not exact */
double slp_outward_sum(double a, double b, int dir) {
  double s = a + b;
  if (!std::isfinite(s)) return s;
  double bb = s - a, err = (a - (s - bb)) + (b - bb);
  if (err == 0) return s;
  return std::nextafter(s, dir > 0 ? HUGE_VAL : -HUGE_VAL);
}

/* the quotient range with inexact ends widened outward */
void slp_ival_quotient_range(double r, double cl, double cu, double *qmin, double *qmax) {
  quotient_range(r, cl, cu, qmin, qmax);
  double lo = *qmin, up = *qmax;
  for (double c : {cl, cu}) {
    if (c == 0 || is_neg_inf(c) || is_pos_inf(c)) continue;
    double q = r / c;
    if (q == lo) lo = slp_outward_quotient(r, c, -1);
    if (q == up) up = slp_outward_quotient(r, c, 1);
  }
  *qmin = lo;
  *qmax = up;
}
