/*
 * Infeasibility repair of the optimizer module: penalty arrays given by a
 * model relax an infeasible problem to the least weighted violation, which
 * must equal the optimum of an elastic LP built here and solved by the cbc
 * command line; the problem status is refreshed afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "trnsprobe.h"

using namespace trnsprobe;

namespace {

/* x + y >= 10 and x + y <= 4 conflict; x - y <= 1 holds. Lower limit of
 * c1 costs 1 per unit (preference 1), upper limit of c2 0.5 (preference 2);
 * c3 is hard; the bounds are hard. */
const char *const DECLS = "x, y: mpvar\nc1, c2, c3, c9: linctr";
const char *const BODY = "c1 := x + y >= 10\nc2 := x + y <= 4\nc3 := x - y <= 1\n"
                         "minimize(x + y)\nwriteln(getprobstat)\nprobe(0)\nwriteln(getprobstat)\n";

double cbc_elastic(const std::string &dir)
{
    std::string lp = dir + "/e.lp", out = dir + "/e.txt";
    FILE *f = fopen(lp.c_str(), "w");
    fprintf(f, "Minimize\n obj: 1 s1 + 0.5 s2\nSubject To\n"
               " c1: x + y + s1 >= 10\n c2: x + y - s2 <= 4\n c3: x - y <= 1\nEnd\n");
    fclose(f);
    std::string cmd = "cbc " + lp + " solve solu " + out + " >/dev/null 2>&1";
    EXPECT_EQ(system(cmd.c_str()), 0);
    std::string text = gentest::slurp(out);
    remove(lp.c_str());
    remove(out.c_str());
    size_t k = text.find("objective value");
    EXPECT_NE(k, std::string::npos) << text;
    return k == std::string::npos ? -1 : atof(text.c_str() + k + 15);
}

class VltrnsRepair : public ProbeTest {};

TEST_F(VltrnsRepair, WeightedRepairMatchesElasticLp)
{
    double violation = -1;
    int rc = -1, status = -1;
    steps().push_back([&](TRNMcontext *ctx) {
        void *lower = newset(ctx, VLTY_LINCTR), *upper = newset(ctx, VLTY_LINCTR);
        void *grp = newarray(ctx, VLTY_REAL, lower), *lrp = newarray(ctx, VLTY_REAL, upper);
        auto put = [&](void *arr, void *set, const char *name, double w) {
            void *c = global(ctx, name);
            int pos = -1;
            vltrns_ni->vlsetaddelt(ctx, set, &c, &pos);
            vltrns_ni->vlsetarrval(ctx, arr, &pos, &w);
        };
        put(grp, lower, "c1", 1);
        put(lrp, upper, "c2", 2);
        put(lrp, upper, "c9", 5); /* not in the matrix: contributes nothing */
        /* deprecated form with type "n": stop at the least violation */
        rc = call(ctx, 1187, {cp(lrp), cp(grp), cp(nullptr), cp(nullptr), cs("n"), cr(0.001),
                              cs("")});
        status = TRNM_POP_INT(ctx);
        double s = vltrns_ni->vlgetvsol(ctx, global(ctx, "x")) +
                   vltrns_ni->vlgetvsol(ctx, global(ctx, "y"));
        violation = 1 * std::fmax(0, 10 - s) + 0.5 * std::fmax(0, s - 4);
    });
    gentest::Result r = runprobe(DECLS, BODY);
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    EXPECT_EQ(rc, 0) << r.err;
    EXPECT_EQ(status, 0) << "repaired";
    EXPECT_NEAR(violation, cbc_elastic(dir), 1e-6);
    EXPECT_EQ(r.out, "6\n2\n") << "infeasible before, optimal after the repair";
}

TEST_F(VltrnsRepair, NoColumnsGivesStatusFour)
{
    int rc = -1, status = -1;
    steps().push_back([&](TRNMcontext *ctx) {
        rc = call(ctx, 1188, {cp(nullptr), cp(nullptr), cp(nullptr), cp(nullptr)});
        status = TRNM_POP_INT(ctx);
    });
    gentest::Result r = runprobe("x: mpvar", "probe(0)\nwriteln(getprobstat)\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(r.out, "0\n") << "the problem status stays untouched";
}

TEST_F(VltrnsRepair, PreferenceFormsFromTheModel)
{
    /* one preference for every limit: the violation is shared at cost 1 */
    gentest::Result r = runprobe(DECLS, "c1 := x + y >= 10\nc2 := x + y <= 4\nminimize(x + y)\n"
                                        "repairinfeas(\"cn\")\nwriteln(getprobstat)\n"
                                        "writeln(repairinfeas_deprec(\"cnl\", 1, 1, 1, 1, 0.001))\n");
    ASSERT_EQ(r.status, 0) << r.msgs << r.err;
    EXPECT_EQ(r.out, "2\n0\n");
}

} // namespace
