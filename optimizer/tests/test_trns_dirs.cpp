/* Directives, model cuts, delayed rows, secure vectors, fixing entities
 * and directive files. */
#include "trns_test_util.h"

#include "trns_dirs.h"

#include "CbcModel.hpp"
#include "CbcSOS.hpp"
#include "CbcSimpleIntegerDynamicPseudoCost.hpp"
#include "ClpSimplex.hpp"
#include "OsiClpSolverInterface.hpp"

#include <cmath>
#include <fstream>

// Binary mode keeps the line ends as written, so the texts compare byte for byte on every
// platform. The stream is a temporary and is closed at the end of the statement, before anyone
// reads the file.
static void write_file(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

static std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class TrnsDirsTest : public TrnsTest {
 protected:
  void loadP0033() { ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "p0033.mps", ""), 0) << lasterror(); }
  // Expects a search that ran to proven optimality; a failure is recorded, but the objective is
  // returned all the same.
  double mipSolve() {
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
    return dblattr(TRNS_MIPOBJVAL);
  }
};

/* Three integer columns a, b, c and a set {d, e}: rows a + b + c <= 2.5,
 * d + e <= 1. Names are loaded so that files can name everything. */
static void loadSmall(TRNSprob p) {
  // Each column has one entry: a, b and c in row 0, d and e in row 1. The five columns need six
  // starts.
  int start[] = {0, 1, 2, 3, 4, 5}, idx[] = {0, 0, 0, 1, 1};
  double val[] = {1, 1, 1, 1, 1}, obj[] = {-1, -1, -1, -1, -2}, lb[5] = {0}, ub[] = {2, 2, 2, 1, 1};
  int ents[] = {0, 1, 2}, setstart[] = {0, 2}, setcol[] = {3, 4};
  double rhs[] = {2.5, 1}, ref[] = {1, 2};
  ASSERT_EQ(TRNSloadglobal(p, "small", 5, 2, "LL", rhs, nullptr, obj, start, nullptr, idx, val,
                           lb, ub, 3, 1, "III", ents, nullptr, "1", setstart, setcol, ref),
            0);
  // The lengths 9 and 8 are given because the names are separated by zero bytes; without them the
  // string would end after the first name. The terminator of c_str closes the last one.
  ASSERT_EQ(TRNSaddnames(p, 2, std::string("a\0b\0c\0d\0e", 9).c_str(), 0, 4), 0);
  ASSERT_EQ(TRNSaddnames(p, 1, std::string("cap\0pick", 8).c_str(), 0, 1), 0);
  ASSERT_EQ(TRNSaddnames(p, 3, "sos", 0, 0), 0);
}

TEST_F(TrnsDirsTest, DirectivesReachTheSearchObjects) {
  loadSmall(p);
  // Columns are named by their index from 0, sets by negative numbers from -1. So these are column
  // b, the set, and column c; a stays without a directive.
  int ent[] = {1, -1, 2}, prio[] = {3, 7, 9};
  char dir[] = {'U', 'D', 'N'};
  double up[] = {4.5, 1, 1}, dn[] = {0.25, 1, 1};
  ASSERT_EQ(TRNSloaddirs(p, 3, ent, prio, dir, up, dn), 0) << lasterror();
  int bcol[] = {0}, bway[] = {-1};
  ASSERT_EQ(TRNSloadbranchdirs(p, 1, bcol, bway), 0);
  // The search objects are built on a copy of the problem's LP. The flag true hands the copy to
  // the interface, which deletes it.
  OsiClpSolverInterface si(new ClpSimplex(*p->lp), true);
  for (int j = 0; j < 3; ++j) si.setInteger(j);
  CbcModel model(si);
  model.findIntegers(false);
  int setcol[] = {3, 4};
  double ref[] = {1, 2};
  CbcSOS sos(&model, 2, setcol, ref, 0, 1);
  CbcObject *objs[] = {&sos};
  // The model clones the objects it is given, so the set may live on the stack and has to be
  // looked up again in the model's own list.
  model.addObjects(1, objs);
  trns_dirs_apply(p, model);
  int seen = 0;
  for (int k = 0; k < model.numberObjects(); ++k) {
    auto *obj = dynamic_cast<CbcObject *>(model.objects()[k]);
    auto *dyn = dynamic_cast<CbcSimpleIntegerDynamicPseudoCost *>(obj);
    auto *set = dynamic_cast<CbcSOS *>(obj);
    // Columns with a directive have to come back as dynamic pseudo-cost objects to carry their
    // costs. If b or c were still a plain integer object, col would be -1 and the last branch
    // would fail on its column number.
    int col = dyn ? dyn->columnNumber() : -1;
    if (set) {
      EXPECT_EQ(obj->priority(), 7);
      EXPECT_EQ(obj->preferredWay(), -1);
      ++seen;
    } else if (col == 1) {
      EXPECT_EQ(obj->priority(), 3);
      EXPECT_EQ(obj->preferredWay(), 1);
      EXPECT_DOUBLE_EQ(dyn->upDynamicPseudoCost(), 4.5);
      EXPECT_DOUBLE_EQ(dyn->downDynamicPseudoCost(), 0.25);
      ++seen;
    } else if (col == 2) {
      EXPECT_EQ(obj->priority(), 9);
      ++seen;
    } else {
      // The dynamic class derives from the plain one, so this cast works for a whichever of the
      // two represents it.
      auto *plain = dynamic_cast<CbcSimpleInteger *>(obj);
      ASSERT_TRUE(plain);
      EXPECT_EQ(plain->columnNumber(), 0);
      EXPECT_EQ(obj->preferredWay(), -1);  /* from the branch directions */
      ++seen;
    }
  }
  // Three integer columns and the set; a lower count would mean that an object was lost while the
  // directives were applied.
  EXPECT_EQ(seen, 4);
}

/* A small market-split problem: binaries x, two rows sum a_ij x_j + s_i -
 * t_i = b_i with the deviations s, t minimised. Cuts do not close it, so
 * the search branches. */
static int loadMarketSplit(TRNSprob p, int n) {
  // A fixed seed with unsigned arithmetic, where overflow wraps, gives the same coefficients on
  // each run. The shift binds tighter than the mask, so the result lies between 0 and 32767.
  unsigned seed = 12345;
  auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) >> 16 & 0x7fff; };
  int ncol = n + 4;
  std::vector<int> start{0}, idx;
  std::vector<double> val, obj(ncol, 0), lb(ncol, 0), ub(ncol, 1), rhs(2, 0);
  for (int j = 0; j < n; ++j) {
    for (int r = 0; r < 2; ++r) {
      double a = rnd() % 100;
      idx.push_back(r);
      val.push_back(a);
      rhs[r] += a;
    }
    start.push_back((int)idx.size());
  }
  for (int r = 0; r < 2; ++r) {
    // The target is half the row's sum, rounded down. The deviation columns take up any
    // difference, so every choice of the binaries is feasible and only its cost varies.
    rhs[r] = std::floor(rhs[r] / 2);
    for (int sgn : {1, -1}) {
      idx.push_back(r);
      val.push_back(sgn);
      start.push_back((int)idx.size());
      // The start just pushed closes the current column, whose index is therefore the size less 2.
      // With n = 10 the first deviation leaves 12 starts and is column 10. Its upper bound of 1,
      // set for the binaries, is replaced here.
      obj[start.size() - 2] = 1;
      ub[start.size() - 2] = 1e20;
    }
  }
  std::vector<int> ents(n);
  for (int j = 0; j < n; ++j) ents[j] = j;
  std::string types(n, 'B');
  return TRNSloadglobal(p, "split", ncol, 2, "EE", rhs.data(), nullptr, obj.data(),
                        start.data(), nullptr, idx.data(), val.data(), lb.data(), ub.data(),
                        n, 0, types.c_str(), ents.data(), nullptr, nullptr, nullptr, nullptr,
                        nullptr);
}

TEST_F(TrnsDirsTest, PrioritiesChangeTheSearchButNotTheOptimum) {
  const int n = 10;
  /* one thread: the plain search walks the same tree each time (a
     parallel one need not) */
  TRNSsetintcontrol(p, 8079, 1);
  ASSERT_EQ(loadMarketSplit(p, n), 0);
  double best = mipSolve();
  int plainNodes = intattr(TRNS_NODES);
  std::vector<int> ent(n), prio(n);
  for (int j = 0; j < n; ++j) ent[j] = j, prio[j] = j;  /* column order first */
  ASSERT_EQ(TRNSloaddirs(p, n, ent.data(), prio.data(), nullptr, nullptr, nullptr), 0);
  // An exact comparison is possible because all data are whole numbers: for fixed binaries the
  // smallest deviation is whole as well.
  EXPECT_EQ(mipSolve(), best);
  // The changed node count is the proof that the priorities reached the search, as the objective
  // would be the same without them.
  EXPECT_NE(intattr(TRNS_NODES), plainNodes);
  /* A new load drops the directives: the plain search again. */
  ASSERT_EQ(loadMarketSplit(p, n), 0);
  int count = -1;
  ASSERT_EQ(TRNSgetdirs(p, &count, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(mipSolve(), best);
  // The same count as in the first run shows that nothing of the old directives is left; it relies
  // on the single thread set at the start.
  EXPECT_EQ(intattr(TRNS_NODES), plainNodes);
}

TEST_F(TrnsDirsTest, P0033KeepsItsOptimumWithDirectives) {
  loadP0033();
  int n = intattr(TRNS_COLS);
  std::vector<int> ent(n), prio(n);
  std::string dir(n, 'U');
  // The last column gets the lowest number and is branched on first, the reverse of the column
  // order, and always upwards.
  for (int j = 0; j < n; ++j) ent[j] = j, prio[j] = n - j;
  ASSERT_EQ(TRNSloaddirs(p, n, ent.data(), prio.data(), dir.data(), nullptr, nullptr), 0);
  EXPECT_EQ(mipSolve(), 3089);
}

TEST_F(TrnsDirsTest, DelayedRowsKeepTheOptimum) {
  loadP0033();
  int nrow = intattr(TRNS_ROWS);
  std::string types(nrow, ' ');
  ASSERT_EQ(TRNSgetrowtype(p, &types[0], 0, nrow - 1), 0);
  std::vector<int> rows;
  // Free rows constrain nothing and are left out; all real constraints are delayed. The relaxation
  // starts without them, so a right optimum requires the search to bring back the rows that
  // matter.
  for (int r = 0; r < nrow; ++r)
    if (types[r] != 'N') rows.push_back(r);
  ASSERT_EQ(TRNSloaddelayedrows(p, (int)rows.size(), rows.data()), 0) << lasterror();
  EXPECT_EQ(mipSolve(), 3089);
  double worst = -1;
  ASSERT_EQ(TRNScalcsolinfo(p, nullptr, nullptr, 0, &worst), 0);
  // The objective could be right for a point that breaks a delayed row, so the infeasibility is
  // checked as well.
  EXPECT_LT(worst, 1e-6);
}

TEST_F(TrnsDirsTest, DelayedRowCutsOffTheRelaxedOptimum) {
  /* min -x - y over integers in [0, 3] with 2x + y <= 4: -3 at (0, 3) or
   * (1, 2); the delayed row x + 3y <= 6 leaves -2. */
  TrnsDense d{2, 2, {'L', 'L'}, {4, 6}, {-1, -1}, {0, 0}, {3, 3}, {2, 1, 1, 3}};
  int ents[] = {0, 1};
  ASSERT_EQ(d.load(p, 2, "II", ents), 0);
  // Row 1 gives 9 at (0, 3) and 7 at (1, 2), both above 6, so each point with value -3 is lost.
  // (1, 1) gives 4 and has the value -2.
  int delayed[] = {1};
  ASSERT_EQ(TRNSloaddelayedrows(p, 1, delayed), 0);
  EXPECT_EQ(mipSolve(), -2);
  double x[2];
  ASSERT_EQ(TRNSgetmipsol(p, x, nullptr), 0);
  EXPECT_LE(x[0] + 3 * x[1], 6 + 1e-9);
}

TEST_F(TrnsDirsTest, InvalidArgumentsAreRefused) {
  loadSmall(p);
  // Each of these is the first value out of range: the columns are 0 to 4, the only set is -1 and
  // the rows are 0 and 1.
  int bad[] = {5}, set2[] = {-2}, row[] = {2}, neg[] = {-1};
  char baddir[] = {'X'};
  int one[] = {0};
  EXPECT_EQ(TRNSloaddirs(p, 1, bad, nullptr, nullptr, nullptr, nullptr), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSloaddirs(p, 1, set2, nullptr, nullptr, nullptr, nullptr), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSloaddirs(p, 1, one, nullptr, baddir, nullptr, nullptr), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSloaddirs(p, -1, one, nullptr, nullptr, nullptr, nullptr), TRNS_ERR_ARG);
  EXPECT_EQ(TRNSloadbranchdirs(p, 1, bad, nullptr), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSloadmodelcuts(p, 1, row), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSloaddelayedrows(p, 1, neg), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSloadsecurevecs(p, 1, 1, one, bad), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNSloadsecurevecs(p, 1, 1, one, one), 0);
  // No search has run, so there is no solution to fix the entities at.
  EXPECT_EQ(TRNSfixglobals(p, 1), TRNS_ERR_NOSOL);
  int count = -1;
  ASSERT_EQ(TRNSgetdirs(p, &count, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
  // The refused calls must not have left a directive behind.
  EXPECT_EQ(count, 0);
}

TEST_F(TrnsDirsTest, FixingTheEntitiesKeepsTheIncumbent) {
  loadP0033();
  mipSolve();
  ASSERT_EQ(TRNSfixglobals(p, 1), 0) << lasterror();
  int n = intattr(TRNS_COLS);
  std::vector<double> lb(n), ub(n);
  TRNSgetlb(p, lb.data(), 0, n - 1);
  TRNSgetub(p, ub.data(), 0, n - 1);
  EXPECT_EQ(lb, ub);  /* every column of p0033 is binary */
  // With lower and upper bounds equal there is one point left, so the plain LP has to give the MIP
  // optimum.
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), 3089, 1e-6);
}

/* A copy that never ran a search is given the incumbent of the original
 * as a start: both names fix its entities there, and its LP is the MIP
 * optimum with the entities fixed. Without a start (or with a rejected
 * one) there is nothing to fix at. */
TEST_F(TrnsDirsTest, FixingTheEntitiesAtAnAcceptedStart) {
  loadP0033();
  mipSolve();
  int n = intattr(TRNS_COLS);
  std::vector<double> x(n);
  ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
  for (int named = 0; named < 2; ++named) {
    SCOPED_TRACE(named);
    TRNSprob c = nullptr;
    ASSERT_EQ(TRNScreateprob(&c), 0);
    ASSERT_EQ(TRNScopyprob(c, p, "fixedcopy"), 0);
    // The copy takes over the problem but not the incumbent, so both functions have nothing to
    // work with yet.
    EXPECT_EQ(named ? TRNSfixglobal(c, 1) : TRNSfixglobals(c, 1), TRNS_ERR_NOSOL);
    std::vector<double> bad(x);
    // Half of a binary makes the start invalid. The call itself still returns 0; the rejection
    // shows only in the status.
    bad[0] = 0.5;
    int st = -1;
    ASSERT_EQ(TRNSloadmipsol(c, bad.data(), &st), 0);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(TRNSfixglobals(c, 1), TRNS_ERR_NOSOL);
    ASSERT_EQ(TRNSloadmipsol(c, x.data(), &st), 0);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(named ? TRNSfixglobal(c, 1) : TRNSfixglobals(c, 1), 0);
    std::vector<double> lb(n), ub(n);
    TRNSgetlb(c, lb.data(), 0, n - 1);
    TRNSgetub(c, ub.data(), 0, n - 1);
    for (int j = 0; j < n; ++j) {
      // The incumbent may be off by a rounding error, such as 0.9999999, while the bounds must be
      // the exact integer, here 1.
      EXPECT_EQ(lb[j], std::floor(x[j] + 0.5));
      EXPECT_EQ(ub[j], lb[j]);
    }
    ASSERT_EQ(TRNSlpoptimize(c, "l"), 0);
    int lps = 0;
    TRNSgetintattrib(c, TRNS_LPSTATUS, &lps);
    EXPECT_EQ(lps, 1);
    double obj = 0;
    TRNSgetdblattrib(c, TRNS_LPOBJVAL, &obj);
    EXPECT_NEAR(obj, 3089, 1e-6);
    TRNSdestroyprob(c);
  }
}

TEST_F(TrnsDirsTest, DirectiveFileRoundTrip) {
  loadSmall(p);
  int ent[] = {1, -1}, prio[] = {3, 7}, bcol[] = {2}, cuts[] = {0}, delayed[] = {1};
  // 'N' has no line of its own in the file: the expected text gives the set a priority and
  // pseudo-costs but neither UP nor DN.
  char dir[] = {'U', 'N'};
  double up[] = {4.5, 0.1}, dn[] = {0.25, 2};
  ASSERT_EQ(TRNSloaddirs(p, 2, ent, prio, dir, up, dn), 0);
  ASSERT_EQ(TRNSloadbranchdirs(p, 1, bcol, nullptr), 0);
  ASSERT_EQ(TRNSloadmodelcuts(p, 1, cuts), 0);
  ASSERT_EQ(TRNSloaddelayedrows(p, 1, delayed), 0);
  EXPECT_EQ(intattr(TRNS_MODELCUTS), 1);
  EXPECT_EQ(intattr(TRNS_DELAYEDROWS), 1);
  std::string file = trns_tempdir() + "/small.dir";
  ASSERT_EQ(TRNSwritedirs(p, file.c_str()), 0) << lasterror();
  std::string text = read_file(file);
  EXPECT_EQ(text,
            " PR b                   3\n UP b\n PU b 4.5\n PD b 0.25\n"
            " PR sos                 7\n PU sos 0.1\n PD sos 2\n"
            " BR c\n MC cap\n DR pick\n");
  loadSmall(p);  /* a fresh load has none */
  EXPECT_EQ(intattr(TRNS_MODELCUTS), 0);
  EXPECT_EQ(intattr(TRNS_DELAYEDROWS), 0);
  // The file refers to columns, rows and the set by name, so it can be read only because the fresh
  // load added the same names again.
  ASSERT_EQ(TRNSreaddirs(p, file.c_str()), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MODELCUTS), 1);
  EXPECT_EQ(intattr(TRNS_DELAYEDROWS), 1);
  int n = 0, gent[2], gprio[2];
  char gdir[2];
  double gup[2], gdn[2];
  ASSERT_EQ(TRNSgetdirs(p, &n, gent, gprio, gdir, gup, gdn, 2), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::vector<int>(gent, gent + 2), std::vector<int>(ent, ent + 2));
  EXPECT_EQ(std::vector<int>(gprio, gprio + 2), std::vector<int>(prio, prio + 2));
  EXPECT_EQ(std::string(gdir, 2), "UN");
  EXPECT_EQ(std::vector<double>(gup, gup + 2), std::vector<double>(up, up + 2));
  EXPECT_EQ(std::vector<double>(gdn, gdn + 2), std::vector<double>(dn, dn + 2));
  // Writing once more after reading must give the same bytes, which also covers what TRNSgetdirs
  // does not return: branch directions, model cuts and delayed rows.
  ASSERT_EQ(TRNSwritedirs(p, file.c_str()), 0);
  EXPECT_EQ(read_file(file), text);
  // Room for one entry is refused when two directives exist, rather than filled with part of them.
  EXPECT_EQ(TRNSgetdirs(p, &n, gent, gprio, gdir, gup, gdn, 1), TRNS_ERR_ARG);
}

TEST_F(TrnsDirsTest, ModuleLinesMergeIntoOneDirective) {
  /* The lines the module writes: priority, then direction, on one entity. */
  loadSmall(p);
  std::string file = trns_tempdir() + "/m.dir";
  // The blank line and the run of spaces before the value must be skipped. The lines for a are
  // apart, yet have to end up in one directive, so two are expected in all and not three.
  write_file(file, " PR a                   10\n\n DN a\n PR sos 2\n");
  ASSERT_EQ(TRNSreaddirs(p, file.c_str()), 0) << lasterror();
  int n = 0, ent[2], prio[2];
  char dir[2];
  double up[2];
  ASSERT_EQ(TRNSgetdirs(p, &n, ent, prio, dir, up, nullptr, 2), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ent[0], 0);
  EXPECT_EQ(prio[0], 10);
  EXPECT_EQ(dir[0], 'D');
  // No PU line was given, so the cost comes from a default.
  EXPECT_EQ(up[0], 0.01);  /* the pseudo-cost control */
  EXPECT_EQ(ent[1], -1);
  EXPECT_EQ(prio[1], 2);
  EXPECT_EQ(dir[1], 'N');
}

TEST_F(TrnsDirsTest, MalformedDirectiveFilesChangeNothing) {
  const char *cases[] = {
      " XX a\n",         /* unknown keyword */
      " PR zz 3\n",      /* unknown name */
      " PR a\n",         /* missing value */
      " PR a 2.5\n",     /* priority not an integer */
      " PU a cheap\n",   /* bad pseudo-cost */
      " MC a\n",         /* a column is not a row */
      " UP\n",           /* no name */
  };
  loadSmall(p);
  int ent[] = {2};
  // This directive on column 2 stands for the state before the read and must be all that is found
  // after each failure.
  ASSERT_EQ(TRNSloaddirs(p, 1, ent, nullptr, nullptr, nullptr, nullptr), 0);
  std::string file = trns_tempdir() + "/bad.dir";
  for (const char *text : cases) {
    // The first line is valid, so a reader that applied lines as it went would leave a directive
    // on b behind. It also puts the bad line second, which the message has to name.
    write_file(file, std::string(" PR b 1\n") + text);
    EXPECT_EQ(TRNSreaddirs(p, file.c_str()), TRNS_ERR_FORMAT) << text;
    EXPECT_NE(lasterror().find("line 2"), std::string::npos) << lasterror();
    int n = 0, got = -9;
    ASSERT_EQ(TRNSgetdirs(p, &n, &got, nullptr, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(got, 2);
  }
  // A file that cannot be opened has its own error code, apart from one with bad content.
  EXPECT_EQ(TRNSreaddirs(p, (file + ".none").c_str()), TRNS_ERR_FILE);
}
