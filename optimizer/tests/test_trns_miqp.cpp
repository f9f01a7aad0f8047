/* The MIP search of a quadratic objective with integer columns: its
 * optimum against a brute-force enumeration of every integer point, its
 * search callbacks (incumbents, candidates and their rejection, cutoffs,
 * the tree's nodes, nodes declared infeasible, the MIP log stopping the
 * search), MIP starts and user solutions, and a search continued after a
 * node limit. The problem: five integer columns in 0..4 under two rows,
 * a convex objective whose relaxation is fractional. Also cuts added by
 * the cut manager, which the optimum respects, and semi-continuous,
 * semi-integer and partial integer columns with sets of both types,
 * against an enumeration of the values each entity allows. */
#include "trns_test_util.h"

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

const int N = 5;
const double C[N] = {-7, -9, -5, -11, -6};
/* 1/2 x'Qx: the diagonal, and off-diagonal pairs given once */
const double QD[N] = {2, 3, 2, 4, 2};
const int QI[3] = {0, 2, 1}, QJ[3] = {1, 3, 4};
const double QV[3] = {1, -1, 0.5};

double objective(const double *x) {
  double f = 0;
  for (int j = 0; j < N; ++j) f += C[j] * x[j] + 0.5 * QD[j] * x[j] * x[j];
  for (int k = 0; k < 3; ++k) f += QV[k] * x[QI[k]] * x[QJ[k]];
  return f;
}

/* rows: sum x <= 9; x0 + 2 x1 - x2 >= 2 */
bool feasible(const double *x) {
  double s = 0;
  for (int j = 0; j < N; ++j) s += x[j];
  return s <= 9 && x[0] + 2 * x[1] - x[2] >= 2;
}

/* The best integer point, by enumeration of all 5^5 of them. */
double brute_force(std::vector<double> *best) {
  double bestf = INFINITY;
  for (int code = 0; code < 3125; ++code) {
    double x[N];
    for (int j = 0, c = code; j < N; ++j, c /= 5) x[j] = c % 5;
    if (feasible(x) && objective(x) < bestf) {
      bestf = objective(x);
      best->assign(x, x + N);
    }
  }
  return bestf;
}

int load(TRNSprob p, double sense) {
  const char rowtype[2] = {'L', 'G'};
  const double rhs[2] = {9, 2};
  std::vector<int> start = {0, 2, 4, 6, 7, 8};
  std::vector<int> rows = {0, 1, 0, 1, 0, 1, 0, 0};
  std::vector<double> vals = {1, 1, 1, 2, 1, -1, 1, 1};
  double obj[N], lb[N], ub[N];
  std::vector<int> q1, q2, ents;
  std::vector<double> qv;
  for (int j = 0; j < N; ++j) {
    obj[j] = sense * C[j], lb[j] = 0, ub[j] = 4;
    q1.push_back(j), q2.push_back(j), qv.push_back(sense * QD[j]);
    ents.push_back(j);
  }
  for (int k = 0; k < 3; ++k) q1.push_back(QI[k]), q2.push_back(QJ[k]), qv.push_back(sense * QV[k]);
  std::vector<char> types(N, 'I');
  return TRNSloadqglobal(p, "miqp", N, 2, rowtype, rhs, nullptr, obj, start.data(), nullptr,
                         rows.data(), vals.data(), lb, ub, (int)qv.size(), q1.data(), q2.data(),
                         qv.data(), N, 0, types.data(), ents.data(), nullptr, nullptr, nullptr,
                         nullptr, nullptr);
}

class TrnsMiqpTest : public TrnsTest {
 protected:
  std::vector<double> opt;
  double optf = 0;
  void SetUp() override {
    TrnsTest::SetUp();
    optf = brute_force(&opt);
    ASSERT_EQ(load(p, 1), 0);
  }
  std::vector<double> mipsol() {
    std::vector<double> x(N);
    EXPECT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
    return x;
  }
};

/* What the callbacks saw. */
struct Seen {
  std::vector<double> incumbents, candidates;
  bool pointShown = true;          /* intsol's incumbent is the LP solution */
  std::map<int, int> parentOf;     /* newnode: node -> parent */
  std::vector<int> processed;      /* optnode: TRNS_NODES */
  bool parentsKnown = true;        /* each node's parent was processed first */
  int infnodes = 0, logs = 0;
  int rejectFrom = -1;             /* preintsol rejects from this candidate on */
  double cutoff = NAN;             /* preintsol sets this cutoff */
  int declareRoot = 0;             /* optnode declares the root infeasible */
  int stopAtLog = 0;               /* the MIP log answers 1 at this call */
  std::vector<double> start;       /* intsol offers this start once */
  int startStatus = -1;
  std::vector<std::pair<std::string, int>> notes;
};

void on_intsol(TRNSprob p, void *d) {
  Seen *s = (Seen *)d;
  double obj;
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
  s->incumbents.push_back(obj);
  std::vector<double> x(N), lp(N);
  TRNSgetmipsol(p, x.data(), nullptr);
  TRNSgetlpsol(p, lp.data(), nullptr, nullptr, nullptr);
  s->pointShown = s->pointShown && x == lp && std::fabs(objective(x.data()) - obj) < 1e-9;
  if (!s->start.empty()) {
    std::vector<double> start;
    start.swap(s->start);
    TRNSloadmipsol(p, start.data(), &s->startStatus);
  }
}

void on_preintsol(TRNSprob p, void *d, int, int *reject, double *cutoff) {
  Seen *s = (Seen *)d;
  std::vector<double> x(N);
  TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr);
  s->candidates.push_back(objective(x.data()));
  if (s->rejectFrom >= 0 && (int)s->candidates.size() > s->rejectFrom) *reject = 1;
  if (!std::isnan(s->cutoff)) *cutoff = s->cutoff;
}

void on_newnode(TRNSprob, void *d, int parent, int node, int) {
  Seen *s = (Seen *)d;
  bool known = parent == 1 ? true : false;
  for (int n : s->processed) known = known || n == parent;
  s->parentsKnown = s->parentsKnown && known && !s->parentOf.count(node);
  s->parentOf[node] = parent;
}

void on_optnode(TRNSprob p, void *d, int *infeasible) {
  Seen *s = (Seen *)d;
  int node = 0, parent = -1;
  TRNSgetintattrib(p, TRNS_NODES, &node);
  TRNSgetintattrib(p, TRNS_PARENTNODE, &parent);
  if (node != 1 && (!s->parentOf.count(node) || s->parentOf[node] != parent))
    s->parentsKnown = false;
  s->processed.push_back(node);
  if (node == 1 && s->declareRoot) *infeasible = 1;
}

void on_infnode(TRNSprob, void *d) { ((Seen *)d)->infnodes++; }

int on_miplog(TRNSprob, void *d) {
  Seen *s = (Seen *)d;
  return ++s->logs == s->stopAtLog ? 1 : 0;
}

void on_gapnotify(TRNSprob p, void *d, double *, double *, double *, double *) {
  double obj;
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
  ((Seen *)d)->incumbents.push_back(obj);
}

void on_usersol(TRNSprob, void *d, const char *name, int status) {
  ((Seen *)d)->notes.emplace_back(name, status);
}

TEST_F(TrnsMiqpTest, OptimumEqualsTheEnumerationInBothSenses) {
  for (double sense : {1.0, -1.0}) {
    ASSERT_EQ(load(p, sense), 0);
    ASSERT_EQ(sense > 0 ? TRNSminim(p, "g") : TRNSmaxim(p, "g"), 0);
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), sense * optf, 1e-6);
    std::vector<double> x = mipsol(); /* the optimum need not be unique */
    EXPECT_TRUE(feasible(x.data()));
    EXPECT_NEAR(objective(x.data()), optf, 1e-6);
  }
}

TEST_F(TrnsMiqpTest, CallbacksSeeIncumbentsCandidatesAndTheTree) {
  Seen s;
  ASSERT_EQ(TRNSaddcbintsol(p, on_intsol, &s, 0), 0);
  ASSERT_EQ(TRNSaddcbpreintsol(p, on_preintsol, &s, 0), 0);
  ASSERT_EQ(TRNSaddcbnewnode(p, on_newnode, &s, 0), 0);
  ASSERT_EQ(TRNSaddcboptnode(p, on_optnode, &s, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  ASSERT_FALSE(s.incumbents.empty());
  for (size_t k = 1; k < s.incumbents.size(); ++k)
    EXPECT_LT(s.incumbents[k], s.incumbents[k - 1]) << "each incumbent improves";
  EXPECT_NEAR(s.incumbents.back(), optf, 1e-6);
  EXPECT_TRUE(s.pointShown);
  EXPECT_GE(s.candidates.size(), s.incumbents.size());
  EXPECT_FALSE(s.parentOf.empty()) << "the relaxation is fractional: the search branches";
  EXPECT_TRUE(s.parentsKnown);
  EXPECT_EQ(s.processed.front(), 1);
  EXPECT_EQ(intattr(TRNS_MIPSOLS), (int)s.incumbents.size());
  /* outside the callbacks the node attribute is the search's node count */
  EXPECT_EQ(intattr(TRNS_NODES), (int)s.processed.size());
}

/* A cutoff set at the first candidate applies once it is taken: the
 * search ends with it. */
TEST_F(TrnsMiqpTest, RejectionsCutoffsAndInfeasibleNodes) {
  struct Case {
    const char *what;
    int rejectFrom;
    double cutoff;
    int declareRoot;
    size_t incumbents;
  } cases[] = {
      {"every candidate rejected", 0, NAN, 0, 0},
      {"a cutoff below the optimum", -1, -1e9, 0, 1},
      {"the root declared infeasible", -1, NAN, 1, 0},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(load(p, 1), 0);
    Seen s;
    s.rejectFrom = c.rejectFrom, s.cutoff = c.cutoff, s.declareRoot = c.declareRoot;
    TRNSremovecbpreintsol(p, nullptr, nullptr);
    TRNSremovecboptnode(p, nullptr, nullptr);
    TRNSremovecbinfnode(p, nullptr, nullptr);
    TRNSremovecbintsol(p, nullptr, nullptr);
    ASSERT_EQ(TRNSaddcbpreintsol(p, on_preintsol, &s, 0), 0);
    ASSERT_EQ(TRNSaddcboptnode(p, on_optnode, &s, 0), 0);
    ASSERT_EQ(TRNSaddcbinfnode(p, on_infnode, &s, 0), 0);
    ASSERT_EQ(TRNSaddcbintsol(p, on_intsol, &s, 0), 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << c.what;
    EXPECT_EQ(s.incumbents.size(), c.incumbents) << c.what;
    std::vector<double> x(N);
    if (c.incumbents == 0) {
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_INFEAS) << c.what;
      EXPECT_EQ(TRNSgetmipsol(p, x.data(), nullptr), TRNS_ERR_NOSOL) << c.what;
    } else {
      EXPECT_EQ(s.candidates.size(), 1u) << c.what;
      ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0) << c.what;
      EXPECT_NEAR(objective(x.data()), s.incumbents[0], 1e-9) << c.what;
    }
    if (c.declareRoot) {
      EXPECT_EQ(s.infnodes, 1) << c.what;
      EXPECT_EQ(s.processed.size(), 1u) << c.what;
    }
  }
}

TEST_F(TrnsMiqpTest, StartsAreTheFirstIncumbentAndUserSolutionsAreNotified) {
  std::vector<double> worse = {2, 1, 0, 1, 1}, bad(N, 4.0);
  ASSERT_TRUE(feasible(worse.data()));
  ASSERT_GT(objective(worse.data()), optf);
  int st = -1;
  EXPECT_EQ(TRNSloadmipsol(p, bad.data(), &st), 0);
  EXPECT_EQ(st, 1) << "infeasible";
  EXPECT_EQ(TRNSloadmipsol(p, worse.data(), &st), 0);
  EXPECT_EQ(st, 0);
  /* a user solution of all columns (the optimum) and an infeasible one */
  int cols[N] = {0, 1, 2, 3, 4};
  ASSERT_EQ(TRNSaddmipsol(p, N, opt.data(), cols, "best"), 0);
  ASSERT_EQ(TRNSaddmipsol(p, N, bad.data(), cols, "bad"), 0);
  Seen s;
  ASSERT_EQ(TRNSaddcbintsol(p, on_intsol, &s, 0), 0);
  ASSERT_EQ(TRNSaddcbusersolnotify(p, on_usersol, &s, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  ASSERT_EQ(s.incumbents.size(), 2u) << "the start, then the user solution at the optimum";
  EXPECT_NEAR(s.incumbents[0], objective(worse.data()), 1e-9);
  EXPECT_NEAR(s.incumbents[1], optf, 1e-9);
  std::vector<std::pair<std::string, int>> want = {{"best", 0}, {"bad", 1}};
  EXPECT_EQ(s.notes, want);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_EQ(mipsol(), opt);
  /* after the search the optimum is not better than the incumbent */
  EXPECT_EQ(TRNSloadmipsol(p, opt.data(), &st), 0);
  EXPECT_EQ(st, 2);
}

/* The optimum offered from the first intsol (the start, worse) becomes
 * the next incumbent. */
TEST_F(TrnsMiqpTest, StartFromInsideTheSearchBecomesTheIncumbent) {
  std::vector<double> worse = {2, 1, 0, 1, 1};
  int st = -1;
  ASSERT_EQ(TRNSloadmipsol(p, worse.data(), &st), 0);
  Seen s;
  s.start = opt;
  ASSERT_EQ(TRNSaddcbintsol(p, on_intsol, &s, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(s.startStatus, 0);
  ASSERT_EQ(s.incumbents.size(), 2u);
  EXPECT_NEAR(s.incumbents[1], optf, 1e-9);
  EXPECT_EQ(mipsol(), opt);
}

/* A relative gap target of 1e-9 is reached only when the search has
 * proved its optimum (never at the start, while the root is open); a
 * target the handler leaves alone is notified once. */
TEST_F(TrnsMiqpTest, GapTargetIsNotifiedOnceWhenReached) {
  std::vector<double> worse = {2, 1, 0, 1, 1};
  int st = -1;
  ASSERT_EQ(TRNSloadmipsol(p, worse.data(), &st), 0);
  ASSERT_EQ(TRNSsetdblcontrol(p, 7065, 1e-9), 0);
  Seen s;
  ASSERT_EQ(TRNSaddcbgapnotify(p, on_gapnotify, &s, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  ASSERT_EQ(s.incumbents.size(), 1u);
  EXPECT_NEAR(s.incumbents[0], optf, 1e-9);
}

TEST_F(TrnsMiqpTest, MipLogStopsAndGlobalContinues) {
  Seen s;
  s.stopAtLog = 1;
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MIPLOG, 1), 0);
  ASSERT_EQ(TRNSaddcbgloballog(p, on_miplog, &s, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_USER);
  int status = intattr(TRNS_MIPSTATUS);
  EXPECT_TRUE(status == TRNS_MIP_SOLUTION || status == TRNS_MIP_NO_SOL_FOUND) << status;
  /* a node limit stops, TRNSglobal finishes from the incumbent */
  TRNSremovecbgloballog(p, nullptr, nullptr);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXNODE, 2), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_NODELIMIT);
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_MAXNODE, 0), 0);
  ASSERT_EQ(TRNSglobal(p), 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), optf, 1e-6);
}

/* Batches on three machines with a set-up each: make_i integer in 0..M_i,
 * use_i binary, make_i <= M_i use_i, sum make >= D; cost c make + s make^2
 * + f use. For small D the relaxations of deep nodes are infeasible (a
 * machine forced on for one batch while its switch is fixed off); such a
 * node must be dropped, never taken with a point outside its rows. */
TEST_F(TrnsMiqpTest, InfeasibleNodeRelaxationsAreNeverTaken) {
  const double lin[3] = {10, 6, 8}, sq[3] = {0.5, 2, 1}, setup[3] = {30, 5, 15};
  const int cap[3] = {10, 6, 8};
  for (int demand : {4, 9, 14}) {
    SCOPED_TRACE(demand);
    double best = INFINITY;
    for (int a = 0; a <= cap[0]; ++a)
      for (int b = 0; b <= cap[1]; ++b)
        for (int c = 0; c <= cap[2]; ++c) {
          int m[3] = {a, b, c};
          if (a + b + c < demand) continue;
          double f = 0;
          for (int i = 0; i < 3; ++i) f += lin[i] * m[i] + sq[i] * m[i] * m[i] + (m[i] ? setup[i] : 0);
          best = std::min(best, f);
        }
    const char rowtype[4] = {'G', 'L', 'L', 'L'};
    const double rhs[4] = {(double)demand, 0, 0, 0};
    std::vector<int> start = {0, 2, 4, 6, 7, 8, 9};
    std::vector<int> rows = {0, 1, 0, 2, 0, 3, 1, 2, 3};
    std::vector<double> vals = {1, 1, 1, 1, 1, 1, -(double)cap[0], -(double)cap[1], -(double)cap[2]};
    double obj[6], lb[6], ub[6];
    std::vector<int> q = {0, 1, 2}, ents = {0, 1, 2, 3, 4, 5};
    std::vector<double> qv;
    for (int i = 0; i < 3; ++i) {
      obj[i] = lin[i], obj[3 + i] = setup[i];
      lb[i] = lb[3 + i] = 0, ub[i] = cap[i], ub[3 + i] = 1;
      qv.push_back(2 * sq[i]);
    }
    std::vector<char> types = {'I', 'I', 'I', 'B', 'B', 'B'};
    ASSERT_EQ(TRNSloadqglobal(p, "batches", 6, 4, rowtype, rhs, nullptr, obj, start.data(),
                              nullptr, rows.data(), vals.data(), lb, ub, 3, q.data(), q.data(),
                              qv.data(), 6, 0, types.data(), ents.data(), nullptr, nullptr,
                              nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(TRNSminim(p, "g"), 0);
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), best, 1e-6);
    std::vector<double> x(6);
    ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
    EXPECT_GE(x[0] + x[1] + x[2], demand - 1e-6);
    for (int i = 0; i < 3; ++i) EXPECT_LE(x[i], cap[i] * x[3 + i] + 1e-6) << "machine " << i;
  }
}

/* The cut manager at each node: a cut x3 <= 1 added while the node's
 * relaxation violates it; the optimum is the enumeration's with x3 <= 1. */
struct CutLog {
  int calls = 0, added = 0;
};

/* Adds the cut x3 <= 1 while the relaxation violates it; true when added. */
bool add_x3_cut(TRNSprob p) {
  std::vector<double> x(N);
  if (TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr) != 0 || x[3] <= 1 + 1e-6) return false;
  const int cls = 1, start[2] = {0, 1}, col = 3;
  const char type = 'L';
  const double rhs = 1, coef = 1;
  return TRNSaddcuts(p, 1, &cls, &type, &rhs, start, &col, &coef) == 0;
}

/* The enumeration's optimum with x3 <= 1. */
double best_with_x3_at_most_one() {
  double bestf = INFINITY;
  for (int code = 0; code < 3125; ++code) {
    double x[N];
    for (int j = 0, c = code; j < N; ++j, c /= 5) x[j] = c % 5;
    if (x[3] <= 1 && feasible(x)) bestf = std::min(bestf, objective(x));
  }
  return bestf;
}

int on_cutmgr(TRNSprob p, void *d) {
  CutLog *log = (CutLog *)d;
  log->calls++;
  if (add_x3_cut(p)) log->added++;
  return 0;
}

TEST_F(TrnsMiqpTest, CutsOfTheCutManagerHoldInTheOptimum) {
  double bestf = best_with_x3_at_most_one();
  ASSERT_LT(bestf, INFINITY);
  ASSERT_GT(bestf, optf + 1e-6) << "the cut must change the optimum";
  CutLog log;
  ASSERT_EQ(TRNSaddcbcutmgr(p, on_cutmgr, &log, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), bestf, 1e-6);
  EXPECT_LE(mipsol()[3], 1 + 1e-6);
  EXPECT_GT(log.added, 0);
  EXPECT_GT(log.calls, log.added);
}

/* The top-node cut manager: called at the root only, it adds x3 <= 1 and
 * asks to be called again, which it is on the re-solved root; the cut
 * holds in every node, so the optimum is the enumeration's with x3 <= 1. */
struct TopLog {
  int calls = 0, added = 0, elsewhere = 0;
};

int on_topcutmgr(TRNSprob p, void *d) {
  TopLog *log = (TopLog *)d;
  log->calls++;
  int node = 0;
  TRNSgetintattrib(p, TRNS_NODES, &node);
  if (node != 1) log->elsewhere++;
  if (!add_x3_cut(p)) return 0;
  log->added++;
  return 1;
}

TEST_F(TrnsMiqpTest, TopNodeCutsHoldInTheWholeTree) {
  double bestf = best_with_x3_at_most_one();
  TopLog log;
  ASSERT_EQ(TRNSaddcbtopcutmgr(p, on_topcutmgr, &log, 0), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), bestf, 1e-6);
  EXPECT_LE(mipsol()[3], 1 + 1e-6);
  EXPECT_EQ(log.added, 1);
  EXPECT_EQ(log.calls, 2) << "called again on the root re-solved with its cut";
  EXPECT_EQ(log.elsewhere, 0);
  EXPECT_GT(intattr(TRNS_NODES), 1) << "the search must branch below the root";
}

/* Entities of every kind under a separable convex objective
 * sum a (x - t)^2: each column's best value over what its entity allows,
 * and each set's best choice of members, by enumeration. */
struct EntCol {
  char type;          /* I, S, R, P, or C (a set member) */
  double lb, ub, limit, a, t;
};

const std::vector<EntCol> k_entcols = {
    {'S', 0, 5, 2, 1, 1.2},  /* 0 or 2..5: 2 (0.64 against 1.44) */
    {'R', 0, 6, 3, 1, 2.4},  /* 0 or 3, 4, 5, 6: 3 */
    {'P', 0, 6, 3, 1, 2.4},  /* 0, 1, 2 or 3..6: 2 */
    {'I', 0, 4, 0, 2, 1.6},
    {'C', 0, 3, 0, 1, 1.0},  /* set of type 1: 3, 4, 5 */
    {'C', 0, 3, 0, 1, 1.5},
    {'C', 0, 3, 0, 1, 0.8},
    {'C', 0, 3, 0, 1, 1.0},  /* set of type 2: 6, 7, 8, 9 */
    {'C', 0, 3, 0, 1, 0.5},
    {'C', 0, 3, 0, 1, 0.9},
    {'C', 0, 3, 0, 1, 1.2},
};

/* The least a (x - t)^2 over lo..hi, or over its integers. */
double least(const EntCol &c, double lo, double hi, bool integral) {
  if (lo > hi) return INFINITY;
  double x = std::min(std::max(c.t, lo), hi);
  if (integral) {
    double f = std::floor(x), best = INFINITY;
    for (double v : {f, f + 1})
      if (v >= lo && v <= hi) best = std::min(best, c.a * (v - c.t) * (v - c.t));
    return best;
  }
  return c.a * (x - c.t) * (x - c.t);
}

double least_entity(const EntCol &c) {
  switch (c.type) {
    case 'S': return std::min(least(c, 0, 0, false), least(c, c.limit, c.ub, false));
    case 'R': return std::min(least(c, 0, 0, true), least(c, c.limit, c.ub, true));
    case 'P': return std::min(least(c, c.lb, c.limit - 1, true), least(c, c.limit, c.ub, false));
    case 'I': return least(c, c.lb, c.ub, true);
    default: return least(c, c.lb, c.ub, false);
  }
}

/* A set's best: every member 0 but those allowed non-zero. */
double least_set(int first, int count, bool two) {
  double zero = 0;
  for (int k = 0; k < count; ++k) zero += least(k_entcols[first + k], 0, 0, false);
  double best = zero;
  for (int k = 0; k < count; ++k)
    for (int w = 1; w <= (two ? 2 : 1) && k + w <= count; ++w) {
      double f = zero;
      for (int i = k; i < k + w; ++i) {
        const EntCol &c = k_entcols[first + i];
        f += least(c, c.lb, c.ub, false) - least(c, 0, 0, false);
      }
      best = std::min(best, f);
    }
  return best;
}

TEST_F(TrnsMiqpTest, EveryKindOfEntityMatchesTheEnumeration) {
  const int n = (int)k_entcols.size();
  double want = 0, constant = 0;
  for (int j = 0; j < 4; ++j) want += least_entity(k_entcols[j]);
  want += least_set(4, 3, false) + least_set(7, 4, true);
  std::vector<double> obj(n), lb(n), ub(n), qv, limits;
  std::vector<int> q, start, rows, ents;
  std::vector<double> vals;
  std::vector<char> types;
  for (int j = 0; j < n; ++j) {
    const EntCol &c = k_entcols[j];
    obj[j] = -2 * c.a * c.t, lb[j] = c.lb, ub[j] = c.ub;
    constant += c.a * c.t * c.t;
    q.push_back(j), qv.push_back(2 * c.a);
    start.push_back((int)rows.size());
    if (j < 3) rows.push_back(0), vals.push_back(1); /* x0 + x1 + x2 <= 20 */
    if (c.type != 'C') {
      ents.push_back(j), types.push_back(c.type), limits.push_back(c.limit);
    }
  }
  start.push_back((int)rows.size());
  const char rowtype[1] = {'L'}, settype[2] = {'1', '2'};
  const double rhs[1] = {20};
  const int setstart[3] = {0, 3, 7}, setcol[7] = {4, 5, 6, 7, 8, 9, 10};
  const double refval[7] = {1, 2, 3, 1, 2, 3, 4};
  ASSERT_EQ(TRNSloadqglobal(p, "entities", n, 1, rowtype, rhs, nullptr, obj.data(), start.data(),
                            nullptr, rows.data(), vals.data(), lb.data(), ub.data(), n, q.data(),
                            q.data(), qv.data(), (int)ents.size(), 2, types.data(), ents.data(),
                            limits.data(), settype, setstart, setcol, refval),
            0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  ASSERT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL) + constant, want, 1e-6);
  std::vector<double> x(n);
  ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
  EXPECT_NEAR(x[0], 2, 1e-6);
  EXPECT_NEAR(x[1], 3, 1e-6);
  EXPECT_NEAR(x[2], 2, 1e-6);
  int nonzero1 = 0;
  for (int j = 4; j < 7; ++j) nonzero1 += std::fabs(x[j]) > 1e-6;
  EXPECT_LE(nonzero1, 1);
  EXPECT_NEAR(x[5], 1.5, 1e-6);
  EXPECT_NEAR(x[7] + x[8], 0, 1e-6) << "type 2: the adjacent pair 9, 10";
  EXPECT_NEAR(x[9], 0.9, 1e-6);
  EXPECT_NEAR(x[10], 1.2, 1e-6);
}

}  // namespace
