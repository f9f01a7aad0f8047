/* A module of version 1.2.3 with one function and no services: its
 * required version is its own. */
#include "trnm_ni.h"

static int ms_stub(TRNMcontext *ctx, void *libctx) { return TRNM_RT_OK; }

static TRNMdsofct fcts[] = {{"msplainf", 1000, TRNM_TYP_INT, 0, "", ms_stub}};
static TRNMdsointer interf = {0, 0, 1, fcts, 0, 0, 0, 0};

DSO_INIT msplain_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = TRNM_NIVERS_MIN;
    *libver = TRNM_MKVER(1, 2, 3);
    *interfp = &interf;
    return 0;
}
