/* Search callbacks on p0033 (optimum 3089): incumbents, solution checks
 * with rejection and cutoffs, the node callbacks with the node's LP and
 * numbers, cuts added from callbacks, node choice, branching, gap
 * targets, registration, copies and the end of callbacks at return. */
#include "trns_test_util.h"

#include <cmath>
#include <string>
#include <map>
#include <set>

static const double P0033_OPT = 3089;

class TrnsCbTest : public TrnsTest {
 protected:
  void SetUp() override {
    TrnsTest::SetUp();
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  }
  void solve() {
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  }
};

/* What the callbacks saw. */
struct Seen {
  std::vector<double> incumbents;    /* MIP objective at each intsol */
  std::vector<double> lpobjs;        /* objective of the LP solution then */
  int candidates = 0;
  double cutoffTo = 0;               /* preintsol: set this cutoff once */
  double rejectAbove = 1e300;        /* preintsol: reject worse candidates */
  bool rejectFirst = false;
  std::vector<double> cutoffsSeen;
  int after = 0;                     /* calls after the solve returned */
  bool done = false;
};

static double objective_of_lp(TRNSprob p) {
  int n = 0;
  TRNSgetintattrib(p, TRNS_COLS, &n);
  std::vector<double> x(n), c(n);
  TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr);
  TRNSgetobj(p, c.data(), 0, n - 1);
  double v = 0;
  for (int j = 0; j < n; ++j) v += c[j] * x[j];
  return v;
}

static void on_intsol(TRNSprob p, void *data) {
  Seen *s = (Seen *)data;
  if (s->done) s->after++;
  double obj = 0;
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
  s->incumbents.push_back(obj);
  s->lpobjs.push_back(objective_of_lp(p));
}


static void on_preintsol(TRNSprob p, void *data, int, int *reject, double *cutoff) {
  Seen *s = (Seen *)data;
  s->candidates++;
  s->cutoffsSeen.push_back(*cutoff);
  double obj = objective_of_lp(p);  /* the candidate is the LP solution here */
  if (obj > s->rejectAbove || (s->rejectFirst && s->candidates == 1)) *reject = 1;
  if (s->cutoffTo != 0) {
    *cutoff = s->cutoffTo;
    s->cutoffTo = 0;
  }
}

TEST_F(TrnsCbTest, IntsolSeesEachIncumbentOnceAndNothingAfterReturn) {
  Seen s;
  ASSERT_EQ(TRNSaddcbintsol(p, on_intsol, &s, 0), 0);
  solve();
  s.done = true;
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), P0033_OPT, 1e-6);
  ASSERT_FALSE(s.incumbents.empty());
  EXPECT_EQ((int)s.incumbents.size(), intattr(TRNS_MIPSOLS));
  for (size_t k = 1; k < s.incumbents.size(); ++k)
    EXPECT_LT(s.incumbents[k], s.incumbents[k - 1]);
  EXPECT_NEAR(s.incumbents.back(), P0033_OPT, 1e-6);
  /* the solution intsol reports is the one a handler reads back */
  for (size_t k = 0; k < s.incumbents.size(); ++k)
    EXPECT_NEAR(s.lpobjs[k], s.incumbents[k], 1e-6) << k;
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);  /* an LP solve calls no search callback */
  EXPECT_EQ(s.after, 0);
}

/* Rejections: the rejected candidates never become incumbents, and the
 * search still proves the optimum (or, rejecting all, finds none). */
TEST_F(TrnsCbTest, PreintsolRejectsCandidates) {
  struct Case { bool first; double above; };
  for (Case c : {Case{true, 1e300}, Case{false, P0033_OPT + 0.5}, Case{false, -1e300}}) {
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
    Seen s;
    s.rejectFirst = c.first, s.rejectAbove = c.above;
    ASSERT_EQ(TRNSaddcbintsol(p, on_intsol, &s, 0), 0);
    ASSERT_EQ(TRNSaddcbpreintsol(p, on_preintsol, &s, 0), 0);
    solve();
    EXPECT_GT(s.candidates, (int)s.incumbents.size() - 1);
    for (double v : s.incumbents) EXPECT_LE(v, c.above);
    if (c.above < 0) {
      EXPECT_TRUE(s.incumbents.empty());
      int st = intattr(TRNS_MIPSTATUS);
      EXPECT_TRUE(st == TRNS_MIP_INFEAS || st == TRNS_MIP_NO_SOL_FOUND) << st;
      double x[33];
      EXPECT_EQ(TRNSgetmipsol(p, x, nullptr), TRNS_ERR_NOSOL);
    } else {
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
      EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), P0033_OPT, 1e-6);
    }
    TRNSremovecbintsol(p, nullptr, &s);
    TRNSremovecbpreintsol(p, nullptr, &s);
  }
}

/* A cutoff set at the first candidate applies: once it is the incumbent,
 * later incumbents stay below the cutoff (p0201, optimum 7615, whose first
 * incumbent is not optimal); with the candidate rejected and the cutoff
 * below the optimum, no solution is accepted at all. */
TEST_F(TrnsCbTest, PreintsolCutoffApplies) {
  struct Case { const char *file; double cut; bool rejectFirst; double result; };
  for (Case c : {Case{"p0201.mps", 7700, false, 7615}, Case{"p0201.mps", 7600, false, -1},
                 Case{"p0033.mps", 3000, true, -1}}) {
    ASSERT_EQ(TRNSreadprob(p, (std::string(TRNS_SAMPLES) + c.file).c_str(), ""), 0);
    Seen s;
    s.cutoffTo = c.cut, s.rejectFirst = c.rejectFirst;
    ASSERT_EQ(TRNSaddcbintsol(p, on_intsol, &s, 0), 0);
    ASSERT_EQ(TRNSaddcbpreintsol(p, on_preintsol, &s, 0), 0);
    solve();
    ASSERT_FALSE(s.cutoffsSeen.empty());
    EXPECT_GE(s.cutoffsSeen[0], 1e40) << c.file;  /* no cutoff before the first */
    size_t first = c.rejectFirst ? 0 : 1;
    for (size_t k = first; k < s.incumbents.size(); ++k) EXPECT_LE(s.incumbents[k], c.cut);
    if (c.result > 0) {
      EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), c.result, 1e-6) << c.file;
    } else if (c.rejectFirst) {
      EXPECT_TRUE(s.incumbents.empty());
    } else {
      ASSERT_EQ(s.incumbents.size(), 1u) << c.file;  /* nothing better is accepted */
      EXPECT_GT(s.incumbents[0], 7615) << "the first incumbent was optimal: no test";
    }
    TRNSremovecbintsol(p, nullptr, &s);
    TRNSremovecbpreintsol(p, nullptr, &s);
  }
}

/* The node callbacks' view of the tree. */
struct Tree {
  int ncols = 0, nrows = 0;
  std::map<int, int> parentOf;       /* from newnode */
  std::set<int> processed;
  int optnodes = 0, cutmgrs = 0, badLp = 0, badNode = 0, infnodes = 0, cutoffs = 0, kills = 0;
  double rootObj = 0;
  int cutsAdded = 0;                 /* objective cuts added by the cut manager */
  double firstLpObj = NAN;           /* the first LP seen */
  double minLpWithCut = 1e300;       /* LPs seen once the cut was added: */
  double maxRootLpWithCut = -1e300;  /* all, and the root's */
  int killDepth = 1000;              /* optnode: nodes this deep are infeasible */
  bool addObjCut = false;
  bool viaPrenode = false;           /* kill through prenode instead */
};

static void check_node(TRNSprob p, Tree *t) {
  std::vector<double> x(t->ncols), slack(t->nrows), dual(t->nrows), dj(t->ncols);
  if (TRNSgetlpsol(p, x.data(), slack.data(), dual.data(), dj.data()) != 0) t->badLp++;
  int node = 0, parent = -1, depth = 0;
  TRNSgetintattrib(p, TRNS_NODES, &node);
  TRNSgetintattrib(p, TRNS_PARENTNODE, &parent);
  TRNSgetintattrib(p, TRNS_NODEDEPTH, &depth);
  bool root = node == 1 && parent == 0 && depth == 1;
  bool child = t->parentOf.count(node) && t->parentOf[node] == parent && depth > 1;
  if (!root && !child) t->badNode++;
  t->processed.insert(node);
  double obj = objective_of_lp(p);
  if (obj < t->rootObj - 1e-6) t->badLp++;  /* a node's bound is no better than the root's */
  if (std::isnan(t->firstLpObj)) t->firstLpObj = obj;
  if (t->cutsAdded > 0) {
    t->minLpWithCut = std::min(t->minLpWithCut, obj);
    if (node == 1) t->maxRootLpWithCut = std::max(t->maxRootLpWithCut, obj);
  }
}

static void on_newnode(TRNSprob, void *data, int parent, int node, int) {
  Tree *t = (Tree *)data;
  if (t->parentOf.count(node)) t->badNode++;
  t->parentOf[node] = parent;
}

static void on_optnode(TRNSprob p, void *data, int *infeasible) {
  Tree *t = (Tree *)data;
  t->optnodes++;
  check_node(p, t);
  int depth = 0;
  TRNSgetintattrib(p, TRNS_NODEDEPTH, &depth);
  if (*infeasible != 0) t->badNode++;
  if (depth >= t->killDepth && !t->viaPrenode) *infeasible = 1, t->kills++;
}

/* Adds the valid cut objective >= 3089 on every round. */
static int on_cutmgr(TRNSprob p, void *data) {
  Tree *t = (Tree *)data;
  t->cutmgrs++;
  check_node(p, t);
  if (!t->addObjCut) return 0;
  std::vector<double> c(t->ncols);
  std::vector<int> cols(t->ncols);
  TRNSgetobj(p, c.data(), 0, t->ncols - 1);
  for (int j = 0; j < t->ncols; ++j) cols[j] = j;
  int cls = 1, start[2] = {0, t->ncols};
  char type = 'G';
  double rhs = P0033_OPT;
  if (TRNSaddcuts(p, 1, &cls, &type, &rhs, start, cols.data(), c.data()) != 0)
    t->badLp++;
  else
    t->cutsAdded++;
  return 0;
}

static void on_prenode(TRNSprob p, void *data, int *infeasible) {
  Tree *t = (Tree *)data;
  int depth = 0;
  TRNSgetintattrib(p, TRNS_NODEDEPTH, &depth);
  if (*infeasible != 0) t->badNode++;
  if (depth >= t->killDepth && t->viaPrenode) *infeasible = 1, t->kills++;
}

static void on_infnode(TRNSprob, void *data) { ((Tree *)data)->infnodes++; }
static void on_nodecutoff(TRNSprob, void *data, int node) {
  Tree *t = (Tree *)data;
  t->cutoffs++;
  if (!t->parentOf.count(node) && node != 1) t->badNode++;
}

static void add_tree_callbacks(TRNSprob p, Tree *t) {
  ASSERT_EQ(TRNSaddcbnewnode(p, on_newnode, t, 0), 0);
  ASSERT_EQ(TRNSaddcboptnode(p, on_optnode, t, 0), 0);
  ASSERT_EQ(TRNSaddcbprenode(p, on_prenode, t, 0), 0);
  ASSERT_EQ(TRNSaddcbcutmgr(p, on_cutmgr, t, 0), 0);
  ASSERT_EQ(TRNSaddcbinfnode(p, on_infnode, t, 0), 0);
  ASSERT_EQ(TRNSaddcbnodecutoff(p, on_nodecutoff, t, 0), 0);
}

TEST_F(TrnsCbTest, NodeCallbacksSeeNodeLpsAndConsistentNumbers) {
  Tree t;
  t.ncols = intattr(TRNS_COLS), t.nrows = intattr(TRNS_ROWS);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  t.rootObj = dblattr(TRNS_LPOBJVAL);
  std::vector<double> rootx(t.ncols);
  ASSERT_EQ(TRNSgetlpsol(p, rootx.data(), nullptr, nullptr, nullptr), 0);
  add_tree_callbacks(p, &t);
  solve();
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), P0033_OPT, 1e-6);
  EXPECT_GT(t.optnodes, 1);
  EXPECT_GE(t.cutmgrs, t.optnodes);
  EXPECT_EQ(t.badLp, 0);
  EXPECT_EQ(t.badNode, 0);
  EXPECT_GT(t.infnodes + t.cutoffs, 0);
  /* Every processed node was created; the root LP is back afterwards. */
  for (int n : t.processed) EXPECT_TRUE(n == 1 || t.parentOf.count(n)) << n;
  std::vector<double> x(t.ncols);
  ASSERT_EQ(TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
  for (int j = 0; j < t.ncols; ++j) EXPECT_NEAR(x[j], rootx[j], 1e-9);
}

TEST_F(TrnsCbTest, CutsFromTheCutManagerReachTheNodeLp) {
  Tree t;
  t.ncols = intattr(TRNS_COLS), t.nrows = intattr(TRNS_ROWS);
  t.addObjCut = true;
  add_tree_callbacks(p, &t);
  solve();
  EXPECT_EQ(t.badLp, 0);
  ASSERT_GT(t.cutsAdded, 0);
  EXPECT_LT(t.firstLpObj, P0033_OPT - 1);  /* the cut is violated at first */
  /* The cut reaches every later LP, at the root and in every node below it.
   * At the root the LP is then exactly at the cut: its polytope keeps the
   * optimal point, whose objective is the cut's right-hand side. A node
   * deeper down may hold no optimal point and so have a higher bound. */
  EXPECT_GE(t.minLpWithCut, P0033_OPT - 1e-5);
  EXPECT_NEAR(t.maxRootLpWithCut, P0033_OPT, 1e-5);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), P0033_OPT, 1e-6);
}

TEST_F(TrnsCbTest, PrenodeAndOptnodeCanDeclareNodesInfeasible) {
  for (bool viaPrenode : {false, true}) {
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
    Tree t;
    t.ncols = intattr(TRNS_COLS), t.nrows = intattr(TRNS_ROWS);
    t.killDepth = 2, t.viaPrenode = viaPrenode;
    add_tree_callbacks(p, &t);
    solve();
    EXPECT_GT(t.kills, 0);
    EXPECT_GE(t.infnodes, t.kills);
    EXPECT_EQ(t.badNode, 0);
    /* Nodes of depth 2 die: none deeper is processed. */
    for (int n : t.processed) {
      int d = 1;
      for (int k = n; k != 1 && t.parentOf.count(k); k = t.parentOf[k]) d++;
      EXPECT_LE(d, 2) << n;
    }
    TRNSremovecbnewnode(p, nullptr, &t);
    TRNSremovecboptnode(p, nullptr, &t);
    TRNSremovecbprenode(p, nullptr, &t);
    TRNSremovecbcutmgr(p, nullptr, &t);
    TRNSremovecbinfnode(p, nullptr, &t);
    TRNSremovecbnodecutoff(p, nullptr, &t);
  }
}

/* chgnode picks the newest waiting node: the node processed next is that
 * one; the search stays exact. */
struct Choice {
  std::set<int> waiting;
  int asked = -1, honoured = 0, ignored = 0;
};

static void on_choice_newnode(TRNSprob, void *data, int, int node, int) {
  ((Choice *)data)->waiting.insert(node);
}
static void on_chgnode(TRNSprob, void *data, int *node) {
  Choice *c = (Choice *)data;
  if (c->waiting.empty()) return;
  c->asked = *node = *c->waiting.rbegin();
}
static void on_choice_prenode(TRNSprob p, void *data, int *) {
  Choice *c = (Choice *)data;
  int node = 0;
  TRNSgetintattrib(p, TRNS_NODES, &node);
  c->waiting.erase(node);
  if (c->asked < 0) return;
  (node == c->asked ? c->honoured : c->ignored)++;
  c->asked = -1;
}
static void on_choice_cutoff(TRNSprob, void *data, int node) {
  Choice *c = (Choice *)data;
  c->waiting.erase(node);
  if (node == c->asked) c->asked = -1;
}

TEST_F(TrnsCbTest, ChgnodeChoosesTheNextNode) {
  Choice c;
  ASSERT_EQ(TRNSaddcbnewnode(p, on_choice_newnode, &c, 0), 0);
  ASSERT_EQ(TRNSaddcbchgnode(p, on_chgnode, &c, 0), 0);
  ASSERT_EQ(TRNSaddcbprenode(p, on_choice_prenode, &c, 0), 0);
  ASSERT_EQ(TRNSaddcbnodecutoff(p, on_choice_cutoff, &c, 0), 0);
  solve();
  EXPECT_GT(c.honoured, 0);
  EXPECT_EQ(c.ignored, 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), P0033_OPT, 1e-6);
}

struct Branches {
  int calls = 0, bad = 0;
};
static void on_chgbranch(TRNSprob p, void *data, int *entity, int *up, double *est) {
  Branches *b = (Branches *)data;
  b->calls++;
  int n = 0;
  char type = 'C';
  TRNSgetintattrib(p, TRNS_COLS, &n);
  if (*entity >= 0 && *entity < n) TRNSgetcoltype(p, &type, *entity, *entity);
  if (type == 'C' || *est < -1e-6) b->bad++;
  *up = !*up;  /* the other direction first */
}

/* On the problem itself (p0033 without preprocessing, which needs no
 * branch once preprocessed) and on the driver's preprocessed lseu, whose
 * columns the bridge maps back into the problem's. */
TEST_F(TrnsCbTest, ChgbranchSeesIntegerColumnsAndMayFlipDirections) {
  struct Case {
    const char *file;
    int presolve;
    double optimum;
  };
  for (Case c : {Case{TRNS_SAMPLES "p0033.mps", 0, P0033_OPT},
                 Case{TRNS_SAMPLES "lseu.mps", 1, 1120}}) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(TRNSreadprob(p, c.file, ""), 0);
    TRNSsetintcontrol(p, TRNS_PRESOLVE, c.presolve);
    Branches b;
    ASSERT_EQ(TRNSaddcbchgbranch(p, on_chgbranch, &b, 0), 0);
    solve();
    TRNSremovecbchgbranch(p, nullptr, &b);
    EXPECT_GT(b.calls, 0);
    EXPECT_EQ(b.bad, 0);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), c.optimum, 1e-6);
  }
}

struct Gaps {
  int calls = 0;
  double relSeen = 0, newRel = 0;
};
static void on_gap(TRNSprob p, void *data, double *rel, double *, double *, double *) {
  Gaps *g = (Gaps *)data;
  g->calls++;
  g->relSeen = *rel;
  double obj = 0;
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
  if (g->newRel != 0) *rel = g->newRel, g->newRel = 0;
}

/* A reached target is notified once; a new one set by the callback is
 * notified when the gap drops below it (the search ends at gap 0). */
TEST_F(TrnsCbTest, GapnotifyAtTargets) {
  for (double second : {0.0, 1e-9}) {
    ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
    Gaps g;
    g.newRel = second;
    ASSERT_EQ(TRNSsetdblcontrol(p, 7065, 0.5), 0);
    ASSERT_EQ(TRNSaddcbgapnotify(p, on_gap, &g, 0), 0);
    solve();
    EXPECT_EQ(g.calls, second == 0 ? 1 : 2);
    EXPECT_EQ(g.relSeen, second == 0 ? 0.5 : second);
    TRNSremovecbgapnotify(p, nullptr, &g);
  }
}

/* Priority order, removal by data, copies, and kinds that never fire. */
struct Order {
  std::vector<int> calls;
};
static void on_order_a(TRNSprob, void *data) { ((Order *)data)->calls.push_back(1); }
static void on_order_b(TRNSprob, void *data) { ((Order *)data)->calls.push_back(2); }
static void on_thread(TRNSprob, void *data, TRNSprob) { ((Order *)data)->calls.push_back(9); }

TEST_F(TrnsCbTest, RegistrationOrderRemovalAndCopies) {
  Order o, other;
  ASSERT_EQ(TRNSaddcbintsol(p, on_order_a, &o, 1), 0);
  ASSERT_EQ(TRNSaddcbintsol(p, on_order_b, &o, 5), 0);
  ASSERT_EQ(TRNSaddcbintsol(p, on_order_a, &other, 0), 0);
  ASSERT_EQ(TRNSaddcbmipthread(p, on_thread, &o, 0), 0);
  ASSERT_EQ(TRNSremovecbintsol(p, nullptr, &other), 0);
  TRNSprob q = nullptr;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNScopyprob(q, p, "copy"), 0);
  ASSERT_EQ(TRNSmipoptimize(q, ""), 0);
  ASSERT_GE(o.calls.size(), 2u);
  for (size_t k = 0; k + 1 < o.calls.size(); k += 2) {
    EXPECT_EQ(o.calls[k], 2);  /* higher priority first */
    EXPECT_EQ(o.calls[k + 1], 1);
  }
  EXPECT_EQ(o.calls.size() % 2, 0u);  /* no mipthread call: the search is serial */
  EXPECT_TRUE(other.calls.empty());
  EXPECT_EQ(TRNSdestroyprob(q), 0);
  ASSERT_EQ(TRNSremovecbmipthread(p, nullptr, &o), 0);
  EXPECT_EQ(TRNSaddcbintsol(p, nullptr, &o, 0), TRNS_ERR_ARG);
}

/* TRNSinterrupt from a callback ends the search with the incumbent. */
static void on_intsol_stop(TRNSprob p, void *data) {
  (*(int *)data)++;
  TRNSinterrupt(p, TRNS_STOP_USER);
}

TEST_F(TrnsCbTest, InterruptFromACallbackStopsTheSearch) {
  int calls = 0;
  ASSERT_EQ(TRNSaddcbintsol(p, on_intsol_stop, &calls, 0), 0);
  solve();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_SOLUTION);
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_USER);
}
