/* What a progress display reads of a running optimisation: the presolve
 * callback (once per optimisation call, first, in every engine), the LP
 * algorithm (1047), the best objective so far (2006) and the branch
 * estimate (2009); names as given (TRNSgetnamelist) and the slacks of a
 * pool solution (TRNS_msp_getslack), the latter against glpsol's row
 * activities at its own optimum. */
#include "trns_pool.h"
#include "trns_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

/* The order of the calls: P presolve, L LP log, N node LP solved. */
struct Events {
  std::string seq;
  int presolveRows = -1, presolveBusyRc = 0;
  std::vector<int> nodeAlg;
};

void ev_presolve(TRNSprob p, void *d) {
  Events *e = static_cast<Events *>(d);
  e->seq += 'P';
  TRNSgetintattrib(p, TRNS_ROWS, &e->presolveRows);
  /* the problem is being optimised: a second optimisation is refused */
  e->presolveBusyRc = TRNSlpoptimize(p, "");
}
int ev_lplog(TRNSprob, void *d) {
  static_cast<Events *>(d)->seq += 'L';
  return 0;
}
void ev_nodelp(TRNSprob p, void *d) {
  Events *e = static_cast<Events *>(d);
  if (e->seq.empty() || e->seq.back() != 'N') e->seq += 'N';
  int alg = -1;
  TRNSgetintattrib(p, TRNS_LPALGORITHM, &alg);
  e->nodeAlg.push_back(alg);
}
int own_solve(TRNSprob, void *, int *, int *, double *, double *, double *, double *) {
  return 0;  /* the library solves the node itself */
}

enum Engine { kLp, kCbcPlain, kCbcWatched, kOwnTree, kContinue };

} // namespace

TEST_F(TrnsTest, PresolveCallbackComesOnceFirstInEveryEngine) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  ASSERT_EQ(TRNSsetintcontrol(p, 8009, 1), 0);  /* an LP log at every iteration */
  /* the node count of the plain search with nothing registered: the
     presolve callback must not turn it into a watched search */
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  int plainNodes = intattr(TRNS_NODES);
  struct Case {
    Engine engine;
    int presolve;
    const char *expect;  /* the start of the sequence: "P" first, or none */
  } cases[] = {
      {kLp, 1, "P"},         {kLp, 0, ""},
      {kCbcPlain, 1, "P"},   {kCbcPlain, 0, ""},
      {kCbcWatched, 1, "P"}, {kOwnTree, 1, "P"},
      {kContinue, 1, "P"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "engine " << c.engine << " presolve " << c.presolve);
    Events e;
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_PRESOLVE, c.presolve), 0);
    ASSERT_EQ(TRNSaddcbpresolve(p, ev_presolve, &e, 0), 0);
    if (c.engine != kCbcPlain && c.engine != kContinue) { ASSERT_EQ(TRNSaddcblplog(p, ev_lplog, &e, 0), 0); }
    if (c.engine == kCbcWatched || c.engine == kOwnTree) {
      ASSERT_EQ(TRNSaddcbnodelpsolved(p, ev_nodelp, &e, 0), 0);
    }
    if (c.engine == kOwnTree) {
      ASSERT_EQ(TRNSsetintcontrol(p, 8079, 1), 0);  /* one worker: the order is seen */
      ASSERT_EQ(TRNSsetcbsolvenode(p, own_solve, nullptr), 0);
    }
    if (c.engine == kLp) {
      ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
      EXPECT_EQ(intattr(TRNS_LPSTATUS), 1);
    } else if (c.engine == kContinue) {
      /* a search stopped after 3 nodes and continued: each call presolves */
      ASSERT_EQ(TRNSsetintcontrol(p, 8018, 3), 0);
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
      ASSERT_EQ(TRNSsetintcontrol(p, 8018, 0), 0);
      ASSERT_EQ(TRNSglobal(p), 0);
      EXPECT_EQ(e.seq, "PP");
    } else {
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
      EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 3089, 1e-6);
    }
    if (c.engine != kContinue) {
      EXPECT_EQ(e.seq.compare(0, strlen(c.expect), c.expect), 0) << e.seq;
      if (!c.presolve) { EXPECT_EQ(e.seq.find('P'), std::string::npos) << e.seq; }
      EXPECT_EQ(std::count(e.seq.begin(), e.seq.end(), 'P'), c.presolve ? 1 : 0) << e.seq;
    }
    if (c.presolve) {
      /* the presolved form's rows: p0033's 16 less the one CLP's presolve
         removes ("Presolve 15 (-1) rows" of the clp command line) */
      EXPECT_EQ(e.presolveRows, 15);
      EXPECT_EQ(e.presolveBusyRc, TRNS_ERR_BUSY);
    }
    if (c.engine == kCbcWatched || c.engine == kOwnTree) {
      EXPECT_NE(e.seq.find('N'), std::string::npos) << e.seq;
      ASSERT_FALSE(e.nodeAlg.empty());
      for (int a : e.nodeAlg) EXPECT_EQ(a, 1);  /* node LPs: dual simplex */
    }
    if (c.engine == kCbcPlain && c.presolve) { EXPECT_EQ(intattr(TRNS_NODES), plainNodes); }
    ASSERT_EQ(TRNSremovecbpresolve(p, ev_presolve, &e), 0);
    TRNSremovecblplog(p, ev_lplog, &e);
    TRNSremovecbnodelpsolved(p, ev_nodelp, &e);
    TRNSsetcbsolvenode(p, nullptr, nullptr);
    /* removed: the next optimisation calls nothing */
    std::string before = e.seq;
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    EXPECT_EQ(e.seq, before);
  }
}

TEST_F(TrnsTest, LpAlgorithmNamesTheMethodOfTheLastSolve) {
  /* the three attributes are in the registry, by number and by name */
  struct Reg {
    int id;
    const char *name;
    int flags;
  } regs[] = {{1047, "LPALGORITHM", TRNS_PF_INT | TRNS_PF_READ},
              {2006, "BESTOBJSOFAR", TRNS_PF_DBL | TRNS_PF_READ},
              {2009, "BRANCHESTIMATE", TRNS_PF_DBL | TRNS_PF_READ}};
  for (const Reg &r : regs) {
    int f = 0;
    ASSERT_EQ(TRNSgetparamflags(p, nullptr, r.id, &f), 0) << r.id;
    EXPECT_EQ(f, r.flags) << r.id;
    ASSERT_EQ(TRNSgetparamflags(p, r.name, 0, &f), 0) << r.name;
    EXPECT_EQ(f, r.flags) << r.name;
  }
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  struct Case {
    const char *flags;
    int defaultAlg, expect;
  } cases[] = {{"p", 1, 0}, {"d", 1, 1}, {"b", 1, 2}, {"n", 1, 0},
               {"", 1, 1},  {"", 3, 0},  {"", 4, 2},  {"", 2, 1}};
  for (const Case &c : cases) {
    ASSERT_EQ(TRNSsetintcontrol(p, TRNS_DEFAULTALG, c.defaultAlg), 0);
    ASSERT_EQ(TRNSlpoptimize(p, c.flags), 0);
    EXPECT_EQ(intattr(TRNS_LPALGORITHM), c.expect) << c.flags << " " << c.defaultAlg;
    EXPECT_EQ(intattr(TRNS_LPSTATUS), 1);
    EXPECT_EQ(intattr(TRNS_ERRORCODE), 0);
  }
}

namespace {

struct Incumbents {
  std::vector<double> soFar, mipobj;
  int branches = 0, estimateMismatch = 0;
  double lastLeft = 0;
};

void inc_intsol(TRNSprob p, void *d) {
  Incumbents *c = static_cast<Incumbents *>(d);
  double a = 0, b = 0;
  TRNSgetdblattrib(p, TRNS_BESTOBJSOFAR, &a);
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &b);
  c->soFar.push_back(a);
  c->mipobj.push_back(b);
}

void inc_branch(TRNSprob p, void *d, int *, int *, double *estdeg) {
  Incumbents *c = static_cast<Incumbents *>(d);
  double v = 0;
  TRNSgetdblattrib(p, TRNS_BRANCHESTIMATE, &v);
  if (v != *estdeg) ++c->estimateMismatch;
  ++c->branches;
  /* a changed estimate is what the attribute reads afterwards */
  *estdeg = c->lastLeft = *estdeg + 1000.0;
}

} // namespace

TEST_F(TrnsTest, BestSoFarAndBranchEstimateFollowTheSearch) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0);
  /* no integer solution yet: "none" in the problem's sense */
  EXPECT_EQ(dblattr(TRNS_BESTOBJSOFAR), 1e40);
  EXPECT_EQ(dblattr(TRNS_BRANCHESTIMATE), 1e40);
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  EXPECT_EQ(dblattr(TRNS_BESTOBJSOFAR), -1e40);
  ASSERT_EQ(TRNSchgobjsense(p, 1), 0);
  /* the search on the problem itself: preprocessed, p0033 needs no branch */
  ASSERT_EQ(TRNSsetintcontrol(p, TRNS_PRESOLVE, 0), 0);
  for (bool ownTree : {false, true}) {
    SCOPED_TRACE(ownTree ? "own branch and bound" : "CBC search");
    Incumbents c;
    ASSERT_EQ(TRNSaddcbintsol(p, inc_intsol, &c, 0), 0);
    ASSERT_EQ(TRNSaddcbchgbranch(p, inc_branch, &c, 0), 0);
    if (ownTree) {
      ASSERT_EQ(TRNSsetintcontrol(p, 8079, 1), 0);  /* the handlers keep no lock */
      ASSERT_EQ(TRNSsetcbsolvenode(p, own_solve, nullptr), 0);
    }
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    ASSERT_FALSE(c.soFar.empty());
    for (size_t k = 0; k < c.soFar.size(); ++k) {
      EXPECT_NEAR(c.soFar[k], c.mipobj[k], 1e-9) << k;
      if (k) { EXPECT_LE(c.soFar[k], c.soFar[k - 1] + 1e-9) << k; }
    }
    EXPECT_NEAR(c.soFar.back(), 3089, 1e-6);
    EXPECT_NEAR(dblattr(TRNS_BESTOBJSOFAR), 3089, 1e-6);
    EXPECT_GT(c.branches, 0);
    EXPECT_EQ(c.estimateMismatch, 0);
    /* the CBC search branches on the problem itself: the estimate its last
       handler left stays readable after the search */
    if (!ownTree) { EXPECT_EQ(dblattr(TRNS_BRANCHESTIMATE), c.lastLeft); }
    ASSERT_EQ(TRNSremovecbintsol(p, inc_intsol, &c), 0);
    ASSERT_EQ(TRNSremovecbchgbranch(p, inc_branch, &c), 0);
    TRNSsetcbsolvenode(p, nullptr, nullptr);
  }
  /* a new search starts without a branch */
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(dblattr(TRNS_BRANCHESTIMATE), 1e40);
}

namespace {
std::string listOf(const char *buf, int bytes) { return std::string(buf, buf + bytes); }
} // namespace

TEST_F(TrnsTest, NameListGivesTheNamesAsGiven) {
  TrnsDense d;
  d.ncol = 3, d.nrow = 2;
  d.type = {'L', 'G'};
  d.rhs = {4, 1};
  d.obj = {1, 2, 3};
  d.lb = {0, 0, 0};
  d.ub = {10, 10, 10};
  d.a = {1, 1, 1, 1, 0, 1};
  ASSERT_EQ(d.load(p), 0);
  /* columns 0 and 1 named, column 2 and row 1 never */
  ASSERT_EQ(TRNSaddnames(p, 2, std::string("flow(1)\0x12\0", 12).c_str(), 0, 1), 0);
  ASSERT_EQ(TRNSaddnames(p, 1, "cap", 0, 0), 0);
  struct Case {
    int type, first, last;
    std::string list;  /* with every terminating zero */
  } cases[] = {
      {2, 0, 2, std::string("flow(1)\0x12\0\0", 13)},
      {2, 1, 1, std::string("x12\0", 4)},
      {2, 2, 2, std::string("\0", 1)},
      {1, 0, 1, std::string("cap\0\0", 5)},
      {1, 1, 1, std::string("\0", 1)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.first << ".." << c.last);
    int len = -1;
    ASSERT_EQ(TRNSgetnamelist(p, c.type, nullptr, 0, &len, c.first, c.last), 0);
    EXPECT_EQ(len, (int)c.list.size() - 1);
    std::vector<char> buf(c.list.size(), '#');
    /* exactly the room the list needs, and one byte less */
    ASSERT_EQ(TRNSgetnamelist(p, c.type, buf.data(), (int)buf.size(), nullptr, c.first, c.last), 0);
    EXPECT_EQ(listOf(buf.data(), (int)buf.size()), c.list);
    EXPECT_EQ(TRNSgetnamelist(p, c.type, buf.data(), (int)buf.size() - 1, &len, c.first, c.last),
              TRNS_ERR_ARG);
  }
  /* the made-up names stay TRNSgetnames' own */
  char names[32];
  int len = 0;
  ASSERT_EQ(TRNSgetnames(p, 2, names, sizeof names, &len, 2, 2), 0);
  EXPECT_STREQ(names, "C3");
  int bad[][3] = {{4, 0, 0}, {2, -1, 0}, {2, 0, 3}, {1, 1, 0}, {3, 0, 0}};
  for (auto &b : bad)
    EXPECT_NE(TRNSgetnamelist(p, b[0], nullptr, 0, &len, b[1], b[2]), 0) << b[0] << " " << b[1];
}

namespace {

/* glpsol's optimum of an MPS file: column values and row activities, in
   the file's order (glpsol leaves out the objective row, as we do). */
bool glpsol_optimum(const std::string &mps, std::vector<double> *x, std::vector<double> *act) {
  std::string dir = trns_tempdir(), out = dir + "/sol.txt";
  std::string cmd = "glpsol --mps " + mps + " -w " + out + " >/dev/null 2>&1";
  if (system(cmd.c_str()) != 0) return false;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream w(line);
    std::string tag;
    int k = 0;
    double v = 0;
    if (!(w >> tag)) continue;
    if ((tag == "i" || tag == "j") && (w >> k >> v)) (tag == "i" ? act : x)->push_back(v);
  }
  return !x->empty();
}

} // namespace

TEST_F(TrnsTest, PoolSlacksAreRightHandSideLessActivity) {
  const std::string mps = TRNS_SAMPLES "p0033.mps";
  ASSERT_EQ(TRNSreadprob(p, mps.c_str(), ""), 0);
  int nrow = intattr(TRNS_ROWS), ncol = intattr(TRNS_COLS);
  std::vector<double> gx, gact;
  ASSERT_TRUE(glpsol_optimum(mps, &gx, &gact)) << "glpsol is needed as the oracle";
  ASSERT_EQ((int)gx.size(), ncol);
  ASSERT_EQ((int)gact.size(), nrow);
  std::vector<double> rhs(nrow);
  ASSERT_EQ(TRNSgetrhs(p, rhs.data(), 0, nrow - 1), 0);

  /* our own optimum too: its slacks are those of TRNSgetmipsol */
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  std::vector<double> mx(ncol), mslack(nrow);
  ASSERT_EQ(TRNSgetmipsol(p, mx.data(), mslack.data()), 0);

  TRNSmsp s = nullptr;
  ASSERT_EQ(TRNS_msp_create(&s), 0);
  /* keep every solution loaded, however alike */
  ASSERT_EQ(TRNS_msp_setintcontrol(s, TRNS_MSP_DUPLICATESPOLICY, 0), 0);
  int idG = 0, idOwn = 0, idShort = 0, st = -1;
  ASSERT_EQ(TRNS_msp_loadsol(s, &idG, gx.data(), ncol, "glpsol", &st), 0);
  ASSERT_EQ(TRNS_msp_loadsol(s, &idOwn, mx.data(), ncol, "own", &st), 0);
  ASSERT_EQ(TRNS_msp_loadsol(s, &idShort, gx.data(), 5, "short", &st), 0);

  std::vector<double> slack(nrow, -7);
  int status = -1, n = -1;
  ASSERT_EQ(TRNS_msp_getslack(s, p, idG, &status, slack.data(), 0, nrow - 1, &n), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(n, nrow);
  for (int i = 0; i < nrow; ++i) EXPECT_NEAR(slack[i], rhs[i] - gact[i], 1e-6) << i;

  ASSERT_EQ(TRNS_msp_getslack(s, p, idOwn, &status, slack.data(), 0, nrow - 1, &n), 0);
  EXPECT_EQ(status, 0);
  for (int i = 0; i < nrow; ++i) EXPECT_NEAR(slack[i], mslack[i], 1e-9) << i;

  /* a range of rows: only those are written */
  std::vector<double> part(3, -7);
  ASSERT_EQ(TRNS_msp_getslack(s, p, idG, &status, part.data(), 4, 6, &n), 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(part[k], rhs[4 + k] - gact[4 + k], 1e-6) << k;

  /* no such solution; a solution of another size; rows outside */
  ASSERT_EQ(TRNS_msp_getslack(s, p, 999, &status, slack.data(), 0, nrow - 1, &n), 0);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(TRNS_msp_getslack(s, p, idShort, &status, slack.data(), 0, nrow - 1, &n), 0);
  EXPECT_EQ(status, 2);
  EXPECT_NE(TRNS_msp_getslack(s, p, idG, &status, slack.data(), 0, nrow, &n), 0);
  EXPECT_NE(TRNS_msp_getslack(s, p, idG, nullptr, slack.data(), 0, nrow - 1, &n), 0);
  EXPECT_EQ(TRNS_msp_destroy(s), 0);
}
