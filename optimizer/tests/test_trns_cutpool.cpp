/* The cut pool and the node's cut list: storing with and without the
 * duplicate check, selection by class under each match mode, loading into
 * a cut round and taking the round's cuts as solver row cuts, deleting by
 * slack, pool listings with violations, argument checks. */
#include "trns_test_util.h"

#include "trns_cuts.h"
#include "trns_internal.h"

#include "OsiCuts.hpp"
#include "OsiRowCut.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

/* min -x - y with 0 <= x <= 3, 0 <= y <= 2 and x + y + z <= 10: the LP
 * optimum is x = 3, y = 2, z = 0. */
static const TrnsDense kBox = {3, 1, {'L'}, {10}, {-1, -1, 0}, {0, 0, 0}, {3, 2, 5},
                               {1, 1, 1}};

/* One cut over the columns of kBox. */
struct Cut {
  // Modes 2 and 3 below read the class as a set of bits, so class 3 goes with requests for 1 and
  // for 2; mode 1 compares the whole number.
  int cls;
  char type;
  double rhs;
  std::vector<int> cols;
  std::vector<double> coef;
};

// Each test starts with the box loaded and its LP solved, because the pool listings measure cuts
// at the LP solution x = 3, y = 2, z = 0. Without that solve, listing a pool that holds cuts would
// fail with TRNS_ERR_NOSOL, and with it the helpers poolList and poolIndices.
class CutPoolTest : public TrnsTest {
 protected:
  void SetUp() override {
    TrnsTest::SetUp();
    ASSERT_EQ(kBox.load(p), 0);
    solve();
  }
  /* Stores the cuts as one batch; the indices, or empty on failure. */
  std::vector<int> store(const std::vector<Cut> &cuts, int nodupl = 0, int *rc = nullptr) {
    // start begins with 0 and gains one entry per cut, so cut k owns the entries start[k] to
    // start[k + 1] - 1 of cols and coef. The indices are prefilled with -7, so one the library
    // left unwritten cannot pass for a pool index, which is above zero.
    std::vector<int> cls, start{0}, cols, idx(cuts.size(), -7);
    std::vector<char> type;
    std::vector<double> rhs, coef;
    for (const Cut &c : cuts) {
      cls.push_back(c.cls);
      type.push_back(c.type);
      rhs.push_back(c.rhs);
      cols.insert(cols.end(), c.cols.begin(), c.cols.end());
      coef.insert(coef.end(), c.coef.begin(), c.coef.end());
      start.push_back((int)cols.size());
    }
    int r = TRNSstorecuts(p, (int)cuts.size(), nodupl, cls.data(), type.data(), rhs.data(),
                          start.data(), idx.data(), cols.data(), coef.data());
    // A caller that passes rc expects a refusal and checks the code itself; otherwise a failed
    // store fails the test here.
    if (rc) *rc = r;
    else EXPECT_EQ(r, 0) << lasterror();
    return r ? std::vector<int>() : idx;
  }
  int add(const Cut &c) {
    int start[2] = {0, (int)c.cols.size()};
    return TRNSaddcuts(p, 1, &c.cls, &c.type, &c.rhs, start, c.cols.data(), c.coef.data());
  }
  std::vector<int> nodeList(int cls = 0, int mode = -1) {
    // The first call has no room and only asks for the count; the second has exactly that many
    // places.
    int n = 0;
    EXPECT_EQ(TRNSgetcutlist(p, cls, mode, &n, 0, nullptr), 0);
    std::vector<int> idx(n);
    EXPECT_EQ(TRNSgetcutlist(p, cls, mode, &n, n, idx.data()), 0);
    return idx;
  }
  /* Pool cuts with a violation above tol, with their violations. */
  std::vector<std::pair<int, double>> poolList(double tol, int cls = 0, int mode = -1) {
    int n = 0;
    EXPECT_EQ(TRNSgetcpcutlist(p, cls, mode, tol, &n, 0, nullptr, nullptr), 0);
    std::vector<int> idx(n);
    std::vector<double> v(n);
    EXPECT_EQ(TRNSgetcpcutlist(p, cls, mode, tol, &n, n, idx.data(), v.data()), 0);
    std::vector<std::pair<int, double>> r;
    for (int k = 0; k < n; ++k) r.emplace_back(idx[k], v[k]);
    return r;
  }
  std::set<int> poolIndices() {
    std::set<int> s;
    // A violation is negative for a satisfied cut, so a threshold this low lets the slack cuts
    // through as well and the listing becomes the whole pool.
    for (auto &e : poolList(-1e30)) s.insert(e.first);
    return s;
  }
  void solve() {
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  }
  void newRound() {
    // Starting a search empties the node's list, and only then is the round opened in which cuts
    // can be added or loaded. Starting a round alone would keep the cuts of the round before, and
    // the selection cases would see each other's cuts.
    trns_cuts_searchstart(p);
    trns_cuts_roundstart(p);
  }
};

TEST_F(CutPoolTest, IndicesAreNeverZeroAndSelectionFollowsTheMatchMode) {
  std::vector<int> classes = {1, 2, 3, 4, 6};
  std::vector<Cut> cuts;
  // The right-hand sides differ too (4, 5, 6, 7 and 9), so the cuts can be told apart by more than
  // their class.
  for (int c : classes) cuts.push_back({c, 'L', 3.0 + c, {0}, {1}});
  std::vector<int> idx = store(cuts);
  ASSERT_EQ(idx.size(), classes.size());
  EXPECT_EQ(std::set<int>(idx.begin(), idx.end()).size(), idx.size());
  for (int i : idx) EXPECT_GT(i, 0);

  // Mode -1 with class 0 takes everything. Mode 1 wants the same number: 5 finds nothing. Mode 2
  // wants at least one bit in common: 5 is 4 + 1, so it takes 1, 3, 4 and 6 but not 2. Mode 3
  // wants all requested bits present: 6 is 4 + 2, so only 6 itself qualifies, while 2 is contained
  // in 2, 3 and 6.
  struct Case { int cls, mode; std::set<int> classes; };
  const Case cases[] = {
      {0, -1, {1, 2, 3, 4, 6}}, {3, 1, {3}},       {5, 1, {}},
      {2, 2, {2, 3, 6}},        {5, 2, {1, 3, 4, 6}}, {6, 3, {6}},
      {2, 3, {2, 3, 6}},        {1, 3, {1, 3}},
  };
  for (const Case &c : cases) {
    newRound();
    ASSERT_EQ(TRNSloadcuts(p, c.cls, c.mode, -1, nullptr), 0) << lasterror();
    std::set<int> got;
    // The position of an index in idx is the position of its class in classes, so the comparison
    // is made on classes and does not depend on how the pool numbers its cuts.
    for (int i : nodeList()) got.insert(classes[std::find(idx.begin(), idx.end(), i) - idx.begin()]);
    EXPECT_EQ(got, c.classes) << "class " << c.cls << " mode " << c.mode;
    std::set<int> listed;
    for (auto &e : poolList(-1e30, c.cls, c.mode))
      listed.insert(classes[std::find(idx.begin(), idx.end(), e.first) - idx.begin()]);
    EXPECT_EQ(listed, c.classes) << "pool listing, class " << c.cls << " mode " << c.mode;
  }

  /* Explicit indices are taken only when they match the class too; an
   * empty request loads nothing. */
  newRound();
  int two[2] = {idx[0], idx[2]};  /* classes 1 and 3 */
  // Class 1 shares no bit with the requested 2, so the first index is passed over without an
  // error; class 3 does, and is loaded.
  ASSERT_EQ(TRNSloadcuts(p, 2, 2, 2, two), 0);
  EXPECT_EQ(nodeList(), std::vector<int>{idx[2]});
  // A count of 0 means no cuts, unlike -1, which asks for all that match; the node therefore still
  // holds the one cut from before.
  ASSERT_EQ(TRNSloadcuts(p, 0, -1, 0, nullptr), 0);
  EXPECT_EQ(nodeList().size(), 1u);

  /* Dropping by class leaves the rest of the pool. */
  ASSERT_EQ(TRNSdelcpcuts(p, 2, 2, -1, nullptr), 0);
  // Class 2 in mode 2 removed the classes 2, 3 and 6, which leaves 1 and 4, stored at positions 0
  // and 3.
  EXPECT_EQ(poolIndices(), (std::set<int>{idx[0], idx[3]}));
  ASSERT_EQ(TRNSdelcpcuts(p, 0, -1, 1, &idx[3]), 0);
  EXPECT_EQ(poolIndices(), std::set<int>{idx[0]});
  /* The node keeps its copy of a dropped pool cut. */
  EXPECT_EQ(nodeList(), std::vector<int>{idx[2]});
}

TEST_F(CutPoolTest, DuplicateCheckDropsExactAndScaledCopies) {
  const Cut base = {1, 'G', 2, {0, 1}, {1, 2}};
  const Cut reordered = {1, 'G', 2, {1, 0}, {2, 1}};
  // Three times the base cut x + 2y >= 2. Level 1 accepts only the same numbers, though in any
  // order of the entries, and so stores this one separately; level 2 also compares up to a factor.
  const Cut scaled = {1, 'G', 6, {0, 1}, {3, 6}};
  // The base cut times -0.5: a negative factor turns 'G' into 'L', so the check has to compare
  // sense, right-hand side and coefficients together.
  const Cut negated = {1, 'L', -1, {0, 1}, {-0.5, -1}};
  // The class takes part in the comparison: the same inequality under another class stays a cut of
  // its own, or a later selection by class 2 would miss it.
  const Cut otherClass = {2, 'G', 2, {0, 1}, {1, 2}};
  const Cut otherRhs = {1, 'G', 3, {0, 1}, {1, 2}};
  struct Case { int nodupl; Cut cut; bool same; };
  const Case cases[] = {
      {0, base, false},      {1, base, true},        {1, reordered, true},
      {1, scaled, false},    {2, scaled, true},      {2, negated, true},
      {2, otherClass, false}, {2, otherRhs, false},
  };
  for (const Case &c : cases) {
    // Each case needs a pool holding just the base cut, since a copy left by an earlier case could
    // be matched instead and would upset the count.
    TRNSdelcpcuts(p, 0, -1, -1, nullptr);
    std::vector<int> first = store({base});
    std::vector<int> second = store({c.cut}, c.nodupl);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0] == first[0], c.same) << "case nodupl " << c.nodupl << " rhs "
                                             << c.cut.rhs;
    EXPECT_EQ(poolIndices().size(), c.same ? 1u : 2u);
  }
  /* Within one batch the later copy is found too. */
  TRNSdelcpcuts(p, 0, -1, -1, nullptr);
  // Both places in the index array are filled: a cut dropped as a duplicate reports the index of
  // the one already stored, so callers can go on to load it.
  std::vector<int> both = store({base, scaled}, 2);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], both[1]);
}

TEST_F(CutPoolTest, BadArgumentsAreRefusedAndStoreNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Cut good = {1, 'L', 1, {0}, {1}};
  struct Case { const char *what; std::vector<Cut> cuts; int nodupl; };
  // In the first two cases a good cut stands ahead of the bad one. The pool must still be empty
  // afterwards, so a batch is stored whole or not at all. The columns of the box are 0 to 2, which
  // makes 3 the first one out of range.
  const Case cases[] = {
      {"type letter", {good, {1, 'X', 1, {0}, {1}}}, 0},
      {"column above", {good, {1, 'L', 1, {3}, {1}}}, 0},
      {"column below", {{1, 'L', 1, {-1}, {1}}}, 0},
      {"column twice", {{1, 'L', 1, {1, 1}, {1, 2}}}, 0},
      {"NaN coefficient", {{1, 'L', 1, {0}, {nan}}}, 0},
      {"huge coefficient", {{1, 'L', 1, {0}, {1e20}}}, 0},
      {"infinite rhs", {{1, 'G', -INFINITY, {0}, {1}}}, 0},
      {"duplicate flag", {good}, 3},
  };
  for (const Case &c : cases) {
    int rc = 0;
    store(c.cuts, c.nodupl, &rc);
    EXPECT_NE(rc, 0) << c.what;
    EXPECT_TRUE(poolIndices().empty()) << c.what;
  }
  // Passed from its second element, this array gives the starts 2 and 1, which would leave the cut
  // with a negative length.
  int cls = 1, bad[3] = {0, 2, 1};
  char type = 'L';
  double rhs = 1;
  EXPECT_EQ(TRNSstorecuts(p, 1, 0, &cls, &type, &rhs, bad + 1, nullptr, bad, &rhs), TRNS_ERR_ARG)
      << "decreasing starts";
  EXPECT_EQ(TRNSstorecuts(p, -1, 0, &cls, &type, &rhs, bad, nullptr, bad, &rhs), TRNS_ERR_ARG);

  std::vector<int> idx = store({good});
  ASSERT_EQ(idx.size(), 1u);
  // The pool holds a single cut, so the next number belongs to none.
  int missing = idx[0] + 1;
  EXPECT_EQ(TRNSdelcpcuts(p, 0, -1, 1, &missing), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSdelcpcuts(p, 0, 0, -1, nullptr), TRNS_ERR_ARG) << "match mode 0";
  EXPECT_EQ(TRNSdelcpcuts(p, 0, 4, -1, nullptr), TRNS_ERR_ARG) << "match mode 4";
  EXPECT_EQ(TRNSdelcpcuts(p, 0, -1, -2, nullptr), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSdelcpcuts(p, 0, -1, 1, nullptr), TRNS_ERR_ARG);
  // The index is valid in the pool, but this call looks in the node's list, and nothing was loaded
  // there.
  EXPECT_EQ(TRNSdelcuts(p, 0, 0, -1, 0, 1, &idx[0]), TRNS_ERR_INDEX) << "not a node cut";
  int n = 0;
  EXPECT_EQ(TRNSgetcutlist(p, 0, -1, &n, 1, nullptr), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSgetcutlist(p, 0, -1, nullptr, 0, nullptr), TRNS_ERR_ARG);
  EXPECT_EQ(poolIndices(), std::set<int>{idx[0]});

  /* A new load empties the pool; without an LP solution the pool cannot
   * be measured. */
  ASSERT_EQ(kBox.load(p), 0);
  // The old index must not survive the load, or it could reach a cut that belongs to another
  // matrix.
  EXPECT_EQ(TRNSdelcpcuts(p, 0, -1, 1, &idx[0]), TRNS_ERR_INDEX);
  // With nothing to measure, no LP solution is needed; the same call fails as soon as one cut is
  // stored, because the new load has not been solved yet.
  EXPECT_EQ(TRNSgetcpcutlist(p, 0, -1, 0, &n, 0, nullptr, nullptr), 0) << "empty pool";
  EXPECT_EQ(n, 0);
  store({good});
  EXPECT_EQ(TRNSgetcpcutlist(p, 0, -1, 0, &n, 0, nullptr, nullptr), TRNS_ERR_NOSOL);

  // A problem object without a loaded matrix has no columns for a cut to refer to.
  TRNSprob empty = nullptr;
  ASSERT_EQ(TRNScreateprob(&empty), 0);
  TRNSsetintcontrol(empty, TRNS_OUTPUTLOG, 0);
  int start[2] = {0, 0};
  EXPECT_EQ(TRNSstorecuts(empty, 1, 0, &cls, &type, &rhs, start, nullptr, nullptr, nullptr),
            TRNS_ERR_NOPROB);
  EXPECT_EQ(TRNSdestroyprob(empty), 0);
}

TEST_F(CutPoolTest, CutsReachTheSolverOnlyThroughARound) {
  const Cut a = {1, 'G', 1, {0, 2}, {1, -2}};
  const Cut b = {2, 'E', 4, {1}, {3}};
  EXPECT_FALSE(trns_cuts_inround(p));
  EXPECT_EQ(add(a), TRNS_ERR_ARG);
  EXPECT_NE(lasterror().find("cut round"), std::string::npos) << lasterror();
  // Storing into the pool needs no open round; loading from it into the node does.
  std::vector<int> stored = store({{4, 'L', 7, {1, 2}, {1, 1}}});
  EXPECT_EQ(TRNSloadcuts(p, 0, -1, -1, nullptr), TRNS_ERR_ARG);

  trns_cuts_searchstart(p);
  trns_cuts_roundstart(p);
  EXPECT_TRUE(trns_cuts_inround(p));
  ASSERT_EQ(add(a), 0) << lasterror();
  ASSERT_EQ(add(b), 0);
  ASSERT_EQ(TRNSloadcuts(p, 4, 1, -1, nullptr), 0);
  // The second load succeeds but adds nothing: the node's list holds a pool cut once, which the
  // count of 3 below confirms.
  ASSERT_EQ(TRNSloadcuts(p, 4, 1, -1, nullptr), 0);  /* already in the node */
  std::vector<int> node = nodeList();
  ASSERT_EQ(node.size(), 3u);
  EXPECT_EQ(node[2], stored[0]);
  EXPECT_EQ(nodeList(2, 1).size(), 1u);

  OsiCuts out;
  // Taking hands the round's cuts to the solver in the order they entered and closes the round, so
  // later additions are refused.
  EXPECT_EQ(trns_cuts_take(p, out), 3);
  EXPECT_FALSE(trns_cuts_inround(p));
  ASSERT_EQ(out.sizeRowCuts(), 3);
  struct Row { double lb, ub; std::vector<int> idx; std::vector<double> val; };
  // The three types as row bounds: 'G' sets only the lower one, 'E' both to the right-hand side,
  // 'L' only the upper one. The open side must be exactly COIN_DBL_MAX, the value the solver
  // interface reads as infinite.
  const Row want[] = {{1, COIN_DBL_MAX, {0, 2}, {1, -2}},
                      {4, 4, {1}, {3}},
                      {-COIN_DBL_MAX, 7, {1, 2}, {1, 1}}};
  for (int k = 0; k < 3; ++k) {
    const OsiRowCut &rc = out.rowCut(k);
    EXPECT_EQ(rc.lb(), want[k].lb) << k;
    EXPECT_EQ(rc.ub(), want[k].ub) << k;
    const CoinPackedVector &row = rc.row();
    EXPECT_EQ(std::vector<int>(row.getIndices(), row.getIndices() + row.getNumElements()),
              want[k].idx) << k;
    EXPECT_EQ(std::vector<double>(row.getElements(), row.getElements() + row.getNumElements()),
              want[k].val) << k;
  }
  EXPECT_EQ(add(a), TRNS_ERR_ARG) << "the round is closed";

  /* A further round at the same node keeps the list and hands over only
   * what it adds itself. */
  trns_cuts_roundstart(p);
  // The list still shows three cuts, yet the next take returns 0: cuts handed over once are not
  // given to the solver a second time.
  EXPECT_EQ(nodeList().size(), 3u);
  OsiCuts none;
  EXPECT_EQ(trns_cuts_take(p, none), 0);
  trns_cuts_searchend(p);
  EXPECT_TRUE(nodeList().empty());
  EXPECT_EQ(poolIndices().size(), 1u);
}

TEST_F(CutPoolTest, ViolationsAtTheLpSolutionDecideListingAndDeleting) {
  /* At the LP optimum x = 3, y = 2, z = 0. */
  const std::vector<Cut> cuts = {
      {1, 'L', 5, {0, 1}, {1, 1}},    /* binding: violation 0 */
      {1, 'L', 1, {0}, {1}},          /* violated by 2 */
      {1, 'G', 0, {1}, {1}},          /* slack 2 */
      {1, 'E', 0, {0, 1}, {1, -1}},   /* violated by 1 */
  };
  std::vector<int> idx = store(cuts);
  ASSERT_EQ(idx.size(), 4u);
  // The threshold is strict, so at 0 the binding cut with violation 0 stays out. At -3 the slack
  // cut appears too, with violation -2, since -2 > -3.
  struct Case { double tol; std::vector<std::pair<int, double>> want; };
  const Case cases[] = {
      {0, {{idx[1], 2}, {idx[3], 1}}},
      {1.5, {{idx[1], 2}}},
      {-3, {{idx[0], 0}, {idx[1], 2}, {idx[2], -2}, {idx[3], 1}}},
  };
  for (const Case &c : cases) {
    auto got = poolList(c.tol);
    ASSERT_EQ(got.size(), c.want.size()) << "tol " << c.tol;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].first, c.want[k].first);
      EXPECT_NEAR(got[k].second, c.want[k].second, 1e-9);
    }
  }
  /* The count is the full number even when the room is smaller. */
  int n = 0, one = 0;
  double v = 0;
  ASSERT_EQ(TRNSgetcpcutlist(p, 0, -1, 0, &n, 1, &one, &v), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(one, idx[1]);

  /* Deleting with tolerance 0.5 removes only the cut whose slack exceeds
   * it; the cut deleted before the round ended is not handed over. */
  trns_cuts_searchstart(p);
  trns_cuts_roundstart(p);
  // The first three cuts enter the node with slacks 0, -2 and 2, slack being the negated
  // violation. Only 2 exceeds the tolerance 0.5, so only the third goes.
  ASSERT_EQ(TRNSloadcuts(p, 1, 1, 3, idx.data()), 0);
  ASSERT_EQ(TRNSdelcuts(p, 1, 0, -1, 0.5, -1, nullptr), 0);
  EXPECT_EQ(nodeList(), (std::vector<int>{idx[0], idx[1]}));
  ASSERT_EQ(TRNSdelcuts(p, 0, 0, -1, -1, 1, &idx[1]), 0) << "slack -2 is not above -1";
  EXPECT_EQ(nodeList().size(), 2u);
  // Now -2 is above -3 and the violated cut goes as well; naming an index does not override the
  // slack test.
  ASSERT_EQ(TRNSdelcuts(p, 0, 0, -1, -3, 1, &idx[1]), 0);
  EXPECT_EQ(nodeList(), std::vector<int>{idx[0]});
  OsiCuts out;
  EXPECT_EQ(trns_cuts_take(p, out), 1);
  // What is left is x + y <= 5, recognised by its upper bound.
  EXPECT_EQ(out.rowCut(0).ub(), 5);
  EXPECT_EQ(poolIndices().size(), 4u) << "deleting from the node leaves the pool";
  trns_cuts_searchend(p);
}

TEST_F(CutPoolTest, PresolveRowIsTheIdentityWithItsArgumentsChecked) {
  int cols[2] = {2, 0}, ncols[3] = {-1, -1, -1}, nout = -1, st = -5;
  double coef[2] = {1.5, -2}, ncoef[3] = {0, 0, 0}, nrhs = 0;
  // Columns and coefficients come back in the order given, here 2 before 0, and are not sorted.
  ASSERT_EQ(TRNSpresolverow(p, 'G', 2, cols, coef, 4, 3, &nout, ncols, ncoef, &nrhs, &st), 0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(nout, 2);
  EXPECT_EQ(ncols[0], 2);
  EXPECT_EQ(ncols[1], 0);
  EXPECT_EQ(ncoef[1], -2);
  EXPECT_EQ(nrhs, 4);
  // Two entries do not fit into room for one. The status turns negative along with the error code.
  EXPECT_EQ(TRNSpresolverow(p, 'G', 2, cols, coef, 4, 1, &nout, ncols, ncoef, &nrhs, &st),
            TRNS_ERR_ARG) << "room";
  EXPECT_LT(st, 0);
  EXPECT_EQ(TRNSpresolverow(p, 'N', 2, cols, coef, 4, 3, &nout, ncols, ncoef, &nrhs, &st),
            TRNS_ERR_ARG);
  cols[0] = 3;
  EXPECT_EQ(TRNSpresolverow(p, 'L', 2, cols, coef, 4, 3, &nout, ncols, ncoef, &nrhs, &st),
            TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSpresolverow(p, 'L', 0, nullptr, nullptr, 4, 0, &nout, nullptr, nullptr, &nrhs,
                            nullptr), TRNS_ERR_ARG);
}

/* Cover inequalities of the knapsack rows of a 0/1 problem, separated at
 * the node LP: for a row sum a_j x_j <= b with y_j = x_j (a_j > 0) or
 * 1 - x_j (a_j < 0), a set C with sum |a_j| > b + sum of |a_j| over a_j < 0
 * gives sum_C y_j <= |C| - 1, valid for every 0/1 point. */
struct CoverCuts {
  // Each row is kept as (column, coefficient) pairs in the form sum <= rhs, with the matching
  // entry in the vector after it.
  std::vector<std::vector<std::pair<int, double>>> rows;
  std::vector<double> rhs;
  int ncols = 0, loaded = 0, rounds = 0;
};

static void cover_rows(TRNSprob p, CoverCuts &cc) {
  const TrnsMatrix &m = p->m;
  cc.ncols = m.ncols;
  std::vector<std::vector<std::pair<int, double>>> rows(m.nrows);
  // The matrix is stored by columns, so it is turned round once here and the callback can walk
  // whole rows at each node.
  for (int j = 0; j < m.ncols; ++j)
    for (int k = m.start[j]; k < m.start[j + 1]; ++k) rows[m.index[k]].emplace_back(j, m.value[k]);
  for (int r = 0; r < m.nrows; ++r) {
    // Only plain inequalities serve as knapsacks; a sign of 0 marks the other row types, which are
    // skipped.
    double sign = m.rowtype[r] == 'L' ? 1 : m.rowtype[r] == 'G' ? -1 : 0;
    bool binary = sign != 0;
    for (auto &t : rows[r]) binary &= m.coltype[t.first] != 'C' && m.lb[t.first] == 0 && m.ub[t.first] == 1;
    if (!binary) continue;
    // A 'G' row is negated to become a 'L' row: 2x - 3y >= -1 turns into -2x + 3y <= 1.
    for (auto &t : rows[r]) t.second *= sign;
    cc.rows.push_back(rows[r]);
    cc.rhs.push_back(sign * m.rhs[r]);
  }
}

/* The violated cover of one row at x, as a cut (empty when none). */
static Cut cover_of(const std::vector<std::pair<int, double>> &row, double b,
                    const std::vector<double> &x) {
  // Entries are taken in order of 1 - y, those nearest to 1 first, until their weight exceeds b.
  // Take 3x1 + 4x2 + 2x3 <= 5 at (1, 0.5, 0): x1 gives weight 3, x2 brings it to 7 and the loop
  // stops with a gap of 0.5. The cut is x1 + x2 <= 1, which the point violates with 1.5.
  std::vector<std::pair<double, int>> order;  /* (1 - y_j, position) */
  for (size_t k = 0; k < row.size(); ++k) {
    double y = row[k].second > 0 ? x[row[k].first] : 1 - x[row[k].first];
    // Replacing x by 1 - y in a term -3x gives 3y - 3, so b grows by 3. b is a copy, and the
    // caller's row keeps its own value.
    if (row[k].second < 0) b -= row[k].second;
    order.emplace_back(1 - y, (int)k);
  }
  std::sort(order.begin(), order.end());
  double weight = 0, gap = 0;
  // The right-hand side starts at -1 and rises by 1 for each uncomplemented entry. A complemented
  // one enters as 1 - x, whose constant cancels its share of |C|, leaving the coefficient -1 and
  // no change here.
  Cut cut = {1, 'L', -1, {}, {}};
  for (auto &o : order) {
    const auto &t = row[o.second];
    weight += std::fabs(t.second);
    gap += o.first;
    cut.cols.push_back(t.first);
    cut.coef.push_back(t.second > 0 ? 1 : -1);
    cut.rhs += t.second > 0 ? 1 : 0;
    if (weight > b + 1e-9) break;
  }
  // No cut comes from a row whose whole weight fits within b, nor from a cover whose gap reaches
  // 1: the gap is |C| minus the sum of y, so the point then already satisfies sum y <= |C| - 1.
  // The caller recognises the empty result by its missing columns.
  if (weight <= b + 1e-9 || gap >= 1 - 1e-6) return Cut{};
  return cut;
}

static int separate_covers(TRNSprob p, void *data) {
  CoverCuts &cc = *(CoverCuts *)data;
  ++cc.rounds;
  std::vector<double> x(cc.ncols);
  if (TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr)) return 0;
  std::vector<int> cls, start{0}, cols;
  std::vector<char> type;
  std::vector<double> rhs, coef;
  for (size_t r = 0; r < cc.rows.size(); ++r) {
    Cut c = cover_of(cc.rows[r], cc.rhs[r], x);
    if (c.cols.empty()) continue;
    cls.push_back(1);
    type.push_back('L');
    rhs.push_back(c.rhs);
    cols.insert(cols.end(), c.cols.begin(), c.cols.end());
    coef.insert(coef.end(), c.coef.begin(), c.coef.end());
    start.push_back((int)cols.size());
  }
  std::vector<int> idx(cls.size());
  // Level 2 keeps the pool from filling with copies when the same cover is found again at another
  // node.
  if (!cls.empty() && TRNSstorecuts(p, (int)cls.size(), 2, cls.data(), type.data(),
                                    rhs.data(), start.data(), idx.data(), cols.data(),
                                    coef.data()))
    return 0;
  /* Load the violated pool cuts, new or found again. */
  int n = 0;
  // The pool is asked rather than the cuts just built, so covers found at earlier nodes are used
  // again where they are violated. They may be, since a cover cut holds for every 0/1 point and
  // not just in one subtree.
  if (TRNSgetcpcutlist(p, 1, 1, 1e-6, &n, 0, nullptr, nullptr) || n == 0) return 0;
  std::vector<int> viol(n);
  if (TRNSgetcpcutlist(p, 1, 1, 1e-6, &n, n, viol.data(), nullptr)) return 0;
  // Loading works here because the cut manager is called inside an open round.
  if (TRNSloadcuts(p, 1, 1, n, viol.data()) == 0) cc.loaded += n;
  return 0;
}

TEST_F(CutPoolTest, CoverCutsFromTheCutManagerKeepTheOptimum) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  CoverCuts cc;
  cover_rows(p, cc);
  // Without a suitable row the callback would have nothing to separate, and the optimum alone
  // would prove nothing about cuts.
  ASSERT_FALSE(cc.rows.empty());
  ASSERT_EQ(TRNSaddcbcutmgr(p, separate_covers, &cc, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 3089, 1e-6);  /* cbc's optimum of p0033 */
  EXPECT_GT(cc.rounds, 0);
  EXPECT_GT(cc.loaded, 0) << "the root LP of p0033 violates covers";
}

