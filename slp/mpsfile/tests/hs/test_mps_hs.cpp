/* The Hock-Schittkowski problems of the C host written by TSLPwriteprob
 * just before their solve: one formula line per coefficient, every column
 * in COLUMNS, and the linear part (the file with zeros for its formula
 * lines and without SLPDATA) read back by the optimizer's own reader with the same rows,
 * columns, bounds, right-hand sides and matrix entries away from the
 * formulas' positions. */
#include "hs_host.h"
#include "trns_revise.h"
#include "tslp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The single global S carries data between the hook before(), which fills it while the host still
// owns the problem, and the test body, which reads it once hs_solve has returned. rc starts at -1,
// so a hook that never ran fails the check for 0.
struct seen {
  std::string file;
  int rc = -1, ncoef = 0, nrows = 0, ncols = 0;
  std::vector<std::string> colnames;
  std::vector<double> lb, ub, rhs, obj;
  std::set<std::pair<int, int>> coefpos;   /* (row, col) 0-based */
  std::vector<int> start, index;
  std::vector<double> value;
} S;

// Takes the whole snapshot before writing, so the later comparison rests on the optimizer's data
// as it stood when TSLPwriteprob was called. Counts are fetched first with null arrays, then the
// arrays are sized and filled by a second call.
void before(void *slp) {
  TSLPprob p = (TSLPprob)slp;
  void *op = nullptr;
  TSLPgetptrattrib(p, TSLP_TRNSPROBLEM, &op);
  TRNSprob o = (TRNSprob)op;
  TRNSgetintattrib(o, 1001, &S.nrows);
  TRNSgetintattrib(o, 1018, &S.ncols);
  TSLPgetcoefs(p, &S.ncoef, nullptr, nullptr);
  // One element more than needed keeps data() non-null when there are no coefficients.
  std::vector<int> r((size_t)S.ncoef + 1), c((size_t)S.ncoef + 1);
  TSLPgetcoefs(p, &S.ncoef, r.data(), c.data());
  for (int k = 0; k < S.ncoef; ++k) S.coefpos.insert({r[(size_t)k], c[(size_t)k]});
  for (int j = 0; j < S.ncols; ++j) {
    char name[256];
    int len = 0;
    TRNSgetnames(o, 2, name, sizeof name, &len, j, j);
    S.colnames.push_back(name);
  }
  S.lb.resize((size_t)S.ncols);
  S.ub.resize((size_t)S.ncols);
  S.obj.resize((size_t)S.ncols);
  S.rhs.resize((size_t)S.nrows);
  TRNSgetlb(o, S.lb.data(), 0, S.ncols - 1);
  TRNSgetub(o, S.ub.data(), 0, S.ncols - 1);
  TRNSgetobj(o, S.obj.data(), 0, S.ncols - 1);
  // Without rows the last index would be -1, so the call is left out.
  if (S.nrows) TRNSgetrhs(o, S.rhs.data(), 0, S.nrows - 1);
  int nz = 0;
  TRNSgetcols(o, nullptr, nullptr, nullptr, 0, &nz, 0, S.ncols - 1);
  S.start.resize((size_t)S.ncols + 1);
  S.index.resize((size_t)nz + 1);
  S.value.resize((size_t)nz + 1);
  TRNSgetcols(o, S.start.data(), S.index.data(), S.value.data(), nz, &nz, 0, S.ncols - 1);
  S.rc = TSLPwriteprob(p, S.file.c_str(), "");
  TSLPsetintcontrol(p, 12315, 1);   /* the solve itself is not what is tested */
}

// A file that cannot be opened gives an empty string, which the caller's size check then catches.
std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Relative to b, so b has to be the reference value: for b = 2 the allowance is 2e-13, for b = 0
// only an exact match passes. The equality test comes first because the difference of two equal
// infinities is not a number.
bool near(double a, double b) { return a == b || std::fabs(a - b) <= 1e-13 * std::fabs(b); }

class MpsHs : public ::testing::TestWithParam<int> {};

// Solves one problem with the hook in place, then splits the written text: formula lines are
// counted and replaced by zeros, SLPDATA is dropped, and the rest goes back through TRNSreadprob
// for comparison with S.
TEST_P(MpsHs, WrittenBeforeTheSolve) {
  const hs_problem *pb = &hs_problems[GetParam()];
  char tmpl[] = "/tmp/mpshsXXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  std::string dir = tmpl;
  // The hook appends to colnames and coefpos, so without this reset the entries of the previous
  // problem would stay in S.
  S = seen();
  S.file = dir + "/" + pb->name;
  hs_before_solve = before;
  static hs_result r;
  hs_solve(pb, nullptr, &r);
  hs_before_solve = nullptr;
  ASSERT_EQ(S.rc, 0) << r.log;
  std::string text = slurp(S.file + ".mps");
  // Guards the substr below, whose start would wrap around for a text shorter than six characters.
  ASSERT_GE(text.size(), 6u);
  EXPECT_EQ(text.substr(text.size() - 6), "ENDATA");
  /* the formula lines, the columns, and the linear part without them */
  std::istringstream in(text);
  std::string section, linear;
  int formulas = 0;
  std::set<std::string> cols;
  for (std::string l; std::getline(in, l);) {
    // A line that does not begin with a blank opens a section, and its first word is the name.
    // SLPDATA is thereby skipped only up to the next header, so ENDATA still reaches the linear
    // file.
    if (!l.empty() && l[0] != ' ') section = l.substr(0, l.find(' '));
    if (section == "SLPDATA") continue;
    if (section == "COLUMNS" && l[0] == ' ') {
      std::istringstream w(l);
      std::string c, row, eq;
      w >> c >> row >> eq;
      cols.insert(c);
      // A formula is known by "=" as its third word: "    y  r1  = x * y" turns into "    y  r1
      // 0".
      if (eq == "=") {
        /* the position keeps a zero entry, so the column stays known */
        ++formulas;
        linear += "    " + c + "  " + row + "  0\n";
        continue;
      }
    }
    linear += l + "\n";
  }
  EXPECT_EQ(formulas, S.ncoef);
  for (auto &c : S.colnames) EXPECT_TRUE(cols.count(c)) << c;
  std::string lin = dir + "/linear.mps";
  {
    std::ofstream out(lin);
    out << linear;
  }
  ASSERT_EQ(TRNSinit(nullptr), 0);
  // The destructor calls TRNSfree on every way out of the body, including the early return of a
  // failed ASSERT.
  struct done { ~done() { TRNSfree(); } } finish;
  TRNSprob q = nullptr;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNSreadprob(q, lin.c_str(), ""), 0) << linear;
  int nr = 0, nc = 0;
  TRNSgetintattrib(q, 1001, &nr);
  TRNSgetintattrib(q, 1018, &nc);
  EXPECT_EQ(nr, S.nrows);
  // Fatal, unlike the row count, because the loops below index the arrays of both problems by the
  // same column number.
  ASSERT_EQ(nc, S.ncols);
  std::vector<double> lb((size_t)nc), ub((size_t)nc), obj((size_t)nc), rhs((size_t)nr + 1);
  TRNSgetlb(q, lb.data(), 0, nc - 1);
  TRNSgetub(q, ub.data(), 0, nc - 1);
  TRNSgetobj(q, obj.data(), 0, nc - 1);
  if (nr) TRNSgetrhs(q, rhs.data(), 0, nr - 1);
  for (int j = 0; j < nc; ++j) {
    /* "MI" alone stands for (-1e20, 0); a reader may leave the upper
     * bound open there */
    if (!(S.lb[(size_t)j] <= -1e20 && S.ub[(size_t)j] == 0)) {
      EXPECT_TRUE(near(lb[(size_t)j], S.lb[(size_t)j])) << j << " " << lb[(size_t)j];
      EXPECT_TRUE(near(ub[(size_t)j], S.ub[(size_t)j])) << j << " " << ub[(size_t)j];
    }
    EXPECT_TRUE(near(obj[(size_t)j], S.obj[(size_t)j])) << j;
  }
  for (int i = 0; i < nr; ++i) EXPECT_TRUE(near(rhs[(size_t)i], S.rhs[(size_t)i])) << i;
  std::vector<int> st((size_t)nc + 1), ix(S.index.size() + 8);
  std::vector<double> va(S.index.size() + 8);
  int nz = 0;
  ASSERT_EQ(TRNSgetcols(q, st.data(), ix.data(), va.data(), (int)ix.size(), &nz, 0, nc - 1), 0);
  for (int j = 0; j < nc; ++j) {
    std::vector<std::pair<int, double>> a, b;
    // Formula positions are filtered from the snapshot only. A nonzero value read back at such a
    // position therefore shows up as a size mismatch. Zeros are dropped on both sides, so it does
    // not matter whether the reader keeps the placeholders.
    for (int k = S.start[(size_t)j]; k < S.start[(size_t)j + 1]; ++k)
      if (!S.coefpos.count({S.index[(size_t)k], j}) && S.value[(size_t)k] != 0)
        a.push_back({S.index[(size_t)k], S.value[(size_t)k]});
    for (int k = st[(size_t)j]; k < st[(size_t)j + 1]; ++k)
      if (va[(size_t)k] != 0) b.push_back({ix[(size_t)k], va[(size_t)k]});
    ASSERT_EQ(a.size(), b.size()) << pb->name << " column " << j;
    // The lists are compared pairwise, so both problems must give the rows of a column in the same
    // order.
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k].first, b[k].first);
      EXPECT_TRUE(near(b[k].second, a[k].second));
    }
  }
  TRNSdestroyprob(q);
  std::string cmd = "rm -rf '" + dir + "'";
  (void)!system(cmd.c_str());
}

// Runs indices 0 to hs_problem_count - 1. The problem name becomes part of the test name, so it
// must be unique and use only characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(All, MpsHs, ::testing::Range(0, hs_problem_count),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return std::string(hs_problems[i.param].name);
                         });

}  // namespace
