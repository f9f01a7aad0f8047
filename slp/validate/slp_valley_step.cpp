/* slp_valley_step.cpp: the step along a valley. Each linearization of a
 * problem whose optimum lies inside the step-bound box steps to a corner
 * of that box; across a narrow curved valley the signs of the gradient
 * flip from one side to the other, so successive steps zigzag and the
 * point creeps along the valley floor while every reversal contracts the
 * step bounds. The displacement over two iterations (the LP's new point
 * less the point linearized two iterations ago) cancels the zigzag and
 * points along the floor, and it keeps the length of the earlier valley
 * steps, which the contracted step bounds do not limit. The step searches
 * along that displacement from the LP's point: doubling the length from 1
 * while the point improves (strictly lower objective, no more
 * infeasibility), or halving it until it does, then one parabola through
 * the best trial and its neighbours. No improving trial leaves the point
 * as the LP left it. Only continuous SLP variables move, each kept within
 * its column's bounds; the mixed-integer search's problems are left
 * alone. */
#include "validate.h"
#include "formula.h"

#include <cmath>
#include <vector>

namespace {

/* The longest extension tried: 2^6 times the two-iteration displacement. */
const int VALLEY_DOUBLINGS = 6;
/* The shortest: 2^-4 of it. */
const int VALLEY_HALVINGS = 4;

struct figures {
  double a = 0, s = 0, f = 0;
  bool ok = false;
};

figures valley_point_figures(TSLPprob p, const std::vector<double> &x) {
  figures q;
  int rc = slp_linesearch_evaluate_point(p, x.data(), &q.a, &q.s, nullptr, nullptr, &q.f);
  q.ok = rc == 0 && std::isfinite(q.a) && std::isfinite(q.f);
  return q;
}

/* Q improves on P: no more infeasible and a strictly lower objective
 * (in the sense of the problem), beyond rounding. */
bool improves(const figures &P, const figures &Q, double sense) {
  if (!Q.ok) return false;
  if (Q.a > P.a + 1e-12 * (1.0 + P.a)) return false;
  double fp = sense * P.f, fq = sense * Q.f;
  return fq < fp - 1e-15 * (1.0 + std::fabs(fp));
}

/* Column flags of integer columns and global entities. */
const int32_t VALLEY_DISCRETE = 0x10000000 | 0x800000;

struct valley {
  std::vector<int> cols;       /* the SLP variables' columns */
  std::vector<double> lo, up;  /* their bounds */
  std::vector<double> dir;     /* the two-iteration displacement */
};

/* Trials are judged without the values of the variables the presolve
 * eliminated being worked out again, so the step is taken only where it
 * eliminated none. */
bool no_eliminations(TSLPprob p) { return slp_ia(p, 12090 /* TSLP_PRESOLVEELIMINATIONS */) <= 0; }

int collect(TSLPprob p, const double *before, int n, valley &w) {
  slp_var *v = slp_items<slp_var>(p, A_VARS);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  TRNSprob o = (TRNSprob)p->trns;
  for (unsigned i = 1; v && c && i <= p->dims[D_VARS].used; ++i) {
    int j = v[i].col;
    /* a variable a row determines is the cascade's, after the step */
    if (j < 1 || j > n || v[i].deltacol <= 0 || v[i].drow > 0 || v[i].deltatype != 0 ||
        (c[j].flags & VALLEY_DISCRETE))
      continue;
    double d = c[j].value - before[j];
    if (d == 0) continue;
    double lo = 0, up = 0;
    if (int rc = slp_trns(p, TRNSgetlb(o, &lo, j - 1, j - 1))) return rc;
    if (int rc = slp_trns(p, TRNSgetub(o, &up, j - 1, j - 1))) return rc;
    w.cols.push_back(j);
    w.lo.push_back(lo);
    w.up.push_back(up);
    w.dir.push_back(d);
  }
  return 0;
}

void place(const valley &w, const std::vector<double> &from, double t, std::vector<double> &x) {
  for (size_t i = 0; i < w.cols.size(); ++i) {
    double y = from[(size_t)w.cols[i]] + t * w.dir[i];
    x[(size_t)w.cols[i]] = std::fmin(w.up[i], std::fmax(w.lo[i], y));
  }
}

/* The line search along the displacement from the LP's point: doubling
 * from 1 while the point improves, or halving until it does; then one
 * parabola through the best trial and its two neighbours. Returns the
 * length chosen (0: none improves) with its figures in at. */
struct trial_point {
  double t = 0;
  figures q;
};

figures try_at(TSLPprob p, const valley &w, const std::vector<double> &base, std::vector<double> &x,
               double t) {
  place(w, base, t, x);
  return valley_point_figures(p, x);
}

double parabola_vertex(const trial_point &a, const trial_point &b, const trial_point &c) {
  double u = (b.t - a.t) * (b.q.f - c.q.f), v = (b.t - c.t) * (b.q.f - a.q.f);
  double den = u - v;
  if (den == 0 || !std::isfinite(den)) return b.t;
  return b.t - 0.5 * ((b.t - a.t) * u - (b.t - c.t) * v) / den;
}

double valley_search(TSLPprob p, const valley &w, const std::vector<double> &base, std::vector<double> &x,
              figures &at, double sense) {
  trial_point lo{0, at}, best{0, at}, hi;
  hi.t = 1;
  hi.q = try_at(p, w, base, x, 1);
  if (improves(at, hi.q, sense)) {
    best = hi;
    for (int k = 1; k <= VALLEY_DOUBLINGS; ++k) {
      trial_point next{best.t * 2, try_at(p, w, base, x, best.t * 2)};
      if (!improves(best.q, next.q, sense)) {
        hi = next;
        break;
      }
      lo = best, best = next, hi = trial_point{};
    }
  } else {
    for (int k = 1; k <= VALLEY_HALVINGS; ++k) {
      trial_point mid{hi.t / 2, try_at(p, w, base, x, hi.t / 2)};
      if (improves(at, mid.q, sense)) {
        best = mid;
        break;
      }
      hi = mid;
    }
  }
  if (best.t == 0) return 0;
  if (hi.t > best.t && hi.q.ok && std::isfinite(hi.q.f)) {
    double t = parabola_vertex(lo, best, hi);
    if (t > lo.t && t < hi.t && t != best.t) {
      figures q = try_at(p, w, base, x, t);
      if (improves(best.q, q, sense)) best = trial_point{t, q};
    }
  }
  at = best.q;
  return best.t;
}

}  // namespace

int slp_valley_step(TSLPprob p, const double *before, int *moved) {
  *moved = 0;
  int n = slp_ncols(p);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  if (!before || !c || n <= 0 || (unsigned)n > p->dims[D_COLS].used) return 0;
  if (slp_ia(p, TSLP_STATE) & 0x300) return 0;   /* a node of, or inside, a mixed-integer search */
  if (!no_eliminations(p)) return 0;
  valley w;
  std::vector<double> base, trial;
  try {
    if (int rc = collect(p, before, n, w)) return rc;
    if (w.cols.empty()) return 0;
    base.assign((size_t)n + 1, 0.0);
    for (int j = 1; j <= n; ++j) base[(size_t)j] = c[j].value;
    trial = base;
  } catch (const std::bad_alloc &) {
    slp_report(p, 12005);
    return -1;
  }
  double sense = slp_dc(p, TSLP_OBJSENSE) < 0 ? -1.0 : 1.0;
  figures at = valley_point_figures(p, base);
  if (!at.ok) return 0;
  double chosen = valley_search(p, w, base, trial, at, sense);
  if (chosen == 0) return 0;
  place(w, base, chosen, trial);
  for (int j : w.cols) c[j].value = trial[(size_t)j];
  *moved = 1;
  if (slp_ic(p, TSLP_LOG) > 0) {
    char t[32], f[32];
    ts_printf(p, "1Valley step %s  %s", slpf::slp_format_double(chosen, t, sizeof t, 0),
              slpf::slp_format_double(at.f, f, sizeof f, 0));
  }
  return 0;
}
