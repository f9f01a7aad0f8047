/* A module whose init succeeds but leaves no description. */
#include "tmcommon.h"

DSO_INIT tmnull_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = TRNM_NIVERS;
    *libver = TRNM_MKVER(1, 0, 0);
    return 0;
}
