/* Special ordered sets whose members are given out of the order of their
 * reference values, as a model's sets come (its terms sorted by column):
 * the members' order is that of the reference values in every search, so
 * a set of type 2 allows two neighbours in that order only. The searches:
 * CBC's on a linear objective, the library's own branch and bound (a
 * solvenode handler installed) and the search over QPs (a quadratic
 * objective), each against an enumeration of every integer point; a
 * MIP start is judged by the same order. The table: one continuous case
 * by hand and random small problems made with a fixed seed (integer
 * columns of a few values, one or two sets of both types with shuffled
 * members, one or two rows, either sense). */
#include "trns_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

/* a namespace of its own: the test files of a unit share one */
namespace trns_setorder_test {

struct Set {
  char type;
  std::vector<int> cols;   /* as given to the library */
  std::vector<double> ref; /* their reference values */
};

/* Integer columns 0..ub (continuous ones where given), rows a.x <= or >=
 * rhs, an objective c.x + sum q_j x_j^2, the sets. */
struct Model {
  std::string what;
  std::vector<double> ub, c, q;
  std::vector<char> kind;  /* 'I' or 'C' */
  std::vector<std::vector<double>> a;
  std::vector<char> type;
  std::vector<double> rhs;
  std::vector<Set> sets;
  bool maximise = false;
  int ncol() const { return (int)ub.size(); }
  bool quadratic() const {
    return std::any_of(q.begin(), q.end(), [](double v) { return v != 0; });
  }
};

/* Whether x keeps set s: its non-zero members, in the order of their
 * reference values, are one member, or two neighbours for type 2. */
bool set_holds(const Set &s, const std::vector<double> &x) {
  std::vector<std::pair<double, int>> order;
  for (size_t k = 0; k < s.cols.size(); ++k) order.push_back({s.ref[k], s.cols[k]});
  std::sort(order.begin(), order.end());
  int first = -1, last = -1, count = 0;
  for (int k = 0; k < (int)order.size(); ++k)
    if (x[order[k].second] != 0) {
      if (first < 0) first = k;
      last = k, ++count;
    }
  return count <= 1 || (s.type == '2' && count == 2 && last == first + 1);
}

bool feasible(const Model &m, const std::vector<double> &x) {
  for (size_t r = 0; r < m.a.size(); ++r) {
    double act = 0;
    for (int j = 0; j < m.ncol(); ++j) act += m.a[r][j] * x[j];
    if (m.type[r] == 'L' ? act > m.rhs[r] + 1e-9 : act < m.rhs[r] - 1e-9) return false;
  }
  for (const Set &s : m.sets)
    if (!set_holds(s, x)) return false;
  return true;
}

double objective(const Model &m, const std::vector<double> &x) {
  double f = 0;
  for (int j = 0; j < m.ncol(); ++j) f += m.c[j] * x[j] + m.q[j] * x[j] * x[j];
  return f;
}

/* The best objective over every integer point (NAN: none feasible), and
 * that point. */
double enumerate(const Model &m, std::vector<double> *best_x) {
  double best = NAN;
  std::vector<double> x(m.ncol(), 0.0);
  for (;;) {
    if (feasible(m, x)) {
      double f = objective(m, x);
      if (std::isnan(best) || (m.maximise ? f > best : f < best)) best = f, *best_x = x;
    }
    int j = 0;
    while (j < m.ncol() && x[j] == m.ub[j]) x[j++] = 0;
    if (j == m.ncol()) return best;
    ++x[j];
  }
}

void load(TRNSprob p, const Model &m) {
  int n = m.ncol(), nrow = (int)m.a.size();
  std::vector<int> start{0}, idx;
  std::vector<double> val, lb(n, 0.0);
  for (int j = 0; j < n; ++j) {
    for (int r = 0; r < nrow; ++r)
      if (m.a[r][j] != 0) idx.push_back(r), val.push_back(m.a[r][j]);
    start.push_back((int)idx.size());
  }
  std::vector<int> q1, q2, ents;
  std::vector<double> qv;
  std::vector<char> etype;
  for (int j = 0; j < n; ++j) {
    if (m.q[j] != 0) q1.push_back(j), q2.push_back(j), qv.push_back(2 * m.q[j]);
    if (m.kind[j] == 'I') ents.push_back(j), etype.push_back('I');
  }
  std::vector<char> settype;
  std::vector<int> setstart{0}, setcol;
  std::vector<double> refval;
  for (const Set &s : m.sets) {
    settype.push_back(s.type);
    setcol.insert(setcol.end(), s.cols.begin(), s.cols.end());
    refval.insert(refval.end(), s.ref.begin(), s.ref.end());
    setstart.push_back((int)setcol.size());
  }
  ASSERT_EQ(TRNSloadqglobal(p, "setorder", n, nrow, m.type.data(), m.rhs.data(), nullptr,
                            m.c.data(), start.data(), nullptr, idx.data(), val.data(),
                            lb.data(), m.ub.data(), (int)qv.size(), q1.data(), q2.data(),
                            qv.data(), (int)ents.size(), (int)m.sets.size(), etype.data(),
                            ents.data(), nullptr, settype.data(), setstart.data(),
                            setcol.data(), refval.data()),
            0);
  if (m.maximise) {
    ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  }
}

/* x0 in [0, 1], x1 >= 0, x2 in [0, 2]; the set of type 2 given as x0 (2),
 * x1 (7), x2 (6): in order x0, x2, x1, so x0 and x1 are never non-zero
 * together. Maximise x0 + 5 x1 - 3 x1^2: 25/12 at x1 = 5/6, not 1 + 25/12. */
Model continuous_case() {
  Model m;
  m.what = "continuous members, set x0 (2), x1 (7), x2 (6)";
  m.ub = {1, 1e20, 2};
  m.kind = {'C', 'C', 'C'};
  m.c = {1, 5, 0};
  m.q = {0, -3, 0};
  m.sets = {{'2', {0, 1, 2}, {2, 7, 6}}};
  m.maximise = true;
  return m;
}

Model random_model(std::mt19937 &g, int n) {
  auto pick = [&](int lo, int hi) { return lo + (int)(g() % (uint32_t)(hi - lo + 1)); };
  Model m;
  m.what = "random model " + std::to_string(n);
  int ncol = pick(3, 5);
  for (int j = 0; j < ncol; ++j) {
    m.ub.push_back(pick(1, 3));
    m.kind.push_back('I');
    m.c.push_back(pick(-4, 6));
    m.q.push_back(0);
  }
  std::vector<double> point(ncol);
  for (int j = 0; j < ncol; ++j) point[j] = pick(0, (int)m.ub[j]);
  for (int r = pick(1, 2); r > 0; --r) {
    std::vector<double> a(ncol);
    double act = 0;
    for (int j = 0; j < ncol; ++j) a[j] = pick(-2, 3), act += a[j] * point[j];
    m.a.push_back(a);
    m.type.push_back(pick(0, 1) ? 'L' : 'G');
    m.rhs.push_back(m.type.back() == 'L' ? act + pick(0, 2) : act - pick(0, 2));
  }
  for (int s = pick(1, 2); s > 0; --s) {
    Set set;
    set.type = pick(0, 2) ? '2' : '1';
    std::vector<int> cols(ncol);
    for (int j = 0; j < ncol; ++j) cols[j] = j;
    std::shuffle(cols.begin(), cols.end(), g);
    cols.resize(pick(3, ncol));
    std::sort(cols.begin(), cols.end());  /* by column, as a model gives them */
    std::vector<double> ref;
    for (int k = 1; k <= (int)cols.size(); ++k) ref.push_back(k * 10 + pick(0, 5));
    std::shuffle(ref.begin(), ref.end(), g);
    set.cols = cols, set.ref = ref;
    m.sets.push_back(set);
  }
  m.maximise = pick(0, 1) == 1;
  return m;
}

/* The random model with a definite separable quadratic objective (concave
 * when maximised), so that the search over QPs takes it. */
Model with_quadratic(Model m) {
  for (int j = 0; j < m.ncol(); ++j) m.q[j] = (m.maximise ? -1 : 1) * (1 + j % 2);
  m.what += ", quadratic";
  return m;
}

int leave_node_to_library(TRNSprob, void *, int *, int *, double *, double *, double *,
                          double *) {
  return 0;
}

class TrnsSetOrderTest : public TrnsTest {
 protected:
  /* MIP status, objective and point of a search (own: the own branch and bound) */
  void solve(const Model &m, bool own, int *status, double *obj, std::vector<double> *x) {
    TRNSprob q = nullptr;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
    load(q, m);
    if (own) {
      ASSERT_EQ(TRNSsetcbsolvenode(q, leave_node_to_library, nullptr), 0);
    }
    ASSERT_EQ(TRNSmipoptimize(q, ""), 0);
    TRNSgetintattrib(q, TRNS_MIPSTATUS, status);
    TRNSgetdblattrib(q, TRNS_MIPOBJVAL, obj);
    x->assign(m.ncol(), 0.0);
    if (*status == TRNS_MIP_OPTIMAL) TRNSgetmipsol(q, x->data(), nullptr);
    EXPECT_EQ(TRNSdestroyprob(q), 0);
  }
  void expect_enumerations_verdict(const Model &m, double opt, bool own) {
    SCOPED_TRACE(m.what + (own ? ", own branch and bound" : ""));
    int st = 0;
    double obj = 0;
    std::vector<double> x;
    solve(m, own, &st, &obj, &x);
    if (std::isnan(opt)) {
      EXPECT_EQ(st, TRNS_MIP_INFEAS);
      return;
    }
    ASSERT_EQ(st, TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(obj, opt, 1e-5 * std::max(1.0, std::fabs(opt)));
    for (double &v : x)
      if (std::fabs(v) <= 1e-6) v = 0;
    for (const Set &s : m.sets) EXPECT_TRUE(set_holds(s, x)) << "the set is broken";
  }
};

TEST_F(TrnsSetOrderTest, ContinuousMembersTakeTheReferenceOrder) {
  Model m = continuous_case();
  expect_enumerations_verdict(m, 25.0 / 12, false);
  m.c = {1, 1, 0};
  m.q = {0, 0, 0};
  m.a = {{0, 1, 0}};
  m.type = {'L'};
  m.rhs = {1.5};
  m.what += ", maximise x0 + x1 with x1 <= 1.5";
  for (bool own : {false, true}) expect_enumerations_verdict(m, 1.5, own);
}

TEST_F(TrnsSetOrderTest, RandomProblemsReachTheEnumerationsOptimumInEverySearch) {
  std::mt19937 g(1101);
  for (int n = 0; n < 40; ++n) {
    Model m = random_model(g, n);
    std::vector<double> x;
    double opt = enumerate(m, &x);
    expect_enumerations_verdict(m, opt, false);
    expect_enumerations_verdict(m, opt, true);
    Model qm = with_quadratic(m);
    expect_enumerations_verdict(qm, enumerate(qm, &x), false);
  }
}

TEST_F(TrnsSetOrderTest, AMipStartIsJudgedInTheReferenceOrder) {
  /* x0, x1, x2 in 0..1 with the set of type 2 given as x0 (1), x1 (3),
     x2 (2): x0 and x2 are neighbours, x0 and x1 are not */
  Model m;
  m.what = "start";
  m.ub = {1, 1, 1};
  m.kind = {'I', 'I', 'I'};
  m.c = {1, 1, 1};
  m.q = {0, 0, 0};
  m.sets = {{'2', {0, 1, 2}, {1, 3, 2}}};
  m.maximise = true;
  load(p, m);
  int status = -1;
  double neighbours[3] = {1, 0, 1}, apart[3] = {1, 1, 0};
  ASSERT_EQ(TRNSloadmipsol(p, apart, &status), 0);
  EXPECT_EQ(status, 1) << "x0 and x1 are no neighbours";
  ASSERT_EQ(TRNSloadmipsol(p, neighbours, &status), 0);
  EXPECT_EQ(status, 0);
}

}  // namespace trns_setorder_test
