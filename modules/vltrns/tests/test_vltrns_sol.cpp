/*
 * Solution objects of the optimizer module: saved solutions hold the
 * optimizer's values, are edited, evaluated on constraints, compared
 * within the zero tolerance, copied and assigned; `savemipsol` keeps the
 * integer columns only; the text written from a solution matches its
 * format byte for byte (real format and IEEE 754 bit patterns, names of
 * variables outside the matrix, serial order); other modules walk a
 * solution entry by entry; misuse gives a module message and a run error.
 */
#include <string.h>

#include <string>

#include "trnsfixture.h"

using namespace trnstest;

namespace {

class VltrnsSol : public TrnsFileTest {};

/* max 3x + 2y with x + y <= 4, x <= 3: x = 3, y = 1, objective 11; z is
 * declared but in no constraint, so it is not a column. */
const char *k_lp =
    "declarations\n"
    "  x, y, z: mpvar\n"
    "  s, t, u: mpsol\n"
    "  C: linctr\n"
    "end-declarations\n"
    "C := 3*x + 2*y + 1\n"
    "x + y <= 4\n"
    "x <= 3\n";

TEST_F(VltrnsSol, SolutionsHoldEvaluateCompareAndCopy)
{
    std::string out = output(trnsmodel(std::string(k_lp) +
        "maximize(C)\n"
        "savesol(s)\n"
        "writeln(getsize(s), ' ', getsol(s, x), ' ', getsol(s, y), ' ', getsol(s, z), ' ', getsol(s, C))\n"
        "t := s\n"
        "writeln(t = s, ' ', getsol(t, C))\n"
        "setsol(t, x, 3 + 1e-14)\n"
        "writeln(t = s)\n"
        "setsol(t, x, 2)\n"
        "writeln(t = s, ' ', t <> s, ' ', getsize(t), ' ', getsol(t, C))\n"
        "setsol(t, z, 5)\n"
        "writeln(getsize(t), ' ', getsol(t, z), ' ', getsol(t, C))\n"
        "x <= 1\n"
        "maximize(C)\n"
        "writeln(getsol(x), ' ', getsol(s, x))\n"
        "u := s\n"
        "writeln(u = s, ' ', getsol(u, C))\n"
        "resetsol(t)\n"
        "resetsol(u)\n"
        "writeln(getsize(t), ' ', t = u)\n"));
    EXPECT_EQ(out,
              "2 3 1 0 12\n"
              "true 12\n"
              "true\n"
              "false true 2 9\n"
              "3 5 9\n"
              "1 3\n"
              "true 12\n"
              "0 true\n");
}

TEST_F(VltrnsSol, VariablesOfASolutionFillADynamicSet)
{
    std::string out = output(trnsmodel(std::string(k_lp) +
        "declarations\n  V: set of mpvar\nend-declarations\n"
        "setsol(s, y, 1)\n"
        "setsol(s, z, 2)\n"
        "getvars(s, V)\n"
        "writeln(getsize(V))\n"
        "getvars(t, V)\n"
        "writeln(getsize(V))\n"));
    EXPECT_EQ(out, "2\n0\n");
}

TEST_F(VltrnsSol, SaveMipSolKeepsIntegerColumnsOnly)
{
    std::string out = output(trnsmodel(std::string(k_lp) +
        "maximize(C)\n"
        "savemipsol(s)\n"
        "writeln(getsize(s))\n"
        "y is_integer\n"
        "maximize(C)\n"
        "savemipsol(s)\n"
        "writeln(getsize(s), ' ', getsol(s, y), ' ', getsol(s, x))\n"));
    EXPECT_EQ(out, "0\n1 1 0\n");
}

/* With y integer: a start, measures and a refinement computed by hand.
 * x = 5, y = 1 breaks x <= 3 and x + y <= 4 by 2; y = 1.25 lies 0.25 from
 * an integer; refining y = 1.2 fixes y at 1 and the LP then gives x = 3. */
TEST_F(VltrnsSol, SolutionsGoBackToTheOptimizer)
{
    std::string out = output(trnsmodel(std::string(k_lp) +
        "declarations\n  r: mpsol\nend-declarations\n"
        "y is_integer\n"
        "maximize(C)\n"
        "savesol(s)\n"
        "writeln(calcsolinfo(s, TRNS_SOLINFO_ABSPRIMALINFEAS))\n"
        "t := s\n"
        "setsol(t, x, 5)\n"
        "writeln(calcsolinfo(t, TRNS_SOLINFO_ABSPRIMALINFEAS))\n"
        "setsol(t, y, 1.25)\n"
        "writeln(calcsolinfo(t, TRNS_SOLINFO_MAXMIPFRACTIONAL))\n"
        "resetsol(t)\n"
        "setsol(t, y, 1.2)\n"
        "r := refinemipsol(t)\n"
        "writeln(getsize(r), ' ', getsol(r, x), ' ', getsol(r, y))\n"
        "writeln(loadmipsol(s))\n"
        "x <= 2\n"
        "loadprob(C)\n"
        "writeln(loadmipsol(s))\n"
        "setsol(s, x, 2)\n"
        "writeln(loadmipsol(s))\n"));
    /* the optimum again is no better than itself; after x <= 2 it is
     * infeasible, and x = 2 is a new incumbent */
    EXPECT_EQ(out, "0\n2\n0.25\n2 3 1\n2\n1\n0\n");
}

TEST_F(VltrnsSol, WrittenSolutionMatchesItsFormat)
{
    std::string plain = file("plain.txt"), hex = file("hex.txt");
    output(trnsmodel(std::string(k_lp) +
        "maximize(C)\n"
        "savesol(s)\n"
        "setsol(s, z, 0.5)\n"
        "setsol(s, y, -1.25)\n"
        "writesol(s, \"mysol\", \"" + plain + "\", \"\")\n"
        "writesol(s, \"mysol\", \"" + hex + "\", \"x\")\n"
        "writesol(u, \"empty\", \"" + file("empty.txt") + "\", \"x\")\n"));
    /* serials follow the declarations: x, y (the columns), then z */
    EXPECT_EQ(slurp_file(plain), "NAME mysol\n C x 3\n C y -1.25\n C _CS2 0.5\nENDATA\n");
    EXPECT_EQ(slurp_file(hex),
              "NAME mysol\n C x 0x4008000000000000\n C y 0xbff4000000000000\n"
              " C _CS2 0x3fe0000000000000\nENDATA\n");
    EXPECT_EQ(slurp_file(dir + "/empty.txt"), "NAME empty\nENDATA\n");
}

TEST_F(VltrnsSol, MisuseGivesAMessageAndARunError)
{
    struct Case {
        const char *body, *message;
    } cases[] = {
        {"savesol(s)", "TRNS: No problem available.\n"},
        {"loadprob(C)\nsavesol(s)", "TRNS: No solution available.\n"},
        {"maximize(C)\nloadmipsol(s)", "TRNS: No solution provided.\n"},
        {"maximize(C)\naddmipsol(\"a\", s)", "TRNS: No solution provided.\n"},
        {"maximize(C)\nsetsol(s, z, 1)\naddmipsol(\"a\", s)", "TRNS: No solution provided.\n"},
        {"maximize(C)\nwriteln(calcsolinfo(s, TRNS_SOLINFO_ABSPRIMALINFEAS))",
         "TRNS: No solution provided.\n"},
        {"maximize(C)\ncopysoltoinit(s)", "TRNS: This routine requires 'vlnl'.\n"},
    };
    for (const Case &c : cases) {
        std::string body = std::string(k_lp) + c.body + "\n";
        if (strstr(c.body, "savesol(s)") == c.body)
            body = "declarations\n  s: mpsol\nend-declarations\nsavesol(s)\n";
        gentest::Result r = run(trnsmodel(body));
        EXPECT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.err.substr(0, strlen(c.message)), c.message) << c.body;
        EXPECT_NE(r.status, 0) << c.body;
    }
}

TEST(VltrnsSolEntries, OtherModulesWalkASolution)
{
    int a = 0, b = 0;
    TRNMmpvar vars[2] = {&a, &b};
    double values[2] = {1.5, -2};
    trnssol s = {};
    s.refcount = 1;
    s.capacity = s.count = 2;
    s.vars = vars;
    s.values = values;
    void *v = nullptr;
    double x = 0;
    EXPECT_EQ(vltrns_getsolentry(nullptr, &s, 0, &v, &x), 1);
    EXPECT_EQ(v, &a);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(vltrns_getsolentry(nullptr, &s, 1, &v, nullptr), 0);
    EXPECT_EQ(v, &b);
    EXPECT_EQ(vltrns_getsolentry(nullptr, &s, 2, &v, &x), -1);
    EXPECT_EQ(vltrns_getsolentry(nullptr, &s, -1, &v, &x), -1);
    EXPECT_EQ(vltrns_getsolentry(nullptr, nullptr, 0, &v, &x), -1);
}

} // namespace
