/* A module whose description has an impossible count. */
#include "trnm_ni.h"

static TRNMdsointer interf = {0, 0, -3, 0, 0, 0, 0, 0};

DSO_INIT mscorrupt_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    return 0;
}
