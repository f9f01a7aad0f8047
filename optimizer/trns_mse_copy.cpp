/* trns_mse_copy.cpp: the enumerator's private copy of a problem. A
 * solution's identity is its values of the integer columns; the copy
 * writes each of them so that a found assignment is one pattern of
 * binary columns, which a single row then excludes:
 *
 * - a general integer x of a bounded range l..u becomes x = l + sum 2^k z_k
 *   over new binaries z_k (one linking row);
 * - a semi-integer x (0, or limit L..u) becomes a general integer 0..u with
 *   a new binary s: L s <= x <= u s;
 * - a partial integer x (the integers below its limit L, then continuous up
 *   to u) becomes x = i + y with a new general integer i, a continuous
 *   y in 0..u-L and a binary s: s = 0 gives i below L and y = 0, s = 1
 *   gives i = L and y free, so the continuous range is one value of the
 *   identity and the search takes its best point;
 * - a general integer whose range is too wide for digits is excluded by
 *   two new binaries whose indicator rows move it off its value
 *   (d- = 1: x <= v - 1, d+ = 1: x >= v + 1).
 *
 * Columns without a bound get the bounds of the LP relaxation (every
 * feasible point lies within them); one that is unbounded even there is
 * refused. Semi-continuous columns (S) are continuous, no part of the
 * identity. The copy thus holds no lot-size column. */
#include "trns_mse_copy.h"

#include "trns_indic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

/* Integer ranges beyond this many values get no binary digits: the
 * pattern of a value must stay exact in the search's tolerances. */
const double TRNS_MSE_MAXRANGE = 1 << 20;

bool trns_mse_binary(const TrnsMatrix &m, int j) {
  return m.coltype[j] == 'B' || (m.coltype[j] == 'I' && m.lb[j] > -1 + 1e-9 && m.ub[j] < 2 - 1e-9);
}

/* A matrix that grows by rows, entries and columns, packed again at the
 * end (the existing columns first, then the new ones in order). */
struct TrnsMseGrow {
  TrnsMatrix m;
  int n0;
  std::vector<std::vector<std::pair<int, double>>> add;

  explicit TrnsMseGrow(const TrnsMatrix &src) : m(src), n0(src.ncols), add(src.ncols) {}

  int row(char type, double rhs, const char *name) {
    int r = m.nrows++;
    m.rowtype.push_back(type);
    m.rhs.push_back(rhs);
    m.range.push_back(0);
    if (!m.rownames.empty()) m.rownames.push_back(name + std::to_string(r));
    return r;
  }
  int column(char type, double lb, double ub, const char *name) {
    m.obj.push_back(0);
    m.lb.push_back(lb);
    m.ub.push_back(ub);
    m.coltype.push_back(type);
    m.collimit.push_back(0);
    if (!m.colnames.empty()) m.colnames.push_back(name + std::to_string(m.ncols));
    add.emplace_back();
    return m.ncols++;
  }
  void entry(int col, int row, double v) { add[col].push_back({row, v}); }
  void pack() {
    std::vector<int> start(1, 0), index;
    std::vector<double> value;
    for (int j = 0; j < m.ncols; ++j) {
      if (j < n0)
        for (int k = m.start[j]; k < m.start[j + 1]; ++k) {
          index.push_back(m.index[k]);
          value.push_back(m.value[k]);
        }
      for (const auto &a : add[j]) {
        index.push_back(a.first);
        value.push_back(a.second);
      }
      start.push_back((int)index.size());
    }
    m.start.swap(start);
    m.index.swap(index);
    m.value.swap(value);
  }
};

/* The bounds of column j over p's LP relaxation (rows as loaded, the
 * indicator rows left out, integrality dropped); false when an LP does not
 * end at its optimum (the column is unbounded there). */
bool trns_mse_relaxed_bounds(TRNSprob p, int j, double *lo, double *up) {
  TRNSprob q = nullptr;
  if (TRNScreateprob(&q)) return false;
  TrnsMatrix m = p->m;
  m.obj.assign(m.ncols, 0.0);
  m.obj[j] = 1;
  m.objrhs = 0;
  m.qcol1.clear();
  m.qcol2.clear();
  m.qval.clear();
  bool ok = trns_load_matrix(q, m) == 0;
  for (int sense = 1; ok && sense >= -1; sense -= 2) {
    ok = TRNSchgobjsense(q, sense) == 0 && TRNSlpoptimize(q, "") == 0 &&
         q->lpstatus == TRNS_LP_OPTIMAL;
    if (ok) *(sense > 0 ? lo : up) = q->lpobj;
  }
  TRNSdestroyprob(q);
  return ok;
}

/* Finite bounds for column j when its own are not (cols->bounds), to whole
 * numbers; *lo and *up the bounds to use. An error when there are none. */
int trns_mse_finite_bounds(TRNSprob p, int j, TrnsMseColumns *cols, double *lo, double *up) {
  *lo = p->m.lb[j];
  *up = p->m.ub[j];
  if (*lo > -TRNS_INF && *up < TRNS_INF) return 0;
  double rlo = 0, rup = 0;
  if (!trns_mse_relaxed_bounds(p, j, &rlo, &rup))
    return trns_fail(p, TRNS_ERR_UNSUPPORTED,
                     "enumeration of integer column %d: it is unbounded in the relaxation", j);
  *lo = std::max(*lo, std::floor(rlo + 1e-6));
  *up = std::min(*up, std::ceil(rup - 1e-6));
  cols->bounds.push_back({j, {*lo, *up}});
  return 0;
}

/* A semi-integer j with limit L and upper bound u: a general integer
 * 0..u with L s <= x <= u s. */
void trns_mse_semi_integer(TrnsMseGrow &g, int j, std::vector<int> *ints, std::vector<int> *bins) {
  TrnsMatrix &m = g.m;
  double L = m.collimit[j], u = m.ub[j];
  m.coltype[j] = 'I';
  m.collimit[j] = 0;
  m.lb[j] = std::max(m.lb[j], 0.0);
  int s = g.column('B', 0, 1, "_semi");
  int lower = g.row('G', 0, "_semi"), upper = g.row('L', 0, "_semi");
  g.entry(j, lower, 1);
  g.entry(s, lower, -L);
  g.entry(j, upper, 1);
  g.entry(s, upper, -u);
  ints->push_back(j);
  bins->push_back(s);
}

/* A partial integer j with limit L and bounds lb..u: x = i + y as above. */
void trns_mse_partial_integer(TrnsMseGrow &g, int j, std::vector<int> *ints,
                              std::vector<int> *bins) {
  TrnsMatrix &m = g.m;
  double L = m.collimit[j], u = m.ub[j], li = std::ceil(m.lb[j] - 1e-9);
  m.coltype[j] = 'C';
  m.collimit[j] = 0;
  if (li >= L) return;  /* no integer below the limit: a continuous column */
  int i = g.column('I', li, L, "_part");
  int y = g.column('C', 0, std::max(0.0, u - L), "_part");
  int s = g.column('B', 0, 1, "_part");
  int sum = g.row('E', 0, "_part");
  g.entry(j, sum, 1);
  g.entry(i, sum, -1);
  g.entry(y, sum, -1);
  int cont = g.row('L', 0, "_part");  /* y <= (u - L) s */
  g.entry(y, cont, 1);
  g.entry(s, cont, -std::max(0.0, u - L));
  int at_limit = g.row('G', li, "_part");  /* i >= li + (L - li) s */
  g.entry(i, at_limit, 1);
  g.entry(s, at_limit, -(L - li));
  int below = g.row('L', L - 1, "_part");  /* i <= L - 1 + s */
  g.entry(i, below, 1);
  g.entry(s, below, -1);
  ints->push_back(i);
  bins->push_back(s);
}

/* Column j (a general integer of a bounded range) as its lower bound plus
 * binary digits. */
void trns_mse_digits(TrnsMseGrow &g, int j, std::vector<int> *bins) {
  TrnsMatrix &m = g.m;
  double lo = std::ceil(m.lb[j] - 1e-9), up = std::floor(m.ub[j] + 1e-9);
  int r = g.row('E', lo, "_digits");
  g.entry(j, r, 1);
  m.lb[j] = lo;
  m.ub[j] = up;
  double w = 1;
  for (double left = up - lo; left >= 1; left = std::floor(left / 2), w *= 2) {
    int z = g.column('B', 0, 1, "_digit");
    g.entry(z, r, -w);
    bins->push_back(z);
  }
}

/* The copy's indicator rows: the problem's and the exclusions'. */
int trns_mse_set_indicators(TRNSprob c, TRNSprob p, const TrnsMseIndicators &ind) {
  trns_indic_copy(c, p);
  if (ind.rows.empty()) return 0;
  return TRNSsetindicators(c, (int)ind.rows.size(), ind.rows.data(), ind.cols.data(),
                           ind.senses.data());
}

/* The two binaries of a wide column j at value v, with their indicator
 * rows and their entries -1 in the exclusion row r; a side that j's
 * bounds rule out gets none. */
void trns_mse_move_off(TrnsMseGrow &g, int j, double v, int r, TrnsMseIndicators *ind) {
  for (int side = 0; side < 2; ++side) {
    double bound = side == 0 ? v - 1 : v + 1;
    if (side == 0 ? bound < g.m.lb[j] - 1e-9 : bound > g.m.ub[j] + 1e-9) continue;
    int row = g.row(side == 0 ? 'L' : 'G', bound, "_off");
    g.entry(j, row, 1);
    int d = g.column('B', 0, 1, "_off");
    g.entry(d, r, -1);
    ind->rows.push_back(row);
    ind->cols.push_back(d);
    ind->senses.push_back(1);
  }
}

}  // namespace

int trns_mse_columns(TRNSprob p, TrnsMseColumns *cols) {
  const TrnsMatrix &m = p->m;
  for (int j = 0; j < m.ncols; ++j) {
    if (trns_mse_binary(m, j)) {
      cols->bins.push_back(j);
      continue;
    }
    char t = m.coltype[j];
    if (t != 'I' && t != 'R' && t != 'P') continue;
    double lo, up;
    if (int rc = trns_mse_finite_bounds(p, j, cols, &lo, &up)) return rc;
    if (t == 'R' && up > TRNS_MSE_MAXRANGE)
      return trns_fail(p, TRNS_ERR_UNSUPPORTED,
                       "enumeration of semi-integer column %d: its range is too wide", j);
    if (t != 'I') cols->lots.push_back(j);
    else (up - lo <= TRNS_MSE_MAXRANGE ? cols->ints : cols->wide).push_back(j);
  }
  return 0;
}

int trns_mse_build(TRNSprob c, TRNSprob p, TrnsMseColumns *cols) {
  if (int rc = TRNScopyprob(c, p, p->name.c_str())) return rc;
  if (cols->ints.empty() && cols->lots.empty() && cols->bounds.empty()) return 0;
  TrnsMseGrow g(c->m);
  for (const auto &b : cols->bounds) {
    g.m.lb[b.first] = std::max(g.m.lb[b.first], b.second.first);
    g.m.ub[b.first] = std::min(g.m.ub[b.first], b.second.second);
  }
  std::vector<int> digits = cols->ints;
  for (int j : cols->lots) {
    if (g.m.coltype[j] == 'R') trns_mse_semi_integer(g, j, &digits, &cols->bins);
    else trns_mse_partial_integer(g, j, &digits, &cols->bins);
  }
  for (int j : digits) trns_mse_digits(g, j, &cols->bins);
  g.pack();
  if (int rc = trns_load_matrix(c, g.m)) return rc;
  trns_indic_copy(c, p);
  trns_dirs_copy(c, p);
  return 0;
}

double trns_mse_identity(const TrnsMatrix &m, int j, double x) {
  if (m.coltype[j] == 'P' && x >= m.collimit[j] - 1e-6) return m.collimit[j];
  return (double)std::llround(x);
}

int trns_mse_exclude(TRNSprob c, TRNSprob p, const std::vector<int> &bins,
                     const std::vector<char> &bits, const std::vector<int> &wide,
                     const std::vector<double> &wvals, TrnsMseIndicators *ind) {
  TrnsMseGrow g(c->m);
  double ones = 0;
  for (char b : bits) ones += b;
  int r = g.row('L', ones - 1, "_nogood");
  for (size_t k = 0; k < bins.size(); ++k) g.entry(bins[k], r, bits[k] ? 1.0 : -1.0);
  for (size_t k = 0; k < wide.size(); ++k) trns_mse_move_off(g, wide[k], wvals[k], r, ind);
  g.pack();
  if (int rc = trns_load_matrix(c, g.m)) return rc;
  trns_dirs_copy(c, p);  /* the problem's rows keep their numbers */
  return trns_mse_set_indicators(c, p, *ind);
}
