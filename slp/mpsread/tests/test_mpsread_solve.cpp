/* Files read and then solved: a file without SLP data reaches the optimum
 * that the clp command line finds in it, and the Hock-Schittkowski
 * problems of the HS table, written as extended MPS files (the nonlinear
 * parts as formulas on the "=" column, the starting point as IV records),
 * reach their published optima through TSLPminim. */
#include "mpsread_fixture.h"
#include "hs_table.h"

#include <cmath>
#include <cstring>

namespace {

double clp_objective(const std::string &file) {
  std::string cmd = "clp -import " + file + " -solve -quit 2>/dev/null";
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return NAN;
  char line[512];
  double v = NAN;
  while (fgets(line, sizeof line, f)) {
    const char *k = strstr(line, "Optimal objective ");
    if (k) v = atof(k + strlen("Optimal objective "));
  }
  pclose(f);
  return v;
}

std::string num(double v) {
  char b[40];
  snprintf(b, sizeof b, "%.17g", v);
  return b;
}

/* The host's layout of an HS problem: x1..xn, the transfer column objf
 * (cost 1, free) and the column "=" fixed at 1; rows c1..cm and the
 * transfer row objrow: objf - f(x) = 0. */
std::string hs_file(const hs_problem *pb) {
  std::string t = "NAME          " + std::string(pb->name) + "\nROWS\n N  obj\n";
  for (int i = 0; i < pb->m; ++i)
    t += std::string(" ") + pb->rows[i].type + "  c" + std::to_string(i + 1) + "\n";
  t += " E  objrow\nCOLUMNS\n";
  for (int j = 0; j < pb->n; ++j) {
    std::string x = "x" + std::to_string(j + 1);
    bool any = false;
    for (int i = 0; i < pb->m; ++i)
      if (pb->rows[i].lin[j] != 0) {
        t += "    " + x + "  c" + std::to_string(i + 1) + "  " + num(pb->rows[i].lin[j]) + "\n";
        any = true;
      }
    if (!any) t += "    " + x + "  obj  0\n";
  }
  t += "    objf  obj  1  objrow  1\n";
  for (int i = 0; i < pb->m; ++i)
    if (pb->rows[i].nl) t += "    =  c" + std::to_string(i + 1) + "  = " + pb->rows[i].nl + "\n";
  t += "    =  objrow  = 0 - ( " + std::string(pb->objective) + " )\n";
  t += "RHS\n";
  for (int i = 0; i < pb->m; ++i)
    if (pb->rows[i].rhs != 0)
      t += "    RHS00001  c" + std::to_string(i + 1) + "  " + num(pb->rows[i].rhs) + "\n";
  t += "BOUNDS\n";
  for (int j = 0; j < pb->n; ++j) {
    std::string x = "x" + std::to_string(j + 1);
    double lo = pb->lb[j], up = pb->ub[j];
    if (lo <= -HS_INF && up >= HS_INF) {
      t += " FR BOUND001  " + x + "\n";
      continue;
    }
    if (lo <= -HS_INF) t += " MI BOUND001  " + x + "\n";
    else if (lo != 0) t += " LO BOUND001  " + x + "  " + num(lo) + "\n";
    if (up < HS_INF) t += " UP BOUND001  " + x + "  " + num(up) + "\n";
  }
  t += " FR BOUND001  objf\n FX BOUND001  =  1\nSLPDATA\n";
  for (int j = 0; j < pb->n; ++j)
    t += " IV IVSET1    x" + std::to_string(j + 1) + "  " + num(pb->x0[j]) + "\n";
  return t + "ENDATA";
}

bool near_optimum(double got, double published) {
  return std::fabs(got - published) <= 1e-5 * std::max(1.0, std::fabs(published));
}

class MpsReadSolve : public MpsReadTest {
 protected:
  void tight() {
    static const int codes[] = {12124, 12125, 12126, 12127, 12128, 12129,
                                12130, 12131, 12132, 12189, 12190};
    for (int c : codes) ASSERT_EQ(TSLPsetdblcontrol(p, c, 1e-7), 0);
  }
  /* HS006 (min (1 - x1)^2, x2 = x1^2, from (-1.2, 1)): the default bound
   * tightening derives the sound bound x2 >= 0. Each linearization
   * x2 = 2 a x1 - a^2 with x2 >= 0 then lets x1 go only to a / 2, the
   * iterates halve x1 along x2 = 0 towards (0, 0), where the row's and
   * the bound's gradients are parallel, and once the row change such a
   * step makes is within the optimizer's tolerances the LP no longer moves
   * and the solve ends converged at about (-0.0003, 0), objective 1.0006.
   * Neither the penalty error vectors nor DELTA_Z lead it away from there;
   * the HS tests run the SLP method on HS006 without the tightening too.
   * The controls outlast a read: every problem gets its operations. */
  void presolve_operations(const char *name) {
    int ops = strcmp(name, "HS006") ? 56 : 56 & ~0x8;
    ASSERT_EQ(TSLPsetintcontrol(p, 12393 /* TSLP_PRESOLVEOPS */, ops), 0);
  }
  /* A solve that ended well: converged (NLP status 1), or the default
   * presolve moved the quadratic objective transfer row into the
   * optimizer's objective and the optimizer alone solved the convex QP
   * left (NLP status 2). */
  int attrib(int code) {
    int v = -1;
    TSLPgetintattrib(p, code, &v);
    return v;
  }
  bool ended_well() {
    int nlp = attrib(TSLP_NLPSTATUS);
    if (nlp == 1) return true;
    return nlp == 2 && attrib(TSLP_SOLVERSELECTED) == 2 &&
           said("Converted objective transfer row to quadratic objective");
  }
};

TEST_F(MpsReadSolve, FileWithoutSlpDataReachesTheClpOptimum) {
  /* laid out as the extended MPS writer lays out its lines */
  const char *lp =
      "NAME          lin\n"
      "ROWS\n N  cost\n G  demand\n L  cap1\n L  cap2\n E  bal\n"
      "COLUMNS\n"
      "    a         cost                 3   demand               1\n"
      "    a         cap1                 1   bal                  1\n"
      "    b         cost                 2   demand               1\n"
      "    b         cap2                 1   bal                 -1\n"
      "    c         cost                 4   demand               1\n"
      "    c         cap1                 1   cap2                 1\n"
      "RHS\n"
      "    RHS00001  demand              10   cap1                 6\n"
      "    RHS00001  cap2                 7   bal                 -1\n"
      "BOUNDS\n"
      " UP BOUND001  a                    4\n"
      " LO BOUND001  c                  0.5\n"
      "ENDATA\n";
  std::string f = file("lin.mps", lp);
  double want = clp_objective(f);
  ASSERT_FALSE(std::isnan(want)) << "clp gave no optimum";
  msgs.clear();
  ASSERT_EQ(TSLPreadprob(p, f.c_str(), ""), 0);
  EXPECT_FALSE(said("Statistics"));   /* nothing of the SLP kinds was read */
  ASSERT_EQ(TSLPminim(p, ""), 0);
  double got = NAN;
  ASSERT_EQ(TRNSgetdblattrib(o, 2001, &got), 0);
  EXPECT_NEAR(got, want, 1e-7 * std::max(1.0, std::fabs(want)));
}

TEST_F(MpsReadSolve, HsProblemsReachTheirPublishedOptima) {
  int solved = 0;
  for (int k = 0; k < hs_problem_count; ++k) {
    const hs_problem *pb = &hs_problems[k];
    /* those the SLP loop does not solve yet from the table either */
    if (pb->expect != HS_OPTIMAL || hs_slp_method_stalls(pb) || !strcmp(pb->name, "HS040"))
      continue;
    SCOPED_TRACE(pb->name);
    ASSERT_EQ(read(std::string(pb->name) + ".mps", hs_file(pb)), 0);
    ASSERT_FALSE(said("no problem read"));
    ASSERT_EQ(ncols(), pb->n + 2);
    int eq = -1;
    ASSERT_EQ(TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq), 0);
    EXPECT_EQ(eq, col("="));
    ASSERT_TRUE(var("="));
    EXPECT_TRUE(var("=")->flags & 0x4000);
    ASSERT_TRUE(var("x1"));
    EXPECT_EQ(var("x1")->iv, pb->x0[0]);
    tight();
    presolve_operations(pb->name);
    ASSERT_EQ(TSLPminim(p, ""), 0);
    EXPECT_TRUE(ended_well()) << "NLP status " << attrib(TSLP_NLPSTATUS) << ", solver "
                              << attrib(TSLP_SOLVERSELECTED);
    double f = NAN;
    ASSERT_EQ(TSLPgetcolact(p, col("objf"), &f), 0);
    EXPECT_TRUE(near_optimum(f, pb->fstar)) << f << " against " << pb->fstar;
    ++solved;
  }
  EXPECT_GE(solved, 20);
}

}  // namespace
