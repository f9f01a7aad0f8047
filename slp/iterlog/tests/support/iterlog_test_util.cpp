/* iterlog_test_util.cpp: the fixture of iterlog_test_util.h. */
#include "iterlog_test_util.h"

// Builds and tears down the small problem that the iteration-log tests run on, and captures what
// the library prints. The message callback appends each text with its type to the fixture's msgs
// vector, whose address make() registers as the callback data; negative types are dropped. Tests
// call make() first, then vars() if they need SLP variables, and read msgs or lines() afterwards.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
}

void IterLogTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

void IterLogTest::TearDown() {
  // The SLP problem goes before the optimizer problem it was created on, and the libraries close
  // last. The null tests cover a test that stopped before make() created them.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

void IterLogTest::make(int ncols, int nrows, bool quadratic) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  std::vector<char> types((size_t)nrows, 'N');
  if (nrows > 0) types[0] = 'G';
  types.push_back(0);
  std::vector<double> rhs((size_t)nrows, 0.0), obj((size_t)ncols, 1.0), lb((size_t)ncols, 0.0),
      ub((size_t)ncols, 10.0), vals;
  if (nrows > 0) rhs[0] = 1;
  std::vector<int> start, rows;
  for (int j = 0; j < ncols; ++j) {
    start.push_back((int)rows.size());
    if (nrows > 0) rows.push_back(0), vals.push_back(1.0);
  }
  // The closing entry marks the end of the last column, needed because no column lengths are
  // passed. Two columns with rows give 0, 1, 2.
  start.push_back((int)rows.size());
  int q1 = 0, q2 = 0;
  double qv = 2.0;
  ASSERT_EQ(TRNSloadqp(o, "iterlog", ncols, nrows, types.data(), rhs.data(), nullptr, obj.data(),
                       start.data(), nullptr, rows.data(), vals.data(), lb.data(), ub.data(),
                       quadratic ? 1 : 0, &q1, &q2, &qv),
            0);
  std::string names;
  // Each name ends in its own null character, so the buffer holds "x1", "x2" and so on back to
  // back.
  for (int j = 0; j < ncols; ++j) names += "x" + std::to_string(j + 1) + '\0';
  if (ncols > 0) { ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, ncols - 1), 0); }
  names.clear();
  for (int r = 0; r < nrows; ++r) names += "r" + std::to_string(r + 1) + '\0';
  if (nrows > 0) { ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, nrows - 1), 0); }
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  slp_sync_dimensions(p);
}

void IterLogTest::vars(const std::vector<int> &cols) {
  ASSERT_EQ(TSLPloadvars(p, (int)cols.size(), cols.data(), nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr),
            0);
}

std::vector<std::string> IterLogTest::lines() const {
  std::vector<std::string> out;
  for (auto &m : msgs) out.push_back(m.first);
  return out;
}
