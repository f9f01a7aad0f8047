/* steps_fixture.cpp: the fixture of steps_fixture.h. */
#include "steps_fixture.h"

static void st_record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0 || !text) return;
  ((std::vector<std::string> *)data)->push_back(std::string(text, (size_t)len));
}

void StepsTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

void StepsTest::TearDown() {
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

void StepsTest::make(const std::vector<StCol> &cols, const char *rowtypes,
                     const std::vector<StEntry> &e, const std::vector<double> &rhs_in,
                     const std::vector<StEntry> &qobj) {
  int n = (int)cols.size(), m = (int)std::string(rowtypes).size();
  std::vector<int> start, rows;
  std::vector<double> vals, obj, lb, ub, rhs(rhs_in), range((size_t)m, 0.0);
  rhs.resize((size_t)m, 1.0);
  for (int j = 0; j < n; ++j) {
    start.push_back((int)rows.size());
    for (auto &t : e)
      if (std::get<1>(t) == j) rows.push_back(std::get<0>(t)), vals.push_back(std::get<2>(t));
    obj.push_back(cols[(size_t)j].obj);
    lb.push_back(cols[(size_t)j].lb);
    ub.push_back(cols[(size_t)j].ub);
  }
  start.push_back((int)rows.size());
  ASSERT_EQ(TRNScreateprob(&o), 0);
  if (qobj.empty()) {
    ASSERT_EQ(TRNSloadlp(o, "st", n, m, rowtypes, rhs.data(), range.data(), obj.data(),
                         start.data(), nullptr, rows.data(), vals.data(), lb.data(), ub.data()),
              0);
  } else {
    std::vector<int> q1, q2;
    std::vector<double> qv;
    for (auto &t : qobj) q1.push_back(std::get<0>(t)), q2.push_back(std::get<1>(t)), qv.push_back(std::get<2>(t));
    ASSERT_EQ(TRNSloadqp(o, "st", n, m, rowtypes, rhs.data(), range.data(), obj.data(),
                         start.data(), nullptr, rows.data(), vals.data(), lb.data(), ub.data(),
                         (int)qv.size(), q1.data(), q2.data(), qv.data()),
              0);
  }
  std::string buf;
  for (int j = 0; j < n; ++j) buf += "x" + std::to_string(j + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, buf.data(), 0, n - 1), 0);
  buf.clear();
  for (int r = 0; r < m; ++r) buf += "r" + std::to_string(r + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 1, buf.data(), 0, m - 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, st_record, &msgs), 0);
}

int StepsTest::coef(int row, int col, const char *text) {
  return TSLPchgccoef(p, row, col, nullptr, text);
}

void StepsTest::set_var(int col, double iv, double sb) {
  EXPECT_EQ(TSLPchgvar(p, col, nullptr, sb ? &sb : nullptr, nullptr, nullptr, nullptr, &iv,
                       nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
}

slp_var &StepsTest::var(int col) {
  slp_var *v = slp_var_of(p, col);
  static slp_var none;
  EXPECT_NE(v, nullptr) << "column " << col << " is no SLP variable";
  return v ? *v : none;
}

int StepsTest::ncols() {
  int n = 0;
  TRNSgetintattrib(o, 1018, &n);
  return n;
}

int StepsTest::nrows() {
  int n = 0;
  TRNSgetintattrib(o, 1001, &n);
  return n;
}

double StepsTest::lb(int c0) {
  double v = 0;
  TRNSgetlb(o, &v, c0, c0);
  return v;
}

double StepsTest::ub(int c0) {
  double v = 0;
  TRNSgetub(o, &v, c0, c0);
  return v;
}

static std::string st_name(TRNSprob o, int type, int i) {
  char buf[600] = {0};
  int len = 0;
  TRNSgetnames(o, type, buf, (int)sizeof buf - 1, &len, i, i);
  return buf;
}

StPicture StepsTest::picture() {
  StPicture s;
  int n = ncols(), m = nrows();
  s.lb.resize((size_t)n);
  s.ub.resize((size_t)n);
  s.obj.resize((size_t)n);
  s.rhs.resize((size_t)m);
  std::vector<char> t((size_t)m + 1, 0);
  if (n) {
    TRNSgetlb(o, s.lb.data(), 0, n - 1);
    TRNSgetub(o, s.ub.data(), 0, n - 1);
    TRNSgetobj(o, s.obj.data(), 0, n - 1);
  }
  if (m) {
    TRNSgetrhs(o, s.rhs.data(), 0, m - 1);
    TRNSgetrowtype(o, t.data(), 0, m - 1);
  }
  s.types.assign(t.data(), (size_t)m);
  for (int j = 0; j < n; ++j) s.cnames.push_back(st_name(o, 2, j));
  for (int r = 0; r < m; ++r) s.rnames.push_back(st_name(o, 1, r));
  for (int j = 0; j < n; ++j) {
    int start[2], nz = 0;
    TRNSgetcols(o, start, nullptr, nullptr, 0, &nz, j, j);
    std::vector<int> rows((size_t)nz + 1);
    std::vector<double> vals((size_t)nz + 1);
    TRNSgetcols(o, start, rows.data(), vals.data(), nz, &nz, j, j);
    for (int k = 0; k < nz; ++k)
      if (vals[(size_t)k] != 0) s.matrix.emplace_back(rows[(size_t)k], j, vals[(size_t)k]);
  }
  int nq = 0;
  if (!TRNSgetqrowqmatrixtriplets(o, -1, &nq, nullptr, nullptr, nullptr) && nq > 0) {
    std::vector<int> a((size_t)nq), b((size_t)nq);
    std::vector<double> v((size_t)nq);
    TRNSgetqrowqmatrixtriplets(o, -1, &nq, a.data(), b.data(), v.data());
    for (int k = 0; k < nq; ++k) s.qobj.emplace_back(a[(size_t)k], b[(size_t)k], v[(size_t)k]);
  }
  return s;
}

int StepsTest::said(const std::string &part) const {
  int n = 0;
  for (auto &m : msgs) n += m.find(part) != std::string::npos;
  return n;
}
