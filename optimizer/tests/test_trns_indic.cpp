/* Indicator rows: small MIPs whose indicator rows (both senses, L, G and
 * E rows, rows with finite and with infinite activity bounds, so both the
 * big-M and the branching form) solve to the optimum of the same problem
 * written with explicit big-M rows, solved by the cbc command line and
 * by brute force over the binaries; argument faults; indicators dropped
 * by a load and kept by a copy; a search with indicator rows seen and
 * stopped through the problem the caller holds, its copy announced to the
 * mipthread and destroymt handlers. */
#include "trns_test_util.h"
#include "trns_revise.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

double cbc_objective(const std::string &lp) {
  std::string dir = trns_tempdir(), f = dir + "/bigm.lp";
  std::ofstream(f) << lp;
  /* "Objective value: v" after a search, "Optimal - objective value v"
   * after an LP */
  FILE *p = popen(("cbc " + f + " -solve -quit 2>/dev/null | grep -i '^[a-z -]*objective value'"
                   " | tail -1").c_str(), "r");
  char line[256] = "";
  if (!p || !fgets(line, sizeof line, p)) line[0] = 0;
  if (p) pclose(p);
  remove(f.c_str());
  rmdir(dir.c_str());
  const char *last = strrchr(line, ' ');
  return last ? atof(last + 1) : NAN;
}

/* min c.x over columns x0 (continuous, bounds lb..ub) and binaries
 * y1, y2; rows given densely; indicator rows listed. */
struct Case {
  const char *what;
  TrnsDense d;
  std::vector<int> rows, cols, senses;
  const char *bigm;  /* the same with explicit big-M rows, LP format */
  const char *relaxed; /* the LP relaxation the search starts from */
};

/* Columns: x (0..ub), y1, y2 (binary). Objective: -x + 3 y1 + 5 y2. */
std::vector<Case> cases() {
  const double inf = 1e20;
  std::vector<Case> v;
  /* x <= 0 unless y1, x <= 5 unless y2 (x <= 8: finite activity, big-M) */
  v.push_back({"big-M form, both senses",
               {3, 2, {'L', 'L'}, {0, 5}, {-1, 3, 5}, {0, 0, 0}, {8, 1, 1}, {1, 0, 0, 1, 0, 0}},
               {0, 1}, {1, 2}, {-1, -1},
               "Minimize\n obj: - x + 3 y1 + 5 y2\nSubject To\n"
               " r0: x - 8 y1 <= 0\n r1: x - 3 y2 <= 5\n"
               "Bounds\n 0 <= x <= 8\nBinaries\n y1 y2\nEnd\n",
               "Minimize\n obj: - x + 3 y1 + 5 y2\nSubject To\n"
               " r0: x - 8 y1 <= 0\n r1: x - 3 y2 <= 5\n"
               "Bounds\n 0 <= x <= 8\n y1 <= 1\n y2 <= 1\nEnd\n"});
  /* unbounded x: the branching form; y2 = 1 forces x >= 6 (G row);
   * y1 = 0 forces x <= 0 */
  v.push_back({"branching form, G and L rows",
               {3, 3, {'L', 'G', 'L'}, {0, 6, 9}, {-1, 3, 5}, {0, 0, 0}, {inf, 1, 1},
                {1, 0, 0, 1, 0, 0, 1, 0, 0}},
               {0, 1}, {1, 2}, {-1, 1},
               "Minimize\n obj: - x + 3 y1 + 5 y2\nSubject To\n"
               " r0: x - 9 y1 <= 0\n r1: x - 6 y2 >= 0\n r2: x <= 9\n"
               "Bounds\n x >= 0\nBinaries\n y1 y2\nEnd\n",
               /* no finite big-M: the relaxation frees both sides */
               "Minimize\n obj: - x + 3 y1 + 5 y2\nSubject To\n r2: x <= 9\n"
               "Bounds\n x >= 0\n y1 <= 1\n y2 <= 1\nEnd\n"});
  /* an equality row x = 4 active when y1 = 1, objective rewards x */
  v.push_back({"equality row split into its sides",
               {3, 2, {'E', 'L'}, {4, 7}, {-1, 3, -2}, {0, 0, 0}, {inf, 1, 1},
                {1, 0, 0, 1, -3, 0}},
               {0}, {1}, {1},
               "Minimize\n obj: - x + 3 y1 - 2 y2\nSubject To\n"
               " r1: x - 3 y1 <= 7\n r0a: x + 3 y1 <= 7\n r0b: x - 4 y1 >= 0\n"
               "Bounds\n 0 <= x <= 7\nBinaries\n y1 y2\nEnd\n",
               "Minimize\n obj: - x + 3 y1 - 2 y2\nSubject To\n"
               " r1: x - 3 y1 <= 7\n r0a: x + 3 y1 <= 7\n r0b: x - 4 y1 >= 0\n"
               "Bounds\n 0 <= x <= 7\n y1 <= 1\n y2 <= 1\nEnd\n"});
  return v;
}

/* The optimum by brute force: for each binary pair, the best x in its
 * bounds satisfying the rows that are on (x is one variable: an interval). */
double brute(const Case &c) {
  double best = INFINITY;
  for (int m = 0; m < 4; ++m) {
    double y[3] = {0, double(m & 1), double(m >> 1 & 1)};
    double lo = c.d.lb[0], hi = c.d.ub[0];
    bool ok = true;
    for (int r = 0; r < c.d.nrow && ok; ++r) {
      bool on = true;
      for (size_t k = 0; k < c.rows.size(); ++k)
        if (c.rows[k] == r) on = c.senses[k] > 0 ? y[c.cols[k]] > 0.5 : y[c.cols[k]] < 0.5;
      if (!on) continue;
      double a = c.d.a[r * 3], rest = c.d.a[r * 3 + 1] * y[1] + c.d.a[r * 3 + 2] * y[2];
      double b = c.d.rhs[r] - rest;
      char t = c.d.type[r];
      if (a == 0) {
        ok = t == 'L' ? 0 <= b : t == 'G' ? 0 >= b : b == 0;
        continue;
      }
      if (t == 'L' || t == 'E') hi = std::min(hi, b / a);
      if (t == 'G' || t == 'E') lo = std::max(lo, b / a);
    }
    if (!ok || lo > hi + 1e-9) continue;
    double x = c.d.obj[0] < 0 ? hi : lo;
    if (std::isinf(x)) continue;
    best = std::min(best, c.d.obj[0] * x + c.d.obj[1] * y[1] + c.d.obj[2] * y[2]);
  }
  return best;
}

class TrnsIndicTest : public TrnsTest {};

TEST_F(TrnsIndicTest, IndicatorRowsSolveLikeTheirBigMForm) {
  bool have_cbc = system("command -v cbc >/dev/null 2>&1") == 0;
  const char et[2] = {'B', 'B'};
  const int ec[2] = {1, 2};
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.d.load(p, 2, et, ec), 0);
    ASSERT_EQ(TRNSsetindicators(p, (int)c.rows.size(), c.rows.data(), c.cols.data(),
                                c.senses.data()), 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    ASSERT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    double ours = dblattr(TRNS_MIPOBJVAL);
    EXPECT_NEAR(ours, brute(c), 1e-6);
    if (have_cbc) {
      EXPECT_NEAR(ours, cbc_objective(c.bigm), 1e-6);
    }
    /* the incumbent is a point of the problem's own columns */
    std::vector<double> x(3);
    ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
    EXPECT_NEAR(c.d.obj[0] * x[0] + c.d.obj[1] * x[1] + c.d.obj[2] * x[2], ours, 1e-6);
  }
}

/* The LP of a problem with indicator rows is a relaxation of it: its
 * objective bounds the optimum (rows enforced as loaded bounded nothing:
 * 0 against -2 in the first case), and it is the LP the search starts
 * from, solved by the cbc command line from its LP file. */
TEST_F(TrnsIndicTest, TheLpIsTheRelaxationTheSearchStartsFrom) {
  bool have_cbc = system("command -v cbc >/dev/null 2>&1") == 0;
  const char et[2] = {'B', 'B'};
  const int ec[2] = {1, 2};
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.d.load(p, 2, et, ec), 0);
    ASSERT_EQ(TRNSsetindicators(p, (int)c.rows.size(), c.rows.data(), c.cols.data(),
                                c.senses.data()), 0);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    double lp = dblattr(TRNS_LPOBJVAL);
    EXPECT_LE(lp, brute(c) + 1e-9);
    if (have_cbc) {
      EXPECT_NEAR(lp, cbc_objective(c.relaxed), 1e-6);
    }
    /* the solution is in the problem's own columns and rows */
    std::vector<double> x(3), slack(c.d.nrow);
    ASSERT_EQ(TRNSgetlpsol(p, x.data(), slack.data(), nullptr, nullptr), 0);
    EXPECT_NEAR(c.d.obj[0] * x[0] + c.d.obj[1] * x[1] + c.d.obj[2] * x[2], lp, 1e-6);
    for (int r = 0; r < c.d.nrow; ++r) {
      double act = 0;
      for (int j = 0; j < 3; ++j) act += c.d.a[r * 3 + j] * x[j];
      EXPECT_NEAR(slack[r], c.d.rhs[r] - act, 1e-6) << "row " << r;
    }
  }
}

/* A marked row switched off (type N) holds nothing while it is off, and
 * is an indicator row again once switched on: in both forms (big-M and
 * branching), the optimum is the brute force's of the rows as they are. */
TEST_F(TrnsIndicTest, SwitchedOffIndicatorRowsHoldNothing) {
  const char et[2] = {'B', 'B'};
  const int ec[2] = {1, 2};
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.d.load(p, 2, et, ec), 0);
    ASSERT_EQ(TRNSsetindicators(p, (int)c.rows.size(), c.rows.data(), c.cols.data(),
                                c.senses.data()), 0);
    Case off = c;
    off.d.type[0] = 'N';
    int row = 0;
    for (const Case *now : {(const Case *)&off, &c}) {
      ASSERT_EQ(TRNSchgrowtype(p, 1, &row, &now->d.type[0]), 0);
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
      ASSERT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL) << now->d.type[0];
      EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), brute(*now), 1e-6) << now->d.type[0];
    }
  }
}

TEST_F(TrnsIndicTest, FaultsLoadsAndCopies) {
  const double inf = 1e20;
  TrnsDense d{3, 1, {'L'}, {0}, {-1, 3, 0}, {0, 0, 0}, {inf, 1, 4}, {1, 0, 0}};
  const char et[2] = {'B', 'I'};
  const int ec[2] = {1, 2};
  ASSERT_EQ(d.load(p, 2, et, ec), 0);
  struct Bad {
    int row, col, sense, code;
  } bad[] = {{0, 2, 1, TRNS_ERR_ARG},   /* column 2 is integer 0..4, not binary */
             {0, 0, 1, TRNS_ERR_ARG},   /* continuous */
             {1, 1, 1, TRNS_ERR_INDEX}, /* no such row */
             {0, 1, 2, TRNS_ERR_ARG}};  /* sense */
  for (const Bad &b : bad)
    EXPECT_EQ(TRNSsetindicators(p, 1, &b.row, &b.col, &b.sense), b.code) << b.row << b.col << b.sense;
  int row = 0, col = 1, sense = 1, n = -1;
  ASSERT_EQ(TRNSsetindicators(p, 1, &row, &col, &sense), 0);
  /* x <= 0 only while y = 1: unbounded below objective -x with y = 0 */
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  EXPECT_NE(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  TRNSprob q = nullptr;
  ASSERT_EQ(TRNScreateprob(&q), 0);
  ASSERT_EQ(TRNScopyprob(q, p, "copy"), 0);
  ASSERT_EQ(TRNSgetindicators(q, &n, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(n, 1);
  int count = -1;
  ASSERT_EQ(TRNSgetintattrib(q, TRNS_INDICATORS, &count), 0);
  EXPECT_EQ(count, 1);
  TRNSdestroyprob(q);
  EXPECT_EQ(intattr(TRNS_INDICATORS), 1);
  ASSERT_EQ(d.load(p, 2, et, ec), 0);
  ASSERT_EQ(TRNSgetindicators(p, &n, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(intattr(TRNS_INDICATORS), 0);
  /* sense 0 clears an indicator */
  ASSERT_EQ(TRNSsetindicators(p, 1, &row, &col, &sense), 0);
  sense = 0;
  ASSERT_EQ(TRNSsetindicators(p, 1, &row, &col, &sense), 0);
  ASSERT_EQ(TRNSgetindicators(p, &n, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(n, 0);
}

/* A refused indicator names its row and column by the problem's names
 * where it has them, else by number: a free row, an integer column that
 * is not binary. */
TEST_F(TrnsIndicTest, RefusalsNameTheRowAndTheColumn) {
  const double inf = 1e20;
  TrnsDense d{3, 2, {'L', 'N'}, {0, 0}, {-1, 3, 0}, {0, 0, 0}, {inf, 1, 4}, {1, 0, 0, 1, 1, 1}};
  const char et[2] = {'B', 'I'};
  const int ec[2] = {1, 2};
  struct Case {
    bool named;
    int row, col;
    const char *message;
  } cases[] = {
      {false, 0, 2, "indicator 0 on row 0: column 2 is not binary"},
      {true, 0, 2, "indicator 0 on row cap: column n is not binary"},
      {false, 1, 1, "indicator 0: row 1 is free"},
      {true, 1, 1, "indicator 0: row cost is free"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_EQ(d.load(p, 2, et, ec), 0);
    if (c.named) {
      ASSERT_EQ(TRNSaddnames(p, 1, "cap\0cost", 0, 1), 0);
      ASSERT_EQ(TRNSaddnames(p, 2, "x\0y\0n", 0, 2), 0);
    }
    int sense = 1;
    EXPECT_EQ(TRNSsetindicators(p, 1, &c.row, &c.col, &sense), TRNS_ERR_ARG);
    char text[256] = "";
    ASSERT_EQ(TRNSgetlasterror(p, text, sizeof text), 0);
    EXPECT_STREQ(text, c.message);
  }
}

/* A market split (5 rows over 40 binaries, deviations sp, sm) that no
 * test searches to its end, with two indicator rows: x1 = 1 forces
 * x2 + x3 <= 1, x4 = 0 forces x5 + x6 >= 1. */
struct SplitSearch {
  static const int kBin = 40, kRows = 5;
  TrnsDense d;
  SplitSearch() {
    int ncol = kBin + 2 * kRows, nrow = kRows + 2;
    d.ncol = ncol;
    d.nrow = nrow;
    d.lb.assign(ncol, 0);
    d.ub.assign(ncol, 1e20);
    d.obj.assign(ncol, 0);
    d.a.assign(nrow * ncol, 0);
    unsigned seed = 12345;
    for (int i = 0; i < kRows; ++i) {
      int total = 0;
      for (int j = 0; j < kBin; ++j) {
        seed = seed * 1103515245u + 12345u;
        int a = (int)((seed >> 16) % 100);
        d.a[i * ncol + j] = a;
        total += a;
      }
      d.a[i * ncol + kBin + i] = 1;
      d.a[i * ncol + kBin + kRows + i] = -1;
      d.obj[kBin + i] = d.obj[kBin + kRows + i] = 1;
      d.type.push_back('E');
      d.rhs.push_back(total / 2);
    }
    for (int j = 0; j < kBin; ++j) d.ub[j] = 1;
    d.type.push_back('L');
    d.rhs.push_back(1);
    d.a[kRows * ncol + 1] = d.a[kRows * ncol + 2] = 1;
    d.type.push_back('G');
    d.rhs.push_back(1);
    d.a[(kRows + 1) * ncol + 4] = d.a[(kRows + 1) * ncol + 5] = 1;
  }
  void load(TRNSprob p) const {
    std::vector<char> et(kBin, 'B');
    std::vector<int> ec(kBin);
    for (int j = 0; j < kBin; ++j) ec[j] = j;
    ASSERT_EQ(d.load(p, kBin, et.data(), ec.data()), 0);
    int rows[2] = {kRows, kRows + 1}, cols[2] = {0, 3}, senses[2] = {1, -1};
    ASSERT_EQ(TRNSsetindicators(p, 2, rows, cols, senses), 0);
  }
};

struct Watch {
  TRNSprob owner = nullptr;  /* the problem the caller holds */
  int nodes = 0, sols = 0;
  bool byProbe = false;
  bool ownColumns = true;    /* each incumbent in the problem's columns held its rows */
  TRNSprob copy = nullptr;   /* the child mipthread announced */
  int ended = 0;             /* destroymt calls for it */
};

/* The indicator search runs on a rewritten copy; the callbacks, the stop
 * probe and TRNSinterrupt of the problem reach it all the same, and the
 * stopped search ends with its best solution. */
TEST_F(TrnsIndicTest, TheCopysSearchIsSeenAndStoppedThroughTheProblem) {
  SplitSearch split;
  for (int byProbe = 0; byProbe < 2; ++byProbe) {
    SCOPED_TRACE(byProbe ? "stop probe" : "interrupt");
    split.load(p);
    Watch w;
    w.owner = p;
    TRNSaddcbnewnode(p, [](TRNSprob, void *data, int, int, int) {
      ++static_cast<Watch *>(data)->nodes;
    }, &w, 0);
    TRNSaddcbintsol(p, [](TRNSprob q, void *data) {
      Watch *w = static_cast<Watch *>(data);
      ++w->sols;
      std::vector<double> x(SplitSearch::kBin + 2 * SplitSearch::kRows);
      TRNSgetlpsol(q, x.data(), nullptr, nullptr, nullptr);
      if (x[0] > 0.5 && x[1] + x[2] > 1.5) w->ownColumns = false;
      if (x[3] < 0.5 && x[4] + x[5] < 0.5) w->ownColumns = false;
      if (w->nodes > 0 && !w->byProbe) TRNSinterrupt(w->owner, TRNS_STOP_CTRLC);
    }, &w, 0);
    /* the copy is announced as a worker of the problem's search */
    TRNSaddcbmipthread(p, [](TRNSprob parent, void *data, TRNSprob child) {
      Watch *w = static_cast<Watch *>(data);
      if (parent == w->owner && child != parent) w->copy = child;
    }, &w, 0);
    TRNSaddcbdestroymt(p, [](TRNSprob child, void *data) {
      Watch *w = static_cast<Watch *>(data);
      if (child == w->copy) ++w->ended;
    }, &w, 0);
    if (byProbe) {
      w.byProbe = true;
      TRNSsetstopprobe(p, [](TRNSprob, void *data) {
        Watch *w = static_cast<Watch *>(data);
        return w->nodes > 0 && w->sols > 0 ? 1 : 0;
      }, &w);
    }
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    EXPECT_GT(w.nodes, 0);
    EXPECT_GT(w.sols, 0);
    EXPECT_TRUE(w.ownColumns);
    EXPECT_NE(w.copy, nullptr);
    EXPECT_EQ(w.ended, 1);
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_SOLUTION);
    EXPECT_EQ(intattr(TRNS_STOPSTATUS), byProbe ? TRNS_STOP_USER : TRNS_STOP_CTRLC);
    std::vector<double> x(split.d.ncol);
    ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
    EXPECT_FALSE(x[0] > 0.5 && x[1] + x[2] > 1.5);
    EXPECT_FALSE(x[3] < 0.5 && x[4] + x[5] < 0.5);
    TRNSsetstopprobe(p, nullptr, nullptr);
    TRNSremovecbnewnode(p, nullptr, nullptr);
    TRNSremovecbintsol(p, nullptr, nullptr);
    TRNSremovecbmipthread(p, nullptr, nullptr);
    TRNSremovecbdestroymt(p, nullptr, nullptr);
  }
}

}  // namespace
