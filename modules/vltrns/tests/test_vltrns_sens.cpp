/*
 * Sensitivity analyses of the optimizer module: ranges read by a model
 * agree with `glpsol --ranges` on the same LP; the rays are certificates
 * (the dual ray proves infeasibility, the primal ray keeps every row and
 * bound while it improves the objective); marginal estimates; the lists of
 * loaded variables and constraints follow the problem when it changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "trnsprobe.h"

using namespace trnsprobe;

namespace {

/* The LP, written for the model and for glpsol with the same names. */
const char *const LP_ROWS[][2] = {
    {"c1", "x + y + z <= 10"}, {"c2", "x + 2 * y >= 4"}, {"c3", "3 * x + y + 2 * z <= 18"}};
// The products keep their " * " because the model needs it; glpk_ranges strips it for the LP file,
// so any new term here or in LP_ROWS must be spaced the same way.
const char *const LP_OBJ = "2 * x + 3 * y + z";
const char *const LP_VARS[] = {"x", "y", "z"};

// One row or column of the report: its basis status ("BS" for basic), the range of its activity
// and the range of its objective coefficient. Infinite ends are held as plus or minus 1e20.
struct GlpkEntry {
    std::string status;
    double actlo, acthi, coeflo, coefhi;
};

// Turns one number of the report into a double. glpsol prints zero as a lone dot, and infinities
// become 1e20 in size, the threshold at which expect_close stops comparing digits and checks only
// size and sign.
double glpk_num(const std::string &s)
{
    if (s == ".")
        return 0;
    if (s == "+Inf")
        return 1e20;
    if (s == "-Inf")
        return -1e20;
    return atof(s.c_str());
}

// Splits at any run of blanks, so the columns of the report are found by their position and not by
// their width.
std::vector<std::string> words(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

/* glpsol's ranging report of the LP: rows first, then columns. */
std::vector<GlpkEntry> glpk_ranges(const std::string &dir)
{
    std::string lp = dir + "/s.lp", out = dir + "/s.rng";
    FILE *f = fopen(lp.c_str(), "w");
    // The LP format has no multiplication sign: "3 * x + y + 2 * z <= 18" becomes "3 x + y + 2 z
    // <= 18". Each pass replaces one " * ", and the loop ends when none is left.
    auto plain = [](std::string t) {
        for (size_t k; (k = t.find(" * ")) != std::string::npos;)
            t.replace(k, 3, " ");
        return t;
    };
    // No bounds section is written: the format's default of zero as lower and no upper bound is
    // what the model's variables have too.
    fprintf(f, "Maximize\n obj: %s\nSubject To\n", plain(LP_OBJ).c_str());
    for (auto &r : LP_ROWS)
        fprintf(f, " %s: %s\n", r[0], plain(r[1]).c_str());
    fprintf(f, "End\n");
    fclose(f);
    std::string cmd = "glpsol --lp " + lp + " --ranges " + out + " >/dev/null 2>&1";
    // A fatal assertion cannot be used in a function that returns a value. If glpsol fails and
    // leaves no report, f is null below, the result stays empty and the caller's check for six
    // entries ends the test.
    EXPECT_EQ(system(cmd.c_str()), 0);
    std::vector<GlpkEntry> v;
    f = fopen(out.c_str(), "r");
    char buf[512];
    std::vector<std::string> first;
    while (f && fgets(buf, sizeof buf, f)) {
        std::vector<std::string> w = words(buf);
        // Each entry takes two lines: the first gives status and lower ends, the second the upper
        // ends. A first line is known by its leading number and two-letter status, which passes
        // over titles and rulings; the line right after it is taken as the second without a
        // further test.
        if (first.empty()) {
            if (w.size() >= 9 && isdigit((unsigned char)w[0][0]) && w[2].size() == 2)
                first = w;
            continue;
        }
        // Words 6 and 7 of the first line are the lower ends of the activity and the coefficient
        // range; on the second line, which has no number, name or status, the upper ends are words
        // 2 and 3.
        v.push_back({first[2], glpk_num(first[6]), glpk_num(w[2]), glpk_num(first[7]), glpk_num(w[3])});
        first.clear();
    }
    if (f)
        fclose(f);
    remove(lp.c_str());
    remove(out.c_str());
    return v;
}

// An infinite expected value needs an actual one at least as large on the same side: for b =
// -1e20, a = -1e20 passes and a = 1e20 fails. Finite values get a tolerance that grows with b,
// about 1.9e-5 for b = 18.
void expect_close(double a, double b, const std::string &what)
{
    if (std::fabs(b) >= 1e20)
        EXPECT_GE(a * (b > 0 ? 1 : -1), 1e20) << what;
    else
        EXPECT_NEAR(a, b, 1e-6 * (1 + std::fabs(b))) << what;
}

class VltrnsSens : public ProbeTest {};

TEST_F(VltrnsSens, RangesAgreeWithGlpsol)
{
    std::string body;
    for (auto &r : LP_ROWS)
        body += std::string(r[0]) + " := " + r[1] + "\n";
    body += std::string("maximize(") + LP_OBJ + ")\n";
    // The order of output is fixed by these loops and read back blindly below: two numbers for
    // each row, four for each variable, then two for c4.
    for (auto &r : LP_ROWS)
        body += std::string("writeln(getrange(TRNS_UPACT, ") + r[0] + "), ' ', getrange(TRNS_LOACT, " +
                r[0] + "))\n";
    for (const char *v : LP_VARS)
        body += std::string("writeln(getrange(TRNS_UPACT, ") + v + "), ' ', getrange(TRNS_LOACT, " + v +
                "), ' ', getrange(TRNS_UCOST, " + v + "), ' ', getrange(TRNS_LCOST, " + v + "))\n";
    // c4 is declared but never given a definition, so the matrix has no row for it.
    body += "writeln(getrange(TRNS_UPACT, c4), ' ', getrange(7, c4))\n";
    gentest::Result r = runprobe("x, y, z: mpvar\nc1, c2, c3, c4: linctr", body);
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    std::vector<GlpkEntry> g = glpk_ranges(dir);
    // Three rows and three columns; the indexes below, g[i] for rows and g[3 + j] for columns,
    // rest on this.
    ASSERT_EQ(g.size(), 6u);
    std::istringstream in(r.out);
    for (int i = 0; i < 3; ++i) {
        double up, lo;
        in >> up >> lo;
        // Activity ranges are compared for nonbasic entries only. Here the optimum is y = 10 with
        // x = z = 0, so c1 is compared while c2 and c3, which have slack, are passed over. The
        // numbers must be read before the skip, or later reads would be out of step.
        if (g[i].status == "BS")
            continue;
        expect_close(up, g[i].acthi, std::string(LP_ROWS[i][0]) + " upact");
        expect_close(lo, g[i].actlo, std::string(LP_ROWS[i][0]) + " loact");
    }
    for (int j = 0; j < 3; ++j) {
        double up, lo, uc, lc;
        in >> up >> lo >> uc >> lc;
        const GlpkEntry &e = g[3 + j];
        // Cost ranges are compared for basic columns as well, so y is checked here although its
        // activity range is skipped below.
        expect_close(uc, e.coefhi, std::string(LP_VARS[j]) + " ucost");
        expect_close(lc, e.coeflo, std::string(LP_VARS[j]) + " lcost");
        if (e.status == "BS")
            continue;
        expect_close(up, e.acthi, std::string(LP_VARS[j]) + " upact");
        expect_close(lo, e.actlo, std::string(LP_VARS[j]) + " loact");
    }
    double a, b;
    in >> a >> b;
    // A failed extraction leaves the stream in its failed state, so this one check covers every
    // number read above.
    EXPECT_TRUE(in) << r.out;
    EXPECT_EQ(b, 0.0) << "a constraint outside the matrix gives 0 whatever the type";
}

// The constraint is in the matrix and the problem is solved, so only the type 4 can be the cause
// of the error that ends the run.
TEST_F(VltrnsSens, RangeTypeIsChecked)
{
    gentest::Result r = runprobe("x, y: mpvar\nc: linctr",
                                 "c := x + y >= 1\nminimize(x + y)\nwriteln(getrange(4, c))\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Wrong range type"), std::string::npos) << r.err;
}

/* The ranges a model reads are those of its last solve: read after a
 * first solve, then the problem changed without a new matrix (a new
 * objective, the other sense, a bound set in the optimizer) and solved
 * again, they are the ranges of a model that solved the changed problem
 * alone. */
TEST_F(VltrnsSens, RangesFollowEachSolve)
{
    // The first solve, minimize(-x - 2 * y), ends at (2, 3). The changed problems end at (4, 0),
    // (0, 0) and (1, 2), so ranges kept from the first solve would describe another vertex.
    const std::string rows = "x <= 4\nc1 := x + y <= 5\nc2 := -x + y <= 1\n";
    std::string print;
    for (const char *e : {"x", "y", "c1", "c2"})
        for (const char *t : {"TRNS_UPACT", "TRNS_LOACT", "TRNS_UUP", "TRNS_UDN"})
            print += std::string("writeln(getrange(") + t + ", " + e + "))\n";
    for (const char *v : {"x", "y"})
        print += std::string("writeln(getrange(TRNS_UCOST, ") + v + "), ' ', getrange(TRNS_LCOST, " + v + "))\n";
    struct Change {
        // "again" is run after a first solve and its printing; "alone" follows the rows directly
        // in a fresh model. Both must describe the same problem, which is why setub(x, 1) is
        // paired with the constraint x <= 1.
        const char *what, *again, *alone;
    } changes[] = {
        {"a new objective", "minimize(-x + y)", "minimize(-x + y)"},
        {"the other sense", "maximize(-x - 2 * y)", "maximize(-x - 2 * y)"},
        {"a bound set in the optimizer", "setub(x, 1)\nminimize(-x - 2 * y)", "x <= 1\nminimize(-x - 2 * y)"},
    };
    for (const Change &c : changes) {
        gentest::Result again = runprobe("x, y: mpvar\nc1, c2: linctr",
                                         rows + "minimize(-x - 2 * y)\n" + print + "writeln('AGAIN')\n" +
                                             c.again + "\n" + print);
        gentest::Result alone = runprobe("x, y: mpvar\nc1, c2: linctr", rows + c.alone + "\n" + print);
        ASSERT_EQ(again.status, 0) << c.what << again.msgs << again.err;
        ASSERT_EQ(alone.status, 0) << c.what << alone.msgs << alone.err;
        size_t k = again.out.find("AGAIN\n");
        ASSERT_NE(k, std::string::npos) << again.out;
        // Skips the six characters of the marker and its line end. The rest is compared as text,
        // without tolerance, so both models must print with the same statements.
        EXPECT_EQ(again.out.substr(k + 6), alone.out) << c.what;
    }
}

/* Rows of the infeasible and the unbounded problem: coefficients of x, y,
 * type, limit. */
struct Row {
    const char *name;
    double a, b;
    char type;
    double rhs;
};

TEST_F(VltrnsSens, DualRayProvesInfeasibility)
{
    // The same rows as in the model text below; the two must be changed together. With x, y >= 0,
    // c2 keeps x + y at 8 or less, against the 10 of c1.
    const Row rows[] = {{"c1", 1, 1, 'G', 10}, {"c2", 1, 2, 'L', 8}, {"c3", 1, -1, 'L', 20}};
    std::map<std::string, double> y;
    int found = -1, rc = -1;
    // The step runs when the model reaches probe(0), inside runprobe. It writes to the locals
    // captured by reference, whose -1 remains if it never runs.
    steps().push_back([&](TRNMcontext *ctx) {
        void *cs = newset(ctx, VLTY_LINCTR), *arr = newarray(ctx, VLTY_REAL, cs);
        rc = call(ctx, 1205, {cp(arr)});
        found = TRNM_POP_INT(ctx);
        for (const Row &r : rows) {
            void *c = global(ctx, r.name);
            // A constraint the call did not put into the index set is not looked up; it gets no
            // entry in y, and the map then yields 0 for it in the sums below.
            if (vltrns_ni->vlsetcontains(ctx, cs, &c))
                y[r.name] = realat(ctx, arr, cs, c);
        }
    });
    gentest::Result r = runprobe("x, y: mpvar\nc1, c2, c3: linctr",
                                 "c1 := x + y >= 10\nc2 := x + 2 * y <= 8\nc3 := x - y <= 20\n"
                                 "minimize(x + y)\nprobe(0)\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    ASSERT_EQ(rc, 0) << r.err;
    ASSERT_EQ(found, 1);
    /* y >= 0 on lower limits, <= 0 on upper ones; y'A <= 0 for x, y >= 0
     * unbounded above; y'b > 0: then no x >= 0 satisfies the rows */
    double ya = 0, yb = 0, yrhs = 0;
    for (const Row &row : rows) {
        double v = y[row.name];
        if (row.type == 'G')
            EXPECT_GE(v, -1e-9) << row.name;
        else
            EXPECT_LE(v, 1e-9) << row.name;
        ya += v * row.a;
        yb += v * row.b;
        yrhs += v * row.rhs;
    }
    // For example the multipliers (1, -1, 0) give 1 - 1 = 0 for x, 1 - 2 = -1 for y and 10 - 8 = 2
    // for the limits. The ray's scale is free, so only signs are tested.
    EXPECT_LE(ya, 1e-9);
    EXPECT_LE(yb, 1e-9);
    EXPECT_GT(yrhs, 1e-6);
}

TEST_F(VltrnsSens, PrimalRayImprovesAndStaysFeasible)
{
    const Row rows[] = {{"c1", 1, -1, 'L', 1}, {"c2", -1, 1, 'L', 2}, {"c3", 1, 1, 'G', 1}};
    double dx = 0, dy = 0;
    int found = -1, rc = -1, rcopt = -1;
    steps().push_back([&](TRNMcontext *ctx) {
        void *vs = newset(ctx, VLTY_MPVAR), *arr = newarray(ctx, VLTY_REAL, vs);
        rc = call(ctx, 1204, {cp(arr)});
        found = TRNM_POP_INT(ctx);
        dx = realat(ctx, arr, vs, global(ctx, "x"));
        dy = realat(ctx, arr, vs, global(ctx, "y"));
    });
    // Run by probe(1), after the model has redefined c2 as 9x + y <= 2. The problem is then
    // bounded, with its optimum at (0, 2), and asking for a ray must fail.
    steps().push_back([&](TRNMcontext *ctx) {
        void *vs = newset(ctx, VLTY_MPVAR);
        rcopt = call(ctx, 1204, {cp(newarray(ctx, VLTY_REAL, vs))});
        TRNM_POP_INT(ctx);
    });
    gentest::Result r = runprobe("x, y: mpvar\nc1, c2, c3, c4: linctr",
                                 "c1 := x - y <= 1\nc2 := -x + y <= 2\nc3 := x + y >= 1\n"
                                 "maximize(x + 2 * y)\nprobe(0)\nc2 := -x + y <= 2 - 10 * x\n"
                                 "c4 := x + y <= 4\nmaximize(x + 2 * y)\nprobe(1)\n");
    ASSERT_EQ(rc, 0) << r.msgs << r.err;
    ASSERT_EQ(found, 1);
    EXPECT_GT(dx + 2 * dy, 1e-6) << "the objective improves along the ray";
    // Along a ray a row's activity may not move towards its limit, whatever that limit is, so rhs
    // is not used. Here c1 and c2 together force dx = dy: (1, 1) gives 0, 0 and 2 for the rows and
    // 3 for the objective.
    for (const Row &row : rows) {
        double ad = row.a * dx + row.b * dy;
        if (row.type == 'L')
            EXPECT_LE(ad, 1e-9) << row.name;
        else
            EXPECT_GE(ad, -1e-9) << row.name;
    }
    EXPECT_GE(dx, -1e-9);
    EXPECT_GE(dy, -1e-9);
    EXPECT_EQ(rcopt, TRNM_RT_ERROR);
    EXPECT_NE(r.err.find("Problem is not declared unbounded."), std::string::npos) << r.err;
}

TEST_F(VltrnsSens, MarginalEstimatesAreReducedCosts)
{
    std::map<std::string, double> est;
    steps().push_back([&](TRNMcontext *ctx) {
        void *vs = newset(ctx, VLTY_MPVAR), *arr = newarray(ctx, VLTY_REAL, vs);
        for (const char *n : {"x", "y", "z"}) {
            void *v = global(ctx, n);
            int pos = -1;
            vltrns_ni->vlsetaddelt(ctx, vs, &v, &pos);
            // The 7 marks entries the call leaves alone. The position that vlsetaddelt returns for
            // the variable is the index of its array entry, so the element has to be added first.
            double init = 7;
            vltrns_ni->vlsetarrval(ctx, arr, &pos, &init);
        }
        EXPECT_EQ(call(ctx, 1202, {cp(arr)}), 0);
        for (const char *n : {"x", "y", "z"})
            est[n] = realat(ctx, arr, vs, global(ctx, n));
    });
    /* z is in no row: not a column of the matrix, its entry stays */
    gentest::Result r = runprobe("x, y, z: mpvar\nc: linctr",
                                 "c := x + y >= 4\nminimize(x + 2 * y)\nprobe(0)\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    // The optimum is x = 4, y = 0 and the row's dual value is 1, so the reduced costs are 1 - 1 =
    // 0 for x and 2 - 1 = 1 for y.
    EXPECT_NEAR(est["x"], 0, 1e-6);
    EXPECT_NEAR(est["y"], 1, 1e-4);
    EXPECT_EQ(est["z"], 7);
}

TEST_F(VltrnsSens, LoadedObjectsFollowTheProblem)
{
    std::vector<std::set<void *>> vars, ctrs;
    std::map<std::string, void *> g;
    // Used for both steps, so entry 0 of vars and ctrs belongs to the first solve and entry 1 to
    // the second. Each list is asked for twice into the same set to show that a repeated call does
    // not add to it.
    auto snapshot = [&](TRNMcontext *ctx) {
        for (const char *n : {"x", "y", "z", "c1", "c2", "c3"})
            g[n] = global(ctx, n);
        void *vs = newset(ctx, VLTY_MPVAR), *cs = newset(ctx, VLTY_LINCTR);
        EXPECT_EQ(call(ctx, 1206, {cp(vs)}), 0);
        EXPECT_EQ(call(ctx, 1206, {cp(vs)}), 0) << "replaces the contents";
        EXPECT_EQ(call(ctx, 1207, {cp(cs)}), 0);
        EXPECT_EQ(call(ctx, 1207, {cp(cs)}), 0) << "each constraint once";
        auto ve = elements(ctx, vs), ce = elements(ctx, cs);
        vars.push_back(std::set<void *>(ve.begin(), ve.end()));
        ctrs.push_back(std::set<void *>(ce.begin(), ce.end()));
        // The std::set drops duplicates, so equal sizes mean that no element was listed twice.
        EXPECT_EQ(ce.size(), ctrs.back().size());
        EXPECT_EQ(ve.size(), vars.back().size());
    };
    steps().push_back(snapshot);
    steps().push_back(snapshot);
    gentest::Result r = runprobe("x, y, z: mpvar\nc1, c2, c3: linctr",
                                 "c1 := x + y >= 1\nc2 := x - y <= 3\nminimize(x + y)\nprobe(0)\n"
                                 "c2 := 0\nc3 := y + z >= 2\nminimize(x + y + z)\nprobe(1)\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0], (std::set<void *>{g["x"], g["y"]}));
    EXPECT_EQ(ctrs[0], (std::set<void *>{g["c1"], g["c2"]}));
    // The new c3 brings z into the matrix, and c2 := 0 takes c2 out of the list of constraints.
    // The pointers are only compared here, after the run, not followed.
    EXPECT_EQ(vars[1], (std::set<void *>{g["x"], g["y"], g["z"]}));
    EXPECT_EQ(ctrs[1], (std::set<void *>{g["c1"], g["c3"]}));
}

TEST_F(VltrnsSens, RayAndLoadedVariablesIntoModelContainers)
{
    // V starts empty and is filled through R by the ray call, with x and y but not z, which is in
    // no row. L starts with z and must end with 2 elements; 3 would mean that the old contents had
    // been kept.
    gentest::Result r = runprobe("x, y, z: mpvar\nc1, c2: linctr\nV, L: set of mpvar\n"
                                 "R: dynamic array(V) of real",
                                 "c1 := x - y <= 1\nc2 := -x + y <= 2\nmaximize(x + 2 * y)\n"
                                 "writeln(getprimalray(R), ' ', getsize(V))\n"
                                 "writeln(R(x) + 2 * R(y) > 0, ' ', R(x) - R(y) <= 1e-9, ' ', "
                                 "R(y) - R(x) <= 1e-9)\n"
                                 "L := {z}\ngetloadedmpvars(L)\nwriteln(getsize(L))\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    EXPECT_EQ(r.out, "true 2\ntrue true true\n2\n");
}

} // namespace
