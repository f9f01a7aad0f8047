/* finish_fixture.cpp: the fixture of finish_fixture.h. */
#include "finish_fixture.h"

static void record(TSLPprob, void *data, const char *text, int len, int type) {
  // Events with a negative type or no text are dropped, so an empty msgs means that no printable
  // message came.
  if (type < 0 || len <= 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
}

void FinishTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  // Tests overwrite entries of this global table; the copy taken here lets TearDown undo that for
  // the next test.
  saved = slp_finish_route;
  msgs.clear();
}

void FinishTest::TearDown() {
  slp_finish_route = saved;
  // The SLP problem goes before the optimizer problem it was built on, and both before the
  // libraries are freed.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  // Nulling both lets a test call TearDown and SetUp between table cases without a second destroy
  // at its end.
  p = nullptr;
  o = nullptr;
  TSLPfree();
  TRNSfree();
}

void FinishTest::load(int n, const std::vector<std::vector<double>> &a, const std::string &types,
                      const std::vector<double> &rhs, const std::vector<double> &obj,
                      const std::vector<double> &lb, const std::vector<double> &ub,
                      const std::vector<int> &ints) {
  int m = (int)types.size();
  std::vector<int> start, idx;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    // Turns the dense rows into column-wise sparse form: {{1,1,0},{0,0,1}} gives start 0,1,2,3,
    // idx 0,0,1 and val 1,1,1.
    start.push_back((int)idx.size());
    for (int r = 0; r < m; ++r)
      if (a[(size_t)r][(size_t)j] != 0) idx.push_back(r), val.push_back(a[(size_t)r][(size_t)j]);
  }
  // The closing entry bounds the last column, so the loaders can take null for the column counts.
  start.push_back((int)idx.size());
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, 8035, 0);
  if (ints.empty()) {
    ASSERT_EQ(TRNSloadlp(o, "fin", n, m, types.c_str(), rhs.data(), nullptr, obj.data(),
                         start.data(), nullptr, idx.data(), val.data(), lb.data(), ub.data()), 0);
  } else {
    std::string et(ints.size(), 'I');
    ASSERT_EQ(TRNSloadglobal(o, "fin", n, m, types.c_str(), rhs.data(), nullptr, obj.data(),
                             start.data(), nullptr, idx.data(), val.data(), lb.data(), ub.data(),
                             (int)ints.size(), 0, et.c_str(), ints.data(), nullptr, nullptr,
                             nullptr, nullptr, nullptr), 0);
  }
  std::string names;
  // Each name ends in its own null character, as TRNSaddnames expects them packed.
  for (int j = 0; j < n; ++j) names += "x" + std::to_string(j + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, n - 1), 0);
  names.clear();
  for (int r = 0; r < m; ++r) names += "r" + std::to_string(r + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, m - 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
}

int FinishTest::said(const std::string &part) const {
  int k = 0;
  // Adds one per matching message, however often part occurs in it.
  for (auto &m : msgs) k += m.first.find(part) != std::string::npos;
  return k;
}

std::string FinishTest::messages() const {
  std::string s;
  for (auto &m : msgs) s += m.first + "\n";
  return s;
}
