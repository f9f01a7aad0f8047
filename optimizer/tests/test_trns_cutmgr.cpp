/* The cut manager's frame on p0033 (optimum 3089): initcutmgr once before
 * the search's first node, freecutmgr once after its last event, also when
 * the search is interrupted, on every search path; topcutmgr at the root
 * after its cut rounds and before the first branch, re-solving the root
 * with its cuts while it answers non-zero. */
#include "trns_test_util.h"

#include <algorithm>
#include <string>
#include <vector>

static const double P0033_OPT = 3089;

/* Everything the handlers saw, in order: "init", "free", "top", "cut:N"
 * (cutmgr at node N), "new" (newnode), "sol" (intsol). */
struct Log {
  std::vector<std::string> ev;
  bool returned = false;   /* the optimisation has returned */
  int late = 0;            /* calls after it returned */
  /* topcutmgr: the answers to give (then 0), whether to add the cut
   * objective >= 3089, the root LP objective at each call, the node then */
  std::vector<int> topAnswers;
  bool topAddsCut = false;
  double topStep = 0;      /* > 0: the cut is objective >= LP + step, else >= 3089 */
  std::vector<double> topLpObj;
  std::vector<int> topNode;
  int stopAtCut = 0;       /* cutmgr: interrupt at this call (0 never) */
  int cuts = 0;            /* cutmgr calls */
  int ncols = 0;

  void add(const std::string &e) {
    if (returned) late++;
    ev.push_back(e);
  }
  int count(const std::string &e) const { return (int)std::count(ev.begin(), ev.end(), e); }
  int first(const std::string &prefix) const {
    for (size_t k = 0; k < ev.size(); ++k)
      if (ev[k].compare(0, prefix.size(), prefix) == 0) return (int)k;
    return -1;
  }
  int last(const std::string &prefix) const {
    for (size_t k = ev.size(); k-- > 0;)
      if (ev[k].compare(0, prefix.size(), prefix) == 0) return (int)k;
    return -1;
  }
};

static double lp_objective(TRNSprob p, int n) {
  std::vector<double> x(n), c(n);
  TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr);
  TRNSgetobj(p, c.data(), 0, n - 1);
  double v = 0;
  for (int j = 0; j < n; ++j) v += c[j] * x[j];
  return v;
}

/* The cut objective >= rhs into the open cut round. */
static bool add_objective_cut(TRNSprob p, int n, double rhs) {
  std::vector<double> c(n);
  std::vector<int> cols(n);
  TRNSgetobj(p, c.data(), 0, n - 1);
  for (int j = 0; j < n; ++j) cols[j] = j;
  int cls = 1, start[2] = {0, n};
  char type = 'G';
  return TRNSaddcuts(p, 1, &cls, &type, &rhs, start, cols.data(), c.data()) == 0;
}

static void on_init(TRNSprob, void *d) { ((Log *)d)->add("init"); }
static void on_free(TRNSprob, void *d) { ((Log *)d)->add("free"); }
static void on_new(TRNSprob, void *d, int, int, int) { ((Log *)d)->add("new"); }
static void on_sol(TRNSprob, void *d) { ((Log *)d)->add("sol"); }

static int on_cut(TRNSprob p, void *d) {
  Log *l = (Log *)d;
  int node = 0;
  TRNSgetintattrib(p, TRNS_NODES, &node);
  l->add("cut:" + std::to_string(node));
  if (++l->cuts == l->stopAtCut) TRNSinterrupt(p, TRNS_STOP_USER);
  return 0;
}

static int on_top(TRNSprob p, void *d) {
  Log *l = (Log *)d;
  l->add("top");
  int node = 0;
  TRNSgetintattrib(p, TRNS_NODES, &node);
  l->topNode.push_back(node);
  l->topLpObj.push_back(lp_objective(p, l->ncols));
  size_t k = l->topLpObj.size() - 1;
  int answer = k < l->topAnswers.size() ? l->topAnswers[k] : 0;
  double rhs = l->topStep > 0 ? l->topLpObj.back() + l->topStep : P0033_OPT;
  if (answer && l->topAddsCut && !add_objective_cut(p, l->ncols, rhs)) l->add("badcut");
  return answer;
}

static int on_solvenode(TRNSprob, void *, int *, int *, double *, double *, double *, double *) {
  return 0;  /* the library solves the node itself */
}

class TrnsCutMgrTest : public TrnsTest {
 protected:
  Log log;
  void SetUp() override {
    TrnsTest::SetUp();
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
    log.ncols = intattr(TRNS_COLS);
    ASSERT_EQ(TRNSaddcbinitcutmgr(p, on_init, &log, 0), 0);
    ASSERT_EQ(TRNSaddcbfreecutmgr(p, on_free, &log, 0), 0);
    ASSERT_EQ(TRNSaddcbintsol(p, on_sol, &log, 0), 0);
  }
  void solve(const char *flags = "") {
    log.returned = false;
    ASSERT_EQ(TRNSmipoptimize(p, flags), 0) << lasterror();
    log.returned = true;
  }
  /* init first, free last, each once, nothing after the return. */
  void expectFramed(const char *what) {
    EXPECT_EQ(log.count("init"), 1) << what;
    EXPECT_EQ(log.count("free"), 1) << what;
    ASSERT_FALSE(log.ev.empty()) << what;
    EXPECT_EQ(log.ev.front(), "init") << what;
    EXPECT_EQ(log.ev.back(), "free") << what;
    EXPECT_EQ(log.late, 0) << what;
  }
};

/* Each search path: the preprocessed search (nothing but the frame set),
 * the search watched by node callbacks, the one on the problem itself
 * (no presolve), the own branch and bound. Each frames its whole search,
 * once per optimisation; an LP-only call makes no tree search. */
TEST_F(TrnsCutMgrTest, InitAndFreeFrameEverySearchOnce) {
  struct Case {
    const char *name;
    bool nodeCallbacks, noPresolve, ownTree;
  } cases[] = {
      {"preprocessed", false, false, false},
      {"watched", true, false, false},
      {"original", true, true, false},
      {"own tree", false, false, true},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
    if (c.nodeCallbacks) {
      ASSERT_EQ(TRNSaddcbcutmgr(p, on_cut, &log, 0), 0);
      ASSERT_EQ(TRNSaddcbnewnode(p, on_new, &log, 0), 0);
    }
    if (c.noPresolve) TRNSsetintcontrol(p, TRNS_PRESOLVE, 0);
    if (c.ownTree) {
      ASSERT_EQ(TRNSsetcbsolvenode(p, on_solvenode, nullptr), 0);
    }
    for (int round = 0; round < 2; ++round) {
      log.ev.clear();
      solve();
      EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), P0033_OPT, 1e-6) << c.name;
      expectFramed(c.name);
      EXPECT_GT(log.count("sol"), 0) << c.name;
      if (c.nodeCallbacks) {
        EXPECT_GT(log.count("new"), 0) << c.name;
        EXPECT_LT(log.first("init"), log.first("cut:")) << c.name;
        EXPECT_GT(log.last("free"), log.last("cut:")) << c.name;
      }
    }
    log.ev.clear();
    log.returned = false;
    ASSERT_EQ(TRNSmipoptimize(p, "l"), 0);
    EXPECT_EQ(log.count("init") + log.count("free"), 0) << c.name << ": root LP only";
    TRNSremovecbcutmgr(p, nullptr, &log);
    TRNSremovecbnewnode(p, nullptr, &log);
    TRNSsetcbsolvenode(p, nullptr, nullptr);
    TRNSsetintcontrol(p, TRNS_PRESOLVE, 1);
  }
}

/* A search stopped by a handler or by a node limit still ends for the
 * frame: free once, after the last call of the search. */
TEST_F(TrnsCutMgrTest, FreeIsCalledWhenTheSearchIsInterrupted) {
  struct Case {
    const char *name;
    int stopAtCut, maxNode;
  } cases[] = {{"interrupted by cutmgr", 3, 0}, {"node limit", 0, 2}};
  for (const Case &c : cases) {
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
    log.ev.clear();
    log.stopAtCut = c.stopAtCut;
    ASSERT_EQ(TRNSaddcbcutmgr(p, on_cut, &log, 0), 0);
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXNODE, c.maxNode ? c.maxNode : 100000000), 0);
    solve();
    int status = intattr(TRNS_MIPSTATUS);
    EXPECT_TRUE(status == TRNS_MIP_NO_SOL_FOUND || status == TRNS_MIP_SOLUTION)
        << c.name << ": status " << status;
    expectFramed(c.name);
    if (c.stopAtCut) {
      EXPECT_EQ(intattr(1179), TRNS_STOP_USER) << c.name;
    }
    TRNSremovecbcutmgr(p, nullptr, &log);
  }
}

/* topcutmgr at the root (node 1), after all of the root's cutmgr rounds and
 * before the first child is created. Answers: 0 ends it at once; 1 with
 * the cut objective >= 3089 re-solves the root with it (the second call
 * sees the LP at 3089, the first below); 1 without cuts, or with a cut
 * that the LP already satisfies, has nothing to re-solve; a handler that
 * raises the objective by a valid cut and answers 1 on every call is
 * stopped at the root after 100 calls. The search stays exact. */
TEST_F(TrnsCutMgrTest, TopNodeCallbackRunsAfterTheRootRoundsAndCanResolveIt) {
  struct Case {
    const char *name;
    std::vector<int> answers;
    bool addsCut;
    double step;
    int calls;
  } cases[] = {
      {"answers 0", {0}, false, 0, 1},
      {"cut and re-solve", {1, 0}, true, 0, 2},
      {"re-solve without cuts", {1}, false, 0, 1},
      {"a cut already in the LP", {1, 1, 1}, true, 0, 2},
      {"always a new cut", std::vector<int>(200, 1), true, 0.01, 100},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
    log = Log();
    log.ncols = intattr(TRNS_COLS);
    log.topAnswers = c.answers;
    log.topAddsCut = c.addsCut;
    log.topStep = c.step;
    ASSERT_EQ(TRNSaddcbcutmgr(p, on_cut, &log, 0), 0);
    ASSERT_EQ(TRNSaddcbnewnode(p, on_new, &log, 0), 0);
    ASSERT_EQ(TRNSaddcbtopcutmgr(p, on_top, &log, 0), 0);
    solve();
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), P0033_OPT, 1e-6) << c.name;
    expectFramed(c.name);
    EXPECT_EQ(log.count("badcut"), 0) << c.name;
    EXPECT_EQ(log.count("top"), c.calls) << c.name;
    for (int n : log.topNode) EXPECT_EQ(n, 1) << c.name;
    EXPECT_LT(log.first("init"), log.first("top")) << c.name;
    EXPECT_LT(log.first("cut:1"), log.first("top")) << c.name;
    if (log.first("new") >= 0) {
      EXPECT_LT(log.last("top"), log.first("new")) << c.name;
    }
    /* cut rounds of nodes below the root come after it */
    for (size_t k = 0; k < log.ev.size(); ++k) {
      if (log.ev[k].compare(0, 4, "cut:") == 0 && log.ev[k] != "cut:1") {
        EXPECT_GT((int)k, log.last("top")) << c.name;
      }
    }
    ASSERT_FALSE(log.topLpObj.empty());
    EXPECT_LT(log.topLpObj[0], P0033_OPT - 1) << c.name;
    /* each call after a cut of the step sees the LP raised by it */
    for (size_t k = 1; c.step > 0 && k < log.topLpObj.size(); ++k) {
      EXPECT_GE(log.topLpObj[k], log.topLpObj[k - 1] + c.step - 1e-6) << c.name << " " << k;
    }
    if (c.addsCut && c.step == 0) {
      ASSERT_GE(log.topLpObj.size(), 2u) << c.name;
      EXPECT_NEAR(log.topLpObj[1], P0033_OPT, 1e-5) << c.name << ": the root re-solved with the cut";
    }
    TRNSremovecbcutmgr(p, nullptr, &log);
    TRNSremovecbnewnode(p, nullptr, &log);
    TRNSremovecbtopcutmgr(p, nullptr, &log);
  }
}
