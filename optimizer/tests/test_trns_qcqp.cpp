/* Quadratically constrained problems: the load forms, the term convention
 * of the rows (x'Qx with an off-diagonal term given once for both
 * entries), continuous and integer solves against optima worked out by
 * hand, the refusal of non-convex rows, and argument checks. */
#include "trns_test_util.h"
#include "trns_internal.h"
#include "trns_revise.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

/* Two columns in [0, 2], one row holding only the quadratic part. */
struct qcp {
  char type = 'L';
  double rhs = 2;
  std::vector<int> c1, c2;
  std::vector<double> q;
};

int load(TRNSprob p, const qcp &d, bool integer_x) {
  double obj[2] = {-1, -1}, lb[2] = {0, 0}, ub[2] = {2, 2}, range[1] = {0};
  int start[3] = {0, 0, 0}, rows[1] = {0}, nterms[1] = {(int)d.q.size()};
  char type[1] = {d.type};
  double rhs[1] = {d.rhs};
  if (!integer_x)
    return TRNSloadqcqp(p, "qc", 2, 1, type, rhs, range, obj, start, nullptr, nullptr,
                        nullptr, lb, ub, 0, nullptr, nullptr, nullptr, 1, rows, nterms,
                        d.c1.data(), d.c2.data(), d.q.data());
  char et[1] = {'I'};
  int ec[1] = {0};
  return TRNSloadqcqpglobal(p, "qc", 2, 1, type, rhs, range, obj, start, nullptr, nullptr,
                            nullptr, lb, ub, 0, nullptr, nullptr, nullptr, 1, rows, nterms,
                            d.c1.data(), d.c2.data(), d.q.data(), 1, 0, et, ec, nullptr,
                            nullptr, nullptr, nullptr, nullptr);
}

/* A working folder of the test's own, holding an Ipopt options file that
 * would end every solve after one iteration; it is the working folder
 * while this lives. */
struct StrayIpoptOptions {
  std::string dir, was;
  StrayIpoptOptions() {
    char buf[4096], tmpl[] = "/tmp/trns_ipoptopt_XXXXXX";
    was = getcwd(buf, sizeof buf) ? buf : "/";
    if (!mkdtemp(tmpl)) return;
    dir = tmpl;
    std::ofstream(dir + "/ipopt.opt") << "max_iter 1\n";
    if (chdir(dir.c_str()) != 0) dir.clear();
  }
  ~StrayIpoptOptions() {
    if (chdir(was.c_str()) != 0) return;
    if (dir.empty()) return;
    unlink((dir + "/ipopt.opt").c_str());
    rmdir(dir.c_str());
  }
};

class TrnsQcqp : public TrnsTest {
 protected:
  std::vector<double> lpsol() {
    std::vector<double> x(2, -1);
    EXPECT_EQ(TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
    return x;
  }
};

TEST_F(TrnsQcqp, DiskOptimumIsOnTheDiagonal) {
  qcp d;
  d.c1 = {0, 1};
  d.c2 = {0, 1};
  d.q = {1, 1};  /* x^2 + y^2 <= 2 */
  ASSERT_EQ(load(p, d, false), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), -2, 1e-7);
  std::vector<double> x = lpsol();
  EXPECT_NEAR(x[0], 1, 1e-5);
  EXPECT_NEAR(x[1], 1, 1e-5);
}

/* The number of elements of the quadratic rows (attribute 1232) tells the
 * SLP library that a problem has quadratic rows. */
/* Ipopt reads an options file from the working folder unless told not
 * to: a file there must not change the library's solves. */
TEST_F(TrnsQcqp, AnIpoptOptionsFileInTheWorkingFolderChangesNothing) {
  StrayIpoptOptions stray;
  ASSERT_FALSE(stray.dir.empty());
  qcp d;
  d.c1 = {0, 1};
  d.c2 = {0, 1};
  d.q = {1, 1};  /* x^2 + y^2 <= 2 */
  ASSERT_EQ(load(p, d, false), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), -2, 1e-7);
}

TEST_F(TrnsQcqp, QuadraticRowElementsAreCounted) {
  EXPECT_EQ(intattr(1232), 0);
  qcp d;
  d.c1 = {0, 0, 1};
  d.c2 = {0, 1, 1};
  d.q = {1, 0.5, 1};
  ASSERT_EQ(load(p, d, false), 0);
  EXPECT_EQ(intattr(1232), 3);
  EXPECT_EQ(intattr(TRNS_QELEMS), 0);
}

TEST_F(TrnsQcqp, OffDiagonalTermStandsForBothEntries) {
  /* Q = [[1, .5], [.5, 1]]: x^2 + x*y + y^2 <= 3, optimum x = y = 1 (a
   * coefficient of 0.5 for x*y itself would put it at 1.095) */
  qcp d;
  d.rhs = 3;
  d.c1 = {0, 1, 1};
  d.c2 = {0, 0, 1};  /* the off-diagonal term given as (1, 0) */
  d.q = {1, 0.5, 1};
  ASSERT_EQ(load(p, d, false), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  std::vector<double> x = lpsol();
  EXPECT_NEAR(x[0], 1, 1e-5);
  EXPECT_NEAR(x[1], 1, 1e-5);
  double slack[1];
  ASSERT_EQ(TRNSgetlpsol(p, nullptr, slack, nullptr, nullptr), 0);
  EXPECT_NEAR(slack[0], 0, 1e-6); /* the row is tight, x'Qx counted in the slack */
}

TEST_F(TrnsQcqp, IntegerColumnBranchAndBound) {
  /* max x + y, x^2 + y^2 <= 2.5, x integer: x = 1, y = sqrt(1.5) */
  qcp d;
  d.rhs = 2.5;
  d.c1 = {0, 1};
  d.c2 = {0, 1};
  d.q = {1, 1};
  ASSERT_EQ(load(p, d, true), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
  ASSERT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), -(1 + std::sqrt(1.5)), 1e-6);
  std::vector<double> x(2);
  ASSERT_EQ(TRNSgetmipsol(p, x.data(), nullptr), 0);
  EXPECT_EQ(x[0], 1);
  EXPECT_NEAR(x[1], std::sqrt(1.5), 1e-5);
}

TEST_F(TrnsQcqp, NonConvexRowsGiveNoSolution) {
  struct nc {
    char type;
    std::vector<double> q;
  } cases[] = {
      {'G', {1, 1}},   /* x^2 + y^2 >= 2: outside of a disk */
      {'L', {1, -1}},  /* x^2 - y^2 <= 2: indefinite */
      {'E', {1, 1}},   /* a circle */
  };
  for (const nc &c : cases) {
    qcp d;
    d.type = c.type;
    d.c1 = {0, 1};
    d.c2 = {0, 1};
    d.q = c.q;
    ASSERT_EQ(load(p, d, false), 0);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_NONCONVEX) << c.type;
    ASSERT_EQ(load(p, d, true), 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
    EXPECT_NE(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL) << c.type;
    EXPECT_NE(intattr(TRNS_MIPSTATUS), TRNS_MIP_SOLUTION) << c.type;
  }
}

TEST_F(TrnsQcqp, BadQuadraticConstraintArgumentsAreRefused) {
  double obj[2] = {-1, -1}, lb[2] = {0, 0}, ub[2] = {2, 2}, rhs[1] = {1};
  int start[3] = {0, 0, 0}, c1[1] = {0}, c2[1] = {0}, one[1] = {1};
  double q[1] = {1};
  char type[1] = {'L'};
  int badrow[1] = {1}, badcol[1] = {2};
  EXPECT_EQ(TRNSloadqcqp(p, "", 2, 1, type, rhs, nullptr, obj, start, nullptr, nullptr, nullptr,
                         lb, ub, 0, nullptr, nullptr, nullptr, 1, badrow, one, c1, c2, q),
            TRNS_ERR_ARG);
  int row[1] = {0};
  EXPECT_EQ(TRNSloadqcqp(p, "", 2, 1, type, rhs, nullptr, obj, start, nullptr, nullptr, nullptr,
                         lb, ub, 0, nullptr, nullptr, nullptr, 1, row, one, badcol, c2, q),
            TRNS_ERR_ARG);
  /* a later plain load drops the quadratic rows */
  ASSERT_EQ(TRNSloadqcqp(p, "", 2, 1, type, rhs, nullptr, obj, start, nullptr, nullptr, nullptr,
                         lb, ub, 0, nullptr, nullptr, nullptr, 1, row, one, c1, c2, q),
            0);
  ASSERT_EQ(TRNSloadlp(p, "", 2, 1, type, rhs, nullptr, obj, start, nullptr, nullptr, nullptr,
                       lb, ub),
            0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), -4, 1e-9);
}

}  // namespace

/* Problem files keep the quadratic rows: MPS writes a QCMATRIX block per
 * row, LP a "[ ... ]" part with full coefficients; each reads back into
 * the same terms and the same optimum. Rows: x^2 + 2y^2 + x*y <= 10,
 * x + z <= 3 (linear), y^2 + z^2 + 0.5 y*z - 2z <= 3; objective
 * -x - y - z + 0.5 z^2. */
static int load_design(TRNSprob p) {
  char type[3] = {'L', 'L', 'L'};
  double rhs[3] = {10, 3, 3}, obj[3] = {-1, -1, -1}, lb[3] = {0, 0, 0}, ub[3] = {5, 5, 5};
  int start[4] = {0, 1, 1, 3}, rows[3] = {1, 1, 2};
  double val[3] = {1, 1, -2};
  int qo1[1] = {2}, qo2[1] = {2};
  double qo[1] = {1};
  int qrows[2] = {0, 2}, nterms[2] = {3, 3};
  int c1[6] = {0, 1, 1, 1, 2, 2}, c2[6] = {0, 1, 0, 1, 2, 1};
  double q[6] = {1, 2, 0.5, 1, 1, 0.25};
  return TRNSloadqcqp(p, "design", 3, 3, type, rhs, nullptr, obj, start, nullptr, rows, val, lb,
                      ub, 1, qo1, qo2, qo, 2, qrows, nterms, c1, c2, q);
}

/* The quadratic rows as (row, column, column) -> value, in any order. */
static std::map<std::vector<int>, double> qc_terms(const TrnsMatrix &m) {
  std::map<std::vector<int>, double> t;
  for (size_t k = 0; k < m.qcrow.size(); ++k)
    for (int i = m.qcstart[k]; i < m.qcstart[k + 1]; ++i)
      t[{m.qcrow[k], m.qccol1[i], m.qccol2[i]}] += m.qcval[i];
  return t;
}

TEST_F(TrnsQcqp, ProblemFilesKeepTheQuadraticRows) {
  ASSERT_EQ(load_design(p), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  double want = dblattr(TRNS_LPOBJVAL);
  const TrnsMatrix &m = p->m;
  std::string dir = trns_tempdir();
  for (const char *ext : {".mps", ".lp"}) {
    std::string file = dir + "/design" + ext;
    ASSERT_EQ(TRNSwriteprob(p, file.c_str(), ""), 0) << ext;
    if (std::string(ext) == ".mps") {
      /* read as the full symmetric matrix of x'Qx (every line one entry),
       * the blocks give the rows' quadratic parts at a point */
      std::ifstream in(file);
      std::string line, row;
      std::map<std::string, double> part;
      const double at[3] = {0.5, -1.25, 2};
      while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string a, b;
        double v;
        if (line.compare(0, 8, "QCMATRIX") == 0) {
          w >> a >> row;
        } else if (line[0] != ' ') {
          row.clear();
        } else if (!row.empty() && (w >> a >> b >> v)) {
          part[row] += v * at[std::stoi(a.substr(1)) - 1] * at[std::stoi(b.substr(1)) - 1];
        }
      }
      EXPECT_NEAR(part["R1"], 0.25 + 2 * 1.5625 - 0.625, 1e-12);   /* x^2 + 2y^2 + xy */
      EXPECT_NEAR(part["R3"], 1.5625 + 4 - 1.25, 1e-12);           /* y^2 + z^2 + 0.5yz */
      EXPECT_EQ(part.count("R2"), 0u);
    }
    TRNSprob back = nullptr;
    ASSERT_EQ(TRNScreateprob(&back), 0);
    TRNSsetintcontrol(back, TRNS_OUTPUTLOG, 0);
    ASSERT_EQ(TRNSreadprob(back, file.c_str(), ""), 0) << ext << ": " << [&] {
      char buf[512];
      TRNSgetlasterror(back, buf, sizeof buf);
      return std::string(buf);
    }();
    const TrnsMatrix &b = back->m;
    EXPECT_EQ(qc_terms(b), qc_terms(m)) << ext;
    EXPECT_EQ(b.qval, m.qval) << ext;
    EXPECT_EQ(b.value, m.value) << ext;
    EXPECT_EQ(b.rhs, m.rhs) << ext;
    ASSERT_EQ(TRNSlpoptimize(back, ""), 0);
    int st = 0;
    double got = 0;
    TRNSgetintattrib(back, TRNS_LPSTATUS, &st);
    TRNSgetdblattrib(back, TRNS_LPOBJVAL, &got);
    EXPECT_EQ(st, TRNS_LP_OPTIMAL) << ext;
    EXPECT_NEAR(got, want, 1e-7) << ext;
    EXPECT_EQ(TRNSdestroyprob(back), 0);
    remove(file.c_str());
  }
  rmdir(dir.c_str());
}

/* A pair listed in both orders (the symmetric listing of other writers)
 * counts once; faulty blocks are refused with the line. */
TEST_F(TrnsQcqp, QcmatrixBlocksAreChecked) {
  const char *head =
      "NAME q\nROWS\n N obj\n L c\nCOLUMNS\n x obj -1\n y obj -1\nRHS\n RHS c 3\n";
  struct {
    const char *tail;
    int rc;
  } cases[] = {
      {"QCMATRIX c\n x x 1\n x y 0.5\n y x 0.5\n y y 1\nENDATA\n", 0},
      {"QCMATRIX d\n x x 1\nENDATA\n", TRNS_ERR_FORMAT},
      {"QCMATRIX obj\n x x 1\nENDATA\n", TRNS_ERR_FORMAT},
      {"QCMATRIX c\n x z 1\nENDATA\n", TRNS_ERR_FORMAT},
      {"QCMATRIX c\n x x\nENDATA\n", TRNS_ERR_FORMAT},
      {"QCMATRIX c\n x x 1\nQCMATRIX c\n y y 1\nENDATA\n", TRNS_ERR_FORMAT},
      {"QCMATRIX\n x x 1\nENDATA\n", TRNS_ERR_FORMAT},
  };
  std::string dir = trns_tempdir(), file = dir + "/q.mps";
  for (auto &c : cases) {
    FILE *f = fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    fprintf(f, "%s%s", head, c.tail);
    fclose(f);
    EXPECT_EQ(TRNSreadprob(p, file.c_str(), ""), c.rc) << c.tail;
    if (c.rc) continue;
    EXPECT_EQ(p->m.qcval, (std::vector<double>{1, 0.5, 1}));
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    std::vector<double> x = lpsol();
    EXPECT_NEAR(x[0], 1, 1e-5); /* x^2 + x*y + y^2 <= 3 */
    EXPECT_NEAR(x[1], 1, 1e-5);
  }
  remove(file.c_str());
  rmdir(dir.c_str());
}

/* After a solve that ends without a solution, the values of the solve
 * before are gone; ranging has no basis to work on, even a loaded one. */
TEST_F(TrnsQcqp, NoStaleResultsAndNoRanging) {
  ASSERT_EQ(load_design(p), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  std::vector<double> x(3, -1), dual(3, -1);
  ASSERT_EQ(TRNSgetlpsol(p, x.data(), nullptr, dual.data(), nullptr), 0);
  EXPECT_GT(x[0] + x[1] + x[2], 1);
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0); /* maximising 0.5 z^2 is not convex */
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_NONCONVEX);
  x.assign(3, -1);
  dual.assign(3, -1);
  if (TRNSgetlpsol(p, x.data(), nullptr, dual.data(), nullptr) == 0) {
    EXPECT_EQ(x, std::vector<double>(3, 0.0));
    EXPECT_EQ(dual, std::vector<double>(3, 0.0));
  }
  EXPECT_EQ(dblattr(TRNS_LPOBJVAL), 0);

  ASSERT_EQ(TRNSchgobjsense(p, 1), 0);
  int rs[3] = {1, 1, 1}, cs[3] = {0, 0, 0};
  ASSERT_EQ(TRNSloadbasis(p, rs, cs), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  EXPECT_EQ(TRNSrange(p), TRNS_ERR_UNSUPPORTED);
  int row = 1;
  double lo, hi;
  EXPECT_EQ(TRNSestimaterowdualranges(p, 1, &row, 100, &lo, &hi), TRNS_ERR_UNSUPPORTED);
}

/* A second-order cone x^2 + y^2 - z^2 <= 0 with z >= 0 is a convex set
 * though its matrix is indefinite: min z with x + y >= 2 ends at x = y = 1,
 * z = sqrt 2. With z free (two cones), a linear term or a nonzero
 * right-hand side the row is refused as not convex. */
TEST_F(TrnsQcqp, SecondOrderConeRowsAreConvex) {
  struct cone {
    const char *name;
    double zlb, rhs, xlin;
    bool convex;
  } cases[] = {{"cone", 0, 0, 0, true},
               {"z free", -10, 0, 0, false},
               {"rhs 1", 0, 1, 0, false},
               {"linear x", 0, 0, 1, false}};
  for (const cone &c : cases) {
    SCOPED_TRACE(c.name);
    double obj[3] = {0, 0, 1}, lb[3] = {-10, -10, c.zlb}, ub[3] = {10, 10, 10};
    double rhs[2] = {c.rhs, 2}, val[3] = {c.xlin, 1, 1};
    int start[4] = {0, 2, 3, 3}, rows[3] = {0, 1, 1}, qrow[1] = {0}, nq[1] = {3};
    int q1[3] = {0, 1, 2}, q2[3] = {0, 1, 2};
    double qv[3] = {1, 1, -1};
    if (c.xlin == 0) rows[0] = 1, val[0] = 1, rows[1] = 1, val[1] = 1;
    int s2[4] = {0, 1, 2, 2}, r2[2] = {1, 1};
    double v2[2] = {1, 1};
    if (c.xlin == 0)
      ASSERT_EQ(TRNSloadqcqp(p, "soc", 3, 2, "LG", rhs, nullptr, obj, s2, nullptr, r2, v2, lb,
                             ub, 0, nullptr, nullptr, nullptr, 1, qrow, nq, q1, q2, qv), 0);
    else
      ASSERT_EQ(TRNSloadqcqp(p, "soc", 3, 2, "LG", rhs, nullptr, obj, start, nullptr, rows, val,
                             lb, ub, 0, nullptr, nullptr, nullptr, 1, qrow, nq, q1, q2, qv), 0);
    int convex = -1;
    ASSERT_EQ(TRNScheckproblemconvex(p, &convex), 0);
    EXPECT_EQ(convex, c.convex ? 1 : 0);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    if (!c.convex) {
      EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_NONCONVEX);
      continue;
    }
    ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    std::vector<double> x(3);
    ASSERT_EQ(TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
    EXPECT_NEAR(x[0], 1, 1e-5);
    EXPECT_NEAR(x[1], 1, 1e-5);
    EXPECT_NEAR(x[2], std::sqrt(2.0), 1e-6);
  }
}

/* The convexity of a triplet list for a sense, and a row's quadratic part
 * added to and deleted: without it the problem is an LP again. */
TEST_F(TrnsQcqp, RowMatrixEditsAndConvexityQuery) {
  qcp d;
  d.c1 = {0, 1};
  d.c2 = {0, 1};
  d.q = {1, 1};  /* x^2 + y^2 <= 2 */
  ASSERT_EQ(load(p, d, false), 0);
  struct query {
    std::vector<int> c1, c2;
    std::vector<double> v;
    int sense, answer;
  } queries[] = {{{0, 1}, {0, 1}, {1, 1}, 1, 0},
                 {{0, 1}, {0, 1}, {1, 1}, -1, 1},
                 {{0, 1}, {0, 1}, {-1, -1}, -1, 0},
                 {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, 1, 0},   /* x^2 + 2xy + y^2 */
                 {{0, 1, 0}, {0, 1, 1}, {1, 1, 2}, 1, 1},   /* x^2 + 4xy + y^2 */
                 {{1, 0}, {0, 0}, {2, 1}, 1, 1}};           /* 4xy + x^2, either order */
  for (const query &q : queries) {
    int answer = -1;
    ASSERT_EQ(TRNScheckqconvexity(p, (int)q.v.size(), q.c1.data(), q.c2.data(), q.v.data(),
                                  q.sense, &answer), 0);
    EXPECT_EQ(answer, q.answer);
  }
  int bad = 5, answer = 0;
  double one = 1;
  EXPECT_EQ(TRNScheckqconvexity(p, 1, &bad, &bad, &one, 1, &answer), TRNS_ERR_INDEX);
  EXPECT_EQ(TRNScheckqconvexity(p, 1, d.c1.data(), d.c1.data(), &one, 0, &answer), TRNS_ERR_ARG);
  /* x^2 + y^2 + xy (given as y, x) <= 2 */
  int a1[1] = {1}, a2[1] = {0};
  double av[1] = {0.5};
  ASSERT_EQ(TRNSaddqmatrix(p, 0, 1, a1, a2, av), 0);
  EXPECT_EQ(intattr(1232), 3);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), -2 * std::sqrt(2.0 / 3.0), 1e-6);
  ASSERT_EQ(TRNSdelqmatrix(p, 0), 0);
  EXPECT_EQ(intattr(1232), 0);
  int count = -1;
  ASSERT_EQ(TRNSgetqrows(p, &count, nullptr), 0);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), -4, 1e-9);  /* the box corner (2, 2) */
  EXPECT_EQ(TRNSdelqmatrix(p, 1), TRNS_ERR_INDEX);
  double v = -1;
  ASSERT_EQ(TRNSgetcoef(p, 0, 1, &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(TRNSgetcoef(p, 0, 2, &v), TRNS_ERR_INDEX);
}

/* The quadratic objective set coefficient by coefficient in its loaded
 * form (1/2 x'Qx): min 1/2 (2 x^2 + 2 y^2) - x - y. */
TEST_F(TrnsQcqp, QuadraticObjectiveCoefficientsSet) {
  double obj[2] = {-1, -1}, lb[2] = {0, 0}, ub[2] = {10, 10};
  int start[3] = {0, 0, 0};
  ASSERT_EQ(TRNSloadlp(p, "q", 2, 0, "", nullptr, nullptr, obj, start, nullptr, nullptr, nullptr,
                       lb, ub), 0);
  int c1[3] = {0, 1, 1}, c2[3] = {0, 1, 0};
  double v[3] = {2, 2, 0};
  ASSERT_EQ(TRNSchgmqobj(p, 3, c1, c2, v), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), -0.5, 1e-6);
  int nz = 0, t1[3], t2[3];
  double tv[3];
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &nz, t1, t2, tv), 0);
  ASSERT_EQ(nz, 2);
  EXPECT_EQ(tv[0], 1);
  /* a value replaces, 0 removes */
  v[0] = 4, v[1] = 0;
  ASSERT_EQ(TRNSchgmqobj(p, 2, c1, c2, v), 0);
  ASSERT_EQ(TRNSgetqrowqmatrixtriplets(p, -1, &nz, t1, t2, tv), 0);
  ASSERT_EQ(nz, 1);
  EXPECT_EQ(tv[0], 2);
}

namespace {

/* Binaries in no row and not in the objective beside a quadratic row, as
 * a problem file exported beside logical constraints holds: Ipopt's
 * interior point put each at 0.5 and the search branched on every one
 * (a tiny problem with eleven took a minute to be called infeasible).
 * Any value is optimal for them; the search stays small. The file's
 * problem is infeasible at every integer point though its relaxation is
 * not; with the quadratic row's right-hand side at 4, its maximum is
 * -16.8333 at x3 = 1. */
TEST(TrnsQcqpIdle, IntegersInNoRowLeaveTheSearchSmall) {
  for (double rhs : {1.0, 4.0})
    for (bool free_row : {false, true}) {
      SCOPED_TRACE("right-hand side " + std::to_string(rhs) + (free_row ? ", the binaries in a free row" : ""));
      std::string binaries, row = " f:";
      for (int k = 0; k < 8; ++k) {
        binaries += " b" + std::to_string(k);
        row += " + b" + std::to_string(k);
      }
      std::string text = "Maximize\n -3 x1 - 5 x2 - 4 x3 + x4\nSubject To\n r1: -3 x2 + 3 x3 - 3 x4 <= -2\n"
                         " r2: 2 x1 + 3 x3 - x4 = 8\n q1: 2 x2 + [ 2 x2^2 - 2 x2 * x3 + 2 x3^2 ] <= " +
                         std::to_string(rhs) + "\n" + (free_row ? row + " >= -infinity\n" : "") +
                         "Bounds\n x1 <= 4\n x4 <= 1\nBinaries\n x2 x3" + binaries + "\nEnd\n";
      TRNSprob p = nullptr;
      ASSERT_EQ(TRNSinit(nullptr), 0);
      ASSERT_EQ(TRNScreateprob(&p), 0);
      std::string file = trns_tempdir() + "/idle.lp";
      std::ofstream(file) << text;
      ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0);
      TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
      TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0);
      int status = -1, nodes = -1;
      double obj = 0;
      TRNSgetintattrib(p, TRNS_MIPSTATUS, &status);
      TRNSgetintattrib(p, TRNS_NODES, &nodes);
      TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
      if (rhs == 1) {
        EXPECT_EQ(status, TRNS_MIP_INFEAS);
      } else {
        EXPECT_EQ(status, TRNS_MIP_OPTIMAL);
        EXPECT_NEAR(obj, -16.5 - 1.0 / 3, 1e-5);
      }
      EXPECT_LE(nodes, 16);
      TRNSdestroyprob(p);
      TRNSfree();
    }
}

}  // namespace
