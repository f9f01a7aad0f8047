/* What the SLP library reads beyond the LP/MIP interface: coefficient
 * slices by column and by row (each the transpose of the other, also
 * after every kind of matrix change), control
 * default status and controls by name. */
#include "trns_revise.h"
#include "trns_test_util.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>

class TrnsSlpOps : public TrnsTest {};

TEST_F(TrnsSlpOps, ColumnAndRowSlicesAgree) {
  /* 3 rows x 4 columns, column-major, a column without entries */
  int start[5] = {0, 2, 3, 3, 6}, rows[6] = {0, 2, 1, 0, 1, 2};
  double vals[6] = {1, 2, 3, 4, 5, 6}, rhs[3] = {1, 1, 1};
  ASSERT_EQ(TRNSloadlp(p, "s", 4, 3, "LLL", rhs, nullptr, nullptr, start, nullptr, rows, vals,
                       nullptr, nullptr), 0);
  std::map<std::pair<int, int>, double> bycol, byrow;
  int cs[5], ci[6], nz = 0;
  double cv[6];
  ASSERT_EQ(TRNSgetcols(p, cs, ci, cv, 6, &nz, 0, 3), 0);
  ASSERT_EQ(nz, 6);
  for (int j = 0; j < 4; ++j)
    for (int k = cs[j]; k < cs[j + 1]; ++k) bycol[{ci[k], j}] = cv[k];
  int rs[4], ri[6];
  double rv[6];
  ASSERT_EQ(TRNSgetrows(p, rs, ri, rv, 6, &nz, 0, 2), 0);
  ASSERT_EQ(nz, 6);
  for (int r = 0; r < 3; ++r)
    for (int k = rs[r]; k < rs[r + 1]; ++k) {
      if (k > rs[r]) {
        EXPECT_LT(ri[k - 1], ri[k]);
      }
      byrow[{r, ri[k]}] = rv[k];
    }
  EXPECT_EQ(bycol, byrow);
  EXPECT_EQ(bycol.at({1, 3}), 5);
  /* one row, the count alone, too little room, a bad range */
  ASSERT_EQ(TRNSgetrows(p, nullptr, nullptr, nullptr, 0, &nz, 2, 2), 0);
  EXPECT_EQ(nz, 2);
  ASSERT_EQ(TRNSgetcols(p, cs, ci, cv, 6, &nz, 2, 2), 0);
  EXPECT_EQ(nz, 0);
  EXPECT_NE(TRNSgetcols(p, cs, ci, cv, 1, &nz, 0, 3), 0);
  EXPECT_NE(TRNSgetrows(p, rs, ri, rv, 6, &nz, 0, 3), 0);
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, 0, &nz, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(nz, 0);
}

TEST_F(TrnsSlpOps, ObjectiveQuadraticTermsAsTriplets) {
  /* 1/2 x'Qx with Q = [[4, 1], [1, 2]]: 2 x0^2 + x0 x1 + x1^2 */
  int start[3] = {0, 0, 0}, q1[3] = {0, 0, 1}, q2[3] = {0, 1, 1};
  double q[3] = {4, 1, 2}, rhs[1] = {1};
  ASSERT_EQ(TRNSloadqp(p, "q", 2, 1, "L", rhs, nullptr, nullptr, start, nullptr, nullptr, nullptr,
                       nullptr, nullptr, 3, q1, q2, q), 0);
  int nz = 0, c1[3], c2[3];
  double v[3];
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &nz, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(nz, 3);
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &nz, c1, c2, v), 0);
  /* the part at x = (1, 3): v00 + 2 v01 * 3 + v11 * 9 = 2 + 3 + 9 */
  double part = 0, x[2] = {1, 3};
  for (int k = 0; k < nz; ++k) part += (c1[k] == c2[k] ? 1 : 2) * v[k] * x[c1[k]] * x[c2[k]];
  EXPECT_EQ(part, 14.0);
  EXPECT_NE(TRNSgetqrowqmatrixtriplets(p, -2, &nz, nullptr, nullptr, nullptr), 0);
}

TEST_F(TrnsSlpOps, DefaultStatusAndControlsByName) {
  int st = -1, v = 0;
  ASSERT_EQ(TRNSgetparamstatus(p, 8020, &st), 0);  /* MAXTIME */
  EXPECT_EQ(st, 0);
  ASSERT_EQ(TRNSsetparam(p, "maxtime", "0x10"), 0);
  TRNSgetintcontrol(p, 8020, &v);
  EXPECT_EQ(v, 16);
  ASSERT_EQ(TRNSgetparamstatus(p, 8020, &st), 0);
  EXPECT_EQ(st, 1);
  ASSERT_EQ(TRNSsetdefaultcontrol(p, 8020), 0);
  ASSERT_EQ(TRNSgetparamstatus(p, 8020, &st), 0);
  EXPECT_EQ(st, 0);
  EXPECT_NE(TRNSsetparam(p, "NOSUCHCONTROL", "1"), 0);
  EXPECT_NE(TRNSgetparamstatus(p, 1001, &st), 0);  /* an attribute */
  EXPECT_EQ(TRNSpow(2, 10), 1024);
  EXPECT_EQ(TRNSlog10(1000), std::log10(1000.0));
  EXPECT_EQ(TRNSatan(1), std::atan(1.0));
}

/* Row -1 gives the objective's quadratic terms so that q x1 x2, doubled
 * for two different columns, sums to the quadratic part of the objective
 * as the optimizer evaluates it: min 0.5 (2 x^2 + 2 x y + 4 y^2). */
TEST_F(TrnsSlpOps, ObjectiveTripletsSumToTheQuadraticObjective) {
  int start[3] = {0, 1, 2}, rows[2] = {0, 0};
  double vals[2] = {1, 1}, rhs[1] = {3}, obj[2] = {0, 0};
  double lb[2] = {-10, -10}, ub[2] = {10, 10};
  int q1[3] = {0, 0, 1}, q2[3] = {0, 1, 1};
  double qv[3] = {2, 1, 4};
  ASSERT_EQ(TRNSloadqp(p, "q", 2, 1, "E", rhs, nullptr, obj, start, nullptr, rows, vals, lb, ub,
                       3, q1, q2, qv), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  double x[2], f = 0;
  ASSERT_EQ(TRNSgetlpsol(p, x, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(TRNSgetdblattrib(p, 2001, &f), 0);
  int nz = 0, c1[3], c2[3];
  double v[3];
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &nz, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(nz, 3);
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &nz, c1, c2, v), 0);
  double sum = 0;
  for (int k = 0; k < nz; ++k) sum += (c1[k] == c2[k] ? 1 : 2) * v[k] * x[c1[k]] * x[c2[k]];
  EXPECT_NEAR(sum, f, 1e-6);
  EXPECT_NEAR(sum, x[0] * x[0] + x[0] * x[1] + 2 * x[1] * x[1], 1e-9);
  EXPECT_NE(TRNSgetqrowqmatrixtriplets(p, -2, &nz, nullptr, nullptr, nullptr), 0);
}

/* The quadratic objective read as triplets, deleted and added back in the
 * same form: min x^2 + y^2 - x - y subject to x + y >= 1 has the optimum
 * -0.5 at (0.5, 0.5); without the quadratic part the LP is unbounded
 * within the bounds and ends at the corner the bounds allow. */
TEST_F(TrnsSlpOps, QuadraticObjectiveDeletedAndAddedBack) {
  int start[3] = {0, 1, 2}, rows[2] = {0, 0}, q1[2] = {0, 1}, q2[2] = {0, 1};
  double vals[2] = {1, 1}, rhs[1] = {1}, obj[2] = {-1, -1}, qv[2] = {2, 2};
  double lb[2] = {0, 0}, ub[2] = {10, 10};
  ASSERT_EQ(TRNSloadqp(p, "q", 2, 1, "G", rhs, nullptr, obj, start, nullptr, rows, vals, lb, ub,
                       2, q1, q2, qv), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), -0.5, 1e-6);
  int nz = 0, c1[4], c2[4];
  double v[4];
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &nz, c1, c2, v), 0);
  ASSERT_EQ(nz, 2);
  ASSERT_EQ(TRNSdelqmatrix(p, -1), 0);
  int none = -1;
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &none, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(intattr(TRNS_QELEMS), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), -20, 1e-6);
  ASSERT_EQ(TRNSaddqmatrix(p, -1, nz, c1, c2, v), 0);
  int back = 0, b1[4], b2[4];
  double bv[4];
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &back, b1, b2, bv), 0);
  ASSERT_EQ(back, 2);
  for (int k = 0; k < 2; ++k) EXPECT_EQ(bv[k], v[k]);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), -0.5, 1e-6);
  /* an off-diagonal term given either way round lands on one pair */
  int o1[2] = {1, 0}, o2[2] = {0, 1};
  double ov[2] = {0.25, 0.25};
  ASSERT_EQ(TRNSaddqmatrix(p, -1, 2, o1, o2, ov), 0);
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &back, b1, b2, bv), 0);
  ASSERT_EQ(back, 3);
  EXPECT_EQ(b1[1], 0);
  EXPECT_EQ(b2[1], 1);
  EXPECT_EQ(bv[1], 0.5);
  /* a row without quadratic terms has none to delete; bad rows and
   * columns are refused */
  EXPECT_EQ(TRNSdelqmatrix(p, 0), 0);
  EXPECT_EQ(TRNSdelqmatrix(p, 1), TRNS_ERR_INDEX);
  int bad = 2;
  EXPECT_EQ(TRNSaddqmatrix(p, -1, 1, &bad, &bad, ov), TRNS_ERR_INDEX);
}

namespace {

/* The matrix the problem should hold, kept densely beside it. */
using Dense = std::vector<std::vector<double>>;

int load_dense(TRNSprob p, const Dense &a, int ncols) {
  std::vector<int> start{0}, idx;
  std::vector<double> val;
  for (int j = 0; j < ncols; ++j) {
    for (size_t r = 0; r < a.size(); ++r)
      if (a[r][j] != 0) {
        idx.push_back((int)r);
        val.push_back(a[r][j]);
      }
    start.push_back((int)idx.size());
  }
  std::string type(a.size(), 'L');
  std::vector<double> rhs(a.size(), 1.0);
  return TRNSloadlp(p, "d", ncols, (int)a.size(), type.c_str(), rhs.data(), nullptr, nullptr,
                    start.data(), nullptr, idx.data(), val.data(), nullptr, nullptr);
}

/* Each row read alone, all rows read at once and the columns read at once
 * all give the dense matrix, columns ascending within a row. */
void expect_matrix(TRNSprob p, const Dense &a, int ncols, const char *after) {
  SCOPED_TRACE(after);
  int m = 0, n = 0;
  ASSERT_EQ(TRNSgetintattrib(p, TRNS_ROWS, &m), 0);
  ASSERT_EQ(TRNSgetintattrib(p, TRNS_COLS, &n), 0);
  ASSERT_EQ(m, (int)a.size());
  ASSERT_EQ(n, ncols);
  Dense byrow(m, std::vector<double>(n, 0)), whole = byrow, bycol = byrow;
  for (int r = 0; r < m; ++r) {
    int st[2], nz = -1, idx[16];
    double val[16];
    ASSERT_EQ(TRNSgetrows(p, st, idx, val, 16, &nz, r, r), 0);
    ASSERT_EQ(st[1], nz);
    for (int k = 0; k < nz; ++k) {
      if (k) {
        EXPECT_LT(idx[k - 1], idx[k]);
      }
      byrow[r][idx[k]] = val[k];
    }
  }
  std::vector<int> st(m + 1), idx(64);
  std::vector<double> val(64);
  int nz = -1;
  ASSERT_EQ(TRNSgetrows(p, st.data(), idx.data(), val.data(), 64, &nz, 0, m - 1), 0);
  for (int r = 0; r < m; ++r)
    for (int k = st[r]; k < st[r + 1]; ++k) whole[r][idx[k]] = val[k];
  std::vector<int> cs(n + 1);
  ASSERT_EQ(TRNSgetcols(p, cs.data(), idx.data(), val.data(), 64, &nz, 0, n - 1), 0);
  for (int j = 0; j < n; ++j)
    for (int k = cs[j]; k < cs[j + 1]; ++k) bycol[idx[k]][j] = val[k];
  EXPECT_EQ(byrow, a);
  EXPECT_EQ(whole, a);
  EXPECT_EQ(bycol, a);
}

/* One kind of change, made to the problem and to the expected matrix. */
struct MatrixChange {
  const char *what;
  std::function<int(TRNSprob, Dense &, int &)> apply;
};

}  // namespace

TEST_F(TrnsSlpOps, RowReadsFollowEveryKindOfMatrixChange) {
  std::string dir = trns_tempdir();
  Dense other = {{0, 5, 0}, {6, 0, 7}};
  TRNSprob q = nullptr;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
  ASSERT_EQ(load_dense(q, other, 3), 0);
  const MatrixChange changes[] = {
      {"entry changed in place", [](TRNSprob p, Dense &a, int &) {
         a[0][0] = 9;
         return TRNSchgcoef(p, 0, 0, 9);
       }},
      {"entry added", [](TRNSprob p, Dense &a, int &) {
         a[2][1] = -4;
         return TRNSchgcoef(p, 2, 1, -4);
       }},
      {"entry removed", [](TRNSprob p, Dense &a, int &) {
         a[1][0] = 0;
         return TRNSchgcoef(p, 1, 0, 0);
       }},
      {"several entries", [](TRNSprob p, Dense &a, int &) {
         int r[3] = {0, 1, 2}, c[3] = {2, 2, 0};
         double v[3] = {1.5, 0, 8};
         for (int k = 0; k < 3; ++k) a[r[k]][c[k]] = v[k];
         return TRNSchgmcoef(p, 3, r, c, v);
       }},
      {"rows added", [](TRNSprob p, Dense &a, int &) {
         a.push_back({0, 2, 3});
         a.push_back({4, 0, 0});
         int st[2] = {0, 2}, c[3] = {1, 2, 0};
         double v[3] = {2, 3, 4}, rhs[2] = {1, 1};
         return TRNSaddrows(p, 2, 3, "LG", rhs, nullptr, st, c, v);
       }},
      {"columns added", [](TRNSprob p, Dense &a, int &n) {
         for (auto &row : a) row.push_back(0), row.push_back(0);
         a[0][3] = 1, a[4][3] = 2, a[3][4] = -1;
         n += 2;
         int st[2] = {0, 2}, r[3] = {0, 4, 3};
         double v[3] = {1, 2, -1};
         return TRNSaddcols(p, 2, 3, nullptr, st, r, v, nullptr, nullptr);
       }},
      {"rows deleted", [](TRNSprob p, Dense &a, int &) {
         a.erase(a.begin() + 3);
         a.erase(a.begin() + 1);
         int r[2] = {3, 1};
         return TRNSdelrows(p, 2, r);
       }},
      {"columns deleted", [](TRNSprob p, Dense &a, int &n) {
         for (auto &row : a) row.erase(row.begin() + 2);
         --n;
         int c[1] = {2};
         return TRNSdelcols(p, 1, c);
       }},
      {"problem loaded", [](TRNSprob p, Dense &a, int &n) {
         a = {{1, 0}, {2, 3}, {0, 4}, {5, 6}};
         n = 2;
         return load_dense(p, a, n);
       }},
      {"problem copied in", [q, other](TRNSprob p, Dense &a, int &n) {
         a = other;
         n = 3;
         return TRNScopyprob(p, q, "copy");
       }},
      {"problem unloaded", [](TRNSprob p, Dense &a, int &n) {
         a.clear();
         n = 0;
         return TRNSunloadprob(p);
       }},
      {"problem read from a file", [q, dir](TRNSprob p, Dense &a, int &n) {
         a = {{0, 5, 0}, {6, 0, 7}};
         a[1][1] = 2;
         n = 3;
         std::string file = dir + "/q.mps";
         if (int rc = TRNSchgcoef(q, 1, 1, 2)) return rc;
         if (int rc = TRNSwriteprob(q, file.c_str(), "")) return rc;
         return TRNSreadprob(p, file.c_str(), "");
       }},
      {"entry changed after the read", [](TRNSprob p, Dense &a, int &) {
         a[0][1] = -5;
         return TRNSchgcoef(p, 0, 1, -5);
       }},
      {"problem restored", [q, dir](TRNSprob p, Dense &a, int &n) {
         /* the shape and count of entries of the problem replaced */
         a = {{0, 3, 0}, {6, 2, 7}};
         n = 3;
         std::string base = dir + "/s";
         if (int rc = TRNSchgcoef(q, 0, 1, 3)) return rc;
         if (int rc = TRNSsetprobname(q, base.c_str())) return rc;
         if (int rc = TRNSsave(q)) return rc;
         return TRNSrestore(p, (base + ".svf").c_str(), "");
       }},
  };
  Dense a = {{1, 0, 2}, {3, 4, 0}, {0, 0, 5}};
  int n = 3;
  ASSERT_EQ(load_dense(p, a, n), 0);
  expect_matrix(p, a, n, "load");
  for (const MatrixChange &c : changes) {
    ASSERT_EQ(c.apply(p, a, n), 0) << c.what << ": " << lasterror();
    expect_matrix(p, a, n, c.what);
  }
  TRNSdestroyprob(q);
}
