/* minlp_fixture.cpp: the fixture and the brute-force oracle of
 * minlp_fixture.h. */
#include "minlp_fixture.h"

#include <cmath>
#include <cstdlib>

static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
  if (getenv("MINLP_TRACE")) fprintf(stderr, "%.*s\n", len, text);
}

void MinlpTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  msgs.clear();
}

void MinlpTest::drop() {
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  p = nullptr;
  o = nullptr;
}

void MinlpTest::TearDown() {
  drop();
  TSLPfree();
  TRNSfree();
}

void MinlpTest::build(const minlp_case &q, bool continuous, const std::vector<double> *lbx,
                      const std::vector<double> *ubx) {
  drop();
  msgs.clear();
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, 8035, 0);
  int n = q.n + 1, m = (int)q.rows.size();
  std::vector<double> obj((size_t)n, 0.0), lb = lbx ? *lbx : q.lb, ub = ubx ? *ubx : q.ub, rhs;
  obj[(size_t)q.n] = 1;
  lb.push_back(-1e20);
  ub.push_back(1e20);
  std::string types;
  for (auto &r : q.rows) types += r.type, rhs.push_back(r.rhs);
  std::vector<int> start, idx, entcol;
  std::vector<double> val;
  std::string enttype;
  for (int j = 0; j < n; ++j) {
    start.push_back((int)idx.size());
    for (int i = 0; i < m; ++i) {
      const minlp_row &r = q.rows[(size_t)i];
      double a = j < q.n ? (j < (int)r.a.size() ? r.a[(size_t)j] : 0) : (i == q.objrow ? 1 : 0);
      if (a != 0) idx.push_back(i), val.push_back(a);
    }
    if (!continuous && j < q.n && q.types[(size_t)j] != 'C')
      enttype += q.types[(size_t)j], entcol.push_back(j);
  }
  start.push_back((int)idx.size());
  ASSERT_EQ(TRNSloadglobal(o, q.name, n, m, types.c_str(), rhs.data(), nullptr, obj.data(),
                           start.data(), nullptr, idx.data(), val.data(), lb.data(), ub.data(),
                           (int)entcol.size(), 0, enttype.c_str(), entcol.data(), nullptr, nullptr,
                           nullptr, nullptr, nullptr), 0);
  std::string names;
  for (int j = 0; j < q.n; ++j) names += "x" + std::to_string(j + 1) + '\0';
  names += std::string("obj") + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, n - 1), 0);
  names.clear();
  for (int r = 0; r < m; ++r) names += "r" + std::to_string(r + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, m - 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  int eq = -1;
  ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
  for (int i = 0; i < m; ++i)
    if (q.rows[(size_t)i].f) ASSERT_EQ(TSLPchgccoef(p, i, eq, nullptr, q.rows[(size_t)i].f), 0);
  for (int j = 0; j < q.n && !q.x0.empty(); ++j) {
    double x0 = std::min(ub[(size_t)j], std::max(lb[(size_t)j], q.x0[(size_t)j]));
    ASSERT_EQ(TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, &x0, nullptr, nullptr,
                         nullptr, nullptr, nullptr), 0);
  }
  tight();
}

void MinlpTest::tight() {
  for (int code = 12124; code <= 12132; ++code) TSLPsetdblcontrol(p, code, 1e-8);
  TRNSsetdblcontrol(o, 7003, 1e-9);
  TRNSsetdblcontrol(o, 7006, 1e-9);
  slp_ic(p, MN_ITERLIMIT) = 500;
}

int MinlpTest::solve(int sense, const char *flags) {
  return sense > 0 ? TSLPminim(p, flags) : TSLPmaxim(p, flags);
}

double MinlpTest::column(int j) {
  const slp_col *c = slp_items<slp_col>(p, A_COLS);
  return c[j + 1].value;
}

std::string MinlpTest::log() const {
  std::string all;
  for (auto &m : msgs) all += m.first + "\n";
  return all;
}

double MinlpTest::brute_force(const minlp_case &q, std::vector<double> *best) {
  std::vector<int> ints;
  for (int j = 0; j < q.n; ++j)
    if (q.types[(size_t)j] != 'C') ints.push_back(j);
  std::vector<double> lb = q.lb, ub = q.ub, v(ints.size());
  for (size_t k = 0; k < ints.size(); ++k) v[k] = std::ceil(q.lb[(size_t)ints[k]]);
  double top = NAN;
  for (;;) {
    for (size_t k = 0; k < ints.size(); ++k) lb[(size_t)ints[k]] = ub[(size_t)ints[k]] = v[k];
    build(q, true, &lb, &ub);
    if (solve(q.sense, nullptr) == 0) {
      int nlp = 0;
      TSLPgetintattrib(p, TSLP_NLPSTATUS, &nlp);
      double f = objective(q);
      if ((nlp == 1 || nlp == 2) && (std::isnan(top) || q.sense * f < q.sense * top)) {
        top = f;
        if (best) *best = v;
      }
    }
    size_t k = 0;
    for (; k < ints.size(); ++k) {
      if (v[k] + 1 <= q.ub[(size_t)ints[k]] + 1e-9) {
        ++v[k];
        break;
      }
      v[k] = std::ceil(q.lb[(size_t)ints[k]]);
    }
    if (k == ints.size()) break;
  }
  drop();
  return top;
}
