/*
 * Checks how a problem is captured into a snapshot and how solution values are later laid over it,
 * first with hand-made fakes and then with the optimizer library itself. The solution tests run in
 * a fixed order: captureProblem fills the columns and rows, then fetchSolution adds values to
 * them, and selectPoolSolution can change which held solution is shown. A refused or failed read
 * is expected to leave kNoValue in the columns and rows, and a real failure also sends one line to
 * the store's output callback. Separate tests cover the group texts, row placement, block summary
 * and decade histograms that are worked out from the same problem data.
 */
#include <gtest/gtest.h>

#include "fake_optimizer.h"
#include "snapshots.h"
#include "trns.h"
#include "trns_pool.h"
#include "trns_revise.h"

using namespace qen;
using qen_test::FakeAccess;
using qen_test::FakePool;
using qen_test::FakeProblem;

namespace {

// The access member has to stay declared ahead of store, since members are built in declaration
// order and store is constructed from it. The output callback holds this, so a copied Store would
// still report into the first one's lines.
struct Store {
  FakeAccess access;
  SnapshotStore store{access};
  std::vector<std::string> lines;
  Store() { store.output = [this](const std::string &s) { lines.push_back(s); }; }
};

// Looks at the column and row records only, so it also passes on an emptied snapshot and says
// nothing about the held solutions or objective values.
void expectNoSolution(const ProblemSnapshot &s) {
  for (const ColumnInfo &c : s.columns) {
    EXPECT_EQ(c.value, kNoValue);
    EXPECT_EQ(c.reducedCost, kNoValue);
  }
  for (const RowInfoRecord &r : s.rows) {
    EXPECT_EQ(r.activity, kNoValue);
    EXPECT_EQ(r.slack, kNoValue);
    EXPECT_EQ(r.dual, kNoValue);
  }
}

} // namespace

TEST(Snapshots, GroupTexts) {
  // A name loses its bracketed index or its trailing digits, and the type letter follows after a
  // blank. Digits elsewhere stay: "a1b2" gives "a1b" and "7up" is kept whole. A name of digits
  // alone leaves nothing before the blank, as in " C".
  struct { const char *name; char type; const char *text; } cases[] = {
      {"flow(3,4)", 'I', "flow I"}, {"x12", 'C', "x C"}, {"  cap[2] ", 'L', "cap L"},
      {"123", 'C', " C"},           {"a1b2", 'C', "a1b C"}, {"12{x}", 'E', "{x} E"},
      {"", 'N', " N"},               {"7up", 'C', "7up C"},
  };
  for (auto &c : cases) EXPECT_EQ(groupText(c.name, c.type), c.text) << c.name;
}

TEST(Snapshots, CaptureReadsColumnsRowsAndTheObjective) {
  Store s;
  FakeProblem f = qen_test::smallProblem();
  s.store.captureProblem(&f, 42.0);
  const ProblemSnapshot &snap = s.store.snapshot;
  ASSERT_EQ(snap.columns.size(), 3u);
  ASSERT_EQ(snap.rows.size(), 2u);
  EXPECT_EQ(snap.columns[0].name, "x(1)");
  EXPECT_EQ(snap.columns[0].groupText, "x I");
  EXPECT_EQ(snap.columns[0].nonzeros, 2);
  EXPECT_EQ(snap.columns[2].upper, 1e20);
  // A capture brings no solution values, so they stay kNoValue until a fetch.
  EXPECT_EQ(snap.columns[2].value, kNoValue);
  EXPECT_EQ(snap.rows[1].groupText, "cap G");
  EXPECT_EQ(snap.rows[1].rhs, 7);
  EXPECT_EQ(snap.rows[0].nonzeros, 2);
  // Both orders start as the identity, so the first display order is the order held.
  EXPECT_EQ(snap.columnOrder, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(snap.rowOrder, (std::vector<int>{0, 1}));
  /* the 1e-13 coefficient is not counted */
  EXPECT_EQ(snap.objective.nonzeros, 2);
  EXPECT_EQ(snap.objective.activity, 42.0);
}

/* The picture's places of the rows: a model's rows (newest first) in the
   order they were made, as the row list's first order puts them; any other
   problem's as held; nothing outside. */
TEST(Snapshots, RowPlacementIsTheMadeOrderAndItsInverse) {
  // Newest first with 3 rows puts row 2 at position 0, row 1 at 1 and row 0 at 2. That reversal is
  // its own inverse, which is why one table can check both rowAt and positionOf.
  struct Case {
    size_t rows;
    bool newestFirst;
    std::vector<int> rowAtPositions;
  } cases[] = {{3, true, {2, 1, 0}}, {3, false, {0, 1, 2}}, {1, true, {0}}, {0, true, {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + (c.newestFirst ? " newest first" : " as held"));
    RowPlacement placed(c.rows, c.newestFirst);
    EXPECT_EQ(placed.size(), c.rows);
    // The answer follows the flag and not the resulting order: a single row placed newest first
    // has the order {0}, yet asHeld is false.
    EXPECT_EQ(placed.asHeld(), !c.newestFirst);
    EXPECT_EQ(rowsInMadeOrder(c.rows, c.newestFirst), c.rowAtPositions);
    for (int at = 0; at < (int)c.rows; ++at) {
      EXPECT_EQ(placed.rowAt(at), c.rowAtPositions[(size_t)at]);
      EXPECT_EQ(placed.positionOf(c.rowAtPositions[(size_t)at]), at);
    }
    // These are the nearest indexes on either side of the valid range. With no rows they are -1
    // and 0, so even position 0 has to answer -1.
    for (int outside : {-1, (int)c.rows}) {
      EXPECT_EQ(placed.rowAt(outside), -1);
      EXPECT_EQ(placed.positionOf(outside), -1);
    }
  }
  EXPECT_TRUE(RowPlacement().asHeld());
  EXPECT_EQ(RowPlacement().size(), 0u);
}

TEST(Snapshots, BlockSummaryByGroups) {
  Store s;
  FakeProblem f = qen_test::smallProblem();
  // The bracket is cut from "x[3]", so this column joins x(1) and x(2) in "x I" and raises that
  // count to 3. Its one coefficient lies in row 1, which belongs to "cap G".
  f.cols.push_back({"x[3]", 0, 1, 'I', {{1, 1.0}}});
  f.rows.push_back({"", 0, 0, 'N'});
  // Keeps the objective as long as the column list. Being zero, it adds nothing to the objective's
  // "x I" block, which stays at 1.
  f.obj.push_back(0.0);
  f.sizes();
  s.store.sketchMatrix = true;
  s.store.captureProblem(&f, 0);
  const MatrixBlockSummary &m = s.store.summary;
  ASSERT_EQ(m.columnGroups.size(), 2u);
  EXPECT_EQ(m.columnGroups[0].text, "x I");
  EXPECT_EQ(m.columnGroups[0].count, 3);
  EXPECT_EQ(m.columnGroups[1].text, "y C");
  ASSERT_EQ(m.rowGroups.size(), 3u);
  // Groups come out ordered by text, not by first appearance: this row was added last, but its
  // text begins with a blank, which sorts ahead of the letters.
  EXPECT_EQ(m.rowGroups[0].text, " N");  /* the row without a name */
  EXPECT_EQ(m.rowGroups[1].text, "cap G");
  EXPECT_EQ(m.rowGroups[2].text, "cap L");
  // Keys are row group first, then column group, and the number counts the coefficients in that
  // block. Blocks without any have no key at all, such as "cap L" with "y C", or anything in the
  // unnamed row.
  std::map<std::pair<std::string, std::string>, int> want = {
      {{"*OBJECTIVE*", "x I"}, 1}, {{"*OBJECTIVE*", "y C"}, 1}, {{"cap G", "x I"}, 2},
      {{"cap G", "y C"}, 1},       {{"cap L", "x I"}, 2}};
  EXPECT_EQ(m.blocks, want);
}

TEST(Snapshots, LpFetch) {
  Store s;
  FakeProblem f = qen_test::smallProblem();
  s.store.captureProblem(&f, 0);
  f.ints[1010] = 2;   /* not optimal: nothing stored */
  s.store.fetchSolution(&f, false, nullptr, nullptr);
  expectNoSolution(s.store.snapshot);
  f.ints[1010] = 1;
  s.store.fetchSolution(&f, false, nullptr, nullptr);
  const ProblemSnapshot &snap = s.store.snapshot;
  EXPECT_EQ(snap.columns[1].value, 2);
  EXPECT_EQ(snap.columns[2].reducedCost, 0.3);
  EXPECT_EQ(snap.rows[0].slack, 0.5);
  EXPECT_EQ(snap.rows[1].dual, -2);
  // The activity is derived as right-hand side less slack, here 5.5. These numbers are exact in
  // binary, so plain equality will do.
  EXPECT_EQ(snap.rows[1].activity, 7 - 1.5);
  EXPECT_TRUE(s.lines.empty());
}

TEST(Snapshots, MipFetchFromTheEnumerator) {
  Store s;
  FakeProblem f = qen_test::smallProblem();
  s.store.captureProblem(&f, 0);
  FakePool pool;
  // Each entry gives an id, an objective value, the column values and the row slacks. The ids 7,
  // 3, 5 are deliberately out of step with the positions, so that mixing up the two shows.
  pool.sols = {{7, 10.0, {1, 1, 1}, {0.25, 0.75}},
               {3, 11.0, {2, 2, 2}, {9, 9}},
               {5, 12.0, {3, 3, 3}, {8, 8}}};
  s.store.fetchSolution(&f, true, &pool, &pool);
  // A reference to the store's own snapshot, so the checks below see each later fetch and
  // selection without taking it again.
  const ProblemSnapshot &snap = s.store.snapshot;
  ASSERT_EQ(snap.solutions.size(), 3u);
  EXPECT_EQ(snap.objectiveValues, (std::vector<double>{10, 11, 12}));
  EXPECT_EQ(snap.solutions[1], (std::vector<double>{2, 2, 2}));
  EXPECT_EQ(snap.columns[0].value, 1);        /* the first solution is shown */
  EXPECT_EQ(snap.rows[0].slack, 0.25);        /* with its slacks only */
  EXPECT_EQ(snap.rows[1].dual, kNoValue);
  /* the second solution selected from the pool */
  EXPECT_TRUE(s.store.selectPoolSolution(&f, 2, &pool, &pool));
  // Selection counts from 1 by position: 2 means the entry with id 3, whose values are all 2 and
  // whose slacks are 9.
  EXPECT_EQ(snap.columns[0].value, 2);
  EXPECT_EQ(snap.rows[0].slack, 9);
  // Only three solutions are held, so 4 is refused, and the values shown until now are cleared
  // rather than left standing.
  EXPECT_FALSE(s.store.selectPoolSolution(&f, 4, &pool, &pool));
  expectNoSolution(snap);
  /* a value read that fails for the second solution stores nothing */
  pool.failGetSol.insert(3);
  s.store.fetchSolution(&f, true, &pool, &pool);
  EXPECT_EQ(s.lines, (std::vector<std::string>{"Unexpected failure in TRNS_msp_getsol"}));
  expectNoSolution(snap);
}

TEST(Snapshots, MipFetchWithoutEnumerator) {
  Store s;
  FakeProblem f = qen_test::smallProblem();
  s.store.captureProblem(&f, 0);
  f.ints[1017] = 0;
  f.ints[1011] = 3;
  f.dbls[2003] = 17.5;
  s.store.fetchSolution(&f, false, nullptr, nullptr);
  EXPECT_TRUE(s.store.snapshot.solutions.empty());
  expectNoSolution(s.store.snapshot);
  f.ints[1017] = 2;
  f.ints[1011] = 4;
  s.store.fetchSolution(&f, false, nullptr, nullptr);
  ASSERT_EQ(s.store.snapshot.solutions.size(), 1u);
  // Without an enumerator the objective value comes from the problem's own attribute set above,
  // and the single solution from its x.
  EXPECT_EQ(s.store.snapshot.objectiveValues[0], 17.5);
  EXPECT_EQ(s.store.snapshot.solutions[0], f.x);
  EXPECT_EQ(s.store.snapshot.rows[1].slack, 1.5);
  f.failMipSol = true;
  // Asking for the enumerator with null handles still falls back to the problem's own solution, as
  // the reported call shows. The values from the fetch before must go when it fails.
  s.store.fetchSolution(&f, true, nullptr, nullptr);
  EXPECT_EQ(s.lines, (std::vector<std::string>{"Unexpected failure in TRNSgetmipsol"}));
  expectNoSolution(s.store.snapshot);
}

TEST(Snapshots, ChangedSizeEmptiesTheSnapshotButAGrownSlpProblemKeepsIt) {
  Store s;
  FakeProblem f = qen_test::smallProblem();
  s.store.captureProblem(&f, 0);
  FakeProblem grown = f;
  grown.cols.push_back({"z", 0, 1, 'C', {}});
  grown.sizes();
  grown.ints[1010] = 1;
  // The value and reduced-cost arrays must grow with the columns, so that they cover all four.
  grown.x.push_back(0); grown.dj.push_back(0);
  s.store.isSlpProblem = true;
  // This check has to come before the fetch below, which empties the snapshot. Four columns
  // against three captured are accepted here only because the SLP flag is set.
  EXPECT_TRUE(s.store.checkProblemSize(&grown));
  s.store.isSlpProblem = false;
  s.store.fetchSolution(&grown, false, nullptr, nullptr);
  EXPECT_EQ(s.lines, (std::vector<std::string>{"Size of problem matrix has changed"}));
  EXPECT_TRUE(s.store.snapshot.columns.empty());
  EXPECT_TRUE(s.store.snapshot.rows.empty());
}

TEST(Snapshots, Decades) {
  FakeAccess access;
  FakeProblem f;
  // The tiny 5e-17 entries are treated as zero and reach neither the minimum nor a histogram, so
  // the smallest coefficient is 0.05. Magnitudes count, so -3.0 gives the maximum 3.
  f.cols = {{"a", 5e-17, 1e21, 'C', {{0, 0.05}, {1, 5e-17}}}, {"b", 0, 250, 'C', {{0, -3.0}}}};
  f.rows = {{"r", 1e-3, 0, 'L'}, {"s", 0, 0, 'L'}};
  f.obj = {0.5, 12.0};
  f.sizes();
  MatrixStatistics st;
  computeMatrixStatistics(access, &f, &st);
  EXPECT_EQ(st.computed, 1);
  EXPECT_EQ(st.minCoef, 0.05);
  EXPECT_EQ(st.maxCoef, 3.0);
  // A bin's index is the decade plus 20, so the 41 bins run from decade -20 to 20. The bound 250
  // has decade 2 and lands in bin 22, while 1e21 would need bin 41 and is left out.
  EXPECT_EQ(st.coefDecades[18], 1);   /* 0.05: decade -2 */
  EXPECT_EQ(st.coefDecades[20], 1);   /* 3 */
  EXPECT_EQ(st.maxBound, 1e21);       /* counted in no histogram */
  EXPECT_EQ(st.minBound, 250);
  EXPECT_EQ(st.boundDecades[22], 1);
  // Of the four bounds only 250 is counted: 5e-17 and 0 count as zero, and 1e21 is beyond the last
  // bin.
  int total = 0;
  for (int k = 0; k < 41; ++k) total += st.boundDecades[k];
  EXPECT_EQ(total, 1);
  EXPECT_EQ(st.rhsDecades[17], 1);
  EXPECT_EQ(st.objDecades[19], 1);
  EXPECT_EQ(st.objDecades[21], 1);
  // The decade is the floor of the base-10 logarithm of the magnitude, so 0.1 gives -1 but 0.099
  // already -2. Values taken as zero give -1000, which is no usable bin.
  struct { double v; int d; } cases[] = {{1, 0}, {9.99, 0}, {10, 1}, {0.1, -1}, {0.099, -2},
                                         {-1e5, 5}, {1e-16, -1000}, {0, -1000}};
  for (auto &c : cases) EXPECT_EQ(decadeOf(c.v), c.d) << c.v;
}

namespace {
/* rhs - A x of every row, from the problem's own rows */
std::vector<double> slacksAt(TRNSprob p, const std::vector<double> &x) {
  int nrows = 0, nz = 0;
  TRNSgetintattrib(p, TRNS_ORIGINALROWS, &nrows);
  std::vector<double> rhs(static_cast<size_t>(nrows)), out(rhs.size());
  TRNSgetrhs(p, rhs.data(), 0, nrows - 1);
  // With null arrays and room for no entries this call only reports how many there are; the second
  // one fills arrays of that size.
  TRNSgetrows(p, nullptr, nullptr, nullptr, 0, &nz, 0, nrows - 1);
  // One start more than there are rows, so that start[i + 1] also ends the last row.
  std::vector<int> start(rhs.size() + 1), index(static_cast<size_t>(nz));
  std::vector<double> value(index.size());
  TRNSgetrows(p, start.data(), index.data(), value.data(), nz, &nz, 0, nrows - 1);
  for (int i = 0; i < nrows; ++i) {
    double a = 0;
    for (int k = start[i]; k < start[i + 1]; ++k) a += value[k] * x[index[k]];
    out[i] = rhs[i] - a;
  }
  return out;
}
} // namespace

/* The optimizer library's enumerator and pool: the fetch holds every
   stored solution, best first, as the library reports them, and the rows
   the slacks of the one shown (the pool keeps none of its own here). */
TEST(Snapshots, RealPoolFetch) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  TRNSprob p = nullptr;
  ASSERT_EQ(TRNScreateprob(&p), 0);
  TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
  ASSERT_EQ(TRNSreadprob(p, "/usr/share/coin/Data/Sample/p0033.mps", ""), 0);
  TRNSmse e = nullptr;
  TRNSmsp s = nullptr;
  ASSERT_EQ(TRNS_mse_create(&e), 0);
  ASSERT_EQ(TRNS_msp_create(&s), 0);
  ASSERT_EQ(TRNS_msp_probattach(s, p), 0);
  /* a few solutions: the enumeration stops after four */
  ASSERT_EQ(TRNS_mse_setintcontrol(e, TRNS_MSE_MAXSOLS, 4), 0);
  int maxsol = 4;
  ASSERT_EQ(TRNS_mse_opt(e, p, s, nullptr, nullptr, &maxsol), 0);
  int held = 0, ncols = 0;
  TRNS_mse_getintattrib(e, TRNS_MSE_SOLUTIONS, &held);
  TRNSgetintattrib(p, TRNS_ORIGINALCOLS, &ncols);
  // At least two are needed, because the second solution is selected and compared further down.
  ASSERT_GT(held, 1);
  std::vector<double> objs;
  std::vector<std::vector<double>> xs;
  for (int k = 1; k <= held; ++k) {
    int id = 0, n = 0, st = -1;
    // Asks for the range k to k, one place in the ranking counted from 1. The id it returns, not
    // k, is what the metric and value reads take.
    ASSERT_EQ(TRNS_mse_getsollist(e, TRNS_MSE_METRIC_MIPOBJECT, k, k, &id, &n, nullptr), 0);
    double obj = 0;
    ASSERT_EQ(TRNS_mse_getsolmetric(e, id, &st, TRNS_MSE_METRIC_MIPOBJECT, &obj), 0);
    std::vector<double> x(static_cast<size_t>(ncols));
    ASSERT_EQ(TRNS_msp_getsol(s, id, &st, x.data(), nullptr, 0, ncols - 1, nullptr), 0);
    objs.push_back(obj);
    xs.push_back(x);
  }
  SnapshotStore store(trnsAccess());
  std::vector<std::string> lines;
  store.output = [&lines](const std::string &l) { lines.push_back(l); };
  store.captureProblem(p, 0);
  ASSERT_EQ(store.snapshot.columns.size(), static_cast<size_t>(ncols));
  store.fetchSolution(p, true, e, s);
  EXPECT_TRUE(lines.empty());
  // Exact comparison is right here, since both sides read the same stored numbers from the library
  // and compute nothing.
  EXPECT_EQ(store.snapshot.objectiveValues, objs);
  EXPECT_EQ(store.snapshot.solutions, xs);
  for (size_t k = 1; k < objs.size(); ++k) EXPECT_LE(objs[k - 1], objs[k]);
  for (size_t j = 0; j < xs[0].size(); ++j) EXPECT_EQ(store.snapshot.columns[j].value, xs[0][j]);
  // Compares the shown rows with slacks worked out independently from the matrix, hence the
  // tolerance for rounding. A failed ASSERT_EQ leaves only this lambda, and the test goes on after
  // the call.
  auto rowsMatch = [&](const std::vector<double> &x) {
    std::vector<double> slack = slacksAt(p, x);
    ASSERT_EQ(store.snapshot.rows.size(), slack.size());
    for (size_t i = 0; i < slack.size(); ++i) {
      const RowInfoRecord &r = store.snapshot.rows[i];
      EXPECT_NEAR(r.slack, slack[i], 1e-9) << i;
      EXPECT_NEAR(r.activity, r.rhs - slack[i], 1e-9) << i;
      EXPECT_EQ(r.dual, kNoValue) << i;
    }
  };
  rowsMatch(xs[0]);
  /* the second one chosen for display */
  EXPECT_TRUE(store.selectPoolSolution(p, 2, e, s));
  for (size_t j = 0; j < xs[1].size(); ++j) EXPECT_EQ(store.snapshot.columns[j].value, xs[1][j]);
  rowsMatch(xs[1]);
  /* names as the file gives them */
  EXPECT_EQ(store.snapshot.rows[0].name, "R114");
  EXPECT_EQ(store.snapshot.columns[0].name, "C157");
  // The type letter is read from the problem, so the check rests only on "C157" losing its digits.
  char type0 = 0;
  TRNSgetcoltype(p, &type0, 0, 0);
  EXPECT_EQ(store.snapshot.columns[0].groupText, std::string("C ") + type0);
  // The pool lets go of the problem before either is destroyed, and the library is closed only
  // once all its objects are gone.
  TRNS_msp_probdetach(s, p);
  TRNS_mse_destroy(e);
  TRNS_msp_destroy(s);
  TRNSdestroyprob(p);
  TRNSfree();
}

/* Names as the model gave them: what was never named stays without a
   name (and without a group name), not the optimizer's made-up R1 or C2. */
TEST(Snapshots, RealNamesAsGiven) {
  ASSERT_EQ(TRNSinit(nullptr), 0);
  TRNSprob p = nullptr;
  ASSERT_EQ(TRNScreateprob(&p), 0);
  char rowType[] = {'L'};
  double rhs[] = {4}, obj[] = {1, 1}, lb[] = {0, 0}, ub[] = {1e20, 1e20}, val[] = {1, 1};
  // Both columns have one coefficient, in row 0: column 0 owns entry 0 and column 1 owns entry 1,
  // with the third start closing the last column.
  int start[] = {0, 1, 2}, index[] = {0, 0};
  ASSERT_EQ(TRNSloadlp(p, "unnamed", 2, 1, rowType, rhs, nullptr, obj, start, nullptr, index,
                       val, lb, ub), 0);
  ASSERT_EQ(TRNSaddnames(p, 2, "flow(2)", 0, 0), 0);
  SnapshotStore store(trnsAccess());
  store.captureProblem(p, 0);
  const ProblemSnapshot &snap = store.snapshot;
  ASSERT_EQ(snap.columns.size(), 2u);
  ASSERT_EQ(snap.rows.size(), 1u);
  EXPECT_EQ(snap.columns[0].name, "flow(2)");
  EXPECT_EQ(snap.columns[0].groupText, "flow C");
  EXPECT_EQ(snap.columns[1].name, "");
  // An empty name still gets the blank and the type letter, the same form GroupTexts expects.
  EXPECT_EQ(snap.columns[1].groupText, " C");
  EXPECT_EQ(snap.rows[0].name, "");
  EXPECT_EQ(snap.rows[0].groupText, " L");
  TRNSdestroyprob(p);
  TRNSfree();
}
