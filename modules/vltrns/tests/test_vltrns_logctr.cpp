/*
 * Logical constraints and enumerated solutions through models: indicator
 * constraints (fixed-charge facility location with unbounded and bounded
 * flows, on/off production with a minimum run) solve to the optimum of the
 * same model written with explicit big-M rows and solved by the cbc
 * command line; an indicator on a binary that no row uses still becomes a
 * column; implications, exclusive or and negations without `trns_post`
 * give the package message, and with a `trns_post` of the test's own
 * (written in the language, walking the tree) solve to the optimum of a
 * hand-linearised model; the walk functions and hiding; a copied problem
 * holding its source's logical constraints; enumeration into the pool
 * with `selectsol` and its edge cases.
 */
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "trnsfixture.h"

using namespace trnstest;

namespace {

class VltrnsLogctr : public TrnsFileTest {
  protected:
    /* The cbc command line's optimum of an LP-format model text. */
    double cbc(const std::string &lp)
    {
        std::string f = file("bigm.lp");
        write_file(f, lp.c_str());
        /* "Objective value: v" after a search, "Optimal - objective value v"
         * after an LP */
        FILE *p = popen(("cbc " + f + " -solve -quit 2>/dev/null | grep -i "
                         "'^[a-z -]*objective value' | tail -1").c_str(), "r");
        if (!p)
            return NAN;
        char line[256] = "";
        if (!fgets(line, sizeof line, p))
            line[0] = 0;
        pclose(p);
        const char *last = strrchr(line, ' ');
        return last ? atof(last + 1) : NAN;
    }
    double objval(const std::string &body)
    {
        std::string out = output(trnsmodel(body + "writeln(getprobstat, \" \", getobjval)\n"));
        size_t sp = out.find(' ');
        EXPECT_EQ(out.substr(0, sp), "2") << out;  /* TRNS_OPT */
        return sp == std::string::npos ? NAN : atof(out.c_str() + sp + 1);
    }
};

/* Facility location: 3 sites (fixed costs 40, 30, 45; capacities 12, 9,
 * 15), 4 customers (demands 4, 5, 3, 6). A closed site ships nothing: the
 * indicator (sense -1) on the site's flow row; `bound` caps each flow by
 * its customer's demand (finite activity: big-M inside the optimizer),
 * otherwise the flows are unbounded (the optimizer branches). */
std::string facility(bool bound)
{
    return std::string("declarations\n"
                       "  I = 1..3\n  J = 1..4\n"
                       "  F: array(I) of real\n  Cap: array(I) of real\n  D: array(J) of real\n"
                       "  C: array(I, J) of real\n"
                       "  open: array(I) of mpvar\n  x: array(I, J) of mpvar\n"
                       "  Closed: array(I) of logctr\n"
                       "end-declarations\n"
                       "F :: [40, 30, 45]\nCap :: [12, 9, 15]\nD :: [4, 5, 3, 6]\n"
                       "C :: [2, 4, 5, 3,  6, 1, 2, 4,  3, 5, 1, 1]\n"
                       "forall(i in I) open(i) is_binary\n"
                       "forall(j in J) sum(i in I) x(i, j) = D(j)\n"
                       "forall(i in I) sum(j in J) x(i, j) <= Cap(i)\n") +
           (bound ? "forall(i in I, j in J) x(i, j) <= D(j)\n" : "") +
           "forall(i in I) Closed(i) := indicator(-1, open(i), sum(j in J) x(i, j) <= 0)\n"
           "minimize(sum(i in I) F(i) * open(i) + sum(i in I, j in J) C(i, j) * x(i, j))\n";
}

std::string facility_bigm(bool bound)
{
    const double F[3] = {40, 30, 45}, Cap[3] = {12, 9, 15}, D[4] = {4, 5, 3, 6};
    const double C[3][4] = {{2, 4, 5, 3}, {6, 1, 2, 4}, {3, 5, 1, 1}};
    std::string s = "Minimize\n obj:";
    for (int i = 0; i < 3; ++i) {
        s += " + " + std::to_string(F[i]) + " o" + std::to_string(i);
        for (int j = 0; j < 4; ++j)
            s += " + " + std::to_string(C[i][j]) + " x" + std::to_string(i) + std::to_string(j);
    }
    s += "\nSubject To\n";
    for (int j = 0; j < 4; ++j) {
        s += " d" + std::to_string(j) + ":";
        for (int i = 0; i < 3; ++i)
            s += " + x" + std::to_string(i) + std::to_string(j);
        s += " = " + std::to_string(D[j]) + "\n";
    }
    for (int i = 0; i < 3; ++i) {
        s += " c" + std::to_string(i) + ":";
        for (int j = 0; j < 4; ++j)
            s += " + x" + std::to_string(i) + std::to_string(j);
        s += " <= " + std::to_string(Cap[i]) + "\n";
        s += " m" + std::to_string(i) + ":";
        for (int j = 0; j < 4; ++j)
            s += " + x" + std::to_string(i) + std::to_string(j);
        s += " - 18 o" + std::to_string(i) + " <= 0\n";  /* 18 = total demand */
    }
    s += "Bounds\n";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            s += " 0 <= x" + std::to_string(i) + std::to_string(j) + " <= " +
                 (bound ? std::to_string(D[j]) : std::string("1e30")) + "\n";
    s += "Binaries\n o0 o1 o2\nEnd\n";
    return s;
}

/* On/off production: p1, p2 run at least 20 and 30 units when on, nothing
 * when off; capacity 70 shared; profit 5 and 4 per unit, set-up 60 and
 * 130; product 2 has a price of 9 when its run is on (a second bonus
 * row only while on). */
const char *k_onoff =
    "declarations\n  p1, p2: mpvar\n  y1, y2: mpvar\n  L: array(1..4) of logctr\nend-declarations\n"
    "y1 is_binary\ny2 is_binary\n"
    "p1 + p2 <= 70\n"
    "L(1) := indicator(1, y1, p1 >= 20)\n"
    "L(2) := indicator(-1, y1, p1 <= 0)\n"
    "L(3) := indicator(1, y2, p2 >= 30)\n"
    "L(4) := indicator(-1, y2, p2 <= 0)\n"
    "p1 <= 50\n"
    "maximize(5*p1 + 4*p2 - 60*y1 - 130*y2)\n";

const char *k_onoff_bigm =
    "Maximize\n obj: 5 p1 + 4 p2 - 60 y1 - 130 y2\nSubject To\n"
    " cap: p1 + p2 <= 70\n"
    " r1: p1 - 20 y1 >= 0\n r2: p1 - 50 y1 <= 0\n"
    " r3: p2 - 30 y2 >= 0\n r4: p2 - 70 y2 <= 0\n"
    "Bounds\n 0 <= p1 <= 50\nBinaries\n y1 y2\nEnd\n";

TEST_F(VltrnsLogctr, IndicatorModelsMatchTheirBigMFormsSolvedByCbc)
{
    ASSERT_EQ(system("command -v cbc >/dev/null 2>&1"), 0)
        << "the cbc command line is missing (scripts/install-deps installs it)";
    struct Case {
        const char *what;
        std::string model, bigm;
        double sign;  /* cbc reports a maximum as its negation */
    } cases[] = {
        {"facility, unbounded flows", facility(false), facility_bigm(false), 1},
        {"facility, bounded flows", facility(true), facility_bigm(true), 1},
        {"on/off production", k_onoff, k_onoff_bigm, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double ours = objval(c.model), theirs = cbc(c.bigm);
        ASSERT_FALSE(std::isnan(theirs));
        if (c.sign == 0)  /* either sign convention of a maximum */
            EXPECT_NEAR(ours, std::fabs(theirs), 1e-6);
        else
            EXPECT_NEAR(ours, theirs, 1e-6);
    }
}

/* minimize(TRNS_LIN, ...) of a model with indicator constraints solves
 * the LP relaxation: that of the big-M form (cbc on its LP file with the
 * binaries relaxed), a bound on the optimum; the rows as loaded would
 * close every site. */
TEST_F(VltrnsLogctr, TheLpRelaxationRelaxesIndicatorConstraints)
{
    ASSERT_EQ(system("command -v cbc >/dev/null 2>&1"), 0)
        << "the cbc command line is missing (scripts/install-deps installs it)";
    std::string mip = facility(true), lp = mip;
    lp.replace(lp.find("minimize("), 9, "minimize(TRNS_LIN, ");
    std::string relaxed = facility_bigm(true);
    const std::string binaries = "Binaries\n o0 o1 o2\n";
    relaxed.replace(relaxed.find(binaries), binaries.size(), " o0 <= 1\n o1 <= 1\n o2 <= 1\n");
    double ours = objval(lp), theirs = cbc(relaxed);
    ASSERT_FALSE(std::isnan(theirs)) << relaxed;
    EXPECT_NEAR(ours, theirs, 1e-4);  /* printed with six digits */
    EXPECT_LE(ours, objval(mip) + 1e-9);
}

TEST_F(VltrnsLogctr, IndicatorOnAnUnusedBinaryIsAColumn)
{
    std::string out = output(trnsmodel(
        "declarations\n  x, z: mpvar\n  L: logctr\n  S: set of mpvar\nend-declarations\n"
        "z is_binary\nx <= 10\n"
        "L := indicator(1, z, x <= 3)\n"
        "maximize(x)\n"
        "getloadedmpvars(S)\n"
        "writeln(z in S, \" \", getobjval, \" \", getsol(z))\n"
        "sethidden(L, true)\n"
        "maximize(x)\n"
        "writeln(ishidden(L), \" \", getobjval)\n"));
    /* z = 0 leaves x free up to 10; hidden, the indicator is gone too */
    EXPECT_EQ(out, "true 10 0\ntrue 10\n");
}

/* A problem copied (Q := P) holds P's logical constraints as its own: a
 * copy lost them, so Q's search ran without its indicators (17 where 14
 * is right). The copies keep a hidden one hidden, the source keeps its
 * own, and a change of the copy's leaves P as it was. Indicators on b:
 * b = 1 asks x <= 2, b = 0 asks y <= 3, with x + y <= 15. */
TEST_F(VltrnsLogctr, ACopiedProblemHoldsTheLogicalConstraintsOfItsSource)
{
    struct Case {
        const char *what, *statements, *in_copy;
        const char *want; /* the optimum of P, of Q, of P again */
    } cases[] = {
        {"both indicators", "", "", "14 14 14\n"},
        {"one of them hidden", "sethidden(H, true)\n", "", "15 15 15\n"},
        {"the copy with a row of its own", "", "y <= 9\n", "14 13 14\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = output(trnsmodel(
            std::string("declarations\n  x, y, b: mpvar\n  P, Q: mpproblem\n  L, H: logctr\n"
                        "  v: array(1..3) of real\nend-declarations\n"
                        "with P do\n  b is_binary\n  x <= 10\n  y <= 10\n  x + y <= 15\n"
                        "  L := indicator(1, b, x <= 2)\n  H := indicator(-1, b, y <= 3)\n") +
            c.statements + "  maximize(x + y + 2*b)\n  v(1) := getobjval\nend-do\n"
            "Q := P\nwith Q do\n" + c.in_copy + "  maximize(x + y + 2*b)\n  v(2) := getobjval\nend-do\n"
            "with P do\n  maximize(x + y + 2*b)\n  v(3) := getobjval\nend-do\n"
            "writeln(v(1), \" \", v(2), \" \", v(3))\n"));
        EXPECT_EQ(out, c.want);
    }
}

/* A model solved again after its matrix was forgotten (unloadprob, or a
 * console command that read another problem in place of the loaded one)
 * holds its indicator constraints again. Indicators on b: b = 1 asks
 * x <= 2, b = 0 asks y <= 3, with x + y <= 15: 14 (17 without them). */
TEST_F(VltrnsLogctr, AForgottenMatrixIsLoadedAgainWithItsIndicators)
{
    std::string f = file("other.lp");
    write_file(f, "Maximize\n obj: z\nSubject To\n c1: z <= 4\nEnd\n");
    struct Case {
        const char *what;
        std::string between, out;
    } cases[] = {
        {"unloadprob", "unloadprob\n", "14 14 true\n"},
        {"a problem read by the console", "command(\"readprob " + f + "\")\n", "14 14 true\n"},
        {"a problem read and solved by the console",
         "command(\"readprob " + f + "\\nmipoptimize\")\nwrite(getobjval, \" \")\n", "14 4 14 true\n"},
        {"the model's own problem written and read by the console",
         "writeprob(\"" + file("own.lp") + "\", \"l\")\ncommand(\"readprob " + file("own.lp") + "\")\n",
         "14 14 true\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = output(trnsmodel(
            "declarations\n  x, y, b: mpvar\nend-declarations\n"
            "b is_binary\nx <= 10\ny <= 10\nx + y <= 15\n"
            "indicator(1, b, x <= 2)\nindicator(-1, b, y <= 3)\n"
            "maximize(x + y + 2*b)\nwrite(getobjval, \" \")\n" + c.between +
            "maximize(x + y + 2*b)\nwriteln(getobjval, \" \", getsol(x) + getsol(y) <= 12)\n"));
        EXPECT_EQ(out, c.out);
    }
}

/* loadprob loads the indicator constraints with the matrix, as a solve
 * does: the console's search of the loaded problem and a start solution
 * handed to it keep to them (the model of the test above: 14; the start
 * x = 10, y = 5, b = 1 breaks x <= 2). */
TEST_F(VltrnsLogctr, LoadprobLoadsTheIndicatorConstraints)
{
    const std::string model =
        "declarations\n  x, y, b: mpvar\n  XS: set of mpvar\n  S: array(XS) of real\nend-declarations\n"
        "b is_binary\nx <= 10\ny <= 10\nx + y <= 15\n"
        "indicator(1, b, x <= 2)\nindicator(-1, b, y <= 3)\n";
    struct Case {
        const char *what, *body, *out;
    } cases[] = {
        {"the console's search", "loadprob(x + y + 2*b)\ncommand(\"maxim g\")\nwriteln(getobjval)\n",
         "14\n"},
        {"a start that breaks one", "loadprob(x + y + 2*b)\nS(x) := 10\nS(y) := 5\nS(b) := 1\n"
                                    "writeln(loadmipsol(S))\n", "1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(output(trnsmodel(model + c.body)), c.out);
    }
}

/* A linearisation of the test's own for trees over leaves "e >= 0" with
 * integer data: every node gets a binary y (gety) that is 1 exactly when
 * the node holds; the root must hold. */
const char *k_post =
    "forward procedure lin(N: logctr)\n"
    "procedure trns_post(L: logctr)\n"
    "  lin(L)\n"
    "  trns_addctr(gety(L) >= 1)\n"
    "end-procedure\n"
    "procedure lin(N: logctr)\n"
    "  declarations\n    t: integer\n  end-declarations\n"
    "  t := gettype(N)\n"
    "  gety(N) is_binary\n"
    "  if t = 3 then\n"
    "    trns_addindic(1, gety(N), getlct(N) >= 0)\n"
    "    trns_addindic(-1, gety(N), getlct(N) <= -1)\n"
    "  elif t = 4 then\n"
    "    lin(getleft(N))\n"
    "    trns_addctr(gety(N) + gety(getleft(N)) = 1)\n"
    "  else\n"
    "    lin(getleft(N))\n"
    "    lin(getright(N))\n"
    "    if t = 5 then\n"
    "      trns_addctr(gety(N) - gety(getleft(N)) <= 0)\n"
    "      trns_addctr(gety(N) - gety(getright(N)) <= 0)\n"
    "      trns_addctr(gety(N) - gety(getleft(N)) - gety(getright(N)) >= -1)\n"
    "    elif t = 6 then\n"
    "      trns_addctr(gety(N) - gety(getleft(N)) >= 0)\n"
    "      trns_addctr(gety(N) - gety(getright(N)) >= 0)\n"
    "      trns_addctr(gety(N) - gety(getleft(N)) - gety(getright(N)) <= 0)\n"
    "    elif t = 7 then\n"
    "      trns_addctr(gety(N) - gety(getleft(N)) + gety(getright(N)) >= 0)\n"
    "      trns_addctr(gety(N) + gety(getleft(N)) - gety(getright(N)) >= 0)\n"
    "      trns_addctr(gety(N) - gety(getleft(N)) - gety(getright(N)) <= 0)\n"
    "      trns_addctr(gety(N) + gety(getleft(N)) + gety(getright(N)) <= 2)\n"
    "    else\n"
    "      trns_addctr(gety(N) + gety(getleft(N)) >= 1)\n"
    "      trns_addctr(gety(N) - gety(getright(N)) >= 0)\n"
    "      trns_addctr(gety(N) + gety(getleft(N)) - gety(getright(N)) <= 1)\n"
    "    end-if\n"
    "  end-if\n"
    "end-procedure\n";

/* Three binaries a, b, c; value 3a + 2b + 4c - d where d counts 0..2. */
const char *k_logic_decls =
    "declarations\n  a, b, c, d: mpvar\n  L1, L2: logctr\nend-declarations\n"
    "a is_binary\nb is_binary\nc is_binary\nd is_integer\nd <= 2\n"
    "a + b + c <= 2\n";

TEST_F(VltrnsLogctr, CombinationsNeedTrnsPostAndThenSolveLikeHandLinearised)
{
    struct Case {
        const char *what;
        const char *logic;  /* L1, L2 */
        const char *hand;   /* the same, linearised by hand */
    } cases[] = {
        {"implication", "L1 := implies(a >= 1, d >= 2)\n", "d - 2*a >= 0\n"},
        {"exclusive or", "L1 := xor(b >= 1, c >= 1)\n", "b + c = 1\n"},
        {"implication of an implication",
         "L1 := implies(implies(a >= 1, b >= 1), d >= 1)\n",
         "declarations\n  w: mpvar\nend-declarations\nw is_binary\n"
         "w >= 1 - a\nw >= b\nd >= w\n"},
        {"and, or, not", "L1 := ((a >= 1) or (b >= 1)) and not(c >= 1)\n", "a + b >= 1\nc <= 0\n"},
        {"not of an or", "L1 := not((a >= 1) or (d >= 1))\n", "a <= 0\nd <= 0\n"},
        {"an anonymous or written as a statement", "(c >= 1) or (d >= 2)\nc <= 0\n",
         "c + 0.5*d >= 1\nc <= 0\n"},
        {"two stated, one hidden",
         "L1 := implies(c >= 1, d >= 2)\nL2 := xor(a >= 1, c >= 1)\nsethidden(L2, true)\n",
         "d - 2*c >= 0\n"},
    };
    const char *objective = "maximize(3*a + 2*b + 4*c - d)\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        /* without trns_post: the package message, a load failure */
        gentest::Result r = run(trnsmodel(std::string(k_logic_decls) + c.logic + objective));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.err.find("TRNS: Package 'auxpak' is required for this operation."),
                  std::string::npos) << r.err;
        EXPECT_NE(r.err.find("TRNS: Error when loading the problem."), std::string::npos) << r.err;
        double ours = objval(std::string(k_post) + k_logic_decls + c.logic + objective);
        double hand = objval(std::string(k_logic_decls) + c.hand + objective);
        EXPECT_NEAR(ours, hand, 1e-6);
    }
}

TEST_F(VltrnsLogctr, WalkFunctionsAndTheirFaults)
{
    std::string out = output(trnsmodel(
        "declarations\n  x, y: mpvar\n  L, M: logctr\nend-declarations\n"
        "procedure trns_post(N: logctr)\n"
        "  writeln(gettype(N), \" \", gettype(getleft(N)), \" \", gettype(getright(N)), \" \",\n"
        "          gettype(getleft(getright(N))))\n"
        "  trns_addctr(x + y <= 4)\n"
        "end-procedure\n"
        "x <= 3\n"
        "L := implies(x >= 1, xor(y >= 1, x + y >= 3))\n"
        "writeln(gettype(L), \" \", ishidden(L))\n"
        "M := implies(x >= 1, y >= 1)\n"
        "sethidden(M, true)\n"
        "maximize(x + y)\n"
        "writeln(getobjval)\n"));
    /* the model's object stands for its root (an implication); inside
     * trns_post the root, its leaf, its exclusive or and that one's leaf */
    EXPECT_EQ(out, "8 false\n8 3 7 3\n4\n");
    struct Case {
        const char *body, *message;
    } cases[] = {
        {"L := indicator(0, x, x <= 1)\n", "TRNS: Invalid parameter for 'indicator'."},
        {"L := indicator(1, x, x = 1)\n", "TRNS: Invalid linear constraint type (must be <= or >=)."},
        {"writeln(gettype(getleft(L)))\n", "TRNS: Invalid parameter for 'getleft'."},
        {"writeln(gettype(getleft(getleft(implies(x >= 1, y >= 1)))))\n",
         "TRNS: Invalid parameter for 'getleft'."},
        {"trns_addctr(x <= 1)\n", "TRNS: NULL object reference."},
        {"L := implies(indicator(1, x, y <= 1), y >= 1)\n", "TRNS: Invalid parameter for 'mkbinary'."},
        {"selectsol(1)\n", "TRNS: Solution enumeration has not been run yet."},
        /* an indicator variable that is not binary, named as the model
         * names it, here with names loaded */
        {"y <= 3\ny is_integer\nL := indicator(1, y, x >= 2)\nsetparam(\"trns_loadnames\", true)\n"
         "maximize(x)\n",
         "TRNS: The indicator constraint `L' has the variable `y', which is not binary."},
    };
    for (const Case &c : cases) {
        gentest::Result r = run(trnsmodel(std::string("declarations\n  x, y: mpvar\n  L: logctr\n"
                                             "end-declarations\n") + c.body));
        ASSERT_EQ(r.rc, 0) << r.msgs << c.body;
        EXPECT_NE(r.status, 0) << c.body;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.body << "\n" << r.err;
    }
}

/* An indicator whose variable is not binary is refused before the solve by
 * the model's names: the constraint's (or, unnamed, its row's) and the
 * variable's, also when the problem holds no loaded names. Variables that
 * are binary (stated so, or integers within 0 and 1) are taken. */
TEST_F(VltrnsLogctr, AnIndicatorWhoseVariableIsNotBinaryIsRefusedByName)
{
    const std::string decl = "declarations\n  x: array(1..4) of mpvar\n  L: logctr\n"
                             "end-declarations\nx(1) <= 3\n";
    const std::string solve = "maximize(x(1) + x(2) + x(4))\nwriteln(getprobstat)\n";
    struct Case {
        const char *body, *message;
    } refused[] = {
        {"x(4) is_integer; x(4) <= 5\nL := indicator(1, x(4), x(1) + x(2) <= 1)\n",
         "TRNS: The indicator constraint `L' has the variable `x(4)', which is not binary."},
        {"x(4) <= 1\nL := indicator(-1, x(4), x(1) <= 1)\n",
         "TRNS: The indicator constraint `L' has the variable `x(4)', which is not binary."},
        {"x(2) is_integer; x(2) <= 2\nindicator(1, x(2), x(1) >= 1)\n",
         "TRNS: The indicator constraint `unnamed, row _R1' has the variable `x(2)', which is not binary."},
        {"x(4) is_integer; x(4) <= 5\nL := indicator(1, x(4), x(1) <= 1)\n"
         "setparam(\"trns_loadnames\", true)\n",
         "TRNS: The indicator constraint `L' has the variable `x(4)', which is not binary."},
    };
    for (const Case &c : refused) {
        gentest::Result r = run(trnsmodel(decl + c.body + solve));
        ASSERT_EQ(r.rc, 0) << r.msgs << c.body;
        EXPECT_NE(r.status, 0) << c.body;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.body << "\n" << r.err;
        EXPECT_EQ(r.err.find("column"), std::string::npos) << c.body << "\n" << r.err;
    }
    const char *taken[] = {
        "x(4) is_binary\nL := indicator(1, x(4), x(1) + x(2) <= 1)\n",
        "x(4) is_integer; x(4) <= 1\nL := indicator(1, x(4), x(1) + x(2) <= 1)\n",
    };
    for (const char *body : taken)
        EXPECT_EQ(output(trnsmodel(decl + body + "x(2) <= 2\n" + solve)), "2\n") << body;
}

/* A model walks the constraints it built, from the object down: the kind
 * of every node, the leaves' constraints (evaluated at the solution) and
 * the nodes' variables; a subtree assigned to another logctr is a copy
 * that leaves the first tree whole. */
TEST_F(VltrnsLogctr, AModelWalksItsOwnTrees)
{
    std::string out = output(trnsmodel(
        "declarations\n  x, y: mpvar\n  c1, c2, c3: linctr\n  L, M: logctr\nend-declarations\n"
        "procedure show(N: logctr, depth: integer)\n"
        "  declarations\n    t: integer\n  end-declarations\n"
        "  t := gettype(N)\n"
        "  forall(i in 1..depth) write(\"  \")\n"
        "  write(t)\n"
        "  if t = 3 then\n"
        "    writeln(\" \", getsol(getlct(N)))\n"
        "  else\n"
        "    writeln(\" y=\", getsol(gety(N)))\n"
        "    show(getleft(N), depth + 1)\n"
        "    if t <> 4 then\n"
        "      show(getright(N), depth + 1)\n"
        "    end-if\n"
        "  end-if\n"
        "end-procedure\n"
        "x <= 3\ny <= 5\n"
        "c1 := x >= 1\nc2 := y >= 2\nc3 := x + y <= 4\n"
        "sethidden(c1, true)\nsethidden(c2, true)\nsethidden(c3, true)\n"
        "L := (c1 and c2) or not c3\n"
        "sethidden(L, true)\n"
        "maximize(x + y)\n"
        "show(L, 0)\n"
        "M := getleft(L)\n"
        "sethidden(M, true)\n"
        "writeln(gettype(M), \" \", gettype(getleft(L)), \" \", gettype(getleft(getright(L))))\n"
        "show(M, 1)\n"));
    /* kinds: 3 linear, 4 not, 5 and, 6 or; at x = 3, y = 5 the leaves'
     * expressions (x - 1, y - 2, x + y - 4) are 2, 3 and 4 */
    EXPECT_EQ(out, "6 y=0\n"
                   "  5 y=0\n"
                   "    3 2\n"
                   "    3 3\n"
                   "  4 y=0\n"
                   "    3 4\n"
                   "5 5 3\n"
                   "  5 y=0\n"
                   "    3 2\n"
                   "    3 3\n");
}

/* Enumeration: a knapsack of 6 items with its feasible assignments known
 * by brute force here; the pool's solutions through selectsol. */
/* General integer columns are enumerated too: the 5 best of a small
 * integer knapsack against a brute force; loadmipsol(n) selects the n-th
 * solution and offers it as MIP start (not better than the optimum held:
 * status 2), and the number is checked as selectsol checks it. */
TEST_F(VltrnsLogctr, EnumerationOfGeneralIntegersAndLoadmipsolOfASolution)
{
    std::vector<int> best;
    for (int a = 0; a <= 3; ++a)
        for (int b = 0; b <= 2; ++b)
            for (int c = 0; c <= 4; ++c)
                if (4 * a + 5 * b + 3 * c <= 17)
                    best.push_back(7 * a + 9 * b + 5 * c);
    std::sort(best.rbegin(), best.rend());
    gentest::Result r = run(trnsmodel(
        "declarations\n  a, b, c: mpvar\n  i: integer\nend-declarations\n"
        "a is_integer\nb is_integer\nc is_integer\na <= 3\nb <= 2\nc <= 4\n"
        "4*a + 5*b + 3*c <= 17\n"
        "setparam(\"trns_enummaxsol\", 5)\n"
        "maximize(TRNS_ENUM, 7*a + 9*b + 5*c)\n"
        "writeln(getparam(\"trns_enumsols\"))\n"
        "forall(k in 1..5) do\n"
        "  selectsol(k)\n"
        "  writeln(getobjval, \" \", 7*getsol(a) + 9*getsol(b) + 5*getsol(c))\n"
        "end-do\n"
        "i := loadmipsol(3)\n"
        "writeln(i, \" \", getobjval)\n"
        "i := loadmipsol(6)\n"));
    ASSERT_EQ(r.rc, 0) << r.msgs;
    std::string expect = "5\n";
    for (int k = 0; k < 5; ++k)
        expect += std::to_string(best[k]) + " " + std::to_string(best[k]) + "\n";
    expect += "2 " + std::to_string(best[2]) + "\n";
    EXPECT_EQ(r.out, expect);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("TRNS: Solution 6 not available (0<n<6)."), std::string::npos) << r.err;
}

/* "trns_problem" names the problem, then the last enumeration's
 * enumerator and pool: "0" for both before an enumeration and after a plain
 * optimisation drops it, two addresses while one exists. */
TEST_F(VltrnsLogctr, TheProblemParameterNamesTheEnumeratorAndPool)
{
    std::string out = output(trnsmodel(
        "declarations\n  J = 1..6\n  x: array(J) of mpvar\nend-declarations\n"
        "forall(j in J) x(j) is_binary\n"
        "sum(j in J) (2 + j) * x(j) <= 11\n"
        "writeln(getparam(\"trns_problem\"))\n"
        "maximize(TRNS_ENUM, sum(j in J) (3 + j mod 4) * x(j))\n"
        "writeln(getparam(\"trns_problem\"))\n"
        "maximize(sum(j in J) (3 + j mod 4) * x(j))\n"
        "writeln(getparam(\"trns_problem\"))\n"));
    std::istringstream lines(out);
    std::string line;
    std::vector<std::vector<std::string>> words;
    while (std::getline(lines, line)) {
        std::istringstream ws(line);
        std::vector<std::string> w;
        for (std::string t; ws >> t;)
            w.push_back(t);
        words.push_back(w);
    }
    ASSERT_EQ(words.size(), 3u) << out;
    for (const auto &w : words) {
        ASSERT_EQ(w.size(), 3u) << out;
        EXPECT_EQ(w[0].rfind("0x", 0), 0u) << out; /* the problem */
        EXPECT_EQ(w[0], words[0][0]) << out;
    }
    EXPECT_EQ(words[0][1], "0") << out;
    EXPECT_EQ(words[0][2], "0") << out;
    EXPECT_EQ(words[1][1].rfind("0x", 0), 0u) << out;
    EXPECT_EQ(words[1][2].rfind("0x", 0), 0u) << out;
    EXPECT_NE(words[1][1], words[1][2]) << out;
    EXPECT_EQ(words[2][1], "0") << out;
    EXPECT_EQ(words[2][2], "0") << out;
}

TEST_F(VltrnsLogctr, EnumerationSelectsPoolSolutions)
{
    const int w[6] = {5, 7, 4, 3, 6, 2}, v[6] = {8, 11, 6, 5, 9, 3}, cap = 13;
    std::vector<int> best;
    for (int m = 0; m < 64; ++m) {
        int ww = 0, vv = 0;
        for (int j = 0; j < 6; ++j)
            if (m >> j & 1)
                ww += w[j], vv += v[j];
        if (ww <= cap)
            best.push_back(vv);
    }
    std::sort(best.rbegin(), best.rend());
    std::string out = output(trnsmodel(
        "declarations\n  J = 1..6\n  W, V: array(J) of integer\n  x: array(J) of mpvar\n"
        "  Cap: linctr\nend-declarations\n"
        "W :: [5, 7, 4, 3, 6, 2]\nV :: [8, 11, 6, 5, 9, 3]\n"
        "forall(j in J) x(j) is_binary\n"
        "Cap := sum(j in J) W(j) * x(j) <= 13\n"
        "setparam(\"trns_enummaxsol\", 4)\n"
        "writeln(getparam(\"trns_enumsols\"))\n"
        "maximize(TRNS_ENUM, sum(j in J) V(j) * x(j))\n"
        "writeln(getparam(\"trns_enumsols\"), \" \", getobjval)\n"
        "forall(k in 1..4) do\n"
        "  selectsol(k)\n"
        "  writeln(getobjval, \" \", sum(j in J) V(j) * getsol(x(j)))\n"
        "end-do\n"
        "writeln(getslack(Cap), \" \", getdual(Cap))\n"));
    std::string expect = "-1\n4 " + std::to_string(best[0]) + "\n";
    for (int k = 0; k < 4; ++k)
        expect += std::to_string(best[k]) + " " + std::to_string(best[k]) + "\n";
    expect += "0 0\n";  /* a selected solution has no row values */
    EXPECT_EQ(out, expect);
    /* the flags around TRNS_ENUM: alone on a MIP, with another option,
     * in the compatibility mode, with maximum 0 (never culled: every
     * feasible assignment held), and on an LP (dropped) */
    const char *knap =
        "declarations\n  J = 1..6\n  W, V: array(J) of integer\n  x: array(J) of mpvar\n"
        "end-declarations\n"
        "W :: [5, 7, 4, 3, 6, 2]\nV :: [8, 11, 6, 5, 9, 3]\n"
        "sum(j in J) W(j) * x(j) <= 13\n";
    const std::string bin = "forall(j in J) x(j) is_binary\n";
    struct Flags {
        const char *setup, *flags;
        int held;
    } flag_cases[] = {
        {"setparam(\"trns_enummaxsol\", 3)\n", "TRNS_ENUM + TRNS_BAR", 3},
        {"setparam(\"trns_enummaxsol\", 2)\n", "TRNS_ENUM + TRNS_TOP", 2},
        {"setparam(\"trns_enummaxsol\", 0)\n", "TRNS_ENUM", (int)best.size()},
        {"forall(j in J) x(j) <= 1\nsetparam(\"trns_enummaxsol\", 3)\n", "TRNS_ENUM", -1},
    };
    for (const Flags &f : flag_cases) {
        bool lp = f.held < 0;
        std::string o = output(trnsmodel(std::string(knap) + (lp ? "" : bin) + f.setup +
                                         "maximize(" + f.flags +
                                         ", sum(j in J) V(j) * x(j))\n"
                                         "writeln(getparam(\"trns_enumsols\"))\n"));
        EXPECT_EQ(o.substr(o.rfind('\n', o.size() - 2) + 1), std::to_string(f.held) + "\n")
            << f.flags << "\n" << o;
    }
    const char *enum_model =
        "declarations\n  x, y: mpvar\nend-declarations\n"
        "x is_binary\ny is_binary\nx + y <= 1\nmaximize(TRNS_ENUM, x + 2*y)\n";
    struct Case {
        const char *call, *message;
    } cases[] = {
        {"selectsol(0)\n", "TRNS: Solution 0 not available (0<n<4)."},
        {"selectsol(4)\n", "TRNS: Solution 4 not available (0<n<4)."},
    };
    for (const Case &c : cases) {
        gentest::Result r = run(trnsmodel(std::string(enum_model) + c.call));
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
