/* funcs.cpp: interval rules of the mathematical function nodes: exp, the
 * logarithms, square root, sine and cosine with their period bookkeeping,
 * tangent within one branch, the inverse trigonometric functions, min,
 * max, abs and sign. */
#include "handler.h"

#include <algorithm>

namespace slpg {

namespace {

const double PI = 3.14159265358979323846;
const double TWO_PI = 6.283185307179586;
const double HALF_PI = PI / 2;
const double LN10 = 2.302585092994046;

// Shortcut for the one-argument rules, which need children[0] to be attached. The min and max
// rules loop over children instead.
slp_etrn *child(slp_etrn *n) { return n->children[0]; }

/* ---- exp ---- */
int exp_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  const double L = log(1e20);
  double xl = child(n)->lb, xu = child(n)->ub;
  s.floor_at_zero();
  if (xl > L) {
    s.up(END_LOWER, SLPG_INF);
    return s.done();
  }
  if (xl > -SLPG_BIG && xl < L) s.up(END_LOWER, exp(xl));
  if (xu < L) s.up(END_UPPER, exp(xu));
  s.cross(n);
  return s.done();
}

int exp_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = child(n);
  double nl = n->lb, nu = n->ub;
  // A lower bound of zero or less tells nothing about the argument, as exp is positive everywhere
  // and log needs a positive input.
  if (nl > 0 && nl < SLPG_BIG) s.down(x, END_LOWER, log(nl));
  if (nu > 0 && nu < SLPG_BIG) s.down(x, END_UPPER, log(nu));
  s.cross(x);
  return s.done();
}

/* ---- log, log10 ---- */
template <bool TEN>
int log_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  double xl = child(n)->lb, xu = child(n)->ub;
  auto f = [](double v) { return TEN ? log10(v) : log(v); };
  // An end at or below zero has no logarithm and gives no bound. The interval is infeasible when
  // the upper end is at least the tolerance below zero; in between, rounding is forgiven.
  if (xl > 0) s.up(END_LOWER, f(xl));
  if (xu > 0) s.up(END_UPPER, f(xu));
  else if (xu <= -s.tol()) s.st = -1;
  s.cross(n);
  return s.done();
}

template <bool TEN>
int log_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = child(n);
  // The largest logarithm whose inverse stays below 1e20: 20 for log10, about 46.05 for the
  // natural one. Bounds at or beyond it are not inverted.
  double cut = TEN ? log10(1e20) : log(1e20);
  auto inv = [](double v) { return TEN ? exp(v * LN10) : exp(v); };
  // The argument of a logarithm cannot be negative. The direct write after the step makes the
  // bound exactly zero, and the later steps and the crossing test work from that.
  if (x->lb < 0) {
    s.down(x, END_LOWER, 0);
    x->lb = 0;
  }
  double nl = n->lb, nu = n->ub;
  // The node demands an argument above 1e20 while the argument has a finite upper bound, so no
  // value fits. The lower bound is set to infinity, which leaves the argument's interval visibly
  // empty, and the status becomes -1.
  if (nl > cut && x->ub < SLPG_BIG) {
    x->lb = SLPG_INF;
    s.st = -1;
    return s.done();
  }
  if (nl > -SLPG_BIG && nl < cut) s.down(x, END_LOWER, inv(nl));
  if (nu < SLPG_BIG && nu < cut) s.down(x, END_UPPER, inv(nu));
  s.cross(x);
  return s.done();
}

/* ---- sqrt ---- */
int sqrt_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  double xl = child(n)->lb, xu = child(n)->ub;
  s.floor_at_zero();
  if (xl > 0) s.up(END_LOWER, sqrt(xl));
  // A slightly negative upper end, within the tolerance, counts as rounding: it gives no bound and
  // no failure, and sqrt is not called on it.
  if (xu < 0) {
    if (xu < -s.tol()) s.st = -1;
  } else if (xu < SLPG_BIG) {
    s.up(END_UPPER, sqrt(xu));
  }
  s.cross(n);
  return s.done();
}

int sqrt_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = child(n);
  if (x->lb < 0) {
    s.down(x, END_LOWER, 0);
    x->lb = 0;
  }
  double nl = n->lb, nu = n->ub;
  // Squaring inverts the root only for non-negative values, hence the sign tests. A node in [2, 3]
  // gives an argument in [4, 9].
  if (nl >= 0) s.down(x, END_LOWER, nl * nl);
  if (nu >= 0) s.down(x, END_UPPER, nu * nu);
  else if (nu < -s.tol()) s.st = -1;
  s.cross(x);
  return s.done();
}

/* ---- sin, cos ---- */
int sine_range(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status, double xl, double xu) {
  hstep s(p, n, q, status);
  s.up(END_LOWER, -1);
  s.up(END_UPPER, 1);
  if (s.rc) return s.done();
  if (xu - xl < TWO_PI) {
    double k = floor(xl / TWO_PI);
    double a = xl - TWO_PI * k;
    if (a < 0) a += TWO_PI;
    // The upper end moves by the same multiple of the period as the lower one, so the width is
    // kept. With a in [0, 2 pi) and a width below 2 pi, b stays below 4 pi, which is why qb counts
    // eight quadrants and qa four.
    double b = xu - (xl - a);
    int qa = ((int)floor(a / HALF_PI)) % 4;
    int qb = ((int)floor(b / HALF_PI)) % 8;
    int d = qb - qa, t = qa % 2;
    // Sine turns at the end of quadrants 0 and 2, then 4 and 6. When d - t exceeds 2 the interval
    // holds both a peak and a trough, and [-1, 1] stands. From quadrant 0, d = 3 reaches both;
    // from quadrant 1, d = 3 passes just the trough.
    if (d - t <= 2) {
      double sa = sin(a), sb = sin(b);
      // No turning point inside, so the two ends give both bounds. Quadrants 1 and 2 both fall,
      // and 3 and 4 both rise, so an odd start may also run into the next quadrant.
      if (d == 0 || (d == 1 && qa % 2 == 1)) {
        s.up(END_LOWER, std::min(sa, sb));
        s.up(END_UPPER, std::max(sa, sb));
      } else if ((d == 1 && qa == 0) || (d >= 2 && (qa == 0 || qa == 3))) {
        s.up(END_LOWER, std::min(sa, sb));
      } else {
        s.up(END_UPPER, std::max(sa, sb));
      }
    }
  }
  if (s.rc) return s.done();
  // Without a crossing the caller's earlier status is kept; a null status counts as 0.
  s.st = s.crosses(n) ? -1 : (status ? *status : 0);
  return s.done();
}

int sin_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  return sine_range(p, n, q, status, child(n)->lb + 0.0, child(n)->ub + 0.0);
}
int cos_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  // Uses cos(x) = sin(x + pi/2), so the quadrant logic is written once.
  return sine_range(p, n, q, status, child(n)->lb + HALF_PI, child(n)->ub + HALF_PI);
}

template <bool COS>
int trig_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = child(n);
  auto f = [](double v) { return COS ? cos(v) : sin(v); };
  auto g = [](double v) { return COS ? -sin(v) : cos(v); };
  double nl = n->lb, nu = n->ub;
  if (nl <= -1 && nu >= 1) {
    s.st = 0;
    return s.done();
  }
  const double eps = 1e-6;
  if (x->lb > -SLPG_BIG) {
    double v = x->lb;
    // Too low at the lower end: quarter turns first lead to a rising stretch, where acos(-f(v))
    // grows at the same rate as v, so the difference of the two acos values is the exact remaining
    // shift. It may be negative if the turns overshot. For sine with v = 2 and nl = 0.95, two
    // turns give 5.142, and the shift of 2.395 ends at 7.536, where the sine is 0.95.
    if (f(v) < nl - eps) {
      for (int k = 0; k < 4 && g(v) < -eps; ++k) v += HALF_PI;
      v += acos(-nl) - acos(-f(v));
    }
    // Too high: the target now lies on a falling stretch, where acos(f(v)) grows at the same rate
    // as v.
    if (f(v) > nu + eps) {
      for (int k = 0; k < 4 && g(v) > eps; ++k) v += HALF_PI;
      v += acos(nu) - acos(f(v));
    }
    s.down(x, END_LOWER, v);
  }
  if (x->ub < SLPG_BIG) {
    double v = x->ub;
    // The upper end mirrors the lower one, walking left, so the slope tests are reversed: a value
    // that is too low is reached again on a falling stretch.
    if (f(v) < nl - eps) {
      for (int k = 0; k < 4 && g(v) > eps; ++k) v -= HALF_PI;
      v -= acos(-nl) - acos(-f(v));
    }
    if (f(v) > nu + eps) {
      for (int k = 0; k < 4 && g(v) < -eps; ++k) v -= HALF_PI;
      v -= acos(nu) - acos(f(v));
    }
    s.down(x, END_UPPER, v);
  }
  return s.done();
}

/* ---- tan ---- */
bool one_branch(double xl, double xu, int *k) {
  if (xl < -SLPG_BIG || xu > SLPG_BIG) return false;
  double ka = floor(xl / HALF_PI), kb = floor(xu / HALF_PI);
  bool odd = fmod(fabs(ka), 2.0) == 1;
  if (!((odd && kb <= ka + 1) || (!odd && kb == ka))) return false;
  *k = (int)floor((ka + 1) / 2);
  return true;
}

// Measures the distance to the nearest pole, pi/2 plus a multiple of pi. Within 1e-6 of it, tan is
// huge and its sign hangs on rounding, so tan_up takes no bound there.
bool off_pole(double e) {
  double t = e - HALF_PI;
  double s = t - PI * floor(t / PI + 0.5);
  return fabs(s) > 1e-6;
}

int tan_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  double xl = child(n)->lb, xu = child(n)->ub;
  int k;
  if (!one_branch(xl, xu, &k)) {
    s.st = 0;
    return s.done();
  }
  if (off_pole(xl)) s.up(END_LOWER, tan(xl));
  if (off_pole(xu)) s.up(END_UPPER, tan(xu));
  s.cross(n);
  return s.done();
}

int tan_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = child(n);
  int k;
  if (!one_branch(x->lb, x->ub, &k)) {
    s.st = 0;
    return s.done();
  }
  // atan answers for the branch around zero, and k * PI moves the result to the argument's own
  // branch. With x in [2, 4] and a node in [0, 1], x becomes about [3.142, 3.927].
  s.down(x, END_LOWER, atan(n->lb) + k * PI);
  s.down(x, END_UPPER, atan(n->ub) + k * PI);
  return s.done();
}

/* ---- asin, acos: they end early at a failing step but return 0 ---- */
/* f maps x in [-1, 1] onto [lo, hi], rising, or falling (its ends swap);
 * inv is its inverse. */
struct arc {
  double (*f)(double);
  double (*inv)(double);
  double lo, hi;
  bool falling;
};
const arc ASIN = {asin, sin, -HALF_PI, HALF_PI, false};
const arc ACOS = {acos, cos, 0, PI, true};

int arc_up(const arc &a, slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  double xl = child(n)->lb, xu = child(n)->ub;
  s.up(END_LOWER, a.lo) && s.up(END_UPPER, a.hi);
  // For the falling acos the lower end of the argument bounds the node from above. Ends at or
  // outside -1 and 1 add nothing to the full range just applied.
  if (!s.rc && xl > -1 && xl < 1) s.up(a.falling ? END_UPPER : END_LOWER, a.f(xl));
  if (!s.rc && xu > -1 && xu < 1) s.up(a.falling ? END_LOWER : END_UPPER, a.f(xu));
  if (status) *status = s.crosses(n) ? -1 : *status;
  return 0;
}

int arc_down(const arc &a, slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = child(n);
  double nl = n->lb, nu = n->ub;
  s.down(x, END_LOWER, -1) && s.down(x, END_UPPER, 1);
  if (!s.rc && nl > -1 && nl < 1) s.down(x, a.falling ? END_UPPER : END_LOWER, a.inv(nl));
  if (!s.rc && nu > -1 && nu < 1) s.down(x, a.falling ? END_LOWER : END_UPPER, a.inv(nu));
  if (status) *status = 0;
  return 0;
}

int asin_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  return arc_up(ASIN, p, n, q, status);
}
int asin_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  return arc_down(ASIN, p, n, q, status);
}
int acos_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  return arc_up(ACOS, p, n, q, status);
}
int acos_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  return arc_down(ACOS, p, n, q, status);
}

/* ---- atan ---- */
int atan_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  double xl = child(n)->lb, xu = child(n)->ub;
  if (xl > -SLPG_BIG) s.up(END_LOWER, atan(xl));
  if (xu < SLPG_BIG) s.up(END_UPPER, atan(xu));
  // The range of atan holds whatever the argument is, so wider bounds are cut to exactly -pi/2 and
  // pi/2 before the crossing test.
  if (n->lb < -HALF_PI) {
    s.up(END_LOWER, -HALF_PI);
    n->lb = -HALF_PI;
  }
  if (n->ub > HALF_PI) {
    s.up(END_UPPER, HALF_PI);
    n->ub = HALF_PI;
  }
  s.cross(n);
  return s.done();
}

int atan_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = child(n);
  double nl = n->lb, nu = n->ub, tol = s.tol();
  if (nl > -HALF_PI) {
    // Beyond pi/2 by more than the tolerance nothing fits. Between pi/2 and that margin no bound
    // is taken, since tan changes sign past the pole.
    if (nl > HALF_PI + tol) {
      s.st = -1;
      return s.done();
    }
    if (nl < HALF_PI) s.down(x, END_LOWER, tan(nl));
  }
  if (nu < HALF_PI) {
    if (nu < -HALF_PI - tol) s.st = -1;
    else if (nu > -HALF_PI) s.down(x, END_UPPER, tan(nu));
  }
  return s.done();
}

/* ---- min, max ---- */
template <bool MAX>
int minmax_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  // Starts from the neutral value, so the first child replaces it. Lower ends combine with lower
  // ends and upper with upper: max over [1, 4] and [2, 3] is [2, 4].
  double lo = MAX ? -SLPG_INF : SLPG_INF, up = lo;
  for (int i = 0; i < n->nchildren; ++i) {
    slp_etrn *c = n->children[i];
    lo = MAX ? std::max(lo, c->lb) : std::min(lo, c->lb);
    up = MAX ? std::max(up, c->ub) : std::min(up, c->ub);
  }
  s.up(END_LOWER, lo);
  s.up(END_UPPER, up);
  s.cross(n);
  return s.done();
}

template <bool MAX>
int minmax_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  double tol = s.tol();
  for (int i = 0; i < n->nchildren && !s.rc; ++i) {
    slp_etrn *c = n->children[i];
    if (MAX) {
      // No child of a max may exceed the node's upper bound, so that end passes to each child. The
      // node's lower bound is not passed on, as one child alone can meet it. The margin grows with
      // the size of the numbers compared; min mirrors this.
      if (c->lb > n->ub + tol * std::max(1.0, std::max(fabs(c->lb), fabs(n->ub)))) {
        s.st = -1;
        return s.done();
      }
      s.down(c, END_UPPER, n->ub);
    } else {
      if (c->ub < n->lb - tol * std::max(1.0, std::max(fabs(c->ub), fabs(n->lb)))) {
        s.st = -1;
        return s.done();
      }
      s.down(c, END_LOWER, n->lb);
    }
  }
  return s.done();
}

/* ---- abs ---- */
int abs_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  double xl = child(n)->lb, xu = child(n)->ub;
  if (s.floor_at_zero_empties()) return s.done();
  // If zero is outside the argument's interval, the end nearer to it gives the lower bound: [-5,
  // -2] yields max(-5, 2) = 2, and the upper bound is max(5, -2) = 5.
  if (xl > 0 || xu < 0) s.up(END_LOWER, std::max(xl, -xu));
  s.up(END_UPPER, std::max(-xl, xu));
  s.cross(n);
  return s.done();
}

int abs_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = child(n);
  if (n->ub < -s.tol()) {
    s.st = -1;
    return s.done();
  }
  // An upper bound slightly below zero passed the tolerance test, so it is lifted to zero;
  // otherwise the mirrored bounds -nu and nu would cross.
  n->ub = std::max(0.0, n->ub);
  double nl = n->lb, nu = n->ub, xl = x->lb, xu = x->ub;
  if (xl >= 0) {
    if (nl > -SLPG_BIG) s.down(x, END_LOWER, nl);
    if (nu < SLPG_BIG) s.down(x, END_UPPER, nu);
  } else if (xu <= 0) {
    if (nl > -SLPG_BIG) s.down(x, END_UPPER, -nl);
    if (nu < SLPG_BIG) s.down(x, END_LOWER, -nu);
  } else if (nl <= 0) {
    if (nu < SLPG_BIG) {
      s.down(x, END_UPPER, nu);
      s.down(x, END_LOWER, -nu);
    }
  } else {
    // The argument straddles zero but its magnitude must be at least nl, so a side too short to
    // reach nl drops out. With the node in [3, 5], x in [-2, 10] becomes [3, 5] and x in [-8, 2]
    // becomes [-5, -3]. The tests use the ends copied before the first step, so that step cannot
    // alter the second choice.
    if (xl > -SLPG_BIG) s.down(x, END_LOWER, xl > -nl + 1e-6 ? nl : -nu);
    if (xu < SLPG_BIG) s.down(x, END_UPPER, xu < nl - 1e-6 ? -nl : nu);
  }
  s.cross(x);
  return s.done();
}

/* ---- sign ---- */
int sign_up(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  double xl = child(n)->lb, xu = child(n)->ub, lo, up;
  if (xl > 1e-6) lo = up = 1;
  else if (xu < -1e-6) lo = up = -1;
  else {
    // Within 1e-6 of zero the sign is not settled, so zero stays possible: [5e-7, 3] gives [0, 1],
    // not [1, 1].
    lo = xl >= 0 ? 0 : -1;
    up = xu <= 0 ? 0 : 1;
  }
  s.up(END_LOWER, lo);
  s.up(END_UPPER, up);
  s.cross(n);
  return s.done();
}

int sign_down(slpg_problem *p, slp_etrn *n, slp_queue *q, int *status) {
  hstep s(p, n, q, status);
  slp_etrn *x = child(n);
  double tol = s.tol();
  if (n->lb > 1 + tol || n->ub < -1 - tol) {
    s.st = -1;
    return s.done();
  }
  // A sign above -1 can only be 0 or 1, so the argument is not negative; the upper end mirrors
  // this. The cut just inside -1 keeps a rounded -1 from counting as more.
  if (n->lb > -0.999999) s.down(x, END_LOWER, 0);
  if (n->ub < 0.999999) s.down(x, END_UPPER, 0);
  return s.done();
}

}  // namespace

// Fills the shared operator table; each entry holds arity, name, downward rule, then upward rule.
// It has to run before trees are built, because slp_build_etrn_tokens reads the arity to decide
// when a node is complete. Arity -1 accepts any number of children, which are sorted on
// completion.
void slp_register_function_ops() {
  slp_etrn_ops[ET_EXP] = {1, "exp", exp_down, exp_up};
  slp_etrn_ops[ET_MAX] = {-1, "max", minmax_down<true>, minmax_up<true>};
  slp_etrn_ops[ET_MIN] = {-1, "min", minmax_down<false>, minmax_up<false>};
  slp_etrn_ops[ET_ABS] = {1, "abs", abs_down, abs_up};
  slp_etrn_ops[ET_LOG] = {1, "log", log_down<false>, log_up<false>};
  slp_etrn_ops[ET_LOG10] = {1, "log10", log_down<true>, log_up<true>};
  slp_etrn_ops[ET_SQRT] = {1, "sqrt", sqrt_down, sqrt_up};
  slp_etrn_ops[ET_SIN] = {1, "sin", trig_down<false>, sin_up};
  slp_etrn_ops[ET_COS] = {1, "cos", trig_down<true>, cos_up};
  slp_etrn_ops[ET_TAN] = {1, "tan", tan_down, tan_up};
  slp_etrn_ops[ET_ASIN] = {1, "asin", asin_down, asin_up};
  slp_etrn_ops[ET_ACOS] = {1, "acos", acos_down, acos_up};
  slp_etrn_ops[ET_ATAN] = {1, "atan", atan_down, atan_up};
  slp_etrn_ops[ET_SIGN] = {1, "sign", sign_down, sign_up};
}

}  // namespace slpg
