/*
 * LP and MPS export of problems built through the built-ins: the files are
 * read back by two independent solvers' command lines (cbc and glpsol),
 * which must find the known optimum; and the texts are checked where the
 * writers make choices of their own (unused columns, bounds, generated
 * names).
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "linfixture.h"
#include "support/savefaults.h"
#include "vlmatrix.h"

using namespace lintest;

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string run(const std::string &cmd)
{
    std::string outp;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return outp;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        outp.append(buf, n);
    pclose(p);
    return outp;
}

/* The optimum a solver prints, or NaN. */
double cbc_optimum(const std::string &file)
{
    std::string o = run("cbc " + file + " solve quit 2>&1");
    size_t at = o.find("Objective value:");
    return at == std::string::npos ? NAN : atof(o.c_str() + at + 16);
}

double glpsol_optimum(const std::string &opt, const std::string &file, const std::string &dir)
{
    std::string res = dir + "/glp.out";
    run("glpsol " + opt + " " + file + " -o " + res + " >/dev/null 2>&1");
    std::string o = slurp(res);
    size_t at = o.find("Objective:");
    if (at == std::string::npos)
        return NAN;
    at = o.find('=', at);
    return at == std::string::npos ? NAN : atof(o.c_str() + at + 1);
}

class Export : public LinTest {
  protected:
    std::string dir;
    void SetUp() override
    {
        LinTest::SetUp();
        char tmpl[] = "/tmp/vlmatexpXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        open_main();
    }
    void TearDown() override
    {
        run("rm -rf " + dir);
        LinTest::TearDown();
    }
    int export_prob(int flags, const std::string &name, void *obj = (void *)1)
    {
        push_p(obj);
        push_p(name.c_str());
        push_i(flags);
        return scexportprob(ctx);
    }
    vllinexp *lin1(vlmpvar *v, double a, double k = 0)
    {
        return k ? expr({{v, a}, {nullptr, k}}) : expr({{v, a}});
    }
    /* max x + 2y + z - 0.1w with y integer, z binary, w free:
     * optimum 6.25 at x = 2.5, y = 1, z = 1, w = -7.5. */
    vllinctr *build()
    {
        vlmpvar *x = var(), *y = var(), *z = var(), *w = var();
        state_ctr(expr({{x, 1}, {y, 1}, {nullptr, -4}}), CTR_LEQ);
        state_ctr(expr({{x, 1}, {y, 3}, {nullptr, -6}}), CTR_LEQ);
        state_ctr(expr({{x, 1}, {z, 1}, {nullptr, -3.5}}), CTR_LEQ);
        state_ctr(expr({{w, 1}, {x, -1}, {nullptr, 10}}), CTR_GEQ);
        state_ctr(lin1(x, 1, -3), CTR_LEQ);
        state_ctr(lin1(y, 1), CTR_INT);
        state_ctr(lin1(z, 1), CTR_BIN);
        state_ctr(lin1(w, 1), CTR_ISFREE);
        return make_ctr(expr({{x, 1}, {y, 2}, {z, 1}, {w, -0.1}}), CTR_FREE);
    }
};

TEST_F(Export, SolversFindTheOptimumOfBothFormats)
{
    vllinctr *o = build();
    ASSERT_EQ(export_prob(1, dir + "/p", o), 0);
    std::string lp = dir + "/p.lp";
    EXPECT_NEAR(cbc_optimum(lp), 6.25, 1e-6) << slurp(lp);
    EXPECT_NEAR(glpsol_optimum("--lp", lp, dir), 6.25, 1e-6) << slurp(lp);
    /* Readers disagree on OBJSENSE (one ignores it, one rejects it): the
     * MPS file is checked as the minimisation of the negated objective,
     * and the maximising form by its text. */
    ASSERT_EQ(export_prob(3, dir + "/pmax", o), 0);
    EXPECT_NE(slurp(dir + "/pmax.mps").find("OBJSENSE\n MAXIMIZE\nROWS\n"), std::string::npos);
    push_r(-1);
    push_p(linexp_copy(ctx, o->exp));
    call(scmultlin);
    vllinctr *neg = make_ctr((vllinexp *)pop_p(), CTR_FREE);
    ASSERT_EQ(export_prob(2, dir + "/p", neg), 0);
    std::string mps = dir + "/p.mps";
    EXPECT_NEAR(cbc_optimum(mps), -6.25, 1e-6) << slurp(mps);
    EXPECT_NEAR(glpsol_optimum("--freemps", mps, dir), -6.25, 1e-6) << slurp(mps);
    EXPECT_NEAR(glpsol_optimum("--mps", mps, dir), -6.25, 1e-6) << slurp(mps);
    ctrdelref(ctx, neg);
    ctrdelref(ctx, o);
}

TEST_F(Export, UnusedColumnsAndGeneratedNames)
{
    vlmpvar *x = var(), *y = var(), *u = var();
    state_ctr(expr({{x, 1}, {y, 1}, {nullptr, -2}}), CTR_GEQ);
    state_ctr(lin1(u, 1, -4), CTR_LEQ); /* u only in a bound */
    state_ctr(lin1(y, 1), CTR_INT);
    state_ctr(lin1(y, 1, -1), CTR_LEQ); /* integer with upper bound 1 */
    vllinctr *o = make_ctr(expr({{x, 1}, {y, 1}}), CTR_FREE);
    ASSERT_EQ(export_prob(4, dir + "/q", o), 0);
    std::string lp = slurp(dir + "/q.lp");
    EXPECT_EQ(lp.find("Using"), std::string::npos) << "generated names: no extension line";
    EXPECT_NE(lp.find("0 _C3"), std::string::npos) << lp;
    EXPECT_NE(lp.find("_C2 <= 1\n"), std::string::npos) << "integer [0,1] keeps its bound\n" << lp;
    EXPECT_NEAR(cbc_optimum(dir + "/q.lp"), 2, 1e-6) << lp;
    ASSERT_EQ(export_prob(6, dir + "/q", o), 0);
    std::string mps = slurp(dir + "/q.mps");
    EXPECT_NE(mps.find(" N  *OBJ*"), std::string::npos);
    EXPECT_NE(mps.find("_C3       *OBJ*     0"), std::string::npos) << mps;
    EXPECT_NEAR(glpsol_optimum("--freemps", dir + "/q.mps", dir), 2, 1e-6) << mps;
    ctrdelref(ctx, o);
}

/* A named file is written as a whole: on a full disk the export fails
 * and the old file stays, in both formats. */
TEST_F(Export, FullDiskKeepsTheOldFile)
{
    vlmpvar *x = var(), *y = var();
    for (int i = 0; i < 500; i++)
        state_ctr(expr({{x, 1.0 + i}, {y, 2.0}, {nullptr, -1.0 * i}}), CTR_LEQ);
    vllinctr *obj = make_ctr(expr({{x, 1}, {y, 1}}), CTR_FREE);
    for (int flags : {0, 2}) {
        std::string f = dir + (flags ? "/p.mps" : "/p.lp");
        std::ofstream(f) << "old\n";
        int r = 0;
        std::string err = capture_stderr([&] {
            savefaults::with_full_disk(4096, [&] { r = export_prob(flags, f, obj); });
        });
        EXPECT_EQ(r, VLST_IO) << err;
        std::ifstream in(f);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text == "old\n") << flags << ": " << text.size() << " bytes";
        EXPECT_EQ(savefaults::hidden(dir), "") << flags;
        EXPECT_EQ(export_prob(flags, f, obj), 0);
        std::ifstream again(f);
        std::string full((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
        EXPECT_GT(full.size(), 4096u) << flags;
    }
}

TEST_F(Export, FailedOpenIsAnIoError)
{
    vlmpvar *x = var();
    state_ctr(lin1(x, 1, -1), CTR_GEQ);
    std::string err = capture_stderr([&] { EXPECT_EQ(export_prob(0, dir + "/no/such/dir/f"), VLST_IO); });
    (void)err;
}

} // namespace
