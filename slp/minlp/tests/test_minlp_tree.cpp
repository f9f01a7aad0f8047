/* The tree search ("SLP within MIP": SLP at every node of the optimizer's
 * branch and bound) on the small MINLPs of the case table, with one and
 * with four tree threads, against the optimum of the brute-force
 * enumeration of their integer assignments. */
#include "support/minlp_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class MinlpTree : public MinlpTest {
 protected:
  /* alg: bits added to the default TSLP_MIPALGORITHM (0x811) */
  double global(const minlp_case &c, int threads, int alg) {
    build(c);
    slp_ic(p, MN_MIPALGORITHM) |= alg;
    slp_dc(p, MN_OBJSENSE) = c.sense;
    TRNSsetintcontrol(o, 8079, threads);
    EXPECT_EQ(TSLPglobal(p), 0) << log();
    int nlp = 0;
    TSLPgetintattrib(p, TSLP_NLPSTATUS, &nlp);
    EXPECT_TRUE(nlp == 1 || nlp == 2) << c.name << " NLP status " << nlp << "\n" << log();
    return objective(c);
  }
};

}  // namespace

/* The two tree strategies. "SLP within MIP" solves every node by SLP.
 * Where the relaxation is convex every node problem is convex, the SLP
 * solve at a node finds its optimum and the search is exact: it gives the
 * enumeration's optimum. Where it is not, a node may stop at a local
 * optimum (synth1's root stops at the integral (1.118, 0), 2.236 against
 * 2, and the search rightly keeps it, as a search by local solves must).
 * "Root MIP driven SLP within MIP" runs the optimizer's tree over the
 * root's linearization alone and checks its integer solutions by SLP
 * with the integers fixed (the default bit 0x800; 0x4 frees the step
 * bounds, which would otherwise make every branch away from the root
 * point infeasible): a heuristic, exact on the cases the table marks
 * 'R'. Elsewhere the answer is an integral point never
 * better than the enumerated optimum. */
struct tree_strategy {
  const char *name;
  int mipalgorithm;
  bool exact_when_convex;
  char letter;
};

const tree_strategy tree_strategies[] = {
    {"SLP within MIP", 0, true, 0},
    {"Root MIP driven SLP within MIP", 0x1000 | 0x4, false, 'R'},
};

TEST_F(MinlpTree, OneAndFourThreadsReachTheEnumeratedOptimum) {
  ASSERT_TRUE(minlp_own_tree_available()) << "the optimizer's own branch and bound refuses a one-integer probe";
  for (const minlp_case &c : minlp_cases()) {
    double best = brute_force(c), tol = 1e-5 * (1 + std::fabs(best));
    for (const tree_strategy &s : tree_strategies) {
      bool exact = s.exact_when_convex ? c.convex : strchr(c.exact, s.letter) != nullptr;
      for (int threads : {1, 4}) {
        SCOPED_TRACE(std::string(c.name) + " by " + s.name + " with " + std::to_string(threads) +
                     " threads");
        double f = global(c, threads, s.mipalgorithm);
        if (exact)
          EXPECT_NEAR(f, best, tol) << log();
        else
          EXPECT_GE(c.sense * f, c.sense * best - tol) << log();
        for (int j = 0; j < c.n; ++j) {
          if (c.types[(size_t)j] != 'C') {
            EXPECT_NEAR(column(j), std::round(column(j)), 1e-6);
          }
        }
        /* the root or the root heuristics may settle the search before a tree */
        bool searched = log().find(std::string("MIP strategy: ") + s.name) != std::string::npos;
        if (threads > 1 && searched) {
          EXPECT_NE(log().find("Using 4 parallel tree threads"), std::string::npos);
        }
      }
    }
  }
}

/* A node problem is a copy of the main problem, and its error count goes
 * into the main problem's when the tree drops it: the copy counts from 0,
 * so the main problem's earlier count is not added to it again for every
 * tree thread. */
TEST_F(MinlpTree, NodeProblemsAddOnlyTheirOwnErrorCounts) {
  ASSERT_TRUE(minlp_own_tree_available()) << "the optimizer's own branch and bound refuses a one-integer probe";
  const int earlier = 500;
  for (const minlp_case &c : minlp_cases()) {
    if (strcmp(c.name, "onoff") != 0) continue;
    build(c);
    /* the SLP tree itself: the presolve's reformulation would move the
     * convex transfer row into a quadratic objective and leave the
     * optimizer alone to search the MIQP */
    slp_ic(p, 12392) = 0;   /* TSLP_REFORMULATE */
    slp_dc(p, MN_OBJSENSE) = c.sense;
    TRNSsetintcontrol(o, 8079, 4);
    for (int k = 0; k < earlier; ++k) TSLPprintmsg(p, 4, "an earlier error");
    int before = 0, after = 0;
    TSLPgetintattrib(p, TSLP_ERRORTRAP, &before);
    ASSERT_EQ(TSLPglobal(p), 0) << log();
    TSLPgetintattrib(p, TSLP_ERRORTRAP, &after);
    ASSERT_NE(log().find("Using 4 parallel tree threads"), std::string::npos) << log();
    EXPECT_GE(after, before);
    EXPECT_LT(after - before, earlier) << "the search's own count is far below the earlier one";
  }
}

/* The node tests of a node's SLP solve cut the node off when its recent
 * objectives are no better than the search's incumbent. With the root
 * heuristics off the incumbent is found inside the tree, after the node
 * problem was copied from the main problem: a later node still sees it
 * (cut-off test from the second iteration, over one objective), and the
 * search still ends at the enumerated optimum. */
TEST_F(MinlpTree, LaterNodesAreCutOffByTheIncumbentFoundInTheTree) {
  ASSERT_TRUE(minlp_own_tree_available()) << "the optimizer's own branch and bound refuses a one-integer probe";
  for (const char *name : {"onoff", "synthes1", "twoint"}) {
    for (const minlp_case &c : minlp_cases()) {
      if (strcmp(c.name, name) != 0) continue;
      SCOPED_TRACE(c.name);
      double best = brute_force(c);
      build(c);
      /* the SLP tree itself: the presolve's reformulation would move the
       * convex transfer row into a quadratic objective and leave the
       * optimizer alone to search the MIQP */
      slp_ic(p, 12392) = 0;   /* TSLP_REFORMULATE */
      slp_dc(p, MN_OBJSENSE) = c.sense;
      TRNSsetintcontrol(o, 8079, 1);
      slp_ic(p, MN_HEURSTRATEGY) = 0;
      TSLPsetintcontrol(p, 12340, 1);   /* TSLP_MIPCUTOFFLIMIT */
      TSLPsetintcontrol(p, 12370, 1);   /* TSLP_MIPCUTOFFCOUNT */
      slp_ic(p, MN_LOG) = 1;
      ASSERT_EQ(TSLPglobal(p), 0) << log();
      EXPECT_NE(log().find("Node cut off (poor objective value)"), std::string::npos) << log();
      EXPECT_NEAR(objective(c), best, 1e-5 * (1 + std::fabs(best))) << log();
    }
  }
}

/* The cases whose objective row the presolve moves into the quadratic
 * objective: the final point of either tree strategy (restored from an
 * incumbent found at a node or by a root heuristic on a working copy)
 * gives the objective column its row's value. */
TEST_F(MinlpTree, ObjectiveColumnOfAMovedTransferRowHoldsItsRowValue) {
  ASSERT_TRUE(minlp_own_tree_available()) << "the optimizer's own branch and bound refuses a one-integer probe";
  for (const minlp_moved_objective &m : minlp_moved_objectives()) {
    const minlp_case *c = minlp_case_named(m.name);
    ASSERT_NE(c, nullptr) << m.name;
    for (const tree_strategy &s : tree_strategies)
      for (int threads : {1, 4}) {
        SCOPED_TRACE(std::string(m.name) + " by " + s.name + " with " + std::to_string(threads) +
                     " threads");
        global(*c, threads, s.mipalgorithm);
        expect_moved_objective_value(*c, m);
      }
  }
}

/* Node problems and the heuristics' working copies are copies of the
 * searched problem made after its presolve: a copy of a problem whose
 * objective row was moved into the quadratic objective solves with the
 * objective column given its row's value, as the problem itself does. */
TEST_F(MinlpTree, ACopyAfterThePresolveGivesTheObjectiveColumnItsValue) {
  const minlp_moved_objective &m = minlp_moved_objectives()[0];
  const minlp_case *c = minlp_case_named(m.name);
  ASSERT_NE(c, nullptr);
  /* x1 <= 2 keeps the optimum (2, 1.3) off the bowl's bottom: 0.36 */
  std::vector<double> lb = c->lb, ub = c->ub;
  ub[0] = 2;
  build(*c, true, &lb, &ub);
  ASSERT_EQ(TSLPpresolve(p), 0) << log();
  ASSERT_NE(log().find("Converted objective transfer row to quadratic objective"), std::string::npos)
      << log();
  TRNSprob o2 = nullptr;
  TSLPprob p2 = nullptr;
  ASSERT_EQ(TRNScreateprob(&o2), 0);
  TRNSsetintcontrol(o2, 8035, 0);
  ASSERT_EQ(TSLPcreateprob(&p2, &o2), 0);
  ASSERT_EQ(TSLPcopyprob(p2, p, "copy"), 0);
  ASSERT_EQ(TSLPminim(p2, nullptr), 0);
  int nlp = 0;
  TSLPgetintattrib(p2, TSLP_NLPSTATUS, &nlp);
  EXPECT_TRUE(nlp == 1 || nlp == 2) << nlp;
  std::vector<double> x((size_t)c->n + 1);
  for (int j = 0; j <= c->n; ++j) x[(size_t)j] = minlp_column(p2, j);
  double f = m.f(x.data());
  EXPECT_NEAR(x[0], 2, 1e-5);
  EXPECT_NEAR(x[1], 1.3, 1e-5);
  EXPECT_NEAR(f, 0.36, 1e-6);
  EXPECT_NEAR(x[(size_t)c->n], f, 1e-6);
  TSLPdestroyprob(p2);
  TRNSdestroyprob(o2);
}

namespace {

/* A semi-continuous column x1 (0 or 3..6) beside an integer x2:
 * min (x1 - 1.8)^2 + (x2 - 2.6)^2 + exp(0.2 x1) with x1 + x2 <= 5.5 (not
 * a quadratic objective, which the presolve would move to the optimizer).
 * The relaxation's optimum is allowed in neither column, and every node
 * problem is convex. */
minlp_case semicontinuous_case() {
  minlp_case c{};
  c.name = "semicont";
  c.n = 2;
  c.lb = {0, 0};
  c.ub = {6, 5};
  c.x0 = {1, 1};
  c.types = "SI";
  c.rows = {{'L', 5.5, {1, 1}, nullptr},
            {'E', 0, {}, "0 - ( x1 - 1.8 ) ^ 2 - ( x2 - 2.6 ) ^ 2 - EXP ( 0.2 * x1 )"}};
  c.objrow = 1;
  c.sense = 1;
  c.published = NAN;
  c.exact = "";
  c.convex = true;
  c.limits = {3, 0};
  return c;
}

}  // namespace

/* The tree strategies on a semi-continuous column with a MIP start: the
 * start, a user solution of the model's columns on the main optimizer
 * problem (the secondary problem of the search is its copy and takes it),
 * is the tree's first candidate; with the root heuristics off, the "Root
 * MIP driven" strategy's heuristic solve records it (node log mark 'U').
 * "SLP within MIP" reaches the enumerated optimum from either start, the
 * heuristic "Root MIP driven" strategy from the start at the optimum (from
 * the other it may keep a worse integral point); the semi-continuous
 * column ends at 0 or from its limit. */
TEST_F(MinlpTree, ASemiContinuousColumnAndAMipStartReachTheEnumeratedOptimum) {
  minlp_case c = semicontinuous_case();
  std::vector<double> assignment;
  double best = brute_force(c, &assignment), tol = 1e-5 * (1 + std::fabs(best));
  ASSERT_FALSE(std::isnan(best));
  /* the two sides of the semi-continuous column, each with its best integer */
  const double starts[2][2] = {{0, 3}, {3, 2}};
  for (const tree_strategy &s : tree_strategies)
    for (const double *start : starts) {
      bool at_best = start[0] == (assignment[0] ? 3 : 0) && start[1] == assignment[1];
      SCOPED_TRACE(std::string(s.name) + " from (" + std::to_string(start[0]) + ", " +
                   std::to_string(start[1]) + ")");
      build(c);
      slp_ic(p, MN_MIPALGORITHM) |= s.mipalgorithm;
      slp_dc(p, MN_OBJSENSE) = c.sense;
      if (s.letter == 'R') slp_ic(p, MN_HEURSTRATEGY) = 0;
      int cols[2] = {0, 1};
      ASSERT_EQ(TRNSaddmipsol(o, 2, start, cols, "start"), 0);
      ASSERT_EQ(TSLPglobal(p), 0) << log();
      int nlp = 0;
      TSLPgetintattrib(p, TSLP_NLPSTATUS, &nlp);
      EXPECT_TRUE(nlp == 1 || nlp == 2) << log();
      if (s.exact_when_convex || at_best)
        EXPECT_NEAR(objective(c), best, tol) << log();
      else
        EXPECT_GE(objective(c), best - tol) << log();
      EXPECT_TRUE(std::fabs(column(0)) < 1e-6 || column(0) >= 3 - 1e-6) << column(0);
      EXPECT_NEAR(column(1), std::round(column(1)), 1e-6);
      if (s.letter == 'R' && at_best) {
        EXPECT_NE(("\n" + log()).find("\nU"), std::string::npos) << log();
      }
    }
}
