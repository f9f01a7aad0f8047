/*
 * Built-in 2: the values of model parameters set for the run, found by the
 * name that "!parlst" gives the parameter number and converted by the type
 * code (reals as glibc's strtod reads them, plus inf and nan in any case);
 * once called directly, once through a run with its "name=value" texts.
 */
#include "bifixture.h"
#include "interpfixture.h"

#include <math.h>
#include <stdlib.h>

#include "vlloader.h"

namespace {

/* The system table "!parlst" of a model: its parameter names in order. */
void parameter_table(TRNMmodel *m, std::initializer_list<const char *> names)
{
    int n = (int)names.size();
    /* the image's words: 4-byte references to the texts */
    uint32_t *tab = (uint32_t *)vlallocmem(&m->own, (uint32_t)n * 4 + 4, 1);
    int k = 0;
    for (const char *name : names)
        vlrefput(&tab[k++], vlfindword(&m->dict, name, 0)->name);
    vltablepair *tp = (vltablepair *)vlallocmem(&m->own, sizeof(vltablepair), 1);
    tp->addr = tab;
    tp->size = (uint32_t)n * 4;
    htentry *e = vlfindword(&m->dict, "!parlst", 0);
    e->type = 0x7003;
    e->value = (intptr_t)tp;
}

class ModPar : public bitest::BiTest {
  protected:
    /* Built-in 2 for parameter n of type code with a default cell. */
    vlcell get(int n, int code, vlcell def)
    {
        *++ctx->top = def;
        push_i(code);
        push_i(n);
        EXPECT_EQ(scgetmodpar(ctx), 0);
        EXPECT_EQ(depth(), 1);
        vlcell r = *ctx->top;
        ctx->top = ctx->base;
        return r;
    }
    vlcell real(double v) { vlcell c{}; c.r = v; return c; }
    vlcell word(int v) { vlcell c{}; c.i = v; return c; }
};

TEST_F(ModPar, ValuesByTypeCode)
{
    parameter_table(m, {"I1", "I2", "I3", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "S", "B1",
                        "B2", "B3", "X", "UNSET", "R8"});
    parserunpars(m, "I1=' -42xyz',I2=abc,I3=99999999999,R1=-INF,R2=NaNx,R3=1e3,R4=abc,"
                    "R5=' +.5e1',R6=0x10,R7=-inf,S='some text',B1=True,B2=TRUE,B3=true,X=7,"
                    "R8=1.5e400");
    EXPECT_EQ(get(0, 1, word(5)).i, -42);
    EXPECT_EQ(get(1, 1, word(5)).i, 0);
    EXPECT_EQ(get(2, 1, word(5)).i, 2147483647);
    EXPECT_EQ(get(3, 2, real(1)).r, -INFINITY);
    EXPECT_TRUE(isnan(get(4, 2, real(1)).r));
    EXPECT_EQ(get(5, 2, real(1)).r, 1000.0);
    EXPECT_EQ(get(6, 2, real(1)).r, 0.0);
    EXPECT_EQ(get(7, 2, real(1)).r, strtod(" +.5e1", nullptr));
    EXPECT_EQ(get(8, 2, real(1)).r, 0.0) << "decimal only";
    EXPECT_EQ(get(9, 2, real(1)).r, -INFINITY);
    EXPECT_EQ(get(16, 2, real(1)).r, strtod("1.5e400", nullptr));
    EXPECT_STREQ(get(10, 3, word(0)).s, "some text");
    EXPECT_EQ(get(11, 4, word(1)).i, 0) << "True is not true";
    EXPECT_EQ(get(12, 4, word(0)).i, 1);
    EXPECT_EQ(get(13, 4, word(0)).i, 1);
    EXPECT_EQ(get(14, 9, word(3)).i, 3) << "another type code keeps the default";
    EXPECT_EQ(get(15, 1, word(8)).i, 8) << "a parameter not set keeps the default";
    EXPECT_EQ(get(17, 1, word(9)).i, 9) << "a number past the table";
    EXPECT_EQ(get(-1, 1, word(9)).i, 9);
}

TEST_F(ModPar, NamesMatchExactly)
{
    parameter_table(m, {"N"});
    parserunpars(m, "n=3,NN=4");
    EXPECT_EQ(get(0, 1, word(1)).i, 1);
    parserunpars(m, "N=5");
    EXPECT_EQ(get(0, 1, word(1)).i, 5);
}

class ModParRun : public interptest::InterpTest {};

TEST_F(ModParRun, RunSettingsReachTheModel)
{
    using namespace interptest;
    TRNMmodel *mod = model_of([](Asm &a) {
        a.real(0.5); /* default of R, parameter 1 */
        a.imm(2);
        a.imm(1);
        a.builtin(2);
        probe(a);
        a.imm(7); /* default of N, parameter 0 */
        a.imm(1);
        a.imm(0);
        a.builtin(2);
        probe(a);
    });
    parameter_table(mod, {"N", "R"});
    setloadmark(mod);
    int code;
    probed().clear();
    ASSERT_EQ(TRNMrunmod(mod, &code, "N=12,R=2.25"), 0);
    ASSERT_EQ(probed().size(), 2u);
    EXPECT_EQ(probed()[0].r, 2.25);
    EXPECT_EQ(probed()[1].i, 12);
    probed().clear();
    ASSERT_EQ(TRNMrunmod(mod, &code, ""), 0);
    ASSERT_EQ(probed().size(), 2u);
    EXPECT_EQ(probed()[0].r, 0.5) << "the defaults in a run without settings";
    EXPECT_EQ(probed()[1].i, 7);
}

} // namespace
