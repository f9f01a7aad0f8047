/*
 * Module functions with decision variables and constraints as arguments:
 * a module linked into the test program reads the constraints it is given
 * term by term through the module interface, so the test sees what the
 * compiled call handed over: a named constraint as it is, an expression,
 * a variable, a number or a comparison made into a constraint for the
 * call (and released after it), the first argument on top.
 */
#include "genfixture.h"

#include <string.h>

#include "trnm_ni.h"
#include "vldso.h"

using namespace gentest;

namespace {

TRNMnifct g_ni = nullptr;
std::string g_seen;

/* "type constant coefficient..." of a constraint, in term order. */
std::string describe(TRNMcontext *ctx, TRNMlinctr c)
{
    char b[64];
    snprintf(b, sizeof b, "%d", (g_ni->vlgetctrtype(c) >> 16) & 0xf); /* the type code */
    std::string s = b;
    TRNMmpvar v = nullptr;
    double coef = 0;
    void *cur = g_ni->vlnextctrterm(ctx, c, nullptr, &v, &coef);
    snprintf(b, sizeof b, " %g", coef);
    s += b;
    while (cur) {
        cur = g_ni->vlnextctrterm(ctx, c, cur, &v, &coef);
        snprintf(b, sizeof b, " %g", coef);
        s += b;
    }
    return s;
}

int lt_terms(TRNMcontext *ctx, void *)
{
    TRNMlinctr c = (TRNMlinctr)TRNM_POP_REF(ctx);
    g_seen += "[" + describe(ctx, c) + "]";
    TRNM_PUSH_INT(ctx, 1);
    return 0;
}

int lt_scaled(TRNMcontext *ctx, void *)
{
    int k = TRNM_POP_INT(ctx); /* the first argument is on top */
    TRNMlinctr c = (TRNMlinctr)TRNM_POP_REF(ctx);
    g_seen += "<" + std::to_string(k) + ":" + describe(ctx, c) + ">";
    return 0;
}

int lt_same(TRNMcontext *ctx, void *)
{
    void *a = TRNM_POP_REF(ctx);
    void *b = TRNM_POP_REF(ctx);
    double r = TRNM_POP_REAL(ctx);
    TRNM_PUSH_REAL(ctx, a == b ? r : -r);
    return 0;
}

int lt_init(TRNMnifct ni, int *interver, int *libver, TRNMdsointer **interf)
{
    g_ni = ni;
    static TRNMdsofct f[] = {
        {"ltterms", 1000, TRNM_TYP_INT, 1, "c", lt_terms},
        {"ltscaled", 1001, TRNM_TYP_NOT, 2, "ic", lt_scaled},
        {"ltsame", 1002, TRNM_TYP_REAL, 3, "vvr", lt_same},
    };
    static TRNMdsointer in = {0, nullptr, 3, f, 0, nullptr, 0, nullptr};
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interf = &in;
    return 0;
}

class GenLinModules : public GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("ltmod", lt_init), 0);
        g_seen.clear();
    }
};

TEST_F(GenLinModules, ConstraintArgumentsInEveryForm)
{
    std::string out = output(
        "model t\nuses \"ltmod\"\n"
        "declarations x, y: mpvar\n C: linctr\n n: integer end-declarations\n"
        "C := 2*x + 3*y <= 4\n"
        "n := ltterms(C)\n"              /* named: type 2, constant -4 */
        "n += ltterms(x - y + 1)\n"      /* an expression: no sense */
        "n += ltterms(x)\n"              /* a variable */
        "n += ltterms(7)\n"              /* a number: constant only */
        "n += ltterms(x >= 2)\n"         /* a comparison: type 1 */
        "ltscaled(3, 5*y)\n"
        "forall(i in 1..200) n += ltterms(i*x)\n"
        "writeln(n, \" \", ltsame(x, x, 1.5), \" \", ltsame(x, y, 2))\n"
        "end-model\n");
    EXPECT_EQ(out, "205 1.5 -2\n");
    EXPECT_EQ(g_seen.substr(0, g_seen.find("[0 0 1][0 0 2]")),
              "[2 -4 2 3][0 1 1 -1][0 0 1][0 7][1 -2 1]<3:0 0 5>")
        << g_seen;
    EXPECT_NE(g_seen.find("[0 0 200]"), std::string::npos) << g_seen;
}

TEST_F(GenLinModules, WrongArgumentsListTheCandidates)
{
    Result r = run("model t\nuses \"ltmod\"\ndeclarations x: mpvar end-declarations\n"
                   "writeln(ltsame(x, 1, 2))\nltscaled(x, x)\nend-model\n");
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.numbers, (std::vector<int>{206, 206})) << r.msgs;
}

} // namespace
