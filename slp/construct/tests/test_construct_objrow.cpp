/* The search for an objective transfer row. */
#include "construct_fixture.h"

namespace {

// Runs the objective transfer row search on small problems and compares the recorded column, row
// and two coefficients with the expected ones. Recorded numbers and names such as x2 count from 1,
// while matrix entries are given as row, column, value from 0. A search sets a state bit that
// stops later searches on the same problem, so a second outcome needs a new problem or a cleared
// bit.
const double INF = 1e20;
const ColDef FREE1{-INF, INF, 1.0};     /* free, objective 1 */
const ColDef FREE0{-INF, INF, 0.0};     /* free, no objective */
const ColDef PLAIN{0, INF, 0.0};

class ConstructObjRow : public ConstructTest {
 protected:
  int search(int report = 0) { return slp_construct_find_objective_row(p, report); }
  int row() { return slp_ia(p, TSLP_OBJTRANSFERROW); }
  int col() { return slp_ia(p, TSLP_OBJTRANSFERCOL); }
  double objcoef() { return slp_da(p, SLPK_OBJTRANSFEROBJCOEFF); }
  double matcoef() { return slp_da(p, SLPK_OBJTRANSFERMATRIXCOEFF); }
  bool searched() { return slp_ia(p, TSLP_STATE) & SLP_STATE_OBJROW_SEARCHED; }
};

TEST_F(ConstructObjRow, UniqueFreeColumnInOneEqualityRowIsRecorded) {
  make({PLAIN, {-INF, INF, 2.5}}, "LE", {{0, 0, 1}, {1, 0, 1}, {1, 1, -4}});
  EXPECT_EQ(search(1), 0);
  EXPECT_EQ(col(), 2);
  EXPECT_EQ(row(), 2);
  EXPECT_EQ(objcoef(), 2.5);
  EXPECT_EQ(matcoef(), -4);
  EXPECT_TRUE(column(1).flags & SLPC_OBJTRANSFER);
  EXPECT_EQ(said("Unique objective transfer row r2 through variable x2"), 1);
  EXPECT_TRUE(searched());
}

// A second entry is allowed when it lies in an N row. "EN" puts the equality row first, giving row
// 1 and coefficient 3; "NE" gives row 2 and coefficient 5, so the row type decides, not the entry
// order.
TEST_F(ConstructObjRow, EqualityAndFreeRowPairQualifiesInEitherOrder) {
  for (const char *types : {"EN", "NE"}) {
    SCOPED_TRACE(types);
    make({FREE1}, types, {{0, 0, 3}, {1, 0, 5}});
    EXPECT_EQ(search(0), 0);
    int e = types[0] == 'E' ? 1 : 2;
    EXPECT_EQ(row(), e);
    EXPECT_EQ(matcoef(), e == 1 ? 3 : 5);
    EXPECT_EQ(said("Unique objective transfer row"), 0);   /* report 0: silent */
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
  }
}

/* Problems on which no transfer row is recorded; the state bit is set and
 * the four results are 0 in every case. */
struct Refused {
  const char *name;
  std::vector<ColDef> cols;
  const char *types;
  std::vector<Entry> entries;
  std::vector<QTerm> qrows;
  std::vector<Entry> qobj;
};

// The cases vary the accepted shape: one free column with an objective and a single equality
// entry. In the last one the quadratic objective term holds x2 alone, so the search gives up even
// though the candidate x1 is not in it.
TEST_F(ConstructObjRow, RefusedCases) {
  const std::vector<Refused> cases = {
      {"two candidates", {FREE1, FREE1}, "EE", {{0, 0, 1}, {1, 1, 1}}, {}, {}},
      {"not free", {{-INF, 5, 1}}, "E", {{0, 0, 1}}, {}, {}},
      {"lower bound not exactly -1e20", {{-1e19, INF, 1}}, "E", {{0, 0, 1}}, {}, {}},
      {"no objective coefficient", {FREE0}, "E", {{0, 0, 1}}, {}, {}},
      {"single entry in an L row", {FREE1}, "L", {{0, 0, 1}}, {}, {}},
      {"two equality rows", {FREE1}, "EE", {{0, 0, 1}, {1, 0, 1}}, {}, {}},
      {"three entries", {FREE1}, "ENN", {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}, {}, {}},
      {"four entries", {FREE1}, "ENNL", {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}}, {}, {}},
      {"no entries", {FREE1}, "E", {}, {}, {}},
      {"its row is quadratic", {FREE1, PLAIN}, "E", {{0, 0, 1}}, {{0, 1, 1, 1.0}}, {}},
      {"it is in another row's quadratic term", {FREE1, PLAIN}, "EL", {{0, 0, 1}},
       {{1, 0, 1, 1.0}}, {}},
      {"the objective is quadratic", {FREE1, PLAIN}, "E", {{0, 0, 1}}, {}, {{1, 1, 2.0}}},
  };
  for (const Refused &c : cases) {
    SCOPED_TRACE(c.name);
    make(c.cols, c.types, c.entries, c.qrows, c.qobj);
    EXPECT_EQ(search(1), 0);
    EXPECT_EQ(col(), 0);
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(objcoef(), 0);
    EXPECT_EQ(matcoef(), 0);
    EXPECT_TRUE(searched());
    EXPECT_EQ(said("Unique objective transfer row"), 0);
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
    p = nullptr;
    o = nullptr;
  }
}

TEST_F(ConstructObjRow, SecondCandidateEndsTheSearchEvenWhenTheFirstWouldBeRejected) {
  /* x1 is used in a formula (it would be rejected later), x2 is a second
   * candidate: the search ends without a row, it does not fall back to x2 */
  make({FREE1, FREE1, PLAIN}, "EEL", {{0, 0, 1}, {1, 1, 1}});
  ASSERT_EQ(coef(2, 2, "x1 * x3"), 0);
  EXPECT_EQ(search(), 0);
  EXPECT_EQ(col(), 0);
}

// x2 is free and has an objective too, but its only entry is in an L row, so it is no second
// candidate and x1 is kept.
TEST_F(ConstructObjRow, ColumnInAnLRowDoesNotDisturbTheEarlierCandidate) {
  make({FREE1, FREE1}, "EL", {{0, 0, 1}, {1, 1, 1}});
  EXPECT_EQ(search(), 0);
  EXPECT_EQ(col(), 1);
  EXPECT_EQ(row(), 1);
}

TEST_F(ConstructObjRow, CandidateUsedInAFormulaIsRejected) {
  make({FREE1, PLAIN}, "EL", {{0, 0, 1}});
  // The formula belongs to column x2 in the L row. x1 keeps its single equality entry, so its use
  // inside the formula is what rejects it.
  ASSERT_EQ(coef(1, 1, "x1 ^ 2"), 0);
  EXPECT_EQ(search(), 0);
  EXPECT_EQ(col(), 0);
  EXPECT_FALSE(column(0).flags & SLPC_OBJTRANSFER);
}

TEST_F(ConstructObjRow, ZeroMatrixEntryIsRejected) {
  make({FREE1}, "E", {{0, 0, 0.0}});
  // Null arrays with size 0 ask only for the entry count. If the zero entry were dropped on
  // loading, x1 would have no entries and be refused for a different reason.
  int nz = 0;
  ASSERT_EQ(TRNSgetcols(o, nullptr, nullptr, nullptr, 0, &nz, 0, 0), 0);
  if (nz != 1) GTEST_SKIP() << "the optimizer drops explicit zero entries";
  EXPECT_EQ(search(), 0);
  EXPECT_EQ(col(), 0);
}

TEST_F(ConstructObjRow, ProblemWithoutColumns) {
  make({}, "E");
  slp_ia(p, TSLP_OBJTRANSFERCOL) = 9;   /* reset by the search */
  EXPECT_EQ(search(), 0);
  EXPECT_EQ(col(), 0);
  EXPECT_TRUE(searched());
}

TEST_F(ConstructObjRow, RunsOncePerProblem) {
  make({FREE1}, "E", {{0, 0, 1}});
  EXPECT_EQ(search(), 0);
  EXPECT_EQ(col(), 1);
  // The planted 7 survives the next call because the state bit ends it early; once the bit is
  // cleared, the search overwrites 7 with 1.
  slp_ia(p, TSLP_OBJTRANSFERCOL) = 7;
  EXPECT_EQ(search(), 0);
  EXPECT_EQ(col(), 7);
  slp_ia(p, TSLP_STATE) &= ~SLP_STATE_OBJROW_SEARCHED;   /* as the transform does */
  EXPECT_EQ(search(), 0);
  EXPECT_EQ(col(), 1);
}

TEST_F(ConstructObjRow, CountedIntegerAttributeCountsFailures) {
  make({PLAIN}, "E");
  // The trap count is taken first: the good call must leave it alone, the null problem must raise
  // it by one.
  int v = -5, before = slp_ia(p, TSLP_ERRORTRAP);
  EXPECT_EQ(slp_counted_TRNSgetintattrib(p, o, TRNS_COLS, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(slp_ia(p, TSLP_ERRORTRAP), before);
  EXPECT_NE(slp_counted_TRNSgetintattrib(p, nullptr, TRNS_COLS, &v), 0);
  EXPECT_EQ(slp_ia(p, TSLP_ERRORTRAP), before + 1);
}

}  // namespace
