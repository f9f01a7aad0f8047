/* coef_test_util.cpp: the fixture of coef_test_util.h. */
#include "coef_test_util.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

// Each word becomes one type/value pair in input order, so "c1 2 ^" gives types 10, 1, 31, 0 and
// values 1, 2, 2, 0.
Postfix::Postfix(const char *words) {
  std::istringstream in(words);
  std::string w;
  static const char *ops[] = {"neg", "^", "*", "/", "+", "-"};
  while (in >> w) {
    int op = 0;
    for (int k = 0; k < 6; ++k)
      if (w == ops[k]) op = k + 1;
    // Operators match as whole words only: "-" is one, while "-2" falls through to the constant
    // branch.
    if (op) {
      types.push_back(31);
      values.push_back(op);
    } else if (w[0] == 'c') {
      types.push_back(10);
      values.push_back(atoi(w.c_str() + 1));
    } else {
      types.push_back(1);
      values.push_back(atof(w.c_str()));
    }
  }
  // The zero pair ends the formula, and an empty string yields just this pair.
  types.push_back(0);
  values.push_back(0);
}

static void coef_test_record(TSLPprob, void *data, const char *text, int len, int type) {
  // Negative types are not recorded, so tests that count msgs do not see them.
  if (type < 0) return;
  ((std::vector<CoefMessage> *)data)->push_back({std::string(text, (size_t)len), type});
}

void CoefTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

void CoefTest::TearDown() {
  // The SLP problem goes before the optimizer problem it was created over, and the libraries close
  // in reverse order of SetUp.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

ColumnMatrix::ColumnMatrix(int ncols, const std::vector<std::tuple<int, int, double>> &entries) {
  for (int j = 0; j < ncols; ++j) {
    // An empty column gets the same start as the next one. Entries may come in any column order,
    // since the list is scanned once per column.
    start.push_back((int)rows.size());
    for (auto &e : entries)
      if (std::get<1>(e) == j) {
        rows.push_back(std::get<0>(e));
        vals.push_back(std::get<2>(e));
      }
  }
  start.push_back((int)rows.size());
}

void CoefTest::make_gradient_items() {
  make(3, 1, "N", {});
  ASSERT_EQ(slp_grow_to(p, D_FORMVALUE, 8), 0);
  p->dims[D_FORMVALUE].used = 4;
  // Item 1 is left for the formula's value; the partials follow from item 2.
  for (int k = 1; k <= 3; ++k) fv()[1 + k].column = k;
}

// ASSERT macros need a void function, so a failure here is recorded and the remaining calls still
// run.
TSLPprob CoefTest::make(int ncols, int nrows, const char *types,
                        const std::vector<std::tuple<int, int, double>> &entries,
                        std::vector<double> rhs) {
  EXPECT_EQ(TRNScreateprob(&o), 0);
  std::vector<double> obj((size_t)ncols, 0.0);
  if (rhs.empty()) rhs.assign((size_t)nrows, 10.0);
  ColumnMatrix m(ncols, entries);
  EXPECT_EQ(TRNSloadlp(o, "coef", ncols, nrows, types, rhs.data(), nullptr, obj.data(),
                       m.start.data(), nullptr, m.rows.data(), m.vals.data(), nullptr, nullptr),
            0);
  std::string names;
  // The names share one buffer, each ended by its own zero byte.
  for (int j = 0; j < ncols; ++j) names += "x" + std::to_string(j + 1) + '\0';
  EXPECT_EQ(TRNSaddnames(o, 2, names.data(), 0, ncols - 1), 0);
  names.clear();
  for (int r = 0; r < nrows; ++r) names += "r" + std::to_string(r + 1) + '\0';
  EXPECT_EQ(TRNSaddnames(o, 1, names.data(), 0, nrows - 1), 0);
  EXPECT_EQ(TSLPcreateprob(&p, &o), 0);
  EXPECT_EQ(TSLPsetcbmessage(p, coef_test_record, &msgs), 0);
  slp_sync_dimensions(p);
  return p;
}

double CoefTest::matrix(int row, int col) {
  bool found = false;
  double v = 0;
  EXPECT_EQ(slp_coef_matrix_entry(p, row, col, slp_nrows(p), &found, &v), 0);
  return v;
}

// Takes a 1-based column, unlike add and text, which count from 0.
void CoefTest::set_x(int col1, double v) { slp_items<slp_col>(p, A_COLS)[col1].value = v; }

std::string CoefTest::text(int row, int col) {
  char buf[512];
  double f = 0;
  // An error code comes back as text such as "<5>", so a failed comparison shows it.
  int rc = TSLPgetccoef(p, row, col, &f, buf, sizeof buf);
  return rc ? "<" + std::to_string(rc) + ">" : std::string(buf);
}

int CoefTest::add(int row, int col, const char *words, const double *factor) {
  Postfix f(words);
  int start = 0;
  return TSLPaddcoefs(p, 1, &row, &col, factor, &start, 1, f.types.data(), f.values.data());
}
