/* The .nl writer on small problems: the three mended faults (a
 * coefficient's own column is nonlinear, the objective-only block of the
 * variable order, LOG as the base-10 logarithm), the name map's layout,
 * the header, r and b lines, flags and file names, the refusals,
 * quadratic parts, and the reformulated global entities. The AMPL solver
 * library reads every file written. */
#include "nl_small.h"
#include "nlwrite.h"
#include "nlcheck.h"

#include <cmath>

namespace {



const double INF = 1e20;

class NlWrite : public NlFixture {
 protected:
  void load(const nl_small &s) { nl_load(*this, o, &p, &log, s); }
  void coef(int row, int col, const char *text) {
    ASSERT_EQ(0, TSLPchgccoef(p, row, col, nullptr, text)) << text;
  }
  int equals() {
    int eq = -1;
    EXPECT_EQ(0, TSLPgetintattrib(p, TSLP_EQUALSCOLUMN, &eq));
    return eq;
  }
  /* writes with the flags and reads the file back through the library */
  void write_read(const std::string &file, const char *flags, nlc_info *in) {
    ASSERT_EQ(0, slp_write_nl_file(p, file.c_str(), flags)) << log;
    ASSERT_EQ(0, nlc_open(file.c_str(), in)) << file;
  }
  /* the point x (by column name) at the file's positions */
  std::vector<double> at(const std::vector<std::string> &map,
                         const std::vector<std::pair<std::string, double>> &x, int n) {
    std::vector<double> v((size_t)n, 0.0);
    for (const auto &e : x) {
      int k = nl_map_position(map, true, e.first);
      EXPECT_GE(k, 0) << e.first;
      if (k >= 0) v[(size_t)k] = e.second;
    }
    return v;
  }
  void TearDown() override {
    nlc_close();
    NlFixture::TearDown();
  }
};

int count_lines(const std::vector<std::string> &lines, const std::string &text) {
  int n = 0;
  for (const std::string &l : lines) n += l == text;
  return n;
}

/* x2 multiplies the formula x1 ^ 2 in row c1 and appears nowhere else:
 * the file holds it inside a nonlinear expression, so it is a nonlinear
 * variable, and its derivative is the formula's value. */
TEST_F(NlWrite, CoefficientColumnIsNonlinear) {
  load({{"x1", "x2", "x3"}, {"c1"}, {-10, -10, -10}, {10, 10, 10}, {1, 1, 1}, "G", {1}, {},
        {{0, 2, 1.0}}});
  coef(0, 1, "x1 ^ 2");
  nlc_info in{};
  std::string file = path("p.nl");
  write_read(file, "g", &in);
  EXPECT_EQ(2, in.nlv_cons);
  EXPECT_EQ(1, in.nl_cons);
  std::vector<std::string> map = nl_lines(file + ".nmap");
  std::vector<double> x = at(map, {{"x1", 1.5}, {"x2", -2}, {"x3", 0.25}}, 3);
  double f = 0, g[3], c[1], J[3];
  ASSERT_EQ(0, nlc_eval(x.data(), &f, g, c, J));
  EXPECT_DOUBLE_EQ(0.25 - 2 * 2.25, c[0]);
  EXPECT_DOUBLE_EQ(2 * 1.5 * -2, J[nl_map_position(map, true, "x1")]);
  EXPECT_DOUBLE_EQ(2.25, J[nl_map_position(map, true, "x2")]);
  EXPECT_DOUBLE_EQ(1, J[nl_map_position(map, true, "x3")]);
}

/* x1 is nonlinear in the constraint only, x2 and the integer x3 in the
 * objective only: the objective-only block follows the constraint-only
 * block, so the first nlvo variables (the header's count) must cover
 * both, with x3 as the discrete one of its block. */
TEST_F(NlWrite, ObjectiveOnlyBlockFollowsConstraintOnlyBlock) {
  load({{"x1", "x2", "x3", "x4", "objf"}, {"c1", "objrow"}, {-5, -5, -3, -5, -INF},
        {5, 5, 3, 5, INF}, {0, 0, 0, 0, 1}, "LE", {4, 0}, {},
        {{0, 3, 1.0}, {1, 4, 1.0}}, {}, {}, {{2, 'I'}}});
  int eq = equals();
  coef(0, eq, "x1 ^ 2");
  coef(1, eq, "0 - ( x2 ^ 2 + x3 ^ 3 )");
  nlc_info in{};
  std::string file = path("p.nl");
  write_read(file, "g", &in);
  EXPECT_EQ(4, in.vars);
  EXPECT_EQ(1, in.cons);
  EXPECT_EQ(1, in.nlv_cons);
  EXPECT_EQ(3, in.nlv_objs);
  EXPECT_EQ(0, in.nlv_both);
  EXPECT_EQ(1, in.nlv_objs_int);
  EXPECT_EQ(0, in.intg);
  std::vector<std::string> map = nl_lines(file + ".nmap");
  EXPECT_EQ(0, nl_map_position(map, true, "x1"));
  EXPECT_EQ(1, nl_map_position(map, true, "x2"));
  EXPECT_EQ(2, nl_map_position(map, true, "x3"));
  EXPECT_EQ(3, nl_map_position(map, true, "x4"));
  std::vector<double> x = {1.5, -0.5, 2, 0.75};
  double f = 0, g[4], c[1], J[4];
  ASSERT_EQ(0, nlc_eval(x.data(), &f, g, c, J));
  EXPECT_DOUBLE_EQ(0.25 + 8, f);
  EXPECT_DOUBLE_EQ(0, g[0]);
  EXPECT_DOUBLE_EQ(-1, g[1]);
  EXPECT_DOUBLE_EQ(12, g[2]);
  EXPECT_DOUBLE_EQ(0, g[3]);
  EXPECT_DOUBLE_EQ(2.25 + 0.75, c[0]);
  EXPECT_DOUBLE_EQ(3, J[0]);
}

/* LOG is the base-10 logarithm in this library, like LOG10; LN is the
 * natural one. */
TEST_F(NlWrite, LogIsBaseTen) {
  load({{"x1", "x2", "x3", "objf"}, {"objrow"}, {0.5, 0.5, 0.5, -INF}, {5, 5, 5, INF},
        {0, 0, 0, 1}, "E", {0}, {}, {{0, 3, 1.0}}});
  coef(0, equals(), "0 - ( LOG ( x1 ) + LN ( x2 ) + LOG10 ( x3 ) )");
  nlc_info in{};
  std::string file = path("p.nl");
  write_read(file, "gn", &in);
  std::vector<std::string> lines = nl_lines(file);
  EXPECT_EQ(2, count_lines(lines, "o42"));
  EXPECT_EQ(1, count_lines(lines, "o43"));
  double x[3] = {2, 3, 4}, f = 0, g[3];
  ASSERT_EQ(0, nlc_eval(x, &f, g, nullptr, nullptr));
  EXPECT_NEAR(std::log10(2.0) + std::log(3.0) + std::log10(4.0), f, 1e-14);
  EXPECT_NEAR(1 / (2 * std::log(10.0)), g[0], 1e-14);
  EXPECT_NEAR(1 / 3.0, g[1], 1e-14);
}

/* A linear row before a nonlinear one and a linear column before
 * nonlinear ones: the name map lists the counts, then the constraints and
 * the variables in their .nl positions. */
TEST_F(NlWrite, NameMapLayoutAndHeader) {
  load({{"y", "x1", "x2"}, {"r_lin", "r_nl"}, {0, -INF, 2}, {INF, INF, 2}, {1, 0, 0}, "LG",
        {5, 1}, {}, {{0, 1, 1.0}, {0, 2, 1.0}}});
  coef(1, equals(), "x1 * x2");
  std::string file = path("p.nl");
  ASSERT_EQ(0, slp_write_nl_file(p, file.c_str(), "g")) << log;
  std::vector<std::string> map = nl_lines(file + ".nmap");
  EXPECT_EQ((std::vector<std::string>{"2", "3", "r_nl", "r_lin", "x1", "x2", "y"}), map);
  std::vector<std::string> nl = nl_lines(file);
  ASSERT_GE(nl.size(), 10u);
  EXPECT_EQ("g3 1 1 0            \t# Problem \"small\", standard header", nl[0]);
  EXPECT_EQ("3 2 1 0 0    \t\t# vars, constraints, objectives, ranges, eqns", nl[1]);
  EXPECT_EQ("1 0               \t# nonlinear constraints, objectives", nl[2]);
  EXPECT_EQ("2 0 0          \t\t# nonlinear vars in constraints, objectives, both", nl[4]);
  EXPECT_EQ("4 1               \t# nonzeros in Jacobian, gradients", nl[7]);
  /* the bounds of x1 (free), x2 (fixed at 2), y (from 0) in position
   * order; the rows: r_nl (>= 1) first, then r_lin (<= 5) */
  size_t b = 0, r = 0;
  for (size_t k = 0; k < nl.size(); ++k) {
    if (nl[k] == "b") b = k;
    if (nl[k] == "r") r = k;
  }
  ASSERT_TRUE(b && r);
  EXPECT_EQ((std::vector<std::string>{"3", "4 2", "2 0"}),
            std::vector<std::string>(nl.begin() + (long)b + 1, nl.begin() + (long)b + 4));
  EXPECT_EQ((std::vector<std::string>{"2 1", "1 5"}),
            std::vector<std::string>(nl.begin() + (long)r + 1, nl.begin() + (long)r + 3));
  nlc_info in{};
  ASSERT_EQ(0, nlc_open(file.c_str(), &in));
  double x[3] = {1.5, 2, 7}, f = 0, g[3], c[2], J[6];
  ASSERT_EQ(0, nlc_eval(x, &f, g, c, J));
  EXPECT_DOUBLE_EQ(7, f);
  EXPECT_DOUBLE_EQ(3, c[0]);
  EXPECT_DOUBLE_EQ(3.5, c[1]);
}

/* Row kinds and the free-row flag: a range row (rhs 10, range 4), an
 * equality, a free row; with f the free row is left out. A maximisation
 * writes sense 1. */
TEST_F(NlWrite, RowKindsFreeRowsAndSense) {
  nl_small s{{"x1", "x2"}, {"rng", "eqn", "free"}, {-INF, 0}, {INF, INF}, {1, 2}, "REN",
             {10, 3, 0}, {4, 0, 0}, {{0, 0, 1.0}, {1, 1, 1.0}, {2, 0, 1.0}, {2, 1, 1.0}}};
  load(s);
  ASSERT_EQ(0, TRNSchgobjsense(o, -1));
  nlc_info in{};
  std::string all = path("all.nl"), part = path("part.nl");
  write_read(all, "g", &in);
  EXPECT_EQ(3, in.cons);
  EXPECT_EQ(1, in.ranges);
  EXPECT_EQ(1, in.eqns);
  EXPECT_EQ(1, in.maximise);
  double lc[3], uc[3];
  nlc_bounds(nullptr, nullptr, lc, uc);
  EXPECT_EQ(6, lc[0]);
  EXPECT_EQ(10, uc[0]);
  EXPECT_EQ(3, lc[1]);
  EXPECT_EQ(3, uc[1]);
  EXPECT_EQ(-INFINITY, lc[2]);
  EXPECT_EQ(INFINITY, uc[2]);
  write_read(part, "fg", &in);
  EXPECT_EQ(2, in.cons);
  EXPECT_EQ((std::vector<std::string>{"2", "2", "rng", "eqn", "x1", "x2"}),
            nl_lines(part + ".nmap"));
}

/* Flags and file names: G as g, n without a map, an extension kept, a
 * name without one gets ".nl" while the map is the name as given plus
 * ".nmap". */
TEST_F(NlWrite, FlagsAndFileNames) {
  load({{"x"}, {"c"}, {0}, {1}, {1}, "L", {1}, {}, {{0, 0, 1.0}}});
  std::string plain = path("plain"), ext = path("file.txt"), nomap = path("nomap.nl");
  ASSERT_EQ(0, slp_write_nl_file(p, plain.c_str(), "G"));
  EXPECT_TRUE(nl_exists(plain + ".nl"));
  EXPECT_TRUE(nl_exists(plain + ".nmap"));
  ASSERT_EQ(0, slp_write_nl_file(p, ext.c_str(), "g"));
  EXPECT_TRUE(nl_exists(ext));
  EXPECT_TRUE(nl_exists(ext + ".nmap"));
  ASSERT_EQ(0, slp_write_nl_file(p, nomap.c_str(), "gng"));
  EXPECT_TRUE(nl_exists(nomap));
  EXPECT_FALSE(nl_exists(nomap + ".nmap"));
  nlc_info in{};
  EXPECT_EQ(0, nlc_open((plain + ".nl").c_str(), &in));
  EXPECT_EQ("g3 1 1 0            \t# Problem \"small\", standard header", nl_lines(ext)[0]);
}

/* The refusals print their message, write nothing and return 0. */
TEST_F(NlWrite, RefusalsPrintTheirMessageAndReturnZero) {
  struct {
    const char *what, *flags, *formula, *message;
    bool columns;
  } cases[] = {
      {"unknown flag", "gx", nullptr, "Error: unknown flag \"-x\"", true},
      {"no columns", "g", nullptr, "Error: problem has no variables", false},
      {"function without a .nl operator", "g", "SIGN ( x1 )",
       "Error: problem contains user functions or other features incompatible with writing a "
       ".nl file",
       true},
  };
  for (const auto &c : cases) {
    if (p) TSLPdestroyprob(p), p = nullptr;
    log.clear();
    if (c.columns)
      load({{"x1", "x2"}, {"c1"}, {0, 0}, {1, 1}, {1, 1}, "L", {1}, {}, {{0, 0, 1.0}}});
    else
      load({{}, {}, {}, {}, {}, "", {}, {}, {}});
    if (c.formula) coef(0, 1, c.formula);
    std::string file = path(std::string("refused") + std::to_string(&c - cases) + ".nl");
    EXPECT_EQ(0, slp_write_nl_file(p, file.c_str(), c.flags)) << c.what;
    EXPECT_NE(std::string::npos, log.find(c.message)) << c.what << ": " << log;
    EXPECT_FALSE(nl_exists(file)) << c.what;
    EXPECT_FALSE(nl_exists(file + ".nmap")) << c.what;
  }
}

/* Quadratic objective (loaded as 1/2 x'Qx) and a quadratic row, with a
 * formula beside the quadratic part of the row. */
TEST_F(NlWrite, QuadraticParts) {
  nl_small s{{"x1", "x2"}, {"q"}, {-INF, -INF}, {INF, INF}, {1, 0}, "L", {4}, {},
             {{0, 0, 1.0}}};
  s.qobj = {{0, 0, 2.0}, {0, 1, 1.0}, {1, 1, 4.0}};
  s.qrows = {{0, 0, 0, 1.0}, {0, 1, 1, 1.0}, {0, 0, 1, 0.5}};
  load(s);
  coef(0, equals(), "EXP ( x2 )");
  nlc_info in{};
  std::string file = path("q.nl");
  write_read(file, "g", &in);
  EXPECT_EQ(1, in.nl_cons);
  EXPECT_EQ(1, in.nl_objs);
  double x[2] = {0.5, -1.5}, f = 0, g[2], c[1], J[2];
  ASSERT_EQ(0, nlc_eval(x, &f, g, c, J));
  EXPECT_DOUBLE_EQ(0.5 + 0.25 - 0.75 + 2 * 2.25, f);
  EXPECT_DOUBLE_EQ(1 + 2 * 0.5 - 1.5, g[0]);
  EXPECT_DOUBLE_EQ(0.5 + 4 * -1.5, g[1]);
  EXPECT_NEAR(0.5 + 0.25 + 2.25 - 0.75 + std::exp(-1.5), c[0], 1e-14);
  EXPECT_NEAR(1 + 2 * 0.5 - 1.5, J[0], 1e-14);
  EXPECT_NEAR(2 * -1.5 + 0.5 + std::exp(-1.5), J[1], 1e-14);
}

/* A formula in prefix order: x - y * z, the unary minus, MIN with its
 * argument count and IF with its three operands. */
TEST_F(NlWrite, FormulaInPrefixOrder) {
  load({{"x", "y", "z"}, {"c1", "c2", "c3"}, {-5, -5, -5}, {5, 5, 5}, {0, 0, 0}, "LLL",
        {9, 9, 99}, {}, {}});
  int eq = equals();
  coef(0, eq, "x - y * z");
  coef(1, eq, "MIN ( x , y , z )");
  coef(2, eq, "IF ( x - 1 ) + GT ( x , y ) * 2 + NOT ( z ) * 4 + LE ( y , x ) * 8 + MAX ( z , y )");
  std::string file = path("f.nl");
  ASSERT_EQ(0, slp_write_nl_file(p, file.c_str(), "g")) << log;
  std::vector<std::string> nl = nl_lines(file);
  auto seg = [&](const std::string &head) {
    for (size_t k = 0; k < nl.size(); ++k)
      if (nl[k] == head) return std::vector<std::string>(nl.begin() + (long)k + 1, nl.begin() + (long)k + 6);
    return std::vector<std::string>();
  };
  EXPECT_EQ((std::vector<std::string>{"o1", "v0", "o2", "v1", "v2"}), seg("C0"));
  EXPECT_EQ((std::vector<std::string>{"o11", "3", "v0", "v1", "v2"}), seg("C1"));
  nlc_info in{};
  ASSERT_EQ(0, nlc_open(file.c_str(), &in));
  double x[3] = {1, 2, -3}, f, g[3], c[3], J[9];
  ASSERT_EQ(0, nlc_eval(x, &f, g, c, J));
  EXPECT_DOUBLE_EQ(7, c[0]);
  EXPECT_DOUBLE_EQ(-3, c[1]);
  /* the tests are numbers 1 or 0, as the library's evaluator gives them */
  const double points[][3] = {{1, 2, -3}, {3, -1, 0}, {-2, -2.5, 1.5}, {0.5, 0.25, 0}};
  for (const auto &pt : points) {
    for (int j = 0; j < 3; ++j)
      ASSERT_EQ(0, TSLPchgvar(p, j, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &pt[j],
                              nullptr, nullptr, nullptr, nullptr));
    double want = 0;
    ASSERT_EQ(0, TSLPevaluatecoef(p, 2, eq, &want));
    ASSERT_EQ(0, nlc_eval(pt, &f, g, c, J));
    EXPECT_DOUBLE_EQ(want, c[2]) << pt[0] << " " << pt[1] << " " << pt[2];
  }
}

/* The objective through a transfer row whose transfer column has cost 2
 * and coefficient -1 (objf = x1 ^ 2 + x2 - 3 + 0.5 x3), beside a direct
 * cost of x3 and an objective constant: the objective is 2 objf + x3 + 1. */
TEST_F(NlWrite, TransferRowWithItsFactor) {
  load({{"x1", "x2", "x3", "objf"}, {"c", "objrow"}, {-5, -5, -5, -INF}, {5, 5, 5, INF},
        {0, 0, 1, 2}, "LE", {10, 3}, {},
        {{0, 0, 1.0}, {0, 1, 1.0}, {1, 1, 1.0}, {1, 2, 0.5}, {1, 3, -1.0}}});
  int col = -1;
  double rhs = -1;  /* the objective constant is 1 */
  ASSERT_EQ(0, TRNSchgobj(o, 1, &col, &rhs));
  coef(1, equals(), "x1 ^ 2");
  nlc_info in{};
  std::string file = path("t.nl");
  write_read(file, "g", &in);
  EXPECT_EQ(3, in.vars);
  EXPECT_EQ(1, in.cons);
  double x[3] = {1.5, -2, 0.5}, f = 0, g[3], c[1], J[3];
  ASSERT_EQ(0, nlc_eval(x, &f, g, c, J));
  EXPECT_DOUBLE_EQ(2 * (2.25 - 2 - 3 + 0.25) + 0.5 + 1, f);
  EXPECT_DOUBLE_EQ(2 * 3, g[0]);
  EXPECT_DOUBLE_EQ(2, g[1]);
  EXPECT_DOUBLE_EQ(2 * 0.5 + 1, g[2]);
}

/* Linear integer columns: bounds 0 and 1 make a binary, -1 and 1 an
 * integer; binaries and then integers close the variable order. */
TEST_F(NlWrite, IntegerColumnsComeLast) {
  load({{"i1", "b1", "x", "b2"}, {"c"}, {-1, 0, 0, 0}, {1, 1, 9, 1}, {1, 1, 1, 1}, "L", {5}, {},
        {{0, 0, 1.0}, {0, 1, 1.0}, {0, 2, 1.0}, {0, 3, 1.0}}, {}, {}, {{0, 'I'}, {1, 'I'}, {3, 'B'}}});
  nlc_info in{};
  std::string file = path("i.nl");
  write_read(file, "g", &in);
  EXPECT_EQ(2, in.bin);
  EXPECT_EQ(1, in.intg);
  EXPECT_EQ((std::vector<std::string>{"1", "4", "c", "x", "b1", "b2", "i1"}),
            nl_lines(file + ".nmap"));
}

/* The formula terms of one row: five terms under the list operator 54
 * with its count, each a product with its column but the "=" column's;
 * two terms under the sum operator 0; one term without a wrapper. */
TEST_F(NlWrite, FormulaTermsOfARow) {
  load({{"x1", "x2", "x3", "x4", "x5"}, {"c1", "c2", "c3"}, {-5, -5, -5, -5, -5},
        {5, 5, 5, 5, 5}, {0, 0, 0, 0, 1}, "LLL", {9, 9, 9}, {}, {{0, 4, 1.0}}});
  int eq = equals();
  coef(0, 0, "x2");
  coef(0, 1, "x3");
  coef(0, 2, "x4 ^ 2");
  coef(0, 3, "x1 + 1");
  coef(0, eq, "x1 * x3");
  coef(1, 0, "x2");
  coef(1, eq, "x4");
  coef(2, 1, "x1");
  slp_nl_state s;
  ASSERT_EQ(0, slp_nl_build_order(p, s));
  slp_nl_build_opcode_map(s.nl_opcode_map);
  EXPECT_EQ(5, s.nl_row_terms[1]);
  auto terms = [&](int row, int count) {
    std::string name = path("terms" + std::to_string(row));
    FILE *f = fopen(name.c_str(), "w");
    EXPECT_TRUE(f);
    EXPECT_EQ(0, slp_nl_write_formula_terms(p, f, row, count, s.nl_opcode_map.data(),
                                            s.nl_var_index.data()));
    fclose(f);
    return nl_lines(name);
  };
  std::vector<std::string> five = terms(1, 5);
  ASSERT_GE(five.size(), 2u);
  EXPECT_EQ("o54", five[0]);
  EXPECT_EQ("5", five[1]);
  EXPECT_EQ(4, count_lines(five, "o2") - 1);  /* four products and x1 * x3 */
  EXPECT_EQ((std::vector<std::string>{"o0", "o2", "v0", "v1", "v3"}), terms(2, 2));
  EXPECT_EQ((std::vector<std::string>{"o2", "v1", "v0"}), terms(3, 1));
  /* the driver writes the same bodies */
  std::string file = path("t.nl");
  ASSERT_EQ(0, slp_write_nl_file(p, file.c_str(), "gn")) << log;
  std::vector<std::string> nl = nl_lines(file);
  size_t c0 = 0;
  for (size_t k = 0; k < nl.size(); ++k)
    if (nl[k] == "C0") c0 = k;
  ASSERT_TRUE(c0);
  EXPECT_EQ(five, std::vector<std::string>(nl.begin() + (long)c0 + 1,
                                           nl.begin() + (long)(c0 + 1 + five.size())));
  nlc_info in{};
  ASSERT_EQ(0, nlc_open(file.c_str(), &in));
  double x[5] = {0.5, -1, 2, 1.5, 3}, f, g[5], c[3], J[15];
  ASSERT_EQ(0, nlc_eval(x, &f, g, c, J));
  /* positions follow the columns here: all nonlinear in constraints but x5 */
  EXPECT_DOUBLE_EQ(0.5 * -1 + -1 * 2 + 2 * 2.25 + 1.5 * 1.5 + 0.5 * 2 + 3, c[0]);
}

/* A file that cannot be created: message 12008, result 32. */
TEST_F(NlWrite, UnwritableFile) {
  load({{"x"}, {"c"}, {0}, {1}, {1}, "L", {1}, {}, {{0, 0, 1.0}}});
  std::string file = path("missing/dir/p.nl");
  EXPECT_EQ(32, slp_write_nl_file(p, file.c_str(), "g"));
  EXPECT_NE(std::string::npos, log.find("cannot open file")) << log;
}

}  // namespace
