/* test_iterlog_saved.cpp: the saved solution of the extended-criteria
 * check: the first save, a later base update, the restore (by the
 * totals' owner) putting base values, saved values, step bounds, costs
 * and the basis back, a basis withheld with a quadratic objective, a
 * problem without SLP variables, and the termination tests reaching the
 * real routines through their defaults. */
#include "iterlog_test_util.h"
#include "../../converge/converge.h"
#include "../../penalty/penalty.h"

#include <cstdlib>

namespace {

const int DELTACOST = 12701, ERRORCOST = 12702;

class SavedSolution : public IterLogTest {
 protected:
  void point(double a, double b, double sa, double sb) {
    var(1).prev = a, var(2).prev = b;
    var(1).csb = sa, var(2).csb = sb;
  }
  double &da(int code) { return p->da[code - SLP_DA0]; }
  int balance() { return slp_ia(p, TSLP_MEMORY_BALANCE); }
  void solve() {
    ASSERT_EQ(TRNSlpoptimize(o, ""), 0);
    int st = 0;
    ASSERT_EQ(TRNSgetintattrib(o, 1010, &st), 0);
    ASSERT_EQ(st, 1);
  }
  double *block = nullptr;
  int *basis = nullptr;
};

TEST_F(SavedSolution, FirstSaveThenBaseUpdateThenRestore) {
  make(2, 1);
  vars({0, 1});
  int before = balance();
  point(1.5, 2.5, 0.25, 0.5);
  da(ERRORCOST) = 40, da(DELTACOST) = 3;
  ASSERT_EQ(slp_save_extended_solution(p, &block, &basis), 0);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(basis, nullptr);
  EXPECT_EQ(balance(), before + 2);
  /* base and saved values equal on the first save; the costs after them */
  EXPECT_EQ(std::vector<double>(block, block + 8),
            (std::vector<double>{1.5, 1.5, 0.25, 2.5, 2.5, 0.5, 40, 3}));
  EXPECT_EQ(basis[0], -1);   /* nothing solved yet: no basis */
  /* a base update changes only the base values */
  point(7, 8, 9, 10);
  da(ERRORCOST) = 0, da(DELTACOST) = 0;
  ASSERT_EQ(slp_save_extended_base(p, &block, &basis), 0);
  EXPECT_EQ(std::vector<double>(block, block + 8),
            (std::vector<double>{7, 1.5, 0.25, 8, 2.5, 0.5, 40, 3}));
  EXPECT_EQ(balance(), before + 2);
  /* the restore: base values as linearization values, saved values as
   * column values, saved step bounds, the costs; the blocks freed */
  ASSERT_EQ(slp_restore_extended_solution(p, &block, &basis), 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(basis, nullptr);
  EXPECT_EQ(var(1).prev, 7);
  EXPECT_EQ(var(2).prev, 8);
  slp_col *c = slp_items<slp_col>(p, A_COLS);
  EXPECT_EQ(c[var(1).col].value, 1.5);
  EXPECT_EQ(c[var(2).col].value, 2.5);
  EXPECT_EQ(var(1).csb, 0.25);
  EXPECT_EQ(var(2).csb, 0.5);
  EXPECT_EQ(da(ERRORCOST), 40);
  EXPECT_EQ(da(DELTACOST), 3);
  EXPECT_EQ(balance(), before);
}

TEST_F(SavedSolution, BaseUpdateOnAnEmptyHolderAllocatesAndLaterSavesKeepTheBase) {
  make(2, 1);
  vars({0, 1});
  point(1, 2, 3, 4);
  ASSERT_EQ(slp_save_extended_base(p, &block, &basis), 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(block[3], 2);
  EXPECT_EQ(basis[0], -1);
  point(5, 6, 7, 8);
  ASSERT_EQ(slp_save_extended_solution(p, &block, &basis), 0);
  EXPECT_EQ(std::vector<double>(block, block + 6), (std::vector<double>{1, 5, 7, 2, 6, 8}));
  ASSERT_EQ(slp_restore_extended_solution(p, &block, &basis), 0);
}

TEST_F(SavedSolution, BasisOfASolvedProblemIsSavedAndLoadedBack) {
  make(2, 2);
  vars({0, 1});
  solve();
  int rows = slp_nrows(p), cols = slp_ncols(p);
  std::vector<int> want((size_t)(rows + cols));
  ASSERT_EQ(TRNSgetbasis(o, want.data(), want.data() + rows), 0);
  ASSERT_EQ(slp_save_extended_solution(p, &block, &basis), 0);
  EXPECT_EQ(std::vector<int>(basis, basis + rows + cols), want);
  /* another basis in the optimizer; the restore loads the saved one */
  std::vector<int> other(want);
  for (int j = 0; j < cols; ++j) other[(size_t)(rows + j)] = 0;
  for (int r = 0; r < rows; ++r) other[(size_t)r] = 1;
  ASSERT_EQ(TRNSloadbasis(o, other.data(), other.data() + rows), 0);
  ASSERT_EQ(slp_restore_extended_solution(p, &block, &basis), 0);
  std::vector<int> now((size_t)(rows + cols));
  ASSERT_EQ(TRNSgetbasis(o, now.data(), now.data() + rows), 0);
  EXPECT_EQ(now, want);
}

TEST_F(SavedSolution, QuadraticObjectiveLeavesNoBasisToLoad) {
  make(2, 1, true);
  vars({0, 1});
  solve();
  int rows = slp_nrows(p), cols = slp_ncols(p);
  std::vector<int> before((size_t)(rows + cols));
  ASSERT_EQ(TRNSgetbasis(o, before.data(), before.data() + rows), 0);
  ASSERT_EQ(slp_save_extended_solution(p, &block, &basis), 0);
  EXPECT_EQ(basis[0], -1);
  for (int k = 1; k < rows + cols; ++k) basis[k] = 0;   /* would change the basis if loaded */
  ASSERT_EQ(slp_restore_extended_solution(p, &block, &basis), 0);
  std::vector<int> after((size_t)(rows + cols));
  ASSERT_EQ(TRNSgetbasis(o, after.data(), after.data() + rows), 0);
  EXPECT_EQ(after, before);
}

TEST_F(SavedSolution, NoSlpVariablesSavesTheCostsOnly) {
  make(2, 1);
  da(ERRORCOST) = 11, da(DELTACOST) = 12;
  ASSERT_EQ(slp_save_extended_solution(p, &block, &basis), 0);
  EXPECT_EQ(block[0], 11);
  EXPECT_EQ(block[1], 12);
  ASSERT_EQ(slp_restore_extended_solution(p, &block, &basis), 0);
}

TEST_F(SavedSolution, TerminationTestsReachTheRealRoutines) {
  make(2, 1);
  vars({0, 1});
  point(1, 2, 3, 4);
  msgs.clear();
  ASSERT_EQ(term_route.save_extended(p, &block, &basis), 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[1], 1);
  point(0, 0, 0, 0);
  ASSERT_EQ(term_route.restore_extended(p, &block, &basis), 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(var(1).prev, 1);
  EXPECT_EQ(var(2).csb, 4);
  for (auto &m : msgs) EXPECT_EQ(m.first.find("not yet available"), std::string::npos) << m.first;
}

}  // namespace
