/*
 * Models that use a module: a module linked into the test program and
 * registered statically, with constants, overloaded functions, a
 * procedure and a control parameter behind a getter and a setter. The
 * compiled model binds it with built-in 0, calls through opcode 28 with
 * the first argument on top and names it in its requirements.
 */
#include "test_paths.h"
#include "genfixture.h"

#include <string.h>
#include <strings.h>

#include "trnm_ni.h"
#include "vldso.h"

using namespace gentest;

namespace {

int g_level = 0, g_said = 0;

int gt_getpar(TRNMcontext *ctx, void *)
{
    int num = TRNM_POP_INT(ctx);
    if (num != 0)
        return TRNM_RT_ERROR;
    TRNM_PUSH_INT(ctx, g_level);
    return 0;
}

int gt_setpar(TRNMcontext *ctx, void *)
{
    int num = TRNM_POP_INT(ctx);
    int v = TRNM_POP_INT(ctx);
    if (num != 0)
        return TRNM_RT_ERROR;
    g_level = v;
    return 0;
}

int gt_addi(TRNMcontext *ctx, void *)
{
    int a = TRNM_POP_INT(ctx); /* the first argument is on top */
    int b = TRNM_POP_INT(ctx);
    TRNM_PUSH_INT(ctx, 10 * a + b);
    return 0;
}

int gt_addr(TRNMcontext *ctx, void *)
{
    double a = TRNM_POP_REAL(ctx);
    double b = TRNM_POP_REAL(ctx);
    TRNM_PUSH_REAL(ctx, a - b);
    return 0;
}

int gt_say(TRNMcontext *ctx, void *)
{
    const char *s = TRNM_POP_STRING(ctx);
    g_said += s ? (int)strlen(s) : 0;
    return 0;
}

int gt_param(const char *name, int *type, int, TRNMcontext *, void *)
{
    if (strcasecmp(name, "gt_level") != 0)
        return -1;
    *type = TRNM_TYP_INT | TRNM_CPAR_READ | TRNM_CPAR_WRITE;
    return 0;
}

int gt_init(TRNMnifct, int *interver, int *libver, TRNMdsointer **interf)
{
    static double pi = 3.25;
    static TRNMdsoconst c[] = {TRNM_CST_INT("GT_ONE", 1), TRNM_CST_REAL("GT_PI", &pi),
                               TRNM_CST_STRING("GT_NAME", "gt"), TRNM_CST_BOOL("GT_YES", 1)};
    static TRNMdsofct f[] = {
        {"", TRNM_FCT_GETPAR, TRNM_TYP_NOT, 0, nullptr, gt_getpar},
        {"", TRNM_FCT_SETPAR, TRNM_TYP_NOT, 0, nullptr, gt_setpar},
        {"gtadd", 1000, TRNM_TYP_INT, 2, "ii", gt_addi},
        {"gtadd", 1001, TRNM_TYP_REAL, 2, "rr", gt_addr},
        {"gtsay", 1002, TRNM_TYP_NOT, 1, "s", gt_say},
    };
    static TRNMdsoserv s[] = {{TRNM_SRV_PARAM, (void *)gt_param}};
    static TRNMdsointer in = {4, c, 5, f, 0, nullptr, 1, s};
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 2, 0);
    *interf = &in;
    return 0;
}

class GenModules : public GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("gtmod", gt_init), 0);
        g_level = 0;
        g_said = 0;
    }
};

TEST_F(GenModules, ConstantsFunctionsProceduresParameters)
{
    const std::string src =
        "model t\nuses \"gtmod\"\n"
        "declarations K = GT_ONE + 1 end-declarations\n"
        "writeln(K, \" \", GT_PI, \" \", GT_NAME, \" \", GT_YES)\n"
        "writeln(gtadd(3, 2), \" \", gtadd(1.5, 0.25), \" \", gtadd(2, 0.5))\n"
        "gtsay(\"hello\")\n"
        "setparam(\"GT_LEVEL\", 7)\n"
        "writeln(getparam(\"gt_level\") + 1)\n"
        "end-model\n";
    EXPECT_EQ(output(src), "2 3.25 gt true\n32 1.25 1.5\n8\n");
    EXPECT_EQ(g_said, 5);
    EXPECT_EQ(g_level, 7);
}

TEST_F(GenModules, NoMatchingSignatureListsTheCandidates)
{
    Result r = run("model t\nuses \"gtmod\"\nwriteln(gtadd(\"a\", 1))\ngtsay(1)\nwriteln(gtsay(\"x\"))\nend-model\n");
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.numbers, (std::vector<int>{206, 206, 207})) << r.msgs;
    EXPECT_NE(r.msgs.find("No version of `gtadd' takes (string, integer); candidates: "
                          "gtadd(integer, integer): integer; gtadd(real, real): real"),
              std::string::npos)
        << r.msgs;
    r = run("model t\nuses \"gtmod\", \"gtmod\"\nend-model\n");
    EXPECT_EQ(r.numbers, (std::vector<int>{231})) << r.msgs;
}

} // namespace

namespace {

/* The module reader's test module msfull (a shared object on the module
 * path): ambiguous overloads, a function the module cannot bind, the
 * required version raised by the codes used, a module-type result. */
class GenModuleFiles : public GenTest {
  protected:
    void SetUp() override
    {
        setenv("VORLA_DSO", (std::string(VORLA_BINARY_DIR) + "/modsigdso").c_str(), 1);
        GenTest::SetUp();
    }
    void TearDown() override
    {
        GenTest::TearDown();
        unsetenv("VORLA_DSO");
    }
};

TEST_F(GenModuleFiles, ChoiceErrorsAndRequiredVersion)
{
    Result r = run("model t\nuses \"msfull\"\nwriteln(msamb(1, 1))\nwriteln(msnull(1))\n"
                   "writeln(getparam(\"ms_hidden\"))\nsetparam(\"ms_tol\", 1)\n"
                   "writeln(msname(msnew(\"a\")))\nend-model\n");
    ASSERT_EQ(r.rc, 2) << r.msgs;
    ASSERT_GE(r.numbers.size(), 4u) << r.msgs;
    EXPECT_EQ(r.numbers[0], 232) << r.msgs;
    EXPECT_EQ(r.numbers[1], 206) << r.msgs;
    EXPECT_EQ(r.numbers[2], 235) << r.msgs;
    EXPECT_EQ(r.numbers[3], 216) << r.msgs;

    bimwriter *w = nullptr;
    r = compile("model t\nuses \"msfull\"\nwriteln(msadd(1, 2), msgrid)\nend-model\n", vc_genopts{}, &w);
    EXPECT_EQ(r.rc, 2) << "msgrid takes an array: " << r.msgs;
    r = compile("model t\nuses \"msfull\"\nwriteln(msadd(1, 2), MSF_PI, MSF_NAME)\n"
                "setparam(\"ms_level\", 3)\nend-model\n",
                vc_genopts{}, &w);
    ASSERT_EQ(r.rc, 0) << r.msgs;
    std::string bim = dir + "/req.bim";
    made.push_back(bim);
    bimwopts wo = {};
    ASSERT_EQ(bimw_writefile(w, &wo, bim.c_str()), 0) << bimw_error(w);
    bimw_destroy(w);
    TRNMmodel *m = TRNMloadmod(bim.c_str(), nullptr);
    ASSERT_NE(m, nullptr);
    /* msfull requires msplain (its service 6): the model requires both,
     * msfull first */
    ASSERT_EQ(m->nbreq, 2);
    EXPECT_STREQ(m->reqdso[0]->name, "msfull");
    EXPECT_STREQ(m->reqdso[1]->name, "msplain");
    /* kind 0 raises to 2.0.0, setting parameter 0 to 2.3.4 */
    EXPECT_EQ(m->reqver[m->reqdso[0]->number], TRNM_MKVER(2, 3, 4));
    TRNMunloadmod(m);
}

} // namespace
