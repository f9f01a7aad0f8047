/* construct_fixture.cpp: the fixture of construct_fixture.h. */
#include "construct_fixture.h"

#include <cstdlib>
#include <sstream>

// Splits at whitespace, so operators and operands must be separated by blanks. "c3 2 *" gives
// types 10, 1, 31, 0 and values 3, 2, 3, 0: column 3, constant 2, the third operator in ops, then
// the closing pair.
Words::Words(const char *words) {
  std::istringstream in(words);
  std::string w;
  static const char *ops[] = {"neg", "^", "*", "/", "+", "-"};
  while (in >> w) {
    int op = 0;
    for (int k = 0; k < 6; ++k)
      if (w == ops[k]) op = k + 1;
    // Operators are matched as whole words before the number branch, so "-" is an operator while
    // "-3" falls through to atof and becomes a constant.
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
  // The zero pair ends the token list. It is pushed for an empty string too, so data() always
  // points at one element or more.
  types.push_back(0);
  values.push_back(0);
}

// The text is copied by its length because msgs outlives the callback. Calls with a negative type
// carry no message to keep.
static void record(TSLPprob, void *data, const char *text, int len, int type) {
  if (type < 0) return;
  ((std::vector<std::pair<std::string, int>> *)data)->push_back({std::string(text, (size_t)len), type});
}

void ConstructTest::SetUp() {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  ASSERT_EQ(TSLPinit(), 0);
}

void ConstructTest::TearDown() {
  // The SLP problem sits on top of the optimizer problem, so it goes first, and the libraries are
  // freed in the reverse order of SetUp. Both handles are still null in a test that never called
  // make.
  if (p) TSLPdestroyprob(p);
  if (o) TRNSdestroyprob(o);
  TSLPfree();
  TRNSfree();
}

// Overwrites o and p without releasing them: a test that wants a second problem must destroy both
// first.
TSLPprob ConstructTest::make(const std::vector<ColDef> &cols, const char *rowtypes,
                             const std::vector<Entry> &entries, const std::vector<QTerm> &qrows,
                             const std::vector<Entry> &qobj) {
  EXPECT_EQ(TRNScreateprob(&o), 0);
  int n = (int)cols.size(), m = (int)std::string(rowtypes).size();
  std::vector<double> obj, lb, ub, rhs((size_t)m, 10.0);
  for (const ColDef &c : cols) {
    obj.push_back(c.obj);
    lb.push_back(c.lb);
    ub.push_back(c.ub);
  }
  std::vector<int> start, rows;
  std::vector<double> vals;
  // Builds the matrix column by column, so entries may come in any order. Entries (0,1,5) and
  // (1,0,2) give start 0, 1, 2 and rows 1, 0.
  for (int j = 0; j < n; ++j) {
    start.push_back((int)rows.size());
    for (const Entry &e : entries)
      if (std::get<1>(e) == j) {
        rows.push_back(std::get<0>(e));
        vals.push_back(std::get<2>(e));
      }
  }
  start.push_back((int)rows.size());
  // Keeps data() non-null for an empty matrix. The starts were filled before, so they stay 0 and
  // the dummy is not counted.
  if (rows.empty()) vals.push_back(0), rows.push_back(0);
  std::vector<int> q1, q2, qcrows, qcn, c1, c2;
  std::vector<double> qv, cv;
  for (const Entry &e : qobj) {
    q1.push_back(std::get<0>(e));
    q2.push_back(std::get<1>(e));
    qv.push_back(std::get<2>(e));
  }
  for (int r = 0; r < m; ++r) {
    int count = 0;
    for (const QTerm &t : qrows)
      if (std::get<0>(t) == r) {
        c1.push_back(std::get<1>(t));
        c2.push_back(std::get<2>(t));
        cv.push_back(std::get<3>(t));
        ++count;
      }
    if (count) {
      qcrows.push_back(r);
      qcn.push_back(count);
    }
  }
  if (q1.empty()) q1.push_back(0), q2.push_back(0), qv.push_back(0);
  if (c1.empty()) c1.push_back(0), c2.push_back(0), cv.push_back(0);
  // This dummy makes qcrows.size() 1 without any quadratic row, which is why the load call below
  // tests qrows for the count.
  if (qcrows.empty()) qcrows.push_back(0), qcn.push_back(0);
  EXPECT_EQ(TRNSloadqcqp(o, "construct", n, m, rowtypes, rhs.data(), nullptr, obj.data(),
                         start.data(), nullptr, rows.data(), vals.data(), lb.data(), ub.data(),
                         (int)qobj.size(), q1.data(), q2.data(), qv.data(),
                         qrows.empty() ? 0 : (int)qcrows.size(), qcrows.data(), qcn.data(),
                         c1.data(), c2.data(), cv.data()),
            0);
  std::string names;
  // Names are packed one after another, each with its own terminating zero.
  for (int j = 0; j < n; ++j) names += "x" + std::to_string(j + 1) + '\0';
  if (n) { EXPECT_EQ(TRNSaddnames(o, 2, names.data(), 0, n - 1), 0); }
  names.clear();
  for (int r = 0; r < m; ++r) names += "r" + std::to_string(r + 1) + '\0';
  if (m) { EXPECT_EQ(TRNSaddnames(o, 1, names.data(), 0, m - 1), 0); }
  EXPECT_EQ(TSLPcreateprob(&p, &o), 0);
  EXPECT_EQ(TSLPsetcbmessage(p, record, &msgs), 0);
  slp_sync_dimensions(p);
  return p;
}

TSLPprob ConstructTest::make_plain(int n, const char *rowtypes) {
  return make(std::vector<ColDef>((size_t)n), rowtypes);
}

int ConstructTest::coef(int row, int col, const char *text) {
  return TSLPchgccoef(p, row, col, nullptr, text);
}

int ConstructTest::coef_words(int row, int col, const char *words) {
  Words f(words);
  int start = 0;
  return TSLPaddcoefs(p, 1, &row, &col, nullptr, &start, 1, f.types.data(), f.values.data());
}

int ConstructTest::ivf(int col, const char *words) {
  Words f(words);
  int start = 0;
  return TSLPaddivfs(p, 1, &col, &start, 1, f.types.data(), f.values.data());
}

void ConstructTest::set_iv(int col, double iv) {
  EXPECT_EQ(TSLPchgvar(p, col, nullptr, nullptr, nullptr, nullptr, nullptr, &iv, nullptr, nullptr,
                       nullptr, nullptr, nullptr),
            0);
}

void ConstructTest::make_var(int col) { EXPECT_NE(slp_make_var(p, col), 0); }

// EXPECT_NE lets the test run on, so a missing variable yields a shared dummy instead of a null
// dereference.
slp_var &ConstructTest::var(int col) {
  slp_var *v = slp_var_of(p, col);
  static slp_var none;
  EXPECT_NE(v, nullptr) << "column " << col << " is no SLP variable";
  return v ? *v : none;
}

slp_col &ConstructTest::column(int col) { return slp_construct_cols(p)[col + 1]; }

// Takes 0-based indices and shifts them for the 1-based lookup; 0 means no coefficient there.
int ConstructTest::formula_of(int row, int col) {
  int k = slp_coef_find(p, row + 1, col + 1);
  return k ? slp_coefs(p)[k].formula : 0;
}

// A failing call returns its code in angle brackets, so a text comparison fails with the code
// visible.
std::string ConstructTest::formula_text(int row, int col) {
  char buf[512];
  double f = 0;
  int rc = TSLPgetccoef(p, row, col, &f, buf, sizeof buf);
  return rc ? "<" + std::to_string(rc) + ">" : std::string(buf);
}

// Counts messages, not occurrences: a message holding the text twice counts once.
int ConstructTest::said(const std::string &part) const {
  int n = 0;
  for (const auto &m : msgs) n += m.first.find(part) != std::string::npos;
  return n;
}
