/* The node tests on prepared loop states: the iteration-log records hold
 * the node's objectives, the problem object the incumbent; the tests
 * answer go on, go to the end of the iteration, or end the node (with
 * the node result mark and, at print level 1, the message). */
#include "finish_fixture.h"

namespace {

// The tests share this loop state: each test sets an incumbent or tolerances, writes objectives
// into the log, and checks the verdict of slp_node_tests together with the node result and the
// messages. SetUp leaves the cut-off test armed and the unchanging-objective test off.
class FinishNodeTest : public FinishTest {
 protected:
  slp_loop L;
  void SetUp() override {
    FinishTest::SetUp();
    load(2, {{1, 1}}, "L", {2}, {-1, -1}, {0, 0}, {10, 10});
    slp_ia(p, FN_STATE) |= 0x100;
    slp_ic(p, FN_MIPCUTOFFLIMIT) = 1;
    // Count 3 with absolute tolerance 1 means the last three objectives are compared with 99 for
    // an incumbent of 100 when minimising, and with 101 when maximising.
    slp_ic(p, FN_MIPCUTOFFCOUNT) = 3;
    slp_dc(p, FN_MIPCUTOFF_A) = 1;
    slp_dc(p, FN_MIPCUTOFF_R) = 0;
    // Count 0 switches off the unchanging-objective test, so the cut-off cases cannot end for that
    // reason.
    slp_ic(p, FN_MIPOCOUNT) = 0;
    slp_ic(p, FN_SBSTART) = 0;
    slp_dc(p, FN_OBJSENSE) = 1;
    // -7 is neither of the marks the tests expect (1 for cut off, 0 for unchanging), so an
    // untouched result can be told from a written one.
    slp_mip_node_result(p) = -7;
    L.K = 20;
    L.log = 1;
  }
  /* records 1..n with these objectives; the iteration is the last */
  void objectives(const std::vector<double> &v) {
    unsigned n = (unsigned)v.size();
    // Records are numbered from 1, so item 0 needs room as well; each record is reset before its
    // objective is set, which keeps values of an earlier case out.
    ASSERT_EQ(slp_grow_to(p, SV_D_ITERLOG, n + 2), 0);
    p->dims[SV_D_ITERLOG].used = n;
    slp_iterlog_entry *log = slp_items<slp_iterlog_entry>(p, A_ITERLOG);
    for (unsigned j = 1; j <= n; ++j) log[j] = slp_iterlog_entry{}, log[j].objective = v[j - 1];
    L.k = (int)n;
  }
};

}  // namespace

TEST_F(FinishNodeTest, CutOffAgainstTheIncumbent) {
  struct Case {
    const char *name; double sense, incumbent; int mark; std::vector<double> objs; int verdict;
  } cases[] = {
      {"last three no better than 99", 1, 100, 0, {50, 100, 102, 101}, SLP_STAGE_EXIT},
      {"one of them at 98", 1, 100, 0, {100, 98, 101, 100}, SLP_STAGE_GO},
      {"an older better one is outside the count", 1, 100, 0, {90, 100, 102, 101}, SLP_STAGE_EXIT},
      {"no incumbent", 1, 100, -1, {100, 102, 101, 100}, SLP_STAGE_GO},
      {"maximising: none above 101", -1, 100, 0, {100, 99, 100, 101}, SLP_STAGE_EXIT},
      {"maximising: one at 102", -1, 100, 0, {100, 99, 102, 100}, SLP_STAGE_GO},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    slp_dc(p, FN_OBJSENSE) = c.sense;
    slp_mip_incumbent(p) = c.incumbent;
    slp_mip_incumbent_mark(p) = c.mark;
    slp_mip_node_result(p) = -7;
    objectives(c.objs);
    msgs.clear();
    // A nonzero start value shows that a cut-off really resets the result to 0.
    L.result = 5;
    EXPECT_EQ(slp_node_tests(p, &L), c.verdict);
    bool cut = c.verdict == SLP_STAGE_EXIT;
    EXPECT_EQ(slp_mip_node_result(p), cut ? 1 : -7);
    EXPECT_EQ(said("Node cut off (poor objective value)"), cut ? 1 : 0);
    if (cut) {
      EXPECT_EQ(L.result, 0);
    }
  }
}

TEST_F(FinishNodeTest, TheCutOffLimitAndThePrintLevel) {
  slp_mip_incumbent(p) = 100;
  slp_mip_incumbent_mark(p) = 0;
  objectives({100, 102, 101});
  slp_ic(p, FN_MIPCUTOFFLIMIT) = 3;   /* not below k = 3 */
  EXPECT_EQ(slp_node_tests(p, &L), SLP_STAGE_GO);
  slp_ic(p, FN_MIPCUTOFFLIMIT) = 0;
  EXPECT_EQ(slp_node_tests(p, &L), SLP_STAGE_GO);
  // Limit 2 is below the three records, so 100, 102 and 101 are now tested, and none is better
  // than 99.
  slp_ic(p, FN_MIPCUTOFFLIMIT) = 2;
  L.log = 0;
  slp_ic(p, FN_DEBUG) = 1;
  EXPECT_EQ(slp_node_tests(p, &L), SLP_STAGE_EXIT);
  EXPECT_EQ(said("Node cut off"), 0);
  EXPECT_EQ(said("CurrObj=101 TestObj=99 BestObj=100"), 1) << messages();
}

// The incumbent mark is not set here, so only the unchanging-objective test can end the node. The
// last three objectives 5, 5.0004, 5 spread by 0.0004: inside 1e-3 absolute, and inside 1e-4
// relative, about 0.0005 at this size.
TEST_F(FinishNodeTest, ObjectiveNotChanging) {
  struct Case {
    const char *name; int ocount, sbstart; double a, r; std::vector<double> objs; int verdict;
  } cases[] = {
      {"within the absolute tolerance", 3, 0, 1e-3, 0, {9, 5, 5.0004, 5}, SLP_STAGE_EXIT},
      {"within the relative tolerance", 3, 0, 0, 1e-4, {9, 5, 5.0004, 5}, SLP_STAGE_EXIT},
      {"spread too large", 3, 0, 1e-3, 1e-5, {9, 5, 5.01, 5}, SLP_STAGE_GO},
      {"count 0 never tests", 0, 0, 1, 1, {5, 5, 5, 5}, SLP_STAGE_GO},
      {"not past the count", 4, 0, 1, 1, {5, 5, 5, 5}, SLP_STAGE_GO},
      {"not past the step-bound start", 3, 4, 1, 1, {5, 5, 5, 5}, SLP_STAGE_GO},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    slp_ic(p, FN_MIPOCOUNT) = c.ocount;
    slp_ic(p, FN_SBSTART) = c.sbstart;
    slp_dc(p, FN_MIPOTOL_A) = c.a;
    slp_dc(p, FN_MIPOTOL_R) = c.r;
    slp_mip_node_result(p) = -7;
    objectives(c.objs);
    msgs.clear();
    EXPECT_EQ(slp_node_tests(p, &L), c.verdict);
    bool end = c.verdict == SLP_STAGE_EXIT;
    EXPECT_EQ(slp_mip_node_result(p), end ? 0 : -7);
    EXPECT_EQ(said("Node terminated (objective not changing)"), end ? 1 : 0);
  }
}

TEST_F(FinishNodeTest, LastIterationTestsOffAndNotANode) {
  slp_mip_incumbent(p) = 100;
  slp_mip_incumbent_mark(p) = 0;
  objectives({100, 102, 101});
  // The objectives would justify a cut-off, yet with K equal to the three records the verdict is
  // NEXT and the node result stays unmarked.
  L.K = 3;
  EXPECT_EQ(slp_node_tests(p, &L), SLP_STAGE_NEXT);
  L.K = 20;
  slp_ia(p, FN_STATE) |= 0x400;
  EXPECT_EQ(slp_node_tests(p, &L), SLP_STAGE_GO);
  // Clearing 0x500 removes both 0x400 and the 0x100 from SetUp, so this call checks the state
  // without the node bit, not just the tests turned back on.
  slp_ia(p, FN_STATE) &= ~0x500;
  EXPECT_EQ(slp_node_tests(p, &L), SLP_STAGE_GO);
  EXPECT_EQ(slp_mip_node_result(p), -7);
}

TEST_F(FinishNodeTest, ANewProblemHasNoIncumbent) {
  EXPECT_LT(slp_mip_incumbent_mark(p), 0);
}
