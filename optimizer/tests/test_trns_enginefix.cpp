/* Models on which the MIP and LP engines alone go wrong (the cbc or clp
 * command line on the same file gives the wrong answer) solved right
 * through the library: optima the driver's preprocessing lost (a
 * continuous column made integer, probing over integers tightened to two
 * values other than 0 and 1), unbounded problems whose improving column is
 * in no row (also beside free columns in equality rows, and asked of the
 * barrier, which asserted on them), an unbounded LP whose answers lay on a
 * basis that is none, integer-infeasible problems with an unbounded
 * relaxation, a set model that made the engine assert, set models whose
 * optimum the probing's row cuts lost, and a convex QP whose optimum is
 * at a bound. Optima are glpsol's on the same LP file, in a table of cases
 * and in seeded random small MIPs; convex QPs with rows are checked
 * against their published optima and, seeded random ones, against the
 * optimality conditions at the answer's own multipliers. */
#include "test_paths.h"
#include "trns_qp_text.h"
#include "trns_test_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>
#include <string>

/* COIN-OR's presolve leaks a little on models with duplicate rows or
 * columns and with implied free columns (inside CoinUtils, not in the
 * library, and its frames too shallow for a suppression to name): what the
 * searches of the random models allocate is not leak-checked. */
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
struct EngineLeaksIgnored {
  EngineLeaksIgnored() { __lsan_disable(); }
  ~EngineLeaksIgnored() { __lsan_enable(); }
};
#else
struct EngineLeaksIgnored {};
#endif

namespace {

/* glpsol's verdict on an LP file: "opt" with the objective, "infeas" when
 * it proves no integer point exists, "" when it could not say. */
struct Glpk {
  std::string status;
  double obj = 0;
};

Glpk glpsol(const std::string &dir, const std::string &lp) {
  Glpk g;
  std::string out = dir + "/glpsol.out";
  std::string log = dir + "/glpsol.log";
  std::string cmd = "glpsol --lp '" + lp + "' -o '" + out + "' >'" + log + "' 2>&1";
  if (system(cmd.c_str()) != 0) return g;
  std::string line;
  for (std::ifstream said(log); std::getline(said, line);)
    if (line.find("PROBLEM HAS NO PRIMAL FEASIBLE SOLUTION") != std::string::npos ||
        line.find("PROBLEM HAS NO INTEGER FEASIBLE SOLUTION") != std::string::npos)
      g.status = "infeas";
  if (g.status == "infeas") return g;
  std::ifstream in(out);
  while (std::getline(in, line)) {
    if (line.find("Status:") == 0) {
      if (line.find("INTEGER OPTIMAL") != std::string::npos || line.find(" OPTIMAL") != std::string::npos)
        g.status = "opt";
      else if (line.find("EMPTY") != std::string::npos || line.find("INFEASIBLE") != std::string::npos)
        g.status = "infeas";
    }
    size_t eq = line.find(" = ");
    if (line.find("Objective:") == 0 && eq != std::string::npos)
      sscanf(line.c_str() + eq + 3, "%lf", &g.obj);
  }
  return g;
}

class TrnsEngineFix : public TrnsTest {
 protected:
  std::string dir = trns_tempdir();
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir + "'";
    if (dir.rfind("/tmp/trns_test_", 0) == 0) (void)system(cmd.c_str());
    TrnsTest::TearDown();
  }
  std::string writeLp(const std::string &text) {
    std::string file = dir + "/m.lp";
    std::ofstream(file) << text;
    return file;
  }
  /* The MIP status and objective of the LP file, searched with the gaps
   * at 0. */
  std::pair<int, double> mip(const std::string &file) {
    EXPECT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
    TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
    TRNSsetdblcontrol(p, TRNS_MIPABSSTOP, 0);
    EXPECT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    int st = intattr(TRNS_MIPSTATUS);
    return {st, st == TRNS_MIP_OPTIMAL ? dblattr(TRNS_MIPOBJVAL) : NAN};
  }
};

/* Small MIPs on which the driver's preprocessing loses the optimum: a
 * continuous column alone in a two-column row with an integer, pushed
 * against the row by the objective (the preprocessing makes it integer
 * and raises the cutoff increment), and integers with lower bounds other
 * than 0 that the probing tightens to two values. */
TEST_F(TrnsEngineFix, OptimaThePreprocessingLostAgainstGlpsol) {
  struct Case {
    const char *what, *lp;
    double optimum;
  } cases[] = {
      {"continuous column made integer (coefficient 2)",
       "minimize\n obj: - x + y\nsubject to\n c: - 2 x + 3 y >= -4\nbounds\n x <= 4\n y <= 2\n"
       "general\n y\nend\n", -2.5},
      {"the same with coefficient 3, maximised",
       "maximize\n obj: x - y\nsubject to\n c: 3 x - 2 y <= 4\nbounds\n x <= 4\n y <= 3\n"
       "general\n y\nend\n", 1.0 + 1.0 / 3},
      {"coefficient 1 and a fractional bound of the continuous column",
       "minimize\n obj: - x + y\nsubject to\n c: x - 3 y <= 1\nbounds\n x <= 3.5\n y <= 2\n"
       "general\n y\nend\n", -2.5},
      {"fractional cost of the integer",
       "minimize\n obj: - x + 0.5 y\nsubject to\n c: - 2 x + 3 y >= -4\nbounds\n x <= 4\n"
       "y <= 2\ngeneral\n y\nend\n", -3},
      {"an integer with lower bound -2",
       "minimize\n obj: 2 x + 3 y + 4 z\nsubject to\n c1: - x - 3 y >= 0\n"
       " c2: - 3 x - 3 y - 3 z <= 1\nbounds\n x >= -2\n z <= 1\ngeneral\n x\n y\n z\nend\n", 0},
      {"the same shifted to lower bound 0 (the preprocessing lifts x to 1..2)",
       "minimize\n obj: 2 x + 3 y + 4 z\nsubject to\n c1: - x - 3 y >= -2\n"
       " c2: - 3 x - 3 y - 3 z <= -5\nbounds\n z <= 1\ngeneral\n x\n y\n z\nend\n", 4},
      {"an integer with lower bound -2 beside columns the preprocessing keeps",
       "minimize\n obj: 2 x + 3 y + 4 z - u - v\nsubject to\n c1: - x - 3 y >= 0\n"
       " c2: - 3 x - 3 y - 3 z <= 1\n c3: 2 u + 3 v + 0.5 w <= 7.5\n c4: u - v + w >= 0.5\n"
       "bounds\n x >= -2\n z <= 1\n u <= 5\n v <= 5\n w <= 3\ngeneral\n x\n y\n z\n u\n v\nend\n",
       -3},
      {"integers with lower bound -3 that the preprocessing fixes at their upper bound",
       "minimize\n obj: - 4 x0 - 2 x1 - 4 x2 + 4 x3\nsubject to\n c0: x0 + 2 x1 + 3 x3 >= 2\n"
       " c1: 2 x0 + 2 x1 - x2 + 2 x3 >= 1\nbounds\n -3 <= x0 <= 5\n -3 <= x1 <= 4\n"
       " x2 <= 3\n -3 <= x3 <= 2\ngeneral\n x3\nend\n", -52},
      {"two integers with negative lower bounds",
       "minimize\n obj: 2 x + 3 y + 4 z\nsubject to\n c1: - x - 3 y >= 0\n"
       " c2: - 3 x - 3 y - 3 z <= 1\nbounds\n x >= -2\n y >= -3\n z <= 1\n"
       "general\n x\n y\n z\nend\n", NAN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = writeLp(c.lp);
    Glpk g = glpsol(dir, file);
    ASSERT_EQ(g.status, "opt");
    if (!std::isnan(c.optimum)) { EXPECT_NEAR(g.obj, c.optimum, 1e-9); }
    for (int pre : {1, 0}) {
      TRNSsetintcontrol(p, TRNS_PRESOLVE, pre);
      auto r = mip(file);
      EXPECT_EQ(r.first, TRNS_MIP_OPTIMAL) << "presolve " << pre;
      EXPECT_NEAR(r.second, g.obj, 1e-6) << "presolve " << pre;
    }
  }
}

/* Integers starting at 0 that the preprocessing lifts off 0 and fixes in
 * the same pass (x to 1..2 and then at 1 with z, where x = 2 is optimal),
 * beside columns it keeps: the model is searched without that
 * preprocessing. Other bounds of x and z, other right-hand sides (which
 * lift x further), other costs, and the same models maximized. */
std::string lifted_integer_lp(const char *sense, const char *costs, int c1, int c2,
                              const char *xbounds, int zup) {
  std::ostringstream s;
  s << sense << "\n obj: " << costs << "\nsubject to\n c1: - x - 3 y >= " << c1
    << "\n c2: - 3 x - 3 y - 3 z <= " << c2
    << "\n c3: 2 u + 3 v + 0.5 w <= 7.5\n c4: u - v + w >= 0.5\nbounds\n " << xbounds
    << "\n z <= " << zup << "\n u <= 5\n v <= 5\n w <= 3\ngeneral\n x\n y\n z\n u\n v\nend\n";
  return s.str();
}

TEST_F(TrnsEngineFix, AnIntegerThePreprocessingLiftsOffZero) {
  struct Case {
    const char *sense, *costs;
    int c1, c2;
    const char *xbounds;
    int zup;
    double optimum;
  } cases[] = {
      {"minimize", "2 x + 3 y + 4 z - u - v", -2, -5, "x >= 0", 1, 1},
      {"minimize", "2 x + 3 y + 4 z - u - v", -2, -4, "x <= 2", 1, 1},
      {"minimize", "2 x + 3 y + 4 z - u - v", -3, -7, "x <= 4", 1, 3},
      {"minimize", "x + 3 y + 3 z - u - v", -3, -8, "x >= 0", 1, 0},
      {"minimize", "3 x + 2 y + 5 z - u - v", -2, -5, "x <= 2", 1, 3},
      {"maximize", "- 2 x - 3 y - 4 z + u + v", -2, -5, "x >= 0", 1, -1},
      {"maximize", "- 3 x - 2 y - 5 z + u + v", -3, -7, "x <= 4", 1, -6},
  };
  for (const Case &c : cases) {
    std::string text = lifted_integer_lp(c.sense, c.costs, c.c1, c.c2, c.xbounds, c.zup);
    SCOPED_TRACE(text);
    std::string file = writeLp(text);
    Glpk g = glpsol(dir, file);
    ASSERT_EQ(g.status, "opt");
    EXPECT_NEAR(g.obj, c.optimum, 1e-9);
    auto r = mip(file);
    EXPECT_EQ(r.first, TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(r.second, g.obj, 1e-6);
  }
}

/* Integers the preprocessing lifts off 0 in its first pass (x0 to 1..2,
 * x1 to 2..3) and fixes in the next (at 2 and 3, 7 where 6 is optimal). */
TEST_F(TrnsEngineFix, IntegersThePreprocessingLiftsAndFixesInALaterPass) {
  std::string file = writeLp(
      "minimize\n obj: 2 x0 + 2 x1 + x2 + 4 x3 - u - v\nsubject to\n"
      " q0: x0 + 2 x1 + x2 >= 7.2\n p1: 2 x2 + 3 x3 <= 3\n p2: 3 x0 + 2 x2 + 2 x3 <= 8\n"
      " c3: 2 u + 3 v + 0.5 w <= 7.5\n c4: u - v + w >= 0.5\nbounds\n x1 <= 3\n x2 <= 1\n"
      " x3 <= 1\n u <= 5\n v <= 5\n w <= 3\ngeneral\n x0\n x1\n x2\n x3\n u\n v\nend\n");
  Glpk g = glpsol(dir, file);
  ASSERT_EQ(g.status, "opt");
  EXPECT_NEAR(g.obj, 6, 1e-9);
  auto r = mip(file);
  EXPECT_EQ(r.first, TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(r.second, g.obj, 1e-6);
}

/* Seeded random models of that shape: three integers from 0, a packing
 * row over two of them and a covering row over all three with small
 * coefficients and a fractional right-hand side (which the preprocessing
 * rounds, lifting an integer off 0), beside the columns it keeps, in
 * either sense, against glpsol. */
std::string random_lifted_mip(std::mt19937 &rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  static const char *fractions[] = {".5", ".25", ".75", ".2"};
  bool maximize = pick(0, 1);
  std::ostringstream s;
  s << (maximize ? "maximize" : "minimize") << "\n obj:";
  for (int j = 0; j < 3; ++j) s << (maximize ? " - " : " + ") << pick(1, 5) << " x" << j;
  s << (maximize ? " + u + v" : " - u - v") << "\nsubject to\n";
  s << " pack: x0 + " << pick(1, 3) << " x1 <= " << pick(2, 5) << "\n cover:";
  for (int j = 0; j < 3; ++j) s << (j ? " + " : " ") << pick(1, 3) << " x" << j;
  s << " >= " << pick(2, 9) << fractions[pick(0, 3)] << "\n";
  s << " c3: 2 u + 3 v + 0.5 w <= 7.5\n c4: u - v + w >= 0.5\nbounds\n x2 <= " << pick(1, 3)
    << "\n u <= 5\n v <= 5\n w <= 3\ngeneral\n x0\n x1\n x2\n u\n v\nend\n";
  return s.str();
}

TEST_F(TrnsEngineFix, RandomLiftedIntegerMipsAgainstGlpsol) {
  std::mt19937 rng(9802);
  for (int k = 0; k < 200; ++k) {
    std::string text = random_lifted_mip(rng);
    SCOPED_TRACE(text);
    std::string file = writeLp(text);
    Glpk g = glpsol(dir, file);
    if (g.status.empty()) continue;
    std::pair<int, double> r;
    {
      EngineLeaksIgnored engine;
      r = mip(file);
    }
    if (g.status == "infeas") {
      EXPECT_EQ(r.first, TRNS_MIP_INFEAS);
    } else {
      EXPECT_EQ(r.first, TRNS_MIP_OPTIMAL);
      EXPECT_NEAR(r.second, g.obj, 1e-6);
    }
  }
}

/* A seeded random small MIP as an LP file: 2 to 4 columns, some integer,
 * some continuous, lower bounds from -3 to 1, 1 to 3 rows with small
 * integral coefficients. */
std::string random_mip(std::mt19937 &rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int n = pick(2, 4), m = pick(1, 3);
  std::ostringstream s;
  s << (pick(0, 1) ? "minimize" : "maximize") << "\n obj:";
  for (int j = 0; j < n; ++j) s << " " << (pick(0, 1) ? "+ " : "- ") << pick(1, 5) << " x" << j;
  s << "\nsubject to\n";
  for (int i = 0; i < m; ++i) {
    s << " c" << i << ":";
    bool any = false;
    for (int j = 0; j < n; ++j) {
      int a = pick(-3, 3);
      if (j == n - 1 && !any && !a) a = 1;  /* no empty row */
      if (a) s << " " << (a > 0 ? "+ " : "- ") << std::abs(a) << " x" << j, any = true;
    }
    s << " " << (pick(0, 1) ? ">=" : "<=") << " " << pick(-4, 4) << "\n";
  }
  s << "bounds\n";
  for (int j = 0; j < n; ++j) s << " " << pick(-3, 1) << " <= x" << j << " <= " << pick(2, 5) << "\n";
  s << "general\n";
  int ints = 0;
  for (int j = 0; j < n; ++j)
    if (pick(0, 2) || (j == n - 1 && !ints)) s << " x" << j << "\n", ++ints;
  s << "end\n";
  return s.str();
}

TEST_F(TrnsEngineFix, RandomSmallMipsAgainstGlpsol) {
  std::mt19937 rng(9801);
  int compared = 0;
  for (int k = 0; k < 500; ++k) {
    std::string text = random_mip(rng);
    SCOPED_TRACE(text);
    std::string file = writeLp(text);
    Glpk g = glpsol(dir, file);
    if (g.status.empty()) continue;
    std::pair<int, double> r;
    {
      EngineLeaksIgnored engine;
      r = mip(file);
    }
    if (g.status == "infeas") {
      EXPECT_EQ(r.first, TRNS_MIP_INFEAS);
    } else {
      ++compared;
      EXPECT_EQ(r.first, TRNS_MIP_OPTIMAL);
      EXPECT_NEAR(r.second, g.obj, 1e-6);
    }
  }
  EXPECT_GT(compared, 30);
}

/* Statuses the model decides: an improving column in no row makes a
 * feasible problem unbounded and leaves an infeasible one infeasible, in
 * either sense, as an LP and as a MIP; a MIP whose relaxation is
 * unbounded is unbounded only when it has an integer point. */
TEST_F(TrnsEngineFix, StatusesOfUnboundedColumnsAndRelaxations) {
  struct Case {
    const char *what, *lp;
    int lpstatus, mipstatus;
  } cases[] = {
      {"max of a column in no row",
       "maximize\n obj: x3\nsubject to\n c: x1 + 3 x2 >= 1\nend\n",
       TRNS_LP_UNBOUNDED, TRNS_MIP_UNBOUNDED},
      {"min of a free column in no row",
       "minimize\n obj: x3 + x1\nsubject to\n c: x1 + 3 x2 >= 1\nbounds\n x3 free\nend\n",
       TRNS_LP_UNBOUNDED, TRNS_MIP_UNBOUNDED},
      {"min of a column in no row toward a bound",
       "minimize\n obj: - x3 + x1\nsubject to\n c: x1 + 3 x2 >= 1\nbounds\n x3 <= 5\nend\n",
       TRNS_LP_OPTIMAL, TRNS_MIP_OPTIMAL},
      {"infeasible rows beside a column in no row",
       "maximize\n obj: x3\nsubject to\n c1: x1 + x2 >= 4\n c2: x1 + x2 <= 1\nend\n",
       TRNS_LP_INFEAS, TRNS_MIP_INFEAS},
      {"a binary and a column in no row",
       "maximize\n obj: - 5 x1 + 3 x2 - x3 + x4\nsubject to\n c: - 2 x1 - 3 x2 >= 0\n"
       "binary\n x2\nend\n", TRNS_LP_UNBOUNDED, TRNS_MIP_UNBOUNDED},
      {"integer infeasible, unbounded relaxation",
       "maximize\n obj: x3\nsubject to\n c: 2 x1 + 2 x2 = 3\nbounds\n x1 <= 3\n x2 <= 3\n"
       "general\n x1\n x2\nend\n", TRNS_LP_UNBOUNDED, TRNS_MIP_INFEAS},
      /* CLP's dual simplex calls the rows over the free columns
       * infeasible, also without the objective (the tester's model
       * status 470080) */
      {"free columns in equality rows beside a column in no row",
       "maximize\n obj: 5 x1 + x2 - 2 x3\nsubject to\n r1: - 3 x2 - x3 = 12\n"
       " r2: - 3 x2 - 2 x3 = 2\nbounds\n x2 free\n x3 free\nend\n",
       TRNS_LP_UNBOUNDED, TRNS_MIP_UNBOUNDED},
      {"integer feasible, unbounded relaxation",
       "maximize\n obj: x3\nsubject to\n c: 2 x1 + 2 x2 = 4\n c2: x3 - x1 >= 0\n"
       "bounds\n x1 <= 3\n x2 <= 3\ngeneral\n x1\n x2\nend\n",
       TRNS_LP_UNBOUNDED, TRNS_MIP_UNBOUNDED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = writeLp(c.lp);
    for (int pre : {1, 0}) {
      ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
      TRNSsetintcontrol(p, TRNS_PRESOLVE, pre);
      ASSERT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
      EXPECT_EQ(intattr(TRNS_LPSTATUS), c.lpstatus) << "presolve " << pre;
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), c.mipstatus) << "presolve " << pre;
    }
  }
}

/* The barrier asked for an LP with an improving column that no bound and
 * no row holds (in no row, or in rows that only loosen the way it
 * improves): CLP's barrier asserted on it, ending the process (the clp
 * command line too); the LP's status is the simplex's, decided as for
 * any other such column. */
TEST_F(TrnsEngineFix, TheBarrierOnAColumnInNoRowEndsWithTheStatus) {
  struct Case {
    const char *what, *lp;
    int lpstatus;
  } cases[] = {
      {"unbounded", "maximize\n obj: 5 x1\nsubject to\n r1: x2 + x3 >= 1\nend\n", TRNS_LP_UNBOUNDED},
      {"unbounded, the column in no row beside free columns in rows",
       "maximize\n obj: 5 x1 + x2 - 2 x3\nsubject to\n r1: - 3 x2 - x3 = 12\n"
       " r2: - 3 x2 - 2 x3 = 2\nbounds\n x2 free\n x3 free\nend\n", TRNS_LP_UNBOUNDED},
      {"infeasible rows", "maximize\n obj: x3\nsubject to\n c1: x1 + x2 >= 4\n c2: x1 + x2 <= 1\nend\n",
       TRNS_LP_INFEAS},
      {"held by its bound", "maximize\n obj: x1\nsubject to\n r1: x2 + x3 >= 1\nbounds\n x1 <= 4\nend\n",
       TRNS_LP_OPTIMAL},
      /* the tester's model duals_algorithms 603533: x2 improves downwards,
       * and the rows it is in only loosen that way */
      {"unbounded, the column in rows that do not hold it",
       "minimize\n obj: -5 x1 + 4 x2 - 2 x3 + x4\nsubject to\n r1: -2 x1 - 3 x3 + x4 >= -4\n"
       " r2: x1 + x2 + 3 x4 <= 4\n r3: x1 + x2 - 2 x3 <= -3\nbounds\n 0 <= x1 <= 5\n"
       " -inf <= x2 <= 3\n x4 = 0\nend\n",
       TRNS_LP_UNBOUNDED},
      {"infeasible, the column in a row that does not hold it",
       "minimize\n obj: x1\nsubject to\n c1: x1 + x2 <= 5\n c2: x2 >= 7\n c3: x2 <= 6\nbounds\n x1 free\nend\n",
       TRNS_LP_INFEAS},
      {"held by a row", "maximize\n obj: x1\nsubject to\n r1: x1 + x2 <= 4\nend\n", TRNS_LP_OPTIMAL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(TRNSreadprob(p, writeLp(c.lp).c_str(), ""), 0) << lasterror();
    ASSERT_EQ(TRNSlpoptimize(p, "b"), 0) << lasterror();
    EXPECT_EQ(intattr(TRNS_LPSTATUS), c.lpstatus);
  }
}

/* An unbounded LP (min -x1 + 3 x2, -x1 + x2 <= 2, x2 = 0) solved by one
 * algorithm after another, each from where the last left it: CLP's
 * barrier ended "optimal" at x1 = 6e10, the basis holding the row
 * between its bounds, and the primal simplex after the barrier and the
 * dual simplex ended "optimal" at 0 from such a basis (the tester's model
 * algorithms 30). Each answer is unbounded. */
/* Each run of algorithms on the LP, one after another from where the last
 * left it, ends every solve with the LP status given. */
void expect_every_solve(TRNSprob p, const std::string &file,
                        const std::vector<std::vector<const char *>> &runs, int lpstatus) {
  for (const std::vector<const char *> &run : runs) {
    ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0);
    std::string order;
    for (const char *alg : run) {
      order += std::string("[") + alg + "]";
      SCOPED_TRACE(order);
      ASSERT_EQ(TRNSlpoptimize(p, alg), 0);
      int st = -1;
      TRNSgetintattrib(p, TRNS_LPSTATUS, &st);
      EXPECT_EQ(st, lpstatus);
    }
  }
}

TEST_F(TrnsEngineFix, AnswersOnABasisThatIsNoneAreSolvedAgain) {
  const char *lp = "minimize\n obj: - x1 + 3 x2\nsubject to\n r1: - x1 + x2 <= 2\nbounds\n x2 = 0\nend\n";
  expect_every_solve(p, writeLp(lp), {{"b"}, {"b", "d", "p"}, {"d", "p", "b"}, {"p", "b", ""}},
                     TRNS_LP_UNBOUNDED);
}

/* An infeasible LP (-x2 - x3 = 6 over x2, x3 >= 0) solved by one
 * algorithm after another, each from where the last left it (the
 * tester's model duals_algorithms 604340): every answer is infeasible. */
TEST_F(TrnsEngineFix, AnInfeasibleLpStaysInfeasibleWhateverTheAlgorithmBefore) {
  const char *lp = "maximize\n obj: 5 x1 - 2 x2 + 4 x3\nsubject to\n r1: - 3 x1 + 3 x2 + x3 >= -4\n"
                   " r2: - 2 x1 - 3 x2 - x3 <= -7\n r3: - x2 - x3 = 6\nbounds\n"
                   " x1 <= 2\n x2 <= 6\n x3 <= 4\nend\n";
  expect_every_solve(p, writeLp(lp), {{"", "d", "b", "", "p"}, {"b", "p"}, {"b", "d"}}, TRNS_LP_INFEAS);
}

/* The LP relaxation of a part of the tester's model algorithms 605168
 * (its sets split, an indicator's rows among them), infeasible: CLP's
 * barrier stopped on it "on errors", without a verdict, and the search of
 * the model asked for with the barrier stopped so too. Every algorithm
 * gives the verdict. */
TEST_F(TrnsEngineFix, AnInfeasibleLpTheBarrierStoppedOnIsDecided) {
  const char *lp =
      "Minimize\n"
      " obj: - 4 C1 + 4 C2 - 1 C4 - 2 C5 + 2\n"
      "Subject To\n"
      " R1: 1 C6 = 1\n"
      " R2: 1 C6 + 1 C7 = 1\n"
      " R3: 1 C7 + 1 C8 + 1 C9 <= 2\n"
      " R4: 1 C7 - 1 C8 + 1 C9 >= -0\n"
      " R5: 1 C7 + 1 C8 - 1 C9 >= -0\n"
      " R6: 1 C7 - 1 C8 - 1 C9 <= -0\n"
      " R7: - 3 C3 + 1 C4 <= 4.9999900000000004\n"
      " R8: - 3 C3 + 1 C4 - 9 C10 >= -3\n"
      " R9: 1 C9 + 1 C10 + 1 C11 >= 1\n"
      " R10: - 3 C3 + 1 C4 <= 5\n"
      " R11: - 3 C3 + 1 C4 - 8 C9 >= -3\n"
      " R12: 3 C3 - 2 C4 + 7 C8 >= 3\n"
      " R13: 3 C3 - 2 C4 + 1 C8 <= 3\n"
      " R14: 1 C2 + 1 C12 >= -0\n"
      " R15: 1 C2 + 1 C13 >= -4\n"
      " R16: - 1 C1 + 3 C3 + 1 C5 >= -2\n"
      " R17: - 2 C1 - 1 C3 - 2 C5 >= 4\n"
      " R18: 2 C1 + 2 C2 + 2 C3 <= -4\n"
      "Bounds\n"
      " -1 <= C1 <= 4\n"
      " -infinity <= C2 <= 5\n"
      " 0 <= C4 <= 2\n"
      " C5 free\n"
      " C12 = 0\n"
      " C13 >= 0\n"
      "Generals\n"
      " C4\n"
      "Binaries\n"
      " C3\n"
      " C6\n"
      " C7\n"
      " C8\n"
      " C9\n"
      " C10\n"
      " C11\n"
      "SOS\n"
      " S1: S1 :: C12 : 1 C3 : 2\n"
      " S2: S1 :: C13 : 1 C3 : 2\n"
      "End\n";
  expect_every_solve(p, writeLp(lp), {{"b"}, {""}, {"d"}, {"p"}}, TRNS_LP_INFEAS);
}

/* The set model on which CBC's set object asserted (ending the process):
 * every support allowed by the two sets breaks a row, so the MIP is
 * infeasible. max 3x1 + 3x2 - 2x3 + 4x4 with x2 <= 1 and x3 <= 2,
 * x2 and x4 integer, sets {x1, x3, x4} (refs 4 3 5) and {x3, x4} (9 8). */
TEST_F(TrnsEngineFix, ASetModelThatMadeTheEngineAssertIsInfeasible) {
  const double inf = 1e20;
  TrnsDense d{4, 3, {'L', 'E', 'G'}, {-1, -2, -2}, {3, 3, -2, 4}, {0, 0, 0, 0},
              {inf, 1, 2, inf},
              {-1, 3, 0, -2,
               0, -2, 1, -1,
               -2, 0, 2, -2}};
  std::vector<int> start, idx;
  std::vector<double> val;
  d.columns(start, idx, val);
  const char et[2] = {'I', 'I'};
  const int ec[2] = {1, 3};
  const char st[2] = {'1', '1'};
  const int ss[3] = {0, 3, 5}, sc[5] = {0, 2, 3, 2, 3};
  const double ref[5] = {4, 3, 5, 9, 8};
  ASSERT_EQ(TRNSloadglobal(p, "sos", 4, 3, d.type.data(), d.rhs.data(), nullptr, d.obj.data(),
                           start.data(), nullptr, idx.data(), val.data(), d.lb.data(),
                           d.ub.data(), 2, 2, et, ec, nullptr, st, ss, sc, ref), 0)
      << lasterror();
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_INFEAS);
}

/* A small set model: columns x0..x(n-1) with bounds, rows, one set over
 * all columns in order (type 1 or 2), maximised. */
struct SetModel {
  int type = 1;
  std::vector<double> obj, lb, ub;
  std::vector<bool> integer;
  std::vector<std::vector<double>> rows;  /* coefficients, then the bound */
  std::vector<char> sense;                /* 'L' or 'G' per row */
  /* The LP file; with support given, the columns outside it fixed at 0
   * and no set section (a support that excludes a member which cannot be
   * 0 has no point). */
  std::string lp(const std::vector<bool> *support = nullptr) const {
    int n = (int)obj.size();
    std::ostringstream s;
    auto term = [&](double v, int j) { s << (v < 0 ? " - " : " + ") << std::fabs(v) << " x" << j; };
    s << "maximize\n obj:";
    for (int j = 0; j < n; ++j) term(obj[j], j);
    s << "\nsubject to\n";
    for (size_t i = 0; i < rows.size(); ++i) {
      s << " r" << i << ":";
      for (int j = 0; j < n; ++j) term(rows[i][j], j);
      s << (sense[i] == 'L' ? " <= " : " >= ") << rows[i][n] << "\n";
    }
    s << "bounds\n";
    for (int j = 0; j < n; ++j) {
      bool zero = support && !(*support)[j];
      if (zero) s << " x" << j << " = 0\n";
      else s << " " << lb[j] << " <= x" << j << " <= " << ub[j] << "\n";
    }
    bool anyInt = false;
    for (int j = 0; j < n; ++j) anyInt |= integer[j];
    if (anyInt) {
      s << "general\n";
      for (int j = 0; j < n; ++j)
        if (integer[j]) s << " x" << j << "\n";
    }
    if (!support) {
      s << "sos\n s1: S" << type << "::";
      for (int j = 0; j < n; ++j) s << " x" << j << ":" << j + 1;
      s << "\n";
    }
    s << "end\n";
    return s.str();
  }
};

/* The optimum of a set model by enumeration of the supports the set
 * allows (one member, two neighbours for type 2, or none), each solved by
 * glpsol with the other members at 0 (a member whose lower bound lies
 * within the tolerance of 0 may be 0); "infeas" when none has a point. */
Glpk enumerate_supports(const std::string &dir, const SetModel &m) {
  int n = (int)m.obj.size();
  std::vector<std::vector<bool>> supports{std::vector<bool>(n, false)};
  for (int j = 0; j < n; ++j) {
    supports.emplace_back(n, false);
    supports.back()[j] = true;
    if (m.type == 2 && j + 1 < n) {
      supports.emplace_back(n, false);
      supports.back()[j] = supports.back()[j + 1] = true;
    }
  }
  Glpk best;
  best.status = "infeas";
  for (const std::vector<bool> &sup : supports) {
    bool possible = true;
    for (int j = 0; j < n; ++j)
      if (!sup[j] && (m.lb[j] > 1e-6 || m.ub[j] < -1e-6)) possible = false;
    if (!possible) continue;
    std::string file = dir + "/support.lp";
    std::ofstream(file) << m.lp(&sup);
    Glpk g = glpsol(dir, file);
    if (g.status.empty()) return g;
    if (g.status == "opt" && (best.status != "opt" || g.obj > best.obj)) best = g;
  }
  return best;
}

/* Sets whose members have lower bounds above 0 (whole, fractional, below
 * the integer tolerance) in both types, against an enumeration of the
 * supports each set allows: the member that cannot be 0 must be in the
 * support, two of them outside one support make the model infeasible. */
TEST_F(TrnsEngineFix, SetsWithMembersThatCannotBeZeroAgainstEnumeration) {
  auto model = [](int type, std::vector<double> lb, std::vector<double> ub,
                  std::vector<bool> integer) {
    SetModel m;
    m.type = type;
    m.lb = lb, m.ub = ub, m.integer = integer;
    int n = (int)lb.size();
    for (int j = 0; j < n; ++j) m.obj.push_back(1 + j);
    m.rows.push_back(std::vector<double>(n, 1.0));
    m.rows.back().push_back(6);
    m.sense.push_back('L');
    return m;
  };
  struct Case {
    const char *what;
    SetModel m;
  } cases[] = {
      {"type 1, the middle member at least 1", model(1, {0, 1, 0}, {4, 4, 4}, {false, false, false})},
      {"type 1, two members at least 1", model(1, {1, 0, 1}, {4, 4, 4}, {false, false, false})},
      {"type 1, an integer member at least 2", model(1, {0, 0, 2}, {4, 4, 4}, {false, true, true})},
      {"type 1, a member above 0 by 1e-9", model(1, {1e-9, 0, 0}, {4, 4, 4}, {false, false, false})},
      {"type 2, the third member at least 0.5", model(2, {0, 0, 0.5, 0}, {4, 4, 4, 4},
                                                      {false, false, false, false})},
      {"type 2, neighbours at least 1", model(2, {0, 1, 1, 0}, {4, 4, 4, 4},
                                              {false, false, false, false})},
      {"type 2, members apart at least 1", model(2, {1, 0, 0, 1}, {4, 4, 4, 4},
                                                 {false, false, false, false})},
      {"type 2, a member above 0 by 1e-9", model(2, {0, 0, 0, 1e-9}, {4, 4, 4, 4},
                                                 {false, true, false, false})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Glpk want = enumerate_supports(dir, c.m);
    ASSERT_FALSE(want.status.empty());
    ASSERT_EQ(TRNSreadprob(p, writeLp(c.m.lp()).c_str(), ""), 0) << lasterror();
    TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
    ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    if (want.status == "infeas") {
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_INFEAS);
    } else {
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
      EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), want.obj, 1e-6);
    }
  }
}

/* Seeded random set models of 3 to 5 members with lower bounds of 0, 0.5,
 * 1 or 1e-9, some integer, two random rows, against the enumeration. */
TEST_F(TrnsEngineFix, RandomSetModelsAgainstEnumeration) {
  std::mt19937 rng(6002);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const double lbs[] = {0, 0, 0, 0.5, 1, 1e-9};
  for (int k = 0; k < 200; ++k) {
    SetModel m;
    m.type = pick(1, 2);
    int n = pick(3, 5);
    for (int j = 0; j < n; ++j) {
      m.obj.push_back(pick(-3, 5));
      m.lb.push_back(lbs[pick(0, 5)]);
      m.ub.push_back(pick(2, 5));
      m.integer.push_back(pick(0, 2) == 0);
    }
    for (int i = 0; i < 2; ++i) {
      std::vector<double> r;
      for (int j = 0; j < n; ++j) r.push_back(pick(-2, 3));
      r.push_back(pick(1, 8));
      m.rows.push_back(r);
      m.sense.push_back(pick(0, 2) ? 'L' : 'G');
    }
    std::string text = m.lp();
    SCOPED_TRACE(text);
    Glpk want = enumerate_supports(dir, m);
    if (want.status.empty()) continue;
    ASSERT_EQ(TRNSreadprob(p, writeLp(text).c_str(), ""), 0) << lasterror();
    TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
    {
      EngineLeaksIgnored engine;
      ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
    }
    if (want.status == "infeas") {
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_INFEAS);
    } else {
      EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
      EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), want.obj, 1e-6);
    }
  }
}

/* A set of type 1 over a continuous column (0..2, 4 in the objective)
 * and two integers (0..3 and 0..1, 1 and 5) in a row 2 x1 + 2 x2 <= 3,
 * maximised: 8 with the continuous member at 2. CBC's strong branching on
 * the set, on a solver made on a copy of the solved root LP, kept the arm
 * of the first incumbent (5, x2 = 1) and dropped the other. */
TEST_F(TrnsEngineFix, ASetBesideARowOverItsIntegersKeepsBothArms) {
  SetModel m;
  m.obj = {4, 1, 5};
  m.lb = {0, 0, 0};
  m.ub = {2, 3, 1};
  m.integer = {false, true, true};
  m.rows = {{0, 2, 2, 3}};
  m.sense = {'L'};
  std::pair<int, double> got = mip(writeLp(m.lp()));
  EXPECT_EQ(got.first, TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(got.second, 8, 1e-9);
}

/* Seeded random set models whose rows hold the integer members only
 * (the rows CBC's probing tightens), of both types, against the
 * enumeration of the supports. */
TEST_F(TrnsEngineFix, RandomSetModelsWithRowsOverTheirIntegersAgainstEnumeration) {
  std::mt19937 rng(6113);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int k = 0; k < 150; ++k) {
    SetModel m;
    m.type = pick(1, 2);
    int n = pick(3, 4);
    for (int j = 0; j < n; ++j) {
      m.obj.push_back(pick(1, 5));
      m.lb.push_back(0);
      m.ub.push_back(pick(1, 3));
      m.integer.push_back(pick(0, 1) == 0);
    }
    for (int i = 0; i < pick(1, 2); ++i) {
      std::vector<double> r;
      for (int j = 0; j < n; ++j) r.push_back(m.integer[j] ? pick(0, 3) : 0);
      r.push_back(pick(1, 5));
      m.rows.push_back(r);
      m.sense.push_back('L');
    }
    std::string text = m.lp();
    SCOPED_TRACE(text);
    Glpk want = enumerate_supports(dir, m);
    if (want.status.empty()) continue;
    std::pair<int, double> got;
    {
      EngineLeaksIgnored engine;
      got = mip(writeLp(text));
    }
    EXPECT_EQ(got.first, TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(got.second, want.obj, 1e-6);
  }
}

/* A partial-integer column (whole below 3, any value from 3 to 4) in a
 * set of type 1 beside an indicator row, whose rewritten copy holds a
 * second set: the search tightened the column's bounds inside one of its
 * ranges between choosing a branch on it and taking it, and CBC's lot-size
 * branch asserted, ending the process. Rows x0 - x2 - 3 x3 = 9 and
 * 2 x0 - 3 x2 - 3 x3 = 9, x3 <= 3 free below, 2 x3 >= -1 while x1 is 0,
 * the set x0 (1), x1 (8), x2 (9); maximise 3 x0 + x1 + 4 x2 - x3: 4 at
 * x1 = 1, x3 = -3 (the enumeration of the differential tester). */
TEST_F(TrnsEngineFix, ALotSizeColumnInASetBesideAnIndicatorBranchesWithoutAsserting) {
  const double inf = 1e20;
  TrnsDense d{4, 3, {'E', 'E', 'G'}, {9, 9, -1}, {3, 1, 4, -1}, {0, 0, 0, -inf},
              {3, 1, 4, 3},
              {1, 0, -1, -3,
               2, 0, -3, -3,
               0, 0, 0, 2}};
  std::vector<int> start, idx;
  std::vector<double> val;
  d.columns(start, idx, val);
  const char et[2] = {'B', 'P'};
  const int ec[2] = {1, 2};
  const double limit[2] = {0, 3};
  const char st[1] = {'1'};
  const int ss[2] = {0, 3}, sc[3] = {0, 1, 2};
  const double ref[3] = {1, 8, 9};
  ASSERT_EQ(TRNSloadglobal(p, "lotset", 4, 3, d.type.data(), d.rhs.data(), nullptr, d.obj.data(),
                           start.data(), nullptr, idx.data(), val.data(), d.lb.data(),
                           d.ub.data(), 2, 1, et, ec, limit, st, ss, sc, ref), 0)
      << lasterror();
  const int irow[1] = {2}, icol[1] = {1}, isense[1] = {-1};
  ASSERT_EQ(TRNSsetindicators(p, 1, irow, icol, isense), 0) << lasterror();
  ASSERT_EQ(TRNSchgobjsense(p, -1), 0);
  TRNSsetdblcontrol(p, TRNS_MIPRELSTOP, 0);
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 4, 1e-6);
}

/* A logical model's search (integers x1..x4 up to 11 and 12,
 * implies(x2 >= 4, x3 <= 5), xor(x4 >= 11, x2 >= 3), a concave objective
 * maximised; the differential tester's model stop_wide 8955), saved as
 * the optimizer module hands it over, with its indicator rows: CLP's
 * barrier on one of its node QPs printed "dual off to infinity" and
 * ended the process. The optimum, 58 at x = (0, 3, 2, 0), is the
 * enumeration's of the tester. */
TEST_F(TrnsEngineFix, ANodeQpThatMadeTheBarrierEndTheProcessIsSolved) {
  std::string file = std::string(VORLA_SOURCE_DIR) + "/optimizer/tests/data/logic_nodeqp.state";
  ASSERT_EQ(TRNSrestore(p, file.c_str(), ""), 0) << lasterror();
  ASSERT_EQ(TRNSmipoptimize(p, ""), 0) << lasterror();
  EXPECT_EQ(intattr(TRNS_MIPSTATUS), TRNS_MIP_OPTIMAL);
  EXPECT_NEAR(dblattr(TRNS_MIPOBJVAL), 58, 1e-6);
}

/* A set member that may be negative is refused before the search, with a
 * message naming the set and the member. */
TEST_F(TrnsEngineFix, ASetMemberThatMayBeNegativeIsRefusedByName) {
  std::string file = writeLp("maximize\n obj: x + y\nsubject to\n c: x + y <= 3\n"
                             "bounds\n -1 <= x <= 2\n y <= 2\nsos\n s1: S1:: x:1 y:2\nend\n");
  ASSERT_EQ(TRNSreadprob(p, file.c_str(), ""), 0) << lasterror();
  EXPECT_EQ(TRNSmipoptimize(p, ""), TRNS_ERR_UNSUPPORTED);
  EXPECT_NE(lasterror().find("set s1: member x may be negative"), std::string::npos)
      << lasterror();
}

/* Convex QPs whose optimum rests at a bound end exactly at it: the
 * barrier alone stops short (min x^2 - 4x + y^2 on [0, 10]^2 ended at
 * y = 5e-4). */
TEST_F(TrnsEngineFix, ConvexQpOptimaAtBoundsEndAtTheBound) {
  struct Case {
    const char *what, *lp;
    double x, y, obj;
  } cases[] = {
      {"at the lower bound",
       "minimize\n obj: - 4 x + [ 2 x ^ 2 + 2 y ^ 2 ] / 2\nsubject to\nbounds\n x <= 10\n"
       " y <= 10\nend\n", 2, 0, -4},
      {"at the upper bound, maximised",
       "maximize\n obj: 24 x - [ 2 x ^ 2 + 2 y ^ 2 ] / 2\nsubject to\nbounds\n x <= 10\n"
       " y <= 10\nend\n", 10, 0, 140},
      {"with a row",
       "minimize\n obj: 0 x + 3 y + [ 2 x ^ 2 + 2 y ^ 2 ] / 2\nsubject to\n c: x + y >= 1\n"
       "bounds\n x <= 10\n y <= 10\nend\n", 1, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(TRNSreadprob(p, writeLp(c.lp).c_str(), ""), 0) << lasterror();
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
    ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    double x[2];
    ASSERT_EQ(TRNSgetlpsol(p, x, nullptr, nullptr, nullptr), 0);
    EXPECT_NEAR(x[0], c.x, 1e-6);
    EXPECT_NEAR(x[1], c.y, 1e-7);
    EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), c.obj, 1e-6);
  }
}

/* A convex QP min c.x + x'Qx/2 over rows A x (L, G) b and bounds
 * [0, 10], as the test writes it and checks an answer to it. */
struct ConvexQp {
  int n = 0, m = 0;
  std::vector<double> q, c, a, b; /* q and a row-major */
  std::string sense;

  std::string lp() const {
    std::ostringstream t;
    t << trns_test_qp_lp_head(n, m, q, c, a, b, sense, false);
    for (int j = 0; j < n; ++j) t << " x" << j << " <= 10\n";
    t << "end\n";
    return t.str();
  }

  double objective(const double *x) const { return trns_test_qp_objective(n, q, c, x); }

  /* The optimality conditions at x with the row multipliers y: x holds
   * the rows and bounds, each row's multiplier has its sign (<= 0 on a
   * row held at its upper limit, >= 0 at a lower one, 0 off it), and the
   * reduced costs c + Qx - A'y have theirs (>= 0 at the lower bound, <= 0
   * at the upper one, 0 between). Empty when they hold. */
  std::string violated(const double *x, const double *y) const {
    const double tol = 1e-6, feas = 1e-7;
    std::ostringstream why;
    for (int j = 0; j < n; ++j)
      if (x[j] < -feas || x[j] > 10 + feas) why << "x" << j << " off its bounds; ";
    for (int r = 0; r < m; ++r) {
      double act = 0;
      for (int j = 0; j < n; ++j) act += a[r * n + j] * x[j];
      double slack = sense[r] == 'L' ? b[r] - act : act - b[r];
      if (slack < -feas * (1 + std::fabs(b[r]))) why << "r" << r << " violated; ";
      double pushed = sense[r] == 'L' ? -y[r] : y[r];
      if (pushed < -tol) why << "r" << r << " multiplier of the wrong sign; ";
      if (slack > 1e-6 && std::fabs(y[r]) > tol) why << "r" << r << " off its limit with a multiplier; ";
    }
    for (int j = 0; j < n; ++j) {
      double d = c[j];
      for (int k = 0; k < n; ++k) d += q[j * n + k] * x[k];
      for (int r = 0; r < m; ++r) d -= a[r * n + j] * y[r];
      bool at_lo = x[j] <= 1e-7, at_up = x[j] >= 10 - 1e-7;
      if ((at_lo && d < -tol) || (at_up && d > tol) || (!at_lo && !at_up && std::fabs(d) > tol))
        why << "x" << j << " reduced cost " << d << "; ";
    }
    return why.str();
  }
};

/* HS035 and HS076 (their objectives without the constant), whose barrier
 * stops a little above the optimum, and seeded random convex QPs with
 * rows: each answer holds its rows and is optimal by the multipliers it
 * comes with; the published optima are met exactly. */
TEST_F(TrnsEngineFix, ConvexQpsWithRowsEndAtTheirOptimumWithItsMultipliers) {
  struct Published {
    const char *name;
    ConvexQp qp;
    std::vector<double> x;
    double obj;
  };
  std::vector<Published> published(2);
  ConvexQp &hs35 = published[0].qp;
  hs35.n = 3, hs35.m = 1;
  hs35.q = {4, 2, 2, 2, 4, 0, 2, 0, 2};
  hs35.c = {-8, -6, -4};
  hs35.a = {1, 1, 2};
  hs35.b = {3};
  hs35.sense = "L";
  published[0].name = "HS035";
  published[0].x = {4.0 / 3, 7.0 / 9, 4.0 / 9};
  published[0].obj = -80.0 / 9;
  ConvexQp &hs76 = published[1].qp;
  hs76.n = 4, hs76.m = 3;
  hs76.q = {2, 0, -1, 0, 0, 1, 0, 0, -1, 0, 2, 1, 0, 0, 1, 1};
  hs76.c = {-1, -3, 1, -1};
  hs76.a = {1, 2, 1, 1, 3, 1, 2, -1, 0, 1, 4, 0};
  hs76.b = {5, 4, 1.5};
  hs76.sense = "LLG";
  published[1].name = "HS076";
  published[1].x = {3.0 / 11, 23.0 / 11, 0, 6.0 / 11};
  published[1].obj = -103.0 / 22;

  std::vector<std::pair<std::string, ConvexQp>> cases;
  for (const Published &c : published) cases.emplace_back(c.name, c.qp);
  std::mt19937 rng(20270101);
  std::uniform_int_distribution<int> coef(-4, 4), size(2, 5);
  for (int k = 0; k < 200; ++k) {
    ConvexQp qp;
    qp.n = size(rng), qp.m = size(rng) - 1;
    int n = qp.n;
    qp.q = trns_test_convex_q(rng, coef, n);
    for (int j = 0; j < n; ++j) qp.c.push_back(4 * coef(rng));
    /* rows that the point of all ones holds, some of them tightly */
    for (int r = 0; r < qp.m; ++r) {
      double at = 0;
      for (int j = 0; j < n; ++j) {
        qp.a.push_back(coef(rng));
        at += qp.a.back();
      }
      bool le = rng() % 2 == 0;
      qp.sense += le ? 'L' : 'G';
      qp.b.push_back(le ? at + (double)(rng() % 3) : at - (double)(rng() % 3));
    }
    cases.emplace_back("random " + std::to_string(k), qp);
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    const ConvexQp &qp = cases[k].second;
    SCOPED_TRACE(cases[k].first + "\n" + qp.lp());
    ASSERT_EQ(TRNSreadprob(p, writeLp(qp.lp()).c_str(), ""), 0) << lasterror();
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0) << lasterror();
    ASSERT_EQ(intattr(TRNS_LPSTATUS), TRNS_LP_OPTIMAL);
    std::vector<double> x(qp.n), y(std::max(qp.m, 1));
    ASSERT_EQ(TRNSgetlpsol(p, x.data(), nullptr, y.data(), nullptr), 0);
    std::ostringstream at;
    for (int j = 0; j < qp.n; ++j) at << " " << x[j];
    EXPECT_EQ(qp.violated(x.data(), y.data()), "") << "at x =" << at.str();
    EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), qp.objective(x.data()), 1e-9 * (1 + std::fabs(qp.objective(x.data()))));
    if (k < published.size()) {
      for (int j = 0; j < qp.n; ++j) EXPECT_NEAR(x[j], published[k].x[j], 1e-9) << "x" << j;
      EXPECT_NEAR(dblattr(TRNS_LPOBJVAL), published[k].obj, 1e-12);
    }
  }
}

}  // namespace

/* Problems of two rows over two integers whose first row holds one of
 * them alone: the solver's crunch of a node LP asserted on them, ending
 * the process (the cbc command line without preprocessing does). Found
 * among 3 000 random two-row models; each is searched with and without
 * preprocessing, maximised as found and minimised, against glpsol. */
TEST_F(TrnsEngineFix, TwoRowProblemsThatMadeTheCrunchAssertAgainstGlpsol) {
  const char *rows[][2] = {
      {"- x1 <= 2", "3 x0 + 2 x1 <= 3"}, {"x0 <= 4", "2 x0 + 3 x1 <= 4"},
      {"- x0 <= 0", "2 x0 - x1 <= 3"},   {"x1 <= 4", "x0 + 2 x1 <= 2"},
      {"- x0 <= 3", "3 x0 - x1 <= 2"},   {"2 x0 <= 5", "x0 + x1 <= 3"},
      {"x1 <= 4", "x0 + x1 <= 2"},       {"2 x1 <= 4", "2 x0 + 2 x1 <= 4"},
      {"- x1 <= 4", "3 x0 - x1 <= 2"},
  };
  const char *objectives[] = {"maximize\n obj: 5 x0 - 5 x1", "minimize\n obj: - 3 x0 + 2 x1",
                              "maximize\n obj: 2 x0 + 3 x1"};
  for (const auto &r : rows)
    for (const char *obj : objectives) {
      std::string lp = std::string(obj) + "\nsubject to\n r0: " + r[0] + "\n r1: " + r[1] +
                       "\nbounds\n x0 <= 2\n x1 <= 1\ngeneral\n x0\n x1\nend\n";
      SCOPED_TRACE(lp);
      std::string file = writeLp(lp);
      Glpk g = glpsol(dir, file);
      ASSERT_EQ(g.status, "opt");
      for (int pre : {1, 0}) {
        TRNSsetintcontrol(p, TRNS_PRESOLVE, pre);
        auto got = mip(file);
        EXPECT_EQ(got.first, TRNS_MIP_OPTIMAL) << "presolve " << pre;
        EXPECT_NEAR(got.second, g.obj, 1e-6) << "presolve " << pre;
      }
    }
}

/* A problem of eighteen rows (the expansion of two logical constraints
 * over four integers, found by the differential tester) that the driver's
 * preprocessing reduces to two rows over two integers, the first over one
 * of them alone: the node LPs' crunch asserted on that model, ending the
 * process (the cbc command line does on the same file). Searched with
 * three objectives, against glpsol. */
TEST_F(TrnsEngineFix, ProblemsPreprocessedToTheCrunchAssertingShapeAgainstGlpsol) {
  const char *rows =
      "subject to\n r1: c10 = 1\n r2: c10 + c11 - c16 <= 1\n r3: c16 - c17 - c18 <= 0\n"
      " r4: c2 + c18 <= 2\n r5: 3 c1 + 3 c2 - 2 c4 + 12 c17 <= 18\n r6: c11 - c13 >= 0\n"
      " r7: c11 + c12 >= 1\n r8: c2 - c3 + 3 c4 + 10 c15 <= 11\n r9: c2 - c3 + 3 c4 - 4 c14 >= -1\n"
      " r10: c13 + c14 + c15 >= 1\n r11: 3 c1 + 3 c2 + 3 c4 + 29 c12 <= 27\n"
      " r12: 3 c1 + 3 c2 + 3 c4 >= -2\n r13: c5 = 1\n r14: c5 - c6 - c8 <= 0\n r15: c8 + c9 = 1\n"
      " r16: - c1 - c3 - 3 c4 - 5 c9 <= -5\n r17: c6 + c7 = 1\n r18: 3 c1 + 3 c3 + 4 c7 >= 4\n"
      "bounds\n c1 <= 4\n c2 <= 2\n c4 <= 3\ngeneral\n c1\n c2\n c4\n"
      "binary\n c3\n c5\n c6\n c7\n c8\n c9\n c10\n c11\n c12\n c13\n c14\n c15\n c16\n c17\n c18\nend\n";
  const char *objectives[] = {"minimize\n obj: 2 c1 - c2 - 5 c3 - c4\n",
                              "maximize\n obj: c1 + c2 + c3 + c4\n",
                              "minimize\n obj: - c1 + 2 c2 - c3 - 2 c4\n"};
  for (const char *obj : objectives) {
    std::string lp = std::string(obj) + rows;
    SCOPED_TRACE(obj);
    std::string file = writeLp(lp);
    Glpk g = glpsol(dir, file);
    ASSERT_EQ(g.status, "opt");
    auto got = mip(file);
    EXPECT_EQ(got.first, TRNS_MIP_OPTIMAL);
    EXPECT_NEAR(got.second, g.obj, 1e-6);
  }
}
