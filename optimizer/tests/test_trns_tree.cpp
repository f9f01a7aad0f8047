/* The own branch and bound of the tree callbacks: its optimum against the
 * CBC search on small MIPs, with 1 and 4 threads and both node orders,
 * with node LPs solved by the library and by a solvenode handler; node
 * data inherited by children under node locks; the callbacks fired
 * (preintsol rejections and cutoffs, optnode, resolvenode checks, the
 * worker copies' mipthread and before-destroy callbacks, contexts);
 * the root-only flag; stops from a handler. */
#include "trns_test_util.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

/* Counters shared by the handlers of one search (several threads). */
struct Seen {
  std::mutex mu;
  std::atomic<int> solves{0}, checks{0}, optnodes{0}, preints{0}, destroyed{0}, threads{0};
  std::atomic<int> badInherit{0}, badContext{0}, errors{0};
  std::set<TRNSprob> problems;
  bool answer = false;        /* solvenode solves the node itself */
  int rejectUntil = 0;        /* preintsol rejects the first candidates */
  std::atomic<int> rejected{0};
  bool storeData = false;     /* node data: each node keeps its number */
  int stopAfter = 0;          /* solvenode sets MAXNODE 0 after so many */
  std::atomic<bool> limited{false};  /* MAXNODE 0 was set */
  std::atomic<int> afterLimit{0};    /* solves begun after that */
  TRNSprob master = nullptr;
};

int destroyed_cb(TRNSprob, void *, void *, void *, void *, void *, void *data) {
  ((Seen *)data)->destroyed++;
  return 0;
}

void mipthread_cb(TRNSprob master, void *data, TRNSprob worker) {
  Seen *s = (Seen *)data;
  s->threads++;
  void *ctx = &ctx;
  if (TRNSgetTSLPcontext(worker, &ctx) || ctx) s->badContext++;
  if (TRNSsetcb(worker, "BEFORE_PROBLEM_DESTROY_BEFORE_MUTEXING", destroyed_cb, data)) s->errors++;
  (void)master;
}

/* Node data of kind 3000: [node number, parent number]; a child checks
 * that what it inherits is its parent's. */
void node_data(Seen *s, TRNSprob p) {
  int node = 0, parent = -1;
  if (TRNSgetcurrentnode(p, &node) || TRNSgetparentnode(p, node, &parent)) {
    s->errors++;
    return;
  }
  int attr = 0;
  TRNSgetintattrib(p, 1248, &attr);
  if (attr != node) s->errors++;
  if (parent > 0) {
    if (TRNSlocknode(s->master, parent, 0)) s->errors++;
    double *d = nullptr;
    int size = 2;
    if (TRNSgetnodedata(p, node, 3000, &size, &d) || size != 2 || d[0] != parent)
      s->badInherit++;
    TRNSunlocknode(s->master, parent, 0);
  }
  if (TRNSlocknode(p, node, 1)) s->errors++;
  double *d = nullptr;
  if (TRNSallocnodedata(p, node, 3000, 2, &d) || !d) s->errors++;
  else d[0] = node, d[1] = parent;
  TRNSunlocknode(p, node, 1);
}

int solvenode_cb(TRNSprob p, void *data, int *status, int *basisloaded, double *x,
                 double *slack, double *dual, double *dj) {
  Seen *s = (Seen *)data;
  if (s->limited) s->afterLimit++;
  int n = ++s->solves;
  {
    std::lock_guard<std::mutex> g(s->mu);
    s->problems.insert(p);
  }
  if (s->storeData) node_data(s, p);
  if (s->stopAfter && n == s->stopAfter) {
    TRNSsetintcontrol(s->master, TRNS_MAXNODE, 0);
    s->limited = true;
  }
  if (!s->answer) return 0;
  if (TRNSlpoptimize(p, "")) s->errors++;
  TRNSgetintattrib(p, TRNS_LPSTATUS, status);
  if (*status == TRNS_LP_OPTIMAL) TRNSgetlpsol(p, x, slack, dual, dj);
  *basisloaded = 1;
  return 0;
}

int resolvenode_cb(TRNSprob, void *data, int mode, int *, int *, int *, double *, double *,
                   double *, double *) {
  if (mode == 2) ((Seen *)data)->checks++;
  return 0;
}

void optnode_cb(TRNSprob, void *data, int *) { ((Seen *)data)->optnodes++; }

void preintsol_cb(TRNSprob p, void *data, int soltype, int *reject, double *) {
  Seen *s = (Seen *)data;
  s->preints++;
  if (soltype != 0) s->errors++;
  int origin = 0;
  TRNSgetintattrib(p, TRNS_SOLORIGIN, &origin);
  if (origin != '*') s->errors++;
  if (s->rejected.fetch_add(1) < s->rejectUntil) *reject = 1;
}

class TrnsTreeTest : public TrnsTest {
 protected:
  Seen seen;
  void install(TRNSprob q, bool resolve = true) {
    seen.master = q;
    ASSERT_EQ(TRNSsetcbsolvenode(q, solvenode_cb, &seen), 0);
    if (resolve) {
      ASSERT_EQ(TRNSsetcbresolvenode(q, resolvenode_cb, &seen), 0);
    }
    TRNSremovecbmipthread(q, nullptr, nullptr);
    ASSERT_EQ(TRNSaddcbmipthread(q, mipthread_cb, &seen, 0), 0);
    ASSERT_EQ(TRNSsetcboptnode(q, optnode_cb, &seen), 0);
    ASSERT_EQ(TRNSsetcbpreintsol(q, preintsol_cb, &seen), 0);
  }
  void exact(TRNSprob q) {
    TRNSsetdblcontrol(q, TRNS_MIPRELSTOP, 0);
    TRNSsetdblcontrol(q, TRNS_MIPABSSTOP, 0);
  }
  /* A new problem with a seeded knapsack (load_knapsack) that CBC's
   * search solved exactly, its optimum in *optimum; null on a failure. */
  TRNSprob solved_knapsack(unsigned seed, double *optimum);
};

/* A multi-dimensional knapsack, seeded: 12 binary and 3 integer (0..3)
 * columns, 3 rows of random weights, maximised; its relaxations are
 * fractional, so the search needs some hundred nodes. */
int load_knapsack(TRNSprob q, unsigned seed) {
  const int n = 15, m = 3;
  unsigned r = seed * 2654435761u + 12345u;
  auto next = [&r](int lo, int hi) {
    r = r * 1103515245u + 12345u;
    return lo + (int)((r >> 8) % (unsigned)(hi - lo + 1));
  };
  TrnsDense d{n, m, std::vector<char>(m, 'L'), {}, {}, std::vector<double>(n, 0), {}, {}};
  for (int j = 0; j < n; ++j) {
    d.obj.push_back(next(5, 40));
    d.ub.push_back(j < 12 ? 1 : 3);
  }
  for (int i = 0; i < m; ++i) {
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      d.a.push_back(next(3, 30));
      sum += d.a.back() * d.ub[j];
    }
    d.rhs.push_back(std::floor(sum / 3));
  }
  std::vector<char> types;
  std::vector<int> cols;
  for (int j = 0; j < n; ++j) types.push_back(j < 12 ? 'B' : 'I'), cols.push_back(j);
  if (int rc = d.load(q, n, types.data(), cols.data())) return rc;
  return TRNSchgobjsense(q, -1);
}

TRNSprob TrnsTreeTest::solved_knapsack(unsigned seed, double *optimum) {
  TRNSprob q = nullptr;
  if (TRNScreateprob(&q)) return nullptr;
  TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
  exact(q);
  if (load_knapsack(q, seed) || TRNSmipoptimize(q, "") ||
      TRNSgetdblattrib(q, TRNS_MIPOBJVAL, optimum)) {
    TRNSdestroyprob(q);
    return nullptr;
  }
  return q;
}

struct Case {
  int threads;
  int nodesel;
  bool answer;
};

TEST_F(TrnsTreeTest, OptimumEqualsCbcWithOneAndFourThreadsAndBothNodeOrders) {
  for (unsigned seed : {1u, 2u, 3u}) {
    double want = 0;
    TRNSprob q = solved_knapsack(seed, &want);
    ASSERT_TRUE(q);
    for (Case c : {Case{1, 0, false}, Case{4, 0, false}, Case{1, 4, true}, Case{4, 4, true},
                   Case{4, 0, true}}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " threads " + std::to_string(c.threads) +
                   " nodesel " + std::to_string(c.nodesel) + (c.answer ? " answered" : " own LP"));
      TRNSsetintcontrol(q, 8079, c.threads);
      TRNSsetintcontrol(q, 8026, c.nodesel);
      seen.solves = 0, seen.threads = 0, seen.destroyed = 0, seen.checks = 0;
      seen.answer = c.answer;
      install(q);
      ASSERT_EQ(TRNSmipoptimize(q, ""), 0);
      int st = 0, nodes = 0;
      TRNSgetintattrib(q, TRNS_MIPSTATUS, &st);
      TRNSgetintattrib(q, TRNS_NODES, &nodes);
      EXPECT_EQ(st, TRNS_MIP_OPTIMAL);
      double v = 0;
      TRNSgetdblattrib(q, TRNS_MIPOBJVAL, &v);
      EXPECT_NEAR(v, want, 1e-6);
      std::vector<double> x(15);
      ASSERT_EQ(TRNSgetmipsol(q, x.data(), nullptr), 0);
      double infeas = 1, frac = 1;
      ASSERT_EQ(TRNScalcsolinfo(q, x.data(), nullptr, 0, &infeas), 0);
      ASSERT_EQ(TRNScalcsolinfo(q, x.data(), nullptr, 4, &frac), 0);
      EXPECT_LT(infeas, 1e-6);
      EXPECT_LT(frac, 1e-9);
      EXPECT_EQ(seen.solves.load(), nodes);
      EXPECT_GT(nodes, 10);
      EXPECT_GT(seen.checks.load(), 0);
      EXPECT_EQ(seen.threads.load(), c.threads);
      EXPECT_EQ(seen.destroyed.load(), c.threads);  /* every worker copy */
      EXPECT_EQ(seen.badContext.load(), 0);
      EXPECT_EQ(seen.errors.load(), 0);
      /* back to CBC without the tree callbacks */
      TRNSsetcbsolvenode(q, nullptr, nullptr);
      TRNSsetcbresolvenode(q, nullptr, nullptr);
    }
    TRNSdestroyprob(q);
  }
}

/* A wide gap (20%) lets the search drop nodes that may hold better
 * solutions: the best bound of these maximisations stays at or above the
 * exact optimum, within the gap of the incumbent. */
TEST_F(TrnsTreeTest, BestBoundAfterAStopOnTheGapBoundsTheOptimum) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    double optimum = 0, incumbent = 0, bound = 0;
    TRNSprob q = solved_knapsack(seed, &optimum);
    ASSERT_TRUE(q);
    TRNSsetdblcontrol(q, TRNS_MIPRELSTOP, 0.2);
    install(q);
    ASSERT_EQ(TRNSmipoptimize(q, ""), 0);
    int st = 0;
    TRNSgetintattrib(q, TRNS_MIPSTATUS, &st);
    EXPECT_EQ(st, TRNS_MIP_OPTIMAL);
    TRNSgetdblattrib(q, TRNS_MIPOBJVAL, &incumbent);
    TRNSgetdblattrib(q, TRNS_BESTBOUND, &bound);
    EXPECT_GE(bound, optimum - 1e-6);
    EXPECT_GE(bound, incumbent);
    EXPECT_LE(bound - incumbent, 0.2 * std::fabs(incumbent) + 1e-6);
    TRNSdestroyprob(q);
  }
}

/* A real instance: p0033 (optimum 3089) on four threads, node LPs by the
 * library. */
TEST_F(TrnsTreeTest, P0033OnFourThreads) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  exact(p);
  TRNSsetintcontrol(p, 8079, 4);
  install(p);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 3089, 1e-6);
  EXPECT_EQ(seen.errors.load(), 0);
}

TEST_F(TrnsTreeTest, ChildrenInheritTheirParentsNodeData) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    ASSERT_EQ(load_knapsack(p, 4), 0);
    exact(p);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    double want = dblattr(TRNS_MIPOBJVAL);
    TRNSsetintcontrol(p, 8079, threads);
    seen.storeData = true;
    seen.solves = 0;
    install(p);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), want, 1e-6);
    EXPECT_GT(seen.solves.load(), 3);
    EXPECT_EQ(seen.badInherit.load(), 0);
    EXPECT_EQ(seen.errors.load(), 0);
  }
  /* outside a search the node functions refuse */
  int node = 0;
  double *d = nullptr;
  EXPECT_EQ(TRNSgetcurrentnode(p, &node), TRNS_ERR_NOSOL);
  EXPECT_EQ(TRNSallocnodedata(p, 1, 3000, 2, &d), TRNS_ERR_NOSOL);
  EXPECT_EQ(TRNSlocknode(p, 1, 0), TRNS_ERR_NOSOL);
}

/* max 5a + 4b + 3c st 2a + 3b + c <= 5, 4a + b + 2c <= 11, 3a + 4b + 2c <= 8,
 * integers in 0..5: optimum 13 at (2, 0, 1); its relaxation is fractional. */
TrnsDense small_ip() {
  return TrnsDense{3, 3, {'L', 'L', 'L'}, {5, 11, 8}, {5, 4, 3}, {0, 0, 0}, {5, 5, 5},
                   {2, 3, 1, 4, 1, 2, 3, 4, 2}};
}

TEST_F(TrnsTreeTest, RejectedCandidatesAreBranchedAndTheOptimumStays) {
  const int cols[3] = {0, 1, 2};
  ASSERT_EQ(small_ip().load(p, 3, "III", cols), 0);
  TRNSchgobjsense(p, -1);
  exact(p);
  seen.rejectUntil = 2;
  install(p);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 13, 1e-9);
  EXPECT_GT(seen.preints.load(), 2);
  EXPECT_GT(seen.optnodes.load(), 0);
  EXPECT_EQ(seen.errors.load(), 0);
}

TEST_F(TrnsTreeTest, RootOnlyAndStopsFromAHandler) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  exact(p);
  install(p, false);
  ASSERT_EQ(TRNSmipoptimize(p, "l"), 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_LP_OPTIMAL);
  EXPECT_EQ(seen.solves.load(), 1);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), 2520.5717, 1e-3);
  /* the handler sets the node limit to 0 at its fifth node; the other
   * threads may solve more nodes until it has set it (a loaded machine
   * can hold it back a while), but after that each of the two other
   * workers finishes at most the one node it had taken */
  seen.solves = 0;
  seen.stopAfter = 5;
  TRNSsetintcontrol(p, 8079, 3);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_NODELIMIT);
  EXPECT_GE(seen.solves.load(), 5);
  EXPECT_LE(seen.afterLimit.load(), 2);
  int st = intattr(TRNS_MIPSTATUS);
  EXPECT_TRUE(st == TRNS_MIP_NO_SOL_FOUND || st == TRNS_MIP_SOLUTION) << st;
}

TEST_F(TrnsTreeTest, CopySolutionContextAndNodeLp) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  void *ctx = nullptr;
  EXPECT_EQ(TRNSsetTSLPcontext(p, &ctx), 0);
  EXPECT_EQ(TRNSgetTSLPcontext(p, &ctx), 0);
  EXPECT_EQ(ctx, (void *)&ctx);
  TRNSprob q = nullptr, r = nullptr;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNScreateprob(&r), 0);
  TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
  ASSERT_EQ(TRNSextractnodelp(p, q), 0);
  EXPECT_EQ(TRNSgetTSLPcontext(q, &ctx), 0);
  EXPECT_EQ(ctx, nullptr);
  int ents = -1;
  TRNSgetintattrib(q, 1032, &ents);
  EXPECT_EQ(ents, 0);
  ASSERT_EQ(TRNSlpoptimize(q, ""), 0);
  ASSERT_EQ(TRNSreadprob(r, TRNS_SAMPLES "p0033.mps", ""), 0);
  ASSERT_EQ(TRNScopysolution(r, q, 1), 0);
  int st = 0, ps = 0;
  TRNSgetintattrib(r, TRNS_LPSTATUS, &st);
  TRNSgetintattrib(r, 1026, &ps);
  EXPECT_EQ(st, TRNS_LP_OPTIMAL);
  EXPECT_TRUE(ps & TRNS_PS_SOLUTION);
  double obj = 0;
  TRNSgetdblattrib(r, TRNS_LPOBJVAL, &obj);
  EXPECT_NEAR(obj, 2520.5717, 1e-3);
  ASSERT_EQ(TRNScopysolution(r, q, 5), 0);
  TRNSgetintattrib(r, TRNS_LPSTATUS, &st);
  EXPECT_EQ(st, TRNS_LP_INFEAS);
  EXPECT_EQ(TRNScopysolution(p, q, 2), TRNS_ERR_ARG);
  TRNSprob small = nullptr;
  ASSERT_EQ(TRNScreateprob(&small), 0);
  ASSERT_EQ(small_ip().load(small), 0);
  EXPECT_EQ(TRNScopysolution(small, q, 1), TRNS_ERR_ARG);
  /* the named callback runs before the problem goes */
  seen.destroyed = 0;
  ASSERT_EQ(TRNSsetcb(small, "BEFORE_PROBLEM_DESTROY_BEFORE_MUTEXING", destroyed_cb, &seen), 0);
  EXPECT_EQ(TRNSsetcb(small, "NO_SUCH_CALLBACK", destroyed_cb, &seen), TRNS_ERR_ARG);
  TRNSdestroyprob(small);
  EXPECT_EQ(seen.destroyed.load(), 1);
  TRNSdestroyprob(q);
  TRNSdestroyprob(r);
}

}  // namespace

namespace {
/* What the tree callbacks read of the problem during the search. */
struct Figures {
  std::mutex mu;
  std::vector<double> bounds, bests;
  void read(TRNSprob p) {
    double b = 0, s = 0;
    int sols = 0;
    TRNSgetdblattrib(p, TRNS_BESTBOUND, &b);
    TRNSgetintattrib(p, TRNS_MIPSOLS, &sols);
    std::lock_guard<std::mutex> g(mu);
    bounds.push_back(b);
    if (sols > 0 && TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &s) == 0) bests.push_back(s);
  }
};
void figures_cutoff(TRNSprob p, void *d, int) { ((Figures *)d)->read(p); }
void figures_branch(TRNSprob p, void *d, int *, int *, double *) { ((Figures *)d)->read(p); }
void figures_intsol(TRNSprob p, void *d) { ((Figures *)d)->read(p); }
int figures_log(TRNSprob p, void *d) {
  ((Figures *)d)->read(p);
  return 0;
}
}  // namespace

/* While a search runs, the best bound and the MIP objective read in its
 * callbacks are the search's own: every bound lies between the root's LP
 * objective and the optimum and rises above the root's, every objective
 * read is an incumbent no better than the optimum. */
TEST_F(TrnsTreeTest, BestBoundAndObjectiveFollowTheRunningSearch) {
  /* the own branch and bound (a solvenode handler) on one and four
     threads, and CBC's search, watched by the same node, solution and log
     callbacks */
  struct Case {
    bool own;
    int threads;
  };
  for (Case c : {Case{true, 1}, Case{true, 4}, Case{false, 1}}) {
    int threads = c.threads;
    SCOPED_TRACE(std::string(c.own ? "own search, threads " : "CBC's search, threads ") + std::to_string(threads));
    TRNSprob q = nullptr;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    ASSERT_EQ(TRNSreadprob(q, TRNS_SAMPLES "p0201.mps", ""), 0);
    exact(q);
    TRNSsetintcontrol(q, 8079, threads);
    if (c.own) install(q);
    Figures f;
    ASSERT_EQ(TRNSaddcbnodecutoff(q, figures_cutoff, &f, 0), 0);
    ASSERT_EQ(TRNSaddcbchgbranch(q, figures_branch, &f, 0), 0);
    ASSERT_EQ(TRNSaddcbintsol(q, figures_intsol, &f, 0), 0);
    ASSERT_EQ(TRNSaddcbgloballog(q, figures_log, &f, 0), 0);
    ASSERT_EQ(TRNSaddcbcutlog(q, figures_log, &f, 0), 0);
    ASSERT_EQ(TRNSmipoptimize(q, ""), 0);
    int status = 0;
    double optimum = 0, root = 0;
    TRNSgetintattrib(q, TRNS_MIPSTATUS, &status);
    TRNSgetdblattrib(q, TRNS_MIPOBJVAL, &optimum);
    TRNSgetdblattrib(q, TRNS_LPOBJVAL, &root);
    EXPECT_EQ(status, TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(optimum, 7615, 1e-6);
    ASSERT_FALSE(f.bounds.empty());
    ASSERT_FALSE(f.bests.empty());
    double highest = -1e300;
    for (double b : f.bounds) {
      EXPECT_GE(b, root - 1e-6);
      EXPECT_LE(b, optimum + 1e-6);
      highest = std::max(highest, b);
    }
    EXPECT_GT(highest, root + 1e-6);
    for (double s : f.bests) EXPECT_GE(s, optimum - 1e-6);
    TRNSdestroyprob(q);
  }
}
