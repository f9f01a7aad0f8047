/*
 * Values of nonlinear expressions: every operator and function of nlctr
 * built by a model, evaluated with getsol at random points (the variables
 * fixed there by equality rows and a solved LP), against Python's math on
 * the same expressions at the same points; and the messages of
 * evaluations outside a function's domain. The optimizer module's
 * solution objects evaluate expressions on their own values and hand
 * them to vlnl as initial values.
 */
#include "nlfixture.h"

#include <random>

namespace {

using namespace nltest;

/* The expression as the model writes it and as Python does. */
struct expr {
    const char *vorla, *python;
};

const expr k_exprs[] = {
    {"x*y + 3*x - 2", "x*y + 3*x - 2"},
    {"x^2 + y^2 - x*y", "x**2 + y**2 - x*y"},
    {"(x + y)^3", "(x + y)**3"},
    {"-(x*y)", "-(x*y)"},
    {"x/(y^2 + 1)", "x/(y**2 + 1)"},
    {"x^y", "x**y"},
    {"2^y", "2**y"},
    {"x^0.5*y", "x**0.5*y"},
    {"sin(x)*cos(y)", "math.sin(x)*math.cos(y)"},
    {"tan(y/3)", "math.tan(y/3)"},
    {"exp(x) - ln(x^2 + 1)", "math.exp(x) - math.log(x**2 + 1)"},
    {"log(y^2 + 2)", "math.log10(y**2 + 2)"},
    {"sqrt(x^2 + y^2)", "math.sqrt(x**2 + y**2)"},
    {"arctan(y)*x", "math.atan(y)*x"},
    {"arcsin(y/3) + arccos(x/3)", "math.asin(y/3) + math.acos(x/3)"},
    {"abs(y)*x", "abs(y)*x"},
    {"floor(x*y)", "math.floor(x*y)"},
    {"ceil(x*y)", "math.ceil(x*y)"},
    {"round(x*y*2)", "rnd(x*y*2)"},
    {"sign(x*y)", "(x*y > 0) - (x*y < 0)"},
    {"exp(sin(x*y))/(1 + x^2)", "math.exp(math.sin(x*y))/(1 + x**2)"},
    {"(x*y*3) div (x^2 + 0.3)", "math.trunc(x*y*3/(x**2 + 0.3))"},
    {"(x*y*3) mod (x^2 + 0.3)", "math.fmod(x*y*3, x**2 + 0.3)"},
};

const int NPOINTS = 4;

std::string model(const std::vector<std::pair<double, double>> &pts)
{
    std::ostringstream m;
    m.precision(17);
    m << "model Values\nuses \"vlnl\", \"vltrns\"\ndeclarations\n  x, y: mpvar\n"
         "  fx, fy: linctr\n  e: array(1.." << (sizeof k_exprs / sizeof k_exprs[0])
      << ") of nlctr\nend-declarations\nsetparam(\"realfmt\", \"%.17g\")\n"
         "x is_free\ny is_free\n";
    int k = 1;
    for (const expr &e : k_exprs)
        m << "e(" << k++ << ") := " << e.vorla << "\n";
    for (const auto &p : pts) {
        m << "fx := x = " << p.first << "\nfy := y = " << p.second << "\nminimize(x)\n"
          << "forall(i in 1.." << k - 1 << ") writeln(getsol(e(i)))\n";
    }
    m << "end-model\n";
    return m.str();
}

std::string script(const std::vector<std::pair<double, double>> &pts)
{
    std::ostringstream s;
    s.precision(17);
    s << "import math\n"
         "def rnd(u):\n    return math.floor(u + 0.5) if u > 0 else math.ceil(u - 0.5)\n"
         "for (x, y) in [";
    for (const auto &p : pts)
        s << "(" << p.first << ", " << p.second << "),";
    s << "]:\n";
    for (const expr &e : k_exprs)
        s << "    print(repr(float(" << e.python << ")))\n";
    return s.str();
}

class Values : public NlTest {};

TEST_F(Values, ExpressionsAtRandomPointsEqualPythonMath)
{
    std::mt19937 gen(20261216);
    std::uniform_real_distribution<double> ux(0.2, 2.5), uy(-2.5, 2.5);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < NPOINTS; i++)
        pts.push_back({std::round(ux(gen) * 1e6) / 1e6, std::round(uy(gen) * 1e6) / 1e6});
    std::string out = output(model(pts));
    std::vector<std::string> got = lines_of(out), want = lines_of(python(script(pts)));
    ASSERT_EQ(got.size(), want.size()) << out;
    size_t n = sizeof k_exprs / sizeof k_exprs[0];
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_TRUE(close(atof(got[i].c_str()), atof(want[i].c_str()), 1e-12))
            << k_exprs[i % n].vorla << " at point " << i / n << ": " << got[i] << " vs "
            << want[i];
}

/* A domain error stops the run with the module's message. */
struct domaincase {
    const char *expr;
    double x;
    const char *message;
};

const domaincase k_domain[] = {
    {"sqrt(x - 3)", 1, "NL: Math error (sqrt)."},
    {"ln(x - 3)", 1, "NL: Math error (ln)."},
    {"log(x - 1)", 1, "NL: Math error (log)."},
    {"arcsin(x + 1)", 1, "NL: Math error (arcsin)."},
    {"arccos(-x - 1)", 1, "NL: Math error (arccos)."},
    {"(x - 3)^0.5", 1, "NL: Math error (^)."},
    {"(x - 1)^(-1)", 1, "NL: Math error (^)."},
    {"x/(x - 1)", 1, "NL: Division by 0."},
};

TEST_F(Values, OutOfDomainEvaluationsStopWithTheMessage)
{
    for (const domaincase &d : k_domain) {
        std::ostringstream m;
        m << "model Domain\nuses \"vlnl\", \"vltrns\"\ndeclarations\n  x: mpvar\n"
             "  e: nlctr\nend-declarations\nx = "
          << d.x << "\nminimize(x)\ne := " << d.expr << "\nwriteln(getsol(e))\n"
          << "writeln(\"not reached\")\nend-model\n";
        gentest::Result r = run(m.str());
        ASSERT_EQ(r.rc, 0) << d.expr << ": " << r.msgs;
        EXPECT_NE(r.err.find(d.message), std::string::npos) << d.expr << ": " << r.err;
        EXPECT_EQ(r.out.find("not reached"), std::string::npos) << d.expr;
        EXPECT_NE(r.status, 0) << d.expr;
    }
}

/* Construction-time errors and the zero cases of the functions. */
TEST_F(Values, ZeroExpressionsFollowTheFunctionsValuesAtZero)
{
    std::string out = output(R"(model Zero
uses "vlnl", "vltrns"
declarations
  x: mpvar
  z, e: nlctr
end-declarations
setparam("realfmt", "%.17g")
x = 1
minimize(x)
e := exp(z)
writeln(getsol(e))
e := cos(z)
writeln(getsol(e))
e := arccos(z)
writeln(getsol(e))
e := sin(z) + abs(z) + sqrt(z)
writeln(getsol(e))
e := x^0
writeln(getsol(e), " ", gettype(e), " ", ishidden(z))
end-model
)");
    EXPECT_EQ(out, "1\n1\n1.5707963267948966\n0\n1 0 true\n");
}

/* The functions vlnl shares with the core keep the core's meaning for
 * plain numbers (a real result, usable in strfmt and comparisons) and
 * give expressions for variables. */
TEST_F(Values, NumbersKeepTheCoreFunctionsVariablesTakeTheModules)
{
    std::string out = output(R"(model Core
uses "vlnl", "vltrns"
declarations
  x: mpvar
  e: nlctr
  a, b: real
  i: integer
end-declarations
x = 4
minimize(x)
a := 2.25
b := -3
i := -7
writeln(strfmt(sqrt(a), 0, 2), " ", strfmt(abs(b), 0, 1), " ", abs(i), " ", exp(0.0) = 1)
writeln(strfmt(sqrt((a - 0.25)^2 + 2), 0, 4), " ", abs(getsol(x) - 5) < 2, " ", cos(0) + sin(0))
e := sqrt(x) + abs(x - 6)
writeln(getsol(e))
end-model
)");
    EXPECT_EQ(out, "1.50 3.0 7 true\n2.4495 true 1\n4\n");
}

/* getsol(sol, e) evaluates e on the solution's values (an empty solution
 * gives 0), against Python; copysoltoinit hands them to vlnl without a
 * message; a division by zero on the solution stops the run. */
TEST_F(Values, SolutionObjectsEvaluateExpressionsAndGiveInitialValues)
{
    gentest::Result r = run(R"(model S
uses "vlnl", "vltrns"
declarations
  x, y: mpvar
  e, f: nlctr
  s, t: mpsol
end-declarations
x = 4
y = 0.5
minimize(x + y)
savesol(s)
setsol(s, x, 9)
e := sqrt(x) + x*y + exp(y) - sin(x*y)
writeln(strfmt(getsol(s, e), 0, 12), " ", strfmt(getsol(e), 0, 12), " ", getsol(t, e))
copysoltoinit(s)
copysoltoinit(t)
writeln("copied")
f := 1/(x - 9)
writeln(getsol(s, f))
writeln("not reached")
end-model
)");
    ASSERT_EQ(r.rc, 0) << r.msgs;
    std::string want = python("import math\n"
                              "def e(x, y): return math.sqrt(x) + x*y + math.exp(y) - math.sin(x*y)\n"
                              "print('%.12f %.12f 0' % (e(9, 0.5), e(4, 0.5)))\nprint('copied')\n");
    EXPECT_EQ(r.out, want) << r.err;
    EXPECT_NE(r.err.find("TRNS: Division by 0."), std::string::npos) << r.err;
    EXPECT_NE(r.status, 0);
}

TEST_F(Values, LnOfZeroAndDivisionByZeroStopTheRun)
{
    const char *cases[][2] = {{"e := ln(z)", "NL: Math error (ln)."},
                              {"e := log(z)", "NL: Math error (log)."},
                              {"e := x/z", "NL: Division by zero"}};
    for (auto &c : cases) {
        std::string src = std::string("model Z\nuses \"vlnl\"\ndeclarations\n  x: mpvar\n"
                                      "  z, e: nlctr\nend-declarations\n") +
                          c[0] + "\nwriteln(\"not reached\")\nend-model\n";
        gentest::Result r = run(src);
        ASSERT_EQ(r.rc, 0) << c[0] << ": " << r.msgs;
        EXPECT_NE(r.err.find(c[1]), std::string::npos) << c[0] << ": " << r.err;
        EXPECT_EQ(r.out.find("not reached"), std::string::npos) << c[0];
    }
}

} // namespace

namespace {

using namespace nltest;

class Attributes : public NlTest {};

TEST_F(Attributes, ConstraintTypeOutsideTheCodesIsRefused)
{
    gentest::Result r = run(R"(model T
uses "vlnl"
declarations
  x: mpvar
  c: nlctr
end-declarations
c := x^2 <= 1
settype(c, 5)
writeln("not reached")
end-model
)");
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.err.find("NL: Constraint type not supported."), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos);
}

/* A constraint made a plain expression or hidden leaves the problem at
 * the next load; shown again or typed again it is back. */
TEST_F(Attributes, HiddenAndUntypedConstraintsLeaveTheProblem)
{
    std::string out = output(R"(model T
uses "vlnl", "vltrns"
declarations
  x: mpvar
  c: nlctr
end-declarations
setparam("realfmt", "%.6f")
x <= 5
c := x^2 <= 1
maximize(x)
writeln(getobjval, " ", gettype(c))
sethidden(c, true)
maximize(x)
writeln(getobjval, " ", ishidden(c))
sethidden(c, false)
maximize(x)
writeln(getobjval)
settype(c, 0)
maximize(x)
writeln(getobjval)
settype(c, 2)
maximize(x)
writeln(getobjval)
end-model
)");
    EXPECT_EQ(out, "1.000000 2\n5.000000 true\n1.000000\n5.000000\n1.000000\n");
}

} // namespace
