/*
 * Test fixture for binding and introspection: a module linked into the test
 * program and registered statically ("tbind": control parameters with a
 * getter and a setter, a reset service counting its calls, language
 * functions, attribute getters, two types, annotations, needed modules, the
 * property words and drivers), a second one without reset service or
 * parameters ("tbplain"), and models built in memory that require them the
 * way the loader sets models up.
 */
#ifndef VORLA_TEST_BINDFIXTURE_H
#define VORLA_TEST_BINDFIXTURE_H

#include <math.h>
#include <string.h>

#include <string>

#include "modelfixture.h"
#include "trnm_ni.h"
#include "vldso.h"
#include "vlmodel.h"
#include "vltypetab.h"

namespace bindtest {

/* ---- What the module saw ---------------------------------------------------- */
struct Seen {
    int resets = 0, frees = 0, lastver = -1, lastwhy = -1;
    bool failreset = false;
    int depth = 0;
    double tol = 0;
    const char *label = nullptr;
    int setcalls = 0;
    void *lastlibctx = nullptr;
};
inline Seen &seen()
{
    static Seen s;
    return s;
}

struct LibCtx {
    int magic;
};

/* ---- Control parameters ------------------------------------------------------- */
struct Par {
    const char *name;
    int type;
    const char *desc;
};
inline const Par *params()
{
    static const Par p[] = {{"depth", 0x3001, "search depth"}, {"tol", 0x3002, "tolerance"},
                            {"label", 0x3003, "label"},        {"ro", 0x1001, "read only"},
                            {"wo", 0x2001, "write only"},      {"broken", 0x3001, "bad getter"},
                            {"bad", 0x3001, "bad setter"},     {nullptr, 0, nullptr}};
    return p;
}

inline int tb_param(const char *name, int *type, int why, TRNMcontext *, void *)
{
    seen().lastwhy = why;
    for (int i = 0; params()[i].name; i++)
        if (strcmp(params()[i].name, name) == 0) {
            *type = params()[i].type;
            return i;
        }
    return -1;
}

inline void *tb_parlst(void *ref, const char **name, const char **desc, int *type)
{
    int i = (int)(intptr_t)ref;
    if (!params()[i].name)
        return nullptr;
    *name = params()[i].name;
    *desc = params()[i].desc;
    *type = params()[i].type;
    return (void *)(intptr_t)(i + 1);
}

inline int tb_getpar(TRNMcontext *ctx, void *)
{
    int num = TRNM_POP_INT(ctx);
    switch (num) {
    case 0: TRNM_PUSH_INT(ctx, seen().depth); return 0;
    case 1: TRNM_PUSH_REAL(ctx, seen().tol); return 0;
    case 2: TRNM_PUSH_STRING(ctx, seen().label); return 0;
    case 3: TRNM_PUSH_INT(ctx, 33); return 0;
    case 5: TRNM_PUSH_INT(ctx, -1); return TRNM_RT_ERROR; /* leaves a cell behind */
    default: return TRNM_RT_ERROR;
    }
}

inline int tb_setpar(TRNMcontext *ctx, void *libctx)
{
    int num = TRNM_POP_INT(ctx);
    TRNMcell v = *TRNM_TOP(ctx);
    TRNM_TOP(ctx)--;
    seen().setcalls++;
    seen().lastlibctx = libctx;
    switch (num) {
    case 0: seen().depth = v.i; return 0;
    case 1: seen().tol = v.r; return 0;
    case 2: seen().label = v.s; return 0;
    case 4: return 0;
    default: return TRNM_RT_ERROR;
    }
}

inline void *tb_reset(TRNMcontext *, void *libctx, int version)
{
    if (libctx) {
        seen().frees++;
        delete (LibCtx *)libctx;
        return nullptr;
    }
    seen().resets++;
    seen().lastver = version;
    return seen().failreset ? nullptr : new LibCtx{77};
}

/* ---- Functions ------------------------------------------------------------------ */
inline int tb_add(TRNMcontext *ctx, void *libctx)
{
    int a = TRNM_POP_INT(ctx); /* the first argument is on top */
    int b = TRNM_POP_INT(ctx);
    TRNM_PUSH_INT(ctx, 10 * a + b + (libctx ? ((LibCtx *)libctx)->magic * 1000 : 0));
    return 0;
}

inline int tb_getweight(TRNMcontext *ctx, void *)
{
    void *v = TRNM_POP_REF(ctx);
    TRNM_PUSH_REAL(ctx, v ? 2.5 : -1);
    return 0;
}

inline int tb_getsize(TRNMcontext *ctx, void *)
{
    TRNM_POP_REF(ctx);
    TRNM_PUSH_INT(ctx, 12);
    return 0;
}

inline int tb_fail(TRNMcontext *ctx, void *)
{
    TRNM_POP_REF(ctx);
    return TRNM_RT_ERROR;
}

inline TRNMdsofct *tb_fcts()
{
    static TRNMdsofct f[] = {
        {"", 0, TRNM_TYP_NOT, 0, nullptr, tb_getpar},
        {"", 1, TRNM_TYP_NOT, 0, nullptr, tb_setpar},
        {"tbadd", 1001, TRNM_TYP_INT, 2, "ii", tb_add},
        {"tbnull", 1003, TRNM_TYP_INT, 0, "", nullptr},
        {"tbnosig", 1004, TRNM_TYP_NOT, 0, nullptr, tb_add},
        {"@+", 1005, TRNM_TYP_EXTN, 2, "tbobj:|tbobj||tbobj|", tb_add},
        {"getweight", 1010, TRNM_TYP_REAL, 1, "v", tb_getweight},
        {"getsize", 1011, TRNM_TYP_INT, 1, "|tbobj|", tb_getsize},
        {"gethidden", 1012, TRNM_TYP_INT | TRNM_TYP_NOATTR, 1, "v", tb_getsize},
        {"getpair", 1013, TRNM_TYP_INT, 2, "vv", tb_getsize},
        {"getother", 1014, TRNM_TYP_INT, 1, "|other|", tb_getsize},
        {"getdual", 1015, TRNM_TYP_REAL, 1, "c", tb_getweight},
        {"getbroken", 1016, TRNM_TYP_INT, 1, "c", tb_fail},
        {"get", 1017, TRNM_TYP_INT, 1, "v", tb_getsize},
    };
    return f;
}
constexpr int kNbFcts = 14;

/* ---- Types ---------------------------------------------------------------------- */
inline void *tb_create(TRNMcontext *, void *, void *ref, int) { return ref; }
inline void tb_delete(TRNMcontext *, void *, void *, int) {}
inline int tb_tostr(TRNMcontext *ctx, void *libctx, void *obj, char *buf, int size, int typnum)
{
    return snprintf(buf, (size_t)size, "obj %d ctx %d lib %d idx %d", obj ? *(int *)obj : 0,
                    ctx != nullptr, libctx != nullptr, typnum);
}
inline int tb_fromstr(TRNMcontext *, void *, void *, const char *, int, void *) { return 0; }
inline int tb_copy(TRNMcontext *, void *, void *, void *, int) { return 0; }
inline int tb_compare(TRNMcontext *, void *, void *, void *, int) { return 0; }

inline TRNMdsotyp *tb_types()
{
    static TRNMdsotyp t[] = {
        {"tbobj", 1, TRNM_DTYP_PNCTX | TRNM_DTYP_RFCNT, tb_create, tb_delete, tb_tostr,
         tb_fromstr, tb_copy, tb_compare},
        {"tbprob", 2, TRNM_DTYP_PROB | TRNM_DTYP_COPY1, nullptr, nullptr, tb_tostr, nullptr,
         tb_copy, nullptr},
        {"tbplain", 3, TRNM_DTYP_COPY2, tb_create, nullptr, nullptr, nullptr, tb_copy, nullptr},
    };
    return t;
}

/* ---- Services -------------------------------------------------------------------- */
inline const char **tb_annots()
{
    static const char *a[] = {"tb.z", "last", "doc", "module doc", "tb.a", "first",
                              "tb.m", "middle", nullptr, nullptr};
    return a;
}

inline const char **tb_needs()
{
    static const char *n[] = {"tbplain", "other", nullptr};
    return n;
}

inline int *tb_table()
{
    static int t[2] = {1, 2};
    return t;
}

/* Drivers published by the module: a valid one, one taking the mem
 * driver's operations, and the rejected kinds. */
inline int tb_drvopen_dummy;
inline void *tb_drvopen(TRNMcontext *, int *, const char *, int *) { return &tb_drvopen_dummy; }
inline int tb_drvclose(TRNMcontext *, void *, int) { return 0; }
inline int tb_drvread(TRNMcontext *, void *, char *, int) { return 0; }

inline vliodriver *tb_ops_good()
{
    static vliodriver o[] = {{1, (void *)tb_drvopen}, {2, (void *)tb_drvclose},
                             {3, (void *)tb_drvread}, {7, (void *)"tbsyntax"}, {0, nullptr}};
    return o;
}
inline vliodriver *tb_ops_based()
{
    static vliodriver o[] = {{11, (void *)"mem"}, {1, nullptr}, {4, nullptr}, {0, nullptr}};
    return o;
}
inline vliodriver *tb_ops_openonly()
{
    static vliodriver o[] = {{1, (void *)tb_drvopen}, {2, (void *)tb_drvclose}, {0, nullptr}};
    return o;
}
inline vldrvdecl *tb_drivers()
{
    static vldrvdecl d[] = {{"tbgood", tb_ops_good()}, {"tbmem", tb_ops_based()},
                            {"ab", tb_ops_good()},     {"tb.x", tb_ops_good()},
                            {"tbonly", tb_ops_openonly()}, {nullptr, nullptr}};
    return d;
}

inline TRNMdsointer *tb_interf()
{
    static TRNMdsoserv s[] = {
        {TRNM_SRV_PARAM, (void *)tb_param},   {TRNM_SRV_RESET, (void *)tb_reset},
        {TRNM_SRV_PARLST, (void *)tb_parlst}, {TRNM_SRV_MODTABLE, (void *)tb_table()},
        {TRNM_SRV_NEEDS, (void *)tb_needs()}, {TRNM_SRV_PROPWORD10, (void *)0x1111},
        {TRNM_SRV_ANNOTLIST, (void *)tb_annots()}, {TRNM_SRV_PROPWORD14, (void *)0x2222},
        {TRNM_SRV_DRIVERS, (void *)tb_drivers()}};
    static double pi = 3.25;
    static TRNMdsoconst c[] = {TRNM_CST_INT("TB_ONE", 1), TRNM_CST_REAL("TB_PI", &pi),
                               TRNM_CST_STRING("TB_NAME", "tb"), TRNM_CST_BOOL("TB_YES", 1)};
    static TRNMdsointer in = {4, c, kNbFcts, tb_fcts(), 3, tb_types(), 9, s};
    return &in;
}

inline int tbind_init(TRNMnifct, int *interver, int *libver, TRNMdsointer **interf)
{
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(2, 1, 0);
    *interf = tb_interf();
    return 0;
}

inline int tbplain_init(TRNMnifct, int *interver, int *libver, TRNMdsointer **interf)
{
    static TRNMdsofct f[] = {{"", 0, TRNM_TYP_NOT, 0, nullptr, tb_getpar},
                             {"plainadd", 1001, TRNM_TYP_INT, 2, "ii", tb_add}};
    static TRNMdsointer in = {0, nullptr, 2, f, 0, nullptr, 0, nullptr};
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interf = &in;
    return 0;
}

/* ---- Models requiring the modules ------------------------------------------------- */

/* Registers both modules (stderr: what their registration printed). */
inline std::string register_modules()
{
    return modeltest::capture_stderr([] {
        EXPECT_EQ(TRNMregstatdso("tbind", tbind_init), 0);
        EXPECT_EQ(TRNMregstatdso("tbplain", tbplain_init), 0);
    });
}

/* A model that requires the given modules, with the per-module arrays and
 * services set as the loader sets them, and ntypes type-table entries. */
inline TRNMmodel *model_with(std::initializer_list<const char *> names, int ntypes = 0)
{
    TRNMmodel *m = modeltest::make_model("bound");
    int nb = 1;
    for (const char *n : names)
        nb = std::max(nb, TRNMfinddso(n)->number + 1);
    modeltest::give_modules(m, nb);
    m->nbreq = (int)names.size();
    m->reqdso = (vldso **)vlallocmem(&m->own, sizeof(vldso *) * names.size() + 4, 1);
    int i = 0;
    for (const char *n : names) {
        vldso *d = TRNMfinddso(n);
        m->reqdso[i++] = d;
        m->reqver[d->number] = d->version;
        m->resetfcts[d->number] = (vldsoresetfct)vlfindsvc(d, TRNM_SRV_RESET);
    }
    if (ntypes > 0) {
        m->nbtypes = ntypes;
        m->typetable = (uint32_t *)vlallocmem(&m->own, (uint32_t)sizeof(vltypeentry) * (uint32_t)ntypes, 1);
        for (int t = 0; t < ntypes; t++)
            vltypeentries(m)[t].pbentry = -1;
    }
    setloadmark(m);
    return m;
}

/* Entry t of the type table bound to module type code of dso. */
inline void bind_type(TRNMmodel *m, int t, vldso *dso, int code)
{
    vltypeentry *te = &vltypeentries(m)[t];
    te->dsotyp = vlfindtype(dso, code);
    te->ctxref = &m->dsoctx[dso->number];
    te->bound = VLTE_MODULE;
}

/* A context of the model's own for a built-in call. */
struct TmpCtx {
    vltmpctx tmp;
    explicit TmpCtx(TRNMmodel *m) { vlinittmpctx(&tmp, m); }
    ~TmpCtx() { vldonetmpctx(&tmp); }
    TRNMcontext *operator->() { return &tmp.ctx; }
    TRNMcontext *get() { return &tmp.ctx; }
};

class BindTest : public modeltest::ModelTest {
  protected:
    void SetUp() override
    {
        modeltest::ModelTest::SetUp();
        seen() = Seen();
        regout = register_modules();
        tb = TRNMfinddso("tbind");
        plain = TRNMfinddso("tbplain");
        ASSERT_NE(tb, nullptr);
        ASSERT_NE(plain, nullptr);
    }
    std::string regout;
    vldso *tb = nullptr;
    vldso *plain = nullptr;
};

} // namespace bindtest

#endif
