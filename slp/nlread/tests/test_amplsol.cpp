/* test_amplsol.cpp: the AMPL solution file and its name map: written in
 * the .nl order, read back by name or in order, the refusals of both
 * commands, and the augmentation predicates. The .nl writer's map routine
 * is replaced by a test stand-in (the written rows and columns of a
 * problem without global entities). */
#include "nl_fixture.h"
#include "trns_revise.h"
#include "../../coef/coef.h"
#include "../../augment/augment.h"

#include <cstdio>
#include <fstream>
#include <sstream>

extern "C" {
int slptcl_writeamplsol(TSLPprob, int, char **);
int slptcl_readamplsol(TSLPprob, int, char **);
}

namespace {

std::string slurp(const std::string &f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/* the lines after the message block */
std::string body(const std::string &sol) {
  size_t k = sol.find("\n\n");
  return k == std::string::npos ? sol : sol.substr(k + 2);
}

class AmplSolTest : public NlTest {
 protected:
  void SetUp() override {
    NlTest::SetUp();
    slp_nlread_route.nl_prepare_maps = nl_stand_in_prepare_maps;
  }
  /* columns a, x, z (integer 0..5), y; rows r1: a + z <= 4, r2: a + x*y
   * (a formula) >= 1, r3 free; min a */
  void small() {
    const char types[] = "LGN";
    double rhs[] = {4, 1, 0}, obj[] = {1, 0, 0, 0}, lb[] = {0, 0, 0, 0}, ub[] = {10, 10, 5, 10};
    int start[] = {0, 3, 3, 5, 5}, idx[] = {0, 1, 2, 0, 2};
    double val[] = {1, 1, 1, 1, 1};
    char ent = 'I';
    int entcol = 2;
    ASSERT_EQ(TRNSloadglobal(o, "small", 4, 3, types, rhs, nullptr, obj, start, nullptr, idx, val,
                             lb, ub, 1, 0, &ent, &entcol, nullptr, nullptr, nullptr, nullptr,
                             nullptr), 0);
    ASSERT_EQ(TRNSaddnames(o, 2, "a\0x\0z\0y", 0, 3), 0);
    ASSERT_EQ(TRNSaddnames(o, 1, "r1\0r2\0r3", 0, 2), 0);
    int eq = iattr(TSLP_EQUALSCOLUMN);
    ASSERT_EQ(TSLPchgccoef(p, 1, eq, nullptr, "x * y"), 0);
  }
  /* puts a current solution in: values of the columns, duals of the rows */
  void solution(std::vector<double> x, std::vector<double> d) {
    ASSERT_EQ(slp_coef_load_solution(p, x.data(), d.data(), (int)x.size(), (int)d.size()), 0);
  }
  std::vector<double> values() {
    std::vector<double> x((size_t)cols());
    slp_getslpsol(p, x.data(), nullptr, nullptr, nullptr);
    return x;
  }
  std::vector<double> duals() {
    std::vector<double> d((size_t)rows());
    slp_getslpsol(p, nullptr, nullptr, d.data(), nullptr);
    return d;
  }
};

TEST_F(AmplSolTest, SlpAmplSolWritesInTheNlOrderWithItsMap) {
  small();
  solution({1.5, 2, 3, -0.25, 1}, {0.5, -2, 0});
  ASSERT_EQ(slp_writeamplsol(p, path("s.nl").c_str(), ""), 0) << messages();
  std::string sol = slurp(path("s.sol"));
  EXPECT_EQ(sol.find("  Solution found by the Tarnel-Optimizer "), 0u) << sol;
  EXPECT_NE(sol.find("\n  Date: Apr  4 2017\n  Time: "), std::string::npos);
  /* rows: r2 (a formula) first, then r1, then the free r3; columns: the
   * nonlinear x and y, the linear a, the integer z last */
  EXPECT_EQ(body(sol), "Options\n3\n0\n1\n0\n3\n3\n4\n4\n-2\n0.5\n0\n2\n-0.25\n1.5\n3\n");
  EXPECT_EQ(slurp(path("s.nmap")), "3\n4\nr2\nr1\nr3\nx\ny\na\nz\n");
}

TEST_F(AmplSolTest, SlpAmplSolFlagsLeaveOutFreeRowsDualsPrimalsAndTheMap) {
  small();
  solution({1.5, 2, 3, -0.25, 1}, {0.5, -2, 0});
  ASSERT_EQ(slp_writeamplsol(p, path("f").c_str(), "f"), 0) << messages();
  EXPECT_EQ(body(slurp(path("f.sol"))), "Options\n3\n0\n1\n0\n2\n2\n4\n4\n-2\n0.5\n2\n-0.25\n1.5\n3\n");
  EXPECT_EQ(slurp(path("f.nmap")), "2\n4\nr2\nr1\nx\ny\na\nz\n");
  ASSERT_EQ(slp_writeamplsol(p, path("d").c_str(), "d"), 0);
  EXPECT_EQ(body(slurp(path("d.sol"))), "Options\n3\n0\n1\n0\n3\n0\n4\n4\n2\n-0.25\n1.5\n3\n");
  EXPECT_EQ(slurp(path("d.nmap")), "0\n4\nx\ny\na\nz\n");
  ASSERT_EQ(slp_writeamplsol(p, path("pn").c_str(), "pn"), 0);
  EXPECT_EQ(body(slurp(path("pn.sol"))), "Options\n3\n0\n1\n0\n3\n3\n4\n0\n-2\n0.5\n0\n");
  EXPECT_FALSE(std::ifstream(path("pn.nmap")).good());
}

TEST_F(AmplSolTest, SlpAmplSolReadsBackByName) {
  small();
  solution({1.5, 2, 3, -0.25, 1}, {0.5, -2, 0});
  ASSERT_EQ(slp_writeamplsol(p, path("s").c_str(), ""), 0);
  solution({0, 0, 0, 0, 0}, {0, 0, 0});
  ASSERT_EQ(slp_readamplsol(p, path("s.sol").c_str(), ""), 0) << messages();
  /* the "=" column is past the 4 values: its preset is not loaded */
  EXPECT_EQ(values(), (std::vector<double>{1.5, 2, 3, -0.25, 0}));
  EXPECT_EQ(duals(), (std::vector<double>{0.5, -2, 0}));
  EXPECT_EQ(said("Warning"), 0) << messages();
}

TEST_F(AmplSolTest, SlpAmplSolReadsInOrderWithoutAMap) {
  small();
  solution({0, 0, 0, 0, 0}, {0, 0, 0});
  write("o.sol", "msg\n\nOptions\n3\n0\n1\n0\n3\n3\n4\n4\n7\n8\n9\n1\n2\n3\n4\nobjno 0 0\n");
  ASSERT_EQ(slp_readamplsol(p, path("o").c_str(), "n"), 0) << messages();
  EXPECT_EQ(values(), (std::vector<double>{1, 2, 3, 4, 0}));
  EXPECT_EQ(duals(), (std::vector<double>{7, 8, 9}));
  EXPECT_EQ(said("name map file missing"), 1);
}

TEST_F(AmplSolTest, SlpAmplSolTenMissesAreReportedTheRestCounted) {
  /* 13 columns c0..c12 and no row; the map names c12 last, and 12
   * unknown names before it */
  std::vector<double> obj(13, 0), lb(13, 0), ub(13, 10);
  std::vector<int> start(14, 0);
  ASSERT_EQ(TRNSloadlp(o, "wide", 13, 0, "", nullptr, nullptr, obj.data(), start.data(), nullptr,
                       nullptr, nullptr, lb.data(), ub.data()), 0);
  std::string names;
  for (int j = 0; j < 13; ++j) names += "c" + std::to_string(j) + '\0';
  ASSERT_EQ(TRNSaddnames(o, 2, names.data(), 0, 12), 0);
  std::string sol = "m\n\nOptions\n3\n0\n1\n0\n0\n0\n13\n13\n", map = "0\n13\n";
  for (int j = 0; j < 13; ++j) {
    sol += std::to_string(j + 1) + "\n";
    map += (j < 12 ? "unknown" + std::to_string(j) : std::string("c12")) + "\n";
  }
  write("u.sol", sol);
  write("u.nmap", map);
  ASSERT_EQ(slp_readamplsol(p, path("u").c_str(), ""), 0) << messages();
  EXPECT_EQ(said("does not have column named"), 10);
  EXPECT_EQ(said("2 warnings suppressed"), 1);
  std::vector<double> x((size_t)cols());
  slp_getslpsol(p, x.data(), nullptr, nullptr, nullptr);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_EQ(x[11], 12.0);
  EXPECT_EQ(x[12], 13.0);   /* c12 by name */
}

TEST_F(AmplSolTest, SlpAmplSolMissesAreReportedTenTimes) {
  small();
  /* 5 columns: names q0..q3 unknown, then "x" */
  solution({0, 0, 0, 0, 0}, {0, 0, 0});
  std::string sol = "m\n\nOptions\n3\n0\n1\n0\n3\n3\n5\n5\n";
  std::string map = "3\n5\nn1\nn2\nn3\nq0\nq1\nq2\nq3\nx\n";
  for (int k = 0; k < 8; ++k) sol += std::to_string(k + 1) + "\n";
  write("w.sol", sol);
  write("w.nmap", map);
  ASSERT_EQ(slp_readamplsol(p, path("w").c_str(), ""), 0) << messages();
  EXPECT_EQ(said("does not have row named"), 3);
  EXPECT_EQ(said("does not have column named"), 4);
  EXPECT_EQ(values(), (std::vector<double>{4, 8, 6, 7, 1}));   /* x by name: slot 1 */
}

struct bad_sol { const char *name; std::string sol; int rc; const char *message; };

TEST_F(AmplSolTest, SlpAmplSolMalformedFilesAreRefused) {
  small();
  const bad_sol cases[] = {
      {"empty", "", -2, "solution file invalid (no data)"},
      {"no empty line", "msg\n", -2, "solution file invalid (no data)"},
      {"other preamble", "m\n\nOpt\n", -3, "invalid solution file preamble, beginning with Opt"},
      {"no preamble", "m\n\nhello\n", -10, "\"Options\" preamble missing"},
      {"no count", "m\n\nOptions\n", -3, "invalid solution file beginning with Options"},
      {"option count", "m\n\nOptions\n7\n", -3, "between 3 and 6, read 7"},
      {"short options", "m\n\nOptions\n3\n0\n", -2, "premature end of solution file"},
      {"sizes", "m\n\nOptions\n3\n0\n1\n0\n3\nx\n", -10, "could not read size of problem"},
      {"too many rows", "m\n\nOptions\n3\n0\n1\n0\n9\n0\n0\n0\n", -3, "declares 9 rows but problem has 3"},
      {"missing dual", "m\n\nOptions\n3\n0\n1\n0\n3\n3\n0\n0\n1\n", -10, "could not read multiplier u_1"},
      {"missing value", "m\n\nOptions\n3\n0\n1\n0\n0\n0\n2\n2\n1\nz\n", -10, "could not read solution x_1"},
      {"status", "m\n\nOptions\n3\n0\n1\n0\n0\n0\n0\n0\nobjno 3\n", -3, "cannot read the solution status"},
      {"more duals", "m\n\nOptions\n3\n0\n1\n0\n1\n2\n0\n0\n1\n1\n", -10, "could not read size of problem"},
  };
  for (const bad_sol &c : cases) {
    msgs.clear();
    write("bad.sol", c.sol);
    EXPECT_EQ(slp_readamplsol(p, path("bad").c_str(), "n"), c.rc) << c.name << messages();
    EXPECT_EQ(said(c.message), 1) << c.name << messages();
  }
  msgs.clear();
  write("five.sol", "m\n\nOptions\n5\n0\n1\n0\n0\n0\n0\n0\nextra\n");
  EXPECT_EQ(slp_readamplsol(p, path("five").c_str(), "n"), 0) << messages();
}

TEST_F(AmplSolTest, SlpAmplSolRefusalsOfBothCommands) {
  small();
  EXPECT_EQ(slp_writeamplsol(p, path("x").c_str(), "q"), -3);
  EXPECT_EQ(said("Error: unknown flag \"-q\""), 1);
  EXPECT_EQ(slp_readamplsol(p, path("x").c_str(), "d"), -3);
  EXPECT_EQ(slp_writeamplsol(p, "", ""), -10);
  EXPECT_EQ(said("Error: No filename specified"), 1);
  EXPECT_EQ(slp_readamplsol(p, path("none").c_str(), ""), 32);
  EXPECT_EQ(said("cannot open file"), 1);
  slp_nlread_route.nl_prepare_maps = nullptr;
  EXPECT_EQ(slp_writeamplsol(p, path("x").c_str(), ""), 32);
}

TEST_F(AmplSolTest, SlpAmplSolConsoleCommandsReachTheFiles) {
  small();
  solution({1.5, 2, 3, -0.25, 1}, {0.5, -2, 0});
  std::string f = path("c.nl");
  char w0[] = "writeamplsol", w1[] = "-f";
  char *wv[] = {w0, w1, &f[0]};
  ASSERT_EQ(slptcl_writeamplsol(p, 3, wv), 0) << messages();
  EXPECT_EQ(slurp(path("c.nmap")), "2\n4\nr2\nr1\nx\ny\na\nz\n");
  solution({0, 0, 0, 0, 0}, {0, 0, 0});
  char r0[] = "readamplsol";
  char *rv[] = {r0, &f[0]};
  ASSERT_EQ(slptcl_readamplsol(p, 2, rv), 0) << messages();
  EXPECT_EQ(values(), (std::vector<double>{1.5, 2, 3, -0.25, 0}));
}

TEST_F(AmplSolTest, SlpAmplSolNoColumnsWritesNothing) {
  EXPECT_EQ(slp_writeamplsol(p, path("e").c_str(), ""), 0);
  EXPECT_EQ(said("Warning: problem has no variables, no file written"), 1);
  EXPECT_FALSE(std::ifstream(path("e.sol")).good());
}

TEST_F(AmplSolTest, SlpAmplSolFileNamesCutTheExtension) {
  EXPECT_EQ(slp_amplsol_name("a/b.nl", ".sol"), "a/b.sol");
  EXPECT_EQ(slp_amplsol_name("a.b/c", ".sol"), "a.b/c.sol");
  EXPECT_EQ(slp_amplsol_name("a.b\\c", ".nmap"), "a.b\\c.nmap");
  EXPECT_EQ(slp_amplsol_name("plain", ".nmap"), "plain.nmap");
}

TEST_F(AmplSolTest, SlpAmplSolAugmentationPredicates) {
  small();
  int eq = slp_ia(p, TSLP_EQUALSCOLUMN);
  EXPECT_TRUE(slp_column_is_augmentation(p, eq, 0, 0xffff));
  EXPECT_FALSE(slp_column_is_augmentation(p, 1, 0, 0xffff));
  EXPECT_TRUE(slp_column_is_augmentation(p, 1, 0x2, 0xffff));
  EXPECT_FALSE(slp_column_is_augmentation(p, 1, 0x100002, 0xffff));
  EXPECT_TRUE(slp_column_is_augmentation(p, 1, 0x100200, 0xffff));   /* a penalty delta */
  int out = -1;
  EXPECT_EQ(slp_row_is_augmentation_or_free(p, 1, 0, 0xff, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(slp_row_is_augmentation_or_free(p, 3, 0, 0xff, &out), 0);
  EXPECT_EQ(out, 1);   /* r3 is free */
  EXPECT_EQ(slp_row_is_augmentation_or_free(p, 3, 0x100000, 0xff, &out), 0);
  EXPECT_EQ(out, 0);   /* written as 'E' */
  EXPECT_EQ(slp_row_is_augmentation_or_free(p, 1, 0x4, 0xff, &out), 0);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(slp_row_is_augmentation_or_free(p, 1, 0x40004, 0xff, &out), 0);
  EXPECT_EQ(out, 0);
  slp_ia(p, TSLP_STATE) |= 1;
  EXPECT_FALSE(slp_column_is_augmentation(p, eq, 0x2, 0xffff));
  slp_ia(p, TSLP_STATE) &= ~1;
}

}  // namespace

/* The .nl writer's own order (slp/nlwrite) gives the same solution file
 * and name map as the order the other tests give by hand. */
TEST_F(AmplSolTest, TheNlWritersOrderGivesTheSameFiles) {
  small();
  solution({1.5, 2, 3, -0.25, 1}, {0.5, -2, 0});
  ASSERT_EQ(slp_writeamplsol(p, path("hand.nl").c_str(), ""), 0) << messages();
  slp_nlread_route.nl_prepare_maps = slp_nlread_default_routes().nl_prepare_maps;
  ASSERT_NE(slp_nlread_route.nl_prepare_maps, nullptr);
  ASSERT_EQ(slp_writeamplsol(p, path("own.nl").c_str(), ""), 0) << messages();
  EXPECT_EQ(body(slurp(path("own.sol"))), body(slurp(path("hand.sol"))));
  EXPECT_EQ(slurp(path("own.nmap")), slurp(path("hand.nmap")));
}

int slp_write_nl_file(TSLPprob p, const char *file, const char *flags);

namespace {

/* A problem with a semi-continuous column and an SOS1 set: the solution
 * file takes the .nl writer's places and names for the reformulation (its
 * name map equals the one the .nl writer writes), the reformulation's
 * binaries follow from the solution, and the file reads back. */
TEST_F(AmplSolTest, SemiContinuousAndSetEntitiesTakeTheNlWritersPlaces) {
  slp_nlread_route = slp_nlread_default_routes();
  /* columns a, s (semi-continuous, limit 2, up to 8), m1, m2 (an SOS1
   * set); r1: a + s + m1 + m2 <= 10, r2: a + s*m1 (a formula) >= 1 */
  const char types[] = "LG";
  double rhs[] = {10, 1}, obj[] = {1, 1, 1, 1}, lb[] = {0, 0, 0, 0}, ub[] = {10, 8, 5, 5};
  int start[] = {0, 2, 3, 4, 5}, idx[] = {0, 1, 0, 0, 0};
  double val[] = {1, 1, 1, 1, 1};
  char ent = 'S', settype = '1';
  int entcol = 1, setstart[] = {0, 2}, setcols[] = {2, 3};
  double limit = 2, ref[] = {1, 2};
  ASSERT_EQ(TRNSloadglobal(o, "ents", 4, 2, types, rhs, nullptr, obj, start, nullptr, idx, val,
                           lb, ub, 1, 1, &ent, &entcol, &limit, &settype, setstart, setcols, ref),
            0);
  ASSERT_EQ(TRNSaddnames(o, 2, "a\0s\0m1\0m2", 0, 3), 0);
  ASSERT_EQ(TRNSaddnames(o, 1, "r1\0r2", 0, 1), 0);
  ASSERT_EQ(TSLPchgccoef(p, 1, iattr(TSLP_EQUALSCOLUMN), nullptr, "s * m1"), 0);
  ASSERT_EQ(slp_write_nl_file(p, path("w.nl").c_str(), "g"), 0) << messages();
  std::vector<double> x = {1, 2.5, 0, 3, 1};
  solution(x, {0.5, -1});
  ASSERT_EQ(slp_writeamplsol(p, path("e.nl").c_str(), ""), 0) << messages();
  std::string map = slurp(path("e.nmap"));
  EXPECT_EQ(map, slurp(path("w.nl.nmap")));
  /* the values by the map's names */
  std::vector<std::string> names;
  std::vector<double> vals;
  {
    std::istringstream m(map), s(body(slurp(path("e.sol"))));
    std::string line;
    int M = 0, N = 0;
    m >> M >> N;
    std::getline(m, line);
    for (int i = 0; i < M + N; ++i) std::getline(m, line), names.push_back(line);
    for (int i = 0; i < 5; ++i) std::getline(s, line);   /* Options and its values */
    int counts[4];
    for (int &c : counts) s >> c;
    ASSERT_EQ(counts[0], M);
    ASSERT_EQ(counts[2], N);
    for (int i = 0; i < M + N; ++i) {
      double v = 0;
      s >> v;
      vals.push_back(v);
    }
  }
  auto value_of = [&](const std::string &n) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return vals[i];
    ADD_FAILURE() << "no " << n << " in the map";
    return -1.0;
  };
  EXPECT_EQ(value_of("s"), 2.5);
  EXPECT_EQ(value_of("supVarS_2"), 1.0);     /* s is on: above its tolerance */
  EXPECT_EQ(value_of("sos1_0_0"), 0.0);      /* m1 = 0 */
  EXPECT_EQ(value_of("sos1_0_1"), 1.0);      /* m2 = 3 */
  EXPECT_EQ(value_of("semi_0_S_0"), 0.0);    /* reformulation rows: dual 0 */
  EXPECT_EQ(value_of("sos1_0_sum"), 0.0);
  /* read back: more rows and variables than the problem has, each value
     of the problem's placed by its name, the reformulation's left out */
  solution({0, 0, 0, 0, 0}, {0, 0});
  ASSERT_EQ(slp_readamplsol(p, path("e").c_str(), ""), 0) << messages();
  EXPECT_EQ(values(), x);
  EXPECT_EQ(duals(), (std::vector<double>{0.5, -1}));
  EXPECT_EQ(said("does not have"), 0) << messages();
  EXPECT_EQ(said("map file with different sizes"), 1);
  /* in order, without the map, such a file cannot be placed */
  EXPECT_EQ(slp_readamplsol(p, path("e").c_str(), "n"), -3);
}


/* A partial-integer column: its three extra variables in the .nl writer's
 * places (the continuous part after the linear columns, the binary, the
 * integer part last), holding the split of the column's value. */
TEST_F(AmplSolTest, PartialIntegerColumnsSplitTheirValue) {
  slp_nlread_route = slp_nlread_default_routes();
  const char types[] = "LG";
  double rhs[] = {10, 1}, obj[] = {1, 1}, lb[] = {0, 0}, ub[] = {10, 8};
  int start[] = {0, 2, 3}, idx[] = {0, 1, 0};
  double val[] = {1, 1, 1};
  char ent = 'P';
  int entcol = 1;
  double limit = 3;
  ASSERT_EQ(TRNSloadglobal(o, "pint", 2, 2, types, rhs, nullptr, obj, start, nullptr, idx, val,
                           lb, ub, 1, 0, &ent, &entcol, &limit, nullptr, nullptr, nullptr,
                           nullptr),
            0);
  ASSERT_EQ(TRNSaddnames(o, 2, "a\0z", 0, 1), 0);
  ASSERT_EQ(TRNSaddnames(o, 1, "r1\0r2", 0, 1), 0);
  ASSERT_EQ(TSLPchgccoef(p, 1, iattr(TSLP_EQUALSCOLUMN), nullptr, "a * z"), 0);
  ASSERT_EQ(slp_write_nl_file(p, path("w.nl").c_str(), "g"), 0) << messages();
  solution({1, 2, 1}, {0, 0});
  ASSERT_EQ(slp_writeamplsol(p, path("e.nl").c_str(), "d"), 0) << messages();
  std::string map = slurp(path("e.nmap")), nlmap = slurp(path("w.nl.nmap"));
  /* without duals the map lists no rows: its variables against the
   * .nl writer's */
  std::istringstream m(map), sl(body(slurp(path("e.sol"))));
  std::string line;
  std::vector<std::string> names;
  std::getline(m, line), std::getline(m, line);
  while (std::getline(m, line)) names.push_back(line);
  for (int i = 0; i < 9; ++i) std::getline(sl, line);   /* Options block and counts */
  std::vector<double> vals;
  double v;
  while (sl >> v) vals.push_back(v);
  ASSERT_EQ(names.size(), vals.size());
  std::vector<std::string> want_names;
  {
    std::istringstream w(nlmap);
    int M = 0, N = 0;
    w >> M >> N;
    std::getline(w, line);
    for (int i = 0; i < M; ++i) std::getline(w, line);
    for (int i = 0; i < N; ++i) std::getline(w, line), want_names.push_back(line);
  }
  EXPECT_EQ(names, want_names);
  auto value_of = [&](const std::string &n) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return vals[i];
    ADD_FAILURE() << "no " << n;
    return -1.0;
  };
  EXPECT_EQ(value_of("z"), 2.0);
  EXPECT_EQ(value_of("supVarP_2"), 2.0);     /* below the limit 3: the integer part */
  EXPECT_EQ(value_of("supVarConP_2"), 0.0);
  EXPECT_EQ(value_of("supVarBinP_2"), 1.0);
  /* read back (written with duals: a map without rows does not match) */
  ASSERT_EQ(slp_writeamplsol(p, path("f.nl").c_str(), ""), 0) << messages();
  solution({0, 0, 0}, {0, 0});
  ASSERT_EQ(slp_readamplsol(p, path("f").c_str(), ""), 0) << messages();
  EXPECT_EQ(values(), (std::vector<double>{1, 2, 1}));
  EXPECT_EQ(said("does not have"), 0) << messages();
}

}  // namespace
