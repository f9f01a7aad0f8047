/* The threaded tree search run again and again: four tree threads on the
 * small MINLPs where both tree strategies are exact, each run against the
 * one-thread run of the same case. The repetitions vary the interleaving
 * of node solves, node-problem copies, heuristic copies and candidate
 * acceptances; a lost update or a torn copy shows as another optimum, a
 * fractional integer, a failed solve or a node count that misses nodes the
 * optimizer's tree solved, and ThreadSanitizer (scripts/test-threads)
 * reports the races themselves. */
#include "support/minlp_fixture.h"

#include <cmath>
#include <cstring>

namespace {

struct threaded_case {
  const char *name;
  int mipalgorithm;   /* bits added to the default TSLP_MIPALGORITHM */
  int heuristics;     /* TSLP_HEURSTRATEGY; 0 keeps the root heuristics from settling it */
  int repeats;        /* four-thread runs */
};

/* "SLP within MIP" on convex relaxations (every node solve exact), and
 * "Root MIP driven SLP within MIP" (0x1000, step bounds freed by 0x4),
 * whose integer candidates all go through heuristic copies of the main
 * problem, on a case the case table marks exact for it (the root
 * relaxations of the other such cases are integral: no tree). */
const threaded_case threaded_cases[] = {
    {"onoff", 0, -1, 4},
    {"synthes1", 0, -1, 4},
    {"twoint", 0, -1, 3},
    {"circle", 0x1000 | 0x4, 0, 4},
};

struct outcome {
  double objective = NAN;
  std::vector<double> x;
  int mipnodes = -1, tree_nodes = -1;
  bool searched = false;
};

class MinlpTreeThreads : public MinlpTest {
 protected:
  outcome solve(const minlp_case &c, int threads, const threaded_case &t) {
    outcome r;
    build(c);
    /* the SLP tree itself: the presolve's reformulation would move the
     * convex transfer row into a quadratic objective and leave the
     * optimizer alone to search the MIQP */
    slp_ic(p, 12392) = 0;   /* TSLP_REFORMULATE */
    slp_ic(p, MN_MIPALGORITHM) |= t.mipalgorithm;
    if (t.heuristics >= 0) slp_ic(p, MN_HEURSTRATEGY) = t.heuristics;
    slp_dc(p, MN_OBJSENSE) = c.sense;
    TRNSsetintcontrol(o, 8079, threads);
    EXPECT_EQ(TSLPglobal(p), 0) << log();
    int nlp = 0;
    TSLPgetintattrib(p, TSLP_NLPSTATUS, &nlp);
    EXPECT_TRUE(nlp == 1 || nlp == 2) << "NLP status " << nlp << "\n" << log();
    r.objective = objective(c);
    for (int j = 0; j < c.n; ++j) r.x.push_back(column(j));
    r.searched = log().find("MIP strategy: ") != std::string::npos;
    TSLPgetintattrib(p, MN_MIPNODES, &r.mipnodes);
    void *secondary = nullptr;
    if (TSLPgetptrattrib(p, TSLP_MIPPROBLEM, &secondary) == 0 && secondary)
      TRNSgetintattrib((TRNSprob)secondary, MA_NODES, &r.tree_nodes);
    return r;
  }
};

const minlp_case &case_named(const char *name) {
  for (const minlp_case &c : minlp_cases())
    if (strcmp(c.name, name) == 0) return c;
  ADD_FAILURE() << "no case " << name;
  return minlp_cases()[0];
}

}  // namespace

/* Every node the optimizer's tree solved passed through one solve-node or
 * set-up callback, which counts it under the search lock: the search's
 * node count (TSLP_MIPNODES, the root-only pass before the tree taken
 * off) is the tree's own count. */
TEST_F(MinlpTreeThreads, FourThreadsAgreeWithOneThreadRunAfterRun) {
  ASSERT_TRUE(minlp_own_tree_available()) << "the optimizer's own branch and bound refuses a one-integer probe";
  for (const threaded_case &t : threaded_cases) {
    const minlp_case &c = case_named(t.name);
    SCOPED_TRACE(std::string(c.name) + " with TSLP_MIPALGORITHM bits " +
                 std::to_string(t.mipalgorithm));
    outcome one = solve(c, 1, t);
    ASSERT_TRUE(one.searched) << "the case is settled before a tree search\n" << log();
    double tol = 1e-5 * (1 + std::fabs(one.objective));
    for (int k = 0; k < t.repeats; ++k) {
      SCOPED_TRACE("four-thread run " + std::to_string(k + 1));
      outcome four = solve(c, 4, t);
      EXPECT_NEAR(four.objective, one.objective, tol) << log();
      for (int j = 0; j < c.n; ++j) {
        if (c.types[(size_t)j] != 'C') {
          EXPECT_NEAR(four.x[(size_t)j], std::round(four.x[(size_t)j]), 1e-6) << "x" << j + 1;
        }
      }
      EXPECT_TRUE(four.searched) << log();
      EXPECT_NE(log().find("Using 4 parallel tree threads"), std::string::npos) << log();
      EXPECT_GT(four.tree_nodes, 0);
      EXPECT_EQ(four.mipnodes, four.tree_nodes) << log();
    }
  }
}
