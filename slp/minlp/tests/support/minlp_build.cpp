/* minlp_build.cpp: the builder and the brute-force oracle of
 * minlp_cases.h. */
#include "minlp_cases.h"

#include <algorithm>
#include <cmath>

// Loads the matrix by columns, with one extra column after x1..xn at index q.n. That column
// carries the whole objective with cost 1 and is free in both directions; row objrow ties it to
// the real objective.
static int load(const minlp_case &q, bool continuous, const std::vector<double> &lb0,
                const std::vector<double> &ub0, TRNSprob o) {
  int n = q.n + 1, m = (int)q.rows.size();
  std::vector<double> obj((size_t)n, 0.0), lb = lb0, ub = ub0, rhs;
  obj[(size_t)q.n] = 1;
  lb.push_back(-1e20);
  ub.push_back(1e20);
  std::string types;
  for (auto &r : q.rows) types += r.type, rhs.push_back(r.rhs);
  std::vector<int> start, idx, entcol;
  std::vector<double> val, limit;
  std::string enttype;
  for (int j = 0; j < n; ++j) {
    start.push_back((int)idx.size());
    for (int i = 0; i < m; ++i) {
      const minlp_row &r = q.rows[(size_t)i];
      // A row may list fewer than n coefficients; the rest count as zero. The extra column appears
      // in objrow alone, so synth1's {-2, -1} becomes obj - 2 x1 - x2 = 0.
      double a = j < q.n ? (j < (int)r.a.size() ? r.a[(size_t)j] : 0) : (i == q.objrow ? 1 : 0);
      if (a != 0) idx.push_back(i), val.push_back(a);
    }
    // A continuous copy declares no entities, so its integers are held only by the bounds passed
    // in.
    if (!continuous && j < q.n && q.types[(size_t)j] != 'C') {
      enttype += q.types[(size_t)j], entcol.push_back(j);
      limit.push_back(q.limits.empty() ? 0 : q.limits[(size_t)j]);
    }
  }
  // The closing entry marks the end of the last column, giving n + 1 starts for n columns.
  start.push_back((int)idx.size());
  if (int rc = TRNSloadglobal(o, q.name, n, m, types.c_str(), rhs.data(), nullptr, obj.data(),
                              start.data(), nullptr, idx.data(), val.data(), lb.data(), ub.data(),
                              (int)entcol.size(), 0, enttype.c_str(), entcol.data(),
                              q.limits.empty() ? nullptr : limit.data(), nullptr, nullptr,
                              nullptr, nullptr))
    return rc;
  std::string names;
  // The names lie end to end, each closed by its own null character, and count from 1 because the
  // formulas refer to x1, x2 and so on.
  for (int j = 0; j < q.n; ++j) names += "x" + std::to_string(j + 1) + '\0';
  names += std::string("obj") + '\0';
  if (int rc = TRNSaddnames(o, 2, names.data(), 0, n - 1)) return rc;
  names.clear();
  for (int r = 0; r < m; ++r) names += "r" + std::to_string(r + 1) + '\0';
  return TRNSaddnames(o, 1, names.data(), 0, m - 1);
}

// Puts each formula into its row as the coefficient of the equals column, so it adds to the linear
// terms already loaded.
static int nonlinear(const minlp_case &q, const std::vector<double> &lb,
                     const std::vector<double> &ub, TSLPprob p) {
  int eq = -1;
  if (int rc = TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq)) return rc;
  for (size_t i = 0; i < q.rows.size(); ++i)
    if (q.rows[i].f)
      if (int rc = TSLPchgccoef(p, (int)i, eq, nullptr, q.rows[i].f)) return rc;
  for (int j = 0; j < q.n && !q.x0.empty(); ++j) {
    // The start is clamped into the bounds in force: synth1 starts x2 at 0, but with x2 fixed at 1
    // the start becomes 1.
    double x0 = std::min(ub[(size_t)j], std::max(lb[(size_t)j], q.x0[(size_t)j]));
    if (int rc = TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &x0, nullptr,
                            nullptr, nullptr, nullptr, nullptr))
      return rc;
  }
  return 0;
}

static void tighten(TSLPprob p, TRNSprob o) {
  for (int code = 12124; code <= 12132; ++code) TSLPsetdblcontrol(p, code, 1e-8);
  TRNSsetdblcontrol(o, 7003, 1e-9);
  TRNSsetdblcontrol(o, 7006, 1e-9);
  slp_ic(p, MN_ITERLIMIT) = 500;
}

/* The library's messages go to standard output unless a callback takes them. */
static void quiet(TSLPprob, void *, const char *, int, int) {}

// Both pointers are cleared first, and a failure returns without destroying anything. The caller
// must therefore free whichever of the two is not null, even after a nonzero code.
int minlp_build(const minlp_case &q, bool continuous, const std::vector<double> *lbx,
                const std::vector<double> *ubx, TRNSprob *o, TSLPprob *p) {
  *o = nullptr;
  *p = nullptr;
  if (int rc = TRNScreateprob(o)) return rc;
  TRNSsetintcontrol(*o, 8035, 0);
  const std::vector<double> &lb = lbx ? *lbx : q.lb, &ub = ubx ? *ubx : q.ub;
  if (int rc = load(q, continuous, lb, ub, *o)) return rc;
  if (int rc = TSLPcreateprob(p, o)) return rc;
  if (int rc = TSLPsetcbmessage(*p, quiet, nullptr)) return rc;
  if (int rc = nonlinear(q, lb, ub, *p)) return rc;
  tighten(*p, *o);
  return 0;
}

// The column records are 1-based, so 0-based column j sits at j + 1.
double minlp_column(TSLPprob p, int j) {
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  return c[j + 1].value;
}

/* The NLP of one assignment: its objective, or NAN when it is not solved. */
static double assignment(const minlp_case &q, const std::vector<double> &lb,
                         const std::vector<double> &ub) {
  TRNSprob o = nullptr;
  TSLPprob p = nullptr;
  double f = NAN;
  // A failed build or solve skips the status test and leaves f as NAN, but still reaches the
  // cleanup below.
  if (minlp_build(q, true, &lb, &ub, &o, &p) == 0 &&
      (q.sense > 0 ? TSLPminim(p, nullptr) : TSLPmaxim(p, nullptr)) == 0) {
    int nlp = 0;
    TSLPgetintattrib(p, TSLP_NLPSTATUS, &nlp);
    if (nlp == 1 || nlp == 2) f = minlp_column(p, q.n);
  }
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  return f;
}

// Counts through the assignments like an odometer, one digit in v per non-continuous column in
// column order. The vector in best has that same layout, without the continuous columns, and is
// left untouched when nothing is feasible.
double minlp_enumerate(const minlp_case &q, std::vector<double> *best) {
  std::vector<int> ints;
  for (int j = 0; j < q.n; ++j)
    if (q.types[(size_t)j] != 'C') ints.push_back(j);
  std::vector<double> lb = q.lb, ub = q.ub, v(ints.size());
  auto semi = [&q](int j) { return q.types[(size_t)j] == 'S'; };
  // A semi-continuous digit is a switch between 0 and 1, not a column value. Integers start at the
  // first whole number within the bound, so a lower bound of 0.1 gives 1.
  auto first = [&](int j) { return semi(j) ? 0.0 : std::ceil(q.lb[(size_t)j]); };
  auto last = [&](int j) { return semi(j) ? 1.0 : q.ub[(size_t)j]; };
  for (size_t k = 0; k < ints.size(); ++k) v[k] = first(ints[k]);
  double top = NAN;
  for (;;) {
    for (size_t k = 0; k < ints.size(); ++k) {
      size_t j = (size_t)ints[k];
      // Both bounds are rewritten for every digit on each pass, since the previous assignment may
      // have left them fixed at another value.
      if (!semi(ints[k])) lb[j] = ub[j] = v[k];
      else if (v[k] == 0) lb[j] = ub[j] = 0;
      else lb[j] = std::max(q.lb[j], q.limits[j]), ub[j] = q.ub[j];
    }
    double f = assignment(q, lb, ub);
    // Multiplying by sense turns maximisation into minimisation: 6 beats 5 because -6 < -5. The
    // comparison is strict, so a tie keeps the earlier assignment.
    if (!std::isnan(f) && (std::isnan(top) || q.sense * f < q.sense * top)) {
      top = f;
      if (best) *best = v;
    }
    size_t k = 0;
    for (; k < ints.size(); ++k) {
      // The upper bound needs no rounding: with 2.5, digit 2 would step to 3 and rolls over
      // instead. For two digits in 0..4, (4, 0) is followed by (0, 1).
      if (v[k] + 1 <= last(ints[k]) + 1e-9) {
        ++v[k];
        break;
      }
      v[k] = first(ints[k]);
    }
    // Every digit has rolled over, so all assignments are done. Without integer columns this ends
    // the loop after one solve.
    if (k == ints.size()) break;
  }
  return top;
}
