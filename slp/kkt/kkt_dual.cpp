/* kkt_dual.cpp: KKT_dual at the point. A multiplier column for every model
 * row (and the objective transfer row), bounded by the sign its row's
 * activity allows; a stationarity row for every model column (and the
 * objective transfer column), typed by the bounds the column is at; the
 * Jacobian of the rows at the point as the matrix, assembled one column
 * at a time from the optimizer's linear part, the quadratic terms of the
 * row and the derivatives of its nonlinear coefficients. */
#include "kkt_work.h"
#include "../linearize/linearize.h"

#include <algorithm>
#include <cmath>

double slp_effective_tolerance(TSLPprob p, int code);

static const double KKT_INF = 1e20;

/* The weight of a relaxable side: the activity tolerance within [1, 1000]. */
static double kkt_weight(double tol) { return std::min(std::max(1.0, tol), 1000.0); }

static double kkt_activity_tol(TSLPprob p, double ft, double size) {
  double a = slp_effective_tolerance(p, KKT_ECFTOL_A), r = slp_effective_tolerance(p, KKT_ECFTOL_R);
  return std::max(ft, std::max(a, r * size));
}

static bool kkt_nonbasic(int status) { return status == 0 || status == 2; }

/* Step 6: one multiplier column per selected row. */
static void kkt_multipliers(kkt_work &w) {
  TSLPprob p = w.p;
  const slp_row *rows = slp_items<slp_row>(p, A_ROWS);
  for (int r = 1; r <= w.m; ++r) {
    bool model = rows && (rows[r].status & 0xff) == 0;
    if (!model && r != w.objrow) continue;
    size_t j = w.mrow.size();
    w.mrow.push_back(r);
    w.klb.push_back(0.0);
    w.kub.push_back(0.0);
    w.lbp.push_back(0.0);
    w.ubp.push_back(0.0);
    w.lbb.push_back(0.0);
    w.ubb.push_back(0.0);
    char t = w.rtype[(size_t)r];
    if (t == 'N') continue;
    if (t == 'E') {
      w.klb[j] = -KKT_INF;
      w.kub[j] = KKT_INF;
      continue;
    }
    double P = w.plus[(size_t)r], M = w.minus[(size_t)r], inf = w.infeas[(size_t)r];
    double range = w.range[(size_t)r];
    double tol = kkt_activity_tol(p, w.ft, std::max(std::fabs(P), std::fabs(M)));
    double d = std::min(std::fabs(inf), std::fabs(inf - range));
    bool byact = tol >= d, bybasis = w.basis && kkt_nonbasic(w.rstat[(size_t)r]);
    bool active = w.basis == 0 ? byact : w.basis == 1 ? bybasis : (byact || bybasis);
    if (!active) continue;
    double wt = kkt_weight(tol);
    if (t == 'L' && (range >= KKT_INF || std::fabs(inf - range) >= std::fabs(inf))) {
      w.kub[j] = KKT_INF;
      w.lbp[j] = wt;
      w.lbb[j] = w.tol;
    } else {
      w.klb[j] = -KKT_INF;
      w.ubp[j] = wt;
      w.ubb[j] = w.tol;
    }
  }
}

/* Is column c at one of its bounds by the basis (its own status or that of
 * its SLP variable's delta column)? */
static bool kkt_col_nonbasic(kkt_work &w, int c) {
  if (!w.basis) return false;
  if (kkt_nonbasic(w.cstat[(size_t)c])) return true;
  const slp_col *cols = slp_items<slp_col>(w.p, A_COLS);
  const slp_var *vars = slp_items<slp_var>(w.p, A_VARS);
  int v = cols ? cols[c].var : 0;
  if (!vars || v < 1 || v > (int)w.p->dims[D_VARS].used) return false;
  int d = vars[v].deltacol;
  return d >= 1 && d <= w.n && kkt_nonbasic(w.cstat[(size_t)d]);
}

/* Step 7: one stationarity row per selected column. */
static void kkt_stationarity(kkt_work &w) {
  TSLPprob p = w.p;
  const slp_col *cols = slp_items<slp_col>(p, A_COLS);
  w.colmap.assign((size_t)w.n + 1, 0);
  for (int c = 1; c <= w.n; ++c) {
    bool model = cols && (cols[c].flags & 0xffff) == 0 && c != w.eqcol;
    if (!model && c != w.objcol) continue;
    w.colmap[(size_t)c] = (int)w.scol.size() + 1;
    w.scol.push_back(c);
    double x = w.x[(size_t)c], lb = w.lb[(size_t)c], ub = w.ub[(size_t)c];
    double rhs = -w.sigma * w.grad[(size_t)c];
    double lw = 0, gw = 0, ll = 0, gl = 0;
    char type;
    if (w.ft > std::fabs(lb - ub)) {
      type = 'N';
      rhs = 0;
    } else {
      double tol = kkt_activity_tol(p, w.ft, std::fabs(x));
      double d = std::min(std::fabs(x - lb), std::fabs(x - ub));
      bool byact = d <= tol, bybasis = kkt_col_nonbasic(w, c);
      bool active = w.basis == 0 ? byact : w.basis == 1 ? bybasis : (byact || bybasis);
      bool free = lb <= -KKT_INF && ub >= KKT_INF;
      double wt = kkt_weight(tol);
      if (free || !active) {
        type = 'E';
        if (c != w.objcol) {
          lw = gw = wt;
          ll = gl = w.tol;
        }
      } else if (std::fabs(x - ub) > std::fabs(x - lb)) {
        type = 'G';
        gw = wt;
        gl = w.tol;
      } else {
        type = 'L';
        lw = wt;
        ll = w.tol;
      }
    }
    w.ktype.push_back(type);
    w.krhs.push_back(rhs);
    w.lrp.push_back(lw);
    w.grp.push_back(gw);
    w.lrb.push_back(ll);
    w.grb.push_back(gl);
  }
}

/* One matrix column: the entries of row r, summed per stationarity row. */
struct kkt_column {
  std::vector<int> rows;           /* stationarity rows, 0-based */
  std::vector<double> vals;
  std::vector<int> pos;            /* position in rows + 1, per stationarity row */
  void add(const kkt_work &w, int c, double v) {
    if (c < 1 || c > w.n) return;
    int i = w.colmap[(size_t)c];
    if (!i) return;
    int &at = pos[(size_t)i - 1];
    if (!at) {
      rows.push_back(i - 1);
      vals.push_back(0.0);
      at = (int)rows.size();
    }
    vals[(size_t)at - 1] += v;
  }
  void clear() {
    for (int i : rows) pos[(size_t)i] = 0;
    rows.clear();
    vals.clear();
  }
};

/* The coefficients of row r in the row index (1-based positions). */
template <class F> static int kkt_row_coefs(const kkt_work &w, int r, F f) {
  const slp_coef *cf = slp_coefs(w.p);
  const slp_coef_row_index &x = w.index;
  if (!cf || !x.starts || r > slp_nrows(w.p)) return 0;
  for (int q = x.starts[r]; q >= 1 && q <= x.count && x.numbers[q]; ++q) {
    int k = x.numbers[q];
    if (cf[k].row != r) break;
    if (int rc = f(k, cf[k])) return rc;
  }
  return 0;
}

/* The value and partials of a coefficient's formula at the point, once per
 * formula and call. */
static int kkt_formula_partials(kkt_work &w, int k, const slp_coef &c, slpf::slp_formula **out) {
  TSLPprob p = w.p;
  slpf::slp_formula *f = lin_formula(p, c.formula);
  *out = f;
  if (!f || (f->flags & LIN_F_DERIVS)) return 0;
  bool ad = (slp_ia(p, KKT_USEDERIVATIVES) & 0x03) && !(f->flags & LIN_F_NOANALYTIC);
  int domain = 0;
  if (int rc = slp_coef_formula_derivatives(p, c.formula, k, ad, 0, 0, 0, 0,
                                            slp_ia(p, KKT_JACOBIANMODE) & 0x64, 0, &domain))
    return rc;
  f->flags |= LIN_F_VALUE | LIN_F_DERIVS;
  return 0;
}

/* Step 9 for one multiplier column. */
static int kkt_matrix_column(kkt_work &w, int j, kkt_column &col, std::vector<char> &marked,
                             std::vector<int> &start, std::vector<int> &idx,
                             std::vector<double> &val) {
  TSLPprob p = w.p;
  int r = w.mrow[(size_t)j];
  col.clear();
  std::vector<int> touched;
  kkt_row_coefs(w, r, [&](int, const slp_coef &c) {
    if (c.col >= 1 && c.col <= w.n && !marked[(size_t)c.col]) {
      marked[(size_t)c.col] = 1;
      touched.push_back(c.col);
    }
    return 0;
  });
  int nz = 0;
  if (int rc = slp_trns(p, TRNSgetrows(w.o, nullptr, nullptr, nullptr, 0, &nz, r - 1, r - 1)))
    return rc;
  if ((int)idx.size() < nz) {
    idx.resize((size_t)nz);
    val.resize((size_t)nz);
  }
  if (nz > 0)
    if (int rc = slp_trns(p, TRNSgetrows(w.o, start.data(), idx.data(), val.data(), nz, &nz, r - 1,
                                         r - 1)))
      return rc;
  for (int k = 0; k < nz; ++k) {
    int c = idx[(size_t)k] + 1;
    if (!marked[(size_t)c]) col.add(w, c, val[(size_t)k]);
  }
  for (int c : touched) marked[(size_t)c] = 0;
  if (std::binary_search(w.qrows.begin(), w.qrows.end(), r)) {
    int nq = 0;
    std::vector<int> q1((size_t)w.qmax + 1), q2((size_t)w.qmax + 1);
    std::vector<double> qv((size_t)w.qmax + 1);
    if (int rc = slp_trns(p, TRNSgetqrowqmatrixtriplets(w.o, r - 1, &nq, q1.data(), q2.data(),
                                                        qv.data())))
      return rc;
    for (int k = 0; k < nq; ++k) {
      int a = q1[(size_t)k] + 1, b = q2[(size_t)k] + 1;
      double q = a != b ? 2 * qv[(size_t)k] : qv[(size_t)k];
      if (b >= 1 && b <= w.n) col.add(w, a, q * w.x[(size_t)b]);
      if (a >= 1 && a <= w.n) col.add(w, b, q * w.x[(size_t)a]);
    }
  }
  const slp_formvalue *fv = nullptr;
  int rc = kkt_row_coefs(w, r, [&](int k, const slp_coef &c) {
    if (c.col < 1 || c.col > w.n || (c.flags & SLP_COEF_DELETED)) return 0;
    slpf::slp_formula *f = nullptr;
    if (int e = kkt_formula_partials(w, k, c, &f)) return e;
    fv = slp_items<slp_formvalue>(p, A_FORMVALUE);
    if (!f || !fv) return 0;
    const slp_formvalue *F = fv + f->fvstart;
    bool eq = c.col == w.eqcol;
    if (!eq) col.add(w, c.col, F[0].value);
    double a = eq ? 1.0 : w.x[(size_t)c.col];
    for (int i = 1; i <= f->ncols; ++i) col.add(w, F[i].column, a * F[i].value);
    return 0;
  });
  if (rc) return rc;
  if (col.rows.empty()) return 0;
  std::vector<int> cols(col.rows.size(), j);
  return slp_trns(p, TRNSchgmcoef(w.kd, (int)col.rows.size(), col.rows.data(), cols.data(),
                                  col.vals.data()));
}

int kkt_build_dual(kkt_work &w) {
  TSLPprob p = w.p;
  kkt_multipliers(w);
  kkt_stationarity(w);
  int nm = (int)w.mrow.size(), ns = (int)w.scol.size();
  std::vector<double> zero((size_t)nm + 1, 0.0);
  std::vector<int> start((size_t)nm + 1, 0);
  if (int rc = slp_trns(p, TRNSloadlp(w.kd, "KKT_dual", nm, ns, w.ktype.data(), w.krhs.data(),
                                      nullptr, zero.data(), start.data(), nullptr, nullptr,
                                      nullptr, w.klb.data(), w.kub.data())))
    return rc;
  if (int rc = slp_trns(p, TRNSsetintattrib(w.kd, TRNS_SLPCHANGED, -1))) return rc;
  kkt_column col;
  col.pos.assign((size_t)ns + 1, 0);
  std::vector<char> marked((size_t)w.n + 1, 0);
  std::vector<int> rstart(2, 0), idx;
  std::vector<double> val;
  for (int j = 0; j < nm; ++j)
    if (int rc = kkt_matrix_column(w, j, col, marked, rstart, idx, val)) return rc;
  return 0;
}
