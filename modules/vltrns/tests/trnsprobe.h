/*
 * Test support for the analyses of the optimizer module: a small module
 * "vlprobe" whose procedure `probe(k)` runs the test's k-th C++ step inside
 * the running model, where it can find the model's globals, make sets and
 * arrays of constraints (which the language cannot declare yet), call the
 * optimizer module's functions by code with arguments on the evaluation
 * stack, and read what they left.
 */
#ifndef VORLA_VLTRNS_TEST_PROBE_H
#define VORLA_VLTRNS_TEST_PROBE_H

#include <functional>
#include <string>
#include <vector>

#include "trnsfixture.h"
#include "vltypes.h"

namespace trnsprobe {

typedef std::function<void(TRNMcontext *)> step;

inline std::vector<step> &steps()
{
    static std::vector<step> s;
    return s;
}

inline int probe_fct(TRNMcontext *ctx, void *)
{
    int k = TRNM_POP_INT(ctx);
    if (k >= 0 && k < (int)steps().size())
        steps()[k](ctx);
    return TRNM_RT_OK;
}

inline int probe_init(TRNMnifct, int *interver, int *libver, TRNMdsointer **interf)
{
    static TRNMdsofct f[] = {{"probe", 1000, TRNM_TYP_NOT, 1, "i", probe_fct}};
    static TRNMdsointer in = {0, nullptr, 1, f, 0, nullptr, 0, nullptr};
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interf = &in;
    return 0;
}

inline TRNMcell cp(void *p) { TRNMcell c; c.p = p; return c; }
inline TRNMcell ci(int i) { TRNMcell c; c.r = 0; c.i = i; return c; }
inline TRNMcell cr(double r) { TRNMcell c; c.r = r; return c; }
inline TRNMcell cs(const char *s) { TRNMcell c; c.r = 0; c.s = s; return c; }

/* Calls the optimizer module's function `code` with args (first first);
 * its status. A result stays on the stack. */
inline int call(TRNMcontext *ctx, int code, std::vector<TRNMcell> args)
{
    for (size_t k = args.size(); k-- > 0;)
        *++TRNM_TOP(ctx) = args[k];
    return vltrns_ni->vlcallfct(ctx, vltrns_ni->TRNMfinddso("vltrns"), code);
}

inline void *global(TRNMcontext *ctx, const char *name)
{
    TRNMcell v;
    v.r = 0;
    vltrns_ni->vlfindident(ctx, name, &v);
    return v.p;
}

/* New empty modifiable sets of variables or constraints. */
inline void *newset(TRNMcontext *ctx, int code)
{
    return set_newgeneral(ctx, (uint32_t)code | VLTY_GENERAL | VLTY_MODIF);
}

/* A dynamic array of `type` over set. */
inline void *newarray(TRNMcontext *ctx, int type, void *set)
{
    return vltrns_ni->vlnewarray(ctx, type | VLTY_MODIF, 1, &set);
}

inline std::vector<void *> elements(TRNMcontext *ctx, void *set)
{
    std::vector<void *> v;
    for (int p = vltrns_ni->TRNMgetfirstsetndx(set); set && p <= vltrns_ni->TRNMgetlastsetndx(set); ++p) {
        void *e = nullptr;
        vltrns_ni->vlgetelsetval(ctx, set, p, &e);
        v.push_back(e);
    }
    return v;
}

/* The array's entry for obj (which must be in its indexing set). */
inline double realat(TRNMcontext *ctx, void *arr, void *set, void *obj)
{
    int pos = vltrns_ni->vlgetsetpos(ctx, set, &obj);
    double d = -12345;
    if (pos >= 0)
        vltrns_ni->TRNMgetarrval(arr, &pos, &d);
    return d;
}

inline int intat(TRNMcontext *ctx, void *arr, void *set, void *obj)
{
    int pos = vltrns_ni->vlgetsetpos(ctx, set, &obj);
    int32_t v = -12345;
    if (pos >= 0)
        vltrns_ni->TRNMgetarrval(arr, &pos, &v);
    return v;
}

inline bool boolat(TRNMcontext *ctx, void *arr, void *set, void *obj)
{
    int pos = vltrns_ni->vlgetsetpos(ctx, set, &obj);
    int32_t v = 0;
    if (pos >= 0)
        vltrns_ni->TRNMgetarrval(arr, &pos, &v);
    return (v & 0xFF) != 0;
}

/* The current record's optimizer problem. */
inline TRNSprob optprob(TRNMcontext *ctx)
{
    void *tab = nullptr;
    void **lib = vltrns_ni->vlgetdsoctx(ctx, vltrns_ni->TRNMfinddso("vltrns"), &tab);
    trnsprob *rec = lib ? vltrns_current(ctx, (trnsctx *)*lib) : nullptr;
    return rec ? rec->activeprob : nullptr;
}

class ProbeTest : public trnstest::TrnsTest {
  protected:
    void SetUp() override
    {
        TrnsTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vlprobe", probe_init), 0);
        steps().clear();
    }
    void TearDown() override
    {
        steps().clear();
        TrnsTest::TearDown();
    }
    /* Runs a model using both modules; the steps are `probe(0)`, ... */
    gentest::Result runprobe(const std::string &decls, const std::string &body)
    {
        return run("model t\nuses \"vltrns\"\nuses \"vlprobe\"\ndeclarations\n" + decls +
                   "\nend-declarations\n" + body + "\nend-model\n");
    }
};

} // namespace trnsprobe

#endif
