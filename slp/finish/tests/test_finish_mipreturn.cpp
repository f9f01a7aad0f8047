/* The mixed-integer return on a small MIP linearization: min -(8 x1 +
 * 11 x2 + 6 x3 + 4 x4) - 2 y over 5 x1 + 7 x2 + 4 x3 + 3 x4 <= 14 and
 * y - 0.5 x1 <= 1, x binary, y in [0, 10]. The main problem is solved as
 * a MIP; the return fixes its integer solution in a fresh copy and solves
 * that as an LP. The cbc command line solves the same MIP (written by the
 * optimizer) and the clp command line the fixed copy (written after the
 * return): the copy's objective, the iteration's record and the row
 * duals of the fixed LP must agree with them. */
#include "finish_fixture.h"
#include "../../lpsolve/lpsolve.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

std::vector<std::string> journal;
std::string solved_flags;
TRNSprob solved_on = nullptr;

int solve_stand_in(TSLPprob p, TRNSprob o, char *flags, int alg, uint32_t *action, int *r, int *c) {
  solved_flags = flags;
  solved_on = o;
  return slp_solve_linearization(p, o, flags, alg, action, r, c);
}
int report_stand_in(TSLPprob, int a, int b, int c, int d) {
  journal.push_back("report " + std::to_string(a) + std::to_string(b) + std::to_string(c) +
                    std::to_string(d));
  return 0;
}
int fetch_stand_in(TSLPprob p, int mode) {
  journal.push_back("fetch " + std::to_string(mode));
  EXPECT_EQ(p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0], p->mip_fixed_copy);
  return 0;
}
int save_stand_in(TSLPprob, int mode) {
  journal.push_back("save " + std::to_string(mode));
  return 0;
}

std::string run(const std::string &cmd) {
  std::string out;
  FILE *f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, f)) out += buf;
  pclose(f);
  return out;
}

class FinishMipReturnTest : public FinishTest {
 protected:
  std::string dir;
  slp_loop L;
  void SetUp() override {
    FinishTest::SetUp();
    char tmpl[] = "/tmp/finish_mipXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    load(5, {{5, 7, 4, 3, 0}, {-0.5, 0, 0, 0, 1}}, "LL", {14, 1}, {-8, -11, -6, -4, -2},
         {0, 0, 0, 0, 0}, {1, 1, 1, 1, 10}, {0, 1, 2, 3});
    slp_ic(p, FN_MIPALGORITHM) |= 0x200;
    slp_dc(p, FN_OBJSENSE) = 1;
    slp_finish_route.solve_linearization = solve_stand_in;
    slp_finish_route.report_iteration = report_stand_in;
    slp_finish_route.fetch_solution = fetch_stand_in;
    slp_finish_route.save_iteration = save_stand_in;
    journal.clear();
    L.k = 1;
    L.K = 10;
    L.flags = "gd";
    L.secname = dir + "/fin_SLPG";
    ASSERT_EQ(slp_grow_to(p, SV_D_ITERLOG, 3), 0);
    p->dims[SV_D_ITERLOG].used = 1;
    slp_items<slp_iterlog_entry>(p, A_ITERLOG)[1] = slp_iterlog_entry{};
    slp_items<slp_iterlog_entry>(p, A_ITERLOG)[1].lpstatus = 1;
  }
  void TearDown() override {
    FinishTest::TearDown();
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str())) ADD_FAILURE() << cmd;
  }
  slp_iterlog_entry &record() { return slp_items<slp_iterlog_entry>(p, A_ITERLOG)[1]; }
};

/* "Objective value:   -23.00000000" of the cbc command line */
double cbc_objective(const std::string &mps) {
  std::string out = run("cbc '" + mps + "' solve 2>&1");
  size_t at = out.find("Objective value:");
  return at == std::string::npos ? NAN : atof(out.c_str() + at + 16);
}

/* row name -> dual from the clp command line's full solution listing */
std::map<std::string, double> clp_row_duals(const std::string &mps, const std::string &sol,
                                            double *objective) {
  run("clp '" + mps + "' -solve -printingOptions all -solution '" + sol + "' 2>&1");
  std::ifstream in(sol);
  std::string line;
  std::map<std::string, double> duals;
  std::getline(in, line);
  size_t at = line.find("objective value");
  *objective = at == std::string::npos ? NAN : atof(line.c_str() + at + 15);
  while (std::getline(in, line)) {
    std::istringstream s(line);
    int index;
    std::string name;
    double activity, dual;
    if (s >> index >> name >> activity >> dual && name[0] == 'r') duals[name] = dual;
  }
  return duals;
}

}  // namespace

TEST_F(FinishMipReturnTest, TheFixedLpAgreesWithTheCommandLineSolvers) {
  std::string mps = dir + "/main.mps";
  ASSERT_EQ(TRNSwriteprob(o, mps.c_str(), ""), 0);
  double cbc = cbc_objective(mps);
  ASSERT_FALSE(std::isnan(cbc)) << "cbc gave no objective";
  ASSERT_EQ(TRNSmipoptimize(o, ""), 0);
  int mipstatus = 0;
  TRNSgetintattrib(o, FN_O_MIPSTATUS, &mipstatus);
  ASSERT_EQ(mipstatus, 6);
  std::vector<double> xmip(5);
  ASSERT_EQ(TRNSgetmipsol(o, xmip.data(), nullptr), 0);

  int taken = -1;
  ASSERT_EQ(slp_mip_return(p, &L, &taken), 0);
  EXPECT_EQ(taken, 1);
  TRNSprob c = slp_mip_fixed_copy(p);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(solved_on, c);
  EXPECT_EQ(solved_flags, "ld");
  EXPECT_EQ(slp_ia(p, FN_HAVESOLUTION), 1);
  std::string seq;
  for (auto &j : journal) seq += j + ";";
  EXPECT_EQ(seq, "save 1;report 1101;fetch 2;");
  /* the copy: its name, entities fixed at the MIP solution, an LP solved */
  std::string name;
  ASSERT_EQ(slp_counted_TRNSgetprobname(p, c, &name), 0);
  EXPECT_EQ(name, L.secname);
  std::vector<double> lb(5), ub(5), x(5), dual(2);
  TRNSgetlb(c, lb.data(), 0, 4);
  TRNSgetub(c, ub.data(), 0, 4);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(lb[(size_t)j], std::round(xmip[(size_t)j]));
    EXPECT_EQ(ub[(size_t)j], lb[(size_t)j]);
  }
  ASSERT_EQ(TRNSgetlpsol(c, x.data(), nullptr, dual.data(), nullptr), 0);
  EXPECT_NEAR(record().objective, cbc, 1e-7);
  EXPECT_EQ(record().lpstatus, 1);
  double obj = 0;
  TRNSgetdblattrib(c, FN_O_LPOBJ, &obj);
  EXPECT_NEAR(obj, cbc, 1e-7);
  /* the fixed LP by clp: objective and the dual of the row holding y
   * (the other row holds only fixed columns, its dual is not unique) */
  std::string fixed = dir + "/fixed.mps";
  ASSERT_EQ(TRNSwriteprob(c, fixed.c_str(), ""), 0);
  double clpobj = NAN;
  auto duals = clp_row_duals(fixed, dir + "/fixed.sol", &clpobj);
  EXPECT_NEAR(clpobj, cbc, 1e-7);
  ASSERT_EQ(duals.count("r2"), 1u);
  EXPECT_NEAR(dual[1], duals["r2"], 1e-9);
  EXPECT_NEAR(x[4], 1 + 0.5 * xmip[0], 1e-9);
}

TEST_F(FinishMipReturnTest, EachReturnReplacesTheCopyAndTheEndRemovesIt) {
  ASSERT_EQ(TRNSmipoptimize(o, ""), 0);
  int taken = 0;
  slp_ic(p, FN_DEBUG) = 1;
  ASSERT_EQ(slp_mip_return(p, &L, &taken), 0);
  EXPECT_EQ(said("Return from xo__global MIP status="), 1) << messages();
  TRNSprob first = slp_mip_fixed_copy(p);
  ASSERT_NE(first, nullptr);
  std::string solfile = L.secname + ".sol";
  std::ofstream(solfile) << "x\n";
  ASSERT_EQ(slp_mip_return(p, &L, &taken), 0);
  struct stat st;
  EXPECT_NE(stat(solfile.c_str(), &st), 0);   /* removed with the old copy */
  EXPECT_NE(slp_mip_fixed_copy(p), nullptr);
  EXPECT_EQ(p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0], slp_mip_fixed_copy(p));
  ASSERT_EQ(slp_remove_fixed_copy(p), 0);
  EXPECT_EQ(slp_mip_fixed_copy(p), nullptr);
  EXPECT_EQ(p->ptrattr[TSLP_MIPPROBLEM - SLP_PA0], nullptr);
  EXPECT_EQ(slp_remove_fixed_copy(p), 0);   /* nothing left to remove */
  /* a copy left behind goes with its problem */
  ASSERT_EQ(slp_mip_return(p, &L, &taken), 0);
  EXPECT_NE(slp_mip_fixed_copy(p), nullptr);
}

/* No integer solution (the root only), an iteration not solved to
 * optimality, the return switched off: no copy, the main problem's
 * solution stays. */
TEST_F(FinishMipReturnTest, NoCopyWithoutAnIntegerSolutionOrWhenOff) {
  struct Case { const char *name; const char *mipflags; int lpstatus, algbit, state; } cases[] = {
      {"root relaxation only", "l", 1, 0x200, 0},
      {"iteration not optimal", "", 2, 0x200, 0},
      {"strategy off", "", 1, 0, 0},
      {"return off by the state", "", 1, 0x200, 0x40000},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(TRNSmipoptimize(o, k.mipflags), 0);
    record().lpstatus = k.lpstatus;
    slp_ic(p, FN_MIPALGORITHM) = k.algbit;
    slp_ia(p, FN_STATE) = k.state;
    journal.clear();
    int taken = -1;
    ASSERT_EQ(slp_mip_return(p, &L, &taken), 0);
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(slp_mip_fixed_copy(p), nullptr);
    EXPECT_TRUE(journal.empty());
  }
}
