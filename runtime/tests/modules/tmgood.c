/* A complete module of version 1.5.2: constants, functions sorted by code,
 * a type, the unload and matrix-interface services and an I/O driver. */
#include "tmcommon.h"

/* Offers constants, functions, one type and three services through the record interf, whose counts
   (4, 2, 1 and 3) must match the arrays they stand beside. Init keeps the runtime's function table
   in vl, which the type's create and delete need for memory. The init and unload calls leave notes
   in TM_EVENTS, and the matrix getter's answer stays in two exported variables. */
static TRNMnifct vl;
static double tm_pi = 3.5;

static int tm_double(TRNMcontext *ctx, void *libctx)
{
    int v = TRNM_POP_INT(ctx);
    TRNM_PUSH_INT(ctx, 2 * v);
    return TRNM_RT_OK;
}

static TRNMdsoconst consts[] = {
    TRNM_CST_INT("TMG_ONE", 1),
    TRNM_CST_REAL("TMG_PI", &tm_pi),
    TRNM_CST_STRING("TMG_NAME", "good"),
    TRNM_CST_BOOL("TMG_YES", TRNM_TRUE),
};

static TRNMdsofct fcts[] = {
    {"tmdouble", 1000, TRNM_TYP_INT, 1, "i", tm_double},
    {"tmnone", 1001, TRNM_TYP_NOT, 0, "", NULL},
};

static void *tm_create(TRNMcontext *ctx, void *libctx, void *ref, int typnum)
{
    /* A non-null ref comes back unchanged with no count kept; only a null ref allocates, and the 8
       bytes must match the size tm_delete passes. */
    return ref ? ref : vl->vlallocobj(ctx, 8);
}

static void tm_delete(TRNMcontext *ctx, void *libctx, void *obj, int typnum)
{
    vl->vlfreeobj(ctx, obj, 8);
}

static TRNMdsotyp types[] = {
    {"tmobj", 1, TRNM_DTYP_PNCTX, tm_create, tm_delete, NULL, NULL, NULL, NULL},
};

/* What the matrix-interface getter answered, read by the test. */
__attribute__((visibility("default"))) int tmgood_mif_result = -1;
/* Starts non-null, so a getter that stores NULL can be told from one that stores nothing. */
__attribute__((visibility("default"))) void *tmgood_mif_table = (void *)1;

static int tm_matrixif(TRNMmatrixgetter getter, void *user)
{
    tmgood_mif_result = getter(user, 0, 0, &tmgood_mif_table);
    return tmgood_mif_result;
}

static void tm_unload(void)
{
    tm_note("tmgood", "unload");
}

static void *drv_open(TRNMcontext *ctx, int *mode, const char *arg, int *enc)
{
    /* The handle is just a non-null marker; drv_close and drv_read do not dereference it. */
    return (void *)1;
}

static int drv_close(TRNMcontext *ctx, void *handle, int mode)
{
    return 0;
}

static int drv_read(TRNMcontext *ctx, void *handle, char *buf, int size)
{
    return 0;
}

static struct {
    int32_t code;
    void *value;
} drvops[] = {{1, (void *)drv_open}, {2, (void *)drv_close}, {3, (void *)drv_read}, {0, NULL}};

static struct {
    const char *name;
    void *ops;
} drivers[] = {{"tmdrv", drvops}, {NULL, NULL}};

static TRNMdsoserv services[] = {
    {TRNM_SRV_ONUNLOAD, (void *)tm_unload},
    {TRNM_SRV_MATRIXIF, (void *)tm_matrixif},
    {TRNM_SRV_DRIVERS, drivers},
};

static TRNMdsointer interf = {4, consts, 2, fcts, 1, types, 3, services};

DSO_INIT tmgood_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    vl = nifct;
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 5, 2);
    *interfp = &interf;
    tm_note("tmgood", "init");
    return 0;
}
