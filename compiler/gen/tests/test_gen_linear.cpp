/*
 * Decision variables, linear expressions and constraints in compiled
 * models: random expressions (terms, constants, negation, scaling,
 * division, sums, constraints used as values) compiled and their
 * coefficients read back through getcoeff, compared with the coefficients
 * the test computes itself; constraints named, anonymous and in arrays,
 * bounds and unary types reaching the exported text; a small integer
 * program exported as LP and MPS and solved by the cbc and glpsol command
 * lines to the optimum found by enumeration, and exports both command
 * lines read as written (objective constants, no rows); variables and constraints
 * local to subroutines; and the wrong uses the compiler refuses.
 */
#include <math.h>
#include <stdio.h>

#include <map>
#include <random>

#include "genfixture.h"

using namespace gentest;

namespace {

class GenLinear : public GenTest {};

typedef std::map<std::string, double> Coefs; /* x1 x2 x3 y, "" the constant */

struct Expr {
    std::string src;
    Coefs c;
};

Coefs scaled(const Coefs &a, double f)
{
    Coefs r;
    for (auto &p : a)
        r[p.first] = p.second * f;
    return r;
}

Coefs added(const Coefs &a, const Coefs &b, double f)
{
    Coefs r = a;
    for (auto &p : b)
        r[p.first] += p.second * f;
    return r;
}

std::string num(double v)
{
    char b[32];
    snprintf(b, sizeof b, "%g", v);
    return v < 0 ? std::string("(") + b + ")" : b;
}

/* A random linear expression of bounded depth with its coefficients. */
Expr random_expr(std::mt19937 &rng, int depth)
{
    static const double factors[] = {2, -3, 0.5, 4, -1, 1.25, 10};
    static const char *vars[] = {"x(1)", "x(2)", "x(3)", "y"};
    static const char *keys[] = {"x1", "x2", "x3", "y"};
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    double f = factors[pick(7)];
    if (depth == 0 || pick(4) == 0) {
        int v = pick(4);
        switch (pick(6)) {
        case 0: return {num(f), {{"", f}}};
        case 1: return {num(f) + "*" + vars[v], {{keys[v], f}}};
        case 2: return {std::string(vars[v]) + "*" + num(f), {{keys[v], f}}};
        case 3: return {std::string(vars[v]) + "/" + num(f), {{keys[v], 1 / f}}};
        case 4: /* D = x(1) - 2*y + 1 */
            return {"D", {{"x1", 1}, {"y", -2}, {"", 1}}};
        default: /* a = [1.5, -2, 0.25] */
            return {"sum(i in 1..3) a(i)*x(i)", {{"x1", 1.5}, {"x2", -2}, {"x3", 0.25}}};
        }
    }
    Expr a = random_expr(rng, depth - 1);
    switch (pick(6)) {
    case 0: {
        Expr b = random_expr(rng, depth - 1);
        return {"(" + a.src + " + " + b.src + ")", added(a.c, b.c, 1)};
    }
    case 1: {
        Expr b = random_expr(rng, depth - 1);
        return {"(" + a.src + " - " + b.src + ")", added(a.c, b.c, -1)};
    }
    case 2: return {"-(" + a.src + ")", scaled(a.c, -1)};
    case 3: return {num(f) + "*(" + a.src + ")", scaled(a.c, f)};
    case 4: return {"(" + a.src + ")*" + num(f), scaled(a.c, f)};
    default: return {"(" + a.src + ")/" + num(f), scaled(a.c, 1 / f)};
    }
}

TEST_F(GenLinear, RandomExpressionsHaveTheirCoefficients)
{
    std::mt19937 rng(20261215);
    std::vector<Expr> cases;
    std::string body =
        "declarations x: array(1..3) of mpvar\n y: mpvar\n C, D: linctr\n"
        " a: array(1..3) of real end-declarations\n"
        "a :: [1.5, -2, 0.25]\nsetparam(\"realfmt\", \"%.15g\")\n"
        "D := x(1) - 2*y + 1\n";
    for (int k = 0; k < 60; k++) {
        cases.push_back(random_expr(rng, 4));
        /* getsol of a constraint without a solution is its constant */
        body += "C := " + cases.back().src +
                "\nwriteln(getcoeff(C, x(1)), \" \", getcoeff(C, x(2)), \" \", getcoeff(C, x(3)), "
                "\" \", getcoeff(C, y), \" \", getsol(C))\n";
    }
    std::string out = output(model(body));
    std::istringstream in(out);
    for (size_t k = 0; k < cases.size(); k++) {
        double v[5] = {NAN, NAN, NAN, NAN, NAN};
        in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4];
        const char *keys[] = {"x1", "x2", "x3", "y", ""};
        for (int j = 0; j < 5; j++) {
            double want = cases[k].c.count(keys[j]) ? cases[k].c.at(keys[j]) : 0;
            EXPECT_NEAR(v[j], want, 1e-9 * (1 + fabs(want)))
                << "term " << j << " of " << cases[k].src;
        }
    }
}

/* getcoeff(C) and setcoeff(C, r): the constant term of the constraint's
 * expression (C := e <= b holds e - b). */
TEST_F(GenLinear, ConstantTermIsReadAndSet)
{
    std::string out = output(model(
        "declarations x, y: mpvar\n C, D: linctr end-declarations\n"
        "C := 2*x + y + 3 <= 10\nD := x - y\n"
        "writeln(getcoeff(C), \" \", getcoeff(D), \" \", getcoeff(x + 5), \" \", getcoeff(4))\n"
        "setcoeff(C, 1.5)\nsetcoeff(D, -2)\n"
        "writeln(getcoeff(C), \" \", getsol(C), \" \", getcoeff(D), \" \", getcoeff(C, x))"));
    EXPECT_EQ(out, "-7 0 5 4\n1.5 1.5 -2 2\n");
}

TEST_F(GenLinear, LongSumsMergeInAnyOrder)
{
    /* 300 variables reached in increasing, decreasing and strided orders,
     * so that the runtime's tail sorts and interleaved merges are used */
    std::string out = output(model(
        "declarations N = 300\n X: array(1..N) of mpvar\n C: linctr end-declarations\n"
        "C := sum(i in 1..N) (i mod 7)*X(i) + sum(i in 1..N | i mod 2 = 0) X(N + 1 - i)"
        " - sum(i in 1..N div 3) 2*X(3*i) + 5\n"
        "forall(i in 1..N) write(getcoeff(C, X(i)), \" \")\nwriteln(getsol(C))"));
    std::istringstream in(out);
    for (int i = 1; i <= 300; i++) {
        double want = i % 7 + ((301 - i) % 2 == 0 ? 1 : 0) - (i % 3 == 0 ? 2 : 0), got = NAN;
        in >> got;
        EXPECT_EQ(got, want) << "X(" << i << ")";
    }
    double c = NAN;
    in >> c;
    EXPECT_EQ(c, 5);
}

std::string lp_of(const std::string &body)
{
    return model("declarations x: array(1..3) of mpvar\n y, z: mpvar\n C: linctr\n"
                 " L: array(1..2) of linctr end-declarations\n" +
                 body + "\nexportprob(EP_MIN, \"\", x(1) + x(2) + x(3) + y + z)");
}

/* Constraint forms and their exported text: rows, bounds, types. */
TEST_F(GenLinear, ConstraintsAndTypesReachTheExportedText)
{
    struct Case {
        const char *body;
        std::vector<const char *> has;
    } cases[] = {
        {"C := 2*x(1) + 3*y <= 10\nx(2) - z >= -4",
         {"C: 2 x(1) + 3 y <= 10\n", "_R1: x(2) - z >= -4\n"}},
        {"forall(i in 1..2) L(i) := x(i) + i*y = i", {"L(2): x(2) + 2 y = 2\n", "L(1): x(1) + y = 1\n"}},
        {"x(1) <= 5\n3 >= y\nz >= -5\nx(3) = 2", {"x(1) <= 5\n", "y <= 3\n", "-5 <= z\n", "x(3) = 2\n"}},
        {"x(1) is_integer\ny is_binary\nz is_free\nx(2) + y >= 1",
         {"\nIntegers\nx(1) \n", "\nBinaries\ny \n", "z Free\n"}},
        {"x(1) is_semcont 4\nx(2) is_semint 3\nx(3) is_partint 2\ny + z >= 1",
         {"Semi Continuous\nx(1) > 4\n", "Semi Integers\nx(2) > 3\n", "Partial Integers\nx(3) > 2\n"}},
        /* the comparison sides are moved together; a named copy keeps the sense */
        {"C := x(1) + 4 >= 2*x(2) - y + 1\nL(1) := C\nsethidden(C, true)",
         {"L(1): x(1) - 2 x(2) + y >= -3\n"}},
        /* a named single-variable constraint is a bound too, also copied */
        {"C := x(1) >= 3\nL(1) := C\nL(2) := x(2) + y <= 4\nz + y >= 1",
         {"\n3 <= x(1)\n", "L(2): x(2) + y <= 4\n"}},
        /* special ordered sets weighted by their coefficients */
        {"sum(i in 1..3) i*x(i) is_sos1\nx(1) + 2*x(2) is_sos2\ny + z >= 1",
         {": x(1) + 2 x(2) + 3 x(3) = S1\n", ": x(1) + 2 x(2) = S2\n"}},
        /* -= and += on a named constraint */
        {"C := x(1) + y >= 1\nC += 2*x(2)\nC -= y", {"C: x(1) + 2 x(2) >= 1\n"}},
        /* SOS from a set of variables: weights from the reference constraint
         * (a member it lacks gets a tiny weight, printed as 0),
         * anonymous, named and as an array entry */
        {"declarations S: set of mpvar end-declarations\nforall(i in 1..3) S += {x(i)}\n"
         "makesos1(S, sum(i in 1..3) (4 - i)*x(i))\nmakesos2(C, {x(1), y}, x(1) + 5*y)\n"
         "makesos1(L(2), S, x(2))\nz + y >= 1",
         {": 3 x(1) + 2 x(2) + x(3) = S1\n", "C: x(1) + 5 y = S2\n", "L(2): 0 x(1) + x(2) + 0 x(3) = S1\n"}},
    };
    for (auto &c : cases) {
        std::string out = output(lp_of(c.body));
        for (const char *h : c.has)
            EXPECT_NE(out.find(h), std::string::npos) << h << "\n---\n" << out << "\n---\n" << c.body;
    }
    /* hidden constraints are left out */
    std::string out = output(lp_of("C := x(1) + y >= 1\nsethidden(C, true)\nwriteln(ishidden(C))"));
    EXPECT_EQ(out.find("C:"), std::string::npos) << out;
    EXPECT_EQ(out.compare(0, 5, "true\n"), 0) << out;
}

std::string run_cmd(const std::string &cmd)
{
    std::string o;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return o;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        o.append(buf, n);
    pclose(p);
    return o;
}

double cbc_optimum(const std::string &file)
{
    std::string o = run_cmd("cbc " + file + " solve quit 2>&1");
    size_t at = o.find("Objective value:");
    return at == std::string::npos ? NAN : atof(o.c_str() + at + 16);
}

double glpsol_optimum(const std::string &opt, const std::string &file, const std::string &res)
{
    run_cmd("glpsol " + opt + " " + file + " -o " + res + " >/dev/null 2>&1");
    std::string o = slurp(res);
    size_t at = o.find("Objective:");
    if (at == std::string::npos)
        return NAN;
    at = o.find('=', at);
    return at == std::string::npos ? NAN : atof(o.c_str() + at + 1);
}

/* max 5a + 4b + 3c + 2d over 2a + 3b + c <= 5, 4a + b + 2c <= 11,
 * 3a + 4b + 2c <= 8, a + d <= 2, a, b integer, c <= 1.5, d binary. */
double enumerated_optimum()
{
    double best = -1e300;
    for (int a = 0; a <= 5; a++)
        for (int b = 0; b <= 5; b++)
            for (int d = 0; d <= 1; d++)
                for (int c10 = 0; c10 <= 15; c10++) { /* c in steps of 0.1 covers the vertices */
                    double c = c10 / 10.0;
                    if (2 * a + 3 * b + c <= 5 + 1e-9 && 4 * a + b + 2 * c <= 11 + 1e-9 &&
                        3 * a + 4 * b + 2 * c <= 8 + 1e-9 && a + d <= 2)
                        best = std::max(best, 5.0 * a + 4 * b + 3 * c + 2 * d);
                }
    return best;
}

TEST_F(GenLinear, ExportedIntegerProgramSolvesToItsOptimum)
{
    double want = enumerated_optimum();
    std::string lp = dir + "/mip.lp", mps = dir + "/mip.mps";
    made.insert(made.end(), {lp, mps, dir + "/mip2.mps", dir + "/glp.out"});
    output(model("declarations v: array({\"a\", \"b\", \"c\", \"d\"}) of mpvar\n"
                 " R: array(1..3) of linctr\n Profit: linctr end-declarations\n"
                 "R(1) := 2*v(\"a\") + 3*v(\"b\") + v(\"c\") <= 5\n"
                 "R(2) := 4*v(\"a\") + v(\"b\") + 2*v(\"c\") <= 11\n"
                 "R(3) := 3*v(\"a\") + 4*v(\"b\") + 2*v(\"c\") <= 8\n"
                 "v(\"a\") + v(\"d\") <= 2\n"
                 "v(\"a\") is_integer; v(\"b\") is_integer; v(\"d\") is_binary\n"
                 "v(\"c\") <= 1.5\n"
                 "Profit := 5*v(\"a\") + 4*v(\"b\") + 3*v(\"c\") + 2*v(\"d\")\n"
                 "exportprob(EP_MAX, \"" + lp + "\", Profit)\n"
                 "exportprob(EP_MPS, \"" + dir + "/mip\", -Profit)"));
    EXPECT_NEAR(cbc_optimum(lp), want, 1e-6) << slurp(lp);
    EXPECT_NEAR(glpsol_optimum("--lp", lp, dir + "/glp.out"), want, 1e-6) << slurp(lp);
    EXPECT_NEAR(cbc_optimum(mps), -want, 1e-6) << slurp(mps);
    EXPECT_NEAR(glpsol_optimum("--mps", mps, dir + "/glp.out"), -want, 1e-6) << slurp(mps);
}

/* cbc's optimum from its solution file, NaN unless optimal (LP and MIP). */
double cbc_solution_optimum(const std::string &file, const std::string &sol)
{
    remove(sol.c_str());
    run_cmd("cbc " + file + " solve solu " + sol + " >/dev/null 2>&1");
    std::string s = slurp(sol);
    const std::string tag = "Optimal - objective value ";
    return s.compare(0, tag.size(), tag) == 0 ? atof(s.c_str() + tag.size()) : NAN;
}

/* Exported problems that the readers of both command lines take as they
 * are: objectives with a constant, problems without rows, infinite
 * bounds. The MPS files
 * are minimisations without a constant, the forms both MPS readers agree
 * on (one of them has no objective sense section, and they read the
 * objective's right-hand side with opposite signs). */
TEST_F(GenLinear, ExportsAreReadByBothSolvers)
{
    struct Case {
        const char *ctrs, *obj;
        bool maximise, mps;
        double want;
    } cases[] = {
        {"x + y >= 3\nx <= 2", "2*x + y + 7", false, false, 10},
        {"x + y <= 5", "x + 2*y - 4", true, false, 6},
        {"x >= 1\ny >= 2\ny <= 4", "x + y", false, true, 3},
        {"x <= 3\ny <= 1", "x + y + 0.5", true, false, 4.5},
        {"x + y >= 3\nx <= 2", "2*x + y", false, true, 3},
        /* a bound of minus infinity */
        {"x is_free\nx <= 4\nx + y >= -10\ny <= 2", "x", false, false, -12},
        {"x is_free\nx <= 4\nx + y >= -10\ny <= 2", "x", false, true, -12},
    };
    std::string res = dir + "/glp.out";
    for (const Case &c : cases) {
        std::string file = dir + (c.mps ? "/p.mps" : "/p.lp");
        made.insert(made.end(), {file, res, dir + "/cbc.sol"});
        std::string flags = c.mps ? "EP_MPS" : c.maximise ? "EP_MAX" : "EP_MIN";
        output(model(std::string("declarations x, y: mpvar end-declarations\n") + c.ctrs +
                     "\nexportprob(" + flags + ", \"" + file + "\", " + c.obj + ")"));
        std::string text = slurp(file);
        EXPECT_NEAR(cbc_solution_optimum(file, dir + "/cbc.sol"), c.want, 1e-6) << text;
        if (c.mps) {
            EXPECT_NEAR(glpsol_optimum("--mps", file, res), c.want, 1e-6) << text;
            EXPECT_NEAR(glpsol_optimum("--freemps", file, res), c.want, 1e-6) << text;
        } else {
            EXPECT_NEAR(glpsol_optimum("--lp", file, res), c.want, 1e-6) << text;
        }
    }
}

/* getvars fills a set with the variables of a constraint (zero terms and
 * the constant left out), replacing what it held. */
TEST_F(GenLinear, GetvarsListsTheVariablesOfAConstraint)
{
    EXPECT_EQ(output(model("declarations x: array(1..4) of mpvar\n S: set of mpvar\n C: linctr end-declarations\n"
                           "S := {x(2)}\nC := x(1) + 3*x(3) - x(4) + 0*x(2) <= 2\ngetvars(C, S)\n"
                           "writeln(getsize(S), \":\", sum(v in S) getcoeff(C, v))\n"
                           "C := 5\ngetvars(C, S)\nwriteln(getsize(S))")),
              "3:3\n0\n");
}

/* `in' and `not in' look for a variable or a constraint itself. */
TEST_F(GenLinear, MembershipInSetsOfVariablesAndConstraints)
{
    EXPECT_EQ(output(model("declarations x: array(1..4) of mpvar\n y: dynamic array(1..2) of mpvar\n"
                           " S: set of mpvar\n C, D, E: linctr\n K: set of linctr end-declarations\n"
                           "C := x(1) + 3*x(3) <= 2\ngetvars(C, S)\nK := {C, E}\n"
                           "forall(i in 1..4) write(x(i) in S, \" \")\n"
                           "writeln(x(2) not in S, \" \", y(1) in S, \" \", x(4) in {x(4)})\n"
                           "writeln(C in K, \" \", D in K, \" \", D not in K, \" \", E in K)\n"
                           "forall(i in 1..4 | x(i) in S) write(i)\nwriteln")),
              "true false true false true false true\ntrue false true true\n13\n");
}

TEST_F(GenLinear, DynamicArraysAndSubroutineLocals)
{
    std::string out = output(model(
        "declarations S = 1..4\n x: dynamic array(S) of mpvar\n y: mpvar end-declarations\n"
        "forall(i in S | isodd(i)) create(x(i))\n"
        "procedure row(i: integer)\n"
        " declarations t: mpvar\n c: linctr end-declarations\n"
        " c := x(i) + t + y >= i\n"
        "end-procedure\n"
        "function weight(v: mpvar, c: linctr): real\n"
        " returned := getcoeff(c, v)\n"
        "end-function\n"
        "forall(i in S) row(i)\n"
        "declarations K: linctr end-declarations\n"
        "K := sum(i in S | exists(x(i))) i*x(i)\n"
        "writeln(weight(x(3), K), \" \", weight(y, K), \" \", getsize(S))\n"
        "exportprob(EP_MIN, \"\", K)"));
    EXPECT_EQ(out.compare(0, 6, "3 0 4\n"), 0) << out;
    /* a missing entry is no term; every call's constraint stays in the problem */
    for (const char *h : {"x(1) + 3 x(3)", " >= 1\n", " >= 2\n", " >= 3\n", " >= 4\n"})
        EXPECT_NE(out.find(h), std::string::npos) << h << "\n" << out;
    EXPECT_EQ(out.find("x(2)"), std::string::npos) << out;
    EXPECT_EQ(out.find("x(4)"), std::string::npos) << out;
}

TEST_F(GenLinear, WrongUsesAreRefused)
{
    struct Case {
        const char *body;
        int number;
    } cases[] = {
        {"C := x * y", VC_E_LIN_PRODUCT},
        {"C := (x + 1) * (2 - y) >= 0", VC_E_LIN_PRODUCT},
        {"C := 3 / x", VC_E_LIN_DIVISOR},
        {"x + y is_integer", VC_E_LIN_UNARY},
        {"x := y", VC_E_NOT_ASSIGNABLE},
        {"C := x < 3", VC_E_OPERANDS},
        {"x + y", VC_E_LIN_NOTCTR},
        {"C := (x <= 1) + y", VC_E_LIN_NOTCTR},
        {"C := \"a\" + x", VC_E_OPERANDS},
        {"writeln(getcoeff(x, C))", VC_E_NO_OVERLOAD},
        {"C += x >= 2", VC_E_ASSIGN_TYPE},
        {"r := x", VC_E_ASSIGN_TYPE},
        {"create(y)", VC_E_NOT_ARRAY},
        {"with x do\nend-do", VC_E_VALUE_TYPE},
        {"writeln(x)", VC_E_UNSUPPORTED},
        {"function f: linctr\nend-function", VC_E_UNSUPPORTED},
        {"makesos1({1, 2}, x + y)", VC_E_VALUE_TYPE},
        {"makesos2(r, {x}, x)", VC_E_VALUE_TYPE},
        {"makesos1({x, y})", VC_E_NARGS},
        {"writeln({x, y})", VC_E_UNSUPPORTED},
        {"getvars(C, {x})", VC_E_VALUE_TYPE},
        {"getvars(x, S)", VC_E_VALUE_TYPE},
        {"writeln(x + y in S)", VC_E_OPERANDS},
        {"writeln(C in S)", VC_E_OPERANDS},
        /* a jump out of `with' would leave the problem current */
        {"forall(i in 1..2) do\nwith P do\nbreak\nend-do\nend-do", VC_E_OUTSIDE_LOOP},
    };
    for (auto &c : cases) {
        Result r = run(model("declarations x, y: mpvar\n C: linctr\n r: real\n P: mpproblem\n"
                             " S: set of mpvar end-declarations\n" +
                             std::string(c.body)));
        EXPECT_EQ(r.rc, 2) << c.body;
        ASSERT_FALSE(r.numbers.empty()) << c.body;
        EXPECT_EQ(r.numbers[0], c.number) << c.body << "\n" << r.msgs;
    }
}

TEST_F(GenLinear, RuntimeRefusalsEndTheRunCleanly)
{
    /* a constant constraint statement that cannot hold ends the run */
    Result r = run(model("declarations x: mpvar end-declarations\n"
                         "x - x + 3 >= 0\nx - x + 3 <= 0\nwriteln(\"after\")"));
    EXPECT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Infeasible constraint"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("after"), std::string::npos) << r.out;
    /* a term that vanishes leaves a bound */
    std::string out = output(model("declarations x, y: mpvar end-declarations\n"
                                   "x + 0*y <= 3\nexportprob(EP_MIN, \"\", x + y)"));
    EXPECT_NE(out.find("\nx <= 3\n"), std::string::npos) << out;
}

} // namespace
