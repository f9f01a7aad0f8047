/* A test module for the loader: three types, two of them extensions of
 * the mathematical-programming problem (named out of order, one counting
 * its own references), and one without a delete operation; a reset and an
 * end-of-run service. */
#include "tmcommon.h"

static TRNMnifct ni;

static void *tp_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum)
{
    return ref ? ref : ni->vlallocobj(ctx, 8);
}

static void tp_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    ni->vlfreeobj(ctx, obj, 8);
}

static int tp_copy(TRNMcontext *ctx, void *libctx, void *target, void *source, int typnum)
{
    return 0;
}

static void *tp_reset(TRNMcontext *ctx, void *libctx, int version)
{
    return NULL;
}

static void tp_endrun(TRNMcontext *ctx, void *libctx, int zero) {}

static TRNMdsotyp types[] = {
    {"zeta", 1, TRNM_DTYP_PROB, tp_create, tp_delete, NULL, NULL, NULL, NULL},
    {"alpha", 2, TRNM_DTYP_PROB | TRNM_DTYP_RFCNT, tp_create, tp_delete, NULL, NULL,
     tp_copy, NULL},
    {"plain", 3, 0, tp_create, NULL, NULL, NULL, NULL, NULL},
};

static TRNMdsoserv services[] = {
    {TRNM_SRV_RESET, (void *)tp_reset},
    {TRNM_SRV_ENDRUN, (void *)tp_endrun},
};

static TRNMdsointer interf = {0, NULL, 0, NULL, 3, types, 2, services};

DSO_INIT tmprob_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    ni = nifct;
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(3, 0, 0);
    *interfp = &interf;
    return 0;
}
