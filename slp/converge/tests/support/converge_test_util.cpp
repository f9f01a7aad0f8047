/* converge_test_util.cpp: the fixture of converge_test_util.h. */
#include "converge_test_util.h"

#include <cmath>

static void record(TSLPprob, void *data, const char *text, int len, int type) {
  // Negative types carry no message line and are left out. The text is copied by its length.
  if (type < 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
}

void ConvergeTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

void ConvergeTest::TearDown() {
  // The SLP problem was created over o, so it goes first, and the libraries close in the reverse
  // order of SetUp. p and o keep their old values: a test that calls this midway clears them
  // itself.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

void ConvergeTest::make(int ncols, int nrows, const char *types, const std::vector<Entry> &entries,
                        std::vector<double> rhs, std::vector<double> lb, std::vector<double> ub,
                        std::vector<double> obj) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  if (obj.empty()) obj.assign((size_t)ncols, 0.0);
  if (rhs.empty()) rhs.assign((size_t)nrows, 0.0);
  // Columns are free by default, not bounded below by 0.
  if (lb.empty()) lb.assign((size_t)ncols, -1e20);
  if (ub.empty()) ub.assign((size_t)ncols, 1e20);
  std::vector<int> start, rows;
  std::vector<double> vals;
  // Gathers the entries column by column, so they may come in any order. Entries (0,0), (0,1),
  // (1,0), (2,0), (2,1) give starts 0, 3, 5 and rows 0, 1, 2, 0, 2.
  for (int j = 0; j < ncols; ++j) {
    start.push_back((int)rows.size());
    for (auto &e : entries)
      if (std::get<1>(e) == j) {
        rows.push_back(std::get<0>(e));
        vals.push_back(std::get<2>(e));
      }
  }
  start.push_back((int)rows.size());
  ASSERT_EQ(TRNSloadlp(o, "converge", ncols, nrows, types, rhs.data(), nullptr, obj.data(),
                       start.data(), nullptr, rows.data(), vals.data(), lb.data(), ub.data()),
            0);
  std::string names;
  // The names lie end to end, each closed by its own null character.
  for (int j = 0; j < ncols; ++j) names += "x" + std::to_string(j + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, ncols - 1), 0);
  names.clear();
  for (int r = 0; r < nrows; ++r) names += "r" + std::to_string(r + 1) + '\0';
  if (nrows > 0) {
    ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, nrows - 1), 0);
  }
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  // Recording starts here, so msgs holds nothing from the loading above.
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  slp_sync_dimensions(p);
}

void ConvergeTest::vars(const std::vector<int> &cols) {
  ASSERT_EQ(TSLPloadvars(p, (int)cols.size(), cols.data(), nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr),
            0);
}

slp_var &ConvergeTest::var(int c) {
  slp_var *v = slp_var_of(p, c);
  EXPECT_NE(v, nullptr) << "column " << c;
  // A column without an SLP variable fails the test, yet the caller still gets something to write
  // to.
  static slp_var none;
  return v ? *v : none;
}

int ConvergeTest::tolset(const std::vector<double> &nine) {
  double t[9];
  int status = 0;
  for (int k = 0; k < 9; ++k) {
    t[k] = std::isnan(nine[(size_t)k]) ? 0 : nine[(size_t)k];
    // Bit k marks value k as given: {0.5, N, ...} yields 1 and {N, 0.25, ...} yields 2. A value of
    // -1 counts as given.
    if (!std::isnan(nine[(size_t)k])) status |= 1 << k;
  }
  EXPECT_EQ(TSLPchgtolset(p, 0, &status, t), 0);
  // The new set is the last one, so the count serves as its number.
  int n = 0;
  TSLPgetintattrib(p, TSLP_TOLSETS, &n);
  return n;
}

int ConvergeTest::count(const std::string &part) const {
  int n = 0;
  // A message counts once, however often it contains the part.
  for (auto &m : msgs) n += m.first.find(part) != std::string::npos;
  return n;
}

std::vector<std::string> ConvergeTest::lines() const {
  std::vector<std::string> out;
  for (auto &m : msgs)
    if (m.second == 1) out.push_back(m.first);
  return out;
}
