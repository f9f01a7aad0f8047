/* validate_test_util.cpp: the fixture of validate_test_util.h. */
#include "validate_test_util.h"

// Sets up and tears down the small problem each test works on, and keeps the text the SLP library
// prints. Both libraries start before a test; make then loads the optimizer problem, names its
// columns and rows, creates the SLP problem over it and registers this callback, which appends to
// msgs. After that, set_x and x reach the SLP column records directly, and count and all read what
// was recorded.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<ValidateMessage> *)data)->push_back({std::string(text, (size_t)len), type});
}

void ValidateTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

void ValidateTest::TearDown() {
  // The SLP problem goes before the optimizer problem it was created over, and both before their
  // libraries; a test that never called make has null handles here.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

void ValidateTest::make(const Model &m) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  std::vector<double> obj = m.obj, rhs = m.rhs, range = m.range;
  obj.resize((size_t)m.cols, 0.0);
  rhs.resize((size_t)m.rows, 0.0);
  range.resize((size_t)m.rows, 0.0);
  // Columns start out free, so a test that needs x >= 0 must set that bound itself.
  std::vector<double> lb((size_t)m.cols, -1e20), ub((size_t)m.cols, 1e20);
  std::vector<int> start, rows;
  std::vector<double> vals;
  for (int j = 0; j < m.cols; ++j) {
    start.push_back((int)rows.size());
    // One scan per column lets the entries come in any order: (0,0), (0,1), (2,0), (2,2) give rows
    // 0 2 0 2 and starts 0 2 3 4.
    for (auto &e : m.entries)
      if (std::get<1>(e) == j) {
        rows.push_back(std::get<0>(e));
        vals.push_back(std::get<2>(e));
      }
  }
  start.push_back((int)rows.size());
  std::vector<int> q1, q2;
  std::vector<double> qv;
  for (auto &t : m.q) {
    q1.push_back(std::get<0>(t));
    q2.push_back(std::get<1>(t));
    qv.push_back(std::get<2>(t));
  }
  ASSERT_EQ(TRNSloadqp(o, "validate", m.cols, m.rows, m.types.c_str(), rhs.data(), range.data(),
                       obj.data(), start.data(), nullptr, rows.data(), vals.data(), lb.data(),
                       ub.data(), (int)qv.size(), q1.data(), q2.data(), qv.data()),
            0);
  std::string names;
  for (int j = 0; j < m.cols; ++j) names += "x" + std::to_string(j + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, m.cols - 1), 0);
  names.clear();
  for (int r = 0; r < m.rows; ++r) names += "r" + std::to_string(r + 1) + '\0';
  if (m.rows) { ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, m.rows - 1), 0); }
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  slp_sync_dimensions(p);
}

void ValidateTest::set_x(int col, double v) { slp_items<slp_col>(p, A_COLS)[col + 1].value = v; }
double ValidateTest::x(int col) { return slp_items<slp_col>(p, A_COLS)[col + 1].value; }

int ValidateTest::count(const std::string &part) const {
  int n = 0;
  // A message counts once, however often it contains part.
  for (auto &m : msgs) n += m.text.find(part) != std::string::npos;
  return n;
}

std::string ValidateTest::all() const {
  std::string s;
  for (auto &m : msgs) s += m.text + "\n";
  return s;
}
