/* A scripted stochastic-programming module for the window tests, built
 * under that module's name: its callback parameter "tsp_cblog" takes the
 * address the IDE writes into the run's parameters, "tsp_ftable" publishes
 * the address of its function table, and "sp_solve" reports a scenario
 * tree to the IDE (scenario data, then results), as such a module does
 * while it solves; its type "sprand" gives the model random parameters,
 * each taking the stage-2 value of a scenario's path. The tree: a root; two children (0.4, 0.6); under the
 * first two (0.5, 0.5), under the second three (0.2, 0.3, 0.5); one random
 * parameter on stages 2 and 3. "sp_solve_lp" solves an LP file with an
 * optimizer problem of its own, published in "tsp_trns_prob", as such a
 * module solves its deterministic equivalent ("tsp_verbose" is true): the
 * optimizer library is the one the IDE has loaded. Not shipped. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "trnm_ni.h"

static TRNMnifct vl;
static char cblog[64];
static char ftable[64];
static char trnsprob[64] = "0";
/* the module's optimizer problem: kept until the process ends, as the IDE
   may read its run problem after the run */
static void *lp;

typedef int (*logfct)(void *data, void *context, void *reserved, int event);

/* ---- The scenario tree */

typedef struct node {
    int parent;
    double prob;
    double value;
} node;

static const node stage1[] = {{0, 1.0, 0}};
static const node stage2[] = {{1, 0.4, 10}, {1, 0.6, 20}};
static const node stage3[] = {{1, 0.5, 1}, {1, 0.5, 2}, {2, 0.2, 3}, {2, 0.3, 4}, {2, 0.5, 5}};
static const node *const stages[] = {stage1, stage2, stage3};
static const int counts[] = {1, 2, 5};
static char randoms[3][1];   /* one random parameter per stage from 2 */
static int context = 7;      /* the tree context handed with every call */

static const node *at(int s, int k)
{
    return s >= 1 && s <= 3 && k >= 1 && k <= counts[s - 1] ? &stages[s - 1][k - 1] : NULL;
}

static int e0(void *c, int *n) { *n = 5; return 0; }
static int e1(void *c, int *n) { *n = 3; return 0; }
static int e2(void *c, int s, int *n)
{
    if (s < 1 || s > 3) return -1;
    *n = counts[s - 1];
    return 0;
}
static int e4(void *c, int index, int s, int parent, int *out)
{
    int seen = 0;
    if (s < 2 || s > 3) return -1;
    for (int k = 1; k <= counts[s - 1]; k++)
        if (stages[s - 1][k - 1].parent == parent && ++seen == index) {
            *out = k;
            return 0;
        }
    return -1;
}
static int e5(void *c, int s, int *n)
{
    if (s < 1 || s > 3) return -1;
    *n = s == 1 ? 0 : 1;
    return 0;
}
static int e6(void *c, int index, int s, void **ref)
{
    if (s < 2 || s > 3 || index != 1) return -1;
    *ref = randoms[s - 1];
    return 0;
}
static int e8(void *c, int s, int k, int index, double *value, double *cp, void *r)
{
    const node *n = at(s, k);
    if (!n) return -1;
    *cp = n->prob;
    if (index == 1) *value = n->value;
    return 0;
}
static int e9(void *c, int scen, double *p)
{
    const node *n = at(3, scen);
    if (!n) return -1;
    *p = n->prob * at(2, n->parent)->prob;
    return 0;
}
static int e10(void *c, int s, int k, int *parent, int *siblings, int *child)
{
    const node *n = at(s, k);
    int sib = 0, num = 0;
    if (!n) return -1;
    *parent = n->parent;
    for (int j = 1; j <= counts[s - 1]; j++)
        if (stages[s - 1][j - 1].parent == n->parent) {
            sib++;
            if (j == k) num = sib;
        }
    if (siblings) *siblings = sib;
    if (child) *child = num;
    return 0;
}
static int e13(void *c, int *a, int *b, int nodebased, void *x, void *y)
{
    for (int s = 0; s < 3; s++) {
        a[s] = counts[s];
        b[s] = nodebased ? 1 : 2;
    }
    return 0;
}
static int e19(void *c, int s, int k, int *first, int *last)
{
    /* the scenarios (leaves of stage 3) below a node */
    int lo = 0, hi = 0;
    for (int leaf = 1; leaf <= 5; leaf++) {
        int st = 3, n = leaf;
        while (st > s) {
            n = at(st, n)->parent;
            st--;
        }
        if (n == k) {
            if (!lo) lo = leaf;
            hi = leaf;
        }
    }
    if (!lo) return -1;
    *first = lo;
    *last = hi;
    return 0;
}
static int e22(void *c, int s, int *v) { *v = 0; return 0; }

/* ---- The model's random parameters (type "sprand"): each takes, in a
 * scenario, the stage-2 value on that scenario's path */

static int is_sprand(void *rp) { return rp != NULL; }
static int e15(void *c, void *rp, void *sv, void *sc, void *re, double *out)
{
    if (!is_sprand(rp)) return -1;
    for (int s = 1; s <= 5; s++) out[s - 1] = at(2, at(3, s)->parent)->value;
    return 0;
}
static int e17(void *c, void *rp, void *sv, void *sc, void *re, int scen, int a, int b, double *v)
{
    if (!is_sprand(rp) || !at(3, scen)) return -1;
    *v = at(2, at(3, scen)->parent)->value;
    return 0;
}
static int e18(void *c, void *rp, void *sv, void *sc, void *re, int *stage)
{
    if (!is_sprand(rp)) return -1;
    *stage = 2;
    return 0;
}

static void *table[23] = {
    (void *)e0, (void *)e1, (void *)e2, NULL, (void *)e4, (void *)e5, (void *)e6, NULL, (void *)e8,
    (void *)e9, (void *)e10, NULL, NULL, (void *)e13, NULL, (void *)e15, NULL, (void *)e17, (void *)e18, (void *)e19,
    NULL, NULL, (void *)e22,
};

/* ---- Parameters */

#define RWS (TRNM_TYP_STRING | TRNM_CPAR_READ | TRNM_CPAR_WRITE)
#define RS (TRNM_TYP_STRING | TRNM_CPAR_READ)
#define RI (TRNM_TYP_INT | TRNM_CPAR_READ)
#define RB (TRNM_TYP_BOOL | TRNM_CPAR_READ)

static const struct {
    const char *name;
    int type;
} params[] = {{"tsp_cblog", RWS}, {"tsp_ftable", RS}, {"tsp_node_based", RI},
                {"tsp_trns_prob", RS}, {"tsp_verbose", RB}};
#define NPARAMS 5

static int findparam(const char *name, int *type, int why, TRNMcontext *ctx, void *libctx)
{
    for (int i = 0; name && i < NPARAMS; i++)
        if (strcmp(params[i].name, name) == 0) {
            if (type) *type = params[i].type;
            return i;
        }
    return -1;
}

static void *nextparam(void *ref, const char **name, const char **desc, int *type)
{
    intptr_t pos = (intptr_t)ref;
    if (pos < 0 || pos >= NPARAMS) return NULL;
    if (name) *name = params[pos].name;
    if (desc) *desc = "";
    if (type) *type = params[pos].type;
    return (void *)(pos + 1);
}

static int getpar(TRNMcontext *ctx, void *libctx)
{
    TRNMcell *top = TRNM_TOP(ctx);
    switch (top->i) {
    case 0: top->s = vl->vldictword(ctx, cblog); break;
    case 1: top->s = vl->vldictword(ctx, ftable); break;
    case 2: top->i = 1; break;
    case 3: top->s = vl->vldictword(ctx, trnsprob); break;
    case 4: top->i = 1; break;
    default: return TRNM_RT_ERROR;
    }
    return TRNM_RT_OK;
}

static int setpar(TRNMcontext *ctx, void *libctx)
{
    int n = TRNM_POP_INT(ctx);
    TRNMcell v = *TRNM_TOP(ctx);
    TRNM_TOP(ctx)--;
    if (n != 0) return TRNM_RT_ERROR;
    snprintf(cblog, sizeof cblog, "%s", v.s ? v.s : "");
    return TRNM_RT_OK;
}

/* ---- The solve */

static int sp_solve(TRNMcontext *ctx, void *libctx)
{
    logfct cb = (logfct)(uintptr_t)strtoull(cblog, NULL, 16);
    if (!cb) {
        fprintf(stderr, "vlsp: no callback\n");
        return TRNM_RT_OK;
    }
    cb(ctx, &context, NULL, 9);    /* the scenario tree is built */
    cb(ctx, &context, NULL, 14);   /* the scenario results are there */
    return TRNM_RT_OK;
}

/* The LP of the file with the module's own optimizer problem: the IDE is
 * told (15) before the problem is loaded (19), optimised (20) and finished
 * (22); a log every iteration, the optimizer's messages on. */
static int sp_solve_lp(TRNMcontext *ctx, void *libctx)
{
    const char *file = TRNM_POP_STRING(ctx);
    logfct cb = (logfct)(uintptr_t)strtoull(cblog, NULL, 16);
    int (*create)(void **) = (int (*)(void **))dlsym(RTLD_DEFAULT, "TRNScreateprob");
    int (*readprob)(void *, const char *, const char *) =
        (int (*)(void *, const char *, const char *))dlsym(RTLD_DEFAULT, "TRNSreadprob");
    int (*setint)(void *, int, int) = (int (*)(void *, int, int))dlsym(RTLD_DEFAULT, "TRNSsetintcontrol");
    int (*optimise)(void *, const char *) = (int (*)(void *, const char *))dlsym(RTLD_DEFAULT, "TRNSlpoptimize");
    if (!cb || !create || !readprob || !setint || !optimise) {
        fprintf(stderr, "vlsp: no callback or no optimizer\n");
        return TRNM_RT_ERROR;
    }
    if (!lp && create(&lp) != 0) return TRNM_RT_ERROR;
    if (readprob(lp, file ? file : "", "") != 0) return TRNM_RT_ERROR;
    setint(lp, 8009, 1);   /* LPLOG */
    setint(lp, 8035, 1);   /* OUTPUTLOG */
    snprintf(trnsprob, sizeof trnsprob, "0x%016llx", (unsigned long long)(uintptr_t)lp);
    cb(ctx, &context, NULL, 15);
    cb(ctx, &context, NULL, 19);
    cb(ctx, &context, NULL, 20);
    int rc = optimise(lp, "p");
    cb(ctx, &context, NULL, 22);
    return rc == 0 ? TRNM_RT_OK : TRNM_RT_ERROR;
}

static TRNMdsofct fcts[] = {
    {"", 0, 0, 0, NULL, getpar},
    {"", 1, 0, 0, NULL, setpar},
    {"sp_solve", 1000, TRNM_TYP_NOT, 0, "", sp_solve},
    {"sp_solve_lp", 1001, TRNM_TYP_NOT, 1, "s", sp_solve_lp},
};

static void *sp_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum)
{
    return ref ? ref : vl->vlallocobj(ctx, 8);
}

static void sp_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    vl->vlfreeobj(ctx, obj, 8);
}

static TRNMdsotyp types[] = {
    {"sprand", 1, TRNM_DTYP_PNCTX, sp_create, sp_delete, NULL, NULL, NULL, NULL},
};

static TRNMdsoserv services[] = {
    {TRNM_SRV_PARAM, (void *)findparam},
    {TRNM_SRV_PARLST, (void *)nextparam},
};

static TRNMdsointer interf = {0, NULL, 4, fcts, 1, types, 2, services};

DSO_INIT vlsp_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    vl = nifct;
    snprintf(ftable, sizeof ftable, "0x%016llx", (unsigned long long)(uintptr_t)table);
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    return 0;
}
