/*
 * The package auxpak (modules/auxpak/auxpak.vrl, compiled into the module
 * directory), used by models:
 * its trns_post expands or, and, not, exclusive or and implications (with
 * equality leaves, negated leaves and nested trees) into indicator rows
 * and binaries, and each model solves to the optimum that glpsol finds for
 * the same model written with explicit big-M rows, also when the problem
 * a savestate holds is restored by the library; a model that does not use
 * it still gets the package message.
 */
#include "test_paths.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "trnsfixture.h"

using namespace trnstest;

namespace {

class VltrnsAuxpak : public TrnsFileTest {
  protected:
    /* the module directory of the build, where auxpak.bim lies */
    void SetUp() override
    {
        TrnsFileTest::SetUp();
        TRNMsetdsopath(VORLA_DSO_DIR);
    }
    /* glpsol's optimum of a model text in LP format. */
    double glpsol(const std::string &lp)
    {
        std::string f = file("bigm.lp");
        write_file(f, lp.c_str());
        FILE *p = popen(("glpsol --lp '" + f + "' -o /dev/stdout 2>&1").c_str(), "r");
        if (!p)
            return NAN;
        std::string text;
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, n);
        pclose(p);
        const char *key = "Objective:  obj =";
        size_t at = text.find(key);
        return at == std::string::npos ? NAN : strtod(text.c_str() + at + strlen(key), nullptr);
    }
    gentest::Result solve(const std::string &logic)
    {
        return run(trnsmodel("uses \"auxpak\"\n" + std::string(k_decls) + logic +
                             "maximize(3*x + 2*y)\n"
                             "writeln(getprobstat, \" \", getobjval)\n"));
    }
    static const char *k_decls;
};

/* Integer x in 0..8, y in 0..10 with x + 2y <= 14: 3x + 2y is 30 at
 * (8, 3) unless a logical constraint cuts that point off. */
const char *VltrnsAuxpak::k_decls =
    "declarations\n  x, y: mpvar\n  L, M: logctr\nend-declarations\n"
    "x is_integer\ny is_integer\nx <= 8\ny <= 10\nx + 2*y <= 14\n";

/* The same problem in LP format; M = 20 bounds every row's activity. */
std::string bigm(const char *rows, const char *binaries)
{
    return std::string("Maximize\n obj: 3 x + 2 y\nSubject To\n c0: x + 2 y <= 14\n") + rows +
           "Bounds\n 0 <= x <= 8\n 0 <= y <= 10\nGenerals\n x y\nBinaries\n " + binaries +
           "\nEnd\n";
}

TEST_F(VltrnsAuxpak, CombinationsSolveToTheirBigMOptimum)
{
    ASSERT_EQ(system("command -v glpsol >/dev/null 2>&1"), 0)
        << "glpsol is not installed (scripts/install-deps installs it)";
    struct Case {
        const char *what, *logic;
        std::string bigm;
        double expect;  /* worked out by hand */
    } cases[] = {
        {"or", "L := (x + y <= 4) or (x >= 7)\n",
         bigm(" c1: x + y + 20 z1 <= 24\n c2: x - 20 z2 >= -13\n c3: z1 + z2 >= 1\n", "z1 z2"), 30},
        {"and inside or", "L := ((x >= 6) and (y >= 4)) or (x + y <= 5)\n",
         bigm(" c1: x - 20 z1 >= -14\n c2: y - 20 z1 >= -16\n c3: x + y + 20 z2 <= 25\n"
              " c4: z1 + z2 >= 1\n", "z1 z2"), 26},
        {"implies", "L := implies(x >= 5, y <= 1)\n",
         bigm(" c1: x + 20 z1 <= 24\n c2: y + 20 z2 <= 21\n c3: z1 + z2 >= 1\n", "z1 z2"), 26},
        {"exclusive or", "L := xor(x >= 5, y >= 3)\n",
         bigm(" c1: x - 20 z1 >= -15\n c2: x - 20 z1 <= 4\n c3: y - 20 z2 >= -17\n"
              " c4: y - 20 z2 <= 2\n c5: z1 + z2 = 1\n", "z1 z2"), 28},
        {"not of an or", "L := not((x >= 7) or (y >= 4))\n",
         bigm(" c1: x <= 6\n c2: y <= 3\n", ""), 24},
        {"implication from an equality", "L := implies(x + y = 11, x <= 3)\n",
         bigm(" c1: x + y + 20 z1 <= 30\n c2: x + y - 20 z2 >= -8\n c3: x + 20 z3 <= 23\n"
              " c4: z1 + z2 + z3 >= 1\n", "z1 z2 z3"), 28},
        {"two stated, one of them nested",
         "L := implies(x >= 7, y <= 1)\nM := (y >= 3) or not(x + y >= 9)\n",
         bigm(" c1: x + 20 z1 <= 26\n c2: y + 20 z2 <= 21\n c3: z1 + z2 >= 1\n"
              " c4: y - 20 z3 >= -17\n c5: x + y + 20 z4 <= 28\n c6: z3 + z4 >= 1\n",
              "z1 z2 z3 z4"), 26},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gentest::Result r = solve(c.logic);
        ASSERT_EQ(r.rc, 0) << r.msgs;
        ASSERT_EQ(r.status, 0) << r.err;
        size_t sp = r.out.find(' ');
        ASSERT_NE(sp, std::string::npos) << r.out;
        EXPECT_EQ(r.out.substr(0, sp), "2") << r.out;  /* TRNS_OPT */
        double ours = atof(r.out.c_str() + sp + 1), theirs = glpsol(c.bigm);
        ASSERT_FALSE(std::isnan(theirs)) << c.bigm;
        EXPECT_NEAR(ours, theirs, 1e-6);
        EXPECT_NEAR(theirs, c.expect, 1e-6);
    }
}

/* The problem a savestate holds after a model with logical and indicator
 * constraints solved: restored by the library, whose search then sees the
 * expansion's indicator rows, it solves to the model's optimum (each row
 * held always would cut it off). */
TEST_F(VltrnsAuxpak, SavedStatesKeepTheExpansion)
{
    const char *indicators = "declarations\n  b: mpvar\nend-declarations\nb is_binary\n"
                             "L := indicator(1, b, x <= 3)\nM := indicator(-1, b, y <= 1)\n";
    struct Case {
        const char *what, *logic;
        double expect;
    } cases[] = {
        {"or", "L := (x + y <= 4) or (x >= 7)\n", 30},
        {"implies", "L := implies(x >= 5, y <= 1)\n", 26},
        {"exclusive or", "L := xor(x >= 5, y >= 3)\n", 28},
        {"two stated, one of them nested",
         "L := implies(x >= 7, y <= 1)\nM := (y >= 3) or not(x + y >= 9)\n", 26},
        {"indicators on 1 and on 0", indicators, 26},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string state = file("st.svf");
        gentest::Result r = run(trnsmodel("uses \"auxpak\"\n" + std::string(k_decls) + c.logic +
                                          "maximize(3*x + 2*y)\n"
                                          "writeln(getprobstat, \" \", getobjval)\n"
                                          "savestate(\"" + state + "\")\n"));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "2 " + std::to_string((int)c.expect) + "\n");
        TRNSprob p = nullptr;
        ASSERT_TRUE(TRNSinit(nullptr) == 0 || TRNSinit(nullptr) == 32);
        ASSERT_EQ(TRNScreateprob(&p), 0);
        EXPECT_EQ(TRNSrestore(p, state.c_str(), ""), 0);
        EXPECT_EQ(TRNSmipoptimize(p, ""), 0);
        int status = 0;
        double obj = 0;
        TRNSgetintattrib(p, TRNS_MIPSTATUS, &status);
        TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
        EXPECT_EQ(status, TRNS_MIP_OPTIMAL);
        EXPECT_NEAR(obj, c.expect, 1e-6);
        TRNSdestroyprob(p);
    }
}

/* A named constraint assigned to a logical constraint becomes its leaf
 * (a private copy: hiding the named one afterwards leaves the leaf). */
TEST_F(VltrnsAuxpak, NamedConstraintsBecomeLeaves)
{
    struct Case {
        const char *logic;
        double expect;
    } cases[] = {
        {"M := c1\n", 4},
        {"L := c1\n", 4},
        {"L := c1 or (x >= 9)\n", 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logic);
        gentest::Result r = run(trnsmodel(
            "uses \"auxpak\"\n"
            "declarations\n  x, y: mpvar\n  c1: linctr\n  L, M: logctr\nend-declarations\n"
            "x <= 10\ny <= 10\nc1 := x + y <= 4\n" + std::string(c.logic) +
            "sethidden(c1, true)\nmaximize(x + y)\nwriteln(getobjval)\n"));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NEAR(atof(r.out.c_str()), c.expect, 1e-6) << r.out;
    }
}

TEST_F(VltrnsAuxpak, WithoutThePackageTheMessageStays)
{
    gentest::Result r = run(trnsmodel(std::string(VltrnsAuxpak::k_decls) +
                                      "L := (x + y <= 4) or (x >= 7)\nmaximize(3*x + 2*y)\n"));
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.err.find("TRNS: Package 'auxpak' is required for this operation."),
              std::string::npos) << r.err;
}

} // namespace

namespace {

/* A quadratic objective with an implication: minimise x^2 - 8x + y^2 - 2y
 * with x integer, both at most 10, and implies(x >= 3, y >= 4), and the
 * same written by hand with big-M rows: both searches end optimal at x = 2,
 * y = 1 (-13, which enumerating x by hand confirms: x >= 3 forces y >= 4,
 * whose best is -16 + 8 = -8), the logical form (with and without the
 * bounds) within 10 times the nodes of the big-M form. */
TEST_F(VltrnsAuxpak, QuadraticObjectiveWithAnImplicationIsProvedOptimal)
{
    const char *decls = "uses \"vlquad\", \"auxpak\"\n"
                        "declarations\n  x, y, z1, z2: mpvar\n  L: logctr\nend-declarations\n"
                        "x is_integer\nsetparam(\"TRNS_MAXNODE\", 5000)\n";
    const char *show = "minimise(x*x - 8*x + y*y - 2*y)\n"
                       "writeln(getparam(\"TRNS_MIPSTATUS\"), \" \", getobjval, \" \", "
                       "getsol(x), \" \", getparam(\"TRNS_NODES\"))\n";
    /* the logical form also without the bounds, where the optimizer
     * branches on the sides whose activity has no finite bound */
    struct Case {
        const char *what, *rows;
    } cases[] = {
        {"big-M", "x <= 10\ny <= 10\nz1 is_binary\nz2 is_binary\nx - 8*z1 <= 2\n"
                  "y - 4*z2 >= 0\nz1 - z2 <= 0\n"},
        {"logical", "x <= 10\ny <= 10\nL := implies(x >= 3, y >= 4)\n"},
        {"logical, y unbounded", "x <= 10\nL := implies(x >= 3, y >= 4)\n"},
        {"logical, both unbounded", "L := implies(x >= 3, y >= 4)\n"},
    };
    int nodes[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(cases[k].what);
        gentest::Result r = run(trnsmodel(std::string(decls) + cases[k].rows + show));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        ASSERT_EQ(r.status, 0) << r.err;
        int mipstatus = 0;
        double obj = 0, x = 0;
        ASSERT_EQ(sscanf(r.out.c_str(), "%d %lf %lf %d", &mipstatus, &obj, &x, &nodes[k]), 4)
            << r.out;
        EXPECT_EQ(mipstatus, 6) << r.out; /* TRNS_MIP_OPTIMAL */
        EXPECT_NEAR(obj, -13, 1e-6);
        EXPECT_NEAR(x, 2, 1e-6);
    }
    for (int k = 1; k < 4; ++k)
        EXPECT_LE(nodes[k], 10 * nodes[0]) << cases[k].what;
}

} // namespace
