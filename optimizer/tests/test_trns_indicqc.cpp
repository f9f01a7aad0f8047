/* Indicator rows beside quadratic rows: the search must hold an indicator
 * row only while its binary is on, as it does without quadratic rows,
 * and reach the optimum an enumeration of every integer point finds. The
 * table: rows that cannot hold anywhere in the box (their binary must
 * stay off, or on for sense -1), an equality row split into its sides,
 * and random small problems made with a fixed seed: three integer columns
 * in small boxes, two binaries, a convex quadratic row over the integers,
 * indicator rows of both senses and of every type (half of the
 * inequalities shifted off their boundary by 1e-5, as a logical
 * constraint's failure side is), a linear objective minimised or
 * maximised. An indicator on a row with quadratic terms,
 * which the rewritten search has no form for, is refused. */
#include "test_paths.h"
#include "trns_test_util.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

/* a namespace of its own: the test files of a unit share one */
namespace trns_indicqc_test {

const int kInts = 3, kBins = 2, kCols = kInts + kBins;

/* a.x type rhs over the integer columns while binary b is 1 (sense 1) or 0 */
struct IndRow {
  double a[kInts];
  char type;
  double rhs;
  int b, sense;
};

/* Integers x1..x3 in [lb, ub], binaries b1, b2; the quadratic row
 * sum d_j x_j^2 + 2 c x_i x_k + l.x <= qrhs; the indicator rows; the
 * objective cost.(x, b). */
struct Model {
  std::string what;
  double lb[kInts], ub[kInts];
  double d[kInts], l[kInts];
  int ci = 0, ck = 1;
  double c = 0, qrhs = 0;
  std::vector<IndRow> ind;
  double cost[kCols];
  bool maximise = false;
};

bool holds(char type, double act, double rhs) {
  return type == 'L' ? act <= rhs + 1e-9 : type == 'G' ? act >= rhs - 1e-9
                                                       : std::fabs(act - rhs) <= 1e-9;
}

double qrow_activity(const Model &m, const double *x) {
  double v = 2 * m.c * x[m.ci] * x[m.ck];
  for (int j = 0; j < kInts; ++j) v += m.d[j] * x[j] * x[j] + m.l[j] * x[j];
  return v;
}

bool feasible(const Model &m, const double *v) {
  if (!holds('L', qrow_activity(m, v), m.qrhs)) return false;
  for (const IndRow &r : m.ind) {
    if ((r.sense > 0) != (v[kInts + r.b] == 1)) continue;
    double act = 0;
    for (int j = 0; j < kInts; ++j) act += r.a[j] * v[j];
    if (!holds(r.type, act, r.rhs)) return false;
  }
  return true;
}

/* The best objective over every integer point; NAN when none is feasible. */
double enumerate(const Model &m) {
  double best = NAN;
  double v[kCols];
  for (v[0] = m.lb[0]; v[0] <= m.ub[0]; ++v[0])
    for (v[1] = m.lb[1]; v[1] <= m.ub[1]; ++v[1])
      for (v[2] = m.lb[2]; v[2] <= m.ub[2]; ++v[2])
        for (int code = 0; code < (1 << kBins); ++code) {
          for (int k = 0; k < kBins; ++k) v[kInts + k] = (code >> k) & 1;
          if (!feasible(m, v)) continue;
          double f = 0;
          for (int j = 0; j < kCols; ++j) f += m.cost[j] * v[j];
          if (std::isnan(best) || (m.maximise ? f > best : f < best)) best = f;
        }
  return best;
}

/* Loads the model: the indicator rows first, the quadratic row last;
 * quad_indicator puts an indicator on the quadratic row too. */
void load(TRNSprob p, const Model &m, bool quad_indicator = false) {
  int nind = (int)m.ind.size(), nrow = nind + 1;
  std::vector<char> type;
  std::vector<double> rhs;
  std::vector<std::vector<double>> dense;
  for (const IndRow &r : m.ind) {
    dense.push_back(std::vector<double>(r.a, r.a + kInts));
    dense.back().resize(kCols, 0.0);
    type.push_back(r.type);
    rhs.push_back(r.rhs);
  }
  dense.push_back(std::vector<double>(m.l, m.l + kInts));
  dense.back().resize(kCols, 0.0);
  type.push_back('L');
  rhs.push_back(m.qrhs);
  std::vector<int> start{0}, idx;
  std::vector<double> val, lb(kCols, 0.0), ub(kCols, 1.0);
  for (int j = 0; j < kCols; ++j) {
    for (int r = 0; r < nrow; ++r)
      if (dense[r][j] != 0) idx.push_back(r), val.push_back(dense[r][j]);
    start.push_back((int)idx.size());
  }
  for (int j = 0; j < kInts; ++j) lb[j] = m.lb[j], ub[j] = m.ub[j];
  std::vector<int> q1, q2;
  std::vector<double> qv;
  for (int j = 0; j < kInts; ++j)
    if (m.d[j] != 0) q1.push_back(j), q2.push_back(j), qv.push_back(m.d[j]);
  if (m.c != 0) q1.push_back(m.ci), q2.push_back(m.ck), qv.push_back(m.c);
  int qrows[1] = {nind}, nterms[1] = {(int)qv.size()};
  std::vector<char> etype;
  std::vector<int> ecol;
  for (int j = 0; j < kCols; ++j) ecol.push_back(j), etype.push_back(j < kInts ? 'I' : 'B');
  ASSERT_EQ(TRNSloadqcqpglobal(p, "indicqc", kCols, nrow, type.data(), rhs.data(), nullptr,
                               m.cost, start.data(), nullptr, idx.data(), val.data(),
                               lb.data(), ub.data(), 0, nullptr, nullptr, nullptr, 1, qrows,
                               nterms, q1.data(), q2.data(), qv.data(), kCols, 0,
                               etype.data(), ecol.data(), nullptr, nullptr, nullptr, nullptr,
                               nullptr),
            0);
  if (m.maximise) {
    ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  }
  std::vector<int> rows, cols, senses;
  for (int k = 0; k < nind; ++k) {
    rows.push_back(k);
    cols.push_back(kInts + m.ind[k].b);
    senses.push_back(m.ind[k].sense);
  }
  if (quad_indicator) rows.push_back(nind), cols.push_back(kInts), senses.push_back(1);
  ASSERT_EQ(TRNSsetindicators(p, (int)rows.size(), rows.data(), cols.data(), senses.data()), 0);
}

/* x in [0, 3]^3, x1^2 + x2^2 + x3^2 <= 12, maximise x1 + x2 + x3 + b1 + b2 */
Model base(const std::string &what) {
  Model m;
  m.what = what;
  for (int j = 0; j < kInts; ++j) m.lb[j] = 0, m.ub[j] = 3, m.d[j] = 1, m.l[j] = 0;
  m.qrhs = 12;
  for (double &c : m.cost) c = 1;
  m.maximise = true;
  return m;
}

/* Rows that fail somewhere or everywhere in the box, each with its optimum. */
std::vector<std::pair<Model, double>> hand_cases() {
  std::vector<std::pair<Model, double>> out;
  Model m = base("b1 = 1 holds x1 >= 5, which nothing meets: b1 stays 0");
  m.ind = {{{1, 0, 0}, 'G', 5, 0, 1}};
  out.push_back({m, 2 + 2 + 2 + 1});
  m = base("b1 = 0 holds x1 >= 5: b1 is 1");
  m.ind = {{{1, 0, 0}, 'G', 5, 0, -1}};
  out.push_back({m, 8});
  m = base("b2 = 1 holds x1 + x2 = 7, beyond the box: b2 stays 0");
  m.ind = {{{1, 1, 0}, 'E', 7, 1, 1}};
  out.push_back({m, 7});
  m = base("b1 = 1 holds x1 + x2 + x3 <= 2: b1 costs 3 of the sum, b1 stays 0");
  m.ind = {{{1, 1, 1}, 'L', 2, 0, 1}};
  out.push_back({m, 7});
  m = base("both binaries force rows that cannot hold together with the quadratic row");
  m.ind = {{{1, 1, 0}, 'G', 5, 0, 1}, {{0, 0, 1}, 'G', 3, 1, 1}};
  /* x1 + x2 >= 5 needs (2, 3) or (3, 2), leaving x3 <= 1 below 12 - 13 < 0:
     not with b1; x3 = 3 leaves x1^2 + x2^2 <= 3: (1, 1) */
  out.push_back({m, 6});
  return out;
}

Model random_model(std::mt19937 &g, int n) {
  auto pick = [&](int lo, int hi) { return lo + (int)(g() % (uint32_t)(hi - lo + 1)); };
  Model m;
  m.what = "random model " + std::to_string(n);
  for (int j = 0; j < kInts; ++j) {
    m.lb[j] = -pick(0, 2);
    m.ub[j] = m.lb[j] + pick(1, 4);
    m.d[j] = pick(1, 3);
    m.l[j] = pick(-3, 3);
  }
  m.ci = pick(0, kInts - 1);
  m.ck = (m.ci + pick(1, kInts - 1)) % kInts;
  /* |c| < sqrt(d_i d_k) keeps the row's form definite */
  int lim = (int)std::floor(std::sqrt(m.d[m.ci] * m.d[m.ck]) - 1e-9);
  m.c = pick(-lim, lim);
  double mid[kInts];
  for (int j = 0; j < kInts; ++j) mid[j] = std::round((m.lb[j] + m.ub[j]) / 2);
  m.qrhs = qrow_activity(m, mid) + pick(0, 6);
  int nind = pick(1, 3);
  for (int k = 0; k < nind; ++k) {
    IndRow r;
    for (double &a : r.a) a = pick(-2, 2);
    if (r.a[0] == 0 && r.a[1] == 0 && r.a[2] == 0) r.a[pick(0, kInts - 1)] = 1;
    r.type = "LGE"[pick(0, 2)];
    double lo = 0, hi = 0;
    for (int j = 0; j < kInts; ++j) {
      lo += std::min(r.a[j] * m.lb[j], r.a[j] * m.ub[j]);
      hi += std::max(r.a[j] * m.lb[j], r.a[j] * m.ub[j]);
    }
    /* one row in five beyond the box's activities: it cannot hold */
    r.rhs = pick(0, 4) == 0 ? (r.type == 'G' ? hi + 1 : lo - 1) : pick((int)lo, (int)hi);
    /* half of the others exclude their boundary, as the failure side of
       a logical constraint does */
    if (r.type != 'E' && pick(0, 1)) r.rhs += r.type == 'L' ? -1e-5 : 1e-5;
    r.b = pick(0, kBins - 1);
    r.sense = pick(0, 1) ? 1 : -1;
    m.ind.push_back(r);
  }
  for (double &c : m.cost) c = pick(-4, 4);
  m.maximise = pick(0, 1) == 1;
  return m;
}

class TrnsIndicQcTest : public TrnsTest {
 protected:
  /* MIP status and objective of a search of m */
  void solve(const Model &m, int *status, double *obj) {
    TRNSprob q = nullptr;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
    load(q, m);
    ASSERT_EQ(TRNSmipoptimize(q, ""), 0);
    TRNSgetintattrib(q, TRNS_MIPSTATUS, status);
    TRNSgetdblattrib(q, TRNS_MIPOBJVAL, obj);
    EXPECT_EQ(TRNSdestroyprob(q), 0);
  }
  void expect_enumerations_verdict(const Model &m, double opt) {
    SCOPED_TRACE(m.what);
    int st = 0;
    double obj = 0;
    solve(m, &st, &obj);
    if (std::isnan(opt)) {
      EXPECT_EQ(st, TRNS_MIP_INFEAS);
      return;
    }
    EXPECT_EQ(st, TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(obj, opt, 1e-5 * std::max(1.0, std::fabs(opt)));
  }
};

TEST_F(TrnsIndicQcTest, IndicatorRowsHoldOnlyWhileTheirBinaryIsOn) {
  for (const auto &c : hand_cases()) {
    ASSERT_DOUBLE_EQ(enumerate(c.first), c.second) << c.first.what;
    expect_enumerations_verdict(c.first, c.second);
  }
}

TEST_F(TrnsIndicQcTest, RandomProblemsReachTheEnumerationsOptimum) {
  std::mt19937 g(2027);
  for (int n = 0; n < 60; ++n) {
    Model m = random_model(g, n);
    expect_enumerations_verdict(m, enumerate(m));
  }
}

/* A logical model beside a quadratic row, as the optimizer module hands
 * it over (x1 binary, x2 in 0..3, x3 in -2..4 integer, rows
 * 3 x1 + x2 + 3 x3 >= -2, -2 x1 + x2 >= 0, -2 x2 - 3 x3 = 0,
 * 3 x1 - 3 x1^2 - 3 x3^2 >= -1, xor(x1 - 2 x3 = 0, 3 x1 + 2 x2 - 3 x3 = 0);
 * the differential tester's model mixed 103877), which no integer point
 * meets. The search rounded a relaxation integral within its tolerance
 * and took it, though the rounded point broke the failure side of an
 * equality (shifted by 1e-5): the answer was "no solution found", with
 * one solution counted and refused, where the problem is infeasible. */
TEST_F(TrnsIndicQcTest, ARoundedPointThatBreaksARowIsNeverTaken) {
  std::string file = std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/logic_qcrow.state";
  ASSERT_EQ(TRNSrestore(p, file.c_str(), ""), 0) << lasterror();
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_INFEAS);
  EXPECT_EQ(intattr(TRNS_MIPSOLS), 0);
}

TEST_F(TrnsIndicQcTest, AnIndicatorOnAQuadraticRowIsRefused) {
  Model m = base("an indicator on the quadratic row");
  m.ind = {{{1, 0, 0}, 'G', 1, 0, 1}};
  load(p, m, true);
  EXPECT_NE(TRNSmipoptimize(p, ""), 0);
  EXPECT_NE(lasterror().find("quadratic"), std::string::npos) << lasterror();
}

}  // namespace trns_indicqc_test
