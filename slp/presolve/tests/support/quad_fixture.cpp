/* quad_fixture.cpp: the fixture of quad_fixture.h. */
#include "quad_fixture.h"

#include "../../../coef/coef.h"

// Turns a dense problem description into an optimizer problem, wraps that in an SLP problem and
// evaluates the pieces of both at chosen points. The load step creates the two handles, so it must
// come after set-up and before formulas are stored or anything is evaluated. Messages arrive
// through a callback into one shared list, which the search and log helpers read.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
}

void QuadTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  msgs.clear();
}

void QuadTest::TearDown() {
  // The SLP problem was created on top of the optimizer problem, so it goes first; either handle
  // is still null if loading never got that far.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  p = nullptr;
  o = nullptr;
  TSLPfree();
  TRNSfree();
}

void QuadTest::load(const quad_problem &d) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, 8035, 0);
  // Converts row-major dense data to column-wise sparse form. With n = m = 2, dense {1, 0, 3, 4}
  // gives start {0, 2, 3}, rows {0, 1, 1} and vals {1, 3, 4}.
  std::vector<int> start{0}, rows;
  std::vector<double> vals;
  for (int j = 0; j < d.n; ++j) {
    for (int r = 0; r < d.m; ++r)
      if (d.dense[(size_t)(r * d.n + j)] != 0) {
        rows.push_back(r);
        vals.push_back(d.dense[(size_t)(r * d.n + j)]);
      }
    start.push_back((int)rows.size());
  }
  std::vector<double> obj = d.obj;
  if (obj.empty()) obj.assign((size_t)d.n, 0.0);
  std::vector<int> q1, q2, qcrows, qcn, qc1, qc2;
  std::vector<double> qv, qcv;
  for (const quad_term &t : d.q)
    if (t.row < 0) q1.push_back(t.c1), q2.push_back(t.c2), qv.push_back(t.v);
  // Groups terms by row, since the loader takes each quadratic row once with a count and expects
  // its triplets to be contiguous.
  std::map<int, std::vector<quad_term>> byrow;
  for (const quad_term &t : d.q)
    if (t.row >= 0) byrow[t.row].push_back(t);
  for (auto &r : byrow) {
    qcrows.push_back(r.first);
    qcn.push_back((int)r.second.size());
    for (auto &t : r.second) qc1.push_back(t.c1), qc2.push_back(t.c2), qcv.push_back(t.v);
  }
  ASSERT_EQ(TRNSloadqcqp(o, "quad", d.n, d.m, d.types.c_str(), d.rhs.data(), nullptr, obj.data(),
                         start.data(), nullptr, rows.data(), vals.data(), d.lb.data(), d.ub.data(),
                         (int)qv.size(), q1.data(), q2.data(), qv.data(), (int)qcrows.size(),
                         qcrows.data(), qcn.data(), qc1.data(), qc2.data(), qcv.data()),
            0);
  std::string names;
  // Names are packed back to back, each closed by its own zero byte.
  for (int j = 0; j < d.n; ++j) names += "x" + std::to_string(j + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, d.n - 1), 0);
  names.clear();
  for (int r = 0; r < d.m; ++r) names += "r" + std::to_string(r + 1) + '\0';
  // Without rows the range would be 0 to -1.
  if (d.m > 0) {
    ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, d.m - 1), 0);
  }
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  // The callback keeps a pointer to msgs, so the list must outlive p.
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  ASSERT_EQ(slp_sync_dimensions(p), 0);
}

void QuadTest::formula(int row, int col, const std::string &text) {
  ASSERT_EQ(TSLPchgccoef(p, row, col, nullptr, text.c_str()), 0) << text;
}

int QuadTest::said(const std::string &part) const {
  int k = 0;
  // Counts messages, not occurrences: a text holding the part twice adds one.
  for (auto &m : msgs) k += m.first.find(part) != std::string::npos;
  return k;
}

std::string QuadTest::log() const {
  std::string s;
  for (auto &m : msgs) s += m.first + "\n";
  return s;
}

double QuadTest::quadratic_at(int row, const std::vector<double> &x) {
  int nz = 0;
  // The first call only fetches the count that sizes the arrays.
  EXPECT_EQ(TRNSgetqrowqmatrixtriplets(o, row, &nz, nullptr, nullptr, nullptr), 0);
  std::vector<int> a((size_t)nz + 1), b((size_t)nz + 1);
  std::vector<double> v((size_t)nz + 1);
  EXPECT_EQ(TRNSgetqrowqmatrixtriplets(o, row, &nz, a.data(), b.data(), v.data()), 0);
  double s = 0;
  // An off-diagonal triplet stands for two symmetric entries: v = 3 at x = (2, 5) adds 60.
  for (int k = 0; k < nz; ++k)
    s += (a[(size_t)k] == b[(size_t)k] ? 1 : 2) * v[(size_t)k] * x[(size_t)a[(size_t)k]] *
         x[(size_t)b[(size_t)k]];
  return s;
}

double QuadTest::objective_at(const std::vector<double> &point) {
  int n = ncols();
  std::vector<double> c((size_t)n);
  EXPECT_EQ(TRNSgetobj(o, c.data(), 0, n - 1), 0);
  /* the columns beyond the point as formula_at gives them: the "=" column
   * 1, the others 0 */
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  std::vector<double> x((size_t)n);
  for (int j = 0; j < n; ++j)
    x[(size_t)j] = j + 1 == eq ? 1.0 : (size_t)j < point.size() ? point[(size_t)j] : 0.0;
  double s = quadratic_at(-1, x), rhs = 0;
  for (int j = 0; j < n; ++j) s += c[(size_t)j] * x[(size_t)j];
  EXPECT_EQ(TRNSgetdblattrib(o, 2005, &rhs), 0);
  return s - rhs;
}

double QuadTest::formula_at(int row, int col, const std::vector<double> &x) {
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  // Overwrites the column values stored in p, and they stay after the call.
  for (int j = 1; j <= slp_ncols(p); ++j)
    c[j].value = j == eq ? 1.0 : (size_t)j <= x.size() ? x[(size_t)j - 1] : 0.0;
  double v = 0;
  EXPECT_EQ(slp_evaluatecoef(p, row, col, &v), 0);
  return v;
}

int QuadTest::ncols() {
  int n = 0;
  EXPECT_EQ(TRNSgetintattrib(o, 1018, &n), 0);
  return n;
}

char QuadTest::rowtype(int row) {
  char t = 0;
  EXPECT_EQ(TRNSgetrowtype(o, &t, row, row), 0);
  return t;
}
