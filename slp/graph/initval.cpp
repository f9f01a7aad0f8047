/* initval.cpp: initial values by propagation. SLP variables without an
 * initial value get a point inside the column bounds that interval
 * propagation does not prove inconsistent with the rows; when a point
 * fails, the search box shrinks towards its middle (geometrically for
 * wide ranges) and a new point is tried, for at most 20 rounds. */
#include "graph.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace slpg {

static double compress(double x) {
  return x <= 1e4 ? x : std::min(100 * sqrt(x), 55000 * log(1 + 100 * sqrt(x)));
}
static double scompress(double v) { return v >= 0 ? compress(v) : -compress(-v); }

double slp_range_point(double a, double b, double c) {
  b = std::min(std::max(b, -1e20), 1e20);
  a = std::min(std::max(a, -1e20), 1e20);
  double r;
  if (a < -1e7 && b > 1e7) r = c * scompress(a) + (1 - c) * scompress(b);
  else if (a < 0 && b > 1e7) r = pow(compress(-a), c) * pow(compress(b), 1 - c);
  else if (a < -1e7 && b > 0) r = -(pow(compress(-a), c) * pow(compress(b), 1 - c));
  else if (a < 0 && b > 0) r = c * scompress(a) + (1 - c) * scompress(b);
  else if (a < 0 && (b < -1e7 || a < -1e7)) r = -(pow(-a, c) * pow(-b, 1 - c));
  else if (a >= 0 && (a > 1e7 || b > 1e7)) r = pow(a, c) * pow(b, 1 - c);
  else r = c * a + (1 - c) * b;
  return r < a ? a : r > b ? b : r;
}

namespace {

struct pass {
  slpg_problem *p;
  slp_etrn_trees *t;
  slpg_host *h;
  std::vector<double> point, lo, up;
  std::vector<char> integer;
  int objcol, eqcol;
  double tol;
  int status = 0;

  bool searched(int i) {
    return t->nodes[i] && i + 1 != objcol && i + 1 != eqcol;
  }
  int propagate() {
    if (int rc = slp_etrn_row_intervals(p)) return rc;
    if (int rc = slpg_read_tol(p)) return rc;
    if (int rc = slp_etrn_evaluate(p)) return rc;
    /* each point is judged by its own propagation, not by a -1 left from
     * the point before */
    status = 0;
    return slp_reduce_propagate_own(p, &status);
  }
  void shrink(int i) {
    double l = lo[i], u = up[i];
    double nl = slp_range_point(l, u, 0.6);
    /* A geometric mix with a lower end of 0 is 0 for every weight, which
     * would collapse a [0, big] box at once: its upper end is taken from
     * the mix with the lower end 1 instead. */
    double nu = (l >= 0 && l < 1 && u > 1e7) ? slp_range_point(1, u, 0.4)
                                             : slp_range_point(l, u, 0.4);
    if (integer[i]) {
      nl = floor(nl + tol);
      nu = ceil(nu - tol);
      if (nu < nl && nl < nu + 1 + tol) std::swap(nl, nu);
    }
    lo[i] = nl;
    up[i] = nu;
    t->nodes[i]->lb = nl;
    t->nodes[i]->ub = nu;
  }
};

double into_box(double v, double l, double u) { return v < l ? l : std::min(v, u); }

}  // namespace

static int search(pass &s, bool *accepted) {
  slpg_problem *p = s.p;
  slp_etrn_trees *t = s.t;
  *accepted = false;
  for (int k = 0; k < 20; ++k) {
    int maxtime = slpg_int(p, G_MAXTIME);
    if (maxtime < 0 && s.h->elapsed &&
        s.h->elapsed(s.h->ctx) - slpg_dbl(p, G_XTIME) > -maxtime)
      return 0;
    for (int i = 0; i < t->ncols; ++i) {
      if (!s.searched(i)) continue;
      double v = slp_range_point(s.lo[i], s.up[i], 0.5);
      if (s.integer[i]) v = floor(v + 0.5);
      s.point[i] = v;
      t->nodes[i]->lb = v - s.tol;
      t->nodes[i]->ub = v + s.tol;
    }
    if (int rc = s.propagate()) return rc;
    if (s.status != -1) {
      *accepted = true;
      return 0;
    }
    for (int i = 0; i < t->ncols; ++i)
      if (s.searched(i)) s.shrink(i);
    if (k >= 2) {
      if (int rc = slpg_read_tol(p)) return rc;
      if (int rc = slp_etrn_evaluate(p)) return rc;
      s.status = 0;
      if (int rc = slp_reduce_propagate_own(p, &s.status)) return rc;
      if (s.status == 1)
        for (int i = 0; i < t->ncols; ++i)
          if (s.searched(i)) s.lo[i] = t->nodes[i]->lb, s.up[i] = t->nodes[i]->ub;
    }
  }
  return 0;
}

static int run_pass(slpg_problem *p) {
  slpg_host *h = p->host;
  slp_etrn_trees *t = p->trees;
  if (int rc = slpg_read_tol(p)) return rc;
  pass s{p, t, h, {}, {}, {}, {}, slpg_int(p, G_OBJTRANSFERCOL), slpg_int(p, G_EQUALSCOLUMN),
         t->tol};
  int nc = t->ncols;
  s.point.assign(nc, 0);
  s.lo.assign(nc, 0);
  s.up.assign(nc, 0);
  s.integer.assign(nc, 0);
  double inf = slpg_dbl(p, G_INFINITY), defiv = slpg_dbl(p, G_DEFAULTIV);
  bool fixed = false;
  for (int i = 0; i < nc; ++i) {
    if (int rc = h->getbounds(h->ctx, i, &s.lo[i], &s.up[i])) return rc;
    char type = 'C';
    if (int rc = h->getcoltype(h->ctx, i, &type)) return rc;
    s.integer[i] = type == 'I' || type == 'B';
    slp_etrn *n = t->nodes[i];
    if (!n) continue;
    if (s.lo[i] <= -inf) s.lo[i] = -SLPG_INF;
    if (s.up[i] >= inf) s.up[i] = SLPG_INF;
    double iv = 0;
    int has = h->initial_value ? h->initial_value(h->ctx, i + 1, &iv) : -1;
    if (has == 1 && s.searched(i)) {
      s.point[i] = into_box(iv, s.lo[i], s.up[i]);
      n->lb = s.point[i] - s.tol;
      n->ub = s.point[i] + s.tol;
      fixed = true;
    } else {
      n->lb = s.lo[i];
      n->ub = s.up[i];
      s.point[i] = into_box(defiv, s.lo[i], s.up[i]);
    }
  }
  if (fixed) {
    if (int rc = s.propagate()) return rc;
    if (s.status != -1) return 0;
  }
  bool accepted = false;
  if (int rc = search(s, &accepted)) return rc;
  if (!accepted) return 0;
  for (int i = 0; i < nc; ++i) {
    double iv;
    if (s.searched(i) && h->initial_value && h->initial_value(h->ctx, i + 1, &iv) == 0 &&
        h->set_initial_value)
      h->set_initial_value(h->ctx, i + 1, s.point[i]);
  }
  return 0;
}

int slp_reduce_domains(slpg_problem *p) {
  slpg_profile(p, 249, 1);
  bool built = false;
  if (!p->trees) {
    if (int rc = slp_build_etrntrees(p)) {
      slpg_profile(p, 249, 0);
      return rc;
    }
    built = true;
  }
  int rc = p->trees ? run_pass(p) : 0;
  if (built) slp_free_etrntrees(p);
  slpg_profile(p, 249, 0);
  return rc;
}

}  // namespace slpg
