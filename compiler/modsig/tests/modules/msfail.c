/* A module whose initialisation fails. */
#include "trnm_ni.h"

DSO_INIT msfail_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **interfp)
{
    *interver = TRNM_NIVERS;
    return 1;
}
