/* trns_indic.cpp: indicator rows. TRNSsetindicators marks rows of the
 * loaded matrix as holding only while a binary column takes a given value
 * (1: the row holds when the column is 1; -1: when it is 0). The MIP
 * search runs on a private copy of the problem in which every indicator
 * row is rewritten so that the search enforces it, and the LP solves that
 * copy's relaxation:
 *
 * - a side of the row (a.x <= b, a.x >= b) becomes a big-M row when both
 *   bounds of the row's activity over the column bounds are finite: M is
 *   the distance from b to the far activity bound, so the row is slack
 *   exactly when the indicator is off (a side that always holds is left as
 *   it is);
 * - otherwise the side gets a new column t >= 0 (a.x - t <= b, a.x + t >= b)
 *   and a set of type 1 over t and the indicator (its complement, a new
 *   binary column, for sense -1), so that the search branches: the
 *   indicator on forces t to 0.
 *
 * Equality and range rows are split into their two sides; a marked row
 * switched off since (type N) stays free. The copy's
 * incumbent is taken back into the problem's own columns and checked
 * against every indicator row; a point that violates one is never
 * reported as a solution.
 *
 * The copy is the search the caller started: it carries every callback
 * and the stop probe of the problem, and stops on the problem's
 * TRNSinterrupt; the problem's mipthread handlers are told of it (and
 * its destroymt handlers of its end), as of a worker copy, so that a
 * caller watching the problem takes the copy's callbacks as its own. The problem's columns and rows are the copy's first ones
 * (new columns and rows come after them), so a callback that reads or
 * writes columns or rows by the problem's numbers sees the same ones on
 * the copy it is handed. */
#include "trns_indic.h"

#include "trns_internal.h"
#include "trns_searchcopy.h"
#include "trns_revise.h"
#include "trns_search.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

struct TrnsIndic {
  std::map<int, std::pair<int, int>> rows;  /* row -> (column, sense) */
};

void trns_indic_drop(TRNSprob p) {
  delete p->indic;
  p->indic = nullptr;
}

void trns_indic_copy(TRNSprob dest, TRNSprob src) {
  trns_indic_drop(dest);
  if (src->indic) dest->indic = new TrnsIndic(*src->indic);
}

void trns_indic_replace(TRNSprob p, const std::vector<int> &rows, const std::vector<int> &cols,
                        const std::vector<int> &senses) {
  trns_indic_drop(p);
  if (rows.empty()) return;
  p->indic = new TrnsIndic;
  for (size_t k = 0; k < rows.size(); ++k) p->indic->rows[rows[k]] = {cols[k], senses[k]};
}

int trns_indic_count(const TRNSprob p) {
  return p->indic ? (int)p->indic->rows.size() : 0;
}

std::vector<int> trns_indic_rows(const TRNSprob p) {
  std::vector<int> out;
  if (p->indic)
    for (const auto &e : p->indic->rows) out.push_back(e.first);
  return out;
}

std::vector<int> trns_indic_cols(const TRNSprob p) {
  std::vector<int> out;
  if (p->indic)
    for (const auto &e : p->indic->rows) out.push_back(e.second.first);
  return out;
}

void trns_indic_freerows(TRNSprob p, std::vector<char> *rowtype) {
  if (!p->indic) return;
  for (auto &e : p->indic->rows) {
    if (e.first < 0 || e.first >= (int)rowtype->size()) continue;
    (*rowtype)[e.first] = 'N';
    std::string text = "indicator row " + trns_name(p, 1, e.first) + " (active when " +
                       trns_name(p, 2, e.second.first) + " is " + (e.second.second > 0 ? "1" : "0") +
                       ") is written as a free row: the file has no form for indicator rows";
    trns_message(p, 3, text.c_str());
  }
}

static bool trns_binary_column(const TrnsMatrix &m, int j) {
  char t = m.coltype[j];
  return t == 'B' || (t == 'I' && m.lb[j] > -1 + 1e-9 && m.ub[j] < 2 - 1e-9);
}

/* A row or column as a refusal names it: by the problem's name for it
 * where the problem has names (a model's loaded names), else by number. */
static std::string trns_indic_named(const std::vector<std::string> &names, int k) {
  if (k < (int)names.size() && !names[k].empty()) return names[k];
  return std::to_string(k);
}

extern "C" TRNS_API int TRNSsetindicators(TRNSprob p, int n, const int *rows, const int *cols,
                                          const int *senses) {
  TRNS_CHECK(p);
  if (!p->loaded) return trns_fail(p, TRNS_ERR_NOPROB, "no problem loaded");
  if (p->busy) return trns_fail(p, TRNS_ERR_BUSY, "problem is being optimised");
  if (n < 0 || (n > 0 && (!rows || !cols || !senses)))
    return trns_fail(p, TRNS_ERR_ARG, "invalid indicator arguments");
  const TrnsMatrix &m = p->m;
  for (int k = 0; k < n; ++k) {
    if (rows[k] < 0 || rows[k] >= m.nrows || cols[k] < 0 || cols[k] >= m.ncols)
      return trns_fail(p, TRNS_ERR_INDEX, "indicator %d: row or column out of range", k);
    if (senses[k] < -1 || senses[k] > 1)
      return trns_fail(p, TRNS_ERR_ARG, "indicator %d: sense must be -1, 0 or 1", k);
    std::string row = trns_indic_named(m.rownames, rows[k]);
    if (senses[k] != 0 && m.rowtype[rows[k]] == 'N')
      return trns_fail(p, TRNS_ERR_ARG, "indicator %d: row %s is free", k, row.c_str());
    if (senses[k] != 0 && !trns_binary_column(m, cols[k]))
      return trns_fail(p, TRNS_ERR_ARG, "indicator %d on row %s: column %s is not binary", k,
                       row.c_str(), trns_indic_named(m.colnames, cols[k]).c_str());
  }
  return trns_guard(p, [&] {
    if (!p->indic) p->indic = new TrnsIndic;
    for (int k = 0; k < n; ++k) {
      if (senses[k] == 0) p->indic->rows.erase(rows[k]);
      else p->indic->rows[rows[k]] = {cols[k], senses[k]};
    }
    if (p->indic->rows.empty()) trns_indic_drop(p);
    return 0;
  });
}

extern "C" TRNS_API int TRNSgetindicators(TRNSprob p, int *n, int *rows, int *cols, int *senses,
                                          int room) {
  TRNS_CHECK(p);
  if (!n) return trns_fail(p, TRNS_ERR_ARG, "missing count");
  int count = trns_indic_count(p);
  *n = count;
  if (!rows && !cols && !senses) return 0;
  if (room < count) return trns_fail(p, TRNS_ERR_ARG, "room for %d indicators needed", count);
  int k = 0;
  if (p->indic)
    for (const auto &e : p->indic->rows) {
      if (rows) rows[k] = e.first;
      if (cols) cols[k] = e.second.first;
      if (senses) senses[k] = e.second.second;
      ++k;
    }
  return 0;
}

/* ---- The search copy -------------------------------------------------------------------- */

/* The primal tolerance of a linear copy. A logical constraint's failure
 * side excludes its boundary by a small shift (1e-5), and a big-M row
 * multiplies an indicator's distance from 0 or 1 by M. At the problem's
 * own feasibility tolerance (1e-6 by default, which the engine applies to
 * scaled rows) the MIP engine takes a point such as x = 10 for
 * x >= 10.00001, or a big-M row missed by 1e-5, as feasible: the search
 * then ends at a point that breaks the constraint (refused when the
 * incumbent comes back, so a feasible model got no solution) or at a worse one. So the rows of a
 * linear copy are held at a tolerance well below any such shift. The
 * MIQP search keeps the problem's tolerance for its node QPs (its
 * barrier does not converge that tightly) and checks each candidate's
 * rows at the unscaled tolerance itself (trns_miqp.cpp). */
static const double k_indic_feastol = 1e-9;

namespace {

/* The copy's matrix built as triplets, then packed column-wise. */
struct TrnsRowBuilder {
  TrnsMatrix m;
  std::vector<std::map<int, double>> cols;  /* per column: row -> value */

  explicit TrnsRowBuilder(const TrnsMatrix &src) : m(src) {
    cols.resize(src.ncols);
    for (int j = 0; j < src.ncols; ++j)
      for (int k = src.start[j]; k < src.start[j + 1]; ++k) cols[j][src.index[k]] += src.value[k];
  }
  int add_column(double lb, double ub, char type) {
    m.obj.push_back(0);
    m.lb.push_back(lb);
    m.ub.push_back(ub);
    m.coltype.push_back(type);
    m.collimit.push_back(0);
    if (!m.colnames.empty()) m.colnames.push_back("_ind" + std::to_string(m.ncols));
    cols.emplace_back();
    return m.ncols++;
  }
  int add_row(char type, double rhs) {
    m.rowtype.push_back(type);
    m.rhs.push_back(rhs);
    m.range.push_back(0);
    if (!m.rownames.empty()) m.rownames.push_back("_ind" + std::to_string(m.nrows));
    return m.nrows++;
  }
  void add_set(int a, int b) {
    m.settype.push_back('1');
    m.setcol.push_back(a);
    m.setcol.push_back(b);
    m.setref.push_back(1);
    m.setref.push_back(2);
    m.setstart.push_back((int)m.setcol.size());
    if (!m.setnames.empty()) m.setnames.push_back("_ind" + std::to_string(m.nsets()));
  }
  void pack() {
    m.start.assign(1, 0);
    m.index.clear();
    m.value.clear();
    for (int j = 0; j < m.ncols; ++j) {
      for (const auto &e : cols[j])
        if (e.second != 0) {
          m.index.push_back(e.first);
          m.value.push_back(e.second);
        }
      m.start.push_back((int)m.index.size());
    }
  }
};

/* Bounds of a row's activity over the column bounds (infinite beyond 1e20). */
void trns_activity_bounds(const TrnsMatrix &m, const std::vector<std::vector<std::pair<int, double>>> &byrow,
                          int r, double *lo, double *up) {
  double l = 0, u = 0;
  for (const auto &e : byrow[r]) {
    double a = e.second, cl = m.lb[e.first], cu = m.ub[e.first];
    double lo_term = a > 0 ? a * cl : a * cu, up_term = a > 0 ? a * cu : a * cl;
    bool lo_inf = a > 0 ? cl <= -TRNS_INF : cu >= TRNS_INF;
    bool up_inf = a > 0 ? cu >= TRNS_INF : cl <= -TRNS_INF;
    l = (l <= -TRNS_INF || lo_inf) ? -TRNS_INF : l + lo_term;
    u = (u >= TRNS_INF || up_inf) ? TRNS_INF : u + up_term;
  }
  *lo = l;
  *up = u;
}

/* The column that is 1 exactly when the indicator is on: the indicator
 * for sense 1, a complement z = 1 - y for sense -1 (made once per y). */
int trns_on_column(TrnsRowBuilder &b, std::map<int, int> &complements, int y, int sense) {
  if (sense > 0) return y;
  auto it = complements.find(y);
  if (it != complements.end()) return it->second;
  int z = b.add_column(0, 1, 'B');
  int r = b.add_row('E', 1);
  b.cols[y][r] = 1;
  b.cols[z][r] = 1;
  complements[y] = z;
  return z;
}

/* One side of an indicator row r: dir +1 for a.x <= rhs, -1 for a.x >= rhs.
 * The side is written into row `row` (r itself, or a new row of the split). */
void trns_indic_side(TrnsRowBuilder &b, std::map<int, int> &complements, int row, int dir,
                     double rhs, double alo, double aup, int y, int sense) {
  bool finite = alo > -TRNS_INF && aup < TRNS_INF;
  if (finite) {
    double M = dir > 0 ? aup - rhs : rhs - alo;
    if (M <= 1e-9) return;  /* the side holds at every point of the box */
    /* dir*(a.x) <= dir*rhs + M*(1 - on): on = y (sense 1) or 1 - y */
    double &cy = b.cols[y][row];
    if (sense > 0) {
      cy += dir * M;
      b.m.rhs[row] = rhs + dir * M;
    } else {
      cy -= dir * M;
      b.m.rhs[row] = rhs;
    }
    return;
  }
  int t = b.add_column(0, TRNS_INF, 'C');
  b.cols[t][row] = -dir;
  b.m.rhs[row] = rhs;
  b.add_set(t, trns_on_column(b, complements, y, sense));
}

/* Whether every term of a row is a whole coefficient on an integer or
 * binary column: its activity is then whole at every point of the search. */
bool trns_integral_row(const TrnsMatrix &m, const std::vector<std::pair<int, double>> &terms) {
  for (const auto &e : terms)
    if (!strchr("IB", m.coltype[e.first]) || e.second != std::floor(e.second)) return false;
  return true;
}

/* The limit of one side of a row whose activity is whole: the whole
 * number that side comes to at the copy's tolerance (a.x >= 1 + 1e-5 is
 * a.x >= 2). The big-M row then has whole coefficients: the engine's
 * preprocessing and probing lost optima of such rows with the fractional
 * limit kept, and the relaxation is tighter. */
double trns_whole_limit(double rhs, int dir) {
  if (std::fabs(rhs) >= TRNS_INF) return rhs;
  return dir > 0 ? std::floor(rhs + k_indic_feastol) : std::ceil(rhs - k_indic_feastol);
}

}  // namespace

static std::vector<std::vector<std::pair<int, double>>> trns_rows_of(const TrnsMatrix &m) {
  std::vector<std::vector<std::pair<int, double>>> byrow(m.nrows);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k)
      byrow[m.index[k]].push_back({j, m.value[k]});
  return byrow;
}

/* The matrix of the search copy; *splits (when given) receives each
 * equality or range row with the row that took its lower side. */
static TrnsMatrix trns_indic_matrix(const TRNSprob p,
                                    std::vector<std::pair<int, int>> *splits = nullptr) {
  const TrnsMatrix &m = p->m;
  auto byrow = trns_rows_of(m);
  TrnsRowBuilder b(m);
  std::map<int, int> complements;
  /* whole limits on linear copies only: the MIQP search's node QPs keep
     the rows as stated (CLP's barrier aborted the process on node QPs of
     the rounded rows) */
  const bool linear = m.qval.empty() && m.qcrow.empty();
  for (const auto &e : p->indic->rows) {
    int r = e.first, y = e.second.first, sense = e.second.second;
    double lo, up, alo, aup;
    trns_row_bounds(m, r, &lo, &up);
    trns_activity_bounds(m, byrow, r, &alo, &aup);
    char t = m.rowtype[r];
    if (t == 'N') continue;  /* a marked row switched off holds nothing */
    bool whole = linear && trns_integral_row(m, byrow[r]);
    auto limit = [whole](double v, int dir) { return whole ? trns_whole_limit(v, dir) : v; };
    if (t == 'L' || t == 'G') {
      int dir = t == 'L' ? 1 : -1;
      trns_indic_side(b, complements, r, dir, limit(m.rhs[r], dir), alo, aup, y, sense);
      continue;
    }
    /* E and R rows: the upper side in place (as an L row), the lower side
     * in a new G row with the same terms */
    b.m.rowtype[r] = 'L';
    b.m.range[r] = 0;
    int g = b.add_row('G', lo);
    if (splits) splits->push_back({r, g});
    for (const auto &term : byrow[r]) b.cols[term.first][g] += term.second;
    trns_indic_side(b, complements, r, 1, limit(up, 1), alo, aup, y, sense);
    trns_indic_side(b, complements, g, -1, limit(lo, -1), alo, aup, y, sense);
  }
  b.pack();
  return std::move(b.m);
}

/* Largest violation of an indicator row that is on at x. */
static double trns_indic_violation(const TRNSprob p, const double *x) {
  const TrnsMatrix &m = p->m;
  std::vector<double> act(m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  double worst = 0;
  for (const auto &e : p->indic->rows) {
    int r = e.first, y = e.second.first, sense = e.second.second;
    bool on = sense > 0 ? x[y] > 0.5 : x[y] < 0.5;
    if (!on) continue;
    double lo, up;
    trns_row_bounds(m, r, &lo, &up);
    worst = std::max(worst, std::max(lo - act[r], act[r] - up) / std::max(1.0, std::fabs(up < TRNS_INF ? up : lo)));
  }
  return worst;
}

/* Row slacks rhs - a.x of the problem's own rows at x. */
static void trns_own_slacks(const TRNSprob p, const double *x, std::vector<double> *slack) {
  const TrnsMatrix &m = p->m;
  std::vector<double> act(m.nrows, 0.0);
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) act[m.index[k]] += m.value[k] * x[j];
  slack->resize(m.nrows);
  trns_row_slacks(p, act.data(), slack->data());
}

/* The copy's results in the problem's own columns and rows. */
static void trns_indic_results(TRNSprob p, TRNSprob c) {
  int n = p->m.ncols, nr = p->m.nrows;
  p->lpstatus = c->lpstatus;
  p->iterations = c->iterations;
  p->lpsolAvail = c->lpsolAvail && (int)c->lpx.size() >= n;
  if (p->lpsolAvail) {
    p->lpx.assign(c->lpx.begin(), c->lpx.begin() + n);
    p->lpdj.assign(c->lpdj.begin(), c->lpdj.begin() + n);
    p->lpdual.assign(c->lpdual.begin(), c->lpdual.begin() + nr);
    trns_own_slacks(p, p->lpx.data(), &p->lpslack);
    p->lpobj = trns_objective_of(p, p->lpx.data());
  }
  p->mipstatus = c->mipstatus;
  p->nodes = c->nodes;
  p->mipsols = c->mipsols;
  p->bestbound = c->bestbound;
  p->stopStatus = c->stopStatus;
  p->mipsolAvail = false;
  p->mipx.clear();
  if (!c->mipsolAvail || (int)c->mipx.size() < n) return;
  std::vector<double> x(c->mipx.begin(), c->mipx.begin() + n);
  if (trns_indic_violation(p, x.data()) > 1e-6) {
    trns_message(p, 4, "indicator rows violated by the search's incumbent: no solution taken");
    p->mipstatus = p->mipstatus == TRNS_MIP_OPTIMAL || p->mipstatus == TRNS_MIP_SOLUTION
                       ? TRNS_MIP_NO_SOL_FOUND : p->mipstatus;
    return;
  }
  p->mipx = x;
  p->mipobj = trns_objective_of(p, x.data());
  p->mipsolAvail = true;
}

static void trns_indic_release(TRNSprob c);

static void trns_indic_tolerance(TRNSprob c, TRNSprob p) {
  if (!p->m.qval.empty()) return;
  double own = trns_dctl(p, TRNS_FEASTOL);
  TRNSsetdblcontrol(c, TRNS_FEASTOL, own > 0 ? std::min(own, k_indic_feastol) : k_indic_feastol);
}

/* An indicator row with quadratic terms, which the copy has no form for
 * (its big-M or split holds the linear part only): refused on p. */
static int trns_indic_quadratic_row(TRNSprob p) {
  for (int r : p->m.qcrow)
    if (p->indic->rows.count(r))
      return trns_fail(p, TRNS_ERR_UNSUPPORTED,
                       "indicator row %s has quadratic terms: not supported",
                       trns_name(p, 1, r).c_str());
  return 0;
}

/* The rewritten copy of p (trns_search_copy), with the tolerance of a
 * linear copy; null after a failure, reported on p. */
static TRNSprob trns_indic_copy_of(TRNSprob p, std::vector<std::pair<int, int>> *splits) {
  if (trns_indic_quadratic_row(p)) return nullptr;
  TRNSprob c = trns_search_copy(p, trns_indic_matrix(p, splits), "indicator search copy");
  if (c) trns_indic_tolerance(c, p);
  return c;
}

static void trns_indic_release(TRNSprob c) { trns_search_copy_release(c); }

int trns_indic_search(TRNSprob p, const char *flags) {
  TRNSprob c = trns_indic_copy_of(p, nullptr);
  if (!c) return p->lasterr ? p->lasterr : TRNS_ERR_SOLVER;
  trns_cb_mipthread(p, c);  /* the copy carries p's search, as a worker does */
  int rc = TRNSmipoptimize(c, flags);
  trns_cb_destroymt(c);
  if (rc == 0) trns_indic_results(p, c);
  else trns_fail(p, rc, "indicator search failed: %s", c->lastmsg.c_str());
  trns_indic_release(c);
  return rc;
}

/* The LP of a problem with indicator rows is the relaxation the search
 * starts from: the LP of the rewritten copy (big-M rows with the
 * indicator between 0 and 1, or a side freed by its column t while the
 * set over t and the indicator is relaxed), never the rows as loaded,
 * which would hold whatever the indicator. Its results come back in p's
 * columns and rows; the dual of a split row is the sum of its two sides'.
 * The basis is the copy's, so p is left without one (no ranging of it). */
int trns_indic_lp(TRNSprob p, const char *flags) {
  std::vector<std::pair<int, int>> splits;
  TRNSprob c = trns_indic_copy_of(p, &splits);
  if (!c) return p->lasterr ? p->lasterr : TRNS_ERR_SOLVER;
  int rc = TRNSlpoptimize(c, flags);
  if (rc == 0 && ((int)c->lpx.size() < p->m.ncols || (int)c->lpdual.size() < c->m.nrows))
    rc = trns_fail(p, TRNS_ERR_SOLVER, "indicator LP gave no solution of its copy");
  else if (rc == 0) {
    int n = p->m.ncols, nr = p->m.nrows;
    p->lpstatus = c->lpstatus;
    p->iterations = c->iterations;
    p->lpalg = c->lpalg;
    p->stopStatus = c->stopStatus;
    p->haveBasis = false;
    p->lpsolAvail = c->lpsolAvail;
    p->lpx.assign(c->lpx.begin(), c->lpx.begin() + n);
    p->lpdj.assign(c->lpdj.begin(), c->lpdj.begin() + n);
    p->lpdual.assign(c->lpdual.begin(), c->lpdual.begin() + nr);
    for (const auto &sp : splits) p->lpdual[sp.first] += c->lpdual[sp.second];
    trns_own_slacks(p, p->lpx.data(), &p->lpslack);
    p->lpobj = p->lpsolAvail ? trns_objective_of(p, p->lpx.data()) : 0;
  } else if (rc != 0 && c->lasterr) {
    trns_fail(p, rc, "indicator LP failed: %s", c->lastmsg.c_str());
  }
  trns_indic_release(c);
  return rc;
}
