/* A QP solve never runs without end: the watchdog that runs CLP's QP
 * primal in a child process ends it at an interrupt, at TRNS_MAXTIME or
 * at its deadline (a solve that never returns stands for the primal's
 * cycle, which heeds no limit), and passes a finished solve's answer
 * back whole, each of several solves run in one child watched so on its
 * own; and the model on which the primal cycled for minutes,
 * solved as a QP and as a MIQP in both senses, with the presolve and
 * without, ends well within a time bound. */
#include "trns_internal.h"
#include "trns_test_util.h"

#include "ClpSimplex.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

namespace {

class TrnsQpWatch : public TrnsTest {
 protected:
  /* max x + y, x + 2y <= 4, on [0, 3]^2: optimum at (3, 0.5) */
  void small_lp(ClpSimplex *lp) {
    int start[3] = {0, 1, 2}, idx[2] = {0, 0};
    double val[2] = {1, 2}, lo[2] = {0, 0}, up[2] = {3, 3}, obj[2] = {-1, -1};
    double rlo[1] = {-COIN_DBL_MAX}, rup[1] = {4};
    lp->setLogLevel(0);
    lp->loadProblem(2, 1, start, idx, val, lo, up, obj, rlo, rup);
  }
  double seconds(const std::function<void()> &f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

TEST_F(TrnsQpWatch, AFinishedSolveIsTakenBackWhole) {
  ClpSimplex lp;
  small_lp(&lp);
  ASSERT_TRUE(trns_watched_solve(p, &lp, 30, [](ClpSimplex *m) { m->primal(); }));
  EXPECT_EQ(lp.status(), 0);
  EXPECT_DOUBLE_EQ(lp.primalColumnSolution()[0], 3);
  EXPECT_DOUBLE_EQ(lp.primalColumnSolution()[1], 0.5);
  EXPECT_DOUBLE_EQ(lp.primalRowSolution()[0], 4);
  EXPECT_NEAR(lp.dualRowSolution()[0], -0.5, 1e-12);
  EXPECT_GT(lp.numberIterations(), 0);
}

TEST_F(TrnsQpWatch, ASolveWithoutEndIsEndedByEachWatch) {
  struct Case {
    const char *what;
    double deadline;
    int maxtime;
    bool interrupt;
    double within;
  } cases[] = {
      {"deadline", 0.5, 0, false, 5},
      {"TRNS_MAXTIME", 600, 1, false, 6},
      {"interrupt", 600, 0, true, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TRNSsetintcontrol(p, TRNS_MAXTIME, c.maxtime);
    if (c.interrupt) TRNSinterrupt(p, TRNS_STOP_USER);
    ClpSimplex lp;
    small_lp(&lp);
    bool taken = true;
    double t = seconds([&] {
      taken = trns_watched_solve(p, &lp, c.deadline, [](ClpSimplex *) {
        for (volatile bool forever = true; forever;) {
        }
      });
    });
    EXPECT_FALSE(taken);
    EXPECT_LT(t, c.within);
    EXPECT_EQ(lp.primalColumnSolution()[0], 0); /* left as it was */
    TRNSsetintcontrol(p, TRNS_MAXTIME, 0);
    TRNSdestroyprob(p);
    ASSERT_EQ(TRNScreateprob(&p), 0);
  }
}

/* Solves run one after another in one child: a solve without end is
 * ended at its own deadline and those after it still run (in a new
 * child); after an interrupt none of them is taken. */
TEST_F(TrnsQpWatch, SolvesInOneChildAreEachWatched) {
  auto finish = [](ClpSimplex *m) { m->primal(); };
  auto forever = [](ClpSimplex *) {
    for (volatile bool on = true; on;) {
    }
  };
  struct Case {
    const char *what;
    std::vector<bool> ends; /* each solve finishes, or runs without end */
    bool interrupt;
    std::vector<bool> taken;
  } cases[] = {
      {"all finish", {true, true}, false, {true, true}},
      {"the first without end", {false, true}, false, {false, true}},
      {"the middle one without end", {true, false, true}, false, {true, false, true}},
      {"interrupted", {true, true}, true, {false, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.interrupt) TRNSinterrupt(p, TRNS_STOP_USER);
    std::vector<ClpSimplex> lps(c.ends.size());
    std::vector<TrnsWatchedSolve> jobs;
    for (size_t k = 0; k < lps.size(); ++k) {
      small_lp(&lps[k]);
      std::function<void(ClpSimplex *)> solve = finish;
      if (!c.ends[k]) solve = forever;
      jobs.push_back({&lps[k], 0.5, solve});
    }
    trns_watched_solves(p, jobs);
    for (size_t k = 0; k < jobs.size(); ++k) {
      EXPECT_EQ(jobs[k].taken, c.taken[k]) << "solve " << k;
      EXPECT_DOUBLE_EQ(lps[k].primalColumnSolution()[0], c.taken[k] ? 3 : 0) << "solve " << k;
    }
    TRNSdestroyprob(p);
    ASSERT_EQ(TRNScreateprob(&p), 0);
  }
}

/* The found model (integers x2..x4, a continuous x1 bounded above only):
 * each solve in a child process that an alarm ends after 60 s. */
TEST_F(TrnsQpWatch, TheModelThePrimalCycledOnEndsWithinItsTimeBound) {
  int start[5] = {0, 0, 1, 2, 3}, idx[3] = {0, 0, 0}, q1[5] = {0, 0, 1, 2, 3},
      q2[5] = {0, 1, 1, 2, 3}, ents[3] = {1, 2, 3};
  double val[3] = {-3, 1, -1}, lb[4] = {-1e20, -1, 0, 0}, ub[4] = {2, 3, 4, 4},
         obj[4] = {-3, -2, 5, -1}, rhs[1] = {3}, qv[5] = {-6, -2, -4, -4, -6};
  char rowtype[1] = {'L'}, types[3] = {'I', 'I', 'I'};
  for (int sense : {-1, 1})
    for (const char *flags : {"", "g"})
      for (int presolve : {1, 0}) {
        SCOPED_TRACE(std::string("sense ") + std::to_string(sense) + " flags \"" + flags +
                     "\" presolve " + std::to_string(presolve));
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          alarm(60);
          std::vector<double> o(obj, obj + 4), q(qv, qv + 5);
          for (double &v : o) v *= -sense;
          for (double &v : q) v *= -sense;
          TRNSsetintcontrol(p, TRNS_PRESOLVE, presolve);
          int rc = TRNSloadqglobal(p, "found", 4, 1, rowtype, rhs, nullptr, o.data(), start, nullptr,
                                   idx, val, lb, ub, 5, q1, q2, q.data(), 3, 0, types, ents,
                                   nullptr, nullptr, nullptr, nullptr, nullptr);
          if (rc == 0) rc = sense > 0 ? TRNSminim(p, flags) : TRNSmaxim(p, flags);
          _exit(rc == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                    : "exit status " + std::to_string(WEXITSTATUS(status)));
      }
}

}  // namespace
