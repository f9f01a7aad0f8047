/* cascade_test_util.cpp: the fixture of cascade_test_util.h. */
#include "cascade_test_util.h"

#include <cmath>

// Sets up, for each cascading test, an optimizer problem and the SLP problem over it, and gives
// the tests 0-based access to both. SetUp comes first, then make, and only then vars, coef and the
// value accessors, because these all work through p, which make creates. Messages reach msgs
// through the callback below, which drops negative types; count and all read them back.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<CascadeMessage> *)data)->push_back({std::string(text, (size_t)len), type});
}

void CascadeTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

// Destroys p before o because p was created over o. Neither pointer is cleared, so a test that
// calls this itself must null both before going on.
void CascadeTest::TearDown() {
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

void CascadeTest::make(int ncols, int nrows, const char *types, const std::vector<Entry> &entries,
                       std::vector<double> rhs, std::vector<double> lb, std::vector<double> ub) {
  ASSERT_EQ(TRNScreateprob(&o), 0);
  std::vector<double> obj((size_t)ncols, 0.0);
  if (rhs.empty()) rhs.assign((size_t)nrows, 0.0);
  if (lb.empty()) lb.assign((size_t)ncols, -1e20);
  if (ub.empty()) ub.assign((size_t)ncols, 1e20);
  std::vector<int> start, rows;
  std::vector<double> vals;
  // Builds column-wise storage from entries in any order. With 3 columns and entries in columns 1
  // and 2, start becomes 0, 0, 1, 2; the empty column 0 has equal start and end.
  for (int j = 0; j < ncols; ++j) {
    start.push_back((int)rows.size());
    for (auto &e : entries)
      if (std::get<1>(e) == j) {
        rows.push_back(std::get<0>(e));
        vals.push_back(std::get<2>(e));
      }
  }
  start.push_back((int)rows.size());
  ASSERT_EQ(TRNSloadlp(o, "cascade", ncols, nrows, types, rhs.data(), nullptr, obj.data(),
                       start.data(), nullptr, rows.data(), vals.data(), lb.data(), ub.data()),
            0);
  std::string names;
  for (int j = 0; j < ncols; ++j) names += "x" + std::to_string(j + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, ncols - 1), 0);
  names.clear();
  for (int r = 0; r < nrows; ++r) names += "r" + std::to_string(r + 1) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 1, names.data(), 0, nrows - 1), 0);
  ASSERT_EQ(TSLPcreateprob(&p, &o), 0);
  ASSERT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  slp_sync_dimensions(p);
  ASSERT_EQ(TSLPsetintcontrol(p, SLP_K_CASCADE, 1), 0);
}

void CascadeTest::vars(const std::vector<int> &cols, const std::vector<int> &drows) {
  ASSERT_EQ(TSLPloadvars(p, (int)cols.size(), cols.data(), nullptr, drows.data(), nullptr,
                         nullptr, nullptr, nullptr),
            0);
}

void CascadeTest::coef(int row, int col, const char *text) {
  double one = 1;
  ASSERT_EQ(TSLPchgccoef(p, row, col, &one, text), 0) << text;
}

// The column array is 1-based, hence col + 1.
void CascadeTest::set_x(int col, double v) { slp_cascade_cols(p)[col + 1].value = v; }
double CascadeTest::x(int col) { return slp_cascade_cols(p)[col + 1].value; }

slp_var &CascadeTest::var_of(int col) {
  slp_var *v = slp_var_of(p, col);
  EXPECT_NE(v, nullptr) << "column " << col;
  static slp_var none;
  return v ? *v : none;
}

int CascadeTest::count(const std::string &part) const {
  int n = 0;
  for (auto &m : msgs) n += m.text.find(part) != std::string::npos;
  return n;
}

std::string CascadeTest::all() const {
  std::string s;
  for (auto &m : msgs) s += m.text + "\n";
  return s;
}

double CascadeTest::bisect(const std::function<double(double)> &f, double lo, double hi) {
  double flo = f(lo), fhi = f(hi);
  // Equal signs mean no bracketed root: x * x - 4 on [3, 10] gives 5 and 96, so 3 is returned.
  if ((flo > 0) == (fhi > 0) && flo != 0 && fhi != 0) return fabs(flo) <= fabs(fhi) ? lo : hi;
  for (int k = 0; k < 200; ++k) {
    double mid = 0.5 * (lo + hi), fm = f(mid);
    if (fm == 0) return mid;
    if ((fm > 0) == (flo > 0)) {
      lo = mid;
      flo = fm;
    } else {
      hi = mid;
    }
  }
  return 0.5 * (lo + hi);
}
