/* guards_test_util.cpp: the fixture of guards_test_util.h. */
#include "guards_test_util.h"

#include <cstdlib>
#include <unistd.h>

static void guards_record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<std::string> *)data)->push_back(std::string(text, (size_t)len));
}

void GuardsTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

void GuardsTest::TearDown() {
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

void GuardsTest::make(int ncols, int nrows, const char *types) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  std::vector<int> start, rows;
  std::vector<double> vals, obj((size_t)ncols, 1.0), rhs((size_t)nrows, 10.0);
  for (int j = 0; j < ncols; ++j) {
    start.push_back((int)rows.size());
    for (int r = 0; r < nrows; ++r) {
      rows.push_back(r);
      vals.push_back(1.0 + j);
    }
  }
  start.push_back((int)rows.size());
  std::string t = types ? types : std::string((size_t)nrows, 'L');
  ASSERT_EQ(TRNSloadlp(o, "g", ncols, nrows, t.c_str(), rhs.data(), nullptr, obj.data(),
                       start.data(), nullptr, rows.data(), vals.data(), nullptr, nullptr),
            0);
  std::string cn, rn;
  for (int j = 1; j <= ncols; ++j) cn += "x" + std::to_string(j) + '\0';
  for (int r = 1; r <= nrows; ++r) rn += "r" + std::to_string(r) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, cn.data(), 0, ncols - 1), 0);
  ASSERT_EQ(TRNSaddnames(o, 1, rn.data(), 0, nrows - 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, guards_record, &msgs), 0);
}

void GuardsTest::vars(const std::vector<int> &cols, const std::vector<int> &drows) {
  ASSERT_EQ(TSLPloadvars(p, (int)cols.size(), cols.data(), nullptr, drows.data(), nullptr,
                         nullptr, nullptr, nullptr),
            0);
}

void GuardsTest::coef(int row, int col, const char *text) {
  double one = 1;
  ASSERT_EQ(TSLPchgccoef(p, row, col, &one, text), 0) << text;
}

std::string GuardsTest::coef_text(int row, int col) {
  char buf[512] = "";
  double f = 0;
  if (TSLPgetccoef(p, row, col, &f, buf, sizeof buf)) return "";
  return buf;
}

static void guards_parse(TSLPprob p, const char *text, std::vector<int> &t,
                         std::vector<double> &v) {
  t.assign(256, 0);
  v.assign(256, 0.0);
  int n = 0;
  ASSERT_EQ(TSLPparsecformula(p, text, &n, t.data(), v.data()), 0) << text;
}

void GuardsTest::ivf(int col, const char *text) {
  std::vector<int> t;
  std::vector<double> v;
  guards_parse(p, text, t, v);
  int start = 0;
  ASSERT_EQ(TSLPaddivfs(p, 1, &col, &start, 1, t.data(), v.data()), 0) << text;
}

void GuardsTest::dc(int row, int delay, const char *cond) {
  std::vector<int> t;
  std::vector<double> v;
  guards_parse(p, cond, t, v);
  int start = 0;
  ASSERT_EQ(TSLPadddcs(p, 1, &row, &delay, &start, 1, t.data(), v.data()), 0) << cond;
}

std::string GuardsTest::trns_error() {
  char buf[512] = "";
  TRNSgetlasterror(o, buf, sizeof buf);
  return buf;
}

int GuardsTest::attr(int code) {
  int v = -12345;
  EXPECT_EQ(TSLPgetintattrib(p, code, &v), 0) << code;
  return v;
}

int GuardsTest::count(const std::string &part) const {
  int n = 0;
  for (auto &m : msgs)
    if (m.find(part) != std::string::npos) ++n;
  return n;
}

std::string guards_temp_path(const char *name) {
  const char *dir = getenv("TMPDIR");
  std::string d = dir && *dir ? dir : "/tmp";
  return d + "/tslpguards_" + std::to_string(getpid()) + "_" + name;
}
