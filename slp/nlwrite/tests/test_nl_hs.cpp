/* The Hock-Schittkowski table problems written as .nl files and read by
 * the AMPL solver library: the same counts and kinds, bounds and starting
 * point; its function values equal the SLP evaluator's and its gradients
 * the exact ones of the problems' C++ code, at random points. */
#include "test_paths.h"
#include "nl_fixture.h"
#include "nlwrite.h"
#include "nlcheck.h"
#include "hs_funcs.h"

#include <cmath>
#include <random>

namespace {

// The tolerance is absolute up to a magnitude of 1 and relative above it: 1e-9 for a wanted 0.25,
// 1.6e-8 for 16. A NaN on either side compares false and so fails.
bool near(double got, double want) {
  return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want));
}

// The parameter is an index into hs_problems.
class NlWriteHs : public NlFixture, public ::testing::WithParamInterface<int> {};

TEST_P(NlWriteHs, LibraryReadsCountsValuesAndGradients) {
  const hs_problem &pb = hs_problems[GetParam()];
  build_hs(pb);
  std::string file = path("hs.nl");
  ASSERT_EQ(0, slp_write_nl_file(p, file.c_str(), "g")) << log;
  nlc_info in{};
  ASSERT_EQ(0, nlc_open(file.c_str(), &in)) << pb.name;
  int nl = 0, eqns = 0;
  // Counts the rows that carry a formula and the equality rows, the figures the file's header must
  // reproduce.
  for (int i = 0; i < pb.m; ++i) nl += pb.rows[i].nl != nullptr, eqns += pb.rows[i].type == 'E';
  EXPECT_EQ(pb.n, in.vars);
  EXPECT_EQ(pb.m, in.cons);
  EXPECT_EQ(1, in.objs);
  EXPECT_EQ(nl, in.nl_cons);
  EXPECT_EQ(1, in.nl_objs);
  EXPECT_EQ(eqns, in.eqns);
  EXPECT_EQ(0, in.ranges);
  // One sum covers the five integer counts, since counts cannot cancel one another.
  EXPECT_EQ(0, in.bin + in.intg + in.nlv_both_int + in.nlv_cons_int + in.nlv_objs_int);
  EXPECT_EQ(0, in.maximise);

  std::vector<std::string> map = nl_lines(file + ".nmap");
  // Two count lines, then one line for each row and variable. The helpers objf and objrow must not
  // appear, because the writer folds them into the objective.
  ASSERT_EQ((size_t)(2 + pb.m + pb.n), map.size());
  EXPECT_EQ(std::to_string(pb.m), map[0]);
  EXPECT_EQ(std::to_string(pb.n), map[1]);
  // The writer may reorder rows and variables, so vp and cp turn table indices into file
  // positions. Each is asserted to be found before it serves as an index.
  std::vector<int> vp((size_t)pb.n), cp((size_t)pb.m);
  for (int j = 0; j < pb.n; ++j) {
    vp[(size_t)j] = nl_map_position(map, true, "x" + std::to_string(j + 1));
    ASSERT_GE(vp[(size_t)j], 0) << pb.name << " x" << j + 1;
  }
  for (int i = 0; i < pb.m; ++i) {
    cp[(size_t)i] = nl_map_position(map, false, "c" + std::to_string(i + 1));
    ASSERT_GE(cp[(size_t)i], 0) << pb.name << " c" << i + 1;
  }

  // The extra element keeps the row arrays from being empty when a problem has no rows.
  std::vector<double> lv((size_t)pb.n), uv((size_t)pb.n), lc((size_t)pb.m + 1),
      uc((size_t)pb.m + 1), x0((size_t)pb.n);
  nlc_bounds(lv.data(), uv.data(), lc.data(), uc.data());
  nlc_start(x0.data());
  for (int j = 0; j < pb.n; ++j) {
    size_t k = (size_t)vp[(size_t)j];
    // Table bounds at or beyond HS_INF must come back as true infinities; finite ones must survive
    // the text file exactly.
    EXPECT_EQ(pb.lb[j] <= -HS_INF ? -INFINITY : pb.lb[j], lv[k]) << pb.name << " x" << j + 1;
    EXPECT_EQ(pb.ub[j] >= HS_INF ? INFINITY : pb.ub[j], uv[k]) << pb.name << " x" << j + 1;
    EXPECT_EQ(pb.x0[j], x0[k]) << pb.name << " x" << j + 1;
  }
  for (int i = 0; i < pb.m; ++i) {
    size_t k = (size_t)cp[(size_t)i];
    char t = pb.rows[i].type;
    // A row of type L has no lower side and G no upper one; type E gets rhs on both, so rhs 40
    // reads back as 40 and 40.
    EXPECT_EQ(t == 'L' ? -INFINITY : pb.rows[i].rhs, lc[k]) << pb.name << " c" << i + 1;
    EXPECT_EQ(t == 'G' ? INFINITY : pb.rows[i].rhs, uc[k]) << pb.name << " c" << i + 1;
  }

  const hs_funcs *fn = hs_funcs_find(pb.name);
  // The seed depends only on the problem's index, so a failing point comes back on each run with
  // the same library.
  std::mt19937 rng(1234u + (unsigned)GetParam());
  std::uniform_real_distribution<double> step(-0.5, 0.5);
  for (int trial = 0; trial < 3; ++trial) {
    double x[HS_MAXN], nx[HS_MAXN] = {}, f = 0, g[HS_MAXM] = {};
    for (int j = 0; j < pb.n; ++j) {
      // Clamps the shifted start into the bounds: a start of 1 on a lower bound of 1 with step
      // -0.3 stays 1.
      x[j] = std::min(pb.ub[j], std::max(pb.lb[j], pb.x0[j] + step(rng)));
      // The same point in two orders: x by table column for our evaluators, nx by file position
      // for the library.
      nx[vp[(size_t)j]] = x[j];
    }
    evaluate_hs(pb, x, &f, g);
    double af = 0;
    std::vector<double> ag((size_t)pb.n), ac((size_t)pb.m + 1), aj((size_t)(pb.m * pb.n) + 1);
    ASSERT_EQ(0, nlc_eval(nx, &af, ag.data(), ac.data(), aj.data())) << pb.name;
    EXPECT_TRUE(near(af, f)) << pb.name << " objective " << af << " vs " << f;
    for (int i = 0; i < pb.m; ++i)
      EXPECT_TRUE(near(ac[(size_t)cp[(size_t)i]], g[i]))
          << pb.name << " c" << i + 1 << " " << ac[(size_t)cp[(size_t)i]] << " vs " << g[i];
    // Problems without C++ functions are still checked for values, but not for gradients.
    if (!fn) continue;
    hs_d2 F, Gr[HS_MAXM];
    hs_funcs_eval(fn, pb.n, x, &F, Gr, pb.m);
    for (int j = 0; j < pb.n; ++j) {
      size_t k = (size_t)vp[(size_t)j];
      EXPECT_TRUE(near(ag[k], F.g[j])) << pb.name << " df/dx" << j + 1 << " " << ag[k] << " vs "
                                       << F.g[j];
      for (int i = 0; i < pb.m; ++i) {
        // The Jacobian is dense and stored row by row in file positions: with 4 variables, row
        // position 1 and variable position 2 give element 6.
        double a = aj[(size_t)cp[(size_t)i] * (size_t)pb.n + k];
        EXPECT_TRUE(near(a, Gr[i].g[j]))
            << pb.name << " dc" << i + 1 << "/dx" << j + 1 << " " << a << " vs " << Gr[i].g[j];
      }
    }
  }
  nlc_close();
}

std::string hs_name(const ::testing::TestParamInfo<int> &info) {
  // The problem's name becomes the test's suffix, so names must be unique and limited to
  // characters the test library accepts.
  return hs_problems[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Hs, NlWriteHs, ::testing::Range(0, hs_problem_count), hs_name);

}  // namespace

namespace {

class NlWriteConstructed : public NlFixture {};

/* A constructed problem is written as its linearization: every optimizer
 * row and column, no formula terms, with the warning. */
TEST_F(NlWriteConstructed, WritesTheLinearizationWithTheWarning) {
  const hs_problem *pb = hs_find("HS071");
  ASSERT_TRUE(pb);
  build_hs(*pb);
  ASSERT_EQ(0, TSLPconstruct(p)) << log;
  // Read after TSLPconstruct, because the file must match the optimizer problem as it stands then,
  // not the table's sizes.
  int rows = 0, cols = 0;
  ASSERT_EQ(0, TRNSgetintattrib(o, TRNS_ROWS, &rows));
  ASSERT_EQ(0, TRNSgetintattrib(o, TRNS_COLS, &cols));
  std::string file = path("lin.nl");
  char err[512] = "";
  int rc = slp_write_nl_file(p, file.c_str(), "g");
  // Fetched before the assertion on rc so that a failed write reports the optimizer's text.
  TRNSgetlasterror(o, err, sizeof err);
  ASSERT_EQ(0, rc) << err;
  EXPECT_NE(std::string::npos, log.find("Warning: problem is in construct phase, the resulting "
                                        ".nl file represents the linearization"))
      << log;
  nlc_info in{};
  ASSERT_EQ(0, nlc_open(file.c_str(), &in));
  EXPECT_EQ(cols, in.vars);
  EXPECT_EQ(rows, in.cons);
  EXPECT_EQ(0, in.nl_cons);
  EXPECT_EQ(0, in.nl_objs);
  nlc_close();
}

/* The command-line tool prints the counts and, for a point on its
 * input, the values and gradients. */
TEST_F(NlWriteConstructed, ToolPrintsCountsAndValues) {
  const hs_problem *pb = hs_find("HS071");
  ASSERT_TRUE(pb);
  build_hs(*pb);
  std::string file = path("hs071.nl");
  ASSERT_EQ(0, slp_write_nl_file(p, file.c_str(), "gn")) << log;
  // The point goes to the tool's standard input, in file order.
  std::string cmd = std::string("echo 1 5 5 1 | ") + NLCHECK_TOOL + " " + file;
  FILE *out = popen(cmd.c_str(), "r");
  ASSERT_TRUE(out);
  std::string text;
  char buf[512];
  while (fgets(buf, sizeof buf, out)) text += buf;
  // A pipeline's exit status is that of its last command, so this checks the tool and not echo.
  EXPECT_EQ(0, pclose(out));
  EXPECT_NE(std::string::npos, text.find("vars 4 constraints 2 objectives 1 ranges 0 eqns 1\n"))
      << text;
  // For HS071 at (1, 5, 5, 1) the objective x1 x4 (x1 + x2 + x3) + x3 is 11 + 5 = 16.
  EXPECT_NE(std::string::npos, text.find("objval 16\n")) << text;
  EXPECT_NE(std::string::npos, text.find("objgrd 12 1 2 11\n")) << text;
  // The product of the variables is 25 and the sum of their squares 1 + 25 + 25 + 1 = 52.
  EXPECT_NE(std::string::npos, text.find("conval 25 52\n")) << text;
}

}  // namespace
