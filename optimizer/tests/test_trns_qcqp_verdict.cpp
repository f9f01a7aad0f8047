/* The verdicts of quadratically constrained solves, continuous and with
 * integer columns: infeasible, unbounded and unfinished only when proven.
 * A table of models the differential tester found and their variants in
 * both senses, MAXTIME and interrupts, then random small problems over
 * integer columns (and one continuous column in linear terms) judged by
 * an enumeration of every integer point, exact in doubles (small
 * integers and halves), the continuous column's best value at each from
 * the interval its rows leave. */
#include "trns_test_util.h"

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct qcterm {
  int i, j;
  double v;  /* the symmetric matrix's entry (i, j), given once for i != j: halves and
              * small integers, so that every value below is exact in doubles */
};

struct qrow {
  std::vector<long> a;  /* dense linear part */
  char type;
  double rhs;
  std::vector<qcterm> q;  /* row activity a.x + x'Qx */
};

/* min (or max) c.x + x'Hx/2 over rows and bounds, columns 'C', 'I', 'B'. */
struct qcmodel {
  std::string kinds;
  std::vector<double> lb, ub;
  std::vector<long> c;
  std::vector<qcterm> h;
  std::vector<qrow> rows;
  int sense = 1;

  int ncol() const { return (int)kinds.size(); }
  bool integer() const { return kinds.find_first_not_of('C') != std::string::npos; }

  int load(TRNSprob p) const {
    int n = ncol(), m = (int)rows.size();
    std::vector<char> type;
    std::vector<double> rhs, range((size_t)m, 0.0), obj(c.begin(), c.end()), qv, qcv;
    std::vector<int> start{0}, idx, q1, q2, qcrows, qcn, qc1, qc2;
    std::vector<double> val;
    for (const qrow &r : rows) type.push_back(r.type), rhs.push_back((double)r.rhs);
    for (int j = 0; j < n; ++j) {
      for (int r = 0; r < m; ++r)
        if (rows[(size_t)r].a[(size_t)j] != 0) {
          idx.push_back(r);
          val.push_back((double)rows[(size_t)r].a[(size_t)j]);
        }
      start.push_back((int)idx.size());
    }
    for (const qcterm &t : h) q1.push_back(t.i), q2.push_back(t.j), qv.push_back((double)t.v);
    for (int r = 0; r < m; ++r) {
      if (rows[(size_t)r].q.empty()) continue;
      qcrows.push_back(r);
      qcn.push_back((int)rows[(size_t)r].q.size());
      for (const qcterm &t : rows[(size_t)r].q)
        qc1.push_back(t.i), qc2.push_back(t.j), qcv.push_back((double)t.v);
    }
    std::vector<char> et;
    std::vector<int> ec;
    for (int j = 0; j < n; ++j)
      if (kinds[(size_t)j] != 'C') et.push_back(kinds[(size_t)j]), ec.push_back(j);
    int rc = TRNSloadqcqpglobal(p, "verdict", n, m, type.data(), rhs.data(), range.data(),
                                obj.data(), start.data(), nullptr, idx.data(), val.data(),
                                lb.data(), ub.data(), (int)qv.size(), q1.data(), q2.data(),
                                qv.data(), (int)qcrows.size(), qcrows.data(), qcn.data(),
                                qc1.data(), qc2.data(), qcv.data(), (int)et.size(), 0,
                                et.data(), ec.data(), nullptr, nullptr, nullptr, nullptr,
                                nullptr);
    return rc ? rc : TRNSchgobjsense(p, sense);
  }

  /* x'Qx of the terms at an integer point, exactly */
  static double form(const std::vector<qcterm> &q, const std::vector<long> &x) {
    double v = 0;
    for (const qcterm &t : q) v += (t.i == t.j ? 1 : 2) * t.v * x[(size_t)t.i] * x[(size_t)t.j];
    return v;
  }

  bool holds(const std::vector<long> &x) const {
    for (const qrow &r : rows) {
      double act = form(r.q, x);
      for (int j = 0; j < ncol(); ++j) act += r.a[(size_t)j] * x[(size_t)j];
      if ((r.type == 'L' && act > r.rhs) || (r.type == 'G' && act < r.rhs) ||
          (r.type == 'E' && act != r.rhs))
        return false;
    }
    return true;
  }

  /* twice the objective, an integer at integer points */
  double twice_objective(const std::vector<long> &x) const {
    double v = form(h, x);
    for (int j = 0; j < ncol(); ++j) v += 2 * c[(size_t)j] * x[(size_t)j];
    return v;
  }
};

enum verdict { no_point, optimum, unbounded };

/* The values of the continuous column c (the last one, in no quadratic
 * term; -1 none) at which the rows hold at the integer point x (x[c]
 * unused): false when there are none. */
bool rest_interval(const qcmodel &d, std::vector<long> x, int c, double *lo, double *hi) {
  *lo = c < 0 ? 0 : d.lb[(size_t)c];
  *hi = c < 0 ? 0 : d.ub[(size_t)c];
  if (c >= 0) x[(size_t)c] = 0;
  for (const qrow &r : d.rows) {
    double act = qcmodel::form(r.q, x), b = c < 0 ? 0 : r.a[(size_t)c];
    for (int j = 0; j < d.ncol(); ++j) act += r.a[(size_t)j] * x[(size_t)j];
    if (b == 0) {
      if ((r.type == 'L' && act > r.rhs) || (r.type == 'G' && act < r.rhs) ||
          (r.type == 'E' && act != r.rhs))
        return false;
      continue;
    }
    double at = (r.rhs - act) / b;  /* where the row is tight */
    bool upper = (r.type == 'L') == (b > 0);
    if (r.type == 'E' || upper) *hi = std::min(*hi, at);
    if (r.type == 'E' || !upper) *lo = std::max(*lo, at);
  }
  return *lo <= *hi;
}

/* The verdict by enumeration of the integer columns (finite bounds), the
 * continuous column's best value at each from its interval; the optimum
 * in *best. */
verdict enumerate(const qcmodel &d, double *best) {
  int n = d.ncol(), c = (int)d.kinds.find('C');
  std::vector<long> x((size_t)n, 0);
  for (int j = 0; j < n; ++j)
    if (j != c) x[(size_t)j] = (long)d.lb[(size_t)j];
  bool found = false;
  double opt = 0;
  for (;;) {
    double lo, hi;
    if (rest_interval(d, x, c, &lo, &hi)) {
      std::vector<long> at = x;
      if (c >= 0) at[(size_t)c] = 0;
      double slope = c < 0 ? 0 : d.sense * 2.0 * d.c[(size_t)c];
      double y = slope > 0 ? lo : slope < 0 ? hi : std::max(lo, std::min(hi, 0.0));
      if (std::fabs(y) >= 1e20) return unbounded;
      double v = d.sense * d.twice_objective(at) + slope * y;
      if (!found || v < opt) opt = v;
      found = true;
    }
    int j = 0;
    while (j < n && (j == c || x[(size_t)j] == (long)d.ub[(size_t)j])) {
      if (j != c) x[(size_t)j] = (long)d.lb[(size_t)j];
      ++j;
    }
    if (j == n) break;
    ++x[(size_t)j];
  }
  *best = d.sense * opt / 2.0;
  return found ? optimum : no_point;
}

class TrnsQcqpVerdict : public TrnsTest {
 protected:
  /* Solves the model: the MIP status for one with integer columns, else
   * the LP status. */
  int solve(const qcmodel &d) {
    EXPECT_EQ(d.load(p), 0) << lasterror();
    if (d.integer()) {
      EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
      return intattr(TRNS_MIPSTATUS);
    }
    EXPECT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
    return intattr(TRNS_LPSTATUS);
  }
};

qcmodel flipped(qcmodel d) {
  d.sense = -d.sense;
  return d;
}

/* Binaries x1, x2 forced to 1 by x1 + 3 x2 = 4, then
 * 3x2 - 2x4 + x2^2 + x2 x4 + x3^2 + 2 x4^2 <= 0 has no point: its left
 * side is 4 - x4 + x3^2 + 2 x4^2 > 0 there. */
qcmodel forced_binaries(const std::string &kinds) {
  qcmodel d;
  d.kinds = kinds;
  d.lb = {0, 0, 0, -1};
  d.ub = {1, 1, 1, 3};
  d.c = {0, 4, 3, -4};
  d.rows = {{{0, 3, 0, -2}, 'L', 0, {{1, 1, 1}, {1, 3, 0.5}, {2, 2, 1}, {3, 3, 2}}},
            {{0, -2, -1, 0}, 'G', -5, {}},
            {{-1, -3, 0, 0}, 'E', -4, {}}};
  return d;
}

TEST_F(TrnsQcqpVerdict, InfeasibleProblemsAreProvenInfeasible) {
  qcmodel found = forced_binaries("BBII");
  qcmodel continuous = forced_binaries("CCCC");
  /* the same rows written as ">=": -(row) >= 0 */
  qcmodel greater = found;
  for (long &a : greater.rows[0].a) a = -a;
  for (qcterm &t : greater.rows[0].q) t.v = -t.v;
  greater.rows[0].type = 'G';
  /* integers between the roots of (2x - 3)^2 + x2^2 <= 1/2: feasible
   * only between integers, so every node below the root is infeasible */
  qcmodel between;
  between.kinds = "IC";
  between.lb = {0, 0};
  between.ub = {3, 1};
  between.c = {1, 1};
  between.rows = {{{-24, 0}, 'L', -17, {{0, 0, 8}, {1, 1, 1}}}};
  struct {
    const char *name;
    qcmodel d;
    int status;
  } cases[] = {
      {"found model", found, TRNS_MIP_INFEAS},
      {"found model maximised", flipped(found), TRNS_MIP_INFEAS},
      {"found model as >=", greater, TRNS_MIP_INFEAS},
      {"found model continuous", continuous, TRNS_LP_INFEAS},
      {"found model continuous maximised", flipped(continuous), TRNS_LP_INFEAS},
      {"integer between roots", between, TRNS_MIP_INFEAS},
      {"integer between roots maximised", flipped(between), TRNS_MIP_INFEAS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(solve(c.d), c.status);
  }
}

TEST_F(TrnsQcqpVerdict, UnboundedOnlyWithAProof) {
  /* min -x1, x2^2 <= 1, x1 >= 0 unbounded above: the ray (1, 0) */
  qcmodel ray;
  ray.kinds = "CC";
  ray.lb = {0, -1e20};
  ray.ub = {1e20, 1e20};
  ray.c = {-1, 0};
  ray.rows = {{{0, 0}, 'L', 1, {{1, 1, 1}}}};
  /* the same with integer x2 and the ray along the continuous x1 */
  qcmodel mixed = ray;
  mixed.kinds = "CI";
  mixed.lb[1] = -3, mixed.ub[1] = 3;
  /* max x1 along the same ray */
  qcmodel up = ray;
  up.c = {1, 0};
  up.sense = -1;
  /* x1^2 + x2 <= 0 and x2 >= 1: no point, however the columns run */
  qcmodel none;
  none.kinds = "CC";
  none.lb = {-1e20, -1e20};
  none.ub = {1e20, 1e20};
  none.c = {-1, -1};
  none.rows = {{{0, 1}, 'L', 0, {{0, 0, 1}}}, {{0, 1}, 'G', 1, {}}};
  /* the objective runs off along x1 while x2^2 <= 1 and x2 >= 3/2 have
   * no point: no ray proves anything without a point */
  qcmodel runs_off = ray;
  runs_off.rows.push_back({{0, 2}, 'G', 3, {}});
  qcmodel runs_off_mixed = runs_off;
  runs_off_mixed.kinds = "IC";
  runs_off_mixed.ub[0] = 1e20;
  struct {
    const char *name;
    qcmodel d;
    int status;
  } cases[] = {
      {"ray", ray, TRNS_LP_UNBOUNDED},
      {"no point along a ray", runs_off, TRNS_LP_INFEAS},
      {"no point along a ray maximised", flipped(runs_off), TRNS_LP_INFEAS},
      {"no point along an integer ray", runs_off_mixed, TRNS_MIP_INFEAS},
      {"ray maximised", up, TRNS_LP_UNBOUNDED},
      {"ray beside an integer", mixed, TRNS_MIP_UNBOUNDED},
      {"no point", none, TRNS_LP_INFEAS},
      {"no point maximised", flipped(none), TRNS_LP_INFEAS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(solve(c.d), c.status);
  }
}

/* sum (2 x_j - 1)^2 <= n - 1/2 over integers: each term is at least 1, so
 * no integer point holds it, while x = 1/2 holds it with room; the search
 * must try every corner and ends only by its limits. */
qcmodel endless(int n) {
  qcmodel d;
  d.kinds = std::string((size_t)n, 'I');
  d.lb.assign((size_t)n, -5);
  d.ub.assign((size_t)n, 5);
  d.c.assign((size_t)n, 1);
  qrow r{std::vector<long>((size_t)n, -4), 'L', n - 0.5 - n, {}};
  for (int j = 0; j < n; ++j) r.q.push_back({j, j, 4});
  d.rows = {r};
  return d;
}

TEST_F(TrnsQcqpVerdict, MaxtimeAndInterruptsEndTheSearch) {
  struct {
    const char *name;
    bool interrupt;
    int stop;
  } cases[] = {{"MAXTIME", false, TRNS_STOP_TIMELIMIT}, {"interrupt", true, TRNS_STOP_CTRLC}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_EQ(endless(24).load(p), 0);
    if (!c.interrupt) {
      ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXTIME, 1), 0);
    }
    std::thread stopper([&] {
      if (!c.interrupt) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      TRNSinterrupt(p, TRNS_STOP_CTRLC);
    });
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    stopper.join();
    EXPECT_LT(took, 20);
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_NO_SOL_FOUND);
    EXPECT_EQ(intattr(TRNS_STOPSTATUS), c.stop);
  }
}

/* A random convex form over some of n columns: a sum of squares of small
 * integer linear forms and a nonnegative diagonal, as symmetric terms. */
std::vector<qcterm> convex_form(std::mt19937 &rng, int n) {
  std::vector<std::vector<long>> q((size_t)n, std::vector<long>((size_t)n, 0));
  std::uniform_int_distribution<int> coef(-2, 2), diag(0, 2), squares(1, 2);
  int k = squares(rng);
  for (int s = 0; s < k; ++s) {
    std::vector<long> u((size_t)n);
    for (long &v : u) v = coef(rng);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) q[(size_t)i][(size_t)j] += u[(size_t)i] * u[(size_t)j];
  }
  for (int i = 0; i < n; ++i) q[(size_t)i][(size_t)i] += diag(rng);
  std::vector<qcterm> t;
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j)
      if (q[(size_t)i][(size_t)j] != 0) t.push_back({i, j, (double)q[(size_t)i][(size_t)j]});
  return t;
}

/* Small integer columns, with or without one continuous column that
 * appears linearly only (last, its bounds of every kind), convex
 * quadratic rows over the integers, linear rows, either sense. */
qcmodel random_miqcp(std::mt19937 &rng, bool continuous) {
  std::uniform_int_distribution<int> cols(2, 4), lo(-2, 0), width(1, 4), coef(-3, 3),
      slack(0, 3), nq(1, 2), nl(0, 2), pct(0, 99);
  qcmodel d;
  int n = cols(rng);
  std::vector<long> ref((size_t)n);
  for (int j = 0; j < n; ++j) {
    bool binary = pct(rng) < 25;
    d.kinds += binary ? 'B' : 'I';
    double l = binary ? 0 : lo(rng), u = binary ? 1 : l + width(rng);
    d.lb.push_back(l);
    d.ub.push_back(u);
    ref[(size_t)j] = (long)l + (long)(pct(rng) % (int)(u - l + 1));
  }
  if (continuous) {
    static const double lows[3] = {-1e20, -3, 0}, highs[2] = {1e20, 4};
    d.kinds += 'C';
    d.lb.push_back(lows[pct(rng) % 3]);
    d.ub.push_back(highs[pct(rng) % 2]);
    ref.push_back(0);
  }
  int all = (int)d.kinds.size();
  int quads = nq(rng), lins = nl(rng);
  for (int r = 0; r < quads + lins; ++r) {
    qrow row;
    row.type = 'L';
    for (int j = 0; j < all; ++j) row.a.push_back(pct(rng) < 50 ? coef(rng) : 0);
    if (r < quads) row.q = convex_form(rng, n);
    double act = qcmodel::form(row.q, ref);
    for (int j = 0; j < all; ++j) act += row.a[(size_t)j] * ref[(size_t)j];
    /* mostly held at the reference point, sometimes cut off from it */
    row.rhs = pct(rng) < 75 ? act + slack(rng) : act - 1 - slack(rng);
    if (r >= quads && pct(rng) < 30) row.type = 'E', row.rhs = act;
    if (pct(rng) < 30 && row.type == 'L') {
      row.type = 'G';
      row.rhs = -row.rhs;
      for (long &a : row.a) a = -a;
      for (qcterm &t : row.q) t.v = -t.v;
    }
    d.rows.push_back(row);
  }
  for (int j = 0; j < all; ++j) d.c.push_back(coef(rng));
  d.sense = pct(rng) < 50 ? 1 : -1;
  if (pct(rng) < 40) {
    d.h = convex_form(rng, n);
    for (qcterm &t : d.h) t.v *= d.sense;  /* concave when maximised */
  }
  return d;
}

TEST_F(TrnsQcqpVerdict, RandomMixedIntegerProblemsMatchTheirEnumeration) {
  std::mt19937 rng(98);
  for (int k = 0; k < 200; ++k) {
    qcmodel d = random_miqcp(rng, k % 2 == 1);
    SCOPED_TRACE("random model " + std::to_string(k));
    double opt = 0;
    verdict v = enumerate(d, &opt);
    TearDown();
    SetUp();
    int status = solve(d);
    if (v != optimum) {
      EXPECT_EQ(status, v == no_point ? TRNS_MIP_INFEAS : TRNS_MIP_UNBOUNDED);
      continue;
    }
    ASSERT_EQ(status, TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), opt, 1e-5 * (1 + std::fabs(opt)));
  }
}

}  // namespace
