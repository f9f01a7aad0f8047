/* presolve_fixture.cpp: the fixture of presolve_fixture.h. */
#include "presolve_fixture.h"

#include "../../../coef/coef.h"

// The fixture starts both libraries for a test, builds a named linear problem, attaches formulas
// to it and computes interval bounds of them. A test calls load first, then formula, whose result
// is the token start that bounds takes. Messages gathered by the callback here are what said and
// log search, and TearDown releases everything in reverse order.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  // Such a call stores nothing, and its text and length are not read.
  if (type < 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
}

void PresolveTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  msgs.clear();
}

void PresolveTest::TearDown() {
  // A fatal assertion in load can leave p set with the stack not yet registered, hence the
  // separate flag.
  if (p && registered) slp_cbstack_drop(p, &stack);
  registered = false;
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  p = nullptr;
  o = nullptr;
  TSLPfree();
  TRNSfree();
}

void PresolveTest::load(int n, int m, const char *types, std::vector<double> rhs,
                        std::vector<double> dense, std::vector<double> lb, std::vector<double> ub,
                        std::vector<double> range, std::vector<double> obj) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, 8035, 0);
  std::vector<int> start{0}, rows;
  std::vector<double> vals;
  // Turns the row-by-row dense matrix into column-wise sparse form: with n = m = 2, dense {1, 0,
  // 2, 3} gives start {0, 2, 3}, rows {0, 1, 1} and vals {1, 2, 3}.
  for (int j = 0; j < n; ++j) {
    for (int r = 0; r < m; ++r)
      if (dense[(size_t)(r * n + j)] != 0) {
        rows.push_back(r);
        vals.push_back(dense[(size_t)(r * n + j)]);
      }
    start.push_back((int)rows.size());
  }
  if (obj.empty()) obj.assign((size_t)n, 0.0);
  ASSERT_EQ(TRNSloadlp(o, "presolve", n, m, types, rhs.data(),
                       range.empty() ? nullptr : range.data(), obj.data(), start.data(), nullptr,
                       rows.data(), vals.data(), lb.data(), ub.data()),
            0);
  std::string names;
  // The names lie end to end in one buffer, each closed by its own zero byte.
  for (int j = 0; j < n; ++j) names += "x" + std::to_string(j + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, n - 1), 0);
  names.clear();
  for (int r = 0; r < m; ++r) names += "r" + std::to_string(r + 1) + '\0';
  // Without rows the last index would be -1, so the call is left out.
  if (m > 0) {
    ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, m - 1), 0);
  }
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  ASSERT_EQ(slp_sync_dimensions(p), 0);
  ASSERT_EQ(slp_cbstack_register(p, &stack), 0);
  registered = true;
}

int PresolveTest::formula(const std::string &text, int row, int col) {
  EXPECT_EQ(TSLPchgccoef(p, row, col, nullptr, text.c_str()), 0) << text;
  // The change call counts rows and columns from 0, the coefficient store from 1.
  int k = slp_coef_find(p, row + 1, col + 1);
  EXPECT_GT(k, 0) << text;
  if (k <= 0) return 0;
  int f = slp_coefs(p)[k].formula;
  EXPECT_GT(f, 0) << text;
  return f > 0 ? slp_coef_formula_first(p, f) : 0;
}

slp_formula_interval PresolveTest::bounds(int start, const std::vector<double> &lo,
                                          const std::vector<double> &up) {
  slp_formula_interval r{0, 0, -1};
  EXPECT_EQ(slp_presolve_formula_bounds(p, start, &r, 0, &stack.dim, &stack.items, lo.data(),
                                        up.data()),
            0);
  return r;
}

// Counts messages containing the part; repeats within one message count once.
int PresolveTest::said(const std::string &part) const {
  int k = 0;
  for (auto &m : msgs) k += m.first.find(part) != std::string::npos;
  return k;
}

std::string PresolveTest::log() const {
  std::string s;
  for (auto &m : msgs) s += m.first + "\n";
  return s;
}
