/* What the problem writers read: the quadratic objective column by column
 * (each term once, in the column of its smaller index; agreeing with the
 * row -1 triplets), the global entities and sets, the rows with quadratic
 * terms, and the LP objective value set from outside. */
#include "trns_revise.h"
#include "trns_test_util.h"

#include <map>
#include <utility>

class TrnsFileOps : public TrnsTest {};

// Column 1 is empty in both the matrix and the quadratic part, so it must still get a start entry.
// The terms (0,0)=2, (0,2)=1 and (2,2)=6 are read back by two routes and compared.
TEST_F(TrnsFileOps, QuadraticObjectiveByColumn) {
  int start[4] = {0, 1, 1, 2}, rows[2] = {0, 0};
  double vals[2] = {1, 1}, rhs[1] = {4};
  int q1[3] = {0, 0, 2}, q2[3] = {0, 2, 2};
  double qv[3] = {2, 1, 6};
  ASSERT_EQ(TRNSloadqp(p, "q", 3, 1, "L", rhs, nullptr, nullptr, start, nullptr, rows, vals,
                       nullptr, nullptr, 3, q1, q2, qv),
            0);
  int nz = -1;
  // With null arrays and room for 0 terms the call reports just the count.
  ASSERT_EQ(TRNSgetmqobj(p, nullptr, nullptr, nullptr, 0, &nz, 0, 2), 0);
  ASSERT_EQ(nz, 3);
  int s[4], c[3];
  double v[3];
  ASSERT_EQ(TRNSgetmqobj(p, s, c, v, 3, &nz, 0, 2), 0);
  // Column 0 owns terms 0 and 1, column 1 none and column 2 term 2; the last start is the total.
  EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{0, 2, 2, 3}));
  std::map<std::pair<int, int>, double> bycol, trip;
  for (int j = 0; j < 3; ++j)
    for (int k = s[j]; k < s[j + 1]; ++k) {
      EXPECT_GE(c[k], j);
      bycol[{j, c[k]}] = v[k];
    }
  int t1[3], t2[3];
  double tv[3];
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &nz, t1, t2, tv), 0);
  // The row -1 triplets hold half of the loaded value: the 6 at (2,2) comes back as 3, so it is
  // doubled before the maps are compared.
  for (int k = 0; k < nz; ++k) trip[{t1[k], t2[k]}] = 2 * tv[k];
  EXPECT_EQ(bycol, trip);
  /* a slice, a range outside, too little room */
  ASSERT_EQ(TRNSgetmqobj(p, s, c, v, 3, &nz, 2, 2), 0);
  // A slice fills the arrays from position 0, not from the term's place in the full listing.
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(c[0], 2);
  EXPECT_EQ(v[0], 6.0);
  // Columns run 0..2, so a last column of 3 is an index fault; room for 1 term where 3 are due is
  // an argument fault.
  EXPECT_EQ(TRNSgetmqobj(p, s, c, v, 3, &nz, 0, 3), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSgetmqobj(p, s, c, v, 1, &nz, 0, 2), TRNS_ERR_ARG);
}

TEST_F(TrnsFileOps, GlobalEntitiesAndSets) {
  int start[5] = {0, 1, 2, 3, 4}, rows[4] = {0, 0, 0, 0};
  double vals[4] = {1, 1, 1, 1}, rhs[1] = {10}, ub[4] = {1, 5, 8, 9}, lb[4] = {0, 0, 0, 0};
  char et[3] = {'B', 'I', 'S'};
  int ec[3] = {0, 1, 2};
  double lim[3] = {0, 0, 2};
  char st[1] = {'1'};
  // One set over columns 2 and 3 with weights 1 and 2. The start array has one entry more than
  // there are sets, so {0, 2} gives both its begin and its end.
  int ss[2] = {0, 2}, sc[2] = {2, 3};
  double sr[2] = {1, 2};
  ASSERT_EQ(TRNSloadglobal(p, "g", 4, 1, "L", rhs, nullptr, nullptr, start, nullptr, rows, vals,
                           lb, ub, 3, 1, et, ec, lim, st, ss, sc, sr),
            0);
  int ne = 0, ns = 0;
  ASSERT_EQ(TRNSgetglobal(p, &ne, &ns, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr),
            0);
  EXPECT_EQ(ne, 3);
  EXPECT_EQ(ns, 1);
  char gt[3], gs[1];
  int gc[3], gst[2], gsc[2];
  double gl[3], gr[2];
  ASSERT_EQ(TRNSgetglobal(p, &ne, &ns, gt, gc, gl, gs, gst, gsc, gr), 0);
  EXPECT_EQ(std::string(gt, 3), "BIS");
  EXPECT_EQ(std::vector<int>(gc, gc + 3), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(gl[2], 2.0);
  EXPECT_EQ(gs[0], '1');
  EXPECT_EQ(std::vector<int>(gst, gst + 2), (std::vector<int>{0, 2}));
  EXPECT_EQ(std::vector<int>(gsc, gsc + 2), (std::vector<int>{2, 3}));
  EXPECT_EQ(gr[1], 2.0);
}

// The one quadratic term, column 0 times column 1, sits in row 2, which has no linear entries, so
// the row must be found from its quadratic part alone.
TEST_F(TrnsFileOps, QuadraticRowsAndSettableObjective) {
  int start[3] = {0, 1, 2}, rows[2] = {0, 1};
  double vals[2] = {1, 1}, rhs[3] = {4, 4, 4};
  int qr[1] = {2}, qn[1] = {1}, qa[1] = {0}, qb[1] = {1};
  double qc[1] = {1};
  ASSERT_EQ(TRNSloadqcqp(p, "qc", 2, 3, "LLL", rhs, nullptr, nullptr, start, nullptr, rows,
                         vals, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 1, qr, qn, qa, qb,
                         qc),
            0);
  int n = -1, list[3] = {-1, -1, -1};
  ASSERT_EQ(TRNSgetqrows(p, &n, list), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(list[0], 2);
  EXPECT_EQ(TRNSgetqrows(p, nullptr, list), TRNS_ERR_ARG);
  // No solve runs in this test, so the value read back can only be the one set here.
  ASSERT_EQ(TRNSsetdblattrib(p, 2001, 12.5), 0);
  double v = 0;
  ASSERT_EQ(TRNSgetdblattrib(p, 2001, &v), 0);
  EXPECT_EQ(v, 12.5);
  EXPECT_EQ(TRNSsetdblattrib(p, 2005, 1.0), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSgetmqobj(nullptr, nullptr, nullptr, nullptr, 0, &n, 0, 0), TRNS_ERR_HANDLE);
}
