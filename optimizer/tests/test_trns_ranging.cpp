/* Ranging against the report of `glpsol --ranges` on the same problems:
 * objective coefficient ranges of every column, activity ranges of the
 * nonbasic rows and columns, and the objective at their break points; a
 * maximisation of the negated objective gives the mirrored cost ranges. */
#include "support/trns_test_util.h"
#include "trns_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

/* One entry of the report: its two lines. */
struct GlpkEntry {
  std::string status;
  double actlo, acthi, coeflo, coefhi, objlo, objhi;
};

double glpk_num(const std::string &s) {
  if (s == ".") return 0;
  if (s == "+Inf") return 1e20;
  if (s == "-Inf") return -1e20;
  return atof(s.c_str());
}

std::vector<std::string> words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

/* Entries of the report in order: rows first, then columns. */
std::vector<GlpkEntry> glpk_ranges(const std::string &mps) {
  std::string dir = trns_tempdir(), out = dir + "/r.txt";
  std::string cmd = "glpsol --freemps " + mps + " --ranges " + out + " >/dev/null 2>&1";
  EXPECT_EQ(system(cmd.c_str()), 0);
  std::vector<GlpkEntry> v;
  FILE *f = fopen(out.c_str(), "r");
  char buf[512];
  std::vector<std::string> first;
  while (f && fgets(buf, sizeof buf, f)) {
    std::vector<std::string> w = words(buf);
    if (first.empty()) {
      if (w.size() >= 9 && isdigit((unsigned char)w[0][0]) && w[2].size() == 2) first = w;
      continue;
    }
    GlpkEntry e;
    e.status = first[2];
    e.actlo = glpk_num(first[6]);
    e.coeflo = glpk_num(first[7]);
    e.objlo = glpk_num(first[8]);
    e.acthi = glpk_num(w[2]);
    e.coefhi = glpk_num(w[3]);
    e.objhi = glpk_num(w[4]);
    v.push_back(e);
    first.clear();
  }
  if (f) fclose(f);
  remove(out.c_str());
  rmdir(dir.c_str());
  return v;
}

void expect_close(double a, double b, const std::string &what) {
  if (std::fabs(b) >= 1e20) EXPECT_GE(a * (b > 0 ? 1 : -1), 1e20) << what;
  else EXPECT_NEAR(a, b, 1e-4 * (1 + std::fabs(b))) << what;
}

struct Ranges {
  std::vector<double> rup, rlo, ruup, rudn, cup, clo, cuup, cudn, cuc, clc;
};

Ranges get_ranges(TRNSprob p, int m, int n) {
  Ranges r;
  for (auto *v : {&r.rup, &r.rlo, &r.ruup, &r.rudn}) v->resize(m);
  for (auto *v : {&r.cup, &r.clo, &r.cuup, &r.cudn, &r.cuc, &r.clc}) v->resize(n);
  EXPECT_EQ(TRNSgetrowrange(p, r.rup.data(), r.rlo.data(), r.ruup.data(), r.rudn.data()), 0);
  EXPECT_EQ(TRNSgetcolrange(p, r.cup.data(), r.clo.data(), r.cuup.data(), r.cudn.data(),
                            r.cuc.data(), r.clc.data()), 0);
  return r;
}

void compare_with_glpk(TRNSprob p, const std::string &mps) {
  ASSERT_EQ(TRNSreadprob(p, mps.c_str(), ""), 0);
  int m = p->m.nrows, n = p->m.ncols;
  std::vector<GlpkEntry> g = glpk_ranges(mps);
  ASSERT_EQ((int)g.size(), m + n);
  /* ranges belong to a basis: a degenerate optimum has several, so the
   * report's basis is loaded and the warm solve keeps it */
  std::vector<int> basis(m + n);
  for (int k = 0; k < m + n; ++k)
    basis[k] = g[k].status == "BS" ? TRNS_BS_BASIC : g[k].status == "NU" ? TRNS_BS_UPPER
                                                                         : TRNS_BS_LOWER;
  ASSERT_EQ(TRNSloadbasis(p, basis.data(), basis.data() + m), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  int st = -1, iters = -1;
  TRNSgetintattrib(p, TRNS_LPSTATUS, &st);
  TRNSgetintattrib(p, TRNS_SIMPLEXITER, &iters);
  ASSERT_EQ(st, TRNS_LP_OPTIMAL);
  EXPECT_EQ(iters, 0);
  ASSERT_EQ(TRNSrange(p), 0);
  Ranges r = get_ranges(p, m, n);
  std::vector<int> rst(m), cst(n);
  ASSERT_EQ(TRNSgetbasis(p, rst.data(), cst.data()), 0);
  std::vector<double> x(n), slack(m), dual(m), dj(n);
  ASSERT_EQ(TRNSgetlpsol(p, x.data(), slack.data(), dual.data(), dj.data()), 0);
  double z = 0;
  TRNSgetdblattrib(p, TRNS_LPOBJVAL, &z);
  for (int j = 0; j < n; ++j) {
    const GlpkEntry &e = g[m + j];
    std::string what = "column " + std::to_string(j);
    expect_close(r.cuc[j], e.coefhi, what + " ucost");
    expect_close(r.clc[j], e.coeflo, what + " lcost");
    if (e.status == "BS" || cst[j] == TRNS_BS_BASIC) continue;
    expect_close(r.cup[j], e.acthi, what + " upact");
    expect_close(r.clo[j], e.actlo, what + " loact");
    if (std::fabs(e.acthi) < 1e20)
      expect_close(z + r.cuup[j] * (r.cup[j] - x[j]), e.objhi, what + " obj at upact");
    if (std::fabs(e.actlo) < 1e20)
      expect_close(z - r.cudn[j] * (x[j] - r.clo[j]), e.objlo, what + " obj at loact");
  }
  for (int i = 0; i < m; ++i) {
    const GlpkEntry &e = g[i];
    if (e.status == "BS" || rst[i] == TRNS_BS_BASIC) continue;
    std::string what = "row " + std::to_string(i);
    expect_close(r.rup[i], e.acthi, what + " upact");
    expect_close(r.rlo[i], e.actlo, what + " loact");
    double act = p->m.rhs[i] - slack[i];
    if (std::fabs(e.acthi) < 1e20)
      expect_close(z + r.ruup[i] * (r.rup[i] - act), e.objhi, what + " obj at upact");
  }
}

}  // namespace

TEST_F(TrnsTest, RangesAgreeWithGlpsolOnAfiro) {
  compare_with_glpk(p, TRNS_SAMPLES "afiro.mps");
}

TEST_F(TrnsTest, RangesAgreeWithGlpsolOnASmallModel) {
  /* min -3x - 2y - z: x + y + z <= 10, 2x + y <= 14, x - z >= -2,
   * 0 <= x <= 6, 0 <= y, 0 <= z <= 5 */
  std::string dir = trns_tempdir(), file = dir + "/small.mps";
  FILE *f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("NAME SMALL\nROWS\n N COST\n L R1\n L R2\n G R3\nCOLUMNS\n"
        " X COST -3 R1 1\n X R2 2 R3 1\n Y COST -2 R1 1\n Y R2 1\n"
        " Z COST -1 R1 1\n Z R3 -1\nRHS\n RHS R1 10 R2 14\n RHS R3 -2\n"
        "BOUNDS\n UP BND X 6\n UP BND Z 5\nENDATA\n", f);
  fclose(f);
  compare_with_glpk(p, file);
  remove(file.c_str());
  rmdir(dir.c_str());
}

TEST_F(TrnsTest, RangesOfAProblemWithoutRows) {
  /* bounds only: no basic entry, so every activity range is unlimited and
   * every cost range keeps the sign that holds its column at its bound;
   * min 4x + 3y - 2z + w, 0 <= x <= 3, 0 <= y, 0 <= z <= 5, w fixed at 1 */
  std::string dir = trns_tempdir(), file = dir + "/norows.mps";
  FILE *f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("NAME NOROWS\nROWS\n N COST\nCOLUMNS\n X COST 4\n Y COST 3\n Z COST -2\n W COST 1\n"
        "RHS\nBOUNDS\n UP BND X 3\n UP BND Z 5\n FX BND W 1\nENDATA\n", f);
  fclose(f);
  compare_with_glpk(p, file);
  remove(file.c_str());
  rmdir(dir.c_str());
}

/* A degenerate optimum whose equality row's slack is basic: the
 * right-hand-side ranges are those of the problem's own basis, so that
 * within each range the objective moves at the rate of the dual the
 * problem gives. min -5 x1, x1 fixed at -3, 0 <= x2 <= 1, 0 <= x3 <= 2,
 * E1: -x1 - 2 x3 = b1, L2: 2 x1 - x2 + 3 x3 <= b2, at b = (-1, -1). */
std::string degenerate_mps(const std::string &dir, double b1, double b2) {
  std::string file = dir + "/degen.mps";
  FILE *f = fopen(file.c_str(), "w");
  fprintf(f, "NAME DEGEN\nROWS\n N COST\n E E1\n L L2\nCOLUMNS\n X1 COST -5 E1 -1\n X1 L2 2\n"
          " X2 L2 -1\n X3 E1 -2 L2 3\nRHS\n RHS E1 %.17g L2 %.17g\nBOUNDS\n FX BND X1 -3\n"
          " UP BND X2 1\n UP BND X3 2\nENDATA\n", b1, b2);
  fclose(f);
  return file;
}

TEST_F(TrnsTest, RightHandSideRangesAreThoseOfTheProblemsBasis) {
  std::string dir = trns_tempdir();
  const double b[2] = {-1, -1};
  ASSERT_EQ(TRNSreadprob(p, degenerate_mps(dir, b[0], b[1]).c_str(), ""), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  double z = 0, y[2], lo[2], up[2];
  TRNSgetdblattrib(p, TRNS_LPOBJVAL, &z);
  ASSERT_EQ(TRNSgetlpsol(p, nullptr, nullptr, y, nullptr), 0);
  const int rows[2] = {0, 1};
  ASSERT_EQ(TRNSrhssa(p, 2, rows, lo, up), 0);
  for (int i = 0; i < 2; ++i) {
    std::string what = "row " + std::to_string(i);
    EXPECT_LE(lo[i], b[i] + 1e-9) << what;
    EXPECT_GE(up[i], b[i] - 1e-9) << what;
    for (double end : {lo[i], up[i]}) {
      if (std::fabs(end) >= 1e20 || std::fabs(end - b[i]) < 1e-6) continue;
      double v = b[i] + (end - b[i]) / 2, moved[2] = {b[0], b[1]};
      moved[i] = v;
      TRNSprob q = nullptr;
      ASSERT_EQ(TRNScreateprob(&q), 0);
      ASSERT_EQ(TRNSreadprob(q, degenerate_mps(dir, moved[0], moved[1]).c_str(), ""), 0);
      ASSERT_EQ(TRNSlpoptimize(q, ""), 0);
      double zq = 0;
      TRNSgetdblattrib(q, TRNS_LPOBJVAL, &zq);
      EXPECT_NEAR(zq, z + y[i] * (v - b[i]), 1e-7) << what << " at " << v << ", range [" << lo[i]
                                                   << ", " << up[i] << "], dual " << y[i];
      TRNSdestroyprob(q);
    }
  }
  remove((dir + "/degen.mps").c_str());
  rmdir(dir.c_str());
}

TEST_F(TrnsTest, RangesOfAMaximisationMirrorTheMinimisation) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "afiro.mps", ""), 0);
  int n = p->m.ncols, m = p->m.nrows;
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(TRNSrange(p), 0);
  Ranges a = get_ranges(p, m, n);
  std::vector<int> cols(n);
  std::vector<double> neg(n);
  for (int j = 0; j < n; ++j) { cols[j] = j; neg[j] = -p->m.obj[j]; }
  ASSERT_EQ(TRNSchgobj(p, n, cols.data(), neg.data()), 0);
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(TRNSrange(p), 0);
  Ranges b = get_ranges(p, m, n);
  for (int j = 0; j < n; ++j) {
    expect_close(b.cuc[j], -a.clc[j], "ucost " + std::to_string(j));
    expect_close(b.clc[j], -a.cuc[j], "lcost " + std::to_string(j));
  }
}

TEST_F(TrnsTest, RangingNeedsAnOptimalBasis) {
  EXPECT_EQ(TRNSrange(p), TRNS_ERR_NOPROB);
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "galenet.mps", ""), 0);
  double v[8];
  EXPECT_EQ(TRNSgetrowrange(p, v, v, v, v), TRNS_ERR_NOSOL);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  EXPECT_EQ(TRNSrange(p), TRNS_ERR_NOSOL);
}

TEST_F(TrnsTest, StrongBranchingAgreesWithFullResolves) {
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "afiro.mps", ""), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  double z = dblattr(TRNS_LPOBJVAL);
  int n = p->m.ncols;
  std::vector<double> x(n);
  ASSERT_EQ(TRNSgetlpsol(p, x.data(), nullptr, nullptr, nullptr), 0);
  /* branch down on every column with a positive value, and up by one */
  std::vector<int> cols;
  std::vector<char> type;
  std::vector<double> vals;
  for (int j = 0; j < n; ++j)
    if (x[j] > 1e-6) {
      cols.push_back(j); type.push_back('U'); vals.push_back(x[j] / 2);
      cols.push_back(j); type.push_back('L'); vals.push_back(x[j] + 1);
    }
  int k = (int)cols.size();
  std::vector<double> objs(k);
  std::vector<int> st(k);
  ASSERT_EQ(TRNSstrongbranch(p, k, cols.data(), type.data(), vals.data(), 0, objs.data(),
                             st.data()), 0);
  for (int c = 0; c < k; ++c) {
    TRNSprob q;
    ASSERT_EQ(TRNScreateprob(&q), 0);
    TRNSsetintcontrol(q, TRNS_OUTPUTLOG, 0);
    ASSERT_EQ(TRNScopyprob(q, p, "copy"), 0);
    ASSERT_EQ(TRNSchgbounds(q, 1, &cols[c], &type[c], &vals[c]), 0);
    ASSERT_EQ(TRNSlpoptimize(q, ""), 0);
    int qs = 0;
    TRNSgetintattrib(q, TRNS_LPSTATUS, &qs);
    EXPECT_EQ(st[c], qs) << "candidate " << c;
    if (qs == TRNS_LP_OPTIMAL) {
      double qz = 0;
      TRNSgetdblattrib(q, TRNS_LPOBJVAL, &qz);
      EXPECT_NEAR(objs[c], qz, 1e-6 * (1 + std::fabs(qz))) << "candidate " << c;
    }
    TRNSdestroyprob(q);
  }
  EXPECT_EQ(dblattr(TRNS_LPOBJVAL), z);  /* the problem's results stay */
  std::vector<int> one{cols[0]};
  int st1 = 0;
  double o1 = 0, v1 = -1;
  ASSERT_EQ(TRNSstrongbranch(p, 1, one.data(), "U", &v1, 1, &o1, &st1), 0);
  EXPECT_TRUE(st1 == TRNS_LP_UNFINISHED || st1 == TRNS_LP_INFEAS) << st1;
  EXPECT_EQ(TRNSstrongbranch(p, 1, one.data(), "X", &v1, 1, &o1, &st1), TRNS_ERR_ARG);
}

TEST_F(TrnsTest, RowDualRangesAreTheOneSidedSlopes) {
  /* min -x - y: x + y <= 2, x <= 1, y <= 1: degenerate at (1, 1); every
   * row has slope -1 below its limit and 0 above */
  TrnsDense d;
  d.ncol = 2; d.nrow = 3;
  d.type = {'L', 'L', 'L'};
  d.rhs = {2, 1, 1};
  d.obj = {-1, -1};
  d.lb = {0, 0};
  d.ub = {1e20, 1e20};
  d.a = {1, 1, 1, 0, 0, 1};
  ASSERT_EQ(d.load(p), 0);
  int rows[3] = {0, 1, 2};
  double lo[3], hi[3];
  EXPECT_EQ(TRNSestimaterowdualranges(p, 3, rows, 100, lo, hi), TRNS_ERR_NOSOL);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  ASSERT_EQ(TRNSestimaterowdualranges(p, 3, rows, 100, lo, hi), 0);
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(lo[r], -1, 1e-9) << r;
    EXPECT_NEAR(hi[r], 0, 1e-9) << r;
  }
  /* on afiro every row's dual lies in its range */
  ASSERT_EQ(TRNSreadprob(p, TRNS_SAMPLES "afiro.mps", ""), 0);
  ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
  int m = p->m.nrows;
  std::vector<int> all(m);
  std::vector<double> l(m), h(m), dual(m);
  for (int r = 0; r < m; ++r) all[r] = r;
  ASSERT_EQ(TRNSestimaterowdualranges(p, m, all.data(), 0, l.data(), h.data()), 0);
  ASSERT_EQ(TRNSgetlpsol(p, nullptr, nullptr, dual.data(), nullptr), 0);
  for (int r = 0; r < m; ++r) {
    EXPECT_LE(l[r], dual[r] + 1e-7) << r;
    EXPECT_GE(h[r], dual[r] - 1e-7) << r;
  }
}

/* An optimal basis has as many basic entries as rows and every nonbasic
 * entry sits at the bound its status names, so that the basis is the solution's (the ranging, a saved basis
 * and a warm start work from it). Small random LPs with every bound kind,
 * row kind and sense, half of them with no objective at all (any feasible
 * point is then optimal, and the presolve settles most of the problem),
 * and the two that showed statuses apart from their values. */
namespace {

struct RandomLp {
  std::vector<char> type;
  std::vector<double> rhs, obj, lb, ub, val;
  std::vector<int> start, index;
};

RandomLp random_lp(unsigned seed) {
  srand(seed);
  auto pick = [](int lo, int hi) { return lo + rand() % (hi - lo + 1); };
  RandomLp l;
  int n = pick(2, 5), m = pick(1, 4);
  for (int j = 0; j < n; ++j) {
    int kind = pick(0, 4);  /* default, negative lower, free, fixed, no upper */
    l.lb.push_back(kind == 1 ? -pick(1, 3) : kind == 2 ? -1e20 : 0);
    l.ub.push_back(kind == 3 ? l.lb.back() : kind == 4 || kind == 2 ? 1e20 : pick(1, 6));
    l.obj.push_back(seed % 2 ? 0 : pick(-5, 5));
  }
  for (int i = 0; i < m; ++i) {
    l.type.push_back("LGE"[pick(0, 2)]);
    l.rhs.push_back(pick(-4, 8));
  }
  for (int j = 0; j < n; ++j) {
    l.start.push_back((int)l.index.size());
    for (int i = 0; i < m; ++i) {
      int c = pick(-3, 3);
      if (c == 0 || pick(0, 2) == 0) continue;
      l.index.push_back(i);
      l.val.push_back(c);
    }
  }
  l.start.push_back((int)l.index.size());
  return l;
}

bool at(double v, double bound) {
  return std::fabs(bound) < 1e20 && std::fabs(v - bound) <= 1e-7 * std::max(1.0, std::fabs(bound));
}

/* The entries whose status names a bound they are not at. */
std::string statuses_apart(TRNSprob p, int m, int n) {
  std::vector<int> rst(m), cst(n);
  std::vector<double> x(n), slack(m), lo(n), up(n), rhs(m);
  EXPECT_EQ(TRNSgetbasis(p, rst.data(), cst.data()), 0);
  EXPECT_EQ(TRNSgetlpsol(p, x.data(), slack.data(), nullptr, nullptr), 0);
  std::string out;
  long basic = std::count(rst.begin(), rst.end(), TRNS_BS_BASIC) +
               std::count(cst.begin(), cst.end(), TRNS_BS_BASIC);
  if (basic != m) out += " " + std::to_string(basic) + " basic entries for " + std::to_string(m) + " rows";
  for (int j = 0; j < n; ++j) {
    double l = p->m.lb[j], u = p->m.ub[j];
    if ((cst[j] == TRNS_BS_LOWER && !at(x[j], l)) || (cst[j] == TRNS_BS_UPPER && !at(x[j], u)))
      out += " column " + std::to_string(j) + " status " + std::to_string(cst[j]) + " at " +
             std::to_string(x[j]);
  }
  for (int i = 0; i < m; ++i) {
    /* a nonbasic row sits at its limit: no slack */
    if (rst[i] != TRNS_BS_BASIC && rst[i] != TRNS_BS_SUPER && std::fabs(slack[i]) > 1e-7)
      out += " row " + std::to_string(i) + " status " + std::to_string(rst[i]) + " slack " +
             std::to_string(slack[i]);
  }
  return out;
}

}  // namespace

TEST_F(TrnsTest, NonbasicEntriesSitAtTheBoundTheirStatusNames) {
  std::string dir = trns_tempdir();
  for (const char *text : {
           /* no objective: -2 x1 - x2 = -6, x2 >= -3 */
           "NAME ZERO\nROWS\n N COST\n E E1\nCOLUMNS\n X1 E1 -2\n X2 E1 -1\nRHS\n RHS E1 -6\n"
           "BOUNDS\n LO BND X2 -3\nENDATA\n",
           /* a column the presolve fixes at its upper bound */
           "NAME DEGEN\nROWS\n N COST\n E E1\n L L2\nCOLUMNS\n X1 COST -5 E1 -1\n X1 L2 2\n"
           " X2 L2 -1\n X3 E1 -2 L2 3\nRHS\n RHS E1 -1 L2 -1\nBOUNDS\n FX BND X1 -3\n"
           " UP BND X2 1\n UP BND X3 2\nENDATA\n"}) {
    std::string file = dir + "/apart.mps";
    FILE *f = fopen(file.c_str(), "w");
    fputs(text, f);
    fclose(f);
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    EXPECT_EQ(statuses_apart(p, p->m.nrows, p->m.ncols), "") << text;
    remove(file.c_str());
  }
  rmdir(dir.c_str());
  for (unsigned seed = 1; seed <= 400; ++seed) {
    RandomLp l = random_lp(seed);
    int n = (int)l.obj.size(), m = (int)l.rhs.size();
    ASSERT_EQ(TRNSloadlp(p, "r", n, m, l.type.data(), l.rhs.data(), nullptr, l.obj.data(),
                         l.start.data(), nullptr, l.index.data(), l.val.data(), l.lb.data(),
                         l.ub.data()), 0);
    for (int sense : {1, -1}) {
      TRNSchgobjsense(p, sense);
      ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
      int st = 0;
      TRNSgetintattrib(p, TRNS_LPSTATUS, &st);
      if (st == TRNS_LP_OPTIMAL) {
        EXPECT_EQ(statuses_apart(p, m, n), "") << "seed " << seed << " sense " << sense;
      }
    }
  }
}
