/* tools_fixture.cpp: the fixture of tools_fixture.h. */
#include "tools_fixture.h"

#include <cstdlib>
#include <sstream>

// Message callback; data is the fixture's msgs, handed over in make(). Events with a negative type
// or without text are skipped, and the text is copied by its length, so it needs no terminator.
static void tl_record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0 || !text) return;
  ((std::vector<std::string> *)data)->push_back(std::string(text, (size_t)len));
}

void ToolsTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
  // Kept so that a test may replace entries of the shared operations table; TearDown puts them
  // back.
  saved_ops = slp_tools_ops();
}

// Takes things down in reverse order: the SLP problem before the optimizer problem it was built
// on, then the two libraries.
void ToolsTest::TearDown() {
  slp_tools_ops() = saved_ops;
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

void ToolsTest::make(const char *cols, const char *types, const TlEntries &entries,
                     std::vector<double> objv, std::vector<double> rhs, std::vector<double> lo,
                     std::vector<double> up) {
  std::vector<std::string> names;
  std::istringstream in(cols);
  for (std::string w; in >> w;) names.push_back(w);
  // The types string has one character per row, so its length is the number of rows.
  int n = (int)names.size(), m = (int)std::string(types).size();
  std::vector<int> start, rows;
  std::vector<double> vals, range((size_t)m, 0.0);
  // Short lists are filled up with defaults: objective 0, right-hand side 1, bounds 0 to 1e20.
  // Longer ones are cut to size.
  objv.resize((size_t)n, 0.0);
  rhs.resize((size_t)m, 1.0);
  lo.resize((size_t)n, 0.0);
  up.resize((size_t)n, 1e20);
  for (int j = 0; j < n; ++j) {
    start.push_back((int)rows.size());
    // The loader wants the matrix column by column, so each column picks its (row, column, value)
    // entries from the list, which may therefore come in any column order.
    for (auto &e : entries)
      if (std::get<1>(e) == j) rows.push_back(std::get<0>(e)), vals.push_back(std::get<2>(e));
  }
  // The extra start closes the last column, as no column lengths are passed.
  start.push_back((int)rows.size());
  ASSERT_EQ(TRNScreateprob(&o), 0);
  ASSERT_EQ(TRNSloadlp(o, "tl", n, m, types, rhs.data(), range.data(), objv.data(),
                       start.data(), nullptr, rows.data(), vals.data(), lo.data(), up.data()),
            0);
  std::string buf;
  // Names are passed as one block, each ended by a null character: "x y" becomes x\0y\0.
  for (auto &s : names) buf += s + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, buf.data(), 0, n - 1), 0);
  buf.clear();
  for (int r = 0; r < m; ++r) buf += "r" + std::to_string(r + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 1, buf.data(), 0, m - 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, tl_record, &msgs), 0);
  slp_sync_dimensions(p);
}

// Words are in postfix order: "c2 3 *" becomes column token 10 with value 2, constant token 1 with
// 3, and operator token 31. Any other word is read as a number.
void ToolsTest::coef(int r, int c, const char *words) {
  std::vector<int> types;
  std::vector<double> values;
  std::istringstream in(words);
  for (std::string w; in >> w;) {
    if (w == "*") types.push_back(31), values.push_back(3);
    else if (w[0] == 'c') types.push_back(10), values.push_back(atoi(w.c_str() + 1));
    else types.push_back(1), values.push_back(atof(w.c_str()));
  }
  types.push_back(0);
  values.push_back(0);
  int start = 0;
  ASSERT_EQ(TSLPaddcoefs(p, 1, &r, &c, nullptr, &start, 1, types.data(), values.data()), 0);
}

void ToolsTest::vars(std::vector<int> cols) {
  for (int c : cols)
    ASSERT_EQ(TSLPchgvar(p, c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr),
              0);
}

int ToolsTest::construct(int augmentation) {
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function returning int.
  EXPECT_EQ(TSLPsetintcontrol(p, 12302, augmentation), 0);
  return TSLPconstruct(p);
}

int ToolsTest::ncols() {
  int n = 0;
  TRNSgetintattrib(o, TRNS_COLS, &n);
  return n;
}

// Columns count from 1 here and from 0 in the optimizer, so obj(1) reads index 0; lb and ub do the
// same.
double ToolsTest::obj(int c) {
  double v = 0;
  TRNSgetobj(o, &v, c - 1, c - 1);
  return v;
}

double ToolsTest::lb(int c) {
  double v = 0;
  TRNSgetlb(o, &v, c - 1, c - 1);
  return v;
}

double ToolsTest::ub(int c) {
  double v = 0;
  TRNSgetub(o, &v, c - 1, c - 1);
  return v;
}

int ToolsTest::lpstatus() {
  int st = 0;
  TRNSgetintattrib(o, TRNS_LPSTATUS, &st);
  return st;
}

// Counts whole messages that are equal to the text, whereas said() accepts a part.
int ToolsTest::count(const std::string &text) {
  int n = 0;
  for (auto &m : msgs) n += m == text;
  return n;
}

bool ToolsTest::said(const std::string &part) {
  for (auto &m : msgs)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

int ToolsTest::ia(int code) {
  int v = 0;
  EXPECT_EQ(TSLPgetintattrib(p, code, &v), 0);
  return v;
}
