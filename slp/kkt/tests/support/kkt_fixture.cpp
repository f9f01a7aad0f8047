/* kkt_fixture.cpp: the fixture of kkt_fixture.h. */
#include "kkt_fixture.h"

// Receives the message callback that load registers with msgs as its data pointer. Calls with a
// negative type carry no message to keep and are dropped; the text is copied by its given length.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
}

void KktTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  slp_kkt_route_defaults();
  msgs.clear();
}

void KktTest::TearDown() {
  // Puts back any route a test replaced, so that the next test starts from the defaults.
  slp_kkt_route_defaults();
  // The SLP problem goes before the optimizer problem it was created on, and both before their
  // libraries are freed.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  p = nullptr;
  o = nullptr;
  TSLPfree();
  TRNSfree();
}

void KktTest::load(int n, int m, const char *types, std::vector<double> rhs,
                   std::vector<double> obj, std::vector<double> dense, std::vector<double> lb,
                   std::vector<double> ub, std::vector<int> q1, std::vector<int> q2,
                   std::vector<double> qv, std::vector<double> range) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
  std::vector<int> start{0}, rows;
  std::vector<double> vals;
  // Turns the row-major dense matrix into column-wise sparse form. With n = 3, dense {0, 10, 0, 0,
  // 0, 1} gives start {0, 0, 1, 2}, rows {0, 1} and vals {10, 1}; an empty column repeats the
  // previous start.
  for (int j = 0; j < n; ++j) {
    for (int r = 0; r < m; ++r)
      if (dense[(size_t)(r * n + j)] != 0) {
        rows.push_back(r);
        vals.push_back(dense[(size_t)(r * n + j)]);
      }
    start.push_back((int)rows.size());
  }
  ASSERT_EQ(TRNSloadqp(o, "kkt", n, m, types, rhs.data(),
                       range.empty() ? nullptr : range.data(), obj.data(), start.data(),
                       nullptr, rows.data(), vals.data(), lb.data(), ub.data(), (int)qv.size(),
                       q1.data(), q2.data(), qv.data()), 0);
  std::string names;
  // Names are packed back to back, each ended by its own null character.
  for (int j = 0; j < n; ++j) names += "x" + std::to_string(j + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, n - 1), 0);
  names.clear();
  for (int r = 0; r < m; ++r) names += "r" + std::to_string(r + 1) + '\0';
  if (m > 0) { ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, m - 1), 0); }
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
}

// Counts messages, not occurrences: a message that holds the part twice adds one.
int KktTest::said(const std::string &part) const {
  int k = 0;
  for (auto &m : msgs) k += m.first.find(part) != std::string::npos;
  return k;
}

std::string KktTest::log() const {
  std::string s;
  for (auto &m : msgs) s += m.first + "\n";
  return s;
}
