/* The small MINLPs of the case table solved through TSLPglobal by each
 * strategy, against the optimum of the brute-force enumeration of their
 * integer assignments (each assignment's NLP solved by the SLP solve)
 * and, where there is one, the published optimum. Both strategies here
 * are heuristics: "SLP then MIP" takes its integers from the MIP of the
 * relaxation's last linearization, "MIP within SLP" from the MIPs of the
 * linearizations of one SLP run, neither sees the curvature in the
 * integers. They reach the optimum on the cases the table marks; on the
 * others the answer is an integral point of the problem, never better
 * than the enumerated optimum. */
#include "support/minlp_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct strategy {
  const char *name;
  char letter;
  int mipalgorithm;
};

/* "SLP then MIP" re-solves the relaxation (0x1) and frees the step
 * bounds (0x4) before its MIP, so that the integers can leave the
 * relaxation's values. */
const strategy strategies[] = {
    {"SLP then MIP", 'S', 0x400 | 0x4 | 0x1},
    {"MIP within SLP", 'M', 0x200},
};

class MinlpStrategies : public MinlpTest {
 protected:
  double global(const minlp_case &c, int alg) {
    build(c);
    slp_ic(p, MN_MIPALGORITHM) = alg;
    slp_dc(p, MN_OBJSENSE) = c.sense;
    EXPECT_EQ(TSLPglobal(p), 0) << log();
    int nlp = 0;
    TSLPgetintattrib(p, TSLP_NLPSTATUS, &nlp);
    EXPECT_TRUE(nlp == 1 || nlp == 2) << c.name << " NLP status " << nlp << "\n" << log();
    return objective(c);
  }
  /* the integer columns of the final point are whole */
  void expect_integral(const minlp_case &c) {
    for (int j = 0; j < c.n; ++j) {
      if (c.types[(size_t)j] != 'C') {
        EXPECT_NEAR(column(j), std::round(column(j)), 1e-6) << c.name << " x" << j + 1;
      }
    }
  }
};

}  // namespace

TEST_F(MinlpStrategies, BruteForceMatchesPublishedOptima) {
  for (const minlp_case &c : minlp_cases()) {
    double best = brute_force(c);
    ASSERT_FALSE(std::isnan(best)) << c.name;
    if (!std::isnan(c.published)) {
      EXPECT_NEAR(best, c.published, 1e-4) << c.name;
    }
  }
}

/* A trace for a person at the console: MINLP_CASE=<name> keeps this test
 * to that case, MINLP_TRACE=1 prints the library's log and each
 * strategy's final point. */
TEST_F(MinlpStrategies, EveryStrategyReachesTheEnumeratedOptimum) {
  const char *only = getenv("MINLP_CASE");
  for (const minlp_case &c : minlp_cases()) {
    if (only && std::string(only) != c.name) continue;
    double best = brute_force(c);
    for (const strategy &s : strategies) {
      SCOPED_TRACE(std::string(c.name) + " by " + s.name);
      double f = global(c, s.mipalgorithm), tol = 1e-5 * (1 + std::fabs(best));
      if (getenv("MINLP_TRACE")) {
        fprintf(stderr, "%s by %s: %.9g (enumerated %.9g)\n", c.name, s.name, f, best);
        for (int j = 0; j < c.n; ++j) fprintf(stderr, " x%d=%.9g", j + 1, column(j));
        fprintf(stderr, "\n");
      }
      if (strchr(c.exact, s.letter))
        EXPECT_NEAR(f, best, tol) << log();
      else
        EXPECT_GE(c.sense * f, c.sense * best - tol) << log();
      expect_integral(c);
    }
  }
}

TEST_F(MinlpStrategies, StrategyMessages) {
  const minlp_case &c = minlp_cases()[0];
  global(c, 0x400);
  EXPECT_NE(log().find("MIP strategy: SLP then MIP"), std::string::npos) << log();
  EXPECT_NE(log().find("Global search complete, reoptimizing with fixed globals"), std::string::npos);
  global(c, 0x600);
  EXPECT_NE(log().find("MIP strategy: MIP within SLP"), std::string::npos) << log();
}

/* The cases whose objective row is a quadratic formula: the default
 * presolve moves the row into the optimizer's quadratic objective, so no
 * solve gives the objective column a value of its own; every strategy's
 * final point still has it. */
TEST_F(MinlpStrategies, ObjectiveColumnOfAMovedTransferRowHoldsItsRowValue) {
  for (const minlp_moved_objective &m : minlp_moved_objectives()) {
    const minlp_case *c = minlp_case_named(m.name);
    ASSERT_NE(c, nullptr) << m.name;
    for (const strategy &s : strategies) {
      SCOPED_TRACE(std::string(m.name) + " by " + s.name);
      global(*c, s.mipalgorithm);
      expect_moved_objective_value(*c, m);
    }
  }
}

TEST_F(MinlpStrategies, LinearProblemGoesToTheOptimizer) {
  /* min -x1 - x2, x1 + 2 x2 <= 3.5, integers in 0..3: -3 */
  minlp_case c{"lin", 2, {0, 0}, {3, 3}, {}, "II",
               {{'L', 3.5, {1, 2}, nullptr}, {'E', 0, {1, 1}, nullptr}}, 1, 1, NAN, "", true, {}};
  build(c);
  ASSERT_EQ(TSLPglobal(p), 0) << log();
  EXPECT_EQ(log().find("MIP strategy"), std::string::npos) << log();
  double f = 0;
  TRNSgetdblattrib(o, 2003, &f);
  EXPECT_NEAR(f, -3, 1e-9);
}

/* The integer-solution callback: whether its caller holds the search's
 * callback lock, asked from another thread (a thread may not ask a mutex
 * it holds itself). */
static int note_callback_lock(TSLPprob p, void *data) {
  auto *held = static_cast<std::vector<bool> *>(data);
  std::mutex *lock = p->minlp ? p->minlp->user_callback_lock : nullptr;
  bool locked = false;
  if (lock)
    std::thread([&] {
      locked = !lock->try_lock();
      if (!locked) lock->unlock();
    }).join();
  held->push_back(locked);
  return 0;
}

/* Every strategy calls the integer-solution callback under the search's
 * callback lock, the one that keeps a user's callbacks from running on
 * two threads at once: the tree's threads, and the calls the other
 * strategies make when their search ends. */
TEST_F(MinlpStrategies, IntegerSolutionCallbackRunsUnderTheCallbackLock) {
  const minlp_case &c = *minlp_case_named("onoff");
  for (int alg : {0, 0x400 | 0x4 | 0x1, 0x200}) {
    SCOPED_TRACE("TSLP_MIPALGORITHM " + std::to_string(alg));
    build(c);
    std::vector<bool> held;
    ASSERT_EQ(TSLPsetcbintsol(p, note_callback_lock, &held), 0);
    slp_ic(p, 12392) = 0; /* TSLP_REFORMULATE: the SLP search, not the optimizer's MIQP */
    slp_ic(p, MN_MIPALGORITHM) = alg;
    slp_dc(p, MN_OBJSENSE) = c.sense;
    TRNSsetintcontrol(o, 8079, 4); /* four tree threads */
    EXPECT_EQ(TSLPglobal(p), 0) << log();
    EXPECT_FALSE(held.empty()) << log();
    for (size_t k = 0; k < held.size(); ++k) EXPECT_TRUE(held[k]) << "call " << k + 1;
  }
}
