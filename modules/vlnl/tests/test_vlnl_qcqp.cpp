/*
 * Quadratically constrained problems through vlnl and vltrns: a convex
 * design problem with two quadratic constraints (one a product term, so
 * that the halving of x*y in rows matters), with a linear and with a
 * quadratic objective (where x*x is doubled), and a mixed-integer
 * variant. The oracle is the same problem coded here directly against
 * Ipopt's C interface (the integer variant by enumerating the integer
 * column); getobjval, getsol of the variables and getsol of the nlctr
 * constraints must agree with it and with each other. A non-quadratic
 * constraint is refused with the optimizer module's message, and a
 * non-convex quadratic one ends without an optimum.
 */
#include "nlfixture.h"

#include "trns.h"
#include "trns_ipopt.h"

namespace {

using namespace nltest;

/* The problem: 3 columns x, y, z >= 0, x <= XUB.
 *   c1: x^2 + 2y^2 + x*y <= 10
 *   c2: y^2 + z^2 + 0.5*y*z - 2*z <= 3
 *   l1: x + z <= 3
 * objective (linear) max x + y + z, or (quadratic) min (x-3)^2 + (y-2)^2 + (z-1.5)^2 + x*z. */
struct oracle {
    bool quadobj = false;
    double xlo = 0, xhi = 1e20;
};

IpBool f_eval(IpIndex, IpNumber *x, IpBool, IpNumber *f, IpUserData u)
{
    const oracle *o = (const oracle *)u;
    if (o->quadobj)
        *f = (x[0] - 3) * (x[0] - 3) + (x[1] - 2) * (x[1] - 2) + (x[2] - 1.5) * (x[2] - 1.5) +
             x[0] * x[2];
    else
        *f = -(x[0] + x[1] + x[2]);
    return 1;
}

IpBool f_grad(IpIndex, IpNumber *x, IpBool, IpNumber *g, IpUserData u)
{
    const oracle *o = (const oracle *)u;
    if (o->quadobj) {
        g[0] = 2 * (x[0] - 3) + x[2];
        g[1] = 2 * (x[1] - 2);
        g[2] = 2 * (x[2] - 1.5) + x[0];
    } else {
        g[0] = g[1] = g[2] = -1;
    }
    return 1;
}

IpBool g_eval(IpIndex, IpNumber *x, IpBool, IpIndex, IpNumber *g, IpUserData)
{
    g[0] = x[0] * x[0] + 2 * x[1] * x[1] + x[0] * x[1];
    g[1] = x[1] * x[1] + x[2] * x[2] + 0.5 * x[1] * x[2] - 2 * x[2];
    g[2] = x[0] + x[2];
    return 1;
}

/* Dense Jacobian: 3 rows x 3 columns. */
IpBool g_jac(IpIndex, IpNumber *x, IpBool, IpIndex, IpIndex, IpIndex *r, IpIndex *c,
             IpNumber *v, IpUserData)
{
    if (!v) {
        for (int k = 0; k < 9; k++) {
            r[k] = k / 3;
            c[k] = k % 3;
        }
        return 1;
    }
    double j[9] = {2 * x[0] + x[1], 4 * x[1] + x[0], 0,
                   0, 2 * x[1] + 0.5 * x[2], 2 * x[2] + 0.5 * x[1] - 2,
                   1, 0, 1};
    for (int k = 0; k < 9; k++)
        v[k] = j[k];
    return 1;
}

/* Lower triangle of 3x3: (0,0) (1,0) (1,1) (2,0) (2,1) (2,2). */
IpBool h_eval(IpIndex, IpNumber *, IpBool, IpNumber s, IpIndex, IpNumber *l, IpBool, IpIndex,
              IpIndex *r, IpIndex *c, IpNumber *v, IpUserData u)
{
    static const int rr[6] = {0, 1, 1, 2, 2, 2}, cc[6] = {0, 0, 1, 0, 1, 2};
    if (!v) {
        for (int k = 0; k < 6; k++) {
            r[k] = rr[k];
            c[k] = cc[k];
        }
        return 1;
    }
    const oracle *o = (const oracle *)u;
    double q = o->quadobj ? s : 0;
    v[0] = 2 * q + 2 * l[0];
    v[1] = l[0];
    v[2] = 2 * q + 4 * l[0] + 2 * l[1];
    v[3] = q;
    v[4] = 0.5 * l[1];
    v[5] = 2 * q + 2 * l[1];
    return 1;
}

/* Ipopt's multipliers at the optimum: rows c1, c2, l1 and the lower and
 * upper bounds of x, y, z (Ipopt's sign: grad f + J'g + zu - zl = 0). */
struct multipliers {
    double g[3] = {0, 0, 0}, zl[3] = {0, 0, 0}, zu[3] = {0, 0, 0};
};

/* The optimum Ipopt finds for the problem: objective in the model's
 * sense and the point. */
double solve_direct(const oracle &o, std::vector<double> *x, multipliers *mu = nullptr)
{
    double xl[3] = {o.xlo, 0, 0}, xu[3] = {o.xhi, 1e20, 1e20};
    double gl[3] = {-1e20, -1e20, -1e20}, gu[3] = {10, 3, 3};
    IpoptProblem p =
        CreateIpoptProblem(3, xl, xu, 3, gl, gu, 9, 6, 0, f_eval, g_eval, f_grad, g_jac, h_eval);
    AddIpoptIntOption(p, (char *)"print_level", 0);
    AddIpoptStrOption(p, (char *)"sb", (char *)"yes");
    AddIpoptNumOption(p, (char *)"tol", 1e-10);
    x->assign(3, 0.0);
    (*x)[0] = o.xlo;
    double g[3], obj = 0;
    multipliers m;
    int st = IpoptSolve(p, x->data(), g, &obj, m.g, m.zl, m.zu, (IpUserData)&o);
    if (mu)
        *mu = m;
    FreeIpoptProblem(p);
    if (st != IP_SOLVE_SUCCEEDED && st != IP_SOLVED_TO_ACCEPTABLE_LEVEL)
        return NAN;
    return o.quadobj ? obj : -obj;
}

const char *k_model = R"(model Design
uses "vlnl", "vltrns"
parameters
  QUADOBJ = 0
  INTX = 0
  COLORDER = 0
  F = ""
end-parameters
declarations
  x, y, z: mpvar
  c1, c2, obj: nlctr
  l1: linctr
end-declarations
setparam("realfmt", "%.15g")
setparam("trns_colorder", COLORDER)
setparam("trns_loadnames", COLORDER > 0)
c1 := x^2 + 2*y^2 + x*y <= 10
c2 := y^2 + z^2 + 0.5*y*z - 2*z <= 3
l1 := x + z <= 3
if INTX = 1 then
  x is_integer
end-if
if QUADOBJ = 1 then
  obj := (x - 3)^2 + (y - 2)^2 + (z - 1.5)^2 + x*z
  minimize(obj)
else
  maximize(x + y + z)
end-if
writeln(getprobstat)
writeln(getobjval)
writeln(getsol(x))
writeln(getsol(y))
writeln(getsol(z))
writeln(getsol(c1))
writeln(getsol(c2))
writeln(getsol(obj))
writeln(getdual(l1))
writeln(getslack(l1))
writeln(getrcost(x))
writeln(getrcost(y))
writeln(getrcost(z))
if F <> "" then
  writeprob(F, "")
end-if
end-model
)";

struct answer {
    int status = -1;
    double obj = 0, x[3] = {0, 0, 0}, c1 = 0, c2 = 0, nlobj = 0;
    double dual = 0, slack = 0, dj[3] = {0, 0, 0};
};

answer parse(const std::string &out)
{
    answer a;
    std::vector<std::string> l = lines_of(out);
    if (l.size() < 8)
        return a;
    a.status = atoi(l[0].c_str());
    a.obj = atof(l[1].c_str());
    for (int k = 0; k < 3; k++)
        a.x[k] = atof(l[(size_t)k + 2].c_str());
    a.c1 = atof(l[5].c_str());
    a.c2 = atof(l[6].c_str());
    a.nlobj = atof(l[7].c_str());
    if (l.size() < 13)
        return a;
    a.dual = atof(l[8].c_str());
    a.slack = atof(l[9].c_str());
    for (int k = 0; k < 3; k++)
        a.dj[k] = atof(l[(size_t)k + 10].c_str());
    return a;
}

class Qcqp : public NlTest {
  protected:
    void check(const char *params, double want, const std::vector<double> &wx, bool quadobj)
    {
        answer a = parse(output(k_model, params));
        ASSERT_EQ(a.status, 2) << params; /* optimal */
        EXPECT_NEAR(a.obj, want, 1e-5) << params;
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(a.x[k], wx[(size_t)k], 1e-4) << params << " column " << k;
        const double *x = a.x;
        EXPECT_NEAR(a.c1, x[0] * x[0] + 2 * x[1] * x[1] + x[0] * x[1] - 10, 1e-9);
        EXPECT_NEAR(a.c2, x[1] * x[1] + x[2] * x[2] + 0.5 * x[1] * x[2] - 2 * x[2] - 3, 1e-9);
        EXPECT_LE(a.c1, 1e-6);
        EXPECT_LE(a.c2, 1e-6);
        EXPECT_LE(x[0] + x[2], 3 + 1e-6);
        double f = quadobj ? (x[0] - 3) * (x[0] - 3) + (x[1] - 2) * (x[1] - 2) +
                                 (x[2] - 1.5) * (x[2] - 1.5) + x[0] * x[2]
                           : x[0] + x[1] + x[2];
        EXPECT_NEAR(a.obj, f, 1e-7) << params;
        if (quadobj) {
            EXPECT_NEAR(a.nlobj, f, 1e-9);
        }
    }
};

TEST_F(Qcqp, ContinuousLinearObjectiveMatchesDirectIpopt)
{
    oracle o;
    std::vector<double> x;
    double want = solve_direct(o, &x);
    ASSERT_FALSE(std::isnan(want));
    check("QUADOBJ=0,INTX=0", want, x, false);
}

/* Every column order (with names loaded, which ordering by name needs)
 * gives the same answer: the columns are reordered before vlnl reads them. */
TEST_F(Qcqp, ContinuousQuadraticObjectiveMatchesDirectIpopt)
{
    oracle o;
    o.quadobj = true;
    std::vector<double> x;
    double want = solve_direct(o, &x);
    ASSERT_FALSE(std::isnan(want));
    for (int order = 0; order <= 4; order++)
        check(("QUADOBJ=1,INTX=0,COLORDER=" + std::to_string(order)).c_str(), want, x, true);
}

/* Duals, slacks and reduced costs of a continuous solve come from the
 * interior point's multipliers: a row's dual is the rate of change of the
 * objective with its right-hand side (Ipopt's multiplier for a
 * maximisation, its negation for a minimisation), a reduced cost the
 * bound multipliers with the same sign rule. */
TEST_F(Qcqp, DualsAndReducedCostsAreIpoptMultipliers)
{
    for (int quad = 0; quad <= 1; quad++) {
        oracle o;
        o.quadobj = quad;
        std::vector<double> x;
        multipliers mu;
        ASSERT_FALSE(std::isnan(solve_direct(o, &x, &mu)));
        std::string params = std::string("QUADOBJ=") + (quad ? "1" : "0");
        answer a = parse(output(k_model, params.c_str()));
        ASSERT_EQ(a.status, 2) << params;
        double sense = quad ? 1 : -1;
        EXPECT_NEAR(a.dual, -sense * mu.g[2], 1e-5) << params;
        EXPECT_NEAR(a.slack, 3 - (a.x[0] + a.x[2]), 1e-7) << params;
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(a.dj[k], sense * (mu.zl[k] - mu.zu[k]), 1e-5) << params << " " << k;
    }
    /* the integer variant reports no duals (the search ends at a point) */
    answer a = parse(output(k_model, "QUADOBJ=0,INTX=1"));
    ASSERT_EQ(a.status, 2);
    EXPECT_EQ(a.dual, 0);
    EXPECT_EQ(a.dj[1], 0);
}

/* writeprob keeps the quadratic rows: the file the model writes, read
 * back by the optimizer library, solves to the same optimum. */
TEST_F(Qcqp, WrittenProblemReadsBackWithTheQuadraticRows)
{
    oracle o;
    o.quadobj = true;
    std::vector<double> x;
    double want = solve_direct(o, &x);
    ASSERT_FALSE(std::isnan(want));
    for (const char *ext : {".mps", ".lp"}) {
        std::string f = dir + "/design" + ext;
        made.push_back(f);
        answer a = parse(output(k_model, ("QUADOBJ=1,F=" + f).c_str()));
        ASSERT_EQ(a.status, 2) << ext;
        ASSERT_EQ(TRNSinit(nullptr), 0);
        TRNSprob p = nullptr;
        ASSERT_EQ(TRNScreateprob(&p), 0);
        TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
        EXPECT_EQ(TRNSreadprob(p, f.c_str(), ""), 0) << ext;
        EXPECT_EQ(TRNSlpoptimize(p, ""), 0) << ext;
        int st = 0, nrows = 0;
        double obj = 0;
        TRNSgetintattrib(p, TRNS_LPSTATUS, &st);
        TRNSgetintattrib(p, TRNS_ROWS, &nrows);
        TRNSgetdblattrib(p, TRNS_LPOBJVAL, &obj);
        EXPECT_EQ(st, TRNS_LP_OPTIMAL) << ext;
        EXPECT_EQ(nrows, 3) << ext;
        EXPECT_NEAR(obj, want, 1e-6) << ext;
        TRNSdestroyprob(p);
        TRNSfree();
    }
}

/* The loaded problem has its columns in the requested order and the
 * nonlinear row named after the entity holding it. */
TEST_F(Qcqp, ColumnOrderAndEntityNamesReachTheLoadedProblem)
{
    const char *model = R"(model CO
uses "vlnl", "vltrns"
parameters
  ORDER = 0
  F = ""
end-parameters
declarations
  zz, mm, aa: mpvar
  q: nlctr
end-declarations
setparam("trns_colorder", ORDER)
setparam("trns_loadnames", true)
q := aa^2 + mm^2 + zz^2 <= 4
zz + 2*mm + 3*aa >= 1
minimize(zz + mm + aa)
writeprob(F, "")
writeln(getprobstat)
end-model
)";
    std::string f = dir + "/co.mps";
    made.push_back(f);
    for (int order : {0, 2}) {
        std::string params = "ORDER=" + std::to_string(order) + ",F=" + f;
        EXPECT_EQ(output(model, params.c_str()), "2\n") << order;
        std::ifstream in(f);
        std::string line, columns, rows;
        bool incols = false, inrows = false;
        while (std::getline(in, line)) {
            if (line == "ROWS" || line == "COLUMNS" || line == "RHS") {
                inrows = line == "ROWS";
                incols = line == "COLUMNS";
                continue;
            }
            std::istringstream w(line);
            std::string a, b;
            w >> a >> b;
            if (incols && columns.find(a) == std::string::npos)
                columns += a + " ";
            if (inrows)
                rows += b + " ";
        }
        EXPECT_EQ(columns, order == 0 ? "zz mm aa " : "aa mm zz ") << order;
        EXPECT_NE(rows.find("q "), std::string::npos) << rows;
    }
}

/* The integer column enumerated: each value of x solved directly. */
TEST_F(Qcqp, MixedIntegerVariantsMatchEnumerationOverDirectIpopt)
{
    for (int quad = 0; quad <= 1; quad++) {
        double best = NAN;
        std::vector<double> bx;
        for (int v = 0; v <= 3; v++) {
            oracle o;
            o.quadobj = quad;
            o.xlo = o.xhi = v;
            std::vector<double> x;
            double f = solve_direct(o, &x);
            if (std::isnan(f))
                continue;
            if (std::isnan(best) || (quad ? f < best : f > best)) {
                best = f;
                bx = x;
            }
        }
        ASSERT_FALSE(std::isnan(best));
        std::string params = std::string("QUADOBJ=") + (quad ? "1" : "0") + ",INTX=1";
        check(params.c_str(), best, bx, quad);
    }
}

TEST_F(Qcqp, NonQuadraticConstraintIsRefused)
{
    gentest::Result r = run(R"(model Nl
uses "vlnl", "vltrns"
declarations
  x, y: mpvar
end-declarations
exp(x) + y^2 <= 4
maximize(x + y)
writeln(getprobstat)
end-model
)");
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_NE(r.err.find("TRNS: Problem contains non linear constraints."), std::string::npos)
        << r.err;
}

/* A QCQP has no basis to range: getrange and getsensrng of its linear
 * row end the run as a failed ranging does, with the library's reason. */
TEST_F(Qcqp, RangingIsRefusedWithItsReason)
{
    static const struct {
        const char *call, *message; /* the module's own message, if any */
    } cases[] = {
        {"getrange(TRNS_UPACT, l1)", "TRNS: Error when executing `TRNSrange'."},
        {"getsensrng(TRNS_UP, l1)", ""},
    };
    for (auto &c : cases) {
        const char *call = c.call;
        SCOPED_TRACE(call);
        gentest::Result r = run(std::string(R"(model Rg
uses "vlnl", "vltrns"
declarations
  x, y: mpvar
  l1: linctr
end-declarations
x*x + y*y <= 4
l1 := x + y <= 2.5
maximize(3*x + 2*y)
writeln(getprobstat)
writeln()") + call + ")\nwriteln(\"not reached\")\nend-model\n");
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.out, "2\n");
        EXPECT_NE(r.err.find("ranging of quadratically constrained problems is not available"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.status, 0);
    }
}

TEST_F(Qcqp, NonConvexQuadraticConstraintGivesNoOptimum)
{
    /* x*y >= 1 (and x*y >= 4) is not convex as a ">=" row; its local
     * optima are not to be reported as optimal, and the run says why it
     * has no answer */
    for (const char *row : {"x*y >= 1", "x*y >= 4"}) {
        SCOPED_TRACE(row);
        gentest::Result r = run(std::string(R"(model Nc
uses "vlnl", "vltrns"
declarations
  x, y: mpvar
end-declarations
)") + row + R"(
x <= 4
y <= 4
minimize(x + y)
writeln(getprobstat, " ", getobjval)
end-model
)");
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "10 0\n") << r.out; /* "other": no solution, never "optimal" (2) */
        EXPECT_NE(r.err.find("TRNS: Problem is not convex"), std::string::npos) << r.err;
    }
}

} // namespace
