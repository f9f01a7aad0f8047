/* The own branch and bound (tree callbacks set) on semi-continuous,
 * semi-integer, partial-integer and set entities, against CBC's search of
 * the same problems and, where an MPS file holds the entities (S columns
 * as SC bounds, sets), against the cbc command line, with one and four
 * threads; its MIP starts (a full
 * start, a user solution, a start carried by a problem copy) as
 * the first candidates its preintsol handlers see, and a solution offered
 * from a node's handler. */
#include "trns_test_util.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Seen {
  std::atomic<int> nodeCands{0}, startCands{0}, badOrigin{0}, notified{0};
  int rejectUntil = 0;  /* node candidates rejected first */
  std::atomic<int> notifyStatus{-1};
};

int solvenode_cb(TRNSprob, void *, int *, int *, double *, double *, double *, double *) {
  return 0;  /* the library solves the node's LP */
}

void preintsol_cb(TRNSprob p, void *data, int soltype, int *reject, double *) {
  Seen *s = (Seen *)data;
  int origin = 0;
  TRNSgetintattrib(p, TRNS_SOLORIGIN, &origin);
  if (soltype == 0 && s->nodeCands++ < s->rejectUntil) *reject = 1;
  if (soltype != 0) s->startCands++;
  if (origin != (soltype == 0 ? '*' : 'U')) s->badOrigin++;
}

/* optnode: the first call offers the solution in Seen::offer from inside
 * the node. */
struct Offer {
  std::vector<double> x;
  std::atomic<int> calls{0}, status{-1};
};

void offering_optnode_cb(TRNSprob p, void *data, int *) {
  Offer *o = (Offer *)data;
  if (o->calls++ != 0) return;
  int st = -1;
  if (TRNSloadmipsol(p, o->x.data(), &st) == 0) o->status = st;
}

void notify_cb(TRNSprob, void *data, const char *, int status) {
  Seen *s = (Seen *)data;
  s->notified++;
  s->notifyStatus = status;
}

/* Which entities a case holds. */
struct Shape {
  const char *name;
  const char *types;  /* per column: C continuous, I integer, S, R, P with a limit */
  int sets;           /* 0 none, 1 one set of type 1 over the C columns, 2 type 2 */
};

/* A covering problem, seeded: minimise c.x with rows a.x >= b. The
 * entities keep the cheap relaxation away from their allowed values
 * (semi-continuous columns below their limits, sets spread over several
 * members), so the search has to branch on them. */
int load_case(TRNSprob q, const Shape &sh, unsigned seed) {
  const int n = (int)std::string(sh.types).size(), m = 4;
  unsigned r = seed * 2654435761u + 97u;
  auto next = [&r](int lo, int hi) {
    r = r * 1103515245u + 12345u;
    return lo + (int)((r >> 8) % (unsigned)(hi - lo + 1));
  };
  TrnsDense d{n, m, std::vector<char>(m, 'G'), {}, {}, std::vector<double>(n, 0), {}, {}};
  std::vector<char> etype;
  std::vector<int> ecol, setcol, setstart{0};
  std::vector<double> limit, ref;
  for (int j = 0; j < n; ++j) {
    char t = sh.types[j];
    d.obj.push_back(next(3, 20));
    d.ub.push_back(t == 'C' ? 5 : 9);
    if (t == 'C') continue;
    etype.push_back(t);
    ecol.push_back(j);
    limit.push_back(t == 'I' ? 0 : next(4, 8));
  }
  for (int i = 0; i < m; ++i) {
    double sum = 0;
    for (int j = 0; j < n; ++j) {
      d.a.push_back(next(1, 9));
      sum += d.a.back();
    }
    d.rhs.push_back(std::floor(sum * 0.3));
  }
  if (sh.sets)
    for (int j = 0; j < n; ++j)
      if (sh.types[j] == 'C') setcol.push_back(j), ref.push_back(j + 1);
  setstart.push_back((int)setcol.size());
  std::vector<int> start{0}, idx;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < m; ++i) idx.push_back(i), val.push_back(d.a[i * n + j]);
    start.push_back((int)idx.size());
  }
  char settype = sh.sets == 2 ? '2' : '1';
  return TRNSloadglobal(q, sh.name, n, m, d.type.data(), d.rhs.data(), nullptr, d.obj.data(),
                        start.data(), nullptr, idx.data(), val.data(), d.lb.data(), d.ub.data(),
                        (int)etype.size(), sh.sets ? 1 : 0, etype.data(), ecol.data(),
                        limit.data(), sh.sets ? &settype : nullptr,
                        sh.sets ? setstart.data() : nullptr, sh.sets ? setcol.data() : nullptr,
                        sh.sets ? ref.data() : nullptr);
}

const Shape k_shapes[] = {
    {"semicont", "SSSSSSIC", 0},     {"semiint", "RRRRRRCC", 0},
    {"partial", "PPPPPCCI", 0},      {"sos1", "CCCCCCCI", 1},
    {"sos2", "CCCCCCCCI", 2},        {"mixed", "SSRRPPCCCCC", 1},
    {"mixed2", "SSRPPICCCCCC", 2},
};

/* The cbc command line's optimum of q written as MPS; NAN without one. */
double cbc_command_line(TRNSprob q) {
  std::string dir = trns_tempdir(), f = dir + "/case.mps";
  if (TRNSwriteprob(q, f.c_str(), "")) return NAN;
  FILE *p = popen(("cbc " + f + " -solve -quit 2>/dev/null | grep '^Objective value:'").c_str(), "r");
  char line[256] = "";
  if (!p || !fgets(line, sizeof line, p)) line[0] = 0;
  if (p) pclose(p);
  remove(f.c_str());
  rmdir(dir.c_str());
  const char *colon = strrchr(line, ':');
  return colon ? atof(colon + 1) : NAN;
}

class TrnsTreeEntityTest : public TrnsTest {
 protected:
  Seen seen;
  void exact(TRNSprob q) {
    TRNSsetdblcontrol(q, TRNS_MIPRELSTOP, 0);
    TRNSsetdblcontrol(q, TRNS_MIPABSSTOP, 0);
  }
  void install(TRNSprob q) {
    ASSERT_EQ(TRNSsetcbsolvenode(q, solvenode_cb, &seen), 0);
    ASSERT_EQ(TRNSsetcbpreintsol(q, preintsol_cb, &seen), 0);
  }
  /* x is a point of the problem, entities and sets included: a fresh
   * load takes it as a start. */
  int start_status(const Shape &sh, unsigned seed, const std::vector<double> &x) {
    TRNSprob q = nullptr;
    EXPECT_EQ(TRNScreateprob(&q), 0);
    EXPECT_EQ(load_case(q, sh, seed), 0);
    int st = -1;
    EXPECT_EQ(TRNSloadmipsol(q, x.data(), &st), 0);
    TRNSdestroyprob(q);
    return st;
  }
  /* CBC's optimum of a case and its point. */
  double cbc_optimum(const Shape &sh, unsigned seed, std::vector<double> *x) {
    TRNSprob q = nullptr;
    EXPECT_EQ(TRNScreateprob(&q), 0);
    TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
    exact(q);
    EXPECT_EQ(load_case(q, sh, seed), 0);
    EXPECT_EQ(TRNSmipoptimize(q, ""), 0);
    int st = 0;
    TRNSgetintattrib(q, TRNS_MIPSTATUS, &st);
    EXPECT_EQ(st, TRNS_MIP_OPTIMAL);
    double v = 0;
    TRNSgetdblattrib(q, TRNS_MIPOBJVAL, &v);
    int n = 0;
    TRNSgetintattrib(q, TRNS_COLS, &n);
    x->assign(n, 0);
    TRNSgetmipsol(q, x->data(), nullptr);
    TRNSdestroyprob(q);
    return v;
  }
};

/* With rejections the search splits the rejected candidates' nodes where
 * no allowed point is lost (between a column's spans, between a set's
 * members), so the optimum stays. */
TEST_F(TrnsTreeEntityTest, OptimaEqualCbcOnEveryEntityKindWithOneAndFourThreadsAndRejections) {
  bool have_cbc = system("command -v cbc >/dev/null 2>&1") == 0;
  for (const Shape &sh : k_shapes)
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
      std::vector<double> cbcx;
      double want = cbc_optimum(sh, seed, &cbcx);
      ASSERT_EQ(start_status(sh, seed, cbcx), 0) << sh.name << " " << seed;
      bool mps = !strchr(sh.types, 'R') && !strchr(sh.types, 'P');
      if (mps && have_cbc) {
        ASSERT_EQ(load_case(p, sh, seed), 0);
        EXPECT_NEAR(cbc_command_line(p), want, 1e-6 * std::max(1.0, std::fabs(want)))
            << sh.name << " " << seed;
      }
      for (int run : {0, 1, 2}) {
        int threads = run == 1 ? 4 : 1;
        seen.rejectUntil = run == 2 ? 3 : 0;
        SCOPED_TRACE(std::string(sh.name) + " seed " + std::to_string(seed) + " threads " +
                     std::to_string(threads) + (run == 2 ? " rejecting" : ""));
        ASSERT_EQ(load_case(p, sh, seed), 0);
        exact(p);
        TRNSsetintcontrol(p, 8079, threads);
        install(p);
        seen.nodeCands = 0;
        ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
        EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
        EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), want, 1e-6 * std::max(1.0, std::fabs(want)));
        std::vector<double> x(cbcx.size());
        ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
        EXPECT_EQ(start_status(sh, seed, x), 0);
        EXPECT_GT(seen.nodeCands.load(), 0);
      }
    }
  EXPECT_EQ(seen.badOrigin.load(), 0);
}

/* Bounds that leave a column no allowed value: a semi-continuous column
 * held within 1..2 below its limit 3. */
TEST_F(TrnsTreeEntityTest, AColumnWithoutAllowedValuesMakesTheProblemInfeasible) {
  TrnsDense d{1, 1, {'G'}, {0}, {1}, {1}, {2}, {1}};
  char t = 'S';
  int col = 0;
  double lim = 3;
  ASSERT_EQ(d.load(p, 1, &t, &col, &lim), 0);
  install(p);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_INFEAS);
}

/* A start at CBC's optimum, given as a full solution, as a user solution
 * (completed by the LP), or carried by a copy of the problem it was
 * given to: the search's first candidate (preintsol type 1, origin 'U')
 * and its first incumbent; the search ends at the same optimum. */
TEST_F(TrnsTreeEntityTest, StartsAreTheFirstCandidates) {
  const Shape &sh = k_shapes[5];
  std::vector<double> best;
  double want = cbc_optimum(sh, 2, &best);
  for (int way : {0, 1, 2}) {
    SCOPED_TRACE(way == 0 ? "full start" : way == 1 ? "user solution" : "copy");
    seen.startCands = 0, seen.notified = 0;
    ASSERT_EQ(load_case(p, sh, 2), 0);
    exact(p);
    install(p);
    TRNSprob q = p;
    if (way == 1) {
      std::vector<int> cols;
      std::vector<double> vals;
      for (int j = 0; j < (int)best.size(); ++j) cols.push_back(j), vals.push_back(best[j]);
      ASSERT_EQ(TRNSaddcbusersolnotify(p, notify_cb, &seen, 0), 0);
      ASSERT_EQ(TRNSaddmipsol(p, (int)cols.size(), vals.data(), cols.data(), "best"), 0);
    } else {
      int st = -1;
      ASSERT_EQ(TRNSloadmipsol(p, best.data(), &st), 0);
      ASSERT_EQ(st, 0);
    }
    if (way == 2) {
      ASSERT_EQ(TRNScreateprob(&q), 0);
      ASSERT_EQ(TRNScopyprob(q, p, "copy"), 0);
    }
    /* a root-only run leaves the starts for the search */
    ASSERT_EQ(TRNSmipoptimize(q, "l"), 0);
    EXPECT_EQ(seen.startCands.load(), 0);
    ASSERT_EQ(TRNSmipoptimize(q, ""), 0);
    EXPECT_EQ(seen.startCands.load(), 1);
    int st = 0, sols = 0;
    TRNSgetintattrib(q, TRNS_MIPSTATUS, &st);
    TRNSgetintattrib(q, 1017, &sols);
    double v = 0;
    TRNSgetdblattrib(q, TRNS_MIPOBJVAL, &v);
    EXPECT_EQ(st, TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(v, want, 1e-6 * std::max(1.0, std::fabs(want)));
    EXPECT_GE(sols, 1);
    if (way == 1) {
      EXPECT_EQ(seen.notified.load(), 1);
      EXPECT_EQ(seen.notifyStatus.load(), 0);
    }
    if (q != p) TRNSdestroyprob(q);
  }
  EXPECT_EQ(seen.badOrigin.load(), 0);
}

/* A solution offered from a node's handler (TRNSloadmipsol on the
 * worker's problem) is checked at once (status 0) and taken when the node
 * ends: preintsol sees it as type 1, and the search ends at the optimum. */
TEST_F(TrnsTreeEntityTest, ASolutionOfferedFromANodeIsTaken) {
  const Shape &sh = k_shapes[6];
  Offer offer;
  double want = cbc_optimum(sh, 3, &offer.x);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    offer.calls = 0, offer.status = -1, seen.startCands = 0;
    ASSERT_EQ(load_case(p, sh, 3), 0);
    exact(p);
    install(p);
    TRNSsetintcontrol(p, 8079, threads);
    ASSERT_EQ(TRNSsetcboptnode(p, offering_optnode_cb, &offer), 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    EXPECT_EQ(offer.status.load(), 0);
    EXPECT_EQ(seen.startCands.load(), 1);
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), want, 1e-6 * std::max(1.0, std::fabs(want)));
  }
  EXPECT_EQ(seen.badOrigin.load(), 0);
}

}  // namespace
