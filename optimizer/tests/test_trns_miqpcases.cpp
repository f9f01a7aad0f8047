/* The MIQP search on small models where the node QPs mislead it: a
 * barrier ending "optimal" at a feasible point far from the optimum, a
 * QP primal calling a node infeasible, gradients left at the tolerance on
 * free columns, and columns bounded on one side only (above only, or in
 * no row), on which the barrier aborts or never ends. A table of found
 * cases, each with the optimum of an exact oracle (enumeration of the
 * integer points with an exact QP at each), solved in its own sense and
 * mirrored in the other; then random MIQPs against an enumeration of
 * their own: integer columns in small boxes under rows, a convex
 * objective with cross terms, and a continuous column in no row bounded
 * on one side whose optimum is known in closed form. */
#include "trns_test_util.h"

#include <cmath>
#include <random>
#include <string>

namespace {

const double INF = 1e20; /* the library's infinite bound */

struct row {
  std::vector<double> coef;
  char type;
  double rhs;
};

struct qterm {
  int i, j;
  double v; /* 1/2 x'Qx: the diagonal's Q(i,i), a pair given once its Q(i,j) */
};

struct miqp {
  std::string name;
  int sense; /* 1 minimise, -1 maximise */
  std::vector<double> lb, ub;
  std::string kinds; /* C, I or B per column */
  std::vector<row> rows;
  std::vector<double> obj;
  std::vector<qterm> q;
  double optimum;
};

/* The models the differential tester found (their seeds as names), the
 * objective's constant left out of the optimum. */
const miqp k_found[] = {
    {"5010", 1, {0, 0, 0, 0}, {3, 4, INF, 2}, "CCCI", {{{0, 3, 0, -2}, 'G', -2}, {{-2, 0, 0, -3}, 'E', -6}}, {3, 4, 3, 0}, {{0, 0, 6}, {0, 1, 3}, {1, 1, 6}, {2, 2, 6}}, 4},
    {"5051", 1, {-1, 0, 0, 0}, {2, INF, 2, 4}, "ICCI", {{{1, 0, 0, -3}, 'L', -5}}, {3, 1, 4, 4}, {{1, 1, 4}, {1, 2, 2}, {2, 2, 6}, {3, 3, 6}}, 17},
    {"5066", -1, {-1, 0, 0, -2}, {2, 1, 4, INF}, "ICIC", {{{1, -2, 3, 0}, 'E', 9}}, {-1, 3, -3, 1}, {{0, 0, -2}, {1, 1, -6}, {2, 2, -6}, {3, 3, -4}}, -35.875},
    {"5404", 1, {0, 0, 0, -2}, {2, 1, 1, INF}, "ICBC", {{{-2, 0, 1, 0}, 'L', 2}, {{0, 2, 2, 0}, 'G', 0}, {{2, 0, -3, 0}, 'G', 1}}, {1, -4, 5, -1}, {{1, 1, 4}, {1, 3, -1}, {2, 2, 4}, {3, 3, 2}}, -2},
    {"5225", 1, {-3, -INF, -2, 0}, {INF, INF, 4, INF}, "CCII", {{{0, 0, 0, 1}, 'E', 0}, {{0, -1, 3, 0}, 'L', 7}}, {2, -1, -3, 5}, {{0, 0, 4}, {0, 3, 1}, {1, 1, 4}, {2, 2, 4}, {3, 3, 4}}, -1.625},
    {"5336", -1, {-INF, 0, -INF, -INF}, {3, 1, 2, 4}, "CICC", {{{-2, -3, 0, -1}, 'E', -7}}, {-2, 0, 3, -4}, {{0, 0, -4}, {1, 1, -4}, {2, 2, -4}, {2, 3, -1}, {3, 3, -6}}, -695.0 / 54},
    {"5541", 1, {0, 0, 0, 0}, {3, INF, INF, 2}, "ICCI", {{{3, 0, 0, -3}, 'L', 3}}, {-1, 3, 4, -2}, {{1, 1, 6}, {1, 3, -3}, {2, 2, 6}, {3, 3, 2}}, -3.75},
    {"5735", -1, {-1, 0, -1, 0}, {0, INF, 4, 1}, "ICII", {{{0, 0, 2, 3}, 'E', 9}}, {1, 5, 1, 5}, {{0, 0, -6}, {0, 1, -2}, {1, 1, -2}}, 16.25},
    {"5815", 1, {0, 0, 0, 0}, {1, 4, 4, INF}, "IIIC", {{{3, 3, 0, 0}, 'E', 15}}, {0, -3, -5, -3}, {{2, 2, 2}, {2, 3, -2}, {3, 3, 4}}, -31.125},
    {"5776", 1, {-1, -2, 0, 0}, {5, INF, 1, 4}, "CCCI", {{{0, 0, 2, 3}, 'L', 4}}, {-5, 3, -5, -4}, {{0, 0, 2}, {1, 1, 4}, {1, 3, -3}, {2, 2, 6}, {3, 3, 4}}, -10},
    {"5871", -1, {-1, 0, -1}, {4, 2, 2}, "ICI", {{{-1, -2, 0}, 'L', 0}, {{3, 1, 0}, 'G', 10}}, {-4, 5, 0}, {{1, 1, -4}, {1, 2, 1}, {2, 2, -4}}, -8.875},
    {"5531", -1, {0, 0, -INF}, {INF, 2, 4}, "CIC", {{{3, -2, 0}, 'G', 4}, {{1, -1, 0}, 'L', 3}}, {-4, -4, 0}, {{0, 0, -2}, {1, 1, -2}, {2, 2, -6}}, -64.0 / 9},
    {"5433", -1, {-INF, -1, 0, 0}, {2, 3, 4, 4}, "CIII", {{{0, -3, 1, -1}, 'L', 3}}, {-3, -2, 5, -1}, {{0, 0, -6}, {0, 1, -2}, {1, 1, -4}, {2, 2, -4}, {3, 3, -6}}, 3.75},
    {"6028", -1, {0, -INF, 0, -INF}, {INF, INF, 1, 5}, "CCBC", {{{-1, 0, 0, -3}, 'G', -3}, {{-3, 0, 0, -3}, 'E', -1}}, {-4, 4, -3, -2}, {{0, 0, -4}, {1, 1, -4}, {1, 3, 3}, {2, 2, -4}, {3, 3, -6}}, 2.125},
};

/* The same problem in the other sense: objective and optimum negated. */
miqp mirrored(miqp m) {
  m.sense = -m.sense;
  for (double &c : m.obj) c = -c;
  for (qterm &t : m.q) t.v = -t.v;
  m.optimum = -m.optimum;
  return m;
}

int load(TRNSprob p, const miqp &m) {
  int n = (int)m.lb.size(), nr = (int)m.rows.size();
  std::vector<char> rowtype;
  std::vector<double> rhs, val;
  std::vector<int> start, idx, ents, q1, q2;
  std::vector<double> qv;
  std::vector<char> types;
  for (const row &r : m.rows) rowtype.push_back(r.type), rhs.push_back(r.rhs);
  for (int j = 0; j < n; ++j) {
    start.push_back((int)idx.size());
    for (int r = 0; r < nr; ++r)
      if (m.rows[r].coef[j] != 0) idx.push_back(r), val.push_back(m.rows[r].coef[j]);
    if (m.kinds[j] != 'C') ents.push_back(j), types.push_back(m.kinds[j]);
  }
  start.push_back((int)idx.size());
  for (const qterm &t : m.q) q1.push_back(t.i), q2.push_back(t.j), qv.push_back(t.v);
  return TRNSloadqglobal(p, m.name.c_str(), n, nr, rowtype.data(), rhs.data(), nullptr,
                         m.obj.data(), start.data(), nullptr, idx.data(), val.data(), m.lb.data(),
                         m.ub.data(), (int)qv.size(), q1.data(), q2.data(), qv.data(),
                         (int)ents.size(), 0, types.data(), ents.data(), nullptr, nullptr, nullptr,
                         nullptr, nullptr);
}

double objective(const miqp &m, const double *x) {
  double f = 0;
  for (size_t j = 0; j < m.obj.size(); ++j) f += m.obj[j] * x[j];
  for (const qterm &t : m.q) f += (t.i == t.j ? 0.5 : 1.0) * t.v * x[t.i] * x[t.j];
  return f;
}

bool holds(const miqp &m, const double *x) {
  const double tol = 1e-5;
  for (size_t j = 0; j < m.lb.size(); ++j) {
    if (x[j] < m.lb[j] - tol || x[j] > m.ub[j] + tol) return false;
    if (m.kinds[j] != 'C' && std::fabs(x[j] - std::round(x[j])) > tol) return false;
  }
  for (const row &r : m.rows) {
    double a = 0;
    for (size_t j = 0; j < r.coef.size(); ++j) a += r.coef[j] * x[j];
    if ((r.type == 'L' && a > r.rhs + tol) || (r.type == 'G' && a < r.rhs - tol) ||
        (r.type == 'E' && std::fabs(a - r.rhs) > tol))
      return false;
  }
  return true;
}

/* The search must end optimal at the optimum, with a point that holds
 * and has the objective reported. */
void expect_optimum(TRNSprob p, const miqp &m, const std::string &what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(load(p, m), 0);
  ASSERT_EQ(m.sense > 0 ? TRNSminim(p, "g") : TRNSmaxim(p, "g"), 0);
  int status = -1;
  double obj = NAN;
  TRNSgetintattrib(p, TRNS_MIPSTATUS, &status);
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
  ASSERT_EQ(status, TRNS_MIP_OPTIMAL);
  double tol = 1e-5 * (1 + std::fabs(m.optimum));
  EXPECT_NEAR(obj, m.optimum, tol);
  std::vector<double> x(m.lb.size());
  ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
  EXPECT_TRUE(holds(m, x.data()));
  EXPECT_NEAR(objective(m, x.data()), obj, tol);
}

class TrnsMiqpCases : public TrnsTest {};

TEST_F(TrnsMiqpCases, FoundModelsReachTheOptimumInBothSenses) {
  for (const miqp &m : k_found) {
    expect_optimum(p, m, "seed " + m.name);
    expect_optimum(p, mirrored(m), "seed " + m.name + " mirrored");
  }
}

/* A random MIQP: three integer columns in boxes within -2..3 under one or
 * two rows, a convex objective L L' + D with cross terms, and a
 * continuous column y in no row, bounded below or above only, with
 * a y^2 + b y; its optimum by enumeration, y's in closed form. */
miqp random_miqp(std::mt19937 &rng, int seed) {
  std::uniform_int_distribution<int> small(-3, 3), lo(-2, 1), width(1, 2), pos(1, 3);
  miqp m;
  m.name = "random " + std::to_string(seed);
  m.sense = rng() % 2 ? 1 : -1;
  const int ni = 3;
  for (int j = 0; j < ni; ++j) {
    int l = lo(rng);
    m.lb.push_back(l), m.ub.push_back(l + width(rng)), m.kinds += 'I';
  }
  int nrows = 1 + (int)(rng() % 2);
  for (int r = 0; r < nrows; ++r) {
    row w{{}, "LGE"[rng() % 3], (double)small(rng)};
    for (int j = 0; j < ni; ++j) w.coef.push_back(small(rng));
    w.coef.push_back(0);
    m.rows.push_back(w);
  }
  double L[ni][ni] = {};
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j <= i; ++j) L[i][j] = small(rng);
  for (int i = 0; i < ni; ++i)
    for (int j = 0; j <= i; ++j) {
      double v = 0;
      for (int k = 0; k < ni; ++k) v += L[i][k] * L[j][k];
      if (i == j) v += pos(rng);
      if (v != 0) m.q.push_back({i, j, m.sense * v});
    }
  for (int j = 0; j < ni; ++j) m.obj.push_back(m.sense * small(rng));
  /* y: a y^2 + b y over y >= c or y <= c, its optimum at the vertex or c */
  double a = pos(rng), b = small(rng), c = small(rng), y;
  bool below = rng() % 2;
  m.lb.push_back(below ? c : -INF), m.ub.push_back(below ? INF : c), m.kinds += 'C';
  m.obj.push_back(m.sense * b);
  m.q.push_back({ni, ni, m.sense * 2 * a});
  y = below ? std::max(c, -b / (2 * a)) : std::min(c, -b / (2 * a));
  double best = INFINITY;
  for (double x0 = m.lb[0]; x0 <= m.ub[0]; ++x0)
    for (double x1 = m.lb[1]; x1 <= m.ub[1]; ++x1)
      for (double x2 = m.lb[2]; x2 <= m.ub[2]; ++x2) {
        double x[4] = {x0, x1, x2, y};
        if (holds(m, x)) best = std::min(best, m.sense * objective(m, x));
      }
  m.optimum = m.sense * best;
  return m;
}

TEST_F(TrnsMiqpCases, RandomModelsMatchTheEnumeration) {
  std::mt19937 rng(98);
  int feasible = 0;
  for (int seed = 0; seed < 60; ++seed) {
    miqp m = random_miqp(rng, seed);
    if (!std::isfinite(m.optimum)) {
      SCOPED_TRACE(m.name);
      ASSERT_EQ(load(p, m), 0);
      ASSERT_EQ(m.sense > 0 ? TRNSminim(p, "g") : TRNSmaxim(p, "g"), 0);
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_INFEAS);
      continue;
    }
    ++feasible;
    expect_optimum(p, m, m.name);
  }
  EXPECT_GT(feasible, 10); /* the draws are not mostly infeasible */
}

/* Answers rest exactly on what holds them: fixed columns at their value,
 * columns at their bounds, rows at their limits and integers at whole
 * numbers, in a QP of its own ("") and in the search ("g"), in both
 * senses. The methods stop within their tolerances of such points
 * (1.500000001 for a column fixed at 1.5, 5.0000002 on a row y >= 5);
 * each optimum here is known exactly. */
struct exact_case {
  miqp model;
  std::vector<double> point;
};

const exact_case k_exact[] = {
    /* fixed columns and a free one: (x - 1.3)^2 + (y + 0.6)^2 + 0.1 x y + z^2 */
    {{"fixed", 1, {1.5, -0.5, -INF}, {1.5, -0.5, INF}, "CCC", {}, {-2.6, 1.2, 0},
      {{0, 0, 2}, {1, 1, 2}, {0, 1, 0.1}, {2, 2, 2}}, 0},
     {1.5, -0.5, 0}},
    /* x^2 - 4x + y^2 on [0, 10]^2: y at its bound */
    {{"bound", 1, {0, 0}, {10, 10}, "CC", {}, {-4, 0}, {{0, 0, 2}, {1, 1, 2}}, 0}, {2, 0}},
    /* (x - 3)^2 + (y - 3)^2 under x + y <= 2 */
    {{"row", 1, {0, 0}, {10, 10}, "CC", {{{1, 1}, 'L', 2}}, {-6, -6}, {{0, 0, 2}, {1, 1, 2}}, 0},
     {1, 1}},
    /* an equality row with a fixed column: x + 2y + z = 4, z = 1 */
    {{"equality", 1, {-INF, -INF, 1}, {INF, INF, 1}, "CCC", {{{1, 2, 1}, 'E', 4}}, {0, 0, 0},
      {{0, 0, 2}, {1, 1, 2}}, 0},
     {0.6, 1.2, 1}},
    /* the big-M model of an implication: x integer, z binary,
     * (x - 6)^2 + 0.5 (y - 2)^2, x + y >= 4, x - 10 (1 - z) <= 2, y + 10 z >= 5 */
    {{"big-M", 1, {0, 0, 0}, {10, 10, 1}, "ICB",
      {{{1, 1, 0}, 'G', 4}, {{1, 0, 10}, 'L', 12}, {{0, 1, 10}, 'G', 5}}, {-12, -2, 0},
      {{0, 0, 2}, {1, 1, 1}}, 0},
     {6, 5, 0}},
    /* an integer and a continuous column it bounds: (x - 2.4)^2 + (y - 1)^2,
     * y - x >= 0.5 */
    {{"integer", 1, {0, -INF}, {5, INF}, "IC", {{{-1, 1}, 'G', 0.5}}, {-4.8, -2},
      {{0, 0, 2}, {1, 1, 2}}, 0},
     {1, 1.5}},
};

/* The answer of m solved with flags: its point and objective exact. */
void expect_exact(TRNSprob p, const miqp &m, const std::vector<double> &want, const char *flags,
                  const std::string &what) {
  SCOPED_TRACE(what + " with \"" + flags + "\"");
  ASSERT_EQ(load(p, m), 0);
  ASSERT_EQ(m.sense > 0 ? TRNSminim(p, flags) : TRNSmaxim(p, flags), 0);
  std::vector<double> x(m.lb.size());
  bool search = std::string(flags) == "g";
  ASSERT_EQ(search ? TRNSgetmipsol(p, x.data(), nullptr) : TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
  for (size_t j = 0; j < x.size(); ++j)
    EXPECT_NEAR(x[j], want[j], 1e-12 * (1 + std::fabs(want[j]))) << "column " << j;
  double obj = NAN;
  TRNSgetdblattrib(p, search ? TRNS_MIPOBJVAL : TRNS_LPOBJVAL, &obj);
  double exact = objective(m, want.data());
  EXPECT_NEAR(obj, exact, 1e-12 * (1 + std::fabs(exact)));
}

TEST_F(TrnsMiqpCases, AnswersRestExactlyOnTheirBoundsRowsAndIntegers) {
  for (const exact_case &c : k_exact) {
    bool integral = c.model.kinds.find_first_not_of('C') != std::string::npos;
    for (const miqp &m : {c.model, mirrored(c.model)}) {
      std::string what = c.model.name + (m.sense == c.model.sense ? "" : " mirrored");
      if (!integral) expect_exact(p, m, c.point, "", what);
      expect_exact(p, m, c.point, "g", what);
    }
  }
}

}  // namespace
