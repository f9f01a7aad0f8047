/* trns_treeents.cpp: the entities of the own branch and bound. Integer
 * and binary columns take whole values; semi-continuous (S: 0 or
 * limit..ub), semi-integer (R: the same, whole) and partial-integer
 * columns (P: whole below the limit, any value from it) take the values
 * of their spans; a column of a set keeps its bounds, and its set allows
 * one member (type 1) or two neighbours (type 2) away from 0. A column is
 * branched on between its nearest allowed values below and above its
 * value; a set on a member position, the members on one side of it held
 * at 0 in each child. Node bounds are always allowed values, so the
 * values allowed within a node are the column's allowed values within
 * them. */
#include "trns_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double k_inf = std::numeric_limits<double>::infinity();

/* The spans of e, its bounds' span when it has none. */
std::vector<double> spans_of(const TrnsTreeSearch &s, const TrnsTreeEnt &e) {
  (void)s;
  if (!e.spans.empty()) return e.spans;
  return {-k_inf, k_inf};
}

/* The whole part of a span [a, b] of an integer entity. */
void whole(const TrnsTreeSearch &s, double &a, double &b) {
  a = std::ceil(a - s.inttol);
  b = std::floor(b + s.inttol);
}

bool member_of_set(const TrnsMatrix &m, int j) {
  return std::find(m.setcol.begin(), m.setcol.end(), j) != m.setcol.end();
}

}  // namespace

double trns_tree_below(const TrnsTreeSearch &s, const TrnsTreeEnt &e, double v) {
  std::vector<double> r = spans_of(s, e);
  double best = -k_inf;
  for (size_t k = 0; k + 1 < r.size(); k += 2) {
    double a = r[k], b = r[k + 1];
    if (e.integer) whole(s, a, b);
    if (a > b || a > v) continue;
    double c = std::min(b, v);
    if (e.integer) c = std::floor(c);
    best = std::max(best, c);
  }
  return best;
}

double trns_tree_above(const TrnsTreeSearch &s, const TrnsTreeEnt &e, double v) {
  std::vector<double> r = spans_of(s, e);
  double best = k_inf;
  for (size_t k = 0; k + 1 < r.size(); k += 2) {
    double a = r[k], b = r[k + 1];
    if (e.integer) whole(s, a, b);
    if (a > b || b < v) continue;
    double c = std::max(a, v);
    if (e.integer) c = std::ceil(c);
    best = std::min(best, c);
  }
  return best;
}

double trns_tree_violation(const TrnsTreeSearch &s, const TrnsTreeEnt &e, double v) {
  return std::min(v - trns_tree_below(s, e, v), trns_tree_above(s, e, v) - v);
}

bool trns_tree_entities(TrnsTreeSearch &s, TrnsTreeNode &root) {
  const TrnsMatrix &m = s.master->m;
  s.entOf.assign(m.ncols, -1);
  bool feasible = true;
  for (int j = 0; j < m.ncols; ++j) {
    char t = m.coltype[j];
    bool lot = trns_is_lot_column(m, j);
    bool integer = t == 'I' || t == 'B' || t == 'R';
    if (!lot && !integer && !member_of_set(m, j)) continue;
    TrnsTreeEnt e;
    e.col = j;
    e.integer = integer;
    if (lot) e.spans = trns_lot_ranges(m, j);
    double lo = m.lb[j], up = m.ub[j];
    if (t == 'B') lo = std::max(lo, 0.0), up = std::min(up, 1.0);
    /* the bounds narrowed to the allowed values within them */
    double a = trns_tree_above(s, e, lo - s.inttol), b = trns_tree_below(s, e, up + s.inttol);
    if (!e.integer) a = std::max(a, lo), b = std::min(b, up);  /* never past the bounds */
    if (a > b) feasible = false;
    s.entOf[j] = (int)s.ents.size();
    s.ents.push_back(e);
    root.lb.push_back(a);
    root.ub.push_back(b);
  }
  return feasible;
}

int trns_tree_violated_set(const TrnsTreeSearch &s, const std::vector<double> &x, int *split) {
  const TrnsMatrix &m = s.master->m;
  for (int set = 0; set < m.nsets(); ++set) {
    int b = m.setstart[set], n = m.setstart[set + 1] - b;
    int first = -1, last = -1, count = 0;
    double sum = 0, weighted = 0;
    for (int k = 0; k < n; ++k) {
      double v = std::fabs(x[m.setcol[b + k]]);
      if (v <= s.inttol) continue;
      if (first < 0) first = k;
      last = k, ++count;
      sum += v, weighted += v * k;
    }
    bool two = m.settype[set] == '2';
    if (count < 2 || (two && last - first < 2)) continue;
    /* the split at the members' weighted position, so that both children
       leave out the point */
    double mid = weighted / sum;
    int r = two ? (int)std::lround(mid) : (int)std::floor(mid);
    if (two) r = std::max(first + 1, std::min(last - 1, r));
    else r = std::max(first, std::min(last - 1, r));
    *split = r;
    return set;
  }
  return -1;
}

bool trns_tree_set_child(const TrnsTreeSearch &s, int set, int split, bool up,
                         std::vector<double> &lb, std::vector<double> &ub) {
  const TrnsMatrix &m = s.master->m;
  int b = m.setstart[set], n = m.setstart[set + 1] - b;
  bool two = m.settype[set] == '2';
  for (int k = 0; k < n; ++k) {
    bool zero = up ? (two ? k < split : k <= split) : k > split;
    if (!zero) continue;
    int e = s.entOf[m.setcol[b + k]];
    if (lb[e] > 0 || ub[e] < 0) return false;
    lb[e] = ub[e] = 0;
  }
  return true;
}

void trns_tree_snap(const TrnsTreeSearch &s, std::vector<double> &x) {
  for (const TrnsTreeEnt &e : s.ents) {
    if (!e.integer && e.spans.empty()) continue;
    double v = x[e.col], dn = trns_tree_below(s, e, v), up = trns_tree_above(s, e, v);
    x[e.col] = v - dn <= up - v ? dn : up;
  }
}
