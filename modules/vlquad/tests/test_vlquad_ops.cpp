/*
 * Operators, values and export of quadratic expressions in models: the
 * product and power rules, getsol before and after a solve, the export of
 * x^2 + 3xy - 2x + 5 written exactly in LP and MPS, MPS and LP exports
 * read back to the optimum (clp for MPS, the optimizer library's own
 * reader for LP, since clp reads no quadratic LP objective), an export
 * beside an indicator that keeps the solution and every column, an export
 * onto a full disk that fails and keeps the old file, the refusal
 * of a non-convex objective with its status, and bad input: degree above
 * two, unsupported powers, division by zero and operands of wrong types
 * give their message and a failed run or compile, never a crash.
 */
#include "quadfixture.h"

#include "trns.h"

#include "../../../runtime/tests/support/savefaults.h"

namespace {

using namespace quadtest;

std::string qmodel(const std::string &body)
{
    return "model t\nuses \"vlquad\", \"vltrns\"\ndeclarations\n x, y, z: mpvar\n"
           " q, r: qexp\nend-declarations\n" + body + "\nend-model\n";
}

TEST_F(QuadTest, ProductsPowersAndSumsFollowTheRules)
{
    struct Case {
        const char *body, *out;
    } cases[] = {
        /* values at x = 2, y = 3, z = 5, fixed by bounds */
        {"q := x*x", "4"},
        {"q := (x + 1)^2", "9"},
        {"q := x*y + y*x", "12"},
        {"q := x^2 - 2*x^1 + x^0", "1"},
        {"q := (x + y)*(x - y) + 7", "2"},
        {"q := x*x; q := q - q", "0"},
        {"q := 2*(x*y)/4", "3"},
        {"q := -(x*z) + z^2", "15"},
        {"q := x*y; q := q^0", "1"},
        {"q := 3*x + 1; q += x*y; q -= 2*z", "3"},
        {"q := sum(i in 1..3) i*x*y", "36"},
        {"q := x*y; r := q; r += q; q := r + x", "14"},
    };
    for (const Case &c : cases) {
        std::string out = output(qmodel(std::string("x = 2\ny = 3\nz = 5\n") + c.body +
                                        "\nminimize(x + y + z)\nwriteln(getsol(q))"));
        EXPECT_EQ(out, std::string(c.out) + "\n") << c.body;
    }
    /* no solution yet: 0 */
    EXPECT_EQ(output(qmodel("q := x*y + 4\nwriteln(getsol(q))")), "0\n");
}

TEST_F(QuadTest, ExampleObjectiveIsWrittenExactly)
{
    std::string lp = output(qmodel("x + y >= 1\nq := x^2 + 3*x*y - 2*x + 5\nexportprob(0, \"\", q)"));
    EXPECT_NE(lp.find("\nMinimize\n 5 - 2 x + [ 2 x^2 + 6 x * y ] / 2\n\nSubject To\n"),
              std::string::npos)
        << lp;
    std::string mps =
        output(qmodel("x + y >= 1\nq := x^2 + 3*x*y - 2*x + 5\nexportprob(EP_MPS, \"\", q)"));
    monomials m = mps_objective(mps);
    monomials want = {{{"", ""}, 5}, {{"", "x"}, -2}, {{"x", "x"}, 1}, {{"x", "y"}, 3}};
    EXPECT_EQ(m, want) << mps;
    EXPECT_NE(mps.find(" N  *OBJ*\n"), std::string::npos);
    EXPECT_NE(mps.find("QUADOBJ\n    x         x         2\n    x         y         3\n"),
              std::string::npos)
        << mps;
    std::string maxi =
        output(qmodel("x + y >= 1\nq := x*y\nexportprob(EP_MPS + EP_MAX, \"\", q)"));
    EXPECT_NE(maxi.find("NAME          vorlaP\nOBJSENSE\n MAXIMIZE\n"), std::string::npos)
        << maxi;
    /* a constant or the zero expression: the runtime's export, no objective */
    EXPECT_NE(output(qmodel("x + y >= 1\nq := 3\nexportprob(0, \"\", q)"))
                  .find("\\ No objective defined"),
              std::string::npos);
}

TEST_F(QuadTest, ExportsAreReadBackToTheSameOptimum)
{
    std::string base = dir + "/conv";
    std::string mps = base + ".mps", lpf = base + ".lp";
    made.push_back(mps);
    made.push_back(lpf);
    std::string out = output(qmodel(
        "setparam(\"realfmt\", \"%.15g\")\n"
        "x + y + z >= 2\nx - z <= 0.5\ny <= 1.25\n"
        "q := x^2 + x*y + y^2 + 2*z^2 - 0.5*x*z - 3*x + y + 4\n"
        "exportprob(EP_MPS, \"" + base + "\", q)\nexportprob(0, \"" + base + "\", q)\n"
        "minimize(q)\nwriteln(getobjval)"));
    double obj = atof(out.c_str());
    std::vector<double> clp = clp_objectives({mps});
    ASSERT_EQ(clp.size(), 1u);
    EXPECT_NEAR(clp[0], obj, 1e-6 * (1 + std::fabs(obj)));
    /* the LP file through the optimizer library's reader */
    ASSERT_EQ(TRNSinit(nullptr) == 0 || true, true);
    TRNSprob p = nullptr;
    ASSERT_EQ(TRNScreateprob(&p), 0);
    ASSERT_EQ(TRNSreadprob(p, lpf.c_str(), "l"), 0);
    ASSERT_EQ(TRNSlpoptimize(p, ""), 0);
    double lpobj = 0;
    TRNSgetdblattrib(p, TRNS_LPOBJVAL, &lpobj);
    EXPECT_NEAR(lpobj, obj, 1e-6 * (1 + std::fabs(obj)));
    TRNSdestroyprob(p);
    TRNSfree();
}

/* An export of a quadratic objective beside an indicator: the indicator's
 * rows made the export generate its matrix anew, without the columns that
 * are in the objective only, so the files named no column for x (" - 4 ^2")
 * and the solution was wiped (status 0, every value 0). The solution stays,
 * and each file, read back by the optimizer library, holds the problem
 * without the indicator (optimum 2; with it, 1). */
TEST_F(QuadTest, AnExportBesideAnIndicatorKeepsTheSolutionAndEveryColumn)
{
    std::string base = dir + "/ind";
    std::string mps = base + ".mps", lpf = base + ".lp";
    made.push_back(mps);
    made.push_back(lpf);
    std::string show = "writeln(getprobstat, \" \", getobjval, \" \", getsol(x), \" \", getsol(y))\n";
    std::string out = output(qmodel(
        "declarations\n b: mpvar\n L: logctr\nend-declarations\n"
        "x is_binary\nb is_binary\ny <= 4\ny + b >= 1\nL := indicator(-1, b, y >= 3)\n"
        "q := 3*x - 2*x^2 + 2*y - y^2 - b\nmaximize(q)\n" + show +
        "exportprob(EP_MAX, \"" + base + "\", q)\nexportprob(EP_MAX + EP_MPS, \"" + base + "\", q)\n" +
        show));
    EXPECT_EQ(out, "2 1 1 1\n2 1 1 1\n");
    ASSERT_EQ(TRNSinit(nullptr) == 0 || true, true);
    for (const std::string &f : {lpf, mps}) {
        SCOPED_TRACE(f);
        TRNSprob p = nullptr;
        ASSERT_EQ(TRNScreateprob(&p), 0);
        TRNSsetintcontrol(p, TRNS_OUTPUTLOG, 0);
        EXPECT_EQ(TRNSreadprob(p, f.c_str(), ""), 0);
        EXPECT_EQ(TRNSmipoptimize(p, ""), 0);
        double obj = 0;
        TRNSgetdblattrib(p, TRNS_MIPOBJVAL, &obj);
        EXPECT_NEAR(obj, 2, 1e-6);
        TRNSdestroyprob(p);
    }
    TRNSfree();
}

/* The exported file is written as a whole: when the disk fills up while
 * the quadratic part is written, the export fails and the old file stays. */
TEST_F(QuadTest, FullDiskKeepsTheOldExport)
{
    std::string sub = dir + "/out";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    for (const char *kind : {"EP_MPS", "0"}) {
        std::string f = sub + "/big." + (kind[0] == '0' ? "lp" : "mps");
        std::ofstream(f) << "old\n";
        std::string src = "model t\nuses \"vlquad\", \"vltrns\"\ndeclarations\n"
                          " R = 1..150\n v: array(R) of mpvar\n q: qexp\nend-declarations\n"
                          "sum(i in R) v(i) >= 1\nq := sum(i, j in R | i <= j) (i + j) * v(i) * v(j)\n"
                          "setparam(\"ioctrl\", true)\nexportprob(" + std::string(kind) +
                          ", \"" + f + "\", q)\nwriteln(\"status \", getparam(\"iostatus\"))\n"
                          "end-model\n";
        gentest::Result r;
        savefaults::with_full_disk(64 * 1024, [&] { r = run(src); });
        ASSERT_EQ(r.rc, 0) << r.msgs;
        EXPECT_TRUE(r.status != 0 || r.out != "status 0\n") << kind << ": the failure is reported";
        std::ifstream in(f);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text == "old\n") << kind << ": " << text.size() << " bytes";
        EXPECT_EQ(savefaults::hidden(sub), "") << kind;
        r = run(src);
        EXPECT_EQ(r.out, "status 0\n") << kind << r.err;
        std::ifstream again(f);
        std::string full((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
        EXPECT_GT(full.size(), 64u * 1024) << kind;
        unlink(f.c_str());
    }
    rmdir(sub.c_str());
}

TEST_F(QuadTest, NonConvexObjectiveIsRefusedWithItsStatus)
{
    std::string out = output(qmodel("x <= 1\ny <= 1\nq := x*x - y*y\nminimize(q)\n"
                                    "writeln(getprobstat = TRNS_OTH, \" \", "
                                    "getparam(\"trns_lpstatus\") = TRNS_LP_NONCONVEX)\n"
                                    "x is_integer\nminimize(q)\n"
                                    "writeln(getparam(\"trns_mipstatus\"))"));
    EXPECT_EQ(out, "true true\n1\n");
}

/* A variable of another problem in the objective becomes a column of the
 * problem solved, without the bounds it has in its own problem. */
TEST_F(QuadTest, VariableOfAnotherProblemJoinsTheProblemSolved)
{
    std::string out = output(qmodel("declarations\n P2: mpproblem\nend-declarations\n"
                                    "x >= 3\nwith P2 do\n y >= 1\n q := (x - 2)^2 + y*y\n"
                                    " minimize(q)\n writeln(getprobstat, \" \", getobjval, \" \", "
                                    "getsol(x))\nend-do"));
    EXPECT_EQ(out, "2 1 2\n");
}

/* loadprob with a qexp: the objective's variables, and the set's with a
 * set, become columns; a MIP start loaded after it is the first
 * incumbent of the MIQP search that follows, which finds the optimum
 * (1, 2, 2) of sum (x(i) - t(i))^2 with sum x >= 5 (the start (2, 2, 2)
 * costs 2.09, the optimum 0.29). */
TEST_F(QuadTest, LoadprobTakesAQuadraticObjectiveAndAMipStart)
{
    const char *decl = "declarations\n w: array(1..3) of mpvar\n T: array(1..3) of real\n"
                       " XS: set of mpvar\n V: array(XS) of real\n first: real\n sols: integer\n"
                       "end-declarations\n"
                       "T :: [0.6, 1.7, 2.2]\n"
                       "forall(i in 1..3) do\n  w(i) is_integer\n  w(i) <= 4\nend-do\n"
                       "sum(i in 1..3) w(i) >= 5\n"
                       "q := sum(i in 1..3) (w(i) - T(i))^2\n"
                       "setparam(\"realfmt\", \"%.6g\")\n";
    std::string out = output(qmodel(std::string(decl) +
        "loadprob(q)\n"
        "writeln(getparam(\"trns_cols\"), \" \", getparam(\"trns_qelems\"))\n"
        "loadprob(q, {z})\n"
        "writeln(getparam(\"trns_cols\"))\n"));
    EXPECT_EQ(out, "3 3\n4\n");
    out = output(qmodel(std::string(decl) +
        "procedure found\n"
        "  sols += 1\n"
        "  if sols = 1 then first := getparam(\"trns_mipobjval\"); end-if\n"
        "end-procedure\n"
        "loadprob(q)\n"
        "forall(i in 1..3) V(w(i)) := 2\n"
        "writeln(loadmipsol(V))\n"
        "setcallback(TRNS_CB_INTSOL, \"found\")\n"
        "minimize(q)\n"
        "writeln(first, \" \", getobjval, \" \", sols >= 2, \" \", "
        "getsol(w(1)), getsol(w(2)), getsol(w(3)))\n"));
    EXPECT_EQ(out, "0\n2.09 0.29 true 122\n");
}

/* A quadratic objective with a logical constraint: min (x - 6)^2 +
 * 0.5 (y - 2)^2 over an integer x in 0..10 and y in 0..10 with x + y >= 4
 * and implies(x >= 3, y >= 5) solves, by minimize and by loadprob, to the
 * optimum of the same problem written with an explicit binary and big-M
 * rows, and to the optimum of a brute force over x (the best y for each,
 * in closed form): (6, 5), 4.5; also without the bounds that give the
 * big-M form. */
TEST_F(QuadTest, LogicalConstraintsJoinAQuadraticObjective)
{
    const std::string decl = "declarations\n L: logctr\nend-declarations\n"
                             "x is_integer\nx <= 10\ny <= 10\nx + y >= 4\n"
                             "q := (x - 6)^2 + 0.5 * (y - 2)^2\n";
    const std::string show = "writeln(getprobstat, \" \", strfmt(getobjval, 0, 6), \" \", "
                             "round(getsol(x)), \" \", strfmt(getsol(y), 0, 4))\n";
    std::string logic = decl + "L := implies(x >= 3, y >= 5)\n";
    /* the package auxpak expands the logical constraint */
    auto with_auxpak = [](std::string m) {
        const std::string uses = "uses \"vlquad\", \"vltrns\"";
        return m.replace(m.find(uses), uses.size(), uses + ", \"auxpak\"");
    };
    std::string by_minimize = output(with_auxpak(qmodel(logic + "minimize(q)\n" + show)));
    std::string by_loadprob = output(with_auxpak(qmodel(logic + "loadprob(q)\nminimize(q)\n" + show)));
    /* z = 1: x <= 2; z = 0: y >= 5 (M = 10 bounds both) */
    std::string bigm = output(qmodel(decl + "z is_binary\nx - 10 * (1 - z) <= 2\n"
                                            "y + 10 * z >= 5\nminimize(q)\n" + show));
    double brute = INFINITY;
    for (int x = 0; x <= 10; x++) {
        double lo = std::max(0, 4 - x);
        if (x >= 3)
            lo = std::max(lo, 5.0);
        double y = std::max(lo, 2.0);
        brute = std::min(brute, (x - 6.0) * (x - 6.0) + 0.5 * (y - 2) * (y - 2));
    }
    EXPECT_NEAR(brute, 4.5, 1e-9);
    EXPECT_EQ(bigm, "2 4.500000 6 5.0000\n");
    EXPECT_EQ(by_minimize, bigm);
    EXPECT_EQ(by_loadprob, bigm);
    /* without the bounds the leaves have no finite activity: their rows
     * take the branching form (a set), and the optimum stays */
    std::string unbounded = logic;
    for (const char *bound : {"x <= 10\n", "y <= 10\n"})
        unbounded.erase(unbounded.find(bound), strlen(bound));
    EXPECT_EQ(output(with_auxpak(qmodel(unbounded + "minimize(q)\n" + show))), bigm);
}

/* A quadratic objective over a semi-continuous x (0 or 2..5), a partial
 * integer y (0, 1, 2 or 3..6), an integer z and a set of type 1 over w,
 * sum of (v - t)^2, takes each entity's best value: x 2 (0.64 against
 * 1.44), y 2, z 2, and w(2) alone (the largest t); a cut z <= 1 added
 * by the model's cut manager at its first call holds in the optimum. */
TEST_F(QuadTest, EntitiesOfEveryKindAndCutsJoinAQuadraticObjective)
{
    const std::string model =
        "declarations\n w: array(1..3) of mpvar\n S: linctr\n calls: integer\nend-declarations\n"
        "x <= 5\nx is_semcont 2\ny <= 6\ny is_partint 3\nz is_integer\nz <= 4\n"
        "forall(i in 1..3) w(i) <= 3\nS := w(1) + 2*w(2) + 3*w(3)\nS is_sos1\n"
        "q := (x - 1.2)^2 + (y - 2.4)^2 + 2*(z - 1.6)^2 + (w(1) - 1)^2 + (w(2) - 1.5)^2 + "
        "(w(3) - 0.8)^2\n"
        "function cuts: boolean\n calls += 1\n if calls = 1 then\n  addcut(1, 2, z - 1)\n"
        " end-if\n returned := false\nend-function\n";
    const std::string show = "minimize(q)\nwriteln(getprobstat, \" \", getsol(x), \" \", getsol(y), "
                             "\" \", getsol(z), \" \", getsol(w(1)), \" \", getsol(w(2)), \" \", "
                             "getsol(w(3)), \" \", calls > 1)\n";
    EXPECT_EQ(output(qmodel(model + show)), "2 2 2 2 0 1.5 0 false\n");
    EXPECT_EQ(output(qmodel(model + "setcallback(TRNS_CB_CUTMGR, \"cuts\")\n" + show)),
              "2 2 2 1 0 1.5 0 true\n");
}

TEST_F(QuadTest, BadInputGivesItsMessageAndAFailedRun)
{
    struct Case {
        const char *body, *err;
        int status;
    } cases[] = {
        {"q := (x*y)*z", "Qexp: Non quadratic expression.\n", 0},
        {"q := x*y; r := q*q", "Qexp: Non quadratic expression.\n", 0},
        {"q := x*y; q := q*x", "Qexp: Non quadratic expression.\n", 0},
        {"q := (x + y)^3", "Qexp: Raise to the power of 3 not supported.\n", 0},
        {"q := x*x; q := q^(-1)", "Qexp: Raise to the power of -1 not supported.\n", 0},
        {"q := x*x; q := q/0", "Qexp: Division by zero.\n", 0},
    };
    for (const Case &c : cases) {
        gentest::Result r = run(qmodel(std::string(c.body) + "\nwriteln(\"not reached\")"));
        ASSERT_EQ(r.rc, 0) << r.msgs << c.body;
        EXPECT_NE(r.status, 0) << c.body;
        EXPECT_EQ(r.out, "") << c.body;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.body << ": " << r.err;
    }
    /* operands of wrong types stop the compile */
    const char *wrong[] = {"q := x*y + \"a\"", "q := x*y; r := q / x", "q := x*y*true",
                           "q := x*y; r := q ^ 2.5", "q := x*y < 3"};
    for (const char *w : wrong) {
        gentest::Result r = run(qmodel(w));
        EXPECT_EQ(r.rc, 2) << w << ": " << r.msgs;
        EXPECT_FALSE(r.msgs.empty()) << w;
    }
}

} // namespace
