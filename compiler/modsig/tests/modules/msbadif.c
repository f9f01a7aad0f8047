/* A module built for an interface version the runtime does not know. */
#include "trnm_ni.h"

static TRNMdsointer interf = {0, 0, 0, 0, 0, 0, 0, 0};

DSO_INIT msbadif_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = TRNM_NIVERS + 1;
    *libver = TRNM_MKVER(1, 0, 0);
    *interfp = &interf;
    return 0;
}
