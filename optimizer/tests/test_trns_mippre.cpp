/* Searches without watchers run preprocessed through CBC's solver driver;
 * they must end as the plain search on the problem itself does (PRESOLVE
 * 0): the same optimum with an integral incumbent in the problem's own
 * columns, infeasibility proven, limits reported as stops. */
#include "test_paths.h"
#include "trns_test_util.h"

#include "CbcModel.hpp"

#include <cmath>
#include <cstdio>

class TrnsMipPre : public TrnsTest {
 protected:
  /* The MIP status and objective of a search with PRESOLVE at pre. */
  std::pair<int, double> search(const std::string &file, int pre) {
    EXPECT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
    TRNSsetintcontrol(p, TRNS_PRESOLVE, pre);
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    return {intattr(TRNS_MIPSTATUS), intattr(TRNS_MIPSTATUS) == TRNS_MIP_OPTIMAL
                                         ? dblattr(TRNS_MIPOBJVAL) : NAN};
  }
  std::string writeLp(const char *text) {
    std::string dir = trns_tempdir(), file = dir + "/m.lp";
    FILE *f = fopen(file.c_str(), "w");
    fputs(text, f);
    fclose(f);
    return file;
  }
  /* The problem's LP after a search is its root's: optimal at lpobj, the
   * optimum of the problem's own LP solve, after some iterations, with a
   * solution of that objective and a basis of one basic entry per row. */
  void expect_root_lp(double lpobj) {
    EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), lpobj, 1e-7);
    EXPECT_GT(intattr(TRNS_SIMPLEXITER), 0);
    int n = intattr(TRNS_COLS), m = intattr(TRNS_ROWS);
    std::vector<double> x(n), slack(m);
    ASSERT_EQ(TRNSgetlpsol(p, x.data(), slack.data(), nullptr, nullptr), 0);
    std::vector<double> obj(n);
    ASSERT_EQ(TRNSgetobj(p, obj.data(), 0, n - 1), 0);
    double v = 0;
    for (int j = 0; j < n; ++j) v += obj[j] * x[j];
    EXPECT_NEAR(v, lpobj, 1e-6);
    std::vector<int> rst(m), cst(n);
    ASSERT_EQ(TRNSgetbasis(p, rst.data(), cst.data()), 0);
    int basic = 0;
    for (int s : rst) basic += s == TRNS_BS_BASIC;
    for (int s : cst) basic += s == TRNS_BS_BASIC;
    EXPECT_EQ(basic, m);
  }
};

TEST_F(TrnsMipPre, BothWaysReachTheSameIntegralOptimum) {
  for (const char *name : {"p0033.mps", "p0548.mps"}) {
    std::string file = std::string(TRNS_SAMPLES) + name;
    auto plain = search(file, 0);
    auto pre = search(file, 1);
    EXPECT_EQ(plain.first, TRNS_MIP_OPTIMAL) << name;
    EXPECT_EQ(pre.first, TRNS_MIP_OPTIMAL) << name;
    EXPECT_NEAR(pre.second, plain.second, 1e-6) << name;
    std::vector<double> x(intattr(TRNS_COLS)), slack(intattr(TRNS_ROWS));
    ASSERT_EQ(TRNSgetmipsol(p, x.data(), slack.data()), 0);
    for (double v : x) EXPECT_EQ(v, std::round(v)) << name;
  }
}

/* 2x + 2y = 3 has fractional solutions only: the relaxation is feasible,
 * the MIP is not. */
TEST_F(TrnsMipPre, IntegerInfeasibleEitherWay) {
  std::string file = writeLp("maximize\n obj: x + y\nsubject to\n c: 2 x + 2 y = 3\n"
                             "bounds\n 0 <= x <= 10\n 0 <= y <= 10\ngenerals\n x\n y\nend\n");
  EXPECT_EQ(search(file, 0).first, TRNS_MIP_INFEAS);
  EXPECT_EQ(search(file, 1).first, TRNS_MIP_INFEAS);
}

/* A node limit stops the preprocessed search as it stops the plain one:
 * never reported optimal, the stop reason kept. */
TEST_F(TrnsMipPre, NodeLimitIsAStop) {
  std::string file = std::string(TRNS_SAMPLES) + "lseu.mps";
  ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0);
  TRNSsetintcontrol(p, TRNS_MAXNODE, 1);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  int st = intattr(TRNS_MIPSTATUS);
  EXPECT_TRUE(st == TRNS_MIP_SOLUTION || st == TRNS_MIP_NO_SOL_FOUND) << st;
  EXPECT_EQ(intattr(TRNS_STOPSTATUS), TRNS_STOP_NODELIMIT);
}

/* The nodes of the cbc command line's search of the file, given the
 * command words the library gives the driver for the default controls,
 * less the integer tolerance, which the command line then takes at its
 * own default. The command line links the same driver, and runs it
 * outside this program's address checks: the oracle's search costs what
 * it costs a user, not the several times more of a checked one. Its log
 * is left at the default, which says the count; the log level only
 * decides what the search prints. */
static int driver_nodes(const std::string &file) {
  std::string cmd = "cbc " + file + " -allowableGap 0 -ratioGap 0.0001 -solve -quit 2>&1";
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return -1;
  char line[512];
  int nodes = -1;
  while (fgets(line, sizeof line, f)) sscanf(line, "Enumerated nodes: %d", &nodes);
  pclose(f);
  return nodes;
}

/* A cold search with the default controls solves its root as the driver
 * does and hands it the command line's own integer tolerance, so it walks
 * the tree of the cbc command line on the same file (lseu: a root solved
 * otherwise ends at another vertex of the degenerate optimum; p0201: an
 * integer tolerance of 1e-6 instead of 1e-7 gives 58 nodes instead of 46);
 * the root LP's results stay those of the problem: status, optimum,
 * solution, basis, and the iterations it took (checked on lseu's search,
 * against the LP solve of the same file). */
TEST_F(TrnsMipPre, ColdSearchWalksTheDriversTreeAndKeepsTheRootLp) {
  /* one thread, as the command line searches */
  TRNSsetintcontrol(p, 8079, 1);
  struct Case {
    const char *name;
    double optimum;
    bool rootLp;  /* whether the root LP's results are checked too */
  };
  double miptol = 0;
  ASSERT_EQ(TRNSgetdblcontrol(p, TRNS_MIPTOL, &miptol), 0);
  EXPECT_EQ(miptol, CbcModel().getIntegerTolerance());
  /* lseu's own LP optimum, solved on a problem of its own so that the
   * searches below start on the fixture's untouched problem */
  double lpobj = 0;
  {
    TRNSprob q = nullptr;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    ASSERT_EQ(TRNSreadprob(q, TRNS_SAMPLES "lseu.mps", ""), 0);
    ASSERT_EQ(TRNSlpoptimize(q, ""), 0);
    ASSERT_EQ(TRNSgetdblattrib(q, TRNS_LPOBJVAL, &lpobj), 0);
    ASSERT_EQ(TRNSdestroyprob(q), 0);
  }
  for (const Case &c : {Case{"lseu", 1120, true}, Case{"p0201", 7615, false}}) {
    SCOPED_TRACE(c.name);
    std::string file = std::string(TRNS_SAMPLES) + c.name + ".mps";
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), c.optimum, 1e-6);
    EXPECT_EQ(intattr(TRNS_NODES), driver_nodes(file));
    if (c.rootLp) expect_root_lp(lpobj);
  }
}

/* air05's root LP has many columns to few rows: solved by CLP's default
 * initial solve (crash, primal values pass) it ends at another vertex, and
 * in another solver state, than the driver's own root solve, and the
 * search walked another tree (592 nodes against the driver's 458). A
 * cold search leaves its root to the driver, and the problem's LP is that
 * root: optimal, with the iterations the driver's solve took. */
TEST_F(TrnsMipPre, ColdSearchLeavesItsRootToTheDriver) {
  /* one thread, as the command line searches */
  TRNSsetintcontrol(p, 8079, 1);
  std::string file = std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/air05.mps.gz";
  ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 26374, 1e-6);
  EXPECT_EQ(intattr(TRNS_NODES), driver_nodes(file));
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), 25877.609, 1e-3);
  EXPECT_GT(intattr(TRNS_SIMPLEXITER), 0);
}

/* Whether the incumbent, read as a callback or a caller reads it, is a
 * point of the problem in its own columns: integral where it must be,
 * within bounds, every row satisfied, its objective the one reported. */
static bool incumbent_is_own_point(TRNSprob p) {
  int n = 0, m = 0;
  TRNSgetintattrib(p, TRNS_COLS, &n);
  TRNSgetintattrib(p, TRNS_ROWS, &m);
  std::vector<double> x(n), slack(m), lb(n), ub(n), c(n);
  std::vector<char> ctype(n), rtype(m);
  if (TRNSgetmipsol(p, x.data(), slack.data()) != 0) return false;
  TRNSgetlb(p, lb.data(), 0, n - 1), TRNSgetub(p, ub.data(), 0, n - 1);
  TRNSgetobj(p, c.data(), 0, n - 1);
  TRNSgetcoltype(p, ctype.data(), 0, n - 1), TRNSgetrowtype(p, rtype.data(), 0, m - 1);
  double obj = 0, reported = 0;
  for (int j = 0; j < n; ++j) {
    if (x[j] < lb[j] - 1e-6 || x[j] > ub[j] + 1e-6) return false;
    if (ctype[j] != 'C' && std::fabs(x[j] - std::round(x[j])) > 1e-6) return false;
    obj += c[j] * x[j];
  }
  for (int r = 0; r < m; ++r) {
    double s = slack[r];
    if ((rtype[r] == 'L' && s < -1e-6) || (rtype[r] == 'G' && s > 1e-6) ||
        (rtype[r] == 'E' && std::fabs(s) > 1e-6))
      return false;
  }
  TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &reported);
  return std::fabs(obj - reported) <= 1e-6 * std::max(1.0, std::fabs(obj));
}

struct Incumbents {
  int seen = 0, foreign = 0;  /* incumbents, and those not a point of the problem */
};

/* MIP log: the incumbent there is, as a log callback reads it. */
static int check_incumbent(TRNSprob p, void *data) {
  Incumbents *s = (Incumbents *)data;
  int n = 0;
  TRNSgetintattrib(p, TRNS_COLS, &n);
  std::vector<double> x(n);
  if (TRNSgetmipsol(p, x.data(), nullptr) != 0) return 0;  /* none yet */
  s->seen++;
  if (!incumbent_is_own_point(p)) s->foreign++;
  return 0;
}

/* A search watched in the problem's own numbering (here by a MIP log
 * callback called at every node and incumbent) runs through the driver
 * without its preprocessing: every incumbent the callback reads and the
 * final solution are points of the problem itself, and the optimum is the
 * known one of each sample. */
TEST_F(TrnsMipPre, WatchedSearchesSeeTheProblemsOwnPoints) {
  struct Case { const char *name; double optimum; };
  for (Case c : {Case{"p0033.mps", 3089}, Case{"lseu.mps", 1120}, Case{"p0548.mps", 8691}}) {
    ASSERT_EQ(TRNSreadprob(p, (std::string(TRNS_SAMPLES) + c.name).c_str(), ""), 0);
    Incumbents s;
    TRNSsetintcontrol(p, TRNS_MIPLOG, 1);
    ASSERT_EQ(TRNSaddcbgloballog(p, check_incumbent, &s, 0), 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    TRNSremovecbgloballog(p, nullptr, &s);
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL) << c.name;
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), c.optimum, 1e-6) << c.name;
    EXPECT_GT(s.seen, 0) << c.name;
    EXPECT_EQ(s.foreign, 0) << c.name;
    EXPECT_TRUE(incumbent_is_own_point(p)) << c.name;
  }
}

/* A capacitated facility location with single sourcing (nf sites, nc
 * customers, data from a fixed congruential sequence): the driver's
 * preprocessing tightens its capacity rows but keeps every row and column
 * in its place. Columns: open(i), then serve(i, j); rows: assignment of
 * each customer (= 1), then each site's capacity (<= 0). */
static TrnsDense facility(int nf, int nc) {
  long seed = 7;
  auto draw = [&seed] {
    seed = (seed * 7141 + 54773) % 259200;
    return seed / 259200.0;
  };
  std::vector<double> sx(nf), sy(nf), cap(nf), fixed(nf), cx(nc), cy(nc), dem(nc);
  double total = 0;
  for (int i = 0; i < nf; ++i) sx[i] = 100 * draw(), sy[i] = 100 * draw();
  for (int j = 0; j < nc; ++j) {
    cx[j] = 100 * draw(), cy[j] = 100 * draw();
    dem[j] = 5 + std::floor(31 * draw());
    total += dem[j];
  }
  for (int i = 0; i < nf; ++i) {
    cap[i] = std::floor(total * (2 + 3 * draw()) / nf);
    fixed[i] = std::floor(300 + 500 * draw());
  }
  TrnsDense d;
  d.ncol = nf + nf * nc, d.nrow = nc + nf;
  d.a.assign((size_t)d.ncol * d.nrow, 0);
  d.lb.assign(d.ncol, 0), d.ub.assign(d.ncol, 1), d.obj.assign(d.ncol, 0);
  for (int i = 0; i < nf; ++i) {
    d.obj[i] = fixed[i];
    d.a[(size_t)(nc + i) * d.ncol + i] = -cap[i];
    for (int j = 0; j < nc; ++j) {
      int col = nf + i * nc + j;
      d.obj[col] = std::round(std::hypot(sx[i] - cx[j], sy[i] - cy[j]) * dem[j] * 10) / 100;
      d.a[(size_t)j * d.ncol + col] = 1;
      d.a[(size_t)(nc + i) * d.ncol + col] = dem[j];
    }
  }
  for (int r = 0; r < d.nrow; ++r) d.type.push_back(r < nc ? 'E' : 'L');
  for (int r = 0; r < d.nrow; ++r) d.rhs.push_back(r < nc ? 1 : 0);
  return d;
}

struct Watch {
  int intsols = 0, foreign = 0, branches = 0, badEntity = 0, nodeLps = 0, badSlack = 0;
  int nodes = 0;
  TrnsDense *d = nullptr;
};

static void watch_intsol(TRNSprob p, void *data) {
  Watch *w = (Watch *)data;
  ++w->intsols;
  if (!incumbent_is_own_point(p)) ++w->foreign;
}
static void watch_branch(TRNSprob p, void *data, int *entity, int *, double *) {
  Watch *w = (Watch *)data;
  int n = 0;
  TRNSgetintattrib(p, TRNS_COLS, &n);
  ++w->branches;
  char type = 0;
  if (*entity < 0 || *entity >= n || TRNSgetcoltype(p, &type, *entity, *entity) != 0 || type == 'C')
    ++w->badEntity;
}
/* The node LP's slacks are those of the problem's own rows at its x. */
static void watch_nodelp(TRNSprob p, void *data) {
  Watch *w = (Watch *)data;
  const TrnsDense &d = *w->d;
  std::vector<double> x(d.ncol), slack(d.nrow);
  ++w->nodeLps;
  if (TRNSgetlpsol(p, x.data(), slack.data(), nullptr, nullptr) != 0) return (void)++w->badSlack;
  for (int r = 0; r < d.nrow; ++r) {
    double act = 0;
    for (int j = 0; j < d.ncol; ++j) act += d.a[(size_t)r * d.ncol + j] * x[j];
    if (std::fabs(d.rhs[r] - act - slack[r]) > 1e-7) return (void)++w->badSlack;
  }
}
static void watch_newnode(TRNSprob, void *data, int, int node, int) {
  Watch *w = (Watch *)data;
  w->nodes = std::max(w->nodes, node);
}
static void watch_prenode(TRNSprob, void *, int *) {}

/* Watched only by callbacks that look at nodes, branches and incumbents,
 * a search whose preprocessing keeps the problem's rows and columns in
 * place runs preprocessed, as the unwatched one: the same tree and
 * optimum, every incumbent and node LP a point of the problem in its own
 * numbering, each incumbent shown once. A callback that acts on nodes
 * (prenode) keeps the search on the problem itself (PRESOLVE 0's tree). */
TEST_F(TrnsMipPre, ObservedSearchRunsPreprocessedWhenTheProblemKeepsItsPlaces) {
  /* one thread: the watched search's tree is the one-thread search's (a
     parallel tree differs from run to run) */
  TRNSsetintcontrol(p, 8079, 1);
  TrnsDense d = facility(7, 14);
  std::vector<char> etype(d.ncol, 'B');
  std::vector<int> ecol(d.ncol);
  for (int j = 0; j < d.ncol; ++j) ecol[j] = j;
  auto solve = [&](int presolve) {
    EXPECT_EQ(d.load(p, d.ncol, etype.data(), ecol.data()), 0) << lasterror();
    TRNSsetintcontrol(p, TRNS_PRESOLVE, presolve);
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    return std::make_pair(intattr(TRNS_NODES), dblattr(TRNS_MIPOBJVAL));
  };
  auto plain = solve(0);
  auto unwatched = solve(1);
  ASSERT_NE(unwatched.first, plain.first) << "the instance no longer tells the two trees apart";
  EXPECT_NEAR(unwatched.second, plain.second, 1e-6);

  Watch w;
  w.d = &d;
  TRNSaddcbintsol(p, watch_intsol, &w, 0);
  TRNSaddcbchgbranch(p, watch_branch, &w, 0);
  TRNSaddcbnodelpsolved(p, watch_nodelp, &w, 0);
  TRNSaddcbnewnode(p, watch_newnode, &w, 0);
  auto watched = solve(1);
  EXPECT_EQ(watched.first, unwatched.first);
  EXPECT_NEAR(watched.second, unwatched.second, 1e-6);
  EXPECT_GT(w.intsols, 0);
  EXPECT_EQ(w.intsols, intattr(TRNS_MIPSOLS));
  EXPECT_EQ(w.foreign, 0);
  EXPECT_GT(w.branches, 0);
  EXPECT_EQ(w.badEntity, 0);
  EXPECT_GT(w.nodeLps, 0);
  EXPECT_EQ(w.badSlack, 0);
  EXPECT_EQ(w.nodes, 2 * w.branches + 1);
  EXPECT_TRUE(incumbent_is_own_point(p));

  TRNSaddcbprenode(p, watch_prenode, &w, 0);
  auto acting = solve(1);
  EXPECT_EQ(acting.first, plain.first);
  EXPECT_NEAR(acting.second, plain.second, 1e-6);
}

/* The facility problem with what the driver's preprocessing takes out:
 * a column fixed by its bounds, one whose cost and coefficients fix it at
 * its lower bound, an empty one, and two rows that are singletons or
 * redundant once those are gone. Added columns: fixed (= 1, cost 5),
 * dominated (in site 0's capacity row, cost 2, [0, 10]), empty (cost 1,
 * [0, 4]); added rows: fixed + open(0) <= 3, open(1) <= 1. */
static TrnsDense with_removable_parts(const TrnsDense &d) {
  TrnsDense e;
  e.ncol = d.ncol + 3, e.nrow = d.nrow + 2;
  e.a.assign((size_t)e.ncol * e.nrow, 0);
  for (int r = 0; r < d.nrow; ++r)
    for (int j = 0; j < d.ncol; ++j) e.a[(size_t)r * e.ncol + j] = d.a[(size_t)r * d.ncol + j];
  int fixed = d.ncol, dominated = d.ncol + 1;  /* the empty column, d.ncol + 2, is in no row */
  int nc = 0;
  while (nc < d.nrow && d.type[nc] == 'E') ++nc;  /* site 0's capacity row follows */
  e.a[(size_t)nc * e.ncol + dominated] = 1;
  e.a[(size_t)d.nrow * e.ncol + fixed] = 1, e.a[(size_t)d.nrow * e.ncol + 0] = 1;
  e.a[(size_t)(d.nrow + 1) * e.ncol + 1] = 1;
  e.type = d.type, e.rhs = d.rhs, e.obj = d.obj, e.lb = d.lb, e.ub = d.ub;
  e.type.insert(e.type.end(), {'L', 'L'}), e.rhs.insert(e.rhs.end(), {3, 1});
  e.obj.insert(e.obj.end(), {5, 2, 1});
  e.lb.insert(e.lb.end(), {1, 0, 0}), e.ub.insert(e.ub.end(), {1, 10, 4});
  return e;
}

/* Whether x meets the rows and bounds of d within 1e-6. */
static bool meets_rows(const TrnsDense &d, const std::vector<double> &x) {
  for (int j = 0; j < d.ncol; ++j)
    if (x[j] < d.lb[j] - 1e-6 || x[j] > d.ub[j] + 1e-6) return false;
  for (int r = 0; r < d.nrow; ++r) {
    double act = 0;
    for (int j = 0; j < d.ncol; ++j) act += d.a[(size_t)r * d.ncol + j] * x[j];
    if ((d.type[r] == 'L' && act > d.rhs[r] + 1e-6) || (d.type[r] == 'G' && act < d.rhs[r] - 1e-6) ||
        (d.type[r] == 'E' && std::fabs(act - d.rhs[r]) > 1e-6))
      return false;
  }
  return true;
}

struct MappedWatch : Watch {
  int infeasible = 0, fixedMoved = 0, logs = 0;
};

static void mapped_intsol(TRNSprob p, void *data) {
  MappedWatch *w = (MappedWatch *)data;
  watch_intsol(p, data);
  std::vector<double> x(w->d->ncol);
  TRNSgetmipsol(p, x.data(), nullptr);
  if (!meets_rows(*w->d, x)) ++w->infeasible;
}
/* The node LP in the problem's numbering: its slacks those of the
 * problem's rows at x, the removed columns at what the preprocessing
 * fixed them to (the fixed one at 1, the dominated and the empty one at
 * their lower bound 0). */
static void mapped_nodelp(TRNSprob p, void *data) {
  MappedWatch *w = (MappedWatch *)data;
  watch_nodelp(p, data);
  int n = w->d->ncol;
  std::vector<double> x(n);
  TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr);
  if (x[n - 3] != 1 || x[n - 2] != 0 || x[n - 1] != 0) ++w->fixedMoved;
}
static int mapped_log(TRNSprob, void *data) {
  ++((MappedWatch *)data)->logs;
  return 0;
}

/* The cbc command line's optimum of the problem loaded in p. */
static double cbc_optimum(TRNSprob p) {
  std::string file = trns_tempdir() + "/removable.mps";
  if (TRNSwriteprob(p, file.c_str(), "") != 0) return NAN;
  FILE *f = popen(("cbc " + file + " -solve -quit 2>&1").c_str(), "r");
  if (!f) return NAN;
  char line[512];
  double objective = NAN;
  while (fgets(line, sizeof line, f)) sscanf(line, "Objective value: %lf", &objective);
  pclose(f);
  return objective;
}

/* Watched only by callbacks that look at it, a search whose preprocessing
 * removes rows and columns runs preprocessed with its columns mapped into
 * the problem's: the unwatched search's tree and optimum (cbc's), every
 * incumbent a point of the problem that meets its rows, each branch on an
 * integer column of the problem, node LPs in the problem's numbering. */
TEST_F(TrnsMipPre, ObservedSearchSeesAPreprocessingThatRemovesColumnsInTheProblemsNumbering) {
  /* one thread: the watched search's tree is the one-thread search's (a
     parallel tree differs from run to run) */
  TRNSsetintcontrol(p, 8079, 1);
  TrnsDense d = with_removable_parts(facility(7, 14));
  std::vector<char> etype(d.ncol - 3, 'B');
  std::vector<int> ecol(d.ncol - 3);
  for (int j = 0; j < d.ncol - 3; ++j) ecol[j] = j;
  auto solve = [&](int presolve) {
    EXPECT_EQ(d.load(p, (int)ecol.size(), etype.data(), ecol.data()), 0) << lasterror();
    TRNSsetintcontrol(p, TRNS_PRESOLVE, presolve);
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    return std::make_pair(intattr(TRNS_NODES), dblattr(TRNS_MIPOBJVAL));
  };
  auto plain = solve(0);
  auto unwatched = solve(1);
  double cbc = cbc_optimum(p);
  EXPECT_NEAR(unwatched.second, cbc, 1e-6);
  EXPECT_NEAR(plain.second, cbc, 1e-6);
  ASSERT_NE(unwatched.first, plain.first) << "the instance no longer tells the two trees apart";

  MappedWatch w;
  w.d = &d;
  TRNSaddcbintsol(p, mapped_intsol, &w, 0);
  TRNSaddcbchgbranch(p, watch_branch, &w, 0);
  TRNSaddcbnodelpsolved(p, mapped_nodelp, &w, 0);
  TRNSaddcbnewnode(p, watch_newnode, &w, 0);
  TRNSsetintcontrol(p, TRNS_MIPLOG, 1);
  TRNSaddcbgloballog(p, mapped_log, &w, 0);
  auto watched = solve(1);
  EXPECT_EQ(watched.first, unwatched.first);
  EXPECT_NEAR(watched.second, cbc, 1e-6);
  EXPECT_GT(w.intsols, 0);
  EXPECT_EQ(w.intsols, intattr(TRNS_MIPSOLS));
  EXPECT_EQ(w.foreign, 0);
  EXPECT_EQ(w.infeasible, 0);
  EXPECT_GT(w.branches, 0);
  EXPECT_EQ(w.badEntity, 0);
  EXPECT_GT(w.nodeLps, 0);
  EXPECT_EQ(w.badSlack, 0);
  EXPECT_EQ(w.fixedMoved, 0);
  EXPECT_GT(w.logs, 0);
  EXPECT_EQ(w.nodes, 2 * w.branches + 1);
  std::vector<double> x(d.ncol);
  ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
  EXPECT_TRUE(meets_rows(d, x));
}

/* The same problem with two more columns tied by an equality of their
 * own (s - t = 0, s in site 0's capacity row, t of cost -1, both in
 * [0, 10]), which the preprocessing substitutes out: no map exists, and
 * the watched search runs on the problem itself, as a search with a
 * callback that acts on nodes does, seeing only points of the problem. */
TEST_F(TrnsMipPre, ObservedSearchWithSubstitutedColumnsRunsOnTheProblem) {
  TrnsDense b = with_removable_parts(facility(8, 16));
  TrnsDense d;
  d.ncol = b.ncol + 2, d.nrow = b.nrow + 1;
  d.a.assign((size_t)d.ncol * d.nrow, 0);
  for (int r = 0; r < b.nrow; ++r)
    for (int j = 0; j < b.ncol; ++j) d.a[(size_t)r * d.ncol + j] = b.a[(size_t)r * b.ncol + j];
  int s = b.ncol, t = b.ncol + 1, nc = 0;
  while (b.type[nc] == 'E') ++nc;
  d.a[(size_t)nc * d.ncol + s] = 1;
  d.a[(size_t)b.nrow * d.ncol + s] = 1, d.a[(size_t)b.nrow * d.ncol + t] = -1;
  d.type = b.type, d.rhs = b.rhs, d.obj = b.obj, d.lb = b.lb, d.ub = b.ub;
  d.type.push_back('E'), d.rhs.push_back(0);
  d.obj.insert(d.obj.end(), {0, -1});
  d.lb.insert(d.lb.end(), {0, 0}), d.ub.insert(d.ub.end(), {10, 10});
  int nbin = b.ncol - 3;
  std::vector<char> etype(nbin, 'B');
  std::vector<int> ecol(nbin);
  for (int j = 0; j < nbin; ++j) ecol[j] = j;
  auto solve = [&](int presolve) {
    EXPECT_EQ(d.load(p, nbin, etype.data(), ecol.data()), 0) << lasterror();
    TRNSsetintcontrol(p, TRNS_PRESOLVE, presolve);
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    return std::make_pair(intattr(TRNS_NODES), dblattr(TRNS_MIPOBJVAL));
  };
  auto plain = solve(0);
  auto unwatched = solve(1);
  double cbc = cbc_optimum(p);
  EXPECT_NEAR(unwatched.second, cbc, 1e-6);
  ASSERT_NE(unwatched.first, plain.first) << "the instance no longer tells the two trees apart";

  MappedWatch w;
  w.d = &d;
  TRNSaddcbintsol(p, mapped_intsol, &w, 0);
  TRNSaddcbchgbranch(p, watch_branch, &w, 0);
  TRNSaddcbnodelpsolved(p, watch_nodelp, &w, 0);
  auto watched = solve(1);
  EXPECT_EQ(watched.first, plain.first);
  EXPECT_NEAR(watched.second, cbc, 1e-6);
  EXPECT_GT(w.intsols, 0);
  EXPECT_EQ(w.intsols, intattr(TRNS_MIPSOLS));
  EXPECT_EQ(w.foreign, 0);
  EXPECT_EQ(w.infeasible, 0);
  EXPECT_GT(w.branches, 0);
  EXPECT_EQ(w.badEntity, 0);
  EXPECT_EQ(w.badSlack, 0);
}
